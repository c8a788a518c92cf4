#!/bin/sh
# Converts published volume-2 files with tools/convert-records run by the shell given: the real
# record in tests/data, small files written here (other intervals, point counts that are not
# multiples of 8 and differ between channels, H1/H2, older upper-case files, CR LF line ends)
# and each kind of file the tool refuses, with the exact messages expected.
# Usage: volume2_test.sh SHELL SCRIPT CONVERTER REAL_FILE
# The checks read "check && check || fail", which fails when either check does.
# shellcheck disable=SC2015 source-path=SCRIPTDIR
set -u
real=$4
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"

convert() {
    "$shell" "$script" -c "$converter" "$@" >out 2>err
}

# A volume-2 file as the networks publish it, written from a list of channels "ORIENTATION
# POINTS [INTERVAL]" (interval .020 by default). Each channel block has its 45 header lines
# (the channel named on lines 1, 8 and 24), the announcement on line 46, the acceleration data,
# then the velocity and displacement blocks and the end line: 49 + 3 x (data lines) lines.
# Point p of channel c is (c + p / 1000), negative for odd p. UPPER=1 writes the older
# upper-case text, CRLF=1 CR LF line ends.
make_volume2() {
    file=$1
    shift
    printf '%s\n' "$@" | awk -v upper="${UPPER:-0}" -v crlf="${CRLF:-0}" '
function out(text) {
    if (upper) text = toupper(text)
    printf "%s%s\n", text, crlf ? "\r" : ""
}
function data(n, kind, c, p, line) {
    line = ""
    for (p = 1; p <= n; p++) {
        line = line sprintf(kind == "accel" ? "%10.6f" : "%10.7f", kind == "accel" ? (p % 2 ? -1 : 1) * (c + p / 1000) : 0)
        if (p % 8 == 0 || p == n) {
            out(line)
            line = ""
        }
    }
}
{
    c = NR
    n = split($0, w, " ")
    orientation = w[1]
    if (w[1] ~ /^[0-9]+$/) orientation = sprintf("%3d Deg", w[1])
    points = w[2]
    interval = n > 2 ? w[3] : ".020"
    chan = sprintf("Chan  %d: %s", c, orientation)
    out(sprintf("Corrected accelerogram   12345-T%03d-26001.01       %-16s     from", c, chan))
    for (l = 2; l <= 7; l++) out("Header text of the record")
    out(chan)
    for (l = 9; l <= 23; l++) out(l == 16 ? sprintf(" %5d points of instrument- and baseline-corrected accel, veloc and displ data", points) : "Header text of the channel")
    out(sprintf("12345-T%03d-26001.01      Test Station    %s", c, chan))
    out("")
    for (l = 26; l <= 32; l++) out("    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15   16")
    for (l = 33; l <= 45; l++) out("  .0050000 60.000000-999.00000      .000      .000      .000      .000      .000")
    out(sprintf(" %5d points of accel data equally spaced at %5s sec, in cm/sec2. (8f10.6)", points, interval))
    data(points, "accel", c)
    out(sprintf(" %5d points of veloc data equally spaced at %5s sec, in cm/sec.  (8f10.7)", points, interval))
    data(points, "veloc", c)
    out(sprintf(" %5d points of displ data equally spaced at %5s sec, in cm.      (8f10.7)", points, interval))
    data(points, "displ", c)
    out(sprintf("/&  ----------  End of data for channel %2d  ----------", c))
}' >"$file"
}

# The table expected from make_volume2's values: ROWS rows at MS milliseconds, columns 2, 3 and
# 4 from channels N000, N270 and UP with POINTS_N000, POINTS_N270 and POINTS_UP points.
expected_table() {
    awk -v rows="$1" -v ms="$2" -v cn="$3" -v pn="$4" -v ce="$5" -v pe="$6" -v cu="$7" -v pu="$8" '
function value(c, points, p) {
    return p > points ? "0.000" : sprintf("%.3f", (p % 2 ? -1 : 1) * (c + p / 1000))
}
BEGIN {
    for (k = 1; k <= rows; k++) {
        t = (k - 1) * ms
        printf "%7s,%10s,%10s,%10s\n", sprintf("%d.%03d", int(t / 1000), t % 1000), value(cn, pn, k), value(ce, pe, k), value(cu, pu, k)
    }
}'
}

