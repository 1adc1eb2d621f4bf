#!/usr/bin/env bash
# The built program under Xvfb, as one user starts it again and again: a picture
# named on the command line opens at start; a later start, from another folder or
# without a display, hands its picture to the running copy, brings it to the front
# and ends with status 0; a stuck running copy costs the later start nothing; and
# the lock: a dead copy's lock in a read-only folder, no runtime folder at all, a
# fallback folder that is not ours, and copies started at the same instant over a
# crashed copy's lock; the hand-over after a flood of connections and during a
# slow first start.
set -u
mirvane=$1
hold_connections=$2   # holds many connections to a socket
stop_before_bind=$3   # preloaded, stops the program as it is about to make its socket
source "$(dirname "$0")/harness.sh"

start_xvfb
mkdir "$work/a" "$work/b" "$work/pictures" "$work/tmp"
# The fallback folder for the lock lies here too, never in the machine's own.
export TMPDIR="$work/tmp"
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
shows() {  # shows WINDOW COLOUR: the colour comes within 5 s
  local window=$1 colour=$2
  eventually 5 '[ "$(screen_colour "$window")" = "$colour" ]'
}
ends_with_success() {  # the started copy ends within 5 s with status 0
  eventually 5 '! kill -0 "$started" 2>/dev/null' && wait "$started"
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
eventually 5 "xdotool search --onlyvisible --name '^xmessage\$' >/dev/null 2>&1"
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
message_box() { xdotool search --onlyvisible --name '^Mirvane$' 2>/dev/null | head -n1; }
message_shown() { [ -n "$(message_box)" ]; }
check "a file that cannot be opened gives the failure message" 'eventually 5 message_shown && [ -n "$wid" ]'
box=$(message_box)
import -window "$wid" "$work/start.png"
check "over the start picture" '[ "$(convert "$work/start.png" -crop 400x380+0+30 -format %k info:)" -gt 2 ]'
[ -n "$box" ] && xdotool windowfocus --sync "$box" key Return 2>/dev/null
check "the message closes and the program runs on" \
  'eventually 5 "! message_shown" && kill -0 "$started"'

# 6. A copy killed outright leaves its lock; in a folder that has since become
# read-only the lock cannot be taken over, and the next start takes it in the
# fallback folder instead.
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
check "it holds the lock in the fallback folder" '[ "$(head -n1 "$TMPDIR/mirvane-$(id -u)/mirvane.lock")" = "$started" ]'

# 7. No runtime folder: the lock goes to a private folder of the user's under the
# temporary folder, never into the current folder, so copies started from
# different folders still meet.
stop_all
start_without_runtime() {
  local dir=$1
  shift
  (cd "$dir" && exec env -u XDG_RUNTIME_DIR "$mirvane" "$@") >>"$work/mirvane.log" 2>&1 &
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
# 8. A fallback folder under the name we would use that is not ours (another
# user's, open to others, or a link): never used, and never two windows. The
# copies go elsewhere, say so, and still meet.
for kind in foreign open link; do
  stop_all
  rm -rf "$own" "$work/elsewhere"
  case $kind in
    foreign)
      [ "$(id -u)" = 0 ] || { echo "skip: giving a folder to another user needs root"; continue; }
      mkdir -m 700 "$own" && chown 65534:65534 "$own" ;;
    open) mkdir -m 755 "$own" ;;
    link) mkdir -m 700 "$work/elsewhere" && ln -s "$work/elsewhere" "$own" ;;
  esac
  : >"$work/first.log"
  (cd "$work/a" && exec env -u XDG_RUNTIME_DIR "$mirvane") 2>"$work/first.log" &
  started=$!
  pids+=("$started")
  wid=$(window_of "$started")
  check "$kind fallback folder: the window appears" '[ -n "$wid" ]'
  check "$kind fallback folder: and says where its lock went instead" 'grep -q "$own" "$work/first.log"'
  check "$kind fallback folder: nothing of ours inside it" \
    '[ ! -e "$own/mirvane.lock" ] && [ ! -e "$work/elsewhere/mirvane.lock" ]'
  start_without_runtime "$work/b" ../pictures/blue.bmp
  check "$kind fallback folder: a later start hands over" 'ends_with_success && shows "$wid" 0000FF'
  check "$kind fallback folder: one Mirvane window only" '[ "$(windows)" = 1 ]'
done
rm -rf "$own" "$work/elsewhere"

