#!/bin/bash
# Runs every benchmark of the build beside its floor, then the peak-memory measurement;
# each benchmark's output also lands in BUILD_DIR/bench/results/.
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
  [ "$name" = bench_fill_document ] && continue
  [ -x "$bench" ] || continue
  echo "== $name"
  "$bench" --benchmark_out="$results/$name.json" --benchmark_out_format=json 2>&1 |
    grep -v '^QStandardPaths' | tee "$results/$name.txt"
done
echo "== peak memory"
bash "$here/open/peak-memory.sh" "$build" | tee "$results/peak-memory.txt"
