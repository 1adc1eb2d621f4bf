#!/usr/bin/env bash
# Hostile pictures handed to the built program under Xvfb, as a hostile sender
# would: an SVG that names a FIFO and an SVG whose <use> elements fan out, each
# named by a later start and pasted as image/svg+xml by another program. Each
# gives "ファイルが開けません" at once, and the window answers a key right after;
# the time from the request to the message is printed.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
use_x11
mkdir "$work/pictures"
svg_start='<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="30">'
mkfifo "$work/pictures/fifo"
printf '%s<image width="40" height="30" xlink:href="file://%s"/></svg>' "$svg_start" "$work/pictures/fifo" \
  >"$work/pictures/fifo.svg"
{
  printf '%s<defs><rect id="l0" width="1" height="1" fill="red"/>' "$svg_start"
  for level in 1 2 3 4 5 6; do
    printf '<g id="l%d">' "$level"
    for _ in $(seq 10); do printf '<use xlink:href="#l%d"/>' $((level - 1)); done
    printf '</g>'
  done
  printf '<use xlink:href="#l6"/></defs></svg>'
} >"$work/pictures/fan-out.svg"

"$mirvane" >>"$work/mirvane.log" 2>&1 &
app=$!
pids+=("$app")
wid=$(window_of "$app")
if [ -z "$wid" ]; then fail "the window appears"; cat "$work/mirvane.log"; summary; exit; fi

message_box() { xdotool search --onlyvisible --name '^Mirvane$' 2>/dev/null | head -n1; }
message_shown() { [ -n "$(message_box)" ]; }
title() { xdotool getwindowname "$wid" 2>/dev/null; }
speed=5
# refused HOW NAME: the message comes within 5 s (the time it took is printed),
# closes with Return, and the window then takes a digit key at once.
refused() {
  local how=$1 name=$2 started ended box
  started=$(date +%s%N)
  case $how in
    "a later start") "$mirvane" "$work/pictures/$name" >>"$work/mirvane.log" 2>&1 ;;
    "a paste")
      xclip -quiet -selection clipboard -t image/svg+xml -i "$work/pictures/$name" >/dev/null 2>&1 &
      pids+=($!)
      eventually 5 'xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/svg+xml' || return 1
      xdotool windowfocus --sync "$wid" key ctrl+v ;;
  esac
  eventually 5 message_shown || return 1
  ended=$(date +%s%N)
  echo "   $how of $name: the message after $(((ended - started) / 1000000)) ms"
  box=$(message_box)
  xdotool windowfocus --sync "$box" key Return 2>/dev/null
  eventually 5 '! message_shown' || return 1
  speed=$((speed == 10 ? 20 : 10))
  xdotool windowfocus --sync "$wid" key $((speed / 10))
  eventually 5 '[ "$(title)" = "Mirvane - $speed : 5" ]'
}

for name in fifo.svg fan-out.svg; do
  for how in "a later start" "a paste"; do
    check "$how of $name is refused at once and the window answers after it" 'refused "$how" "$name"'
  done
done
check "the program runs on" 'kill -0 "$app"'
summary
