#!/bin/bash
# Prints the path of a benchmark document of ITEMS items, building it only when the cache has
# none made from the same sample and filler source: the sample unit project with the benchmark's
# items added (bench_fill_document), "made" as the filler leaves it, "opened" after one
# `baseinfo-host open` (the template merge's write done). Callers copy it before writing.
# The cache is BENCH_CACHE, else $XDG_CACHE_HOME/baseinfo-bench, else ~/.cache/baseinfo-bench.
#   bash bench/cached-document.sh BUILD_DIR ITEMS made|opened
set -euo pipefail
build=$(realpath "$1")
items=$2
kind=$3
cache=${BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/baseinfo-bench}
mkdir -p "$cache"
here=$(cd "$(dirname "$0")" && pwd)
# What the documents are made of: the sample and the filler's source (not its binary, which
# every link makes anew).
key=$(cat "$build/bin/Samples/Sample.db" "$here/open/FillDocument.cpp" "$here/open/BenchDocument.h" |
  sha1sum | cut -c1-12)
made="$cache/made-$items-$key.db"
opened="$cache/opened-$items-$key.db"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$made" ]; then
  rm -f "$cache"/made-"$items"-*.db* "$cache"/opened-"$items"-*.db*
  cp "$build/bin/Samples/Sample.db" "$made.part"
  "$build/bench/bench_fill_document" "$made.part" "$items" >/dev/null
  mv "$made.part" "$made"
fi
if [ ! -f "$opened" ]; then
  cp "$made" "$opened.part"
  QT_QPA_PLATFORM=offscreen "$build/bin/baseinfo-host" open "$opened.part" >/dev/null 2>&1
  rm -f "$opened.part-wal" "$opened.part-shm"
  mv "$opened.part" "$opened"
fi

[ "$kind" = made ] && echo "$made" || echo "$opened"
