#!/usr/bin/env bash
# Long-run memory benchmark: the real program in a window on a private Xvfb with software GL
# (LIBGL_ALWAYS_SOFTWARE=1, so the textures live in the process's memory too), played from
# outside for a long session (two hours by default) and its resident memory (VmRSS) read every
# 30 s. The session goes round and round:
#   - a 4-seat game played by keys (xdotool: each card of the hand in turn, then Take or Pass);
#   - on the result, Continue (Enter) to the next game; after every second game the settings
#     are opened at the table (the gear, clicked) and closed, which rolls for an advert; after
#     the others the leave alert is raised and dismissed (Escape, Escape);
#   - after every eighth game, Exit to the lobby, where the rules page, the settings and the
#     free keys are opened and closed in turn, and a new 4-seat table is started;
#   - every advert that shows (the roll's probabilities are set to 100, the rewarded video's to
#     none) is closed as soon as it takes clicks (Escape).
# The keys never run out (the store holds a large count). A quit question raised on the lobby by a
# stray Escape is answered "Stay"; a run in which the game ends anyway (quit or crashed) fails, as
# does one without samples in its last quarter. At the end it prints the RSS every
# 10 minutes and checks that it has levelled off: the highest RSS of the last quarter of the run
# is at most 5 % (and 4 MiB) above the highest of the second quarter.
# Usage: bench/memory_bench.sh [path/to/mirel] [seconds, default 7200] [samples.csv]
set -euo pipefail
MIREL=${1:-build/release/mirel}
DURATION=${2:-7200}
CSV=${3:-}
TMP=$(mktemp -d)
XVFB=""
APP=""
SAMPLER=""
cleanup() {
  [ -n "$SAMPLER" ] && kill "$SAMPLER" 2>/dev/null && wait "$SAMPLER" 2>/dev/null || true
  [ -n "$APP" ] && kill "$APP" 2>/dev/null && wait "$APP" 2>/dev/null || true
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

source "$(dirname "$0")/private_display.sh"

DATA="$TMP/data"
LOG="$TMP/mirel.err"  # the diagnostic lines as they are written
p() { "$MIREL" --data-dir "$DATA" prefs set "$@" >/dev/null; }
p consent_answer accepted
p playgames_notify 1 --int
p chip 100000000
for kv in dxProb=100 compulsoryProb=100 winningProb=-1; do p "${kv%%=*}" "${kv#*=}" --int; done
"$MIREL" --data-dir "$DATA" --table 4 --seed 9 >/dev/null 2>"$LOG" &
APP=$!

WIN=""
for _ in $(seq 200); do
  WIN=$(xdotool search --onlyvisible --name '^Mirel$' 2>/dev/null | head -n1) && [ -n "$WIN" ] && break
  sleep 0.1
done
[ -n "$WIN" ] || { echo "memory_bench: no window" >&2; exit 1; }
xdotool windowfocus --sync "$WIN" 2>/dev/null || true

count() { grep -c "$1" "$LOG" 2>/dev/null || true; }
games() { count "result: advert roll"; }
key() { xdotool key "$@" 2>/dev/null || true; }
# click X Y: the logical canvas point (the window is 1280x720, so window pixels too).
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1 2>/dev/null || true; }
# Closes the adverts up, each once it takes clicks (a few seconds after it shows).
close_adverts() {
  local tries=0
  while [ "$(count ' advert$')" -gt "$(count 'ads: .* closed')" ] && [ $tries -lt 30 ]; do
    key Escape
    sleep 1
    tries=$((tries + 1))
  done
}
# A click or key that missed its pop-up can leave Escape to the lobby, which asks whether to quit:
# the question is answered "Stay" (Escape) so that the session goes on.
stayed=0
stay_if_asked() {
  while [ "$(count "dialog 'Quit Mirel'")" -gt "$stayed" ]; do
    key Escape
    sleep 1
    stayed=$((stayed + 1))
  done
}
# The session is only a measurement while the game runs: one that has ended is a failed run.
still_running() {
  kill -0 "$APP" 2>/dev/null && return 0
  echo "memory_bench: the game ended after $(( SECONDS - START )) s ($(games) games); see its last log lines:" >&2
  tail -n 5 "$LOG" >&2
  exit 1
}
# Plays by keys until one more game has ended (or two minutes have gone by).
play_game() {
  local before deadline
  before=$(games)
  deadline=$((SECONDS + 120))
  while [ "$(games)" -le "$before" ] && [ $SECONDS -lt $deadline ]; do
    close_adverts
    for k in 1 space 2 space 3 space 4 space 5 space 6 space 7 space 8 space t p; do
      key "$k"
      sleep 0.08
    done
  done
}

START=$SECONDS
# The sampler: seconds since the start, RSS in KiB, games so far.
(
  while kill -0 "$APP" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$APP/status" 2>/dev/null || echo 0)
    echo "$((SECONDS - START)) $rss $(games)"
    sleep 30
  done
) > "$TMP/samples" &
SAMPLER=$!

n=0
while [ $((SECONDS - START)) -lt "$DURATION" ]; do
  still_running
  play_game
  sleep 1.5
  close_adverts
  n=$((n + 1))
  if [ $((n % 8)) -eq 0 ]; then
    key Escape  # Exit
    sleep 3
    close_adverts
    click 640 620; sleep 3; key Escape; sleep 1.5; close_adverts   # the rules page
    click 360 620; sleep 2; key Escape; sleep 1.5; close_adverts   # the settings
    click 940 42; sleep 2; key Escape; sleep 1.5; close_adverts    # the free keys
    stay_if_asked
    click 920 420                                                   # a 4-seat table
    sleep 3
    continue
  fi
  key Return  # Continue
  sleep 3
  if [ $((n % 2)) -eq 0 ]; then
    click 1240 40; sleep 2; key Escape; sleep 1.5; close_adverts  # the settings at the table
  else
    key Escape; sleep 2; key Escape; sleep 1                       # the leave alert, dismissed
  fi
  stay_if_asked
done
still_running

kill "$SAMPLER" 2>/dev/null && wait "$SAMPLER" 2>/dev/null || true
SAMPLER=""
[ -n "$CSV" ] && awk 'BEGIN { print "seconds,rss_kib,games" } { print $1 "," $2 "," $3 }' "$TMP/samples" > "$CSV"
echo "memory_bench: $(games) games in $(( (SECONDS - START) / 60 )) minutes"
awk '$1 % 600 < 30 { printf "  %4d min  %6.1f MiB  %4d games\n", $1 / 60, $2 / 1024, $3 }' "$TMP/samples"
awk -v d="$DURATION" '
  $1 >= d / 4 && $1 < d / 2 && $2 > early { early = $2 }
  $1 >= d * 3 / 4 && $2 > late { late = $2 }
  END {
    growth = late - early
    printf "RSS, highest of the second quarter: %.1f MiB; of the last quarter: %.1f MiB (%+.1f MiB)\n", early / 1024, late / 1024, growth / 1024
    ok = early > 0 && late > 0 && growth <= 0.05 * early && growth <= 4096
    print ok ? "memory_bench: levelled off" : "memory_bench: still growing (goal: at most 5 % and 4 MiB)"
    exit !ok
  }' "$TMP/samples"
