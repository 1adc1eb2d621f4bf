#!/usr/bin/env bash
# The history window as a person meets it, under Xvfb with a window manager: it
# opens beside the main window without hiding it, with the keyboard on its slider;
# the slider at the start shows the start picture in the main window, at the end
# the canvas now; ここから描く makes the moment the canvas, and Ctrl+Z gives back
# the canvas from before.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
use_x11
start_openbox
"$mirvane" >>"$work/mirvane.log" 2>&1 &
program=$!
pids+=("$program")
wid=$(window_of "$program")
if [ -z "$wid" ]; then
  fail "the window appears"; cat "$work/mirvane.log" "$work/openbox.log"; summary; exit 1
fi
xdotool windowactivate --sync "$wid" 2>/dev/null

# Below the menu bar, which an inactive window draws in other colours.
shot() { import -window "$wid" png:- | convert - -crop +0+40 +repage "$work/$1.png"; }
# Whether the main window shows what the picture holds, pixel for pixel.
shows() { shot now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1)" = 0 ]; }
# The program's visible windows, menus included.
windows() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | wc -l; }
# Client window $1 as "LEFT TOP RIGHT BOTTOM", right and bottom outside it.
edges() { xdotool getwindowgeometry --shell "$1" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["X"] + v["WIDTH"], v["Y"] + v["HEIGHT"] }'; }

steady 10 "$work/start.png" 'shot start'
xdotool mousemove --window "$wid" 120 330 mousedown 1 mousemove --window "$wid" 300 200
eventually 20 '! shows start' || fail "the stroke draws"
xdotool mouseup 1
steady 10 "$work/drawn.png" 'shot drawn'
check "the stroke changed the canvas" '! shows start'

before=$(windows)
xdotool key --window "$wid" alt+e
eventually 10 '[ "$(windows)" -gt "$before" ]' || fail "編集 opens"
xdotool key h
history=""
eventually 10 'history=$(xdotool search --onlyvisible --name "^履歴\$" | head -1); [ -n "$history" ]'
check "編集 > 履歴 opens the history window" '[ -n "$history" ]'
check "the history window has the keyboard" 'eventually 10 "[ \"\$(xdotool getactivewindow)\" = \"$history\" ]"'
read -r l1 t1 r1 b1 < <(edges "$wid")
read -r l2 t2 r2 b2 < <(edges "$history")
check "the history window hides nothing of the main window ($l1 $t1 $r1 $b1 / $l2 $t2 $r2 $b2)" \
  '[ "$r2" -le "$l1" ] || [ "$r1" -le "$l2" ] || [ "$b2" -le "$t1" ] || [ "$b1" -le "$t2" ]'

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
