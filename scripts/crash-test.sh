#!/usr/bin/env bash
# Kills quorvex-cli schedule and the base-data saves (crash_saver, the pages' saves driven from
# the core) with SIGKILL at random moments, N times in all, and checks each file afterwards:
#   opens   - quorvex-cli info opens it (exit 0)
#   intact  - SQLite's integrity check passes and every save is whole: the timetable is the
#             one before the run or the one after it, and each saved page carries one round
#   marker  - after that opening the file is closed with the marker again
# Then kills the imports and invigilate W_N times (see below), and init and demo (which make a new file) INIT_N times, and checks the target:
#   absent or whole - no file at the target, or one that info opens and that passes the check
#   cleared         - the next run of the same command removes the killed run's hidden file
#                     and makes the file
# Usage: scripts/crash-test.sh [N] [BUILD_DIR]   (INIT_N=N/2 and W_N=N by default)
set -euo pipefail
N=${1:-200}
BUILD=${2:-build}
INIT_N=${INIT_N:-$(( N / 2 ))}
CLI=$BUILD/bin/quorvex-cli
SAVER=$BUILD/bin/crash_saver
for tool in "$CLI" "$SAVER"; do
  [ -x "$tool" ] || { echo "missing $tool: cmake --build $BUILD --target quorvex-cli crash_saver" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "needs the sqlite3 command" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A readable copy: SQLite's header in place of whichever one the file carries.
readable() {
  cp "$1" "$work/read.dat"
  printf 'SQLite format 3\0' | dd of="$work/read.dat" bs=16 count=1 conv=notrunc status=none
  echo "$work/read.dat"
}
timetable_hash() {
  sqlite3 "$(readable "$1")" \
    "select theban,thetea,theke,theday,thejie,ishalf,teshu from kechenbd order by 1,2,3,4,5,6,7" | md5sum | cut -c1-32
}
integrity() { sqlite3 "$(readable "$1")" "pragma integrity_check"; }
# Rounds found in one column: one line per distinct "#round" (none before the first save).
rounds_of() {
  sqlite3 "$(readable "$1")" \
    "select distinct case when instr($3,'#')>0 then substr($3,instr($3,'#')+1) else '0' end from $2 where $3 is not null"
}
header() { head -c 16 "$1" | od -An -tx1 | tr -d ' \n'; }
now_ms() { date +%s%3N; }
# Kills the background run $pid at a random moment within $1 ms; sets delay and rc (137: killed).
kill_at_random() {
  delay=$(( (RANDOM * 32768 + RANDOM) % $1 ))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null || true
  rc=0; { wait "$pid"; } 2>/dev/null || rc=$?
}

"$CLI" demo "$work/base.dat" --size large --seed 7 >/dev/null
marker=$(header "$work/base.dat")
before=$(timetable_hash "$work/base.dat")
cp "$work/base.dat" "$work/ref.dat"
t0=$(now_ms)
"$CLI" schedule "$work/ref.dat" --seed 11 --effort 10 >/dev/null 2>&1
run_ms=$(( $(now_ms) - t0 + 20 ))
after=$(timetable_hash "$work/ref.dat")
save_ms=1500

journals=0 kills=0 opens=0 intact=0 markers=0 runs=0 old=0 new=0 saves=0
failures=()
for ((i = 1; i <= N; i++)); do
  f="$work/t.dat"
  rm -f "$f" "$f-journal"
  cp "$work/base.dat" "$f"
  if (( i % 2 )); then
    kind=schedule span=$run_ms
    "$CLI" schedule "$f" --seed 11 --effort 10 >/dev/null 2>&1 &
  else
    kind=saves span=$save_ms
    "$SAVER" "$f" >/dev/null 2>&1 &
  fi
  pid=$!
  kill_at_random "$span"
  (( rc == 137 )) && kills=$((kills + 1))
  [ -s "$f-journal" ] && journals=$((journals + 1))

  ok=1
  if "$CLI" info "$f" >/dev/null 2>&1; then opens=$((opens + 1)); else ok=0; fi
  [ "$(header "$f")" = "$marker" ] && markers=$((markers + 1))
  whole=0
  if [ "$(integrity "$f")" = "ok" ]; then
    if [ "$kind" = schedule ]; then
      runs=$((runs + 1))
      h=$(timetable_hash "$f")
      if [ "$h" = "$before" ]; then whole=1; old=$((old + 1));
      elif [ "$h" = "$after" ]; then whole=1; new=$((new + 1)); fi
    else
      saves=$((saves + 1))
      whole=1
      for col in "banbd banname" "timebd JieName" "kemubd kemuname"; do
        set -- $col
        [ "$(rounds_of "$f" "$1" "$2" | wc -l)" -le 1 ] || whole=0
      done
    fi
  fi
  (( whole )) && intact=$((intact + 1)) || ok=0
  (( ok )) || failures+=("#$i $kind after ${delay} ms (exit $rc)")
done

# ---- imports and invigilate ----
#   import/invigilate - the reverse import, the groups import, the assignments import and
#             invigilate killed in turn: the table each writes is the one before or the one after
# Each kind starts from its own base file and must leave the table it writes either as it was
# or as a finished run leaves it: the reverse import (a school without merged classes, its
# timetable emptied, then its own template read back), the groups import (written at once), the
# assignments import (then the page's save) and invigilate.
table_hash() { sqlite3 "$(readable "$1")" "$2" | md5sum | cut -c1-32; }
lessons_sql="select theban,thetea,theke,theday,thejie,ishalf from kechenbd order by 1,2,3,4,5,6"
groups_sql="select g.ZId,g.ZMC,m.TeaId from Z_Tea g left join Z_TeaMD m on m.ZId=g.ZId order by 1,3"
assign_sql="select teaid,banid,keid,jieshu,heban from renkebd order by 1,2,3,4,5"
invig_sql="select SelJiKeId,RoomId,ifnull(TeaID,0),IsNoPai from JianKao_Tea order by 1,2,3"
QUORVEX_HOME="$work/home"; export QUORVEX_HOME; mkdir -p "$QUORVEX_HOME" "$work/sheets"
cp "$work/base.dat" "$work/plain.dat"
sqlite3_w() { # writes through SQLite's header, then puts the file's marker back
  printf 'SQLite format 3\0' | dd of="$1" bs=16 count=1 conv=notrunc status=none
  sqlite3 "$1" "$2"
  printf "$(sed 's/../\\x&/g' <<<"$marker")" | dd of="$1" bs=16 count=1 conv=notrunc status=none
}
sqlite3_w "$work/plain.dat" "update renkebd set heban=0, jieshu=jieshu/10*10; update kemujieshu set jieshu=jieshu/10*10"
"$CLI" schedule "$work/plain.dat" --seed 11 >/dev/null 2>&1
"$CLI" export "$work/plain.dat" --kind template --out "$work/whole.xlsx" >/dev/null
"$CLI" export "$work/base.dat" --kind counts --out "$work/counts.xlsx" >/dev/null
"$CLI" export "$work/base.dat" --kind assignments --out "$work/assign.xlsx" >/dev/null
cp "$work/plain.dat" "$work/whole-base.dat"
sqlite3_w "$work/whole-base.dat" "delete from kechenbd"
# The groups sheet: the teachers' own groups export, after groups made in the base file.
cp "$work/base.dat" "$work/groups-base.dat"
cp "$work/base.dat" "$work/groups-src.dat"
sqlite3_w "$work/groups-src.dat" "insert into Z_Tea values(1,'一组'),(2,'二组'); insert into Z_TeaMD select 1+teaid%2, teaid from teabd"
"$CLI" export "$work/groups-src.dat" --kind teacher-groups --out "$work/groups.xlsx" >/dev/null
declare -A base_of=([whole]=whole-base.dat [groups]=groups-base.dat [assignments]=base.dat [invigilate]=base.dat)
declare -A sql_of=([whole]=$lessons_sql [groups]=$groups_sql [assignments]=$assign_sql [invigilate]=$invig_sql)
declare -A before_of after_of span_of
w_cmd() { # kind file; exec, so that the pid a background run leaves is the command's own
  case $1 in
    whole) exec "$CLI" import "$2" --kind whole "$work/whole.xlsx" ;;
    groups) exec "$CLI" import "$2" --kind groups "$work/groups.xlsx" ;;
    assignments) exec "$CLI" import "$2" --kind assignments "$work/counts.xlsx" --force ;;
    invigilate) exec "$CLI" invigilate "$2" --plan 1 --seed 3 --sheets "$work/sheets" ;;
  esac
}
write_kinds=(whole groups assignments invigilate)
for k in "${write_kinds[@]}"; do
  cp "$work/${base_of[$k]}" "$work/w.dat"
  before_of[$k]=$(table_hash "$work/w.dat" "${sql_of[$k]}")
  t0=$(now_ms)
  (w_cmd "$k" "$work/w.dat") >/dev/null 2>&1 || { echo "the $k run failed on an untouched file" >&2; exit 2; }
  span_of[$k]=$(( $(now_ms) - t0 + 20 ))
  after_of[$k]=$(table_hash "$work/w.dat" "${sql_of[$k]}")
  [ "${before_of[$k]}" != "${after_of[$k]}" ] || { echo "the $k run changed nothing" >&2; exit 2; }
