#!/bin/bash
# Peak memory of `baseinfo-host get` on a document of 100,000 items (goal: at most 110 MB),
# beside the same command on the sample document. The document is a copy of the sample
# unit project with the benchmark's items added (bench_fill_document); read as made, the
# template merge reorders it in memory, while the same document opened once for writing
# before (`open`) is read as it stands.
#   bash bench/open/peak-memory.sh [BUILD_DIR] [ITEMS]
set -euo pipefail
build=$(realpath "${1:-build}")
items=${2:-100000}
host="$build/bin/baseinfo-host"
fill="$build/bench/bench_fill_document"
for tool in "$host" "$fill" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bin/Samples/Sample.db" "$work/Big.db"
cp "$build/bin/Samples/Sample.db" "$work/Small.db"
"$fill" "$work/Big.db" "$items" >/dev/null
cp "$work/Big.db" "$work/Opened.db"
"$host" open "$work/Opened.db" >/dev/null 2>&1

# Peak resident set (MB) and wall time (s) of one `get`.
measure() {
  /usr/bin/time -v "$host" get "$1" YSMC >/dev/null 2>"$work/time.txt" || {
    cat "$work/time.txt" >&2
    exit 1
  }
  local kb wall
  kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  printf '%-34s peak %6.1f MB   wall %s\n' "$2" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')" "$wall"
}
measure "$work/Small.db" "get, sample document"
measure "$work/Big.db" "get, sample + $items items"
measure "$work/Opened.db" "get, the same opened before"
