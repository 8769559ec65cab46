#!/usr/bin/env bash
# Lists every test the last ctest run in BUILD_DIR skipped, with its reason, and fails when a
# reason is not one of tests/allowed-skips.txt (one extended regular expression a line): a test
# must not pass silently by skipping.
#   scripts/skips.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
log=$BUILD/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "no test log: $log" >&2; exit 2; }
allowed=tests/allowed-skips.txt
# GoogleTest: "file:line: Skipped" then the reason; Qt Test: "SKIP   : Class::test() reason".
skips=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /: Skipped$/ { getline reason; print name "\t" reason; next }
  /^SKIP   : / { line = $0; sub(/^SKIP   : /, "", line); fn = line; sub(/ .*/, "", fn);
                 reason = line; sub(/^[^ ]* /, "", reason); print name " " fn "\t" reason }
' "$log")
allowedReason() {
  local pattern
  while IFS= read -r pattern; do
    [[ -z "$pattern" || "$pattern" == \#* ]] && continue
    [[ "$1" =~ $pattern ]] && return 0
  done <"$allowed"
  return 1
}
bad=0 count=0
while IFS=$'\t' read -r name reason; do
  [ -n "$name" ] || continue
  count=$((count + 1))
  if allowedReason "$reason"; then
    echo "skipped: $name: $reason"
  else
    echo "skipped WITHOUT AN ALLOWED REASON: $name: $reason"
    bad=$((bad + 1))
  fi
done <<<"$skips"
echo "skipped tests: $count, without an allowed reason: $bad"
[ "$bad" -eq 0 ]
