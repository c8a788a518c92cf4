#!/bin/sh
# Folders of published files through tools/convert-records run by the shell given: each file of
# the format smconvert tells from its content, whatever its name; the files of one channel that
# are of one record in one table, a file of several channels in a table of its own; the tables
# named after the folder's one record or after each record's first file; files of no known
# format and subfolders named and left alone; the volume 1 and the volume 2 of one record in one
# folder, a table of each.
# Each table and metadata file is checked against smconvert run by hand on a copy.
# Usage: folders_test.sh SHELL SCRIPT CONVERTER SMCONVERT DATA_FOLDER
# shellcheck disable=SC2015,SC2181 # a check is "condition || fail" (the status beside the output)
# shellcheck source-path=SCRIPTDIR
set -u
data=$5
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"
cosmos=us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c

# --- The format is the content's: a volume-2 record named .txt converts as one.
mkdir named
cp "$data/CE89146.V2" named/record.txt
convert named/record.txt
status=$?
by_hand -- named/record.txt
[ "$status" -eq 0 ] && [ ! -s err ] && same_as_by_hand named/record.txt.csv || fail "a record named .txt: $(cat err)"

# --- A folder of two volume-2 files: a table of each, beside it.
mkdir two
cp "$data/CE89146.V2" two/a.V2
make_volume2 two/b.V2 '360 16' 'Up 16' '90 16'
convert two
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] || fail "a folder of two volume-2 files converts: $(cat err)"
for file in a b; do
    by_hand -- "two/$file.V2"
    same_as_by_hand "two/$file.V2.csv" || fail "two/$file.V2: the table and metadata of smconvert"
done
holds_only two "$(printf '%s\n' a.V2 a.V2.csv a.V2.json b.V2 b.V2.csv b.V2.json)" || fail 'two tables and nothing else'

# --- Five volume-2 files, a COSMOS file of one channel and a subfolder: six tables, the COSMOS
# file's named after it (the folder holds six records), the subfolder named and left alone.
mkdir mixed mixed/sub
cp "$data/CE89146.V2" mixed/r1.V2
for k in 2 3 4 5; do make_volume2 "mixed/r$k.V2" "360 1$k" "Up 1$k" "90 1$k"; done
cp "$data/$cosmos" mixed/
cp "$data/CE89146.V2" mixed/sub/
convert -j 2 mixed
status=$?
[ "$status" -eq 0 ] || fail 'status 0 for the mixed folder'
[ "$(cat err)" = "convert-records: mixed/sub: a folder inside the record's folder; left alone (give it as a record of its own)" ] ||
    fail "the subfolder is named: $(cat err)"
for file in r1.V2 r2.V2 r3.V2 r4.V2 r5.V2 "$cosmos"; do
    by_hand -- "mixed/$file"
    same_as_by_hand "mixed/$file.csv" || fail "mixed/$file: the table and metadata of smconvert"
done
holds_only mixed/sub CE89146.V2 || fail 'the subfolder is left alone'
[ ! -e mixed/table.csv ] || fail 'no table of the folder'

# --- The two components of the real PEER record and a file of no known format: one table, the
# folder's, and the file named. Run again, the tables and metadata it wrote are not named.
mkdir peer
cp "$data/RSN763_LOMAP_GIL067.AT2" peer/GIL067.AT2
cp "$data/made_up_GIL337.AT2" peer/GIL337.AT2
echo 'Gilroy, notes of the visit' >peer/notes.txt
for run in first again; do
    convert peer
    status=$?
    [ "$status" -eq 0 ] && [ "$(cat err)" = 'convert-records: peer/notes.txt: not of a format smconvert reads; left alone' ] ||
        fail "the $run run of the PEER folder names the unknown file alone: $(cat err)"
done
by_hand -o peer/table.csv -- peer/GIL067.AT2 peer/GIL337.AT2
same_as_by_hand peer/table.csv || fail 'the PEER components in one table, as by hand'
[ "$(cat peer/notes.txt)" = 'Gilroy, notes of the visit' ] || fail 'the unknown file is left alone'
# Nor are the outputs of --to, those of each channel among them; their PEER files, which the
# record's key would join, are refused as inputs the record would write.
rm -f peer/table.csv peer/table.json
for run in first again; do
    convert --to mseed --to sac --station GIL --start 1989-10-18T00:05:00Z peer
    status=$?
    [ "$status" -eq 0 ] && [ "$(cat err)" = 'convert-records: peer/notes.txt: not of a format smconvert reads; left alone' ] ||
        fail "the $run run of the PEER folder into SAC names the unknown file alone: $(cat err)"
