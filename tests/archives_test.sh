#!/bin/sh
# Archives (.tar.gz, .tgz, .zip) through tools/convert-records run by the shell given: unpacked
# into a scratch folder and converted as their folders are, the tables, metadata and reports
# beside the archive (each checked against smconvert or cdmg2csv run by hand on the same files
# laid out as in the archive), the scratch folder removed at the end and on a TERM; and archives
# whose entries lead out of it, are links or are neither files nor folders, refused with nothing
# unpacked or written. The zip archives are written here (make_zip), the tar archives by tar.
# Usage: archives_test.sh SHELL SCRIPT CONVERTER SMCONVERT DATA_FOLDER SAMPLE_FOLDER
# shellcheck disable=SC2015,SC2181,SC2016 # a check is "condition || fail" (the status beside the output); the stand-in's variables are its own
# shellcheck source-path=SCRIPTDIR
set -u
data=$5
sample=$6
# shellcheck source=script_support.sh
. "$(dirname -- "$0")/script_support.sh"
cosmos=us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c
mkdir scratch
TMPDIR=$work/scratch
export TMPDIR
# The zip archives are unpacked by unzip, where it is installed.
zip_suffix=zip
if ! command -v unzip >/dev/null 2>&1; then
    echo 'unzip is not installed: the .zip archives are not converted'
    zip_suffix=not-checked
fi

# smconvert run by hand in the folder "layout" (the files as the archive holds them) with the
# arguments given, the table given with -o written in "expected"; its error stream in
# expected/errors.
by_hand_in_layout() {
    mkdir -p expected
    (cd layout && "$smconvert" "$@" 2>../expected/errors)
}

# Whether the table TABLE (in the folder "archives") and its metadata are those made by hand in
# "expected".
same_as_expected() {
    cmp -s "archives/$1" "expected/$1" && cmp -s "archives/${1%.csv}.json" "expected/${1%.csv}.json"
}

