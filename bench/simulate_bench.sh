#!/usr/bin/env bash
# Whole-app game throughput: `mirel simulate` at 2, 3 and 4 seats (games per second, as the
# program reports it), and peak memory after 100 and after N games (it should stay flat).
# Runs with the network as the machine has it, so adverts are shown and closed as in play.
# Any failed run stops the benchmark with its exit code and the end of its error output.
# Usage: bench/simulate_bench.sh [path/to/mirel] [games]
set -euo pipefail
MIREL=${1:-build/release/mirel}
GAMES=${2:-10000}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# simulate PLAYERS GAMES: runs one simulation into $TMP/out, its peak RSS into $TMP/rss.
simulate() {
  local rc=0
  /usr/bin/time -f '%M' -o "$TMP/rss" "$MIREL" simulate --games "$2" --players "$1" --seed 1 \
    > "$TMP/out" 2> "$TMP/err" || rc=$?
  if [ "$rc" -ne 0 ] || ! python3 -c "import json,sys; json.load(open(sys.argv[1]))['gamesPerSecond']" "$TMP/out" 2>/dev/null; then
    echo "simulate_bench: FAILED: $MIREL simulate --games $2 --players $1 --seed 1 (exit $rc)" >&2
    tail -n 20 "$TMP/err" >&2
    exit 1
  fi
}

for k in 2 3 4; do
  simulate "$k" "$GAMES"
  rate=$(python3 -c "import json,sys; print(round(json.load(open(sys.argv[1]))['gamesPerSecond']))" "$TMP/out")
  echo "players $k: $GAMES games, $rate games/s, peak RSS $(( $(tail -n 1 "$TMP/rss") / 1024 )) MB"
done
simulate 4 100
echo "players 4: 100 games, peak RSS $(( $(tail -n 1 "$TMP/rss") / 1024 )) MB"
