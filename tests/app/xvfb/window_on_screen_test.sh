#!/usr/bin/env bash
# The window stands where it was designed (424, 90) on a screen wide enough for it, and is
# moved only as far as keeps it whole on a smaller one, as a person starting `show` on a
# laptop's 1280x800 or 1024x768 screen meets it.
# Usage: window_on_screen_test.sh BIN-DIR. Fails, naming it, without Xvfb or xdotool.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"
cp "$bin/Samples/Sample.db" "$work/Sample.db"

failed=0
# Screen, then where the window's left and top edges must be.
for case in "1600x1000 424 90" "1280x800 264 90" "1024x768 8 74"; do
  read -r screen left top <<<"$case"
  start_xvfb "$screen"
  QT_QPA_PLATFORM=xcb LANG=zh_CN.UTF-8 "$bin/baseinfo-host" show --read-only "$work/Sample.db" \
    >"$work/host.out" 2>&1 &
  host_pid=$!
  wid=""
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --class baseinfo-host 2>/dev/null); do
      [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == 基本信息* ]] && wid=$w
    done
    [ -n "$wid" ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$wid" ] || { echo "the window did not appear on $screen"; cat "$work/host.out"; exit 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  width=${screen%x*}
  height=${screen#*x}
  echo "$screen: window at $X,$Y, ${WIDTH}x${HEIGHT}"
  if [ "$X" -ne "$left" ] || [ "$Y" -ne "$top" ] || [ $((X + WIDTH)) -gt "$width" ] || [ $((Y + HEIGHT)) -gt "$height" ]; then
    echo "FAIL on $screen: the window should stand at $left,$top and whole on the screen"
    failed=1
  fi
  stop_xvfb
done
exit "$failed"
