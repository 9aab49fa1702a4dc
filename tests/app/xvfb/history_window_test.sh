#!/usr/bin/env bash
# The change log under a real X display: a person's keys change an item in the window, the
# log names the change as a cell edit by this user; then Ctrl+H on the item opens its
# history, a click on the older change and Enter restore that value, and the log names it.
# Usage: history_window_test.sh BIN-DIR.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"
start_xvfb 1600x1000

doc="$work/Sample.db"
cp "$bin/Samples/Sample.db" "$doc"
host=$("$bin/baseinfo-host" get "$doc" YSMC 1)

key() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
# The visible window of the host with that title, once it is there (the title is compared
# here: xdotool's own name search depends on its locale).
window_titled() {
  local found=""
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --class baseinfo-host 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1" ] && found=$w
    done
    [ -n "$found" ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.2
  done
  echo "$found"
}
# Opens the window, puts the focus on 预算名称's row, runs the keys given, closes it.
in_window() {
  QT_QPA_PLATFORM=xcb LANG=zh_CN.UTF-8 "$bin/baseinfo-host" show "$doc" >"$work/host.out" 2>&1 &
  host_pid=$!
  wid=$(window_titled "基本信息 - Sample.db")
  [ -n "$wid" ] || { echo "the window did not appear"; cat "$work/host.out"; exit 1; }
  sleep 1
  xdotool mousemove --window "$wid" 300 168 click 1   # the first row's name cell
  sleep 0.5
  key Down                                            # 预算名称
  "$@"
  sleep 0.5
  python3 "$here/close_window.py" "$wid"
  for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$host_pid" || { echo "the host failed"; cat "$work/host.out"; exit 1; }
  host_pid=""
}

edit() {
  key Tab                                   # its content cell
  xdotool type --delay 80 "Xvfb history"; sleep 0.3
  key Tab
}
restore() {
  key ctrl+h
  list=$(window_titled "历史记录 - 预算名称")
  [ -n "$list" ] || { echo "the history did not open"; cat "$work/host.out"; exit 1; }
  sleep 0.5
  # The second row (the change before the last): below the header.
  xdotool mousemove --window "$list" 100 58 click 1
  sleep 0.3
  key Return
}

status=0
check() {
  if [ "$2" == "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: '$2', expected '$3'"; status=1; fi
}
newest() { "$bin/baseinfo-host" history "$doc" YSMC | sed -n 2p | cut -f "$1"; }
me="$(id -un)@$(hostname)"

in_window edit
check "value" "$("$bin/baseinfo-host" get "$doc" YSMC 1)" "Xvfb history"
check "origin" "$(newest 5)" "cell edit"
check "who" "$(newest 3)" "$me"
check "before" "$(newest 10)" "$host"

in_window restore
check "restored" "$("$bin/baseinfo-host" get "$doc" YSMC 1)" "$host"
check "origin" "$(newest 5)" "restore"
check "before" "$(newest 10)" "Xvfb history"
exit $status
