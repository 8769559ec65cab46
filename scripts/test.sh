#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 2>&1 | tee build/ctest.log
# Every skipped test by name, and no skip without an allowed reason.
bash scripts/skips.sh build
# The test runner's own summary stays the last word.
grep -E "tests passed, [0-9]+ tests failed out of" build/ctest.log | tail -1
