#!/usr/bin/env bash
# Side-by-side throughput of two builds of `mirel simulate` (say today's main and a change): at 2,
# 3 and 4 seats, runs A and B in turn, RUNS times each, on one core (taskset), and prints the
# median games per second of each, as the program reports it (wall time of the games alone,
# start-up excluded), and the median of the pairwise ratios B/A, which holds up when the
# machine's speed drifts during the run.
# Usage: bench/simulate_vs.sh A B [games] [runs] [cpu]
set -euo pipefail
A=${1:?usage: simulate_vs.sh A B [games] [runs] [cpu]}
B=${2:?usage: simulate_vs.sh A B [games] [runs] [cpu]}
GAMES=${3:-20000}
RUNS=${4:-5}
CPU=${5:-0}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rate() {  # binary seats
  taskset -c "$CPU" "$1" --offline simulate --games "$GAMES" --players "$2" --seed 1 2>/dev/null |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["gamesPerSecond"])'
}
for k in 2 3 4; do
  : > "$TMP/pairs"
  for _ in $(seq "$RUNS"); do
    echo "$(rate "$A" "$k") $(rate "$B" "$k")" >> "$TMP/pairs"
  done
  python3 - "$k" "$GAMES" "$TMP/pairs" <<'PY'
import statistics, sys
k, games, path = sys.argv[1], sys.argv[2], sys.argv[3]
pairs = [tuple(map(float, l.split())) for l in open(path) if l.strip()]
a = statistics.median(p[0] for p in pairs)
b = statistics.median(p[1] for p in pairs)
r = [p[1] / p[0] for p in pairs]
print(f"players {k}: {games} games x {len(pairs)} runs: A {a:,.0f} games/s, B {b:,.0f} games/s, "
      f"B/A median {statistics.median(r):.2f} (min {min(r):.2f}, max {max(r):.2f})")
PY
done
