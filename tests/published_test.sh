#!/bin/sh
# Converts published records with tools/convert-records run by the shell given, and checks each
# table, metadata file, report, line on the error stream and exit status against smconvert run by
# hand on a copy: the real volume-2 record in tests/data (and the volume-1, PEER and COSMOS
# records where they are there), small files written here (a record with warnings, refused
# files, PEER components), folders of one-channel files, and the options passed to smconvert.
# Usage: published_test.sh SHELL SCRIPT CONVERTER SMCONVERT DATA_FOLDER SAMPLE_FOLDER
# shellcheck disable=SC2015,SC2181 # a check is "condition || fail" (the status beside the output)
# shellcheck source-path=SCRIPTDIR
set -u
data=$5
sample=$6
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"

# --- The real volume-2 record: the table and the metadata of smconvert, without a word.
mkdir real
cp "$data/CE89146.V2" real/
convert real/CE89146.V2
status=$?
by_hand -- real/CE89146.V2
[ "$status" -eq 0 ] && [ ! -s out ] && [ ! -s err ] || fail "the real record converts without a word: $(cat err)"
same_as_by_hand real/CE89146.V2.csv || fail 'the real record: the table and metadata of smconvert'
[ ! -e real/CE89146.V2.csv.err ] || fail 'no report for the real record'
[ "$(head -n 1 real/CE89146.V2.csv | cut -d, -f1)" = time_s ] || fail 'the table has its header row'
# The older archives' records, where the data folder has them: a volume-1 file, a PEER file and
# a COSMOS file, each converted as smconvert converts it.
for file in CE89146.V1 RSN763_LOMAP_GIL067.AT2 us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c; do
    if [ -f "$data/$file" ]; then
        cp "$data/$file" real/
        convert "real/$file"
        status=$?
        by_hand -- "real/$file"
        [ "$status" -eq 0 ] && [ ! -s err ] || fail "$file converts without a word: $(cat err)"
        same_as_by_hand "real/$file.csv" || fail "$file: the table and metadata of smconvert"
    else
        echo "$file is not in $data: its conversion through the tool is not checked"
    fi
done

# Small files of the layouts smconvert reads, each as by hand: H1 and H2, the older upper-case text
# with CR LF line ends, a record longer than the 33000 rows of cdmg2csv.
mkdir layouts
make_volume2 layouts/horizontals.v2 'H2 17 .010' 'H1 15 .010' 'Up 16 .010'
UPPER=1 CRLF=1 make_volume2 layouts/older.V2 '90 8' 'Up 8' '0 8'
make_volume2 layouts/long.V2 '360 33010 .050' 'Up 33003 .050' '90 32999 .050'
convert -j 2 layouts/horizontals.v2 layouts/older.V2 layouts/long.V2
for file in horizontals.v2 older.V2 long.V2; do
    by_hand -- "layouts/$file"
    same_as_by_hand "layouts/$file.csv" || fail "$file: the table and metadata of smconvert"
done

# --- Warnings: the report beside the table holds them, and the first is on the error stream.
mkdir warned
make_volume2 warned/short.V2 '90 19' 'Up 21' '360 25'
echo 'an old report' >warned/short.V2.csv.err
convert warned/short.V2
status=$?
by_hand -- warned/short.V2
[ "$status" -eq 0 ] || fail 'status 0 with warnings'
[ ! -s out ] || fail 'nothing on the output with warnings'
same_as_by_hand warned/short.V2.csv || fail 'the table with warnings'
cmp -s warned/short.V2.csv.err reference/errors || fail 'the report holds the warnings of this run'
[ "$(cat err)" = "convert-records: warned/short.V2: $(head -n 1 reference/errors) (converted with warnings; report in warned/short.V2.csv.err)" ] ||
    fail "the first warning on the error stream: $(cat err)"
convert -W warned/short.V2
[ $? -eq 1 ] || fail 'status 1 when warnings count as failures'

# --- Refusals: the report is smconvert's refusal, the line names it, an old table stays.
mkdir refused
make_refused_volume2 refused/more.V2
echo 'an old table' >refused/more.V2.csv
convert refused/more.V2
status=$?
by_hand -- refused/more.V2
[ "$status" -eq 1 ] || fail 'more.V2: status 1'
[ "$(cat refused/more.V2.csv)" = 'an old table' ] || fail 'more.V2: the old table stays'
cmp -s refused/more.V2.csv.err reference/errors || fail 'more.V2: the report is the refusal'
[ "$(cat err)" = "convert-records: refused/more.V2: $(head -n 1 reference/errors) (report in refused/more.V2.csv.err)" ] ||
    fail "more.V2: the line on the error stream: $(cat err)"
