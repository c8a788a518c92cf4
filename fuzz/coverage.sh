#!/usr/bin/env bash
# Line and region coverage of recio/ and convert/ by the fuzz corpora: a clang coverage build of
# the two replays in build-coverage, each corpus replayed once, the profiles merged and
# reported per file. Usage: fuzz/coverage.sh [llvm-cov report options, e.g. -show-functions]
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-coverage"
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j2 --target fuzz_replay fuzz_run_replay >/dev/null

rm -f "$build"/*.profraw
LLVM_PROFILE_FILE="$build/component.profraw" "$build/fuzz/fuzz_replay" fuzz/corpus
LLVM_PROFILE_FILE="$build/run.profraw" "$build/fuzz/fuzz_run_replay" fuzz/run_corpus
llvm-profdata merge -o "$build/fuzz.profdata" "$build"/*.profraw
llvm-cov report "$build/fuzz/fuzz_run_replay" -object "$build/fuzz/fuzz_replay" \
  -instr-profile="$build/fuzz.profdata" "$@" "$PWD/recio" "$PWD/convert"
