#!/usr/bin/env bash
# Installs what building and running need (install-deps.sh's build profile: it builds the
# program first, so the compilers too), builds the module and the reference host, and runs the
# host on the sample document in build/out/. With a display the module's window opens there
# (closing it saves); without one the host runs the demonstration headless: it prints what the
# module did and what reached the other host modules, and renders every page of the window to
# PNG files in build/out/demo/, on a copy of its own there.
#
# build/out/Sample.db is copied from the built sample only when build/out has none, so the
# edits of the last run stay; delete build/out/Sample.db (or run with FRESH=1) to start again.
# The demonstration never touches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" run
host="$build/bin/baseinfo-host"
samples="$build/bin/Samples"
out="$build/out"
mkdir -p "$out"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ "${FRESH:-0}" = 1 ] || [ ! -e "$out/Sample.db" ]; then
    rm -f "$out"/Sample.db* "$out"/SampleGroup.db*
    cp "$samples/Sample.db" "$samples/SampleGroup.db" "$out/"
    echo "run-main: $out/Sample.db is a fresh copy of the sample"
  else
    echo "run-main: opening $out/Sample.db as the last run left it (FRESH=1 starts again)"
  fi
  exec "$host" show "$out/Sample.db"
fi
export QT_QPA_PLATFORM=offscreen
exec "$host" demo "$samples/Sample.db" --out "$out/demo"
