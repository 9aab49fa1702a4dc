#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR), with $JOBS jobs (default:
# one per processor).
#   build.sh run    the module, the reference host and the sample installation only
#   build.sh test   everything, with the tests and the benchmarks (default)
# It installs what is missing first: for run the packages of install-deps.sh's build profile
# (running's and the compilers), for test those of its test profile.
# WERROR=1 fails the build on any compiler warning (as CI builds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
profile=${1:-test}
deps=$profile
[ "$profile" = run ] && deps=build
bash "$root/scripts/install-deps.sh" "$deps"
with_tests=ON
[ "$profile" = run ] && with_tests=OFF
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBASEINFO_BUILD_TESTS=$with_tests -DBASEINFO_BUILD_BENCH=$with_tests \
  -DBASEINFO_WERROR="$([ "${WERROR:-0}" = 1 ] && echo ON || echo OFF)"
cmake --build "$build" -j "${JOBS:-$(nproc)}"
