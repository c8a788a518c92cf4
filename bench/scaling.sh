#!/usr/bin/env bash
# Scaling: instructions of whole runs (callgrind, over the whole process) on records of 1000,
# 4125 (the capacity) and 50000 data records per file, per data record read and per table row
# written. Beyond the capacity the records are still read and decoded, and the table stays at
# 33000 rows; the last column is the cost of each data record beyond the run above it.
#
# usage: bench/scaling.sh [RECORDS...]    environment: BUILD_DIR (default build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 4125 50000)
command -v valgrind >/dev/null || { echo "valgrind is needed for the instruction counts" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target cdmg2csv make_full_record >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cdmg2csv-scaling-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

printf '| data records per file | data records read | table rows | instructions | per table row | per data record | per data record beyond the run above |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|\n'
last_records=0 last_ir=0
for n in "${counts[@]}"; do
  rm -f KPTv-*.txt table.csv
  "$build/bench/make_full_record" . "$n"
  echo table.csv | valgrind --tool=callgrind --dump-instr=no --callgrind-out-file=run.callgrind \
    "$build/cdmg2csv" >/dev/null 2>&1
  ir=$(awk '/^(summary|totals):/ { print $2; exit }' run.callgrind)
  rows=$(($(stat -c %s table.csv) / 41))
  # Each file's final empty line is a data record too.
  records=$((3 * (n + 1)))
  awk -v n="$n" -v rec="$records" -v rows="$rows" -v ir="$ir" -v lr="$last_records" -v li="$last_ir" 'BEGIN {
    marginal = lr ? sprintf("%.0f", (ir - li) / (rec - lr)) : ""
    printf "| %d | %d | %d | %d | %.0f | %.0f | %s |\n", n, rec, rows, ir, ir / rows, ir / rec, marginal
  }'
  last_records=$records last_ir=$ir
done
