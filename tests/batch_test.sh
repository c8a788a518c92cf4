#!/bin/sh
# tools/convert-records, run by the shell given, against hostile names and places and against
# signals: names that gnuplot or a command could take for code or an option, links and folders
# where a table, report or picture is due, two records with one table, failures whose line must
# be their own, and interrupts, hang-ups and TERMs at every stage, after which every table stands
# with its report and the records not converted are named.
# Usage: batch_test.sh SHELL SCRIPT CONVERTER SMCONVERT REAL_FILE SAMPLE_FOLDER
# shellcheck disable=SC2015,SC2181 # a check is "condition || fail" (the status beside the output)
# shellcheck disable=SC2016 # the backticks in names are the names' own
# shellcheck source-path=SCRIPTDIR
set -u
real=$5
sample=$6
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"
newline='
'

# What smconvert alone gives for a file in a copy of its folder: the table and the error stream.
convert_by_hand() {
    mkdir -p "reference/$(dirname -- "$1")"
    cp -- "$1" "reference/$1"
    (cd reference && "$smconvert" "$1" 2>"$1.errors")
}

# --- Names never run as commands: a name with backticks drawn with -p; one with a line feed
# refused before anything is converted.
mkdir names
cp "$real" 'names/x`touch INJECTED`.V2'
make_gnuplot_stand_in
PATH=$work/bin:$PATH convert -p -- 'names/x`touch INJECTED`.V2'
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] || fail "a name with backticks converts: $(cat err)"
grep -q "^plot 'names/x\`touch INJECTED\`.V2.csv' skip 1 using 1:2 " gnuplot.in ||
    fail 'the name reaches gnuplot in single quotes'
if command -v gnuplot >/dev/null 2>&1; then
    rm -f 'names/x`touch INJECTED`.V2.png'
    convert -p -- 'names/x`touch INJECTED`.V2'
    [ ! -e INJECTED ] && [ ! -e names/INJECTED ] || fail 'gnuplot ran the command in a name'
    [ "$(head -c 4 'names/x`touch INJECTED`.V2.png' | tail -c 3)" = PNG ] || fail 'the picture of the name with backticks'
else
    echo 'gnuplot is not installed: only the script for a name with backticks is checked'
fi
cp "$real" "names/y${newline}!touch INJECTED.V2"
convert -p -- "names/y${newline}!touch INJECTED.V2" names/'x`touch INJECTED`.V2'
status=$?
[ "$status" -eq 2 ] || fail 'status 2 for a name with a line feed'
[ "$(head -n 1 err)" = "convert-records: a record's name holds a line feed; rename it: names/y?!touch INJECTED.V2" ] ||
    fail "the name with a line feed is named: $(head -n 1 err)"
[ ! -e "names/y${newline}!touch INJECTED.V2.csv" ] || fail 'nothing converted after a name with a line feed'
"$shell" "$plot_table" -- "names/y${newline}!touch INJECTED.csv" out.png >out 2>err
[ $? -eq 2 ] && [ "$(head -n 1 err)" = 'plot-table: a file name holds a line feed; rename it' ] ||
    fail 'plot-table refuses a name with a line feed'

# Files of a folder or an archive whose names hold a tab or a backslash, or begin with "-",
# convert (smconvert writes such names escaped in its answers); one whose name holds a line feed
# is named, its line feed as "?", and left alone.
mkdir names/folder names/archive
cp "$real" "names/folder/tab	and\\back.V2"
cp "$real" names/folder/-dash.V2
cp "$real" "names/folder/line${newline}feed.V2"
convert names/folder
[ $? -eq 0 ] && [ "$(cat err)" = 'convert-records: names/folder/line?feed.V2: a name with a line feed; left alone (rename it to convert it)' ] ||
    fail "the files of a folder with hostile names: $(cat err)"
convert_by_hand names/folder/-dash.V2
cmp -s names/folder/-dash.V2.csv reference/names/folder/-dash.V2.csv && cmp -s "names/folder/tab	and\\back.V2.csv" names/folder/-dash.V2.csv ||
    fail 'the files with a tab, a backslash and a leading "-" convert'
