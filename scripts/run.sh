#!/usr/bin/env bash
# Installs the dependencies, builds, puts an empty data file into the program folder on a
# first start, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
home="${QUORVEX_HOME:-$PWD/build/bin}"
if [ ! -e "$home/db.dat" ]; then
  mkdir -p "$home"
  QUORVEX_HOME="$home" build/bin/quorvex-cli init "$home/db.dat"
fi
if [ -x build/bin/quorvex ]; then
  exec env QUORVEX_HOME="$home" build/bin/quorvex "$@"
fi
exec env QUORVEX_HOME="$home" build/bin/quorvex-cli info "$home/db.dat"
