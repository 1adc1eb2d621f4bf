#!/usr/bin/env bash
# Whole-program measurements of Mirvane beside the floor built in bench/ (a main
# window with the same four Japanese menu captions over a white area), in one run
# under a private Xvfb:
#   1. user-space instructions from launch to the first paint (callgrind), which
#      a busy machine does not blur;
#   2. context switches over 10 s at rest;
#   3. resident memory at rest, and in a 3840 x 2100 window after two strokes;
#   4. resident memory held after Ctrl+C, a save as PNG and opens at that size,
#      beside what the canvas and its slots hold after the strokes;
#   5. CPU time from launch to the first paint (perf task-clock, where perf counts);
#   6. opening a 64 Mpixel JPEG beside Qt's decode alone, time and peak memory
#      (bench/open_peak); saving a 4K and a 64 Mpixel canvas as PNG, time and
#      peak memory (bench/save_peak);
#   7. the program itself opening a 64 Mpixel photograph: peak and held memory.
#
#   bench/measure_program.sh [build-folder]
set -euo pipefail
build=${1:-build}
mirvane="$build/mirvane"
floor="$build/bench/floor_window"
[ -x "$mirvane" ] && [ -x "$floor" ] && [ -x "$build/bench/open_peak" ] && [ -x "$build/bench/save_peak" ] ||
  { echo "build first, with -DMIRVANE_BENCH=ON: cmake --build $build" >&2; exit 1; }
for tool in Xvfb valgrind xdotool import; do
  command -v $tool >/dev/null || { echo "needs $tool (apt-get install xvfb valgrind xdotool imagemagick)" >&2; exit 1; }
done

screen=3840x2400
source "$(dirname "$0")/private_display.sh"
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

# 1. Instructions to the first paint; the program ends right after it.
instructions() {
  MIRVANE_QUIT_AFTER_FIRST_PAINT=1 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
instructions "$floor" >/dev/null  # warm the caches
floor_ir=$(instructions "$floor")
mirvane_ir=$(instructions "$mirvane")
echo "start-up instructions to the first paint: floor $floor_ir, mirvane $mirvane_ir," \
     "ratio $(ratio "$mirvane_ir" "$floor_ir") (goal <= 1.00)"

# A program left running.
start() {
  "$@" >/dev/null 2>&1 &
  started=$!
  pids+=("$started")
}
switches() { echo $(($(field "$1" voluntary_ctxt_switches) + $(field "$1" nonvoluntary_ctxt_switches))); }

start "$floor"; floor_pid=$started
start "$mirvane"; mirvane_pid=$started
floor_win=$(window_of "$floor_pid"); mirvane_win=$(window_of "$mirvane_pid")
sleep 2

# 2. At rest: nobody touches either window.
f0=$(switches "$floor_pid"); m0=$(switches "$mirvane_pid")
sleep 10
echo "context switches in 10 s at rest: floor $(($(switches "$floor_pid") - f0)), mirvane $(($(switches "$mirvane_pid") - m0)) (goal <= 10)"

# 3. Resident memory at rest, then in a 3840 x 2100 window after two strokes.
floor_rss=$(field "$floor_pid" VmRSS); mirvane_rss=$(field "$mirvane_pid" VmRSS)
echo "resident at rest: floor $floor_rss KiB, mirvane $mirvane_rss KiB, above the floor $((mirvane_rss - floor_rss)) KiB"
# Asked again until it holds: a window still settling after its start may keep
# its first size.
for w in "$floor_win" "$mirvane_win"; do
  for _ in $(seq 20); do
    xdotool windowmove "$w" 0 0 windowsize "$w" 3840 2100
    sleep 0.5
    xdotool getwindowgeometry "$w" | grep -q 'Geometry: 3840x2100' && break
  done
done
# Both windows now cover the same area; without a window manager the one mapped
# last is on top, so Mirvane is raised to show itself and take the strokes.
xdotool windowraise "$mirvane_win"
sleep 1
import -window "$mirvane_win" "$work/before.png"
xdotool windowfocus --sync "$mirvane_win" key 9  # 90 steps a tick: long strokes across the canvas
for stroke in "200 200 3000 1800" "3600 300 400 1900"; do
  set -- $stroke
  xdotool mousemove --window "$mirvane_win" "$1" "$2" mousedown 1 mousemove --window "$mirvane_win" "$3" "$4"
  sleep 3
  xdotool mouseup 1
done
sleep 1
import -window "$mirvane_win" "$work/after.png"
drawn=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 | cut -d' ' -f1 || true)
canvas_kib=$((3840 * 2100 * 4 / 1024))
floor_rss=$(field "$floor_pid" VmRSS); mirvane_rss=$(field "$mirvane_pid" VmRSS)
echo "resident at 3840 x 2100 after two strokes: floor $floor_rss KiB, mirvane $mirvane_rss KiB," \
     "above the floor $(ratio $((mirvane_rss - floor_rss)) $canvas_kib) canvases of $canvas_kib KiB (goal <= 1.5);" \
     "the strokes changed $drawn pixels"

