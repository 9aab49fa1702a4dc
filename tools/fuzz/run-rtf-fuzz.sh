#!/usr/bin/env bash
# Fuzzes the RTF reader with libFuzzer (clang from Debian) for a bounded time.
#   tools/fuzz/run-rtf-fuzz.sh [seconds]      default 60
#   RTF_FUZZ_GROW=1 tools/fuzz/run-rtf-fuzz.sh [seconds]
#                                             also merges what the run found that reaches
#                                             new code into tools/fuzz/corpus/rtf/ (inputs
#                                             up to 2 KB)
#   FUZZ_RUNS=N tools/fuzz/run-rtf-fuzz.sh    the same N inputs every time (the CI smoke
#                                             run; see run-amount.sh)
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ (FUZZ_BUILD_DIR
# names another folder), with $CXX when set, else clang; seeds the run with the hostile-input
# corpus of the tests and the fuzzer's own corpus, and stops at the first finding; a crashing
# input is left as build-fuzz/rtf/crash-* (add it to tests/platform/richedit/corpus/).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}/rtf"
. "$root/tools/fuzz/run-amount.sh"

cxx="${CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
  echo "run-rtf-fuzz: clang++ not found (scripts/install-deps.sh test installs clang-14)" >&2
  exit 1
fi
src="$root/platform/richedit"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -o "$out/rtf_fuzz" "$root/tools/fuzz/rtf_fuzz.cpp" \
  "$src/RtfReader.cpp" "$src/RtfWriter.cpp" "$src/RtfDocument.cpp" "$src/Codepage.cpp"

cp -n "$root"/tests/platform/richedit/corpus/* "$corpus/" 2>/dev/null || true
cp -n "$root"/tools/fuzz/corpus/rtf/* "$corpus/" 2>/dev/null || true
cd "$out"
# -timeout flags a single input that takes longer than 10 s as a hang.
"${launch[@]}" ./rtf_fuzz "${amount[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$root/tools/fuzz/rtf.dict" "$corpus"
if [ "${RTF_FUZZ_GROW:-0}" = 1 ]; then
  ./rtf_fuzz -merge=1 -max_len=2048 "$root/tools/fuzz/corpus/rtf" "$corpus"
fi
