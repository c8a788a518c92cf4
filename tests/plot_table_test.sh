#!/bin/sh
# tools/plot-table, run by the shell given: the gnuplot script it writes for a table with a
# header row and its metadata (panel labels, title, x axis, scales, the axes' units, each panel's
# peak, velocity and displacement panels), for a table of cdmg2csv, and for texts gnuplot could
# take for code; its refusals; and real pictures where gnuplot is installed.
# Usage: plot_table_test.sh SHELL SCRIPT CONVERTER SMCONVERT REAL_FILE SAMPLE_FOLDER
# shellcheck disable=SC2015,SC2181 # a check is "condition || fail" (the status beside the output)
# shellcheck disable=SC2016 # the backticks in texts are the texts' own
# shellcheck source-path=SCRIPTDIR
set -u
real=$5
sample=$6
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"

make_gnuplot_stand_in
plot() {
    PATH=$work/bin:$PATH "$shell" "$plot_table" "$@" >out 2>err
}
# The script given to gnuplot, but the temporary picture's name, which holds a process number.
script_given() {
    sed "s/^set output '\(.*\)\.plot-table\.[0-9]*'$/set output '\1.plot-table.PID'/" gnuplot.in
}

# Two channels of 0.02 s, the second shorter (empty cells), with velocity and displacement.
cat >rec.csv <<'EOF'
time_s,chan1_360deg_accel_cm_s2,chan1_360deg_veloc_cm_s,chan1_360deg_displ_cm,chan2_up_accel_cm_s2,chan2_up_veloc_cm_s,chan2_up_displ_cm
0.00,0.5,0.01,0.001,-0.25,0.02,0.002
0.02,-2,0.03,0.003,1.5,-0.04,0.004
0.04,1,-0.05,-0.005,,,
0.06,0.125,0.07,0.006,,,
EOF
cat >rec.json <<'EOF'
{
  "file": "rec.V2", "format": "CDMG volume 2",
  "station": {"number": "89146", "name": "Willow Creek", "latitude": 40.941, "longitude": -123.633},
  "start_time": "2/13/12, 21:06:45.0 UTC",
  "channels": [{"column": 2, "label": "Chan  1: 360 Deg", "peak": {"value": 2, "time_s": 0.02}},
               {"column": 5, "label": "Chan  2:  Up", "peak": {"value": 1.5, "time_s": 0.02}}]
}
EOF
plot rec.csv rec.png
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] && [ -f rec.png ] || fail "a table with a header row: $(cat err)"
cat >expected <<'EOF'
set terminal pngcairo noenhanced size 1200,900 font "sans,11"
set encoding utf8
set output '.rec.png.plot-table.PID'
set datafile separator ","
set xrange [0.00:0.06]
set lmargin 12
set multiplot layout 2,1 title '89146 Willow Creek, 2/13/12, 21:06:45.0 UTC' font "sans,13"
set grid
set key off
set xlabel "time (s)"
set yrange [-2.2:2.2]
set ylabel 'acceleration (cm/s²)'
set title 'chan1_360deg_accel_cm_s2'
set label 1 '-2 cm/s² at 0.02 s' at graph 0.99, graph 0.9 right front
set label 2 "" at 0.02, -2 point pointtype 7 pointsize 1 linecolor rgb "#c0392b" front
plot 'rec.csv' skip 1 using 1:2 with lines linewidth 1 linecolor rgb "#1f4e79"
unset label
set yrange [-2.2:2.2]
set ylabel 'acceleration (cm/s²)'
set title 'chan2_up_accel_cm_s2'
set label 1 '1.5 cm/s² at 0.02 s' at graph 0.99, graph 0.9 right front
set label 2 "" at 0.02, 1.5 point pointtype 7 pointsize 1 linecolor rgb "#c0392b" front
plot 'rec.csv' skip 1 using 1:5 with lines linewidth 1 linecolor rgb "#1f4e79"
unset label
unset multiplot
EOF
script_given | cmp -s - expected || fail "the script for a table with a header row: $(script_given)"
[ -z "$(find . -maxdepth 1 -name '*.plot-table.*')" ] || fail 'no temporary left beside the picture'

# With --velocity and --displacement: a row of panels per channel, a scale per quantity.
plot --velocity --displacement rec.csv rec.png
grep -e '^set terminal' -e '^set multiplot' -e '^set yrange' -e '^set title' -e '^plot' gnuplot.in |
    sed 's/ with lines.*//' >panels
