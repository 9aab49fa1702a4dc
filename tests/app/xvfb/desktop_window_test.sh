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
# The desktop's opener of files, as xdg-open: what it was asked to open is noted.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
start() {  # start PROGRAM-ARGS...: the host as a process on the display, in the test's folder
  (cd "$work" && PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
    LANG=zh_CN.UTF-8 exec "$bin/baseinfo-host" "$@") >"$work/host.out" 2>&1 &
  host_pid=$!
}
# Starts desktop on $doc and waits for its window: sets wid; fails when none comes.
desktop_on_doc() {
  start desktop "$doc"
  wid=$(window_of "$host_pid" "Sample.db")
  [ -n "$wid" ] && return 0
  fail "desktop on a document shows no window"; cat "$work/host.out"
  return 1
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
if desktop_on_doc; then
  sleep 1
  type_into_name "$wid" 207 "typed in desktop"
  [ -n "$shots" ] && screenshot "$shots/desktop-1600x1000.png"
  finish "$wid" || fail "desktop ended with $?"
  expect "$doc" YSMC "typed in desktop"
fi

echo "-- show: an open cell edit is kept when the window closes"
cp "$bin/Samples/Sample.db" "$doc"
start show "$doc"
wid=$(window_of "$host_pid" "基本信息 - Sample.db")  # the title names the file
if [ -z "$wid" ]; then
  fail "show shows no window"; cat "$work/host.out"
else
  sleep 1
  type_into_name "$wid" 186 "typed in show"
  finish "$wid" || fail "show ended with $?"
  expect "$doc" YSMC "typed in show"
fi

echo "-- show: 费用组成 takes no typing into its computed cells (what is shown is what is stored)"
cp "$bin/Samples/Sample.db" "$doc"
before_rgf=$(get "$doc" RGF 2>/dev/null || true)
start show "$doc"
wid=$(window_of "$host_pid" "基本信息")
if [ -z "$wid" ]; then
  fail "show shows no window"; cat "$work/host.out"
else
  sleep 1
  key alt+4                    # 费用组成
  # The row of 人工费 as the screen shows it, before and after typing into its cells.
  row() { import -window "$wid" -crop 360x16+160+294 +repage "rgb:$1" 2>/dev/null; }
  xdotool mousemove --window "$wid" 381 302 click 1   # 人工费's content
  sleep 0.5
  row "$work/row-before.rgb"
  type_text "12345678.9"
  key Return
  xdotool mousemove --window "$wid" 243 302 click 1   # its name
  sleep 0.5
  type_text "99"
  key Tab
  xdotool mousemove --window "$wid" 381 302 click 1
  sleep 0.5
  row "$work/row-after.rgb"
  [ -s "$work/row-before.rgb" ] || fail "no picture of the row (ImageMagick's import)"
  cmp -s "$work/row-before.rgb" "$work/row-after.rgb" ||
    fail "the row of 人工费 shows typed text that is not stored"
  finish "$wid" || fail "show ended with $?"
  rgf=$("$bin/baseinfo-host" get "$doc" RGF 3 2>/dev/null || true)
  [[ "$rgf" != *12345678* ]] || fail "a typed amount was stored as 人工费: $rgf"
  names=$("$bin/baseinfo-host" list "$doc" 2>/dev/null | grep -c "人工费99" || true)
  [ "$names" == 0 ] || fail "a typed name was stored"
  echo "ok   人工费 = '$rgf'"
fi

echo "-- show: the calendar's sixth week row takes a click (31 March 2024)"
cp "$bin/Samples/Sample.db" "$doc"
start show "$doc"
wid=$(window_of "$host_pid" "基本信息")
if [ -z "$wid" ]; then
  fail "show shows no window"; cat "$work/host.out"
else
  sleep 1
  xdotool mousemove --window "$wid" 500 326 click 1   # 文件创建时间, 2024年03月15日
  sleep 0.6
  key alt+Down                 # the calendar drops down on March 2024
  xdotool mousemove --window "$wid" 490 486 click 1   # the sixth row's Sunday: the 31st
  sleep 0.6
  xdotool mousemove --window "$wid" 587 512 click 1   # 确定
  sleep 0.6
  finish "$wid" || fail "show ended with $?"
  expect "$doc" WJCJSJ "2024年03月31日"
fi

echo "-- show: Ctrl+PgDn and Ctrl+PgUp step through the pages as the navigation buttons do"
cp "$bin/Samples/Sample.db" "$doc"
start show "$doc"
wid=$(window_of "$host_pid" "基本信息")
if [ -z "$wid" ]; then
  fail "show shows no window"; cat "$work/host.out"
else
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  page() { import -window "$wid" -crop 420x60+150+190 +repage "rgb:$1" 2>/dev/null; }
  key alt+4                    # 费用组成 by its number
  page "$work/page4.rgb"
  key alt+1                    # 预算、招投标信息
  page "$work/page1.rgb"
  cmp -s "$work/page1.rgb" "$work/page4.rgb" && fail "the pages look alike: the test sees nothing"
  key ctrl+Next ctrl+Next ctrl+Next
  page "$work/page-keys.rgb"
  cmp -s "$work/page4.rgb" "$work/page-keys.rgb" || fail "Ctrl+PgDn x3 did not reach 费用组成"
  key ctrl+Prior ctrl+Prior ctrl+Prior
  page "$work/page-back.rgb"
  cmp -s "$work/page1.rgb" "$work/page-back.rgb" || fail "Ctrl+PgUp x3 did not go back to the first page"
  [ -s "$work/page-keys.rgb" ] && echo "ok   pages by keys"
  finish "$wid" || fail "show ended with $?"
fi

echo "-- show: the locked region class of a unit in a project group says why (a tooltip)"
cp "$bin/Samples/Sample.db" "$bin/Samples/SampleGroup.db" "$work/"
start show "$doc"
wid=$(window_of "$host_pid" "基本信息")
if [ -z "$wid" ]; then
  fail "show shows no window"; cat "$work/host.out"
else
  sleep 1
  xdotool mousemove --window "$wid" 500 286 click 1   # 地区类别's content
  sleep 0.3
  xdotool mousemove --window "$wid" 520 288
  sleep 2.5
  tip=$(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null | grep -vx "$wid" | head -n1 || true)
  [ -n "$shots" ] && screenshot "$shots/show-region-hint.png"
  [ -n "$tip" ] && echo "ok   a hint shows" || fail "the locked region class shows no hint"
  finish "$wid" || fail "show ended with $?"
fi
rm -f "$work/SampleGroup.db"

echo "-- desktop on a document another window holds: asked in a window, then told why"
cp "$bin/Samples/Sample.db" "$doc"
QT_QPA_PLATFORM=xcb LANG=zh_CN.UTF-8 "$bin/baseinfo-host" show "$doc" >"$work/holder.out" 2>&1 &
holder_pid=$!
holder_wid=$(window_of "$holder_pid" "基本信息")
[ -n "$holder_wid" ] || { fail "the holding window did not appear"; cat "$work/holder.out"; }
start desktop "$doc"
asked=$(window_of "$host_pid" "基本信息")
if [ -z "$asked" ]; then
  fail "nothing was asked about the held document"
else
  xdotool windowactivate --sync "$asked" 2>/dev/null || true
  key Escape                   # no: not read-only
fi
code=0
for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
wait "$host_pid" || code=$?
host_pid=""
[ "$code" == 8 ] || fail "desktop on a held document ended with $code, expected 8"
grep -q "is held by" "$work/host.out" || { fail "no reason given"; cat "$work/host.out"; }
close_and_wait "$holder_wid" "$holder_pid" || true

echo "-- desktop: 报表→导出 Excel from the menu by keys writes the workbook"
cp "$bin/Samples/Sample.db" "$doc"
if desktop_on_doc; then
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  key alt+r                    # 报表(R)
  key Up Up Return             # the second from the end: 导出 Excel
  dialog=$(window_of "$host_pid" "保存")
  if [ -z "$dialog" ]; then
    fail "the menu's 导出 Excel opened no dialog"
  else
    key ctrl+a
    type_text "$work/指标"
    key Return
    sleep 2
    [ -n "$shots" ] && screenshot "$shots/desktop-export.png"
    ls "$work"/指标.XLS >/dev/null 2>&1 || fail "no workbook was written"
    grep -q "指标.XLS" "$work/opened" 2>/dev/null || fail "the workbook was not opened"
  fi
  # Dialogs the export showed (a message that it is done) go with Enter.
  for _ in 1 2; do
    w=$(xdotool getactivewindow 2>/dev/null || true)
    [ -n "$w" ] && [ "$w" != "$wid" ] && key Return
  done
  finish "$wid" || fail "desktop ended with $?"
fi

echo "-- desktop: unsaved description text is asked about at 文件→关闭 and at the close button"
cp "$bin/Samples/Sample.db" "$doc"
if desktop_on_doc; then
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  key alt+2                    # 编制说明
  sleep 1
  # The description's 编辑 button, then into its text.
  xdotool mousemove --window "$wid" 184 148 click 1
  sleep 1
  xdotool mousemove --window "$wid" 787 426 click 1
  key ctrl+End
  type_text "Ztyped"
  key alt+f                    # 文件(F)
  key Up Up Return             # 关闭
  asked=$(window_of "$host_pid" "基本信息")
  [ -n "$asked" ] || fail "文件→关闭 did not ask about the description"
  [ -n "$shots" ] && screenshot "$shots/desktop-description-asked.png"
  key Escape                   # 取消: the document stays open
  python3 "$here/close_window.py" "$wid"
  asked=$(window_of "$host_pid" "基本信息")
  [ -n "$asked" ] || fail "the close button did not ask about the description"
  key Return                   # 保存
  for _ in $(seq 100); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$host_pid" || fail "desktop ended with $?"
  host_pid=""
  "$bin/baseinfo-host" description get "$doc" "$work/description.rtf" >/dev/null
  grep -q Ztyped "$work/description.rtf" || fail "the description typed was not saved"
fi

# A window of the host besides its main window (a dialog), waited for up to 10 s.
dialog_of() {
  local main=$1 w
  for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null); do
      [ "$w" != "$main" ] && { echo "$w"; return 0; }
    done
    sleep 0.2
  done
}
gone() {  # gone WID: true once the window is no longer shown (up to 5 s)
  for _ in $(seq 25); do
    xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.2
  done
  return 1
}

