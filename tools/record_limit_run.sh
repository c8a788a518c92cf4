#!/usr/bin/env bash
# The limit of data records per component, on a whole run: the first component is a named pipe
# fed with 32 header records and then the given number of empty data records (default
# 268,435,460, five more than the sample positions can count in 32 bits: 8 x i + 8 must stay
# below 2^31, so at most 268,435,455 records). Over the limit the run ends with the report
# "read: too many data records"; at the limit or below it reads through. Takes minutes; not
# part of the test suite.
#
# usage: tools/record_limit_run.sh [data-records]     environment: BUILD_DIR (default build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
records=${1:-268435460}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target cdmg2csv >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cdmg2csv-record-limit-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

headers() { for r in $(seq 32); do echo "header record $r"; done; }
for name in KPTv-N270.txt KPTv-UP.txt; do
  { headers; echo "    1.0000"; echo; } >"$name"
done
mkfifo KPTv-N000.txt
{ headers; yes '' | head -n "$records"; } >KPTv-N000.txt &

status=0
echo table.csv | "$build/cdmg2csv" >console.txt 2>errors.txt || status=$?
wait || true
echo "data records: $records"
echo "exit status: $status"
echo "console:"
cat console.txt
echo "error stream:"
cat errors.txt
