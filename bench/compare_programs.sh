#!/usr/bin/env bash
# Mirvane beside the programs a person might pick instead (mtPaint and
# KolourPaint, where installed: apt-get install mtpaint kolourpaint), measured
# the same way for each, from outside, under a private Xvfb:
#   - the CPU time of a start, until the window has shown and the program has
#     settled, and its resident memory then;
#   - context switches over 10 s at rest, summed over all threads;
#   - an 8192 x 8192 JPEG of a photograph's detail named on the command line: the CPU time and the peak
#     resident memory it adds to a start without it, the peak in canvases of
#     that size (c, 256 MiB);
#   - a 3840 x 2160 PNG named on the command line, saved as PNG: the CPU time
#     and the peak resident memory the save adds, in canvases of that size (c,
#     31.6 MiB), from the moment it is asked for until the file is rewritten
#     and the program settles (the peak is reset to the resident memory then,
#     through /proc/PID/clear_refs). mtPaint and KolourPaint save a named file
#     in place on Ctrl+S; Mirvane always asks for a name, so its save is asked
#     with Enter in its save dialog, once a new path is typed there (on an
#     existing file its question defaults to No), and the dialog's own cost is
#     not counted;
#   - the clipboard at that size: the resident memory held after select-all (a
#     Mirvane copy takes the whole canvas) and copy, and two requests by another
#     program, `xclip -o -t image/png`, each in wall time and the CPU time it
#     costs the program. mtPaint keeps a copy in a clipboard of its own until
#     Edit > Export Clipboard to System, which has no key, so the script opens
#     the Edit menu and picks that item as the last but three.
# Each file written and each paste is checked to be a 3840 x 2160 PNG, and "—"
# printed where it is not or the program offers no PNG on the clipboard. A
# program has settled when its CPU time stays the same over a second.
#
#   bench/compare_programs.sh [build-folder]
set -euo pipefail
build=${1:-build}
for tool in Xvfb xdotool xclip convert identify; do
  command -v $tool >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool xclip imagemagick)" >&2; exit 1; }
done

screen=1920x1200
source "$(dirname "$0")/private_display.sh"
export XDG_CONFIG_HOME="$work/config"
# Pictures with the detail of a photograph, no two neighbouring pixels alike:
# colour noise, enlarged eight times and smoothed.
photo() { convert -size "$(($1 / 8))x$(($2 / 8))" xc:gray -colorspace sRGB -type TrueColor +noise Random -resize 800% "$3"; }
photo 8192 8192 "$work/big.jpg"
photo 3840 2160 "PNG24:$work/4k.png"

