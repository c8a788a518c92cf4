#!/bin/sh
# Converts folders, one of them broken and one with warnings, with tools/convert-records run
# by the shell given, and checks the tables, the reports beside them, the lines on the error
# stream, the progress on a terminal and the exit status against the converter run by hand.
# Usage: convert_records_test.sh SHELL SCRIPT CONVERTER SMCONVERT SAMPLE_FOLDER
# shellcheck disable=SC2015 # a check is "condition || fail"
# shellcheck source-path=SCRIPTDIR
set -u
sample=$5
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"

# A short record, its last data record followed by one empty record.
make_short_record() {
    mkdir "$1"
    for component in KPTv-N000.txt KPTv-N270.txt KPTv-UP.txt; do
        head -n 100 "$sample/$component" >"$1/$component"
        echo >>"$1/$component"
    done
}

# What the converter alone gives in a copy of the folder: the table and the error stream.
convert_by_hand() {
    mkdir "reference-$1"
    cp "$1"/KPTv-* "reference-$1/"
    # The shell's own word on an aborted converter is not part of the error stream.
    { (cd "reference-$1" && echo table.csv | "$converter" >/dev/null 2>errors); } 2>/dev/null
}

mkdir full
cp "$sample"/KPTv-* full/
make_short_record short
mkdir broken
cp "$sample"/KPTv-N000.txt "$sample"/KPTv-N270.txt broken/
# Without its final empty record, KPTv-UP.txt leaves the samples of its last record out.
make_short_record warned
head -n 100 "$sample/KPTv-UP.txt" >warned/KPTv-UP.txt
echo 'left by an earlier run' >full/table.csv.err
for folder in full short warned; do convert_by_hand "$folder"; done

"$shell" "$script" -j 2 -c "$converter" full short broken >out 2>err
status=$?
[ "$status" -eq 1 ] || fail 'status 1 when a folder fails'
[ ! -s out ] || fail 'nothing on the output'
cmp -s full/table.csv reference-full/table.csv || fail 'the full record converted'
cmp -s short/table.csv reference-short/table.csv || fail 'the short record converted'
[ "$(wc -l <short/table.csv)" -eq 544 ] || fail 'the short table has 544 rows'
[ ! -e full/table.csv.err ] || fail 'a stale report is removed'
[ ! -e short/table.csv.err ] || fail 'no report for a clean run'
[ ! -e broken/table.csv ] && [ ! -e broken/table.csv.err ] || fail 'no table and no report for the broken record'
expected='convert-records: broken: a folder of component files lacks KPTv-UP.txt (it needs KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt); add them, or move the others away'
[ "$(cat err)" = "$expected" ] || fail "one line names the failure: $(cat err)"

# A folder with one or two of the component files fails, naming the ones it lacks, and the
# converter is not run.
for given in 'KPTv-N000.txt:KPTv-N270.txt and KPTv-UP.txt' 'KPTv-UP.txt:KPTv-N000.txt and KPTv-N270.txt' \
    'KPTv-N000.txt KPTv-UP.txt:KPTv-N270.txt'; do
    rm -rf part
    mkdir part
    for component in ${given%%:*}; do cp "$sample/$component" part/; done
    "$shell" "$script" -c "$converter" part >out 2>err
    status=$?
    [ "$status" -eq 1 ] && [ "$(cat err)" = "convert-records: part: a folder of component files lacks ${given#*:} (it needs KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt); add them, or move the others away" ] ||
        fail "a folder of ${given%%:*} names what it lacks: $(cat err)"
    [ ! -e part/table.csv ] && [ ! -e part/table.csv.err ] || fail "nothing written for a folder of ${given%%:*}"
done

"$shell" "$script" -j 2 -c "$converter" short warned >out 2>err
status=$?
[ "$status" -eq 0 ] || fail 'status 0 when a folder converts with warnings'
[ ! -s out ] || fail 'nothing on the output with warnings'
cmp -s warned/table.csv reference-warned/table.csv || fail 'the record with warnings converted'
cmp -s warned/table.csv.err reference-warned/errors || fail 'the warnings kept in the report'
expected="convert-records: warned: $(head -n 1 reference-warned/errors) (converted with warnings; report in warned/table.csv.err)"
[ "$(cat err)" = "$expected" ] || fail 'one line names the folder with warnings'

"$shell" "$script" -W -c "$converter" warned >out 2>err
status=$?
[ "$status" -eq 1 ] || fail 'status 1 when warnings count as failures'
[ "$(cat err)" = "$expected" ] || fail 'the same line when warnings count as failures'

# On a terminal the progress counts the folders with warnings apart from the failed ones.
progress() {
    script -qec "$shell $script $* 2>&1" /dev/null </dev/null | tr '\r' '\n' | grep 'done' | tail -n 1
}
if command -v script >/dev/null 2>&1; then
    [ "$(progress -j 2 -c "$converter" full short broken warned)" = '4/4 done, 1 with warnings, 1 failed' ] ||
        fail 'the summary counts warnings and failures apart'
    [ "$(progress -W -c "$converter" short warned)" = '2/2 done, 0 with warnings, 1 failed' ] ||
        fail 'the summary counts warnings as failures with -W'
else
    echo 'script(1) is not installed: the progress on a terminal is not checked'
fi

"$shell" "$script" -o out.csv -c "$converter" short >out 2>err
status=$?
[ "$status" -eq 0 ] || fail 'status 0 when all convert'
[ ! -s out ] || fail 'nothing on the output when all convert'
[ ! -s err ] || fail 'nothing on the error stream when all convert'
cmp -s short/out.csv reference-short/table.csv || fail 'the table under the name given'

# -p draws each table beside it, under the table's name; a stand-in for gnuplot keeps the
# script it is given.
make_gnuplot_stand_in
PATH=$work/bin:$PATH "$shell" "$script" -p -o out.csv -c "$converter" short >out 2>err
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] || fail 'status 0 and no word with a picture'
grep -q "^set output 'short/\.out\.png\.plot-table\.[0-9]*'$" gnuplot.in && [ -f short/out.png ] ||
    fail 'the picture beside the table'

"$shell" "$script" -h >out 2>err
status=$?
[ "$status" -eq 0 ] || fail 'status 0 for the usage text'
head -n 1 out | grep -q '^Usage: convert-records' || fail 'the usage text'

# A smconvert that does not answer the questions of the plan: wrong usage, nothing converted.
printf '#!/bin/sh\nexit 0\n' >silent
cat >older <<'EOF'
#!/bin/sh
echo "smconvert: unknown option '$1'" >&2
exit 2
EOF
chmod +x silent older
cp short/KPTv-UP.txt record.V2
for case in "silent:answered 0 of 1 files" "older:ended with status 2 (smconvert: unknown option '--identify')"; do
    "$shell" "$script" -v "$work/${case%%:*}" record.V2 >out 2>err
    status=$?
    [ "$status" -eq 2 ] && [ "$(head -n 1 err)" = "convert-records: $work/${case%%:*} --identify ${case#*:}; give a smconvert that answers --identify with -v" ] ||
        fail "a smconvert that does not identify files: $(cat err)"
    [ ! -e record.csv ] || fail 'nothing converted without the answers'
done

"$shell" "$script" -j 0 -c "$converter" short >out 2>err
status=$?
[ "$status" -eq 2 ] || fail 'status 2 for wrong usage'
[ -s err ] || fail 'wrong usage is named'

[ "$failures" -eq 0 ]
