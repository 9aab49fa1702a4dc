# Shared by the window tests: a display of their own and the clean-up of what they started.
# Source it first; it sets work (a temporary folder), xvfb_pid and host_pid,
# and fails, naming it, when Xvfb, xdotool or python3 is missing.
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is not installed (scripts/install-deps.sh test installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with one screen of the given size (1600x1000) and exports its DISPLAY:
# Xvfb picks a free number and writes it to the given descriptor.
start_xvfb() {
  rm -f "$work/display"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# Stops the display and the program started on it.
stop_xvfb() {
  [ -n "$host_pid" ] && { kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; }
  host_pid=""
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# Starts a light window manager on the display, as a person's desktop has one: the windows
# get frames, focus and the close button's message. The tests fail without one.
wm_pid=""
start_wm() {
  command -v openbox >/dev/null || { echo "FAIL: openbox is not installed"; exit 1; }
  command -v xprop >/dev/null || { echo "FAIL: xprop is not installed"; exit 1; }
  for _ in 1 2 3; do
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    sleep 0.5
  done
  echo "the window manager did not start"; cat "$work/wm.log"; exit 1
}

# The id of a visible window of the process whose title starts with the prefix, waited for
# up to 30 s; empty when none came.
window_of() {
  local pid=$1 prefix=$2 w
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$prefix"* ]] && { echo "$w"; return 0; }
    done
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
}

# Closes the window as the window manager's close button does and waits for the process to
# end; its exit code.
close_and_wait() {
  local wid=$1 pid=$2
  python3 "$(dirname "${BASH_SOURCE[0]}")/close_window.py" "$wid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the window did not close"
    kill "$pid" 2>/dev/null || true
  fi
  local code=0
  wait "$pid" || code=$?
  return $code
}

# A picture of the whole screen, for a person to look at.
screenshot() {
  command -v import >/dev/null && import -window root "$1" 2>/dev/null || true
}