ticks_per_second=$(getconf CLK_TCK)
switches() {
  local sum=0
  for task in /proc/"$1"/task/*; do
    sum=$((sum + $(awk '$1 ~ /ctxt_switches/ {s += $2} END {print s}' "$task/status")))
  done
  echo "$sum"
}
# One start: "cpu_ms hwm_kib rss_kib" once it has settled.
run() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  window_of "$pid" >/dev/null
  settle "$pid"
  echo "$(($(cpu_ticks "$pid") * 1000 / ticks_per_second)) $(field "$pid" VmHWM) $(field "$pid" VmRSS) $pid"
}
# Ended, and gone, with what it kept in the state folder: each start is a first one.
stop() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 100); do [ -e "/proc/$1" ] || break; sleep 0.1; done
  rm -rf "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
}
canvas_kib=$((8192 * 8192 * 4 / 1024))

printf '%-12s %14s %11s %18s %18s %20s\n' program "start: CPU ms" "rest: KiB" "switches in 10 s" "open JPEG: CPU ms" "open JPEG: peak (c)"
for program in "$build/mirvane" mtpaint kolourpaint; do
  command -v "$program" >/dev/null || { echo "$(basename "$program"): not installed"; continue; }
  read -r rest_ms _ rest_rss pid < <(run "$program")
  s0=$(switches "$pid")
  sleep 10
  rest_switches=$(($(switches "$pid") - s0))
  stop "$pid"
  read -r open_ms open_hwm _ pid < <(run "$program" "$work/big.jpg")
  stop "$pid"
  printf '%-12s %14s %11s %18s %18s %20s\n' "$(basename "$program")" "$rest_ms" "$rest_rss" "$rest_switches" \
    "$((open_ms - rest_ms))" "$(awk "BEGIN{printf \"%.2f\", ($open_hwm - $rest_rss) / $canvas_kib}")"
done

# The 4K tasks, one start of each program on a fresh copy of the picture.
four_k_kib=$((3840 * 2160 * 4 / 1024))
in_c() { awk "BEGIN{printf \"%.2f\", $1 / $four_k_kib}"; }
ms() { echo $(($1 * 1000 / ticks_per_second)); }
is_4k_png() { [ "$(identify -format '%m %wx%h' "$1" 2>/dev/null)" = "PNG 3840x2160" ]; }
# The program's largest window: its main one, beside toolbars and dialogs.
main_window() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | while read -r w; do
    echo "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, s, "x"); print s[1] * s[2]}') $w"
  done | sort -n | tail -n1 | cut -d' ' -f2
}
other_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -vx "$2" | head -n1 && return
    sleep 0.1
  done
}
# "cpu_ms peak_c" of a save as PNG, or "— —" where no 4K PNG was written.
save_png() {
  local pid=$1 win=$2 name=$3 file=$4 was rest t0 dialog
  if [ "$name" = mirvane ]; then
    file="$work/saved.png"
    xdotool windowfocus --sync "$win" key ctrl+s
    dialog=$(other_window "$pid" "$win")
    [ -n "$dialog" ] || { echo "— —"; return; }
    settle "$pid"
    xdotool windowfocus --sync "$dialog" type --delay 5 "$file"
    settle "$pid"
  fi
  was=$(stat -c '%y %s' "$file" 2>/dev/null || true)
  echo 5 >"/proc/$pid/clear_refs"
  rest=$(field "$pid" VmRSS)
  t0=$(cpu_ticks "$pid")
  if [ "$name" = mirvane ]; then xdotool key Return; else xdotool windowfocus --sync "$win" key ctrl+s; fi
  for _ in $(seq 600); do [ "$(stat -c '%y %s' "$file" 2>/dev/null || true)" != "$was" ] && break; sleep 0.1; done
  settle "$pid"
  if is_4k_png "$file" && [ "$(stat -c '%y %s' "$file")" != "$was" ]; then
    # The peak is never below where it was reset; a reading under it comes from
    # the kernel summing its per-thread counts lazily.
    local hwm
    hwm=$(field "$pid" VmHWM)
    echo "$(ms $(($(cpu_ticks "$pid") - t0))) $(in_c $((hwm > rest ? hwm - rest : 0)))"
  else
    echo "— —"
  fi
}
# "held_c wall_ms/cpu_ms wall_ms/cpu_ms": what a copy keeps, then two paste
# requests by another program; "—" for what it could not do.
clipboard() {
  local pid=$1 win=$2 name=$3 rest t0 start wall held
  settle "$pid"
  rest=$(field "$pid" VmRSS)
  [ "$name" = mirvane ] || { xdotool windowfocus --sync "$win" key ctrl+a; settle "$pid"; }
  xdotool windowfocus --sync "$win" key ctrl+c
  settle "$pid"
  if [ "$name" = mtpaint ]; then
    xdotool windowfocus --sync "$win" key alt+e
    settle "$pid"
    xdotool key --delay 100 End Up Up Up Return
    settle "$pid"
  fi
  held=$(in_c $(($(field "$pid" VmRSS) - rest)))
  xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx image/png || { echo "$held — —"; return; }
  echo -n "$held"
  for _ in 1 2; do
    rm -f "$work/paste.png"
    t0=$(cpu_ticks "$pid")
    start=$(date +%s%N)
    timeout 120 xclip -selection clipboard -o -t image/png >"$work/paste.png" 2>/dev/null || true
    wall=$((($(date +%s%N) - start) / 1000000))
    settle "$pid"
    if is_4k_png "$work/paste.png"; then echo -n " $wall/$(ms $(($(cpu_ticks "$pid") - t0)))"; else echo -n " —"; fi
  done
  echo
}

echo
printf '%-12s %14s %17s %16s %24s %24s\n' program "save: CPU ms" "save: peak (c)" "copy: held (c)" \
  "paste 1: ms/CPU ms" "paste 2: ms/CPU ms"
for program in "$build/mirvane" mtpaint kolourpaint; do
  command -v "$program" >/dev/null || continue
  name=$(basename "$program")
  cp "$work/4k.png" "$work/canvas.png"
  read -r _ _ _ pid < <(run "$program" "$work/canvas.png")
  win=$(main_window "$pid")
  read -r save_ms save_peak < <(save_png "$pid" "$win" "$name" "$work/canvas.png")
  read -r held paste1 paste2 < <(clipboard "$pid" "$win" "$name")
  stop "$pid"
  printf '%-12s %14s %17s %16s %24s %24s\n' "$name" "$save_ms" "$save_peak" "$held" "$paste1" "$paste2"
done