# 9. Copies started at the same instant over the lock of a copy that crashed:
# exactly one window, race after race. Each copy stops itself and all are
# continued at once; the survivor of each race is then killed, leaving its lock
# to the next race.
alive() {  # how many of the processes given run still
  local n=0 p
  for p in "$@"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
  echo "$n"
}
stopped() { [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = T ]; }
race() {  # race COPIES: true when exactly one copy is left, with one window
  local copies=$1 racers=() p survivor
  for _ in $(seq "$copies"); do
    (kill -STOP "$BASHPID" && exec "$mirvane") >>"$work/race.log" 2>&1 &
    racers+=($!)
  done
  pids+=("${racers[@]}")
  for p in "${racers[@]}"; do eventually 10 "stopped $p" || return 1; done
  kill -CONT "${racers[@]}"
  eventually 30 '[ "$(alive "${racers[@]}")" -le 1 ] || [ "$(windows)" -gt 1 ]' || return 1
  for p in "${racers[@]}"; do kill -0 "$p" 2>/dev/null && survivor=$p; done
  [ -n "${survivor:-}" ] && [ -n "$(window_of "$survivor")" ] && [ "$(windows)" = 1 ] || return 1
  kill -9 "$survivor"
  wait "$survivor" 2>/dev/null
  return 0
}
stop_all
start "$work/a"
window_of "$started" >/dev/null
kill -9 "$started"
wait "$started" 2>/dev/null
for copies in 10 50; do
  won=0
  for _ in $(seq 10); do race "$copies" && won=$((won + 1)); stop_all; done
  check "$copies copies at once over a crashed copy's lock: one window, $won of 10 races" '[ "$won" = 10 ]'
done

# 10. The hand-over survives a flood: 2,000 connections held at once, under a file
# limit of 1,024 that the program cannot raise, then dropped.
stop_all
(cd "$work/a" && ulimit -n 1024 && exec "$mirvane") >>"$work/mirvane.log" 2>&1 &
started=$!
pids+=("$started")
wid=$(window_of "$started")
"$hold_connections" "$XDG_RUNTIME_DIR/mirvane.socket" 2000 >"$work/held" 2>>"$work/mirvane.log" &
holder=$!
pids+=("$holder")
check "2,000 connections are held at once" 'eventually 60 "grep -qx \"held 2000\" \"$work/held\""'
kill "$holder"
wait "$holder" 2>/dev/null
start "$work/b" ../pictures/blue.bmp
check "after they are dropped a later start hands over" 'ends_with_success && shows "$wid" 0000FF'
check "and the program stays one window" '[ "$(windows)" = 1 ]'

# 11. A later start while the first is still starting: the first is stopped for
# 2 s right after it has taken the lock, before it listens.
stop_all
rm -f "$XDG_RUNTIME_DIR/mirvane.socket"
(cd "$work/a" && LD_PRELOAD="$stop_before_bind" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
   exec "$mirvane") >>"$work/mirvane.log" 2>&1 &
first=$!
pids+=("$first")
check "the first copy stops after taking the lock, before it listens" \
  'eventually 10 "stopped $first" && [ -f "$XDG_RUNTIME_DIR/mirvane.lock" ] && [ ! -S "$XDG_RUNTIME_DIR/mirvane.socket" ]'
start "$work/b" ../pictures/green.png
sleep 2  # the slow start itself, not a wait for something
check "the later start is still waiting for it after 2 s" 'kill -0 "$started"'
kill -CONT "$first"
check "once the first goes on, the later start hands over and ends with status 0" ends_with_success
wid=$(window_of "$first")
check "and the first copy shows its picture" '[ -n "$wid" ] && shows "$wid" 00FF00'

# 12. A copy that cannot listen (something else has the socket's name) says so,
# and a later start says why its picture was not opened, still with status 0.
stop_all
rm -f "$XDG_RUNTIME_DIR/mirvane.socket"
mkdir "$XDG_RUNTIME_DIR/mirvane.socket"
(cd "$work/a" && exec "$mirvane") 2>"$work/first.log" &
started=$!
pids+=("$started")
first=$started
wid=$(window_of "$first")
check "a copy that cannot listen says so on standard error" \
  '[ -n "$wid" ] && grep -q "later starts cannot reach this copy" "$work/first.log"'
(cd "$work/b" && exec "$mirvane" ../pictures/red.png) 2>"$work/later.log" &
started=$!
pids+=("$started")
check "a later start then ends with status 0" 'eventually 10 "! kill -0 $started 2>/dev/null" && wait "$started"'
check "saying why its picture was not opened" \
  'grep -q "$work/pictures/red.png was not opened: the running copy (process $first)" "$work/later.log"'
rmdir "$XDG_RUNTIME_DIR/mirvane.socket"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ] || cat "$work/mirvane.log"
[ "$failed" = 0 ]
