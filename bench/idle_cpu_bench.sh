#!/usr/bin/env bash
# Idle-burn benchmark: the real program in a window on a private Xvfb with software GL
# (LIBGL_ALWAYS_SOFTWARE=1), and the process's own CPU time (utime + stime from /proc/PID/stat,
# all its threads) over a fixed wall time, as a share of one core:
#   idle:    the lobby standing still, measured from 8 s after start (splash and arrival done);
#   playing: a 4-seat table (--table 4 --seed 4, whose robots play the first bouts before the
#            user's first turn, about 16 s in), measured from 4 s to 14 s after start: the deal,
#            the trump reveal and the robots' turns;
#   result:  a 2-seat table played to its end through the keyboard (xdotool: each card of the
#            hand in turn, then Take or Pass), the result screen with no advert, measured from
#            3 s after it opened (its decorations' flourish done);
#   advert:  the same with an interstitial over the result (the roll's advert probabilities set
#            to 100 in the preference store), measured from 8 s after the result opened (the
#            advert's close wait done).
# Goals: idle at most 5 % of one core, playing at most 100 %, result and advert at most 10 %.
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

# A display of our own: Xvfb picks a free number.
source "$(dirname "$0")/private_display.sh"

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
# due, so the lobby is all that shows. PREFS (KEY=VALUE ...) are stored as integers first.
PREFS=""
start() {
  local data="$TMP/$1"
  LOG="$TMP/$1.err"  # the diagnostic lines, written at once (the log file keeps info lines back)
  shift
  "$MIREL" --data-dir "$data" prefs set consent_answer accepted >/dev/null
  "$MIREL" --data-dir "$data" prefs set playgames_notify 1 --int >/dev/null
  for kv in $PREFS; do "$MIREL" --data-dir "$data" prefs set "${kv%%=*}" "${kv#*=}" --int >/dev/null; done
  "$MIREL" --data-dir "$data" "$@" >/dev/null 2>"$LOG" &
  APP=$!
}
# play_to_result: plays the table by keys until the result opens (its advert roll is logged);
# no key is sent once it is open, so nothing presses its buttons.
play_to_result() {
  local win
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Mirel$' 2>/dev/null | head -n1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "idle_cpu_bench: no window" >&2; exit 1; }
  # The whole 1920x1080 display (F11), and the keys sent as a keyboard would (XTEST).
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key F11
  local deadline=$((SECONDS + 400))
  while ! grep -q "result: advert roll" "$LOG" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { echo "idle_cpu_bench: the game did not end" >&2; exit 1; }
    for k in 1 space 2 space 3 space 4 space 5 space 6 space 7 space 8 space t p; do
      grep -q "result: advert roll" "$LOG" 2>/dev/null && break
      xdotool key "$k" 2>/dev/null || true
      sleep 0.08
    done
  done
}
stop() { kill "$APP"; wait "$APP" || true; APP=""; }

start idle --offline
sleep 8
idle=$(cpu "$APP" "$IDLE_SECS")
stop

start playing --offline --table 4 --seed 4
sleep 4
playing=$(cpu "$APP" "$PLAY_SECS")
stop

# The result with no advert: every roll misses (r is at least 0).
PREFS="winningProb=-1 dxProb=-1 compulsoryProb=-1"
start result --offline --table 2 --seed 7
play_to_result
sleep 3
result=$(cpu "$APP" "$IDLE_SECS")
stop

# An interstitial over the result: online (the simulated networks fill adverts), no video.
PREFS="winningProb=-1 dxProb=100 compulsoryProb=100"
start advert --table 2 --seed 7
play_to_result
sleep 8
advert=$(cpu "$APP" "$IDLE_SECS")
stop
PREFS=""

echo "idle lobby: ${idle} % of one core over ${IDLE_SECS} s (goal <= 5)"
echo "robots playing (4 seats): ${playing} % of one core over ${PLAY_SECS} s (goal <= 100)"
echo "result screen: ${result} % of one core over ${IDLE_SECS} s (goal <= 10)"
echo "advert over the result: ${advert} % of one core over ${IDLE_SECS} s (goal <= 10)"
awk -v i="$idle" -v p="$playing" -v r="$result" -v a="$advert" \
  'BEGIN { exit !(i <= 5 && p <= 100 && r <= 10 && a <= 10) }' || {
  echo "idle_cpu_bench: over the goal" >&2
  exit 1
}