# A file of no format smconvert reads, whatever its name, or one it cannot read: the line says
# so, and nothing is written.
printf '' >refused/empty.V2
echo 'a note' >refused/notes.txt
for case in 'empty.V2:not of a format smconvert reads; give a published record, a folder of them or an archive (.tar.gz, .tgz, .zip)' \
    'notes.txt:not of a format smconvert reads; give a published record, a folder of them or an archive (.tar.gz, .tgz, .zip)' \
    'missing.V2:cannot be read (cannot open it: No such file or directory); check the name'; do
    file=${case%%:*}
    echo 'an old table' >"refused/$file.csv"
    convert "refused/$file"
    [ $? -eq 1 ] && [ "$(cat err)" = "convert-records: refused/$file: ${case#*:}" ] || fail "$file: the line: $(cat err)"
    [ "$(cat "refused/$file.csv")" = 'an old table' ] && [ ! -e "refused/$file.csv.err" ] ||
        fail "$file: nothing written"
done

# --- The options passed to smconvert, each as smconvert takes it by hand.
mkdir options
make_volume2 options/rec.V2 '360 16' 'Up 16' '90 16'
for option in --no-header '--units g' '--units m/s2' --velocity --displacement '--velocity --displacement'; do
    rm -rf reference options/rec.V2.csv options/rec.V2.json
    # shellcheck disable=SC2086 # the options are single words
    convert $option options/rec.V2
    status=$?
    # shellcheck disable=SC2086
    by_hand $option -- options/rec.V2
    [ "$status" -eq 0 ] && same_as_by_hand options/rec.V2.csv || fail "$option passed to smconvert"
done
convert --units furlongs options/rec.V2
[ $? -eq 2 ] && [ "$(head -n 1 err)" = "convert-records: --units wants g, cm/s2 or m/s2, not 'furlongs'" ] ||
    fail "units smconvert does not know: $(head -n 1 err)"
mkdir options/components
cp "$sample"/KPTv-* options/components/
convert --units g options/components
[ $? -eq 1 ] && [ "$(cat err)" = 'convert-records: options/components: a folder of component files: --velocity, --displacement and --units apply to the records smconvert converts' ] ||
    fail "a folder of component files with --units: $(cat err)"
[ ! -e options/components/table.csv ] || fail 'the folder is not converted with --units'
for case in '--to mseed|cdmg2csv writes only its CSV table; give it without --to mseed' \
    '--to csv --to sac --to at2|cdmg2csv writes only its CSV table; give it without --to sac and --to at2' \
    '--station KPT|--network, --station, --location and --start apply to the records smconvert converts'; do
    # shellcheck disable=SC2086 # the options are single words
    convert ${case%|*} options/components
    [ $? -eq 1 ] && [ "$(cat err)" = "convert-records: options/components: a folder of component files: ${case#*|}" ] ||
        fail "a folder of component files with ${case%|*}: $(cat err)"
    holds_only options/components "$(printf '%s\n' KPTv-N000.txt KPTv-N270.txt KPTv-UP.txt)" ||
        fail "the folder is not converted with ${case%|*}"
done

# --- PEER: a file alone, with its velocity and displacement files beside it; a folder of the
# components of one record into one table, with -o and the .VT2/.DT2 files.
mkdir peer
make_peer peer/GIL000.AT2 23 .0050 0
KIND=VELOCITY make_peer peer/GIL000.VT2 23 .0050 0 3
KIND=DISPLACEMENT make_peer peer/GIL000.DT2 23 .0050 0 7
convert peer/GIL000.AT2
status=$?
by_hand -- peer/GIL000.AT2
[ "$status" -eq 0 ] && same_as_by_hand peer/GIL000.AT2.csv || fail "a PEER file: $(cat err)"
rm -rf reference
convert --velocity --displacement --units cm/s2 peer/GIL000.AT2
status=$?
by_hand --velocity --displacement --units cm/s2 -o peer/GIL000.AT2.csv -- peer/GIL000.AT2 peer/GIL000.VT2 peer/GIL000.DT2
[ "$status" -eq 0 ] && same_as_by_hand peer/GIL000.AT2.csv || fail "a PEER file with its velocity and displacement: $(cat err)"
mkdir peer/record
make_peer peer/record/GIL000.AT2 23 .0050 0
make_peer peer/record/GIL090.AT2 21 .0050 90 2
make_peer peer/record/GILUP.AT2 23 .0050 UP 3
KIND=VELOCITY make_peer peer/record/GIL000.VT2 23 .0050 0 5
KIND=VELOCITY make_peer peer/record/GIL090.VT2 21 .0050 90 6
KIND=VELOCITY make_peer peer/record/GILUP.VT2 23 .0050 UP 7
rm -rf reference
convert -o record.csv peer/record
status=$?
by_hand -o peer/record/record.csv -- peer/record/GIL000.AT2 peer/record/GIL090.AT2 peer/record/GILUP.AT2
[ "$status" -eq 0 ] && same_as_by_hand peer/record/record.csv || fail "a folder of PEER components: $(cat err)"
if [ -s reference/errors ]; then
    cmp -s peer/record/record.csv.err reference/errors || fail 'the report of a folder of PEER components'