# The published record: 12,000 points of three channels at 0.005 s, CR LF line ends.
cp "$real" CE89146.V2
convert CE89146.V2
status=$?
[ "$status" -eq 0 ] || fail 'the real record converts with status 0'
[ ! -s out ] && [ ! -s err ] || fail 'the real record converts without a word'
[ ! -e CE89146.csv.err ] || fail 'no report for the real record'
[ ! -e CE89146.work ] || fail 'the scratch folder is removed'
[ "$(wc -l <CE89146.csv)" -eq 12000 ] || fail 'one row per point of the vertical channel'
[ "$(head -n 1 CE89146.csv)" = '  0.000,     0.000,     0.000,     0.000' ] || fail 'the first row'
[ "$(tail -n 1 CE89146.csv)" = ' 59.995,     0.001,     0.002,     0.001' ] || fail 'the last row'
# The header of channel 1 (360 Deg, column 2) states its peak: 77.280 cm/s/s at 30.585 s.
[ "$(grep -c '^ 30\.585,    77\.280,' CE89146.csv)" -eq 1 ] || fail 'the peak of channel 1'
awk -F, '{ printf "%.3f\n", (NR - 1) * 0.005 }' CE89146.csv >expected_times
cut -d, -f1 CE89146.csv | sed 's/^ *//' | cmp -s - expected_times || fail 'every time at 0.005 s'

# With -k the scratch folder stays; the converter echoed each channel line and announcement.
rm CE89146.csv
convert -k CE89146.V2
[ -f CE89146.work/KPTv-UP.txt ] || fail 'the scratch folder kept with -k'
sed -n '7p;15p' CE89146.work/console.txt >echoed
printf ' %-80s\n' '89146-L2500-12044.02      Willow Creek    Chan  1: 360 Deg' \
    '89146-L2500-12044.02      Willow Creek    Chan  2:  Up' >expected
cmp -s echoed expected || fail 'the converter echoes the channel lines'
[ "$(sed -n 8p CE89146.work/console.txt)" = " $(sed -n 46p CE89146.V2 | cut -c 1-80)" ] ||
    fail 'the converter echoes the announcement'
convert CE89146.V2
[ "$(cat err)" = 'convert-records: CE89146.V2: CE89146.work is in the way (kept by -k?); remove it' ] ||
    fail 'a kept scratch folder is not reused'
rm -rf CE89146.work

# 0.02 s; point counts that are not multiples of 8 and differ; the horizontal nearest north
# (360 Deg) in column 2 and its longer tail not converted; the shorter one filled with 0.000.
make_volume2 small.V2 '90 19' 'Up 21' '360 25'
convert small.V2
status=$?
[ "$status" -eq 0 ] || fail 'status 0 with warnings'
expected_table 21 20 3 25 1 19 2 21 >expected
cmp -s small.csv expected || fail 'the small record at 0.02 s'
cat >small.notes <<'EOF'
small.V2: Chan 1 (90 Deg) has 19 points; rows 20 to 21 show 0.000
small.V2: Chan 3 (360 Deg) has 25 points; points 22 to 25 are not converted: the table has the 21 rows of Chan 2 (Up)
EOF
cmp -s small.csv.err small.notes || fail 'the notes on what the table leaves out or fills'
[ "$(cat err)" = "convert-records: small.V2: $(head -n 1 small.notes) (converted with warnings; report in small.csv.err)" ] ||
    fail 'the first note on the error stream'

# Of the converter's messages, only its warnings about the files the tool made give way to the
# notes; the others, and a failure, are passed on. A stand-in converter says them.
cat >say.sh <<'EOF'
#!/bin/sh
read -r name
awk 'BEGIN { for (k = 0; k < 24; k++) print "  0.000,     1.000,     2.000,     3.000" }' >"$name"
echo 'KPTv-N270.txt: no samples for rows 20 to 24; they show 0.000' >&2
echo 'KPTv-N000.txt: 3 samples after row 21 are not converted' >&2
echo 'a word of the converter' >&2
EOF
printf '#!/bin/sh\necho "open: Permission denied" >&2\nexit 134\n' >fail.sh
chmod +x say.sh fail.sh
"$shell" "$script" -c "$work/say.sh" small.V2 >out 2>err
[ "$(head -n 1 small.csv.err)" = 'a word of the converter' ] &&
    [ "$(sed 1d small.csv.err)" = "$(cat small.notes)" ] || fail 'the other messages passed on'
