#!/usr/bin/env bash
# The built program on a Wayland desktop: weston's X11 backend runs nested in Xvfb,
# so xdotool's input reaches weston as a seat's pointer and keyboard, and a
# screenshot of weston's X window is weston's output. With Qt's own window decorations
# the program starts, a stroke shows, and the title bar shows a new title at once.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"
give_up() { fail "$1"; cat "$work"/*.log; echo "$passed passed, $failed failed"; exit 1; }

start_xvfb

# No panel: its clock would change the screen while the title is watched. The
# output is smaller than the X screen, so the pointer can leave it (below).
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/weston.ini"
weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman \
  --width=800 --height=600 --socket=mirvane-test >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/mirvane-test" ] && break; sleep 0.1; done
output=""
for _ in $(seq 100); do
  output=$(xwininfo -root -children 2>/dev/null | awk '/"Weston Compositor/ { print $1; exit }')
  [ -n "$output" ] && break
  sleep 0.1
done
[ -n "$output" ] || give_up "weston starts"

shot() { import -window root -crop 800x600+0+0 +repage "$work/$1.png"; }
# weston follows the X pointer by its relative moves from where it entered; only
# an entry tells it where the pointer is. So the pointer leaves and comes back in.
point() { xdotool mousemove 1000 700 mousemove "$1" "$2"; }
# Outside, weston's pointer stays put and its picture stops changing.
rest() { xdotool mousemove 1000 700; }
# The box around every pixel that differs between two screenshots, as W H X Y;
# nothing when they are equal.
changed_box() {
  convert "$work/$1.png" "$work/$2.png" -compose difference -composite -threshold 0 \
    -format '%@' info: 2>/dev/null | sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p' |
    grep -v '^0 0 ' || true
}
changed_count() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1; }

# weston takes the keys once its window has the X focus. The pointer rests for
# every screenshot pair, so that only the program's pixels differ; wait for the
# desktop to settle first.
xdotool windowfocus --sync "$output"
point 790 590
rest
steady 10 "$work/desktop.png" 'shot desktop'

# The client's side of the protocol goes to a file of its own: it names the app id.
WAYLAND_DEBUG=client WAYLAND_DISPLAY=mirvane-test QT_QPA_PLATFORM=wayland "$mirvane" \
  >"$work/mirvane.log" 2>"$work/protocol.txt" &
program=$!
pids+=("$program")

# The window is what appears on the desktop: its box, decorations included.
box=""
for _ in $(seq 100); do
  sleep 0.1
  shot window
  box=$(changed_box desktop window)
  set -- $box
  [ -n "$box" ] && [ "$1" -ge 300 ] && [ "$2" -ge 300 ] && break
  box=""
done
[ -n "$box" ] || give_up "the window appears"
steady 10 "$work/window.png" 'shot window'  # the first frame, before it is compared with
read -r width height left top <<<"$(changed_box desktop window)"
kill -0 "$program" 2>/dev/null && ok "the window appears (${width}x${height} at $left,$top)" || give_up "the program runs"
grep -q 'wayland' /proc/$program/maps 2>/dev/null && ok "it runs on Wayland" || fail "it runs on Wayland"
# Launchers find the window's icon and group it by the desktop entry its app id names.
app_id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$work/protocol.txt" | head -n1)
[ "$app_id.desktop" = org.mirvane.Mirvane.desktop ] && ok "the app id names the desktop entry: $app_id" ||
  fail "the app id names the desktop entry: '$app_id'"

# Draw: press on the canvas, move away and hold while the pen chases.
x0=$((left + 60)) y0=$((top + height / 2)) x1=$((left + 200)) y1=$((top + height / 2 + 60))
# The pointer enters first: the program takes a press only over a surface it
# knows the pointer is on.
point "$x0" "$y0"
sleep 0.3
xdotool mousedown 1
sleep 0.2
xdotool mousemove "$x1" "$y1"
drawn=0
for _ in $(seq 40); do
  sleep 0.25
  shot drawing
  drawn=$(convert "$work/window.png" "$work/drawing.png" -compose difference -composite \
    -crop "$((x1 - x0 + 40))x$((y1 - y0 + 40))+$((x0 - 20))+$((y0 - 20))" -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:)
  [ "$drawn" -ge 120 ] 2>/dev/null && break
done
xdotool mouseup 1
[ "$drawn" -ge 120 ] 2>/dev/null && ok "a stroke shows ($drawn pixels changed)" || fail "a stroke shows: '$drawn'"

# Up raises the steps, and the title with them. Nothing else repaints meanwhile, so
# only the title bar may change, and it must.
point 790 590
rest
steady 10 "$work/before.png" 'shot before'
xdotool key Up
# Once something has changed, the window is watched until it stands still.
eventually 10 'shot after; [ -n "$(changed_box before after)" ]' && steady 10 "$work/after.png" 'shot after'
set -- $(changed_box before after)
if [ $# -eq 4 ] && [ "$4" -ge "$top" ] && [ $(($4 + $2)) -le $((top + 32)) ]; then
  ok "the title bar shows the new title (${1}x${2} at $3,$4 changed)"
else
  fail "the title bar shows the new title: changed '$*' in a window at $left,$top"
fi

kill -0 "$program" 2>/dev/null && ok "the program still runs" || fail "the program still runs"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
