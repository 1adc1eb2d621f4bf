#!/usr/bin/env bash
# The clipboard under a memory limit: the program runs with 1.5 GiB of address
# space, opens an 8192 x 8192 picture (the canvas's whole budget) and copies it;
# another program then pastes it as PNG, twice. Each paste gets the whole
# picture, and the program stays alive and answers.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
export HOME="$work/home"
mkdir -p "$HOME"
use_x11

# 8192 x 8192 in horizontal bands of four colours, as a run-length BMP of 8 bits
# a pixel: a small file for the largest picture. Each row is 32 runs of 256
# pixels (two codes of 128 each keep under the 255 limit), then end of row.
perl -e '
  my ($w, $h) = (8192, 8192);
  my $palette = pack("C4" x 4, 0, 0, 255, 0,  0, 160, 0, 0,  200, 40, 0, 0,  30, 30, 30, 0);
  my $data = "";
  for my $y (0 .. $h - 1) {
    my $i = int(($h - 1 - $y) / 64) % 4;  # rows are stored bottom first
    $data .= pack("C2", 128, $i) x 64;
    $data .= $y == $h - 1 ? pack("C2", 0, 1) : pack("C2", 0, 0);
  }
  my $offset = 14 + 40 + length $palette;
  print "BM", pack("V v v V", $offset + length $data, 0, 0, $offset),
        pack("V l< l< v v V V l< l< V V", 40, $w, $h, 1, 8, 1, length $data, 2835, 2835, 4, 0),
        $palette, $data;' >"$work/big.bmp"

prlimit --as=$((1536 * 1024 * 1024)) "$mirvane" "$work/big.bmp" >>"$work/mirvane.log" 2>&1 &
app=$!
pids+=("$app")
wid=$(window_of "$app")
if [ -z "$wid" ]; then
  fail "the window appears under the limit"; cat "$work/mirvane.log"; summary; exit 1
fi
# The top rows of the picture are red (the palette's first colour, stored as
# blue, green, red): the picture has opened once the window shows them.
top_left() {
  import -window "$wid" "$work/window.png" 2>/dev/null &&
    convert "$work/window.png" -gravity SouthWest -crop 1x1+5+395 -format '%[hex:p{0,0}]' info: 2>/dev/null
}
check "the 64 Mpixel picture opens under the limit" 'eventually 60 "[ \"\$(top_left)\" = FF0000 ]"'

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key ctrl+c
check "Ctrl+C offers image/png" 'eventually 20 "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png"'
timeout 120 xclip -selection clipboard -t image/png -o >"$work/pasted.png" 2>/dev/null
check "another program pastes the whole picture" \
  '[ "$(identify -format %wx%h "$work/pasted.png" 2>/dev/null)" = 8192x8192 ]'
check "the program is alive after the paste" 'kill -0 "$app" 2>/dev/null'
check "a second PNG paste gets the same bytes" \
  'timeout 60 xclip -selection clipboard -t image/png -o 2>/dev/null | cmp -s - "$work/pasted.png"'
# It still answers: the title changes at once with the step count.
title() { xdotool getwindowname "$wid" 2>/dev/null; }
before=$(title)
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key Up
check "the window still answers" 'eventually 10 "[ \"\$(title)\" != \"$before\" ]"'
kill -0 "$app" 2>/dev/null || cat "$work/mirvane.log"
summary
