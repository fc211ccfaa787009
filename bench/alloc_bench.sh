#!/usr/bin/env bash
# Heap allocations per game of `mirel simulate`, after the first game, at 2, 3 and 4 seats. The
# counting library (bench/alloc_count.cpp, loaded with LD_PRELOAD) counts every allocation of the
# process; a run of 1 game and a run of 1+N games at the same seed differ by N games played at a
# table already set up, so start-up, the first table and the exit cancel out.
# Usage: bench/alloc_bench.sh [path/to/mirel] [games] [path/to/libmirel_alloc_count.so]
set -euo pipefail
MIREL=${1:-build/release/mirel}
GAMES=${2:-200}
LIB=${3:-build/release/bench/libmirel_alloc_count.so}
[ -f "$LIB" ] || { echo "no counting library at $LIB (build the release preset)" >&2; exit 2; }
LIB=$(cd "$(dirname "$LIB")" && pwd)/$(basename "$LIB")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
count() {  # seats games
  MIREL_ALLOC_COUNT_FILE="$TMP/count" LD_PRELOAD="$LIB" \
    "$MIREL" --offline simulate --games "$2" --players "$1" --seed 1 >/dev/null 2>&1
  cat "$TMP/count"
}
for k in 2 3 4; do
  one=$(count "$k" 1)
  many=$(count "$k" $((GAMES + 1)))
  echo "players $k: $(( (many - one) / GAMES )) allocations per game after the first ($GAMES games; $one for start-up and the first game)"
done