# 4. What the whole-canvas commands leave resident at that size, each read a few
# seconds after it, in canvases (c) above what the canvas and its slots held
# before it; "private" counts only the program's own memory (RssAnon), not the
# pages of libraries and files read from disk, which are shared and which the
# system takes back when it needs them. The first file dialog reads in its code,
# icons and file types once; the commands after it are measured beside what
# they held after that dialog, cancelled. An open adds to the canvas and slots
# the tiles it brings: the canvas before it stays in the undo slot, no longer
# sharing its tiles of ink with the canvas, and a picture taken in leaves its
# tiles of paper unwritten. What is held beyond that is given with the goal.
settled() { sleep 3; echo "$(field "$mirvane_pid" VmRSS) $(field "$mirvane_pid" RssAnon)"; }
held() {
  local now; read -ra now < <(settled)
  echo -n "$(ratio $((now[0] - base[0])) $canvas_kib) c (private $(ratio $((now[1] - base[1])) $canvas_kib) c)"
  [ -z "${1:-}" ] || echo -n ", the canvas and slots $(ratio "$1" $canvas_kib) c of it," \
    "beyond them $(ratio $((now[0] - base[0] - $1)) $canvas_kib) c"
  echo
}
# The 64 x 64 tiles of a picture that hold ink, not only white.
tiles_kib() { echo $(($(convert "$1" -crop 64x64 -format '%[min]\n' info: | awk '$1 < 65535' | wc -l) * 16)); }
# One of the program's file dialogs, opened by the keys given: the path typed and
# Enter, or without a path, Escape.
in_dialog() {
  xdotool windowfocus --sync "$mirvane_win" key $1
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --pid "$mirvane_pid" 2>/dev/null | grep -vx "$mirvane_win" | head -n1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.5
  if [ -n "${2:-}" ]; then xdotool type --delay 5 "$2"; xdotool key Return; else xdotool key Escape; fi
}
convert -size 3840x2100 xc:gray +noise Random -depth 8 "PNG24:$work/noise.png"
read -ra base < <(settled)
xdotool windowfocus --sync "$mirvane_win" key ctrl+c
echo "resident held at 3840 x 2100 beside the canvas and slots (${base[0]} KiB): after Ctrl+C $(held)"
in_dialog ctrl+s
echo "  the first save dialog, cancelled: $(held)"
read -ra base < <(settled)
in_dialog ctrl+s "$work/held.png"
for _ in $(seq 600); do [ -s "$work/held.png" ] && break; sleep 0.1; done
echo "  beside the canvas and slots after that dialog (${base[0]} KiB): saving it as PNG $(held) (goal <= 0.10)"
in_dialog "alt+f o" "$work/held.png"
echo "  opening that PNG $(held "$(tiles_kib "$work/held.png")") (goal <= 0.10)"
in_dialog "alt+f o" "$work/noise.png"
echo "  opening a PNG of noise of that size $(held "$(tiles_kib "$work/noise.png")")"
kill "$mirvane_pid" "$floor_pid"
wait "$mirvane_pid" "$floor_pid" 2>/dev/null || true

# 5. CPU time from launch to the first paint (perf's task-clock), 15 starts of
# each, one after the other, medians. Where perf cannot count, nothing.
if command -v perf >/dev/null && perf stat -e task-clock true 2>/dev/null; then
  task_clock() { MIRVANE_QUIT_AFTER_FIRST_PAINT=1 perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '$3 == "task-clock" {print $1}'; }
  median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
  for _ in $(seq 15); do task_clock "$floor" >>"$work/floor.ms"; task_clock "$mirvane" >>"$work/mirvane.ms"; done
  floor_ms=$(median <"$work/floor.ms"); mirvane_ms=$(median <"$work/mirvane.ms")
  echo "CPU time to the first paint (task-clock, medians of 15): floor $floor_ms ms, mirvane $mirvane_ms ms," \
       "ratio $(ratio "$mirvane_ms" "$floor_ms") (goal <= 1.05)"
fi

# 6. Opening the largest picture the canvas takes, and saving a 4K and a 64
# Mpixel canvas as PNG.
"$build/bench/open_peak"
"$build/bench/save_peak"

# 7. The program itself opening a 64 Mpixel picture with a photograph's detail
# (colour noise, enlarged and smoothed, so that nothing runs), handed over by a
# later start: the peak and what stays resident above the program at rest, in
# canvases of 256 MiB. Beside open_peak, this counts what the journal and the
# history keep of a picture taken in.
# A state folder of its own: the copies ended above leave journals that would
# have this start ask about them.
convert -size 1024x1024 xc:gray -colorspace sRGB -type TrueColor +noise Random -resize 800% "$work/photo.jpg"
export XDG_STATE_HOME="$work/state-photo"
start "$mirvane"; mirvane_pid=$started
window_of "$mirvane_pid" >/dev/null
settle "$mirvane_pid"
rest=$(field "$mirvane_pid" VmRSS)
echo 5 >"/proc/$mirvane_pid/clear_refs"
"$mirvane" "$work/photo.jpg" >/dev/null 2>&1
settle "$mirvane_pid"
big_kib=$((8192 * 8192 * 4 / 1024))
echo "the program opening an 8192 x 8192 photograph: peak $(ratio $(($(field "$mirvane_pid" VmHWM) - rest)) $big_kib) c," \
     "held $(ratio $(($(field "$mirvane_pid" VmRSS) - rest)) $big_kib) c above rest ($rest KiB)"
