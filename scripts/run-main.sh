#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the reference host on the sample
# document. With a display the module's window opens on a copy of the sample (close it to
# end); without one the host runs the demonstration headless: it prints what the module
# did and what reached the other host modules, and renders every page of the window to
# PNG files under build/out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
host="$build/bin/baseinfo-host"
samples="$build/bin/Samples"
mkdir -p "$build/out"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cp -f "$samples/Sample.db" "$samples/SampleGroup.db" "$build/out/"
  exec "$host" show "$build/out/Sample.db"
fi
export QT_QPA_PLATFORM=offscreen
exec "$host" demo "$samples/Sample.db" --out "$build/out"