cat >expected <<'EOF'
set terminal pngcairo noenhanced size 2400,900 font "sans,11"
set multiplot layout 2,3 title '89146 Willow Creek, 2/13/12, 21:06:45.0 UTC' font "sans,13"
set yrange [-2.2:2.2]
set title 'chan1_360deg_accel_cm_s2'
plot 'rec.csv' skip 1 using 1:2
set yrange [-0.077:0.077]
set title 'chan1_360deg_veloc_cm_s'
plot 'rec.csv' skip 1 using 1:3
set yrange [-0.0066:0.0066]
set title 'chan1_360deg_displ_cm'
plot 'rec.csv' skip 1 using 1:4
set yrange [-2.2:2.2]
set title 'chan2_up_accel_cm_s2'
plot 'rec.csv' skip 1 using 1:5
set yrange [-0.077:0.077]
set title 'chan2_up_veloc_cm_s'
plot 'rec.csv' skip 1 using 1:6
set yrange [-0.0066:0.0066]
set title 'chan2_up_displ_cm'
plot 'rec.csv' skip 1 using 1:7
EOF
cmp -s panels expected || fail "the velocity and displacement panels: $(cat panels)"

# The title: -t before the metadata; -m names metadata elsewhere; an event before the start
# time; texts with quotes, backticks and line feeds stay texts.
plot -t "it's \`touch INJECTED\`" rec.csv rec.png
grep -qxF "set multiplot layout 2,1 title 'it''s \`touch INJECTED\`' font \"sans,13\"" gnuplot.in ||
    fail 'a title given, single-quoted'
mkdir elsewhere
printf '{"file": "x.AT2", "station": {"number": null, "name": "Gilroy - Gavilan Coll."}, "event": "Loma Prieta, 10/18/1989", "start_time": null}\n' >elsewhere/peer.json
plot -m elsewhere/peer.json rec.csv rec.png
grep -qxF "set multiplot layout 2,1 title 'Gilroy - Gavilan Coll., Loma Prieta, 10/18/1989' font \"sans,13\"" gnuplot.in ||
    fail "the title of metadata given with -m: $(grep multiplot gnuplot.in)"
printf '{"station": {"number": "1", "name": "O\\u0027Neil\\n`x`"}, "start_time": "t\\"1\\""}\n' >odd.json
plot -m odd.json rec.csv rec.png
grep -qxF "set multiplot layout 2,1 title '1 O''Neil \`x\`, t\"1\"' font \"sans,13\"" gnuplot.in ||
    fail "escapes of the metadata: $(grep multiplot gnuplot.in)"
# The station's code before its number, the start in UTC before the start as the file writes it,
# and each column's units from the metadata before those its name ends in.
printf '%s\n' '{"station": {"code": "WLC", "number": "89146", "name": "Willow Creek"},' \
    '"event": "e", "start_time": "2/13/12, 21:06:45.0 UTC (GPS)", "start_time_utc": "2012-02-13T21:06:45.0Z",' \
    '"channels": [{"column": "chan1_360deg_accel_cm_s2", "units": "m/s2"}, {"column": "chan2_up_accel_cm_s2"}]}' >utc.json
plot -m utc.json rec.csv rec.png
grep -qxF "set multiplot layout 2,1 title 'WLC Willow Creek, 2012-02-13 21:06:45.0 UTC' font \"sans,13\"" gnuplot.in ||
    fail "the title of the station's code and the start in UTC: $(grep multiplot gnuplot.in)"
[ "$(grep -e '^set ylabel' -e '^set label 1' gnuplot.in)" = "$(printf '%s\n' "set ylabel 'acceleration (m/s²)'" \
    "set label 1 '-2 m/s² at 0.02 s' at graph 0.99, graph 0.9 right front" "set ylabel 'acceleration (cm/s²)'" \
    "set label 1 '1.5 cm/s² at 0.02 s' at graph 0.99, graph 0.9 right front")" ] ||
    fail "the units of the metadata, else of the column's name: $(grep -e '^set ylabel' -e '^set label 1' gnuplot.in)"
