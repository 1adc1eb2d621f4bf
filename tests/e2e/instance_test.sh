#!/usr/bin/env bash
# The built program under Xvfb, as one user starts it again and again: a picture
# named on the command line opens at start; a later start, from another folder or
# without a display, hands its picture to the running copy, brings it to the front
# and ends with status 0; a stuck running copy costs the later start nothing; and
# the lock: a dead copy's lock in a read-only folder, and no runtime folder at all.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
mkdir "$work/a" "$work/b" "$work/pictures"
use_x11

# Solid pictures in two formats: what the canvas shows is then known at every pixel.
convert -size 400x400 xc:'#ff0000' "$work/pictures/red.png"
convert -size 400x400 xc:'#0000ff' BMP3:"$work/pictures/blue.bmp"
convert -size 400x400 xc:'#00ff00' "$work/pictures/green.png"

started=""
start() {  # start DIR [ARGS...]: a copy started in folder DIR, in this shell so that it can be waited for
  local dir=$1
  shift
  (cd "$dir" && exec "$mirvane" "$@") >>"$work/mirvane.log" 2>&1 &
  started=$!
  pids+=("$started")
}
windows() { xdotool search --onlyvisible --name '^Mirvane - ' 2>/dev/null | wc -l; }
# The colour on screen at the middle of window $1's canvas, as the user sees it:
# taken from the whole screen, so a window on top shows instead.
screen_colour() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y)=')"
  import -window root "$work/screen.png"
  convert "$work/screen.png" -format "%[hex:p{$((X + 200)),$((Y + 220))}]" info: 2>/dev/null
}
shows() {  # shows WINDOW COLOUR: waits up to 5 s for the colour
  for _ in $(seq 50); do [ "$(screen_colour "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
ends_with_success() {  # the started copy ends within 5 s with status 0
  for _ in $(seq 50); do
    if ! kill -0 "$started" 2>/dev/null; then wait "$started"; return $?; fi
    sleep 0.1
  done
  return 1
}
stop_all() {
  for p in "${pids[@]:1}"; do kill -CONT "$p" 2>/dev/null; kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  pids=("${pids[0]}")
}

# 1. A picture named relative to the current folder opens at start.
start "$work/pictures" red.png
first=$started
wid=$(window_of "$first")
if [ -z "$wid" ]; then fail "the window appears"; cat "$work/mirvane.log"; exit 1; fi
check "the picture named at start shows" 'shows "$wid" FF0000'
check "the title is that of a fresh start" '[ "$(xdotool getwindowname "$wid")" = "Mirvane - 5 : 5" ]'
check "the lock and the socket are in the runtime folder" \
  '[ -f "$XDG_RUNTIME_DIR/mirvane.lock" ] && [ -S "$XDG_RUNTIME_DIR/mirvane.socket" ]'

# 2. A later start from another folder, with the window covered by another one:
# it ends at once with status 0, and the first window comes up showing its picture.
xmessage -geometry 1024x768+0+0 "another window on top" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool search --onlyvisible --name '^xmessage$' >/dev/null 2>&1 && break; sleep 0.1; done
check "the other window covers Mirvane" '[ "$(screen_colour "$wid")" != FF0000 ]'
start "$work/b" ../pictures/blue.bmp
check "a later start naming a picture ends at once with status 0" ends_with_success
check "the running copy comes to the front showing the picture" 'shows "$wid" 0000FF'
check "one Mirvane window only" '[ "$(windows)" = 1 ]'

# 3. A later start without any display still hands over.
(cd "$work/a" && exec env -u DISPLAY "$mirvane" "$work/pictures/green.png") >>"$work/mirvane.log" 2>&1 &
started=$!
pids+=("$started")
check "a later start without a display ends with status 0" ends_with_success
check "and the running copy shows its picture" 'shows "$wid" 00FF00'

# 4. A running copy that does not answer (stopped) costs a later start nothing,
# and its drawing stays as it was.
kill -STOP "$first"
start "$work/a"
check "a later start while the running copy is stuck ends with status 0" ends_with_success
kill -CONT "$first"
check "the stuck copy runs on with its canvas as it was" 'kill -0 "$first" && shows "$wid" 00FF00'

# 5. A file that cannot be opened, named at start: the failure message over the
# start picture (a canvas of many colours, not one of the solid pictures).
stop_all
start "$work/a" missing.png
wid=$(window_of "$started")
box=""
for _ in $(seq 50); do
  box=$(xdotool search --onlyvisible --name '^Mirvane$' 2>/dev/null | head -n1)
  [ -n "$box" ] && break
  sleep 0.1
done
check "a file that cannot be opened gives the failure message" '[ -n "$box" ] && [ -n "$wid" ]'
import -window "$wid" "$work/start.png"
check "over the start picture" '[ "$(convert "$work/start.png" -crop 400x380+0+30 -format %k info:)" -gt 2 ]'
[ -n "$box" ] && xdotool windowfocus --sync "$box" key Return 2>/dev/null
check "the message closes and the program runs on" \
  'sleep 0.5; ! xdotool search --onlyvisible --name "^Mirvane\$" >/dev/null 2>&1 && kill -0 "$started"'

# 6. A copy killed outright leaves its lock; in a folder that has since become
# read-only the lock cannot be taken over, and the next start runs without it.
stop_all
start "$work/a"
wid=$(window_of "$started")
kill -9 "$started"
wait "$started" 2>/dev/null
check "a killed copy leaves its lock behind" '[ -f "$XDG_RUNTIME_DIR/mirvane.lock" ]'
unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2"' - \
  "$XDG_RUNTIME_DIR" "$mirvane" >>"$work/mirvane.log" 2>&1 &
started=$!
pids+=("$started")
check "a start beside a dead copy's lock in a read-only folder runs" '[ -n "$(window_of "$started")" ]'
# The same, when another program runs under the dead copy's process number by now.
kill -9 "$started"
wait "$started" 2>/dev/null
printf '%s\nmirvane\n%s\n' "${pids[0]}" "$(hostname)" >"$XDG_RUNTIME_DIR/mirvane.lock"
unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2"' - \
  "$XDG_RUNTIME_DIR" "$mirvane" >>"$work/mirvane.log" 2>&1 &
started=$!
pids+=("$started")
check "and when another program has the dead copy's number by now" '[ -n "$(window_of "$started")" ]'

# 7. No runtime folder: the lock goes to a private folder of the user's under the
# temporary folder, never into the current folder, so copies started from
# different folders still meet.
stop_all
mkdir "$work/tmp"
start_without_runtime() {
  local dir=$1
  shift
  (cd "$dir" && exec env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" "$mirvane" "$@") >>"$work/mirvane.log" 2>&1 &
  started=$!
  pids+=("$started")
}
start_without_runtime "$work/a"
wid=$(window_of "$started")
own="$work/tmp/mirvane-$(id -u)"
check "without a runtime folder the window appears" '[ -n "$wid" ]'
check "the lock is in a private folder under the temporary folder" \
  '[ -f "$own/mirvane.lock" ] && [ "$(stat -c %a "$own")" = 700 ] && [ ! -e "$work/a/mirvane.lock" ]'
start_without_runtime "$work/b" ../pictures/red.png
check "a later start from another folder ends with status 0" ends_with_success
check "and the running copy shows its picture" 'shows "$wid" FF0000'
check "one Mirvane window only" '[ "$(windows)" = 1 ]'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ] || cat "$work/mirvane.log"
[ "$failed" = 0 ]
