#!/usr/bin/env bash
# Configures and builds into ./build (Release with debug info). BUILD_TYPE and QUORVEX_WERROR
# (ON in CI) may be set in the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DQUORVEX_WERROR="${QUORVEX_WERROR:-OFF}" >/dev/null
cmake --build build --parallel "$(nproc)"
