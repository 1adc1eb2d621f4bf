# Sourced by the test scripts that run the real program: a private work folder that
# goes at exit with every process the script started, the counting of checks, and
# a private X server.

work=$(mktemp -d)
# The program's journals go here, not into the home folder of whoever runs the tests.
export XDG_STATE_HOME="$work/state"
pids=()
cleanup() {
  # A stopped process is woken first, so that it can be ended and waited for.
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null; kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
ok() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then ok "$1"; else fail "$1"; fi; }
# The closing line, and the script's status.
summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}

# An X server on a free display, and a private runtime folder (the lock lives
# there). -noreset: the server must not restart, refusing connections, when its
# last client goes, as a killed copy of the program may be.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")"
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Qt on that X server, whatever the desktop running the tests offers.
use_x11() {
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

# openbox on that X server, once it manages windows (10 s at most); its log in
# $work/openbox.log.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  eventually 10 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}

window_of() {  # the visible Mirvane window of process $1, waiting up to 10 s for it
  local w
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --name '^Mirvane - ' 2>/dev/null); do
      [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return; }
    done
    sleep 0.1
  done
}

# Waits up to SECONDS for a condition (a command line, evaluated every 0.1 s);
# its status is whether it came true.
eventually() {
  local seconds=$1 condition=$2
  for _ in $(seq $((seconds * 10))); do eval "$condition" && return 0; sleep 0.1; done
  eval "$condition"
}

# Waits up to SECONDS until what SHOT (a command line writing the picture FILE)
# shows stands still: two pictures 0.3 s apart the same. FILE then holds the last.
steady() {
  local seconds=$1 file=$2 shot=$3 end=$((SECONDS + $1))
  eval "$shot"
  while [ "$SECONDS" -lt "$end" ]; do
    cp "$file" "$file.before"
    sleep 0.3
    eval "$shot"
    [ "$(compare -metric AE "$file.before" "$file" null: 2>&1 | cut -d' ' -f1)" = 0 ] && return 0
  done
  return 1
}