done
holds_only peer "$(printf '%s\n' GIL067.AT2 GIL337.AT2 notes.txt table.json table.mseed table.chan1.sac table.chan2.sac)" ||
    fail 'the outputs of the PEER folder'
convert --to at2 peer
[ $? -eq 0 ] && [ -s peer/table.chan1.AT2 ] && [ -s peer/table.chan2.AT2 ] || fail "the PEER folder into PEER files: $(cat err)"
cp peer/table.chan1.AT2 written.AT2
convert --to at2 peer
[ $? -eq 1 ] && [ "$(tail -n 1 err)" = 'convert-records: peer: the file peer/table.chan1.AT2 is one this record would write; rename it' ] ||
    fail "the PEER files the record wrote, refused as its inputs: $(cat err)"
cmp -s peer/table.chan1.AT2 written.AT2 || fail 'the PEER file the record wrote is left as it was'
rm -f peer/table.*

# --- Two records in one folder (two stations of PEER components): a table of each, named after
# its first file.
mkdir stations
cp "$data/RSN763_LOMAP_GIL067.AT2" stations/GIL067.AT2
cp "$data/made_up_GIL337.AT2" stations/GIL337.AT2
make_peer stations/TST000.AT2 23 .0050 0
make_peer stations/TST090.AT2 23 .0050 90 2
convert stations
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] || fail "two stations in one folder convert: $(cat err)"
by_hand -o stations/GIL067.AT2.csv -- stations/GIL067.AT2 stations/GIL337.AT2
same_as_by_hand stations/GIL067.AT2.csv || fail 'the first station, named after its first file'
by_hand -o stations/TST000.AT2.csv -- stations/TST000.AT2 stations/TST090.AT2
same_as_by_hand stations/TST000.AT2.csv || fail 'the second station, named after its first file'
[ ! -e stations/table.csv ] || fail 'no table of the folder'
# Their failures name the first file of each.
rm -f stations/*.csv stations/*.json
make_peer stations/TST090.AT2 23 .0100 90 2
convert stations
status=$?
by_hand -o stations/TST000.AT2.csv -- stations/TST000.AT2 stations/TST090.AT2
[ "$status" -eq 1 ] && [ "$(cat err)" = "convert-records: stations/TST000.AT2 and 1 more: $(cat reference/errors) (report in stations/TST000.AT2.csv.err)" ] ||
    fail "the failure of one station names its first file: $(cat err)"
[ -s stations/GIL067.AT2.csv ] || fail 'the other station converts'

# --- A file that smconvert refuses, beside one it converts: the refusal is that file's, with its
# report beside it.
mkdir refusing
make_refused_volume2 refusing/bad.V2
cp "$data/CE89146.V2" refusing/good.V2
convert refusing
status=$?
by_hand -- refusing/bad.V2
[ "$status" -eq 1 ] && [ "$(cat err)" = "convert-records: refusing/bad.V2: $(cat reference/errors) (report in refusing/bad.V2.csv.err)" ] ||
    fail "the refused file of a folder: $(cat err)"
cmp -s refusing/bad.V2.csv.err reference/errors || fail 'the report of the refused file'
[ -s refusing/good.V2.csv ] || fail 'the other file converts'

# --- A folder of nothing smconvert reads fails, and so does an empty one.
mkdir nothing empty
echo 'a note' >nothing/notes.txt
convert -j 1 nothing empty
status=$?
cat >expected <<'EOF'
convert-records: nothing/notes.txt: not of a format smconvert reads; left alone
convert-records: nothing: it holds no file of a format smconvert reads, nor the component files KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt; convert a folder of published records
convert-records: empty: it holds no file of a format smconvert reads, nor the component files KPTv-N000.txt, KPTv-N270.txt and KPTv-UP.txt; convert a folder of published records
EOF
[ "$status" -eq 1 ] && cmp -s err expected || fail "folders of no record: $(cat err)"

# --- The volume 1 and the volume 2 of one record in one folder: a table of each, named after
# the whole file name, neither replacing the other.
mkdir volumes
cp "$data/CE89146.V1" volumes/a.V1
cp "$data/CE89146.V2" volumes/a.V2
convert volumes
status=$?
[ "$status" -eq 0 ] && [ ! -s err ] || fail "the two volumes of one record in one folder: $(cat err)"
for file in a.V1 a.V2; do
    by_hand -- "volumes/$file"
    same_as_by_hand "volumes/$file.csv" || fail "volumes/$file: the table and metadata of smconvert"
done
holds_only volumes "$(printf '%s\n' a.V1 a.V1.csv a.V1.json a.V2 a.V2.csv a.V2.json)" ||
    fail 'four files beside the two volumes, none replaced'

[ "$failures" -eq 0 ]
