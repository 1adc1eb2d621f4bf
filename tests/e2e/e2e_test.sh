#!/usr/bin/env bash
# The built program as a person meets it, under Xvfb: a stroke drawn with the real
# mouse shows on screen; a second copy ends at once and leaves the first running;
# after the first is killed outright, the next start succeeds.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
use_x11

started=""
start() {  # in this shell, so that its end can be waited for
  "$mirvane" >>"$work/mirvane.log" 2>&1 &
  started=$!
  pids+=("$started")
}

start
first=$started
wid=$(window_of "$first")
if [ -z "$wid" ]; then
  fail "the window appears"; cat "$work/mirvane.log"; echo "$passed passed, $failed failed"; exit 1
fi
ok "the window appears"
xdotool windowfocus --sync "$wid" 2>/dev/null
title=$(xdotool getwindowname "$wid")
[ "$title" = "Mirvane - 5 : 5" ] && ok "title at start" || fail "title at start: '$title'"

# Draw: press, move away, and hold while the pen chases; then release.
import -window "$wid" "$work/before.png"
xdotool mousemove --window "$wid" 120 330 mousedown 1
sleep 0.2
xdotool mousemove --window "$wid" 260 380
# Pixels that changed inside the box the pen travels through, and in the whole
# window; the pen needs about 1.5 s to get there, longer on a busy machine.
changed() { compare -metric AE $1 "$work/before.png" "$work/after.png" null: 2>&1 | cut -d' ' -f1; }
# The pen must show while the button is still held: every tick repaints what it
# drew, not only the release.
inside=0
for _ in $(seq 40); do
  sleep 0.25
  import -window "$wid" "$work/after.png"
  inside=$(changed "-crop 170x80+110+315")
  [ "$inside" -ge 120 ] 2>/dev/null && break
done
if [ "$inside" -ge 120 ] 2>/dev/null; then
  ok "the stroke shows while the button is held ($inside pixels changed)"
else
  fail "the stroke shows while the button is held: '$inside'"
fi
xdotool mouseup 1
# The release has reached the program once the pen stands still on screen.
steady 20 "$work/after.png" 'import -window "$wid" "$work/after.png"' || fail "the pen stops at the release"
inside=$(changed "-crop 170x80+110+315")
whole=$(changed "")
[ "$whole" = "$inside" ] && ok "nothing changed outside the stroke" || fail "changes outside the stroke: $whole vs $inside"

# A second copy ends at once with status 0; the first keeps running.
"$mirvane" >>"$work/mirvane.log" 2>&1 &
second=$!
pids+=($second)
ended=no
for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || { ended=yes; break; }; sleep 0.1; done
if [ "$ended" = yes ]; then
  wait "$second"; status=$?
  [ "$status" = 0 ] && ok "a second copy ends at once with status 0" || fail "second copy's status: $status"
else
  fail "a second copy ends at once"
fi
kill -0 "$first" 2>/dev/null && ok "the first copy keeps running" || fail "the first copy keeps running"
[ "$(xdotool search --onlyvisible --name '^Mirvane - ' | wc -l)" = 1 ] && ok "one window only" || fail "one window only"

# Killed outright, the first copy leaves its lock behind; the next start takes it over.
kill -9 "$first"
wait "$first" 2>/dev/null
start
wid=$(window_of "$started")
[ -n "$wid" ] && ok "a new start after kill -9" || { fail "a new start after kill -9"; cat "$work/mirvane.log"; }

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
