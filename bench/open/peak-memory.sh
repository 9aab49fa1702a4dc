#!/bin/bash
# Wall time and peak memory of every headless command on documents of 100,000 and 1,000,000
# items (goals at 1M: `get`, `set`, `check` and `list --json` within 3x their floor, growth
# from 100k to 1M at most 11x, at most 400 MB peak for every command), each beside its floor
# in the same run: SQLite's C API reading every column of every row once (bench_full_scan,
# the full-scan floor of every command but `list --json` and `check`),
# `sqlite3 -json` (`list --json`) and `sqlite3` applying the check's filter (`check`).
# The documents are a copy of the sample unit project with the benchmark's items added
# (bench_fill_document), opened once for writing before (`open`); "as made" is the same
# document never opened, which the template merge reorders when a command opens it.
# They are built once and kept in BENCH_CACHE (default: $XDG_CACHE_HOME/baseinfo-bench, or
# ~/.cache/baseinfo-bench), keyed by the checksums of the sample and of the filler's source.
# HOST names another baseinfo-host to measure (an earlier build, for a before and after); the
# window's figures then come from that build's bench/bench_window and bin/ where it has them.
#   bash bench/open/peak-memory.sh [BUILD_DIR] [ITEMS...]      (default items: 100000 1000000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
host=${HOST:-$build/bin/baseinfo-host}
scanner="$build/bench/bench_full_scan"
for tool in "$host" "$build/bench/bench_fill_document" "$scanner" /usr/bin/time sqlite3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# One run of a command line: prints "SECONDS MB" ("failed" when it failed, its message on
# stderr); stdout goes to /dev/null.
run() {
  local rc=0 start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || rc=$?
  end=$(date +%s%N)
  # check exits 7 when items are missing: that is its answer, not a failure
  if [ "$rc" != 0 ] && [ "$rc" != 7 ]; then
    echo "failed ($rc): $* -- $(head -c 300 "$work/err.txt")" >&2
    echo "failed"
    return
  fi
  tail -n 1 "$work/time.txt" | awk -v ns=$((end - start)) '{ printf "%.3f %.0f", ns / 1e9, $1 / 1024 }'
}

declare -A seconds
row() { # name seconds-and-mb floor-name floor-seconds
  local s mb
  read -r s mb <<<"$2"
  if [ "$s" = failed ]; then
    printf '%-44s  failed\n' "$1"
    return
  fi
  seconds[$1]=$s
  if [ -n "${4:-}" ]; then
    printf '%-44s %7.3f s  %6s MB   floor (%s) %6.3f s   %5.1fx\n' "$1" "$s" "$mb" "$3" "$4" \
      "$(awk -v a="$s" -v b="$4" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  else
    printf '%-44s %7.3f s  %6s MB\n' "$1" "$s" "$mb"
  fi
}

for items in "${sizes[@]}"; do
  made=$(bash "$here/../cached-document.sh" "$build" "$items" made)
  opened=$(bash "$here/../cached-document.sh" "$build" "$items" opened)
  cp "$build/bin/Samples/Sample.db" "$work/Small.db"
  echo "-- $items items ($(du -m "$opened" | cut -f1) MB)"
  # The floors read the document once each first, so both sides find it in the page cache.
  cat "$opened" "$made" >/dev/null
  scan=$(run "$scanner" "$opened" | cut -d' ' -f1)
  json=$(run sqlite3 -json "$opened" 'SELECT GroupNo, Code, Name, Content FROM BaseInfo' | cut -d' ' -f1)
  filter=$(run sqlite3 "$opened" "SELECT GroupNo, Code, Name FROM BaseInfo WHERE (Flag & 7) > 0 AND (Content = '' OR Content = '0')" | cut -d' ' -f1)
  printf '%-44s %7.3f s\n' "floor: full scan (C API)" "$scan"
  [ "$items" = "${sizes[0]}" ] && row "get, sample document" "$(run "$host" get "$work/Small.db" YSMC)"
  row "get $items" "$(run "$host" get "$opened" YSMC)" "full scan" "$scan"
  row "get $items, as made" "$(run "$host" get "$made" YSMC)" "full scan" "$scan"
  cp "$opened" "$work/Set.db"
  row "set $items" "$(run "$host" set "$work/Set.db" YSMC 新名称)" "full scan" "$scan"
  rm -f "$work/Set.db"*
  row "check $items" "$(run "$host" check "$opened" 7)" "sqlite3 filter" "$filter"
  row "list $items" "$(run "$host" list "$opened")" "full scan" "$scan"
  row "list --json $items" "$(run "$host" list "$opened" --json)" "sqlite3 -json" "$json"
  row "list --csv $items" "$(run "$host" list "$opened" --csv)" "full scan" "$scan"
  row "template save $items" "$(run "$host" template save "$opened" "$work/t.Data")" "full scan" "$scan"
  row "export $items" "$(run "$host" export "$opened" "$work/t.XLS")" "full scan" "$scan"
  cp "$opened" "$work/Open.db"
  row "open $items" "$(run "$host" open "$work/Open.db")" "full scan" "$scan"
  rm -f "$work/Open.db"*
  row "render $items (page 0)" "$(run "$host" render "$opened" 0 "$work/p.png")"
done
# The window on the largest document (goals at 1M: first paint 1.5 s, a page switch 200 ms,
# the required-item check 100 ms), read-only as `show --read-only` opens it.
# A HOST of another build brings that build's window benchmark and plug-in, where it has them.
window_build=$build
[ -z "${HOST:-}" ] || [ ! -x "$(dirname "$(dirname "$host")")/bench/bench_window" ] ||
  window_build=$(dirname "$(dirname "$host")")
if [ -x "$window_build/bench/bench_window" ]; then
  echo "-- the window, ${sizes[-1]} items ($window_build)"
  "$window_build/bench/bench_window" "$window_build/bin" \
    "$(bash "$here/../cached-document.sh" "$build" "${sizes[-1]}" opened)" 2>&1 |
    grep -v '^QStandardPaths' || echo "bench_window failed"
fi
if [ ${#sizes[@]} -ge 2 ]; then
  small=${sizes[0]} big=${sizes[-1]}
  for c in get set check "list --json"; do
    [ -n "${seconds[$c $big]:-}" ] && [ -n "${seconds[$c $small]:-}" ] || continue
    printf 'growth %s %s -> %s: %.1fx\n' "$c" "$small" "$big" \
      "$(awk -v a="${seconds[$c $big]}" -v b="${seconds[$c $small]}" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  done
fi
