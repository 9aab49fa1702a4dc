#!/bin/bash
# Runs every benchmark of the build beside its floor, then every headless command at 100,000
# and 1,000,000 items beside its floor (peak-memory.sh); each output also lands in
# BUILD_DIR/bench/results/. The documents of 100,000 and 1,000,000 items are built once and
# kept in BENCH_CACHE (default $XDG_CACHE_HOME/baseinfo-bench, else ~/.cache/baseinfo-bench).
#   bash bench/run-all.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
results="$build/bench/results"
mkdir -p "$results"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
shopt -s nullglob
for bench in "$build"/bench/*_bench "$build"/bench/bench_*; do
  name=$(basename "$bench")
  # The tools of peak-memory.sh, which runs them itself.
  case "$name" in bench_fill_document | bench_full_scan | bench_window) continue ;; esac
  [ -x "$bench" ] || continue
  echo "== $name"
  "$bench" --benchmark_out="$results/$name.json" --benchmark_out_format=json 2>&1 |
    grep -v '^QStandardPaths' | tee "$results/$name.txt"
done
echo "== headless commands at 100,000 and 1,000,000 items"
bash "$here/open/peak-memory.sh" "$build" | tee "$results/peak-memory.txt"