[ ! -e "names/folder/line${newline}feed.V2.csv" ] || fail 'the file with a line feed is left alone'
tar -czf names/archive/entries.tgz -C names/folder --no-unquote --transform 's,^\./,,' ./-dash.V2 "./tab	and\\back.V2"
convert names/archive/entries.tgz
[ $? -eq 0 ] && [ ! -s err ] && cmp -s names/archive/-dash.V2.csv names/folder/-dash.V2.csv &&
    cmp -s "names/archive/tab	and\\back.V2.csv" names/folder/-dash.V2.csv || fail "the entries of an archive with hostile names: $(cat err)"

# --- Tables, reports and pictures never go through a link or into a folder: a folder (or a
# link to one) where one is due fails the record, naming it; a link to a file is replaced by
# the new file and its target keeps its content.
mkdir places places/final
cp "$real" places/folder.V2
mkdir places/folder.V2.csv
echo 'an older table' >places/folder.V2.csv/final.csv
cp "$real" places/linked.V2
ln -s final places/linked.V2.csv
make_volume2 places/warned.V2 '360 20' 'Up 24' '90 24'
echo 'not a report' >places/kept.txt
ln -s kept.txt places/warned.V2.csv.err
cp "$real" places/drawn.V2
ln -s kept.txt places/drawn.V2.png
cp "$real" places/framed.V2
mkdir places/framed.V2.png
PATH=$work/bin:$PATH convert -j 2 -p places/folder.V2 places/linked.V2 places/warned.V2 places/drawn.V2 places/framed.V2
status=$?
[ "$status" -eq 1 ] || fail 'status 1 when a folder stands where a file is due'
grep -qxF 'convert-records: places/folder.V2: places/folder.V2.csv is a folder, where the record'"'"'s file is due; move it away' err ||
    fail 'a folder where the table is due is named'
grep -qxF 'convert-records: places/linked.V2: places/linked.V2.csv is a folder, where the record'"'"'s file is due; move it away' err ||
    fail 'a link to a folder where the table is due is named'
grep -qxF 'convert-records: places/framed.V2: places/framed.V2.png is a folder, where the record'"'"'s picture is due; move it away' err ||
    fail 'a folder where the picture is due is named'
holds_only places/folder.V2.csv final.csv && [ "$(cat places/folder.V2.csv/final.csv)" = 'an older table' ] ||
    fail 'nothing goes into the folder'
