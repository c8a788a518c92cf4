# What the shell tests of the scripts share; sourced with the arguments SHELL SCRIPT CONVERTER.
# Each test runs in its own scratch folder, removed at its end, and counts its failures.
# The three names are for the tests that source this file.
# shellcheck shell=sh disable=SC2034
shell=$1
script=$2
converter=$3

work=${TMPDIR:-/tmp}/$(basename -- "$0" .sh).$$
mkdir "$work" || exit 1
trap 'rm -rf -- "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
}

# A gnuplot in work/bin that keeps the script it is given in work/gnuplot.in.
make_gnuplot_stand_in() {
    mkdir bin
    printf '#!/bin/sh\ncat >"%s/gnuplot.in"\n' "$work" >bin/gnuplot
    chmod +x bin/gnuplot
}
