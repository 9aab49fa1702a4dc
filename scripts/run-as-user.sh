#!/usr/bin/env bash
# Runs the tests that touch files, folders and processes (the ctest labels in $LABELS) as an
# unprivileged user, from a checkout in that user's private home folder under a path with
# spaces and Chinese characters. As root: makes the user ($CI_USER, default baseinfo-ci) when
# absent, clones this repository's HEAD there and runs the build and the tests as the user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
user=${CI_USER:-baseinfo-ci}
labels=${LABELS:-^(app|host|exportexcel|tollcharge|shared|records|intf)$}
if [ "$(id -u)" -ne 0 ]; then
  echo "run-as-user: run this as root (it makes the user and runs the tests as that user)" >&2
  exit 1
fi
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
chmod 700 "$home"
base="$home/私有 目录"
rm -rf "$base"
mkdir -p "$base"
git clone -q "$root" "$base/checkout"
chown -R "$user:" "$base"
chmod 700 "$base"
# shellcheck disable=SC2016  # expanded by the user's shell
runuser -u "$user" -- env -C "$base/checkout" JOBS="${JOBS:-$(nproc)}" LABELS="$labels" \
  WERROR="${WERROR:-0}" bash -c '
set -euo pipefail
werror=OFF; [ "$WERROR" = 1 ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBASEINFO_BUILD_TESTS=ON \
  -DBASEINFO_BUILD_BENCH=OFF -DBASEINFO_WERROR=$werror >/dev/null
cmake --build build -j "$JOBS"
pg=$(bash scripts/pg-test-server.sh start)
trap "bash \"$PWD/scripts/pg-test-server.sh\" stop \"$pg\"" EXIT
export QT_QPA_PLATFORM=offscreen BASEINFO_TEST_PG=$(cat "$pg/uri")
cd build && ctest -L "$LABELS" --output-on-failure -j "$JOBS" --timeout 600'
