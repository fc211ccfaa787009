#!/usr/bin/env bash
# Runs every built fuzz target for SECONDS (default 20) each, from its seed corpus in
# fuzz/corpus/<target>/; new inputs go to build/fuzz/corpus/<target>/ (the repository's seeds
# are never written), findings to build/fuzz/findings/. Exits non-zero on the first finding.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   (build first: cmake --preset fuzz && cmake --build --preset fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
bin=build/fuzz/bin
if [ ! -d "$bin" ]; then
  echo "fuzz: no targets in $bin; build them with: cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$bin"/*; do [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe")"); done
fi
mkdir -p build/fuzz/corpus build/fuzz/findings
for t in "${targets[@]}"; do
  seeds="fuzz/corpus/$t"
  if [ ! -d "$seeds" ]; then
    echo "fuzz: $t has no seed corpus ($seeds)" >&2
    exit 2
  fi
  work="build/fuzz/corpus/$t"
  mkdir -p "$work"
  echo "fuzz: $t for ${seconds}s"
  # A decode or a page that takes seconds is a finding too (-timeout), as is memory past 2 GB.
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$t-" "$work" "$seeds"
done
echo "fuzz: no findings"
