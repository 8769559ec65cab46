#!/usr/bin/env bash
# Uses installed programs the way a school would, in a folder of its own: the command line
# makes, schedules and verifies the sample school; the window (when installed) starts offscreen,
# opens the sample school's timetable page and ends.
#   scripts/use-installed.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home"
"$bin/quorvex-cli" --version
"$bin/quorvex-cli" demo "$work/school.dat" --size small --seed 1
"$bin/quorvex-cli" schedule "$work/school.dat" --seed 1 | tail -3
"$bin/quorvex-cli" verify "$work/school.dat" | tail -1
if [ -x "$bin/quorvex" ]; then
  # Started from its installed place, the window must find its help beside share/quorvex.
  help=$(dirname "$bin")/share/quorvex/help/0.html
  [ -f "$help" ] || { echo "the help pages are not installed: $help" >&2; exit 1; }
  QT_QPA_PLATFORM=offscreen QUORVEX_GRAB="$work/window.png" timeout 60 "$bin/quorvex"
  [ -s "$work/window.png" ] || { echo "the installed window did not start" >&2; exit 1; }
  echo "the installed window started and drew itself"
fi
