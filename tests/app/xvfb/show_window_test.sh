#!/usr/bin/env bash
# The real window under a real X display: a person's keys and clicks (xdotool) change three
# items of the sample document (a plain text, a pick list, a date), the window is closed,
# and the host's command line reads the values back.
# Usage: show_window_test.sh BIN-DIR. Fails, naming it, without Xvfb or xdotool.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb-lib.sh"
start_xvfb 1600x1000
echo "display $DISPLAY"

doc="$work/Sample.db"
cp "$bin/Samples/Sample.db" "$doc"

QT_QPA_PLATFORM=xcb LANG=zh_CN.UTF-8 "$bin/baseinfo-host" show "$doc" >"$work/host.out" 2>&1 &
host_pid=$!
wid=""
for _ in $(seq 150); do
  # By its title, compared here: xdotool's own name search depends on its locale.
  for w in $(xdotool search --onlyvisible --class baseinfo-host 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" == "基本信息 - Sample.db" ] && wid=$w
  done
  [ -n "$wid" ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$wid" ] || { echo "the window did not appear"; cat "$work/host.out"; exit 1; }
echo "window $wid"
sleep 1

key() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 80 "$1"; sleep 0.3; }

# The name cell of the first row ("基本信息") of the budget tree: below the title panel
# (113), the band (20) and the column header; right of the navigation column (154).
xdotool mousemove --window "$wid" 300 168 click 1
sleep 0.5
key Down                       # 预算名称
key Tab                        # its content cell: the name and the sequence are passed
type_text "Xvfb test 1"        # replaces the old name, selected by the Tab
key Tab Tab Tab Tab Tab        # 预算编号, 工程类型, 预算类别, 编制状态, 地区类别
type_text "三"                 # the pick list opens on 三类地区
key Return                     # chooses it
key Tab Tab                    # 标段, 文件创建时间
type_text "2009-8-1"           # a typed date
key Return                     # taken
sleep 0.5

python3 "$here/close_window.py" "$wid"
for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host_pid" 2>/dev/null; then
  echo "the window did not close"; cat "$work/host.out"; exit 1
fi
wait "$host_pid" || { echo "the host failed"; cat "$work/host.out"; exit 1; }
host_pid=""
cat "$work/host.out"

status=0
expect() {
  local code=$1 want=$2 got
  got=$("$bin/baseinfo-host" get "$doc" "$code" 1)
  if [ "$got" == "$want" ]; then
    echo "ok   $code = $got"
  else
    echo "FAIL $code = '$got', expected '$want'"
    status=1
  fi
}
expect YSMC "Xvfb test 1"
expect DQLB "三类地区"
expect WJCJSJ "2009年08月01日"
exit $status