holds_only places/final '' || fail 'nothing goes into the folder of the link'
[ "$(cat places/kept.txt)" = 'not a report' ] || fail 'the targets of the links keep their content'
[ ! -h places/warned.V2.csv.err ] && [ -s places/warned.V2.csv.err ] || fail 'the report replaces the link'
[ ! -h places/drawn.V2.png ] && [ -f places/drawn.V2.png ] || fail 'the picture replaces the link'
convert_by_hand places/warned.V2
cmp -s places/warned.V2.csv.err reference/places/warned.V2.errors || fail 'the report holds the warnings'
# A folder where an output of --to is due (a file of one channel among them) fails the record,
# nothing written beside it.
mkdir places/outputs
cp "$real" places/outputs/rec.V2
for case in '--to mseed|rec.V2.mseed' '--to csv --to stationxml|rec.V2.xml' '--to sac|rec.V2.chan2.sac' \
    '--to at2 --displacement|rec.V2.chan3.DT2'; do
    mkdir "places/outputs/${case#*|}"
    # shellcheck disable=SC2086 # the options are single words
    convert ${case%|*} places/outputs/rec.V2
    [ $? -eq 1 ] && [ "$(cat err)" = "convert-records: places/outputs/rec.V2: places/outputs/${case#*|} is a folder, where the record's file is due; move it away" ] ||
        fail "${case%|*}: a folder where an output is due: $(cat err)"
    holds_only places/outputs "$(printf '%s\n' rec.V2 "${case#*|}")" || fail "${case%|*}: nothing written beside the folder"
    rmdir "places/outputs/${case#*|}"
done
# A folder of component files: its report too, and plot-table on its own.
mkdir components
cp "$sample"/KPTv-* components/
ln -s ../places/kept.txt components/table.csv.err
ln -s ../places/kept.txt components/table.png
PATH=$work/bin:$PATH convert -p components
[ $? -eq 0 ] && [ ! -e components/table.csv.err ] && [ ! -h components/table.png ] ||
    fail 'the report and the picture of a folder replace their links'
[ "$(cat places/kept.txt)" = 'not a report' ] || fail 'the links of a folder are not written through'
mkdir components/table.csv.err
convert components
[ $? -eq 1 ] && [ "$(cat err)" = "convert-records: components: components/table.csv.err is a folder, where the record's file is due; move it away" ] ||
    fail 'a folder where the report of a folder is due'
rmdir components/table.csv.err
"$shell" "$plot_table" components/table.csv places/framed.V2.png >out 2>err
[ $? -eq 1 ] && [ "$(cat err)" = 'plot-table: places/framed.V2.png is a folder, where the picture is due; move it away' ] ||
    fail 'plot-table refuses a folder'

# --- Two records whose tables (or reports, or pictures) would be one file: refused before
# anything is converted, naming both, with status 2. Files whose names differ in the case of
# their suffix have tables of their own.
mkdir twice
cp "$real" twice/a.V2
cp "$real" twice/a.v2
ln -s twice again
convert -j 1 twice/a.V2 again/a.V2
status=$?
[ "$status" -eq 2 ] || fail 'status 2 for two records with one table'
[ "$(cat err)" = 'convert-records: twice/a.V2 and again/a.V2 would both write again/a.V2.csv; convert them in separate runs' ] ||
    fail "the two records are named: $(cat err)"
[ ! -e twice/a.V2.csv ] || fail 'nothing converted when two records share a table'
cp "$sample"/KPTv-* twice/
cp "$real" twice/table.V2
convert -o table.V2.csv twice/ again/table.V2
[ $? -eq 2 ] && [ "$(cat err)" = 'convert-records: twice/ and again/table.V2 would both write again/table.V2.csv; convert them in separate runs' ] ||
    fail "a folder and its file through a link: $(cat err)"
convert -o a.V2.csv twice twice/a.V2
[ $? -eq 2 ] && [ "$(cat err)" = 'convert-records: twice and twice/a.V2 would both write twice/a.V2.csv; convert them in separate runs' ] ||
    fail "a folder's table named like a file's: $(cat err)"
holds_only twice "$(printf '%s\n' KPTv-N000.txt KPTv-N270.txt KPTv-UP.txt a.V2 a.v2 table.V2)" ||
    fail 'nothing converted after a refusal'
# The outputs of --to count too: the first file two records would share is named, a file of
# each channel as NAME.chanN.SUFFIX.
for case in '--to mseed|again/a.V2.mseed' '--to stationxml --to sac|again/a.V2.xml' '--to sac|again/a.V2.chanN.sac' \
    '--to at2 --velocity|again/a.V2.chanN.AT2'; do
    # shellcheck disable=SC2086 # the options are single words
    convert -j 1 ${case%|*} twice/a.V2 again/a.V2
    [ $? -eq 2 ] && [ "$(cat err)" = "convert-records: twice/a.V2 and again/a.V2 would both write ${case#*|}; convert them in separate runs" ] ||
        fail "${case%|*}: two records with one output: $(cat err)"
    holds_only twice "$(printf '%s\n' KPTv-N000.txt KPTv-N270.txt KPTv-UP.txt a.V2 a.v2 table.V2)" ||
        fail "${case%|*}: nothing converted when two records share an output"
done

# --- Paths that begin with "-": after "--" they reach every command as paths; without it the
# line says what to do.
mkdir dashes
cp "$real" dashes/-real.V2
make_volume2 dashes/-warned.V2 '360 20' 'Up 24' '90 24'
mkdir dashes/-components
cp "$sample"/KPTv-* dashes/-components/
(cd dashes && "$shell" "$script" -c "$converter" -v "$smconvert" -j 2 -- -real.V2 -warned.V2 -components >../out 2>../err)
status=$?
[ "$status" -eq 0 ] || fail "paths beginning with - convert: $(cat err)"
convert_by_hand dashes/-real.V2
cmp -s dashes/-real.V2.csv reference/dashes/-real.V2.csv || fail 'the table of -real.V2'
cp dashes/-warned.V2 reference/dashes/
(cd reference/dashes && "$smconvert" ./-warned.V2 2>-warned.errors)
cmp -s dashes/-warned.V2.csv.err reference/dashes/-warned.errors || fail 'the report of -warned.V2 holds its warnings'
[ "$(cat err)" = "convert-records: ./-warned.V2: $(head -n 1 reference/dashes/-warned.errors) (converted with warnings; report in ./-warned.V2.csv.err)" ] ||
    fail "the line of -warned.V2: $(cat err)"
[ -s dashes/-components/table.csv ] || fail 'the folder -components converts'
(cd dashes && "$shell" "$script" -c "$converter" -v "$smconvert" -real.V2 >../out 2>../err)
[ $? -eq 2 ] || fail 'status 2 for a path taken for options'
[ "$(head -n 1 err)" = 'convert-records: unknown option -r; a record whose name begins with "-" goes after "--" or as ./-NAME' ] ||
    fail "the hint for a path taken for options: $(head -n 1 err)"
"$shell" "$script" -h | head -n 1 | grep -qF 'Usage: convert-records [OPTIONS] [--] RECORD...' ||
    fail 'the usage line shows --'

# --- The line shown for a failed record is the failure's own first line, from this run: not
# an old report's, not a warning's before it.
mkdir again-failed
make_refused_volume2 again-failed/refused.V2
echo 'an old report line' >again-failed/refused.V2.csv.err
convert again-failed/refused.V2
status=$?
convert_by_hand again-failed/refused.V2
[ "$status" -eq 1 ] && [ "$(cat err)" = "convert-records: again-failed/refused.V2: $(head -n 1 reference/again-failed/refused.V2.errors) (report in again-failed/refused.V2.csv.err)" ] ||
    fail "the refusal of this run is named: $(cat err)"
cmp -s again-failed/refused.V2.csv.err reference/again-failed/refused.V2.errors || fail 'the report is this run'"'"'s'
# A report that cannot be written: the refusal is still this run's (root ignores permissions,
# so the run drops to "nobody").
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 &&
    setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$smconvert"; then
    chmod 755 again-failed
    chmod 444 again-failed/refused.V2.csv.err
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$shell" "$script" -c "$converter" -v "$smconvert" again-failed/refused.V2 >out 2>err
    status=$?
    [ "$status" -eq 1 ] && [ "$(cat err)" = "convert-records: again-failed/refused.V2: $(head -n 1 reference/again-failed/refused.V2.errors) (the report again-failed/refused.V2.csv.err could not be written)" ] ||
        fail "a report that cannot be written: $(cat err)"
else
    echo 'not root, or the converter is out of reach of an unprivileged user: the read-only report is not checked'
fi
# A file too large for the limit on file sizes (as a full disk, the table's write fails) after
# warnings: the failure's line, not the warning's.
make_volume2 again-failed/large.V2 '360 4000' 'Up 4008' '90 4008'
cp again-failed/large.V2 reference/again-failed/
(
    ulimit -f 64 && trap '' XFSZ || exit 1
    convert again-failed/large.V2
    echo $? >status
    cd reference && "$smconvert" again-failed/large.V2 2>again-failed/large.V2.errors
)
[ "$(cat status)" -eq 1 ] && [ "$(cat err)" = "convert-records: again-failed/large.V2: $(tail -n 1 reference/again-failed/large.V2.errors) (report in again-failed/large.V2.csv.err)" ] ||
    fail "a write failure after warnings: $(cat err)"
grep -q 'File too large' err || fail "the write failure named: $(cat err)"

# --- Signals: the records are converted by a smconvert that blocks on every file named block*
# (but answers the questions of the plan), so that the signal lands while one is under way.
cat >blocking-smconvert <<EOF
#!/bin/sh
case \$1 in
--identify | --record-key) exec "$smconvert" "\$@" ;;
esac
case "\$*" in
*block*)
    trap 'kill \$! 2>/dev/null; exit 143' TERM
    trap 'kill \$! 2>/dev/null; exit 129' HUP
    touch "$work/started"
    sleep 30 &
    wait \$!
    exit 0
    ;;