fi
[ ! -e peer/record/table.csv ] || fail 'the folder'"'"'s table under the name given with -o'
rm -rf reference
convert --velocity peer/record
status=$?
by_hand --velocity -o peer/record/table.csv -- peer/record/GIL000.AT2 peer/record/GIL090.AT2 peer/record/GILUP.AT2 \
    peer/record/GIL000.VT2 peer/record/GIL090.VT2 peer/record/GILUP.VT2
[ "$status" -eq 0 ] && same_as_by_hand peer/record/table.csv || fail "a folder of PEER components with --velocity: $(cat err)"
# The real PEER file and a made-up second component of its record, in a folder of their own.
if [ -f "$data/RSN763_LOMAP_GIL067.AT2" ] && [ -f "$data/made_up_GIL337.AT2" ]; then
    mkdir peer/real
    cp "$data/RSN763_LOMAP_GIL067.AT2" peer/real/GIL067.AT2
    cp "$data/made_up_GIL337.AT2" peer/real/GIL337.AT2
    rm -rf reference
    convert peer/real
    status=$?
    by_hand -o peer/real/table.csv -- peer/real/GIL067.AT2 peer/real/GIL337.AT2
    [ "$status" -eq 0 ] && same_as_by_hand peer/real/table.csv || fail "a folder of the real PEER record: $(cat err)"
fi
# A COSMOS file alone in a folder is that folder's record.
cosmos=us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c
if [ -f "$data/$cosmos" ]; then
    mkdir cosmos
    cp "$data/$cosmos" cosmos/
    rm -rf reference
    convert cosmos
    status=$?
    by_hand -o cosmos/table.csv -- "cosmos/$cosmos"
    [ "$status" -eq 0 ] && same_as_by_hand cosmos/table.csv || fail "a folder of a COSMOS file: $(cat err)"
fi

