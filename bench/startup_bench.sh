#!/usr/bin/env bash
# Start-up benchmark: process start to the first drawn frame, headless (the script's first
# command draws and saves a frame, then quits), with peak memory from /usr/bin/time.
# Usage: bench/startup_bench.sh [path/to/mirel] [runs]
set -euo pipefail
MIREL=${1:-build/release/mirel}
RUNS=${2:-10}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
printf 'screenshot %s/first.png\nquit\n' "$TMP" > "$TMP/script.txt"
"$MIREL" --headless --script "$TMP/script.txt" --data-dir "$TMP/data" >/dev/null 2>&1  # warm-up
for _ in $(seq "$RUNS"); do
  /usr/bin/time -f '%e %M' -o "$TMP/t" "$MIREL" --headless --script "$TMP/script.txt" --data-dir "$TMP/data" >/dev/null 2>&1
  cat "$TMP/t"
done | sort -n | awk '{ t[NR]=$1; m[NR]=$2 } END { printf "wall median %.3f s (min %.3f, max %.3f); peak RSS median %.1f MB\n", t[int((NR+1)/2)], t[1], t[NR], m[int((NR+1)/2)]/1024 }'