"$shell" "$script" -c "$work/fail.sh" small.V2 >out 2>err
[ $? -eq 1 ] && [ "$(cat small.csv.err)" = 'open: Permission denied' ] &&
    [ "$(cat err)" = 'convert-records: small.V2: open: Permission denied (report in small.csv.err)' ] ||
    fail 'a failure of the converter passed on'

# H1 and H2: H1 goes into column 2; one row short and one point over, in the singular.
make_volume2 horizontals.v2 'H2 17 .010' 'H1 15 .010' 'Up 16 .010'
convert horizontals.v2
expected_table 16 10 2 15 1 17 3 16 >expected
cmp -s horizontals.csv expected || fail 'H1 in column 2, H2 in column 3'
cat >expected <<'EOF'
horizontals.v2: Chan 1 (H2) has 17 points; point 17 is not converted: the table has the 16 rows of Chan 3 (Up)
horizontals.v2: Chan 2 (H1) has 15 points; row 16 shows 0.000
EOF
cmp -s horizontals.csv.err expected || fail 'the notes in the singular'

# An older upper-case file with CR LF line ends; 0 DEG is north.
UPPER=1 CRLF=1 make_volume2 older.V2 '90 8' 'Up 8' '0 8'
convert older.V2
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] || fail 'the older file converts without a word'
expected_table 8 20 3 8 1 8 2 8 >expected
cmp -s older.csv expected || fail 'the older upper-case file'

# Beyond the converter's 33000 rows: the first 33000 points, and a time column wider than 7.
make_volume2 long.V2 '360 33010 .050' 'Up 33003 .050' '90 32999 .050'
convert long.V2
[ "$(wc -l <long.csv)" -eq 33000 ] || fail '33000 rows at most'
[ "$(tail -n 1 long.csv)" = '1649.950,    34.000,     0.000,    35.000' ] || fail 'the last row, its time in 8 columns'
expected_table 33000 50 1 33010 3 32999 2 33003 >expected
cmp -s long.csv expected || fail 'the long record at 0.05 s'
cat >expected <<'EOF'
long.V2: Chan 1 (360 Deg) has 33010 points, more than the 33000 rows the converter writes (1650 s); its first 33000 are converted, 10 left out
long.V2: Chan 2 (Up) has 33003 points, more than the 33000 rows the converter writes (1650 s); its first 33000 are converted, 3 left out
long.V2: Chan 3 (90 Deg) has 32999 points; row 33000 shows 0.000
EOF
cmp -s long.csv.err expected || fail 'the notes on the limit, without the converter warnings'
make_volume2 short.V2 'Up 8' '360 33001' '90 8'
convert short.V2
[ "$(cat short.csv.err)" = 'short.V2: Chan 2 (360 Deg) has 33001 points; points 9 to 33001 are not converted: the table has the 8 rows of Chan 1 (Up)' ] ||
    fail 'a horizontal channel over the limit beside a short vertical one'

# Changes FILE in place with the sed script given.
edit() {
    sed "$2" "$1" >"$1.edited" && mv "$1.edited" "$1"
}

