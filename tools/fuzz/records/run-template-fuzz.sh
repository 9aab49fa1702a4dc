#!/usr/bin/env bash
# Fuzzes the template-file reader with libFuzzer (Debian's clang-14) for a bounded time.
#   tools/fuzz/records/run-template-fuzz.sh [seconds]   (default 60)
# Builds into build-fuzz-records/ with AddressSanitizer and UndefinedBehaviorSanitizer; the
# seed corpus is tools/fuzz/records/corpus (new inputs go to the build folder, not there).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
seconds="${1:-60}"
out="$root/build-fuzz-records"
mkdir -p "$out/corpus"
cxx="${CXX:-clang++-14}"

sources=("$here/template_fuzz.cpp" "$root/records/TemplateFile.cpp")
while IFS= read -r f; do sources+=("$f"); done < <(find "$root/host" -name '*.cpp' | sort)

"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" -lsqlite3 -ldl -o "$out/template_fuzz"

cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
# rss and malloc limits catch a reader that allocates what a file claims.
"$out/template_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=512 \
  -malloc_limit_mb=64 -timeout=5 -artifact_prefix="$out/" "$out/corpus"
