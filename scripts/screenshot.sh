#!/usr/bin/env bash
# Saves a picture of the program's window, started under Xvfb on a copy of DATAFILE (the file
# itself is never touched). PAGE: welcome (default), classes, periods, subjects, teachers,
# assignments, scheduling, timetable, kball, rkall, or login for the login dialog. A page other
# than the welcome page needs a file whose sole user is "默认用户" without a password.
#   scripts/screenshot.sh DATAFILE OUT.png [PAGE]
# SCREEN=1366x768 (and SCALE=1.5, Qt's scale factor) takes the whole screen instead, with a real
# window manager (openbox) and the window maximised as a user would have it: what a laptop shows.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 DATAFILE OUT.png [PAGE]" >&2
  exit 2
fi
data=$(realpath "$1")
out=$(realpath -m "$2")
page=${3:-welcome}
cd "$(dirname "$0")/.."
[ -f "$data" ] || { echo "no such data file: $data" >&2; exit 2; }
[ -x build/bin/quorvex ] || bash scripts/build.sh
command -v xvfb-run >/dev/null || bash scripts/install-deps.sh

home=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$home"' EXIT
cp "$data" "$home/db.dat"
cat >"$home/info.ini" <<INI
[Form]
window=$([ -n "${SCREEN:-}" ] && echo 1 || echo 0)
width=1200
height=780
left=0
top=0

[DataFile]
DataFilePathName=$home/db.dat
INI
rm -f "$out"

if [ -z "${SCREEN:-}" ]; then
  env -u QT_QPA_PLATFORM QUORVEX_HOME="$home" QUORVEX_TEST_PAGE="$page" QUORVEX_GRAB="$out" \
    timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$PWD/build/bin/quorvex" 2>/dev/null || true
else
  command -v openbox >/dev/null || bash scripts/install-deps.sh
  display=:$(( 90 + RANDOM % 100 ))
  Xvfb "$display" -screen 0 "${SCREEN}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  DISPLAY=$display openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  env -u QT_QPA_PLATFORM DISPLAY="$display" QT_SCALE_FACTOR="${SCALE:-1}" QUORVEX_HOME="$home" \
    QUORVEX_TEST_PAGE="$page" "$PWD/build/bin/quorvex" >/dev/null 2>&1 &
  pids+=($!)
  sleep "${WAIT:-5}"
  import -display "$display" -window root "$out"
fi
if [ ! -s "$out" ]; then
  echo "no picture was saved (a login with a password cannot be skipped)" >&2
  exit 1
fi
echo "$out"