# Each file the tool refuses: the report's one line names the file, the line and what to do;
# no table is written and an old one stays.
refused() {
    echo 'an old table' >"${1%.*}.csv"
    convert "$1"
    status=$?
    [ "$status" -eq 1 ] || fail "$1: status 1"
    [ "$(cat "${1%.*}.csv")" = 'an old table' ] || fail "$1: the old table stays"
    [ ! -e "${1%.*}.work" ] || fail "$1: no scratch folder left"
    [ "$(cat "${1%.*}.csv.err")" = "$2" ] || fail "$1: the report: $(cat "${1%.*}.csv.err")"
    [ "$(cat err)" = "convert-records: $1: $2 (report in ${1%.*}.csv.err)" ] || fail "$1: the line on the error stream"
}
# Lines of a three-channel file of 8 points (one data line) per channel: blocks of 52 lines,
# the announcements on lines 46, 98 and 150, the data on lines 47, 99 and 151.
make_volume2 two.V2 '360 8' 'Up 8'
refused two.V2 'two.V2: line 104: the file ends after 2 acceleration channels; the tool converts records of three channels, one vertical (Up) and two horizontal'
make_volume2 four.V2 '360 8' 'Up 8' '90 8' '180 8'
refused four.V2 'four.V2: line 202: a fourth acceleration channel; the tool converts records of three channels, one vertical (Up) and two horizontal'
make_volume2 verticals.V2 '360 8' 'Up 8' 'Up 8'
refused verticals.V2 'verticals.V2: line 128: Chan 3 (Up) is a second vertical channel; the tool converts records of three channels, one vertical (Up) and two horizontal'
make_volume2 flat.V2 '360 8' '90 8' '180 8'
refused flat.V2 'flat.V2: line 128: Chan 3 (180 Deg) is a third horizontal channel; the tool converts records of three channels, one vertical (Up) and two horizontal'
make_volume2 intervals.V2 '360 8' 'Up 8 .010' '90 8'
refused intervals.V2 'intervals.V2: line 98: Chan 2 (Up) is spaced at .010 sec, Chan 1 (360 Deg) at .020 sec; the tool converts channels of one interval only'
make_volume2 fine.V2 '360 8 .0025' 'Up 8 .0025' '90 8 .0025'
refused fine.V2 'fine.V2: line 46: interval .0025 sec is finer than the 3 decimals of the time column; the tool cannot convert this record'
make_volume2 tie.V2 '90 8' 'Up 8' '270 8'
refused tie.V2 'tie.V2: line 128: Chan 1 (90 Deg) and Chan 3 (270 Deg) are equally near north; the tool cannot tell which one is N000'
make_volume2 mixed.V2 '360 8' 'Up 8' 'H2 8'
refused mixed.V2 'mixed.V2: line 128: Chan 1 (360 Deg) and Chan 3 (H2): one azimuth and one H1/H2; the tool cannot tell which one is N000'
make_volume2 twice.V2 'H1 8' 'Up 8' 'H1 8'
refused twice.V2 'twice.V2: line 128: Chan 1 (H1) and Chan 3 (H1) are both H1; the tool cannot tell which one is N000'
make_volume2 down.V2 '360 8' 'Down 8' '90 8'
refused down.V2 'down.V2: line 53: orientation "Down" of Chan 2 is neither Up, an azimuth (0 to 360 Deg) nor H1 or H2; check the channel line'
make_volume2 g.V2 '360 8' 'Up 8' '90 8'
edit g.V2 '98s|cm/sec2\.|g.     |'
refused g.V2 'g.V2: line 98: accelerations in g; the tool converts cm/sec2 only (convert the record to cm/sec2 first)'
make_volume2 format.V2 '360 8' 'Up 8' '90 8'
edit format.V2 '46s|(8f10\.6)|(5e15.7)|'
refused format.V2 'format.V2: line 46: data format (5e15.7); the tool converts eight fields of ten columns with a decimal point, (8f10.d), only'
make_volume2 garbled.V2 '360 8' 'Up 8' '90 8'
edit garbled.V2 '150s|points of accel data equally|points of accel data nearly|'
refused garbled.V2 'garbled.V2: line 150: the acceleration data announced here is not understood; the tool reads "<count> points of accel data equally spaced at <interval> sec, in cm/sec2. (8f10.<decimals>)"'
# Point counts the data lines do not hold: more announced, fewer announced, the file cut short.
make_volume2 more.V2 '360 8' 'Up 8' '90 8'
edit more.V2 '98s|^     8 points|     9 points|'
refused more.V2 'more.V2: line 100: no data here, but the 9 points of Chan 2 (Up) announced on line 98 need lines 99 to 100; check the point count'
make_volume2 fewer.V2 '360 8' 'Up 8' '90 8'
edit fewer.V2 '46s|^     8 points|     7 points|'
refused fewer.V2 'fewer.V2: line 47: more data than the 7 points of Chan 1 (360 Deg) announced on line 46; check the point count'
make_volume2 lines.V2 '360 16' 'Up 16' '90 16'
edit lines.V2 '46s|^    16 points|     8 points|'
refused lines.V2 'lines.V2: line 48: more data than the 8 points of Chan 1 (360 Deg) announced on line 46; check the point count'
make_volume2 cut.V2 '360 16' 'Up 16' '90 16'
edit cut.V2 '157q'
refused cut.V2 'cut.V2: line 157: the file ends inside the data, but the 16 points of Chan 3 (90 Deg) announced on line 156 need lines 157 to 158; check that the file is complete'
make_volume2 blank.V2 '360 12' 'Up 12' '90 12'
edit blank.V2 '48s|^\(.\{30\}\).\{10\}|\1          |'
refused blank.V2 'blank.V2: line 48: columns 31-40 are blank, but the 12 points of Chan 1 (360 Deg) announced on line 46 need a value there; check the point count'
# Fields that are not numbers, or numbers the converter would read otherwise.
make_volume2 letter.V2 '360 8' 'Up 8' '90 8'
edit letter.V2 '99s|^\(.\{20\}\).\{10\}|\1    2.0x30|'
refused letter.V2 'letter.V2: line 99: columns 21-30 ("    2.0x30") are not a decimal number; mend the field'
make_volume2 first.V2 '360 8' 'Up 8' '90 8'
edit first.V2 '47s|^.\{10\}|  -.0000x0|'
refused first.V2 'first.V2: line 47: columns 1-10 ("  -.0000x0") are not a decimal number; mend the field'
make_volume2 point.V2 '360 8' 'Up 8' '90 8'
edit point.V2 '151s|^.\{10\}|     30010|'
refused point.V2 'point.V2: line 151: columns 1-10 ("     30010") have no decimal point, and the converter would read them as ten-thousandths; write the point'
make_volume2 wide.V2 '360 8' 'Up 8' '90 8'
edit wide.V2 '47s|$|  1.000000|'
refused wide.V2 'wide.V2: line 47: text after column 80, where a data line ends; mend the line'
printf '' >empty.V2
refused empty.V2 'empty.V2: the file is empty'

