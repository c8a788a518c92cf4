#!/usr/bin/env bash
# Batch rate: how many records a second tools/convert-records converts with -j 2, on 1,000 copies
# of the published volume-2 record tests/data/CE89146.V2 (three channels of 12,000 points) and on
# 1,000 PEER .AT2 files of 7,999 points each (the size of the database's own, written here), and
# the same files converted by smconvert alone, two at a time, which is what the tool costs beyond.
# Prints a Markdown table of the medians of RUNS whole batches.
#
# usage: bench/batch_rate.sh    environment: BUILD_DIR (default build-bench), COPIES (1000), RUNS (3)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
copies=${COPIES:-1000}
runs=${RUNS:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target cdmg2csv smconvert >/dev/null
smconvert=$build/smconvert
tool=$root/tools/convert-records

scratch=$(mktemp -d "${TMPDIR:-/tmp}/convert-records-batch-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A PEER NGA acceleration file of 7,999 points at 0.005 s, values five to a line.
make_peer() {
  awk 'BEGIN {
    print "PEER NGA STRONG MOTION DATABASE RECORD"
    print "Bench Event, 10/18/1989, Bench Station, 67"
    print "ACCELERATION TIME SERIES IN UNITS OF G"
    printf "NPTS=%7d, DT=%8s SEC,%55s\n", 7999, ".0050", ""
    line = ""
    for (p = 1; p <= 7999; p++) {
      line = line sprintf("%15.7E", sin(p / 37) * p / 1e6)
      if (p % 5 == 0 || p == 7999) { printf "%-75s\n", line; line = "" }
    }
  }' >"$1"
}

mkdir "$scratch/volume2" "$scratch/peer"
make_peer "$scratch/peer.AT2"
for ((k = 0; k < copies; k++)); do
  ln "$root/tests/data/CE89146.V2" "$scratch/volume2/r$k.V2"
  ln "$scratch/peer.AT2" "$scratch/peer/r$k.AT2"
done

# Seconds of one whole run of the command given, after the outputs of the last run are removed.
seconds() {
  local folder=$1
  shift
  rm -f "$folder"/*.csv "$folder"/*.json "$folder"/*.err
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$scratch/errors" || { echo "a conversion failed: $(head -n 1 "$scratch/errors")" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# smconvert alone on every file of FOLDER with SUFFIX, two at a time.
alone() {
  (cd "$1" && printf '%s\0' *."$2" | xargs -0 -P 2 -n 1 "$smconvert")
}

# The median seconds of RUNS runs of the tool and of smconvert alone on the files of FOLDER (SUFFIX).
measure() {
  local folder=$1 suffix=$2 tool_times=() alone_times=()
  for ((run = 0; run < runs; run++)); do
    tool_times+=("$(seconds "$folder" sh "$tool" -j 2 -v "$smconvert" "$folder"/*."$suffix")")
    alone_times+=("$(seconds "$folder" alone "$folder" "$suffix")")
  done
  tool_median=$(printf '%s\n' "${tool_times[@]}" | median)
  alone_median=$(printf '%s\n' "${alone_times[@]}" | median)
}

echo "| batch ($copies records, 2 at a time) | convert-records -j 2 (s) | records/s | target | smconvert alone, xargs -P 2 (s) | records/s | tool's cost per record (ms of wall time) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
# One row of the table: the batch of FOLDER (its files NAME.SUFFIX), described as TEXT, and its
# target in records a second.
report() {
  measure "$scratch/$1" "$2"
  awk -v name="$3" -v copies="$copies" -v tool="$tool_median" -v alone="$alone_median" -v target="$4" 'BEGIN {
    printf "| %s | %.2f | %.0f | %d or more | %.2f | %.0f | %.2f |\n", name, tool, copies / tool, target, alone, copies / alone, 1000 * (tool - alone) / copies
  }'
}

report volume2 V2 "copies of CE89146.V2" 100
report peer AT2 ".AT2 files of 7999 points" 200
