#!/usr/bin/env bash
# Idle-burn benchmark: the real program in a window on a private Xvfb with software GL
# (LIBGL_ALWAYS_SOFTWARE=1), and the process's own CPU time (utime + stime from /proc/PID/stat,
# all its threads) over a fixed wall time, as a share of one core:
#   idle:    the lobby standing still, measured from 8 s after start (splash and arrival done);
#   playing: a 4-seat table (--table 4 --seed 4, whose robots play the first bouts before the
#            user's first turn, about 16 s in), measured from 4 s to 14 s after start: the deal,
#            the trump reveal and the robots' turns.
# Goals: idle at most 5 % of one core, playing at most 100 %.
# Usage: bench/idle_cpu_bench.sh [path/to/mirel] [idle seconds]
set -euo pipefail
MIREL=${1:-build/release/mirel}
IDLE_SECS=${2:-10}
PLAY_SECS=10
TMP=$(mktemp -d)
XVFB=""
APP=""
cleanup() {
  [ -n "$APP" ] && kill "$APP" 2>/dev/null && wait "$APP" 2>/dev/null || true
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the pipe.
exec 3> >(cat > "$TMP/display")
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$TMP/display" ] && break; sleep 0.1; done
[ -s "$TMP/display" ] || { echo "idle_cpu_bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$TMP/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # comm is "(mirel)": no spaces
# cpu PID SECONDS: the process's CPU over that wall time, in % of one core.
cpu() {
  local a b t0 t1
  a=$(ticks "$1"); t0=$(date +%s.%N)
  sleep "$2"
  b=$(ticks "$1"); t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f", (b - a) / hz / (t1 - t0) * 100 }'
}
# start NAME ARGS...: a fresh data folder with the consent answered and no sign-in invitation
# due, so the lobby is all that shows.
start() {
  local data="$TMP/$1"; shift
  "$MIREL" --data-dir "$data" prefs set consent_answer accepted >/dev/null
  "$MIREL" --data-dir "$data" prefs set playgames_notify 1 --int >/dev/null
  "$MIREL" --offline --data-dir "$data" "$@" >/dev/null 2>&1 &
  APP=$!
}
stop() { kill "$APP"; wait "$APP" || true; APP=""; }

start idle
sleep 8
idle=$(cpu "$APP" "$IDLE_SECS")
stop

start playing --table 4 --seed 4
sleep 4
playing=$(cpu "$APP" "$PLAY_SECS")
stop

echo "idle lobby: ${idle} % of one core over ${IDLE_SECS} s (goal <= 5)"
echo "robots playing (4 seats): ${playing} % of one core over ${PLAY_SECS} s (goal <= 100)"
awk -v i="$idle" -v p="$playing" 'BEGIN { exit !(i <= 5 && p <= 100) }' || {
  echo "idle_cpu_bench: over the goal" >&2
  exit 1
}