# -p draws the table with the channels' names as the titles of the panels. A stand-in for
# gnuplot keeps the script plot-table gives it; the real one, where installed, draws NAME.png.
plot_table=$(dirname -- "$script")/plot-table
make_gnuplot_stand_in
PATH=$work/bin:$PATH convert -p small.V2
grep -e '^set title' -e '^set output' -e '^set multiplot' gnuplot.in >titles
cat >expected <<'EOF'
set output "small.png"
set multiplot layout 3,1 title "small.V2" font "sans,13"
set title "Chan 3 (360 Deg)"
set title "Chan 1 (90 Deg)"
set title "Chan 2 (Up)"
EOF
cmp -s titles expected || fail 'the channels named on the panels'
[ "$(cat err)" = "convert-records: small.V2: $(head -n 1 small.csv.err) (converted with warnings; report in small.csv.err)" ] ||
    fail 'the notes with a picture'
"$shell" "$plot_table" -l 'N000,UP' small.csv small.png >out 2>err
[ $? -eq 2 ] && [ "$(head -n 1 err)" = 'plot-table: -l wants three labels separated by commas' ] ||
    fail 'plot-table refuses labels that are not three'
if command -v gnuplot >/dev/null 2>&1; then
    convert -p CE89146.V2
    [ "$(head -c 4 CE89146.png | tail -c 3)" = PNG ] || fail 'the picture of the real record'
else
    echo 'gnuplot is not installed: the picture of the real record is not drawn'
fi

# Several files in one run share the jobs; one refused file makes the status 1.
rm older.csv
convert -j 2 older.V2 two.V2
[ $? -eq 1 ] || fail 'status 1 when one of the files is refused'
expected_table 8 20 3 8 1 8 2 8 | cmp -s older.csv - || fail 'the other file converted'
[ "$(cat err)" = "convert-records: two.V2: $(cat two.csv.err) (report in two.csv.err)" ] ||
    fail 'one line for the refused file'

[ "$failures" -eq 0 ]
