#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the reference host on the
# sample document. With a display the window opens; without one the host runs
# headless and renders every page to PNG files under build/out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
host="$build/bin/baseinfo-host"
sample="$build/bin/Samples/Sample.db"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$host" open "$sample"
fi
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/out"
exec "$host" demo "$sample" --out "$build/out"
