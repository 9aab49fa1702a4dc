#!/usr/bin/env bash
# Grows the committed seed corpora: fuzzes each target for $1 seconds (default 600) and merges
# what reaches new code into tools/fuzz/corpus/TARGET (rtf: tools/fuzz/corpus/rtf). Commit the
# corpora afterwards; an input that crashed is fixed first and then kept there as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
FUZZ_GROW=1 RTF_FUZZ_GROW=1 bash "$root/scripts/run-fuzz.sh" "${1:-600}"
