#!/usr/bin/env bash
# Keeping and sharing a drawing with the built program under Xvfb, as a person
# would: Ctrl+S with a name typed into the dialog writes the canvas as a PNG;
# Ctrl+C offers it to other programs as image/png; Ctrl+V shows a picture another
# program put on the clipboard; File > Exit right after a save asks nothing.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
export HOME="$work/home"
mkdir -p "$HOME"
use_x11

"$mirvane" >>"$work/mirvane.log" 2>&1 &
app=$!
pids+=("$app")
wid=$(window_of "$app")
if [ -z "$wid" ]; then
  fail "the window appears"; cat "$work/mirvane.log"; echo "$passed passed, $failed failed"; exit 1
fi
focus() { xdotool windowfocus --sync "$wid" 2>/dev/null; }
focus

# The canvas is the bottom 400 x 400 pixels of the window, below the menu bar.
canvas() {  # screenshot of the canvas into $1
  import -window "$wid" "$work/window.png"
  local h
  h=$(identify -format %h "$work/window.png")
  convert "$work/window.png" -crop "400x400+0+$((h - 400))" +repage "$1"
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
draw() {  # a stroke, held until the pen has drawn something
  canvas "$work/before.png"
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove --window "$wid" "$3" "$4"
  for _ in $(seq 40); do
    sleep 0.25
    canvas "$work/during.png"
    [ "$(differ "$work/before.png" "$work/during.png")" -ge 100 ] 2>/dev/null && break
  done
  xdotool mouseup 1
  sleep 0.3
}
# Ctrl+S, the path typed into the dialog's name field, Enter; waits for the file.
save() {
  focus
  xdotool key ctrl+s
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" | head -n1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || return 1
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.3
  xdotool type --delay 5 "$1"
  xdotool key Return
  for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ]
}

draw 120 330 260 380
check "the stroke shows" '[ "$(differ "$work/before.png" "$work/during.png")" -ge 100 ] 2>/dev/null'

check "Ctrl+S writes the typed file" 'save "$work/drawing.png"'
check "it is a PNG" '[ "$(identify -format %m "$work/drawing.png" 2>/dev/null)" = PNG ]'
canvas "$work/shown.png"
convert "$work/drawing.png" -crop 400x400+0+0 +repage "$work/saved-part.png" 2>/dev/null
check "the saved picture is the canvas on screen" '[ "$(differ "$work/saved-part.png" "$work/shown.png")" = 0 ]'

focus
xdotool key ctrl+c
check "Ctrl+C offers image/png" \
  'eventually 10 "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png"'
xclip -selection clipboard -t image/png -o >"$work/copied.png" 2>/dev/null
check "the copy is the saved picture" '[ "$(differ "$work/copied.png" "$work/drawing.png")" = 0 ]'

# Another program puts a picture on the clipboard; Ctrl+V shows it at the top left.
convert -size 120x80 gradient:red-blue -depth 8 "PNG24:$work/theirs.png"
xclip -quiet -selection clipboard -t image/png -i "$work/theirs.png" >/dev/null 2>&1 &
pids+=($!)
eventually 10 'xclip -selection clipboard -t image/png -o 2>/dev/null | cmp -s - "$work/theirs.png"' ||
  fail "the other program holds the clipboard"
focus
xdotool key ctrl+v
convert -size 400x400 xc:white "$work/theirs.png" -composite "$work/expected.png"
shows_theirs() { canvas "$work/pasted.png"; [ "$(differ "$work/pasted.png" "$work/expected.png")" = 0 ]; }
check "Ctrl+V shows the other program's picture over the back colour" 'eventually 10 shows_theirs'

# A change, a save, then File > Exit: the program ends without asking.
draw 200 200 300 260
check "a second save" 'save "$work/again.png"'
focus
xdotool key alt+f
sleep 0.3
xdotool key x
ended=no
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || { ended=yes; break; }; sleep 0.1; done
check "File > Exit after a save asks nothing" '[ "$ended" = yes ]'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
