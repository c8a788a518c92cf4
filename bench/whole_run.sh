#!/usr/bin/env bash
# Whole-run benchmark: the converter on a full-capacity record (three components of 4125 data
# records, 33000 table rows) against an I/O floor that reads and writes the same bytes and does
# nothing else. Prints wall time and page faults (medians of alternating runs), peak memory and
# instructions per table row of both, as a Markdown table, then the top of the converter's
# instruction profile.
#
# usage: bench/whole_run.sh            environment: BUILD_DIR (default build-bench), RUNS (20)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=${RUNS:-20}
rows=33000
command -v valgrind >/dev/null || { echo "valgrind is needed for the instruction counts" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target cdmg2csv make_full_record io_floor time_run >/dev/null

converter=$build/cdmg2csv
floor=$build/bench/io_floor
timer=$build/bench/time_run
scratch=$(mktemp -d "${TMPDIR:-/tmp}/cdmg2csv-whole-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/make_full_record" "$scratch"
cd "$scratch"

# One run of a program as the user makes it: the output name on the console, a new output file.
run() { rm -f table.csv; echo table.csv | "$1" >/dev/null; }

run "$converter"
size=$(stat -c %s table.csv)
if [ "$size" -ne $((rows * 41)) ]; then
  echo "the converter wrote $size bytes, not $((rows * 41)): not a full-capacity run" >&2
  exit 1
fi
run "$floor"

# Wall time of each run as a whole process (time_run: spawn to exit), and in a second, traced
# run the run's own high-water mark of resident memory (time_run --peak), alternating the two
# programs.
conv_times=() conv_faults=() conv_kibs=() floor_times=() floor_faults=() floor_kibs=()
start_times=() start_faults=()
for ((k = 0; k < runs; k++)); do
  rm -f table.csv
  read -r us faults < <(echo table.csv | "$timer" "$converter")
  rm -f table.csv
  read -r kib < <(echo table.csv | "$timer" --peak "$converter")
  conv_times+=("$us") conv_faults+=("$faults") conv_kibs+=("$kib")
  rm -f table.csv
  read -r us faults < <(echo table.csv | "$timer" "$floor")
  rm -f table.csv
  read -r kib < <(echo table.csv | "$timer" --peak "$floor")
  floor_times+=("$us") floor_faults+=("$faults") floor_kibs+=("$kib")
  read -r us faults < <("$timer" /bin/true)
  start_times+=("$us") start_faults+=("$faults")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
conv_ms=$(median "${conv_times[@]}" | awk '{ print $1 / 1000 }')
floor_ms=$(median "${floor_times[@]}" | awk '{ print $1 / 1000 }')
start_ms=$(median "${start_times[@]}" | awk '{ print $1 / 1000 }')
conv_kib=$(median "${conv_kibs[@]}")
floor_kib=$(median "${floor_kibs[@]}")
conv_pf=$(median "${conv_faults[@]}")
floor_pf=$(median "${floor_faults[@]}")
start_pf=$(median "${start_faults[@]}")

# Instructions: callgrind's total Ir over the whole process.
instructions() {
  rm -f table.csv
  echo table.csv | valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$2" "$1" \
    >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$2"
}
conv_ir=$(instructions "$converter" conv.callgrind)
floor_ir=$(instructions "$floor" floor.callgrind)

awk -v cm="$conv_ms" -v fm="$floor_ms" -v ck="$conv_kib" -v fk="$floor_kib" \
  -v ci="$conv_ir" -v fi="$floor_ir" -v rows="$rows" -v runs="$runs" -v sm="$start_ms" \
  -v cp="$conv_pf" -v fp="$floor_pf" -v sp="$start_pf" 'BEGIN {
  printf "| program | median wall time (ms, %d runs) | median page faults | median peak memory (KiB) | instructions | instructions per row |\n", runs
  printf "|---|---:|---:|---:|---:|---:|\n"
  printf "| cdmg2csv | %.2f | %d | %d | %d | %.0f |\n", cm, cp, ck, ci, ci / rows
  printf "| I/O floor | %.2f | %d | %d | %d | %.0f |\n", fm, fp, fk, fi, fi / rows
  printf "| process start alone (/bin/true) | %.2f | %d | | | |\n", sm, sp
  printf "\n"
  printf "| measure | value | target |\n|---|---:|---|\n"
  printf "| wall time, cdmg2csv / floor | %.2fx | at most 1.5x |\n", cm / fm
  printf "| instructions per row, cdmg2csv | %.0f | at most 750 |\n", ci / rows
  printf "| peak memory, cdmg2csv - floor | %d KiB | at most 600 KiB |\n", ck - fk
}'

echo
echo "Top functions of cdmg2csv by inclusive instructions:"
callgrind_annotate --inclusive=yes conv.callgrind 2>/dev/null | grep -E '^ *[0-9,]+ ' | head -25
echo
echo "Top functions of cdmg2csv by exclusive instructions:"
callgrind_annotate --inclusive=no conv.callgrind 2>/dev/null | grep -E '^ *[0-9,]+ ' | head -25
