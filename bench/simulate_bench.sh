#!/usr/bin/env bash
# Whole-app game throughput: `mirel simulate` at 2, 3 and 4 seats (games per second, as the
# program reports it), and peak memory after 100 and after N games (it should stay flat).
# Usage: bench/simulate_bench.sh [path/to/mirel] [games]
set -euo pipefail
MIREL=${1:-build/release/mirel}
GAMES=${2:-10000}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
for k in 2 3 4; do
  /usr/bin/time -f '%M' -o "$TMP/rss" "$MIREL" --offline simulate --games "$GAMES" --players "$k" --seed 1 > "$TMP/out" 2>/dev/null
  rate=$(python3 -c "import json,sys; print(round(json.load(open('$TMP/out'))['gamesPerSecond']))")
  echo "players $k: $GAMES games, $rate games/s, peak RSS $(( $(cat "$TMP/rss") / 1024 )) MB"
done
/usr/bin/time -f '%M' -o "$TMP/rss" "$MIREL" --offline simulate --games 100 --players 4 --seed 1 > /dev/null 2>&1
echo "players 4: 100 games, peak RSS $(( $(cat "$TMP/rss") / 1024 )) MB"