# --- An archive of three records and a file of no known format: a volume-2 file and a COSMOS
# file in its folder, the two components of the PEER record in a subfolder. Each record's table
# is named after its first file, beside the archive; the unknown file is named by its entry.
mkdir -p layout/event/peer archives
cp "$data/CE89146.V2" "$data/$cosmos" layout/event/
cp "$data/RSN763_LOMAP_GIL067.AT2" layout/event/peer/GIL067.AT2
cp "$data/made_up_GIL337.AT2" layout/event/peer/GIL337.AT2
echo 'notes of the event' >layout/event/notes.txt
by_hand_in_layout event/CE89146.V2 -o ../expected/CE89146.V2.csv
by_hand_in_layout "event/$cosmos" -o "../expected/$cosmos.csv"
by_hand_in_layout -o ../expected/GIL067.AT2.csv event/peer/GIL067.AT2 event/peer/GIL337.AT2
tar -czf archives/event.tar.gz -C layout event
(
    cd layout &&
        make_zip ../archives/event.zip file event/CE89146.V2 event/CE89146.V2 \
            file "event/$cosmos" "event/$cosmos" file event/notes.txt event/notes.txt \
            file event/peer/GIL067.AT2 event/peer/GIL067.AT2 file event/peer/GIL337.AT2 event/peer/GIL337.AT2
)
for archive in event.tar.gz "event.$zip_suffix"; do
    [ -f "archives/$archive" ] || continue
    rm -f archives/*.csv archives/*.json
    convert "archives/$archive"
    status=$?
    [ "$status" -eq 0 ] && [ "$(cat err)" = "convert-records: archives/$archive:event/notes.txt: not of a format smconvert reads; left alone" ] ||
        fail "$archive converts, naming the unknown file: $(cat err)"
    for table in CE89146.V2.csv "$cosmos.csv" GIL067.AT2.csv; do
        same_as_expected "$table" || fail "$archive: $table beside the archive, as by hand"
    done
    holds_only archives "$(printf '%s\n' event.tar.gz event.zip CE89146.V2.csv CE89146.V2.json "$cosmos.csv" "$cosmos.json" GIL067.AT2.csv GIL067.AT2.json)" ||
        fail "$archive: the tables and metadata beside it, and nothing else"
    holds_only scratch '' || fail "$archive: the scratch folder is removed"
done

# --- An archive of one record is its table's name (its whole name); a record with warnings keeps its report
# beside it, its line naming the entry.
rm -rf layout expected archives
mkdir -p layout archives
cp "$data/RSN763_LOMAP_GIL067.AT2" layout/GIL067.AT2
cp "$data/made_up_GIL337.AT2" layout/GIL337.AT2
by_hand_in_layout -o ../expected/gilroy.tgz.csv GIL067.AT2 GIL337.AT2
tar -czf archives/gilroy.tgz -C layout GIL067.AT2 GIL337.AT2
convert archives/gilroy.tgz
[ $? -eq 0 ] && [ ! -s err ] && same_as_expected gilroy.tgz.csv || fail "an archive of one record: $(cat err)"
rm -rf layout
mkdir layout
make_volume2 layout/short.V2 '90 19' 'Up 21' '360 25'
by_hand_in_layout -o ../expected/short.V2.csv short.V2
tar -czf archives/warned.tgz -C layout short.V2
convert archives/warned.tgz
status=$?
[ "$status" -eq 0 ] && same_as_expected short.V2.csv || fail 'a record with warnings in an archive converts'
cmp -s archives/short.V2.csv.err expected/errors || fail 'its report beside the archive holds the warnings'
[ "$(cat err)" = "convert-records: archives/warned.tgz:short.V2: $(head -n 1 expected/errors) (converted with warnings; report in archives/short.V2.csv.err)" ] ||
    fail "the line of the record with warnings names its entry: $(cat err)"

# --- The outputs of --to of an archive's record go beside it too, as by hand; no table without
# csv among them.
rm -rf layout
mkdir layout
cp "$data/CE89146.V2" layout/
by_hand_in_layout --to mseed --to sac -o ../expected/CE89146.V2.csv CE89146.V2
tar -czf archives/single.tgz -C layout CE89146.V2
convert --to mseed --to sac archives/single.tgz
[ $? -eq 0 ] && [ ! -s err ] || fail "the outputs of an archive: $(cat err)"
for file in CE89146.V2.json CE89146.V2.mseed CE89146.V2.chan1.sac CE89146.V2.chan2.sac CE89146.V2.chan3.sac; do
    cmp -s "archives/$file" "expected/$file" || fail "the archive's $file beside it, as by hand"
done
[ ! -e archives/CE89146.V2.csv ] && holds_only scratch '' || fail 'no table, and no scratch folder left'

# --- The component files in an archive: cdmg2csv's table beside the archive, as by hand.
mkdir components
cp "$sample"/KPTv-* components/
(cd components && echo table.csv | "$converter" >/dev/null 2>&1)
tar -czf archives/kpt.tar.gz -C components KPTv-N000.txt KPTv-N270.txt KPTv-UP.txt
convert archives/kpt.tar.gz
[ $? -eq 0 ] && [ ! -s err ] && cmp -s archives/kpt.tar.gz.csv components/table.csv ||
    fail "the component files of an archive: $(cat err)"
[ ! -e archives/kpt.tar.gz.csv.err ] && holds_only scratch '' || fail 'no report and no scratch folder left'

# --- Two tables of one name in an archive: refused before anything is converted.
rm -rf layout
mkdir -p layout/a layout/b
cp "$data/CE89146.V2" layout/a/
cp "$data/CE89146.V2" layout/b/
tar -czf archives/twice.tgz -C layout a b
convert archives/twice.tgz
[ $? -eq 2 ] && [ "$(cat err)" = 'convert-records: archives/twice.tgz:a/CE89146.V2 and archives/twice.tgz:b/CE89146.V2 would both write archives/CE89146.V2.csv; unpack the archive, and move the files of one of them into a folder of its own' ] ||
    fail "two tables of one name in an archive: $(cat err)"
[ ! -e archives/CE89146.V2.csv ] && holds_only scratch '' || fail 'nothing converted, and no scratch folder left'

# --- Archives with an entry that leads out of the archive, a link or a FIFO, beside a record:
# refused from their listings, nothing unpacked or written.
rm -rf hostile
mkdir -p hostile/inside/in archives/hostile
cp "$data/CE89146.V2" hostile/inside/in/
ln -s CE89146.V2 hostile/inside/in/linked.V2
ln hostile/inside/in/CE89146.V2 hostile/inside/in/hard.V2
mkfifo hostile/inside/in/fifo
(
    cd hostile/inside &&
        tar -czf ../../archives/hostile/up.tgz --transform 's,^in,../in,' in/CE89146.V2 &&
        tar -czPf ../../archives/hostile/absolute.tgz in/CE89146.V2 "$work/hostile/inside/in/CE89146.V2" &&
        tar -czf ../../archives/hostile/symbolic.tgz in/CE89146.V2 in/linked.V2 &&
        tar -czf ../../archives/hostile/hard.tgz in/CE89146.V2 in/hard.V2 &&
        tar -czf ../../archives/hostile/fifo.tgz in/CE89146.V2 in/fifo &&
        make_zip ../../archives/hostile/up.zip file in/CE89146.V2 in/CE89146.V2 file ../CE89146.V2 in/CE89146.V2 &&
        make_zip ../../archives/hostile/backslash.zip file 'in\..\..\CE89146.V2' in/CE89146.V2 &&
        make_zip ../../archives/hostile/absolute.zip file /tmp/CE89146.V2 in/CE89146.V2 &&
        make_zip ../../archives/hostile/symbolic.zip file in/CE89146.V2 in/CE89146.V2 link in/linked.V2 CE89146.V2 &&
        make_zip ../../archives/hostile/fifo.zip file in/CE89146.V2 in/CE89146.V2 fifo in/fifo -
) || fail 'the hostile archives are made'
rm -rf hostile
hostile_archives=$(printf '%s\n' up.tgz absolute.tgz symbolic.tgz hard.tgz fifo.tgz up.zip backslash.zip absolute.zip symbolic.zip fifo.zip)
leads_out='is a path that leads out of the archive (a ".." component)'
while IFS=: read -r archive entry why; do
    case $archive in *.zip) [ "$zip_suffix" = zip ] || continue ;; esac
    convert "archives/hostile/$archive"
    [ $? -eq 1 ] && [ "$(cat err)" = "convert-records: archives/hostile/$archive: its entry $entry $why; nothing is unpacked: if you trust it, unpack it by hand into an empty folder and convert that" ] ||
        fail "$archive is refused: $(cat err)"
    holds_only archives/hostile "$hostile_archives" && holds_only scratch '' ||
        fail "$archive: nothing unpacked or written"
done <<EOF
up.tgz:../in/CE89146.V2:$leads_out
absolute.tgz:$work/hostile/inside/in/CE89146.V2:is an absolute path
symbolic.tgz:in/linked.V2:is a symbolic link
hard.tgz:in/hard.V2:is a hard link
fifo.tgz:in/fifo:is neither a file nor a folder (a device, FIFO or socket)
up.zip:../CE89146.V2:$leads_out
backslash.zip:in\\..\\..\\CE89146.V2:$leads_out
absolute.zip:/tmp/CE89146.V2:is an absolute path
symbolic.zip:in/linked.V2:is a symbolic link
fifo.zip:in/fifo:is neither a file nor a folder (a device, FIFO or socket)
EOF
# A damaged archive: the line of tar, and what to do.
echo 'not an archive' >archives/damaged.tgz
convert archives/damaged.tgz
[ $? -eq 1 ] && [ "$(cat err)" = 'convert-records: archives/damaged.tgz: cannot list the archive: gzip: stdin: not in gzip format; check that it is a whole tar.gz archive' ] ||
    fail "a damaged archive: $(cat err)"

# --- A TERM while an archive is unpacked (a tar that takes its time) stops the run at once, and
# the scratch folder goes.
mkdir slow
printf '#!/bin/sh\ncase $1 in -x*) touch "%s/started" && exec sleep 30 ;; esac\nexec "%s" "$@"\n' "$work" "$(command -v tar)" >slow/tar
chmod +x slow/tar
rm -f started
PATH=$work/slow:$PATH "$shell" "$script" -v "$smconvert" archives/gilroy.tgz >out 2>err &
running=$!
wait_for started || fail 'the slow unpacking started'
kill -TERM "$running"
wait "$running"
[ $? -eq 143 ] || fail 'status 143 after a TERM while an archive is unpacked'
holds_only scratch '' || fail 'the scratch folder is removed after a TERM'

[ "$failures" -eq 0 ]
