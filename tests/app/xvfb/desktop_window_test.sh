#!/usr/bin/env bash
# The window programs as a person starts and uses them: `baseinfo-host desktop` and `show`
# started as processes on an X display with a window manager, driven by X keys and clicks
# (xdotool), closed by the window manager's close message; the document is read back with
# the host's command line afterwards.
# Usage: desktop_window_test.sh BIN-DIR [SHOTS-DIR]. Fails without Xvfb, xdotool or openbox.
set -euo pipefail
bin=$(cd "$1" && pwd)
shots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"
start_xvfb 1600x1000
start_wm
echo "display $DISPLAY"

status=0
fail() { echo "FAIL $*"; status=1; }
key() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.4; }
type_text() { xdotool type --delay 80 "$1"; sleep 0.3; }
get() { "$bin/baseinfo-host" get "$1" "$2" 1; }
expect() {
  local doc=$1 code=$2 want=$3 got
  got=$(get "$doc" "$code")
  if [ "$got" == "$want" ]; then echo "ok   $code = $got"; else fail "$code = '$got', expected '$want'"; fi
}
start() {  # start PROGRAM-ARGS...: the host as a process on the display
  QT_QPA_PLATFORM=xcb LANG=zh_CN.UTF-8 "$bin/baseinfo-host" "$@" >"$work/host.out" 2>&1 &
  host_pid=$!
}
finish() {  # finish WID: the close button, then the process's end
  local code=0
  close_and_wait "$1" "$host_pid" || code=$?
  host_pid=""
  cat "$work/host.out"
  return $code
}
# Types into the content cell of 预算名称 (the second row of the budget tree), without Enter:
# the editor is still open when the window closes. y: that row's middle in the window.
type_into_name() {
  local wid=$1 y=$2 text=$3
  xdotool mousemove --window "$wid" 300 "$y" click 1
  sleep 0.5
  key Tab
  type_text "$text"
}

doc="$work/Sample.db"

echo "-- desktop without a document starts, and closes"
start desktop
wid=$(window_of "$host_pid" "基本信息")
if [ -z "$wid" ]; then
  fail "desktop without a document shows no window"; cat "$work/host.out"
else
  finish "$wid" || fail "desktop without a document ended with $?"
fi

echo "-- desktop: an open cell edit is kept when the window closes"
cp "$bin/Samples/Sample.db" "$doc"
start desktop "$doc"
wid=$(window_of "$host_pid" "Sample.db")
if [ -z "$wid" ]; then
  fail "desktop on a document shows no window"; cat "$work/host.out"
else
  sleep 1
  type_into_name "$wid" 207 "typed in desktop"
  [ -n "$shots" ] && screenshot "$shots/desktop-1600x1000.png"
  finish "$wid" || fail "desktop ended with $?"
  expect "$doc" YSMC "typed in desktop"
fi

echo "-- show: an open cell edit is kept when the window closes"
cp "$bin/Samples/Sample.db" "$doc"
start show "$doc"
wid=$(window_of "$host_pid" "基本信息")
if [ -z "$wid" ]; then
  fail "show shows no window"; cat "$work/host.out"
else
  sleep 1
  type_into_name "$wid" 186 "typed in show"
  finish "$wid" || fail "show ended with $?"
  expect "$doc" YSMC "typed in show"
fi

exit $status
