#!/usr/bin/env bash
# Strength of the Strong robot against each opponent rule, at 2, 3 and 4 seats. For every
# opponent (classic, cautious, previous: docs/simulate.md) two paired runs on the same deals
# (`--paired`): seat 0 Strong against robots of that rule, and seat 0 playing that rule itself.
# Reports seat 0's outright wins, draws and losses (last place) apart, each with its 95 % Wilson
# interval, for both runs; then the goals:
#   2 seats: outright wins >= 90 % against classic, >= 85 % against cautious, > 50 % against
#            previous;
#   3 and 4 seats: Strong last at most 1/4 as often as the opponent's rule in the same seat on
#            the same deals (classic, cautious), and less often than the previous Strong;
# and the decision times: processor ms per decision with the fixed number of deals, and with
# the window's budget (`--think-ms 50`, which every seat spends in full), seat 0 and the robots
# apart (goal: p99 <= 50 ms).
# The games are split into SHARDS processes with seeds SEED, SEED+1, ..., pinned by taskset to
# CPUS (at most six cores: others share the machine).
# Usage: bench/strength_bench.sh [path/to/mirel] [games] [shards] [timing games]
#   env: SEED (1), CPUS (2-7), SEATS ("2 3 4"), OPPONENTS ("classic cautious previous"),
#        WORLDS (the configuration's simulationWorlds when empty), RULES (house rules for every
#        game, as `simulate --rules` takes them: "passing-on", "deck-24", ...; empty: standard)
set -euo pipefail
MIREL=${1:-build/release/mirel}
GAMES=${2:-2000}
SHARDS=${3:-6}
TIMING=${4:-40}
SEED=${SEED:-1}
CPUS=${CPUS:-2-7}
SEATS=${SEATS:-2 3 4}
OPPONENTS=${OPPONENTS:-classic cautious previous}
WORLDS=${WORLDS:-}
RULES=${RULES:-}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
worlds_arg=()
[[ -n "$WORLDS" ]] && worlds_arg=(--worlds "$WORLDS")
[[ -n "$RULES" ]] && worlds_arg+=(--rules "$RULES")

run_shards() {  # tag players args...
  local tag=$1 k=$2
  shift 2
  local per=$(( (GAMES + SHARDS - 1) / SHARDS ))
  local left=$GAMES pids=()
  for ((s = 0; s < SHARDS && left > 0; s++)); do
    local n=$(( left < per ? left : per ))
    left=$(( left - n ))
    taskset -c "$CPUS" "$MIREL" --offline simulate --games "$n" --players "$k" --seed $((SEED + s)) \
      --paired "${worlds_arg[@]}" "$@" > "$TMP/$tag-$k-$s.json" 2>/dev/null &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

echo "settings: $MIREL ($(git rev-parse --short HEAD 2>/dev/null || echo '?')), $GAMES games a run in $SHARDS shards," \
     "seeds $SEED..$((SEED + SHARDS - 1)), paired deals, worlds ${WORLDS:-from config/mirel.json}, cpus $CPUS," \
     "house rules ${RULES:-standard}"
for k in $SEATS; do
  for opp in $OPPONENTS; do
    start=$(date +%s)
    run_shards "strong-$opp" "$k" --opponents "$opp"
    run_shards "base-$opp" "$k" --opponents "$opp" --seat0 "$opp"
    echo "players $k against $opp: $(( $(date +%s) - start )) s"
  done
done

python3 - "$TMP" "$SEATS" "$OPPONENTS" <<'EOF'
import glob, json, math, sys
tmp, seats, opponents = sys.argv[1], [int(k) for k in sys.argv[2].split()], sys.argv[3].split()
def wilson(k, n, z=1.959963984540054):
    if n == 0: return 0, 0, 0
    p = k / n; d = 1 + z * z / n
    c = (p + z * z / (2 * n)) / d
    h = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return p, max(0, c - h), min(1, c + h)
def seat0(tag, k):
    t = dict(n=0, won=0, drawn=0, lost=0, p99=0.0, med=0.0, worlds=None)
    for f in glob.glob(f"{tmp}/{tag}-{k}-*.json"):
        d = json.load(open(f))
        t["n"] += d["games"]; t["won"] += d["outrightWins"][0]; t["drawn"] += d["draws"]; t["lost"] += d["losses"][0]
        s = d.get("strongDecisions", {}).get("seat0")
        if s and s["searched"]:
            t["p99"] = max(t["p99"], s["cpuMsP99"]); t["med"] = max(t["med"], s["cpuMsMedian"])
            t["worlds"] = s["budget"].get("worlds")
    return t
fmt = lambda k, n: "{:5.1f} % [{:5.1f}, {:5.1f}]".format(*(100 * x for x in wilson(k, n)))
ok = True
for k in seats:
    for opp in opponents:
        s, b = seat0(f"strong-{opp}", k), seat0(f"base-{opp}", k)
        n = s["n"]
        print(f"players {k}, against {opp}, {n} paired games:")
        for name, t in (("Strong", s), (opp, b)):
            print(f"  seat 0 {name:9} won {fmt(t['won'], t['n'])}  drawn {fmt(t['drawn'], t['n'])}  last {fmt(t['lost'], t['n'])}")
        if k == 2:
            goal = {"classic": 0.90, "cautious": 0.85, "previous": 0.5}.get(opp)
            if goal is None: continue
            rate = s["won"] / n
            met = rate > goal if opp == "previous" else rate >= goal
            print(f"  goal: Strong outright wins {'>' if opp == 'previous' else '>='} {100 * goal:.0f} %: {'met' if met else 'NOT met'} ({100 * rate:.1f} %)")
        else:
            limit = 1.0 if opp == "previous" else 0.25
            ratio = (s["lost"] / n) / (b["lost"] / b["n"]) if b["lost"] else float("inf")
            met = ratio < limit if opp == "previous" else ratio <= limit
            print(f"  goal: Strong last {'<' if opp == 'previous' else '<='} {limit:g} x {opp}'s rate: {'met' if met else 'NOT met'} (ratio {ratio:.3f})")
        ok = ok and met
        print(f"  Strong's decisions, {s['worlds']} deals each: processor ms median {s['med']:.2f} p99 {s['p99']:.2f} (slowest shard)")
print("all goals met" if ok else "some goals NOT met")
EOF

# Decision times as in the window: 50 ms of processor time a decision, spent in full by every seat.
for k in $SEATS; do
  taskset -c "$CPUS" "$MIREL" --offline simulate --games "$TIMING" --players "$k" --seed "$SEED" --opponents strong \
    --think-ms 50 ${RULES:+--rules "$RULES"} > "$TMP/time-$k.json" 2>/dev/null &
done
wait
for k in $SEATS; do
  python3 - "$TMP/time-$k.json" "$k" <<'EOF'
import json, sys
d = json.load(open(sys.argv[1]))["strongDecisions"]
for who in ("seat0", "robots"):
    s = d[who]
    print(f"players {sys.argv[2]}, 50 ms budget, {who:6}: {s['searched']} decisions, processor ms median {s['cpuMsMedian']:.1f} "
          f"p99 {s['cpuMsP99']:.1f} max {s['cpuMsMax']:.1f}; elapsed ms p99 {s['wallMsP99']:.1f}; deals median {s['worldsMedian']} "
          f"min {s['worldsMin']}; solved {s['solved']}")
EOF
done