esac
exec "$smconvert" "\$@"
EOF
chmod +x blocking-smconvert
mkdir -p signals/tmp
# Runs the tool in the background on the records given with TMPDIR=signals/tmp, sends SIGNAL once
# the blocking file has started, and leaves the status in "status".
interrupt() {
    sent=$1
    shift
    rm -f started
    TMPDIR=$work/signals/tmp env ${restore_int:+--default-signal=INT} "$shell" "$script" -c "$converter" \
        -v "$work/blocking-smconvert" -j 1 "$@" >out 2>err &
    running=$!
    wait_for started || fail 'the blocking conversion started'
    kill "-$sent" "$running"
    wait "$running"
    echo $? >status
}
# An interrupt reaches a background run only where env can give back its default action.
signals='TERM:143 HUP:129'
restore_int=
if env --default-signal=INT true 2>/dev/null; then
    restore_int=1
    signals="INT:130 $signals"
else
    echo 'env cannot restore the default action of SIGINT: the interrupt is not checked'
fi
for signal in $signals; do
    rm -rf signals/records
    mkdir signals/records
    make_volume2 signals/records/first.V2 '360 20' 'Up 24' '90 24'
    cp "$real" signals/records/second.V2
    cp "$real" signals/records/block.V2
    cp "$real" signals/records/last.V2
    interrupt "${signal%:*}" signals/records/first.V2 signals/records/second.V2 signals/records/block.V2 signals/records/last.V2
    [ "$(cat status)" -eq "${signal#*:}" ] || fail "status ${signal#*:} after $signal"
    cat >expected <<'EOF'
