#!/usr/bin/env bash
# Where the window comes up under a real window manager (openbox, in Xvfb of
# 1024 x 768): its outer frame centred on the screen, and at twice the scale, where
# the designed window is taller than the screen, the whole frame on the screen.
# The frame is measured from the frame window itself, the client's topmost
# ancestor below the root: the position a tool gives for a reparented client is
# not the frame's.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
use_x11
start_openbox

screen_w=1024 screen_h=768

# The frame of client window $1 as "X Y W H"; nothing while it is not framed.
frame_of() {
  local window=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  while parent=$(xwininfo -children -id "$window" 2>/dev/null | awk '/Parent window id:/ { print $4 }'); do
    [ -n "$parent" ] || return
    [ "$parent" = "$root" ] && break
    window=$parent
  done
  [ "$window" = "$1" ] && return
  xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
                                /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# Starts the program with the environment given, and sets `frame` once the frame
# has held still for half a second (10 s at most).
placed() {
  env "$@" "$mirvane" >>"$work/mirvane.log" 2>&1 &
  local program=$!
  pids+=("$program")
  local wid last="" same=0
  wid=$(window_of "$program")
  frame=""
  [ -n "$wid" ] || return
  for _ in $(seq 100); do
    frame=$(frame_of "$wid")
    if [ -n "$frame" ] && [ "$frame" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 5 ] && break
    else
      same=0
    fi
    last=$frame
    sleep 0.1
  done
}

stop_program() {
  kill "${pids[-1]}" 2>/dev/null
  wait "${pids[-1]}" 2>/dev/null
  unset 'pids[-1]'
}

placed QT_SCALE_FACTOR=1
if [ -z "$frame" ]; then
  fail "the window is framed"; cat "$work"/*.log
else
  read -r x y w h <<<"$frame"
  dx=$((2 * x - (screen_w - w))) dy=$((2 * y - (screen_h - h)))  # twice the offset from the centre
  if [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ]; then
    ok "the frame is centred within 2 px: ${w}x${h} at $x,$y"
  else
    fail "the frame is centred within 2 px: ${w}x${h} at $x,$y (left $x, right $((screen_w - x - w)), above $y, below $((screen_h - y - h)))"
  fi
  [ "${SCREENSHOTS:-}" ] && import -window root "$SCREENSHOTS/openbox-scale1.png"
fi
stop_program

placed QT_SCALE_FACTOR=2
if [ -z "$frame" ]; then
  fail "the window is framed at scale 2"; cat "$work"/*.log
else
  read -r x y w h <<<"$frame"
  if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
    ok "the whole frame is on the screen at scale 2: ${w}x${h} at $x,$y"
  else
    fail "the whole frame is on the screen at scale 2: ${w}x${h} at $x,$y"
  fi
  [ "${SCREENSHOTS:-}" ] && import -window root "$SCREENSHOTS/openbox-scale2.png"
fi
stop_program

summary