# --- The outputs of --to, and the codes and the start of one record: every file beside the
# record as smconvert writes it by hand, byte for byte, and the files each case names.
mkdir outputs
cp "$data/CE89146.V2" outputs/
make_volume2 outputs/made.V2 '360 16' 'Up 16' '90 16'
# The files of the channels of CE89146.V2 (NAME.chanN.SUFFIX), with each suffix given.
channel_files() {
    for number in 1 2 3; do
        for suffix; do printf 'CE89146.V2.chan%s.%s ' "$number" "$suffix"; done
    done
}
for case in "CE89146.V2|--to mseed --to sac|CE89146.V2.json CE89146.V2.mseed $(channel_files sac)" \
    "CE89146.V2|--to csv --to stationxml --to at2|CE89146.V2.csv CE89146.V2.json CE89146.V2.xml $(channel_files AT2)" \
    "CE89146.V2|--velocity --displacement --to at2|CE89146.V2.json $(channel_files AT2 VT2 DT2)" \
    'made.V2|--to mseed --to csv --network CE --station MADE --location 00 --start 2012-02-13T21:06:45Z|made.V2.csv made.V2.json made.V2.mseed'; do
    file=${case%%|*}
    options=${case#*|}
    names=${options#*|}
    options=${options%%|*}
    rm -rf reference outputs/record
    mkdir outputs/record
    cp "outputs/$file" outputs/record/
    # shellcheck disable=SC2086 # the options are single words
    convert $options "outputs/record/$file"
    status=$?
    # shellcheck disable=SC2086
    by_hand $options -- "outputs/record/$file"
    [ "$status" -eq 0 ] && [ ! -s err ] && same_folder_as_by_hand outputs/record ||
        fail "$file $options: the files of smconvert by hand: $(cat err)"
    # shellcheck disable=SC2086 # the names are single words
    holds_only outputs/record "$(printf '%s\n' "$file" $names)" || fail "$file $options: the files written"
done
# The records of one-channel files of a folder, into one table.
rm -rf reference
convert --to sac --station GIL --start 2012-02-13T21:06:45Z peer/record
status=$?
by_hand --to sac --station GIL --start 2012-02-13T21:06:45Z -o peer/record/table.csv -- \
    peer/record/GIL000.AT2 peer/record/GIL090.AT2 peer/record/GILUP.AT2
[ "$status" -eq 0 ] && cmp -s peer/record/table.json reference/peer/record/table.json ||
    fail "a folder of PEER components into SAC: $(cat err)"
for number in 1 2 3; do
    cmp -s "peer/record/table.chan$number.sac" "reference/peer/record/table.chan$number.sac" ||
        fail "a folder of PEER components: table.chan$number.sac as by hand"
done
# Wrong usage, nothing converted: an output smconvert does not write, the codes or the start of
# several records, a start smconvert does not take, a picture of no table.
mkdir outputs/two
cp outputs/made.V2 outputs/two/a.V2
cp outputs/made.V2 outputs/two/b.V2
# shellcheck disable=SC2089 # the quotes are the expected line's, never the command's
for case in "--to xml outputs/made.V2|--to wants csv, mseed, sac, at2 or stationxml, not 'xml'" \
    "--station MADE outputs/made.V2 outputs/CE89146.V2|--station is one record's; give it with one RECORD, not 2" \
    "--start=2012-02-13T21:06:45Z outputs/two|--start is one record's, and outputs/two holds 2 records; give each as a RECORD of its own" \
    "--start 2012-02-30T21:06:45Z outputs/made.V2|--start takes a time in UTC as ISO 8601 (2012-02-13T21:06:45Z), not '2012-02-30T21:06:45Z'" \
    "-p --to mseed outputs/CE89146.V2|-p draws the table, which --to leaves out; add --to csv"; do
    rm -f outputs/*.csv outputs/*.json outputs/*.mseed outputs/two/*.csv outputs/two/*.json
    # shellcheck disable=SC2086,SC2090 # the arguments are single words, without quotes
    convert ${case%%|*}
    [ $? -eq 2 ] && [ "$(head -n 1 err)" = "convert-records: ${case#*|}" ] || fail "${case%%|*}: wrong usage: $(head -n 1 err)"
    holds_only outputs "$(printf '%s\n' CE89146.V2 made.V2 record two)" && holds_only outputs/two "$(printf '%s\n' a.V2 b.V2)" ||
        fail "${case%%|*}: nothing converted"
done

# --- Published files and folders of component files in one batch, one of them refused.
mkdir mixed
cp "$sample"/KPTv-* mixed/
cp "$data/CE89146.V2" mixed/
convert -j 2 mixed mixed/CE89146.V2 refused/more.V2
[ $? -eq 1 ] || fail 'status 1 when one record of a batch is refused'
[ -s mixed/table.csv ] && [ -s mixed/CE89146.V2.csv ] || fail 'the others converted'
[ "$(cat err)" = "convert-records: refused/more.V2: $(head -n 1 refused/more.V2.csv.err) (report in refused/more.V2.csv.err)" ] ||
    fail "one line for the refused file: $(cat err)"

# --- -p: the picture beside the table, its panels named by the header row, its title from the
# metadata, drawn by a stand-in gnuplot that keeps its script.
make_gnuplot_stand_in
PATH=$work/bin:$PATH convert -p warned/short.V2
[ $? -eq 0 ] && [ -f warned/short.V2.png ] || fail 'the picture beside the table'
grep -q "^set output 'warned/\.short\.V2\.png\.plot-table\.[0-9]*'$" gnuplot.in ||
    fail 'the picture drawn beside its place'
[ "$(grep -c '^set title' gnuplot.in)" -eq 3 ] || fail 'one panel per channel'
head -n 1 warned/short.V2.csv | tr , '\n' | sed 1d | sed "s/.*/set title '&'/" >expected
grep '^set title' gnuplot.in | cmp -s - expected || fail 'the panels named by the header row'
# Beside other outputs, the picture is the table's.
rm -f real/CE89146.V2.png
PATH=$work/bin:$PATH convert -p --to mseed --to csv real/CE89146.V2
[ $? -eq 0 ] && [ -f real/CE89146.V2.png ] && [ -s real/CE89146.V2.mseed ] &&
    grep -q "^plot 'real/CE89146\.V2\.csv' skip 1 using 1:2 " gnuplot.in || fail "the picture of the table beside the miniSEED: $(cat err)"
if command -v gnuplot >/dev/null 2>&1; then
    convert -p real/CE89146.V2
    [ "$(head -c 4 real/CE89146.V2.png | tail -c 3)" = PNG ] || fail 'the picture of the real record'
else
    echo 'gnuplot is not installed: the picture of the real record is not drawn'
fi

# --- A table that is not the one its metadata describes (another run replaced it between), and
# a run whose error stream failed (status 3): told, not taken for a table as any other.
mkdir -p digest
cp "$data/CE89146.V2" digest/
cat >replacing <<EOF
#!/bin/sh
"$smconvert" "\$@" || exit
case \$1 in --identify | --record-key) exit 0 ;; esac
table=
for arg; do [ "\$table" = -o ] && table=\$arg && break; [ "\$arg" = -o ] && table=-o; done
printf 'x\n' >>"\$table"
EOF
cat >warnings_lost <<EOF
#!/bin/sh
"$smconvert" "\$@" || exit
case \$1 in --identify | --record-key) exit 0 ;; esac
exit 3
EOF
chmod +x replacing warnings_lost
"$shell" "$script" -c "$converter" -v "$work/replacing" digest/CE89146.V2 >out 2>err
[ $? -eq 1 ] && [ "$(cat err)" = "convert-records: digest/CE89146.V2: digest/CE89146.V2.csv is not the table that digest/CE89146.V2.json describes (its sha256 differs): another run replaced one of them; convert the record again" ] ||
    fail "a table that its metadata does not describe: $(cat err)"