convert-records: interrupted: 2 of 4 records not converted
convert-records: not converted: signals/records/block.V2
convert-records: not converted: signals/records/last.V2
EOF
    tail -n 3 err | cmp -s - expected || fail "the records not converted are named after ${signal%:*}: $(cat err)"
    [ -s signals/records/first.V2.csv.err ] && [ -s signals/records/first.V2.csv ] || fail "the warned table stands with its report after ${signal%:*}"
    holds_only signals/records "$(printf '%s\n' block.V2 first.V2 first.V2.csv first.V2.csv.err first.V2.json last.V2 second.V2 second.V2.csv second.V2.json)" ||
        fail "no temporaries left after ${signal%:*}"
    holds_only signals/tmp '' || fail "the tool's own folder is removed after ${signal%:*}"
done

# A TERM while the table of the record before is still being checked, the next record's converter
# under way (a sha256sum slow to start): the checked record is told, the other named.
mkdir slow_sha256sum
printf '#!/bin/sh\ncase $1 in --version) exec "%s" "$@" ;; esac\nsleep 1\nexec "%s" "$@"\n' \
    "$(command -v sha256sum)" "$(command -v sha256sum)" >slow_sha256sum/sha256sum
chmod +x slow_sha256sum/sha256sum
rm -rf signals/records started
mkdir signals/records
cp "$real" signals/records/first.V2
cp "$real" signals/records/block.V2
PATH=$work/slow_sha256sum:$PATH TMPDIR=$work/signals/tmp "$shell" "$script" -v "$work/blocking-smconvert" -j 1 \
    signals/records/first.V2 signals/records/block.V2 >out 2>err &
