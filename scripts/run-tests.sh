#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds everything and runs the whole test
# suite, then builds and tests the Qt-free core on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
core=${CORE_BUILD_DIR:-$root/build-core}
python3 "$root/scripts/test_check_layers.py"
python3 "$root/scripts/check-layers.py" "$root"
bash "$root/scripts/build.sh" test
export QT_QPA_PLATFORM=offscreen
# A throwaway database server for the server-store tests, gone again however the run ends.
pg=$(bash "$root/scripts/pg-test-server.sh" start)
trap 'bash "$root/scripts/pg-test-server.sh" stop "$pg"' EXIT
export BASEINFO_TEST_PG=$(cat "$pg/uri")
(cd "$build" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600)

# The core without Qt: host/, shared/, intf/ (without the form), records/, the toll library,
# the template tool and their tests. The configuration itself refuses any target that links
# Qt; the generated build must not name a Qt include folder or define either.
cmake -S "$root" -B "$core" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBASEINFO_WITH_QT=OFF -DBASEINFO_BUILD_BENCH=OFF \
  -DBASEINFO_WERROR="$([ "${WERROR:-0}" = 1 ] && echo ON || echo OFF)"
if grep -Eiq -- '-I[^ ]*qt[0-9]|-isystem [^ ]*qt[0-9]|-DQT_' "$core/build.ninja"; then
  echo "run-tests: the Qt-free core build names Qt:" >&2
  grep -Eio -- '(-I|-isystem )[^ ]*qt[0-9][^ ]*|-DQT_[A-Z_]*' "$core/build.ninja" | sort -u >&2
  exit 1
fi
cmake --build "$core" -j "${JOBS:-$(nproc)}"
(cd "$core" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600)
