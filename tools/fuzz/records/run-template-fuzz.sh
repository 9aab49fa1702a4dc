#!/usr/bin/env bash
# Fuzzes the template-file reader with libFuzzer (Debian's clang-14) for a bounded time.
#   tools/fuzz/records/run-template-fuzz.sh [seconds]   (default 60)
#   FUZZ_RUNS=N tools/fuzz/records/run-template-fuzz.sh
#       the same N inputs every time (the CI smoke run; see ../run-amount.sh)
# Builds into build-fuzz-records/ (FUZZ_BUILD_DIR names another folder) with AddressSanitizer
# and UndefinedBehaviorSanitizer, with $CXX when set, else clang; the seed corpus is
# tools/fuzz/records/corpus (new inputs go to the build folder, not there).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
seconds="${1:-60}"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz-records}"
. "$root/tools/fuzz/run-amount.sh"
cxx="${CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
  echo "run-template-fuzz: clang++ not found (scripts/install-deps.sh test installs clang-14)" >&2
  exit 1
fi

sources=("$here/template_fuzz.cpp" "$root/records/TemplateFile.cpp")
while IFS= read -r f; do sources+=("$f"); done < <(find "$root/host" -name '*.cpp' | sort)

# The host runtime reaches PostgreSQL through libpq, whose header Debian keeps in its own folder.
pq_cflags="$(pkg-config --cflags libpq 2>/dev/null || echo "-I$(pg_config --includedir)")"
pq_libs="$(pkg-config --libs libpq 2>/dev/null || echo -lpq)"
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $pq_cflags "${sources[@]}" -lsqlite3 $pq_libs -lpthread -ldl -o "$out/template_fuzz"

cp -n "$here"/corpus/* "$corpus/" 2>/dev/null || true
# rss and malloc limits catch a reader that allocates what a file claims.
"${launch[@]}" "$out/template_fuzz" "${amount[@]}" -max_len=4096 -rss_limit_mb=512 \
  -malloc_limit_mb=64 -timeout=5 -artifact_prefix="$out/" "$corpus"