running=$!
wait_for started || fail 'the blocking conversion started'
kill -TERM "$running"
wait "$running"
[ $? -eq 143 ] && [ "$(cat err)" = "$(printf '%s\n' 'convert-records: interrupted: 1 of 2 records not converted' 'convert-records: not converted: signals/records/block.V2')" ] ||
    fail "the record checked during a TERM is told: $(cat err)"
holds_only signals/records "$(printf '%s\n' block.V2 first.V2 first.V2.csv first.V2.json)" ||
    fail 'no temporaries left after a TERM during a check'
holds_only signals/tmp '' || fail "the tool's own folder is removed after a TERM during a check"

# A TERM while the tool sets itself up (a slow mkfifo): its folder goes too.
mkdir slow
printf '#!/bin/sh\ntouch "%s/started"\nsleep 1\nexec "%s" "$@"\n' "$work" "$(command -v mkfifo)" >slow/mkfifo
chmod +x slow/mkfifo
rm -f started
PATH=$work/slow:$PATH TMPDIR=$work/signals/tmp "$shell" "$script" -v "$smconvert" signals/records/last.V2 >out 2>err &
running=$!
wait_for started
kill -TERM "$running"
wait "$running"
[ $? -eq 143 ] || fail 'status 143 after a TERM during the set-up'
holds_only signals/tmp '' || fail 'the tool'"'"'s folder is removed after a TERM during the set-up'

# A folder of component files: what the converter says is in the report while it runs, and stays
# there after the TERM that stops it, beside the rows it wrote.
cat >blocking-converter <<EOF
#!/bin/sh
read -r name
echo 'a warning of the converter' >&2
echo '  0.000,     1.000,     2.000,     3.000' >"\$name"
trap 'echo Killed >&2; exit 1' TERM
touch "$work/started"
sleep 30 &
wait \$!
EOF
chmod +x blocking-converter
mkdir -p signals/components
cp "$sample"/KPTv-* signals/components/
rm -f started
TMPDIR=$work/signals/tmp "$shell" "$script" -c "$work/blocking-converter" signals/components >out 2>err &
running=$!
wait_for started
[ "$(cat signals/components/table.csv.err)" = 'a warning of the converter' ] ||
    fail 'the converter'"'"'s words are in the report as they come'
kill -TERM "$running"
wait "$running"
[ $? -eq 143 ] || fail 'status 143 after a TERM of a folder'
[ "$(cat signals/components/table.csv.err)" = "$(printf 'a warning of the converter\nKilled')" ] ||
    fail 'the report of the stopped folder'
[ -s signals/components/table.csv ] || fail 'the rows written stay'

# Interrupts at any moment of a batch of warned files through the real smconvert: a table never
# stands without its whole report.
mkdir signals/batch
make_volume2 signals/batch/w.V2 '360 4000' 'Up 4008' '90 4008'
convert_by_hand signals/batch/w.V2
for delay in 0.02 0.05 0.1 0.15 0.2 0.3; do
    rm -f signals/batch/w?.*
    for k in 1 2 3 4 5 6; do cp signals/batch/w.V2 "signals/batch/w$k.V2"; done
    TMPDIR=$work/signals/tmp "$shell" "$script" -v "$smconvert" -j 2 signals/batch/w?.V2 >out 2>err &
    running=$!
    sleep "$delay"
    kill -TERM "$running" 2>/dev/null
    wait "$running"
    for k in 1 2 3 4 5 6; do
        if [ -e "signals/batch/w$k.V2.csv" ]; then
            sed "s|w\.V2|w$k.V2|" reference/signals/batch/w.V2.errors | cmp -s - "signals/batch/w$k.V2.csv.err" ||
                fail "the table of w$k.V2 stands with its whole report (TERM after $delay s)"
        fi
    done
    holds_only signals/tmp '' || fail "the tool's folder is removed (TERM after $delay s)"
done

[ "$failures" -eq 0 ]