# Units of every kind the names end in, a second column of one channel, and a column of zeros.
printf 'time_s,chan1_up_accel_g_2,chan2_up_accel_m_s2,chan3_up_accel_counts,chan4_up_accel_mm_s2\n0,0,-0.000012345,7,0\n1,0,0.5,-9,0\n' >kinds.csv
plot kinds.csv kinds.png
cat >expected <<'EOF'
set ylabel 'acceleration (g)'
set label 1 '0 g at 0 s' at graph 0.99, graph 0.9 right front
set ylabel 'acceleration (m/s²)'
set label 1 '0.5 m/s² at 1 s' at graph 0.99, graph 0.9 right front
set ylabel 'acceleration (counts)'
set label 1 '-9 counts at 1 s' at graph 0.99, graph 0.9 right front
set ylabel 'acceleration (mm/s²)'
set label 1 '0 mm/s² at 0 s' at graph 0.99, graph 0.9 right front
EOF
grep -e '^set ylabel' -e '^set label 1' gnuplot.in | cmp -s - expected ||
    fail "the units the column names end in: $(grep -e '^set ylabel' -e '^set label 1' gnuplot.in)"
cp rec.csv bare.csv
plot bare.csv bare.png
grep -qxF "set multiplot layout 2,1 title '' font \"sans,13\"" gnuplot.in || fail 'no title without metadata'
plot -l "N,it's" rec.csv rec.png
[ "$(grep '^set title' gnuplot.in)" = "$(printf "set title 'N'\nset title 'it''s'")" ] || fail 'labels given with -l'

# A table of smconvert without its header row: the names of its columns from its metadata.
sed 1d rec.csv >plain.csv
printf '{"station": {"name": "S"}, "channels": [' >plain.json
head -n 1 rec.csv | tr , '\n' | sed 1d | sed 's/.*/{"column": "&", "points": 4},/' >>plain.json
printf '{"column": "extra"}]}\n' >>plain.json
plot plain.csv plain.png
grep -e '^set title' -e '^plot' gnuplot.in | sed 's/ with lines.*//' >panels
[ "$(head -n 2 panels)" = "$(printf "set title 'column 2'\nplot 'plain.csv' skip 0 using 1:2")" ] ||
    fail "more names in the metadata than columns are not taken: $(cat panels)"
sed 's/{"column": "extra"}/{}/' plain.json >plain.edited && mv plain.edited plain.json
plot plain.csv plain.png
grep -e '^set title' -e '^plot' gnuplot.in | sed 's/ with lines.*//' >panels
cat >expected <<'EOF'
set title 'chan1_360deg_accel_cm_s2'
plot 'plain.csv' skip 0 using 1:2
set title 'chan2_up_accel_cm_s2'
plot 'plain.csv' skip 0 using 1:5
EOF
cmp -s panels expected || fail "the names of a table without its header row: $(cat panels)"

# A table of cdmg2csv: no header row, three acceleration columns, their units given.
mkdir components && cp "$sample"/KPTv-* components/
(cd components && echo table.csv | "$converter" >/dev/null 2>&1)
plot -u g components/table.csv components/table.png
grep -e '^set xrange' -e '^set ylabel' -e '^set title' -e '^plot' gnuplot.in | sed 's/ with lines.*//' >panels
cat >expected <<'EOF'
set xrange [0.000:19.995]
set ylabel 'acceleration (g)'
set title 'Component N000 (north), KPTv-N000.txt'
plot 'components/table.csv' skip 0 using 1:2
set ylabel 'acceleration (g)'
set title 'Component N270 (west), KPTv-N270.txt'
plot 'components/table.csv' skip 0 using 1:3
set ylabel 'acceleration (g)'
set title 'Component UP (vertical), KPTv-UP.txt'
plot 'components/table.csv' skip 0 using 1:4
EOF
cmp -s panels expected || fail "the script for a table of cdmg2csv: $(cat panels)"
plot components/table.csv components/table.png
[ "$(grep -c "^set ylabel 'acceleration (cm/s²)'$" gnuplot.in)" -eq 3 ] ||
    fail "the units of a table of cdmg2csv by default: $(grep '^set ylabel' gnuplot.in)"

# Refusals: what the table cannot give, wrong usage, a table that is not there or empty.
plot --velocity components/table.csv x.png
[ $? -eq 1 ] && [ "$(cat err)" = 'plot-table: components/table.csv has no velocity columns (convert the record with --velocity)' ] ||
    fail "no velocity columns: $(cat err)"
