#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into ./build-fuzz and runs each for a
# short while from its corpus. New inputs go to a scratch folder; the corpora in the tree are only
# read. A crash leaves its input in build-fuzz/crashes and fails.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-30}}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DQUORVEX_BUILD_UI=OFF -DQUORVEX_BUILD_BENCH=OFF -DQUORVEX_FUZZ=ON -DQUORVEX_WERROR=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target datafile_fuzz xlsx_fuzz xls_fuzz
mkdir -p build-fuzz/crashes
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in datafile:corpus xlsx:corpus-xlsx xls:corpus-xls; do
  name=${target%%:*}
  corpus=tests/fuzz/${target#*:}
  mkdir -p "$scratch/$name"
  echo "fuzzing $name for ${seconds}s from $corpus"
  status=0
  build-fuzz/bin/${name}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/${name}- "$scratch/$name" "$corpus" >"$scratch/$name.log" 2>&1 || status=$?
  # The readers run each workbook in a child process, which prints its own stats: the parent's
  # come last.
  for what in "Done [0-9]+ runs" "^stat::number_of_executed_units" "^stat::peak_rss_mb"; do
    grep -E "$what" "$scratch/$name.log" | tail -1 || true
  done
  if [ "$status" -ne 0 ]; then
    grep -E -A 30 "==[0-9]+==ERROR|runtime error|deadly signal" "$scratch/$name.log" | head -60 >&2 || true
    echo "fuzz target $name failed; its input is in build-fuzz/crashes" >&2
    exit 1
  fi
done
