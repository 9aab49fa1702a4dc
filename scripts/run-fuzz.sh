#!/usr/bin/env bash
# Runs every fuzz target for $1 seconds (default 60) from its committed corpus, side by side,
# and fails when any finds something (the input is left in its build folder, named there).
#   scripts/run-fuzz.sh [seconds]
# FUZZ_GROW=1 merges what the runs found into the committed corpora (tools/fuzz/grow-corpus.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${FUZZ_OUT:-$root/build-fuzz}
mkdir -p "$out"
declare -A pids
run() {
  local name=$1
  shift
  "$@" >"$out/$name.log" 2>&1 &
  pids[$name]=$!
}
run rtf env FUZZ_BUILD_DIR="$out" bash "$root/tools/fuzz/run-rtf-fuzz.sh" "$seconds"
run template env FUZZ_BUILD_DIR="$out/template" bash "$root/tools/fuzz/records/run-template-fuzz.sh" "$seconds"
for t in ini toll newjson condition docname datatool; do
  run "$t" env FUZZ_BUILD_DIR="$out/$t" bash "$root/tools/fuzz/run-fuzz.sh" "$t" "$seconds"
done
failed=0
for name in "${!pids[@]}"; do
  if wait "${pids[$name]}"; then
    echo "run-fuzz: $name: nothing found in $seconds s"
  else
    echo "run-fuzz: $name FAILED (see $out/$name.log):"
    grep -E "ERROR|SUMMARY|error:|Test unit written" "$out/$name.log" | head -5
    failed=1
  fi
done
exit $failed
