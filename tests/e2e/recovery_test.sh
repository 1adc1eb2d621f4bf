#!/usr/bin/env bash
# A drawing outlives a run that did not end cleanly, under Xvfb with the real mouse:
# after kill -9 or SIGTERM following a stroke, the next start asks whether to
# restore it, and Yes (the default) brings the canvas back pixel for pixel; after a
# kill in the middle of a held stroke, every pixel of ink that was on screen a
# second before is back. A clean end leaves nothing to restore, and a run in which
# nothing happens writes nothing.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
use_x11

started=""
start() {
  "$mirvane" >>"$work/mirvane.log" 2>&1 &
  started=$!
  pids+=("$started")
}
shot() { import -window "$1" "$2"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# The question box: a visible window titled Mirvane alone.
question() { xdotool search --onlyvisible --name '^Mirvane$' 2>/dev/null | head -n1; }
journals() { find "$XDG_STATE_HOME/mirvane" -name '*.journal' 2>/dev/null | wc -l; }

# Starts the program and waits for its window; answers the recovery question
# with Return when one comes, and says whether one came.
asked=no
start_and_answer() {
  start
  wid=$(window_of "$started")
  [ -n "$wid" ] || { fail "the window appears"; cat "$work/mirvane.log"; summary; exit 1; }
  asked=no
  if eventually 5 '[ -n "$(question)" ]'; then
    asked=yes
    xdotool windowfocus --sync "$(question)" key Return
    eventually 5 '[ -z "$(question)" ]' || fail "the question closes on Return"
  fi
  xdotool windowfocus --sync "$wid" 2>/dev/null
}

# File > 終了 from the keyboard.
quit_by_menu() {
  xdotool key --delay 100 alt+f
  xdotool key --delay 100 x
}

# Presses at (x1, y1), moves to (x2, y2) and holds until the pen has drawn there.
hold_stroke() {
  shot "$wid" "$work/blank.png"
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  xdotool mousemove --window "$wid" "$3" "$4"
  eventually 20 'shot "$wid" "$work/now.png"; [ "$(differing "$work/blank.png" "$work/now.png")" -gt 60 ]' ||
    fail "the pen draws"
}

# A run in which nothing happens writes no journal, even once its window is up;
# the pointer waits in a corner the window does not reach, since a move over the
# window is a call like any other.
xdotool mousemove 1023 767
start
wid=$(window_of "$started")
steady 10 "$work/idle.png" 'shot "$wid" "$work/idle.png"'
kill -s KILL "$started"
wait "$started" 2>/dev/null
[ "$(journals)" = 0 ] && ok "a run in which nothing happens writes no journal" ||
  fail "a run in which nothing happens writes no journal: $(journals)"

for signal in KILL TERM; do
  start_and_answer
  [ "$asked" = no ] && ok "a first start asks nothing" || fail "a first start asks nothing"
  hold_stroke 120 330 260 380
  xdotool mouseup 1
  # The release has reached the program once the pen stands still on screen.
  eventually 20 'shot "$wid" "$work/a.png"; sleep 0.3; shot "$wid" "$work/b.png"; [ "$(differing "$work/a.png" "$work/b.png")" = 0 ]' ||
    fail "the pen stops at the release"
  # What the scenario asks: the stroke ended a second before the end.
  sleep 1
  shot "$wid" "$work/before.png"
  kill -s "$signal" "$started"
  wait "$started" 2>/dev/null
  [ "$(journals)" = 1 ] && ok "SIG$signal leaves the journal" || fail "SIG$signal leaves the journal: $(journals)"
  start_and_answer
  [ "$asked" = yes ] && ok "after SIG$signal the next start asks" || fail "after SIG$signal the next start asks"
  # The restored canvas is painted once the question has gone: on a busy machine,
  # some time after.
  steady 10 "$work/after.png" 'shot "$wid" "$work/after.png"'
  d=$(differing "$work/before.png" "$work/after.png")
  [ "$d" = 0 ] && ok "after SIG$signal the canvas is back pixel for pixel" || fail "after SIG$signal: $d pixels differ"
  # Restored counts as changed: closing asks, and No keeps the window.
  quit_by_menu
  if eventually 5 '[ -n "$(question)" ]'; then
    ok "closing the restored drawing asks"
    xdotool windowfocus --sync "$(question)" key Return   # No is the default: the window stays
  else
    fail "closing the restored drawing asks"
  fi
  kill -9 "$started"
  wait "$started" 2>/dev/null
  rm -rf "$XDG_STATE_HOME"
done

# A kill while the button is still held.
start_and_answer
hold_stroke 60 60 300 250
shot "$wid" "$work/second-before.png"
sleep 1
kill -9 "$started"
wait "$started" 2>/dev/null
xdotool mouseup 1
start_and_answer
[ "$asked" = yes ] && ok "after a kill during a stroke the next start asks" || fail "after a kill during a stroke the next start asks"
steady 10 "$work/after.png" 'shot "$wid" "$work/after.png"'
# Ink a second before the kill: pixels that differ from the blank start. Each of
# them must be as it was then.
ink() { convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 0 "$3"; }
ink "$work/blank.png" "$work/second-before.png" "$work/ink.png"
ink "$work/second-before.png" "$work/after.png" "$work/changed.png"
inked=$(convert "$work/ink.png" -format '%[fx:round(mean*w*h)]' info:)
lost=$(convert "$work/ink.png" "$work/changed.png" -compose multiply -composite -format '%[fx:round(mean*w*h)]' info:)
[ "$inked" -gt 60 ] && [ "$lost" = 0 ] && ok "every pixel of ink a second before the kill is back ($inked)" ||
  fail "ink a second before the kill: $lost of $inked pixels lost"
kill -9 "$started"
wait "$started" 2>/dev/null
rm -rf "$XDG_STATE_HOME"

# A clean end: the journal goes, and the next start asks nothing.
start_and_answer
hold_stroke 120 330 260 380
xdotool mouseup 1
quit_by_menu
eventually 5 '[ -n "$(question)" ]' && xdotool windowfocus --sync "$(question)" key y
eventually 10 '! kill -0 "$started" 2>/dev/null' && ok "closing with Yes ends the program" || fail "closing with Yes ends the program"
[ "$(journals)" = 0 ] && ok "a clean end removes the journal" || fail "a clean end removes the journal: $(journals)"

summary
