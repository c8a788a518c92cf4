# shellcheck shell=sh disable=SC2034 # the variables are the sourcing tests'
# What the shell tests of the scripts share; sourced with the arguments SHELL SCRIPT CONVERTER
# SMCONVERT. Each test runs in its own scratch folder, removed at its end, and counts its failures.
shell=$1
script=$2
converter=$3
smconvert=$4
plot_table=$(dirname -- "$script")/plot-table

work=${TMPDIR:-/tmp}/$(basename -- "$0" .sh).$$
mkdir "$work" || exit 1
trap 'rm -rf -- "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
}

# Runs the tool with both converters and the arguments given; its output in out and err.
convert() {
    "$shell" "$script" -c "$converter" -v "$smconvert" "$@" >out 2>err
}

# A gnuplot in work/bin that keeps the script it is given in work/gnuplot.in.
make_gnuplot_stand_in() {
    mkdir -p bin
    printf '#!/bin/sh\ncat >"%s/gnuplot.in"\n' "$work" >bin/gnuplot
    chmod +x bin/gnuplot
}

# Waits until FILE exists (a stand-in says so when it has started), at most ten seconds.
wait_for() {
    tries=0
    while [ ! -e "$1" ] && [ "$tries" -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -e "$1" ]
}

# Whether the files of the folder given are exactly the names given, one a line (no temporary
# left beside them).
holds_only() {
    # shellcheck disable=SC2012 # the names are the test's own, without line feeds
    [ "$(ls -A -- "$1" | LC_ALL=C sort)" = "$(printf '%s\n' "$2" | LC_ALL=C sort)" ]
}

# smconvert run by hand in the folder "reference" on copies of the files given (paths relative to
# the test's folder), with the options before "--"; its error stream in reference/errors.
by_hand() {
    options=
    while [ "$1" != -- ]; do
        options="$options $1"
        shift
    done
    shift
    for copied; do
        mkdir -p "reference/$(dirname -- "$copied")"
        cp -- "$copied" "reference/$copied"
    done
    # shellcheck disable=SC2086 # the options are single words
    (cd reference && "$smconvert" $options "$@" 2>errors)
}

# Whether the files made by the tool for a record equal those made by hand: the table and the
# metadata, TABLE less .csv plus .json.
same_as_by_hand() {
    cmp -s "$1" "reference/$1" && cmp -s "${1%.csv}.json" "reference/${1%.csv}.json"
}

# Whether the folder FOLDER holds the files made by hand in reference/FOLDER, under the same
# names and byte for byte (a StationXML file but for the time it was made, its Created line).
same_folder_as_by_hand() {
    # shellcheck disable=SC2012 # the names are the test's own, without line feeds
    [ "$(ls -A -- "$1")" = "$(ls -A -- "reference/$1")" ] || return 1
    for made in "$1"/*; do
        case $made in
        *.xml)
            grep -v '^  <Created>[^<]*</Created>$' "reference/$made" >by-hand.xml &&
                grep -v '^  <Created>[^<]*</Created>$' "$made" | cmp -s - by-hand.xml
            ;;
        *) cmp -s -- "$made" "reference/$made" ;;
        esac || return 1
    done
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

# A PEER NGA acceleration file (.AT2) of POINTS values at INTERVAL seconds, the component named
# COMPONENT (an azimuth, or UP): value p is SCALE x p / 10000, negative for odd p, five to a line
# in fields of 15 columns, the last line padded with blanks to 75 columns. KIND names another
# series of the database (VELOCITY, DISPLACEMENT) in the same layout.
make_peer() {
    awk -v points="$2" -v interval="$3" -v component="$4" -v scale="${5:-1}" -v kind="${KIND:-ACCELERATION}" '
BEGIN {
    print "PEER NGA STRONG MOTION DATABASE RECORD"
    printf "Test Event, 1/2/2003, Test Station, %s\n", component
    printf "%s TIME SERIES IN UNITS OF %s\n", kind, kind == "ACCELERATION" ? "G" : kind == "VELOCITY" ? "CM/SEC" : "CM"
    printf "NPTS=%7d, DT=%8s SEC,%55s\n", points, interval, ""
    line = ""
    for (p = 1; p <= points; p++) {
        line = line sprintf("%15.7E", (p % 2 ? -1 : 1) * scale * p / 10000)
        if (p % 5 == 0 || p == points) {
            printf "%-75s\n", line
            line = ""
        }
    }
}' >"$1"
}

# A volume-2 file that smconvert identifies but refuses: its first channel announces 9 points
# where its data holds 8.
make_refused_volume2() {
    make_volume2 "$1.made" '360 8' 'Up 8' '90 8'
    sed '98s|^     8 points|     9 points|' "$1.made" >"$1" && rm -f "$1.made"
}

# VALUE as WIDTH bytes, the least significant first.
little_endian() {
    value=$1
    width=$2
    while [ "$width" -gt 0 ]; do
        # shellcheck disable=SC2059 # the byte is written as an octal escape of the format
        printf "\\$(printf '%03o' $((value % 256)))"
        value=$((value / 256))
        width=$((width - 1))
    done
}

# A zip archive ZIP of stored (uncompressed) entries, each given as three arguments: "file NAME
# SOURCE" (the file SOURCE as NAME), "link NAME TARGET" (a symbolic link) or "fifo NAME -". The
# CRC-32 of each entry is the one gzip writes in its trailer, in the byte order zip takes.
make_zip() {
    zip=$1
    shift
    : >"$zip"
    : >"$zip.directory"
    entries=0
    while [ $# -ge 3 ]; do
        case $1 in
        file) cp -- "$3" "$zip.data" && mode=33188 ;; # 0100644
        link) printf '%s' "$3" >"$zip.data" && mode=41471 ;; # 0120777
        fifo) : >"$zip.data" && mode=4516 ;; # 0010644
        esac
        size=$(wc -c <"$zip.data")
        offset=$(wc -c <"$zip")
        gzip -c <"$zip.data" | tail -c 8 | head -c 4 >"$zip.crc"
        # The fields a local header and a central one share: version 1.0, no flags, stored,
        # 1980-01-01 00:00, the CRC and both sizes, the name's length and no extra field.
        {
            little_endian 10 2; little_endian 0 4; little_endian 0 2; little_endian 33 2
            cat "$zip.crc"; little_endian "$size" 4; little_endian "$size" 4
            little_endian "${#2}" 2; little_endian 0 2
        } >"$zip.fields"
        { printf 'PK\003\004'; cat "$zip.fields"; printf '%s' "$2"; cat "$zip.data"; } >>"$zip"
        {
            printf 'PK\001\002'; little_endian 798 2 # made by Unix, version 3.0
            cat "$zip.fields"; little_endian 0 6 # no comment, disk 0, no internal attributes
            little_endian 0 2; little_endian "$mode" 2; little_endian "$offset" 4
            printf '%s' "$2"
        } >>"$zip.directory"
        entries=$((entries + 1))
        shift 3
    done
    offset=$(wc -c <"$zip")
    size=$(wc -c <"$zip.directory")
    {
        cat "$zip.directory"
        printf 'PK\005\006'; little_endian 0 4
        little_endian "$entries" 2; little_endian "$entries" 2
        little_endian "$size" 4; little_endian "$offset" 4; little_endian 0 2
    } >>"$zip"
    rm -f -- "$zip.data" "$zip.crc" "$zip.fields" "$zip.directory"
}