echo "-- desktop: F9 checks the required items; Esc closes the report, Enter on an item goes there"
cp "$bin/Samples/Sample.db" "$doc"
"$bin/baseinfo-host" set "$doc" JZMJ "" 2 >/dev/null
if desktop_on_doc; then
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  key F9
  report=$(dialog_of "$wid")
  if [ -z "$report" ]; then
    fail "F9 showed no required-item report"
  else
    [ -n "$shots" ] && screenshot "$shots/desktop-required.png"
    xdotool windowactivate --sync "$report" 2>/dev/null || true
    key Escape
    gone "$report" || fail "Esc did not close the required-item report"
    key F9
    report=$(dialog_of "$wid")
    xdotool windowactivate --sync "$report" 2>/dev/null || true
    key Return                 # on the first missing item, 建设规模: goes to its cell
    gone "$report" || fail "Enter on an item's line did not leave the report"
    type_text "25"
  fi
  finish "$wid" || fail "desktop ended with $?"
  got=$("$bin/baseinfo-host" get "$doc" JZMJ 2)
  [ "$got" == 25 ] && echo "ok   JZMJ = 25" || fail "JZMJ = '$got', expected 25"
fi

echo "-- desktop: a damaged document does not open, is told about, and the open one stays"
cp "$bin/Samples/Sample.db" "$doc"
head -c 8192 /dev/urandom >"$work/broken.db"
if desktop_on_doc; then
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  key ctrl+o
  dialog=$(window_of "$host_pid" "打开")
  if [ -z "$dialog" ]; then
    fail "Ctrl+O opened no dialog"
  else
    type_text "$work/broken.db"
    key Return
    told=$(window_of "$host_pid" "基本信息")
    [ -n "$told" ] || fail "the failed open was not told"
    [ -n "$shots" ] && screenshot "$shots/desktop-damaged.png"
    key Return
  fi
  sleep 0.5
  name=$(xdotool getwindowname "$wid" 2>/dev/null || true)
  [[ "$name" == Sample.db* ]] && echo "ok   still on Sample.db" ||
    fail "after the failed open the window shows '$name'"
  finish "$wid" || fail "desktop ended with $?"
