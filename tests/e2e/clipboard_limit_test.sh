#!/usr/bin/env bash
# The clipboard under a memory limit: the program runs with 1.5 GiB of address
# space, opens an 8192 x 8192 picture of noise (the canvas's whole budget, which
# neither the journal nor the history can keep small) and copies it; another
# program then pastes it as PNG, twice. Each paste gets the whole picture, pixel
# for pixel, and the program stays alive and answers.
set -u
mirvane=$1
source "$(dirname "$0")/harness.sh"

start_xvfb
export HOME="$work/home"
mkdir -p "$HOME"
use_x11

# 8192 x 8192 of random colours, but for the top 64 rows, which are red, so that
# the window shows when the picture has opened: a BMP of 24 bits a pixel with its
# rows stored top first (a negative height), made in a moment.
perl -e '
  my ($w, $h) = (8192, 8192);
  binmode STDOUT;
  print "BM", pack("V v v V", 54 + $w * $h * 3, 0, 0, 54),
        pack("V l< l< v v V V l< l< V V", 40, $w, -$h, 1, 24, 0, $w * $h * 3, 2835, 2835, 0, 0),
        pack("C3", 0, 0, 255) x ($w * 64);' >"$work/big.bmp"
head -c $((8192 * (8192 - 64) * 3)) /dev/urandom >>"$work/big.bmp"

prlimit --as=$((1536 * 1024 * 1024)) "$mirvane" "$work/big.bmp" >>"$work/mirvane.log" 2>&1 &
app=$!
pids+=("$app")
wid=$(window_of "$app")
if [ -z "$wid" ]; then
  fail "the window appears under the limit"; cat "$work/mirvane.log"; summary; exit 1
fi
# The picture has opened once the window shows its red top rows.
top_left() {
  import -window "$wid" "$work/window.png" 2>/dev/null &&
    convert "$work/window.png" -gravity SouthWest -crop 1x1+5+395 -format '%[hex:p{0,0}]' info: 2>/dev/null
}
check "the 64 Mpixel picture opens under the limit" 'eventually 60 "[ \"\$(top_left)\" = FF0000 ]"'

xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key ctrl+c
check "Ctrl+C offers image/png" 'eventually 20 "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png"'
timeout 120 xclip -selection clipboard -t image/png -o >"$work/pasted.png" 2>/dev/null
# The paste's pixels as a stream, in the BMP's order of blue, green, red, beside
# the BMP's own: the check does not itself hold a picture of 64 Mpixel.
pasted_pixels() { stream -map bgr -storage-type char "$work/pasted.png" - 2>/dev/null; }
check "another program pastes the whole picture" \
  '[ "$(identify -format %wx%h "$work/pasted.png" 2>/dev/null)" = 8192x8192 ]'
check "the pasted picture is the one opened, pixel for pixel" 'cmp -s <(tail -c +55 "$work/big.bmp") <(pasted_pixels)'
check "the program is alive after the paste" 'kill -0 "$app" 2>/dev/null'
check "a second PNG paste gets the same bytes" \
  '[ -s "$work/pasted.png" ] && timeout 60 xclip -selection clipboard -t image/png -o 2>/dev/null | cmp -s - "$work/pasted.png"'
# It still answers: the title changes at once with the step count.
title() { xdotool getwindowname "$wid" 2>/dev/null; }
before=$(title)
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key Up
check "the window still answers" 'eventually 10 "[ \"\$(title)\" != \"$before\" ]"'
kill -0 "$app" 2>/dev/null || cat "$work/mirvane.log"
summary
