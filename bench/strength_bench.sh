#!/usr/bin/env bash
# Strength of the Strong robot: at 2, 3 and 4 seats, N seeded games with seat 0 Strong and the
# other seats Classic (`--robots mixed`), against the same seeds with every seat Classic. Reports
# seat 0's win rate (the goal at 2 seats: at least 60 %) and how often it is the last one holding
# cards (the goal at 3 and 4 seats: at most half as often as the Classic seat 0), each with its
# 95 % interval; then the decision times with the window's budget (50 ms of processor time).
# The games are split into SHARDS processes with seeds SEED, SEED+1, ...
# Usage: bench/strength_bench.sh [path/to/mirel] [games] [shards] [timing games]
set -euo pipefail
MIREL=${1:-build/release/mirel}
GAMES=${2:-10000}
SHARDS=${3:-8}
TIMING=${4:-100}
SEED=${SEED:-1}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

run_shards() {  # players robots extra-args...
  local k=$1 robots=$2
  shift 2
  local per=$(( (GAMES + SHARDS - 1) / SHARDS ))
  local left=$GAMES pids=()
  for ((s = 0; s < SHARDS && left > 0; s++)); do
    local n=$(( left < per ? left : per ))
    left=$(( left - n ))
    "$MIREL" --offline simulate --games "$n" --players "$k" --seed $((SEED + s)) --robots "$robots" "$@" \
      > "$TMP/$k-$robots-$s.json" 2>/dev/null &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

for k in 2 3 4; do
  run_shards "$k" classic
  start=$(date +%s)
  run_shards "$k" mixed
  echo "players $k: mixed run took $(( $(date +%s) - start )) s"
done

python3 - "$TMP" "$GAMES" <<'EOF'
import glob, json, math, sys
tmp, games = sys.argv[1], int(sys.argv[2])
def wilson(k, n, z=1.959963984540054):
    p = k / n; d = 1 + z * z / n
    c = (p + z * z / (2 * n)) / d
    h = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return p, max(0, c - h), min(1, c + h)
def seat0(k, robots):
    wins = losses = n = 0
    for f in glob.glob(f"{tmp}/{k}-{robots}-*.json"):
        d = json.load(open(f))
        wins += d["wins"][0]; losses += d["losses"][0]; n += d["games"]
    return wins, losses, n
fmt = lambda t: f"{100*t[0]:.1f} % [{100*t[1]:.1f}, {100*t[2]:.1f}]"
for k in (2, 3, 4):
    cw, cl, cn = seat0(k, "classic")
    sw, sl, sn = seat0(k, "mixed")
    line = f"players {k}, {sn} games: seat 0 wins  Strong {fmt(wilson(sw, sn))}  Classic {fmt(wilson(cw, cn))}"
    line += f"\n           seat 0 last  Strong {fmt(wilson(sl, sn))}  Classic {fmt(wilson(cl, cn))}"
    if k == 2:
        line += f"\n           goal: Strong wins >= 60 %: {'met' if sw / sn >= 0.6 else 'NOT met'}"
    else:
        ratio = (sl / sn) / (cl / cn) if cl else float("inf")
        line += f"\n           goal: Strong last <= half of Classic (ratio {ratio:.2f}): {'met' if ratio <= 0.5 else 'NOT met'}"
    print(line)
    t = json.load(open(f"{tmp}/{k}-mixed-0.json"))["strongDecisions"]
    print(f"           fixed {t['budget']['worlds']} deals a decision (one shard, {t['searched']} decisions): processor ms"
          f" median {t['cpuMsMedian']:.2f} p99 {t['cpuMsP99']:.2f} max {t['cpuMsMax']:.2f}")
EOF

# Decision times as in the window: a processor-time budget of 50 ms a decision.
for k in 2 3 4; do
  "$MIREL" --offline simulate --games "$TIMING" --players "$k" --seed "$SEED" --robots mixed --think-ms 50 \
    > "$TMP/time-$k.json" 2>/dev/null &
done
wait
for k in 2 3 4; do
  python3 - "$TMP/time-$k.json" "$k" <<'EOF'
import json, sys
d = json.load(open(sys.argv[1])); s = d["strongDecisions"]
print(f"players {sys.argv[2]}, 50 ms budget: {s['searched']} decisions, processor ms median {s['cpuMsMedian']:.1f} "
      f"p99 {s['cpuMsP99']:.1f} max {s['cpuMsMax']:.1f}; elapsed ms median {s['wallMsMedian']:.1f} p99 {s['wallMsP99']:.1f}; "
      f"deals median {s['worldsMedian']}; seat 0 won {d['wins'][0]} of {d['games']}, last {d['losses'][0]}")
EOF
done