fi

# Starts desktop on $doc, opens 文件(F) and the item that so many Up presses reach from the
# first, and waits for the dialog of that title: sets wid and dialog (empty when none came).
# Fails when the window does not come.
menu_dialog() {
  local ups=$1 title=$2
  dialog=""
  desktop_on_doc || return 1
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  key alt+f
  for _ in $(seq "$ups"); do key Up; done
  key Return
  dialog=$(window_of "$host_pid" "$title")
}

echo "-- desktop: 另存为 adds .db and replaces a file that is there when the user says so"
cp "$bin/Samples/Sample.db" "$doc"
cp "$bin/Samples/Sample.db" "$work/copy.db"
"$bin/baseinfo-host" set "$work/copy.db" YSMC "the old copy" 1 >/dev/null
if menu_dialog 4 "另存为"; then  # round to 另存为, past 退出, 关闭, 比较…
  if [ -z "$dialog" ]; then
    fail "no save-as dialog"
  else
    key ctrl+a
    type_text "$work/copy"     # without .db
    key Return
    sleep 1
    [ -n "$shots" ] && screenshot "$shots/desktop-replace.png"
    key alt+r                  # 替换(R)
    sleep 2
  fi
  name=$(xdotool getwindowname "$wid" 2>/dev/null || true)
  [[ "$name" == copy.db* ]] || fail "the window goes on in '$name', not copy.db"
  finish "$wid" || fail "desktop ended with $?"
  expect "$work/copy.db" YSMC "$(get "$doc" YSMC)"
  [ ! -e "$work/copy" ] || fail "save-as wrote 'copy' without .db"
  leftovers=$(find "$work" -maxdepth 1 -name '.baseinfo-save-as*' | wc -l)
  [ "$leftovers" == 0 ] || fail "save-as left its partial folder"
