#!/usr/bin/env bash
# Builds a Debug copy with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there, the server-store tests against a throwaway
# PostgreSQL server and the fuzz scripts' short runs among them. Leak reports are off: Qt and
# fontconfig keep caches for the life of the process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-asan}
bash "$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBASEINFO_BUILD_BENCH=OFF \
  -DBASEINFO_SANITIZE=ON -DBASEINFO_WERROR="$([ "${WERROR:-0}" = 1 ] && echo ON || echo OFF)"
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --build "$build" -j "${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
pg=$(bash "$root/scripts/pg-test-server.sh" start)
trap 'bash "$root/scripts/pg-test-server.sh" stop "$pg"' EXIT
export BASEINFO_TEST_PG=$(cat "$pg/uri")
cd "$build"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
