#!/usr/bin/env bash
# The built program as a person meets it, under Xvfb: a stroke drawn with the real
# mouse shows on screen; a second copy ends at once and leaves the first running;
# after the first is killed outright, the next start succeeds.
set -u
mirvane=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0
ok() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

# A private X server on a free display, and a private runtime folder for the lock.
# -noreset: the server must not restart, refusing connections, when its last
# client goes, as the first copy does when it is killed.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

started=""
start() {  # in this shell, so that its end can be waited for
  "$mirvane" >>"$work/mirvane.log" 2>&1 &
  started=$!
  pids+=("$started")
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
sleep 0.3
import -window "$wid" "$work/after.png"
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
