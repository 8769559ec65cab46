#!/usr/bin/env bash
# Installs a build into a scratch prefix (cmake --install) and uses what was installed: the
# command line makes, schedules and verifies the sample school; the window starts offscreen from
# its installed place and finds its help.
#   scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
bash scripts/use-installed.sh "$scratch/prefix/bin"