# One job's tables are checked one after the other by the same sha256sum: the replaced table among
# them fails, and the tables after it are checked as before it. A sha256sum other than GNU's, which
# may keep its answers until its input ends, hashes each table on its own; without one, nothing
# is known against a table.
mkdir digests
for name in first.V2 "replaced 'q'.V2" 'back\slash.V2'; do cp "$data/CE89146.V2" "digests/$name"; done
cat >replacing_one <<EOF
#!/bin/sh
"$smconvert" "\$@" || exit
case \$1 in --identify | --record-key) exit 0 ;; esac
for arg; do case \$arg in *replaced*.csv) printf 'x\n' >>"\$arg" ;; esac; done
EOF
mkdir other_sha256sum no_sha256sum
# shellcheck disable=SC2016 # the script's own expansions
printf '#!/bin/sh\ncase $1 in --version) echo "sha256sum (another)"; exit ;; esac\nexec "%s" "$@"\n' \
    "$(command -v sha256sum)" >other_sha256sum/sha256sum
chmod +x replacing_one other_sha256sum/sha256sum
for hashing in 'GNU:' "another:$work/other_sha256sum:" 'none:'; do
    kind=${hashing%%:*}
    search=${hashing#*:}
    case $kind in
    none)
        # The programs the tool needs, but sha256sum.
        for program in awk cat chmod getconf mkdir mkfifo mktemp mv rm "$shell"; do
            ln -sf "$(command -v "$program")" no_sha256sum/
        done
        search=$work/no_sha256sum
        ;;
    *) search=$search$PATH ;;
    esac
    rm -f digests/*.csv digests/*.json digests/*.err
    PATH=$search "$shell" "$script" -j 1 -c "$converter" -v "$work/replacing_one" digests/first.V2 \
        "digests/replaced 'q'.V2" 'digests/back\slash.V2' >out 2>err
    status=$?
    if [ "$kind" = none ]; then
        [ "$status" -eq 0 ] && [ ! -s err ] || fail "no sha256sum: nothing is known against a table: $(cat err)"
    else
        [ "$status" -eq 1 ] && [ "$(cat err)" = "convert-records: digests/replaced 'q'.V2: digests/replaced 'q'.V2.csv is not the table that digests/replaced 'q'.V2.json describes (its sha256 differs): another run replaced one of them; convert the record again" ] ||
            fail "the replaced table among others, by $kind sha256sum: $(cat err)"
    fi
    [ ! -s out ] && [ -s digests/first.V2.csv ] && [ -s 'digests/back\slash.V2.csv' ] || fail "the tables around the replaced one ($kind)"
done
"$shell" "$script" -c "$converter" -v "$work/warnings_lost" digest/CE89146.V2 >out 2>err
[ $? -eq 0 ] && [ "$(cat err)" = "convert-records: digest/CE89146.V2: converted, but smconvert could not write its warnings (they are in digest/CE89146.V2.json)" ] ||
    fail "status 3 is a record converted with warnings: $(cat err)"

[ "$failures" -eq 0 ]
