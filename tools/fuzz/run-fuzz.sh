#!/usr/bin/env bash
# Fuzzes one reader of outside input with libFuzzer (Debian's clang-14) for a bounded time.
#   tools/fuzz/run-fuzz.sh TARGET [seconds]      default 60
#   FUZZ_RUNS=N tools/fuzz/run-fuzz.sh TARGET    the same N inputs every time (the smoke test
#                                                of the suite; see run-amount.sh)
#   FUZZ_GROW=1 tools/fuzz/run-fuzz.sh TARGET    also merges what the run found that reaches
#                                                new code into the committed corpus
# TARGET: ini (ModIndex.INI and the other INI files), toll (the toll data file), newjson (the
# JSON description of `new`), condition (the server store's condition check), docname (the
# server document names), datatool (the .Data template text of tools/datatool).
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/TARGET
# (FUZZ_BUILD_DIR names another folder), with $CXX when set, else clang. The run starts from
# tools/fuzz/corpus/TARGET, where the inputs that once crashed stay as regression cases; it
# stops at the first finding and leaves the input as build-fuzz/TARGET/crash-*.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="${1:?usage: run-fuzz.sh ini|toll|newjson|condition|docname|datatool [seconds]}"
seconds="${2:-60}"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz/$target}"
mkdir -p "$out"
. "$here/run-amount.sh"
cxx="${CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
  echo "run-fuzz: clang++ not found (scripts/install-deps.sh test installs clang-14)" >&2
  exit 1
fi

host_sources() { find "$root/host" -name '*.cpp' | sort; }
pq_cflags="$(pkg-config --cflags libpq 2>/dev/null || echo "-I$(pg_config --includedir)")"
pq_libs="$(pkg-config --libs libpq 2>/dev/null || echo -lpq)"
host_libs="-lsqlite3 $pq_libs -lcrypt -lpthread -ldl"
cflags=()
libs=""
case "$target" in
  ini | docname)
    mapfile -t sources < <(host_sources)
    cflags=($pq_cflags)
    libs="$host_libs"
    ;;
  condition)
    sources=("$root/host/postgres/Condition.cpp")
    ;;
  toll)
    sources=("$root/tollcharge/TollChargeEditor.cpp")
    ;;
  datatool)
    mapfile -t sources < <(host_sources)
    sources+=("$root/tools/datatool/TemplateText.cpp")
    cflags=($pq_cflags)
    libs="$host_libs"
    ;;
  newjson)
    sources=("$root/app/DocumentSource.cpp" "$root/app/JsonScan.cpp")
    cflags=(-fPIC $(pkg-config --cflags Qt6Core))
    libs="$(pkg-config --libs Qt6Core)"
    ;;
  *)
    echo "run-fuzz: no target $target" >&2
    exit 1
    ;;
esac
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${cflags[@]}" "$here/targets/${target}_fuzz.cpp" "${sources[@]}" $libs \
  -o "$out/${target}_fuzz"

seeds="$here/corpus/$target"
cp -n "$seeds"/* "$corpus/" 2>/dev/null || true
# rss and malloc limits catch a reader that allocates what its input merely claims.
"${launch[@]}" "$out/${target}_fuzz" "${amount[@]}" -max_len=8192 -rss_limit_mb=1024 \
  -malloc_limit_mb=256 -timeout=10 -artifact_prefix="$out/" "$corpus"
if [ "${FUZZ_GROW:-0}" = 1 ]; then
  "$out/${target}_fuzz" -merge=1 -max_len=4096 "$seeds" "$corpus"
fi