fi

echo "-- desktop: 文件→比较… by keys lists the differences with another document; Enter goes to one"
cp "$bin/Samples/Sample.db" "$doc"
cp "$bin/Samples/Sample.db" "$work/other.db"
"$bin/baseinfo-host" set "$work/other.db" YSMC "another name" 1 >/dev/null
if menu_dialog 3 "比较"; then  # round to 比较…, past 退出, 关闭
  if [ -z "$dialog" ]; then
    fail "no file dialog for 比较…"
  else
    key ctrl+a
    type_text "$work/other.db"
    key Return
    list=$(window_of "$host_pid" "比较 - ")
    if [ -z "$list" ]; then
      fail "no list of differences"
    else
      [ -n "$shots" ] && screenshot "$shots/desktop-compare.png"
      echo "ok   the differences are listed"
      sleep 1
      xdotool windowactivate --sync "$list" 2>/dev/null || true
      key Return               # the first difference: its item
      sleep 1
      [ -n "$shots" ] && screenshot "$shots/desktop-compare-enter.png"
      open_list=""
      for w in $(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "比较 - "* ]] && open_list=$w
      done
      [ -z "$open_list" ] && echo "ok   Enter went to the item" || fail "Enter left the list open"
    fi
  fi
  finish "$wid" || fail "desktop ended with $?"
  expect "$doc" YSMC "$(get "$bin/Samples/Sample.db" YSMC)"
fi

exit $status
