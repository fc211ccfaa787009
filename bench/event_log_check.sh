#!/usr/bin/env bash
# A change that only makes the engine cheaper must not change what happens: the event log
# (`--log`) of a seeded simulation, and its statistics apart from the timing, must be the same
# byte for byte for two builds, at 2, 3 and 4 seats. Exits non-zero on the first difference.
# Usage: bench/event_log_check.sh A B [games] [seed]
set -euo pipefail
A=${1:?usage: event_log_check.sh A B [games] [seed]}
B=${2:?usage: event_log_check.sh A B [games] [seed]}
GAMES=${3:-2000}
SEED=${4:-1}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
run() {  # binary seats tag
  "$1" --offline simulate --games "$GAMES" --players "$2" --seed "$SEED" \
    --log "$TMP/$3.jsonl" 2>/dev/null |
    python3 -c 'import json,sys; d=json.load(sys.stdin); [d.pop(k) for k in ("wallSeconds","gamesPerSecond")]; print(json.dumps(d))' \
    > "$TMP/$3.stats"
}
status=0
for k in 2 3 4; do
  run "$A" "$k" a
  run "$B" "$k" b
  lines=$(wc -l < "$TMP/a.jsonl")
  if cmp -s "$TMP/a.jsonl" "$TMP/b.jsonl" && cmp -s "$TMP/a.stats" "$TMP/b.stats"; then
    echo "players $k: identical ($GAMES games, seed $SEED, $lines events, $(sha256sum < "$TMP/a.jsonl" | cut -c1-16))"
  else
    echo "players $k: DIFFERENT"
    cmp "$TMP/a.jsonl" "$TMP/b.jsonl" || true
    diff "$TMP/a.stats" "$TMP/b.stats" || true
    status=1
  fi
done
exit $status