done
W_N=${W_N:-$N}
w_kills=0 w_opens=0 w_old=0 w_new=0
for ((i = 1; i <= W_N; i++)); do
  k=${write_kinds[$(( (i - 1) % ${#write_kinds[@]} ))]}
  f="$work/w.dat"
  rm -f "$f" "$f-journal"
  cp "$work/${base_of[$k]}" "$f"
  w_cmd "$k" "$f" >/dev/null 2>&1 &
  pid=$!
  kill_at_random "${span_of[$k]}"
  (( rc == 137 )) && w_kills=$((w_kills + 1))
  ok=1
  if info_out=$("$CLI" info "$f" 2>&1); then w_opens=$((w_opens + 1)); else ok=0; fi
  if [ "$(integrity "$f")" = "ok" ]; then
    h=$(table_hash "$f" "${sql_of[$k]}")
    if [ "$h" = "${before_of[$k]}" ]; then w_old=$((w_old + 1));
    elif [ "$h" = "${after_of[$k]}" ]; then w_new=$((w_new + 1));
    else ok=0; fi
  else
    ok=0
  fi
  (( ok )) || failures+=("#$i $k after ${delay} ms (exit $rc): $(head -c 300 <<<"$info_out")")
done
unset QUORVEX_HOME

# ---- init and demo ----
elapsed_ms() { local t0; t0=$(now_ms); "$@" >/dev/null 2>&1 || true; echo $(( $(now_ms) - t0 + 20 )); }
init_ms=$(elapsed_ms "$CLI" init "$work/span-init.dat")
demo_ms=$(elapsed_ms "$CLI" demo "$work/span-demo.dat" --size large --seed 7)
new_kills=0 absent=0 whole_new=0 leftovers=0 cleared=0
for ((i = 1; i <= INIT_N; i++)); do
  d="$work/new"
  rm -rf "$d"; mkdir "$d"
  t="$d/n.dat"
  if (( i % 2 )); then kind=init span=$init_ms cmd=("$CLI" init "$t")
  else kind=demo span=$demo_ms cmd=("$CLI" demo "$t" --size large --seed 7); fi
  "${cmd[@]}" >/dev/null 2>&1 &
  pid=$!
  kill_at_random "$span"
  (( rc == 137 )) && new_kills=$((new_kills + 1))
  ok=1
  if [ ! -e "$t" ]; then
    absent=$((absent + 1))
  elif "$CLI" info "$t" >/dev/null 2>&1 && [ "$(integrity "$t")" = "ok" ]; then
    whole_new=$((whole_new + 1))
  else
    ok=0
  fi
  [ -n "$(find "$d" -maxdepth 1 -name '.n.dat.part*' -print -quit)" ] && leftovers=$((leftovers + 1))
  # The next run makes the file (when the killed one had not) and leaves no hidden file behind.
  [ -e "$t" ] || "${cmd[@]}" >/dev/null 2>&1 || ok=0
  if (( ok )) && [ "$(ls -A "$d")" = "n.dat" ]; then cleared=$((cleared + 1)); else ok=0; fi
  (( ok )) || failures+=("#$i $kind after ${delay} ms (exit $rc): $(ls -A "$d" | tr '\n' ' ')")
done

echo "trials: $N (schedule: $(( (N + 1) / 2 )), base-data saves: $(( N / 2 )))"
echo "kills: $kills (the others had finished before the kill); a journal left behind: $journals"
echo "files opening: $opens/$N"
echo "files intact: $intact/$N (schedule: $old before the run, $new after it)"
echo "marker restored: $markers/$N"
echo "import/invigilate trials: $W_N (${write_kinds[*]} in turn); kills: $w_kills; files opening: $w_opens/$W_N"
echo "  table as before: $w_old, as after a finished run: $w_new, anything else: $(( W_N - w_old - w_new ))"
echo "init/demo trials: $INIT_N (init: $(( (INIT_N + 1) / 2 )), demo: $(( INIT_N / 2 ))); kills: $new_kills"
echo "target absent: $absent, whole and opening: $whole_new, unusable: $(( INIT_N - absent - whole_new ))"
echo "hidden file left by the kill: $leftovers; next run made the file and cleared up: $cleared/$INIT_N"
for f in "${failures[@]}"; do echo "FAILED: $f"; done
[ ${#failures[@]} -eq 0 ]
