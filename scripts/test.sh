#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test, in stages:
#   gcc       the build with GCC (./build) and the whole suite, skipped tests listed
#   install   cmake --install into a scratch prefix, the installed programs used
#   deb       the .deb package built, installed with apt, used and removed
#   clang     the core and command line without windows, built with Clang (./build-clang), its tests
#   tidy      clang-tidy's named checks on the core (.clang-tidy)
#   fuzz      each fuzz target for a short run from its corpus (./build-fuzz)
#   sanitize  the whole suite, windows offscreen included, under ASan and UBSan (./build-asan)
# Every stage runs even when an earlier one fails (except after a failed GCC build); the log
# ends with each stage's time and result, and the run fails when any stage failed.
#   scripts/test.sh              every stage (what CI runs)
#   scripts/test.sh --quick      the GCC build and suite only
#   scripts/test.sh STAGE...     the stages named
set -euo pipefail
cd "$(dirname "$0")/.."
all=(gcc install deb clang tidy fuzz sanitize)
if [ "${1:-}" = "--quick" ]; then stages=(gcc); elif [ $# -gt 0 ]; then stages=("$@"); else stages=("${all[@]}"); fi
for s in "${stages[@]}"; do
  [[ " ${all[*]} " == *" $s "* ]] || { echo "unknown stage: $s (stages: ${all[*]})" >&2; exit 2; }
done
jobs=$(nproc)

bash scripts/install-deps.sh

# ctest in BUILD_DIR with a log; skipped tests listed and checked; ctest's summary repeated.
suite() {
  local dir=$1; shift
  local status=0
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900 "$@" 2>&1 | tee "$dir/ctest.log" || status=$?
  bash scripts/skips.sh "$dir" || status=1
  grep -E "tests passed, [0-9]+ tests failed out of" "$dir/ctest.log" | tail -1
  return "$status"
}

stage_gcc() {
  bash scripts/build.sh
  suite build
}
stage_install() { bash scripts/check-install.sh build; }
stage_deb() { bash scripts/check-deb.sh build; }
stage_clang() {
  CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEX_BUILD_UI=OFF -DQUORVEX_BUILD_BENCH=OFF -DQUORVEX_WERROR="${QUORVEX_WERROR:-OFF}" >/dev/null
  cmake --build build-clang --parallel "$jobs"
  suite build-clang
}
stage_tidy() {
  # Needs the Clang build's compile commands (and its generated headers).
  [ -f build-clang/build.ninja ] || stage_clang >/dev/null
  bash scripts/tidy.sh build-clang
}
stage_fuzz() { bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"; }
stage_sanitize() {
  # -O1 with line tables only: the usual sanitizer build, half the compile time of -O2 -g.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DQUORVEX_SANITIZE=ON -DQUORVEX_BUILD_BENCH=OFF -DQUORVEX_WERROR="${QUORVEX_WERROR:-OFF}" >/dev/null
  cmake --build build-asan --parallel "$jobs"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    suite build-asan
}

results=()
failed=0
for s in "${stages[@]}"; do
  echo
  echo "==== stage $s"
  start=$(date +%s)
  # A subshell outside any || keeps set -e working inside the stage.
  set +e
  ( set -e; "stage_$s" )
  status=$?
  set -e
  took=$(( $(date +%s) - start ))
  if [ "$status" -eq 0 ]; then word=passed; else word=FAILED; failed=1; fi
  results+=("$(printf '%-9s %-7s %4d s' "$s" "$word" "$took")")
  echo "==== stage $s: $word in ${took} s"
  if [ "$s" = gcc ] && [ "$status" -ne 0 ] && [ ! -x build/bin/quorvex-cli ]; then break; fi
done

echo
echo "==== stages"
printf '%s\n' "${results[@]}"
[ "$failed" -eq 0 ] && echo "all stages passed" || { echo "some stages FAILED" >&2; exit 1; }