plot -l 'N000,UP' components/table.csv x.png
[ $? -eq 1 ] && [ "$(cat err)" = 'plot-table: -l wants 3 labels separated by commas, one per channel' ] ||
    fail "labels that are not one per channel: $(cat err)"
plot rec.csv
[ $? -eq 2 ] && [ "$(head -n 1 err)" = 'plot-table: give the table and the picture' ] || fail 'status 2 for wrong usage'
plot -x rec.csv x.png
[ $? -eq 2 ] && [ "$(head -n 1 err)" = 'plot-table: unknown option -x; a file name that begins with "-" goes after "--" or as ./-NAME' ] ||
    fail "an unknown option: $(head -n 1 err)"
plot missing.csv x.png
[ $? -eq 1 ] && [ "$(cat err)" = 'plot-table: cannot read missing.csv' ] || fail 'a table that is not there'
printf '' >empty.csv
plot empty.csv x.png
[ $? -eq 1 ] && [ "$(cat err)" = 'plot-table: empty.csv has no rows' ] || fail 'an empty table'
printf 'time_s,chan1_up_accel_cm_s2\n' >header-only.csv
plot header-only.csv x.png
[ $? -eq 1 ] && [ "$(cat err)" = 'plot-table: header-only.csv has no rows' ] || fail 'a table of a header row only'
[ ! -e x.png ] || fail 'no picture after a refusal'
cp rec.csv ./-dash.csv
plot -- -dash.csv -dash.png
[ $? -eq 0 ] && grep -q "^plot './-dash.csv' skip 1" gnuplot.in && [ -f ./-dash.png ] || fail 'names that begin with -'

# The real record through smconvert: the title from its metadata (the start in UTC), the x axis
# to its last point, each panel's peak.
cp "$real" CE89146.V2
"$smconvert" CE89146.V2 2>/dev/null
plot CE89146.V2.csv CE89146.V2.png
grep -e '^set xrange' -e '^set multiplot' -e '^set title' -e '^set label' gnuplot.in >panels
cat >expected <<'EOF'
set xrange [0.000:59.995]
set multiplot layout 3,1 title '89146 Willow Creek, 2012-02-13 21:06:45.0 UTC' font "sans,13"
set title 'chan1_360deg_accel_cm_s2'
set label 1 '77.28 cm/s² at 30.585 s' at graph 0.99, graph 0.9 right front
set label 2 "" at 30.585, 77.28034 point pointtype 7 pointsize 1 linecolor rgb "#c0392b" front
set title 'chan3_90deg_accel_cm_s2'
set label 1 '-44.2 cm/s² at 30.575 s' at graph 0.99, graph 0.9 right front
set label 2 "" at 30.575, -44.20005 point pointtype 7 pointsize 1 linecolor rgb "#c0392b" front
set title 'chan2_up_accel_cm_s2'
set label 1 '20.53 cm/s² at 30.585 s' at graph 0.99, graph 0.9 right front
set label 2 "" at 30.585, 20.52918 point pointtype 7 pointsize 1 linecolor rgb "#c0392b" front
EOF
cmp -s panels expected || fail "the script for the real record: $(cat panels)"

# Real pictures: the table of the sample record and the table of the real record by smconvert.
if command -v gnuplot >/dev/null 2>&1; then
    "$shell" "$plot_table" components/table.csv components/table.png >out 2>err
    [ $? -eq 0 ] && [ "$(head -c 4 components/table.png | tail -c 3)" = PNG ] || fail "the picture of the sample record: $(cat err)"
    "$smconvert" --velocity CE89146.V2 2>/dev/null
    "$shell" "$plot_table" --velocity CE89146.V2.csv CE89146.png >out 2>err
    [ $? -eq 0 ] && [ "$(head -c 4 CE89146.png | tail -c 3)" = PNG ] || fail "the picture of the real record: $(cat err)"
    # A PNG's size is in its header: 1800 x 900 for two columns of panels, three rows.
    [ "$(od -A n -t u1 -j 16 -N 8 CE89146.png | tr -s ' ')" = ' 0 0 7 8 0 0 3 132' ] || fail 'the size of the picture'
    [ -z "$(find . -maxdepth 1 -name '*.plot-table.*')" ] || fail 'no temporary left beside a real picture'
else
    echo 'gnuplot is not installed: no real picture is drawn'
fi

[ "$failures" -eq 0 ]
