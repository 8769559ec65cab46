#!/usr/bin/env bash
# Runs clang-tidy with the checks named in .clang-tidy on every source of the core libraries and
# the command line, as compiled by a build without windows (its compile_commands.json).
#   scripts/tidy.sh [BUILD_DIR]     (default: build-clang, made by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build it first" >&2; exit 1; }
mapfile -t sources < <(python3 - "$build/compile_commands.json" <<'PY'
import json, os, sys
root = os.getcwd() + "/src/"
for entry in json.load(open(sys.argv[1])):
    f = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if f.startswith(root) and "_ui" not in f and "/src/app/" not in f:
        print(f)
PY
)
echo "clang-tidy on ${#sources[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${sources[@]}" >"$log" 2>&1 || status=$?
grep -E "(warning|error): " "$log" | sort -u || true
[ "$status" -eq 0 ] && echo "clang-tidy: no findings" || echo "clang-tidy: findings above" >&2
exit "$status"
