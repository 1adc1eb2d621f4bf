#!/usr/bin/env bash
# The history window as a person meets it, under Xvfb with a window manager: the
# slider at the start shows the start picture in the main window, at the end the
# canvas now; ここから描く makes the moment the canvas, and Ctrl+Z gives back the
# canvas from before.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
use_x11
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
eventually 10 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
"$mirvane" >>"$work/mirvane.log" 2>&1 &
pids+=($!)
wid=$(window_of "$!")
if [ -z "$wid" ]; then
  fail "the window appears"; cat "$work/mirvane.log" "$work/openbox.log"; xdotool search --name . getwindowname %@; summary; exit 1
fi
xdotool windowactivate --sync "$wid" 2>/dev/null

# Below the menu bar, which an inactive window draws in other colours.
shot() { import -window "$wid" png:- | convert - -crop +0+40 +repage "$work/$1.png"; }
# Whether the main window shows what the picture holds, pixel for pixel.
shows() { shot now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1)" = 0 ]; }
# The window, once it has stopped changing.
settled() {
  shot "$1"
  for _ in $(seq 100); do
    sleep 0.1
    shot next
    [ "$(compare -metric AE "$work/next.png" "$work/$1.png" null: 2>&1)" = 0 ] && return
    mv "$work/next.png" "$work/$1.png"
  done
}

settled start
xdotool mousemove --window "$wid" 120 330 mousedown 1
sleep 0.2
xdotool mousemove --window "$wid" 300 200
eventually 20 '! shows start' || fail "the stroke draws"
sleep 0.5
xdotool mouseup 1
settled drawn
check "the stroke changed the canvas" '! shows start'

xdotool key --window "$wid" alt+e
sleep 0.3
xdotool key h
history=""
eventually 10 'history=$(xdotool search --onlyvisible --name "^履歴\$" | head -1); [ -n "$history" ]'
check "編集 > 履歴 opens the history window" '[ -n "$history" ]'
xdotool windowactivate --sync "$history" 2>/dev/null

xdotool key Home
check "Home shows the start picture in the main window" 'eventually 10 "shows start"'
xdotool key End
check "End shows the canvas now" 'eventually 10 "shows drawn"'
xdotool key Home
eventually 10 "shows start"
xdotool key Tab Tab Tab space  # past 再生 and the speed, to ここから描く
xdotool key Escape
check "Escape closes the history window" \
  'eventually 10 "[ -z \"\$(xdotool search --onlyvisible --name \"^履歴\\\$\")\" ]"'
check "ここから描く made the start the canvas" 'eventually 10 "shows start"'
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key --window "$wid" ctrl+z
check "Ctrl+Z gives back the canvas from before" 'eventually 10 "shows drawn"'
summary
