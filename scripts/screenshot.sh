#!/usr/bin/env bash
# Saves a picture of the program's window, started under Xvfb on a copy of DATAFILE (the file
# itself is never touched). PAGE: welcome (default), classes, periods, subjects, teachers,
# assignments, scheduling, timetable, kball, rkall, or login for the login dialog. A page other
# than the welcome page needs a file whose sole user is "默认用户" without a password.
#   scripts/screenshot.sh DATAFILE OUT.png [PAGE]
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
trap 'rm -rf "$home"' EXIT
cp "$data" "$home/db.dat"
cat >"$home/info.ini" <<INI
[Form]
window=0
width=1200
height=780
left=0
top=0

[DataFile]
DataFilePathName=$home/db.dat
INI
rm -f "$out"
env -u QT_QPA_PLATFORM QUORVEX_HOME="$home" QUORVEX_TEST_PAGE="$page" QUORVEX_GRAB="$out" \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$PWD/build/bin/quorvex" 2>/dev/null || true
if [ ! -s "$out" ]; then
  echo "no picture was saved (a login with a password cannot be skipped)" >&2
  exit 1
fi
echo "$out"
