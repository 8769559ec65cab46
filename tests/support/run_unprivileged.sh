#!/usr/bin/env bash
# Runs a test binary with its arguments as an unprivileged user when started as root (as CI is),
# for tests about refused permissions, which root would pass through. The binary is copied into
# a scratch folder that user can reach, whatever the folder of the build.
#   run_unprivileged.sh BINARY [ARGS...]
set -euo pipefail
binary=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$binary" "$@"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$binary" "$scratch/"
chmod 755 "$scratch" "$scratch/$(basename "$binary")"
cd "$scratch"
setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
  env HOME="$scratch" TMPDIR=/tmp "$scratch/$(basename "$binary")" "$@"
