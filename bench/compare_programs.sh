#!/usr/bin/env bash
# Mirvane beside the programs a person might pick instead (mtPaint and
# KolourPaint, where installed: apt-get install mtpaint kolourpaint), measured
# the same way for each, from outside, under a private Xvfb:
#   - the CPU time of a start, until the window has shown and the program has
#     settled, and its resident memory then;
#   - context switches over 10 s at rest, summed over all threads;
#   - an 8192 x 8192 JPEG named on the command line: the CPU time and the peak
#     resident memory it adds to a start without it, the peak in canvases of
#     that size (c, 256 MiB).
# A program has settled when its CPU time stays the same over a second.
#
#   bench/compare_programs.sh [build-folder]
set -euo pipefail
build=${1:-build}
for tool in Xvfb xdotool convert; do
  command -v $tool >/dev/null || { echo "needs $tool (apt-get install xvfb xdotool imagemagick)" >&2; exit 1; }
done

screen=1920x1200
source "$(dirname "$0")/private_display.sh"
export XDG_CONFIG_HOME="$work/config"
convert -size 8192x8192 gradient:red-blue -quality 90 "$work/big.jpg"

ticks_per_second=$(getconf CLK_TCK)
field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() {
  local sum=0
  for task in /proc/"$1"/task/*; do
    sum=$((sum + $(awk '$1 ~ /ctxt_switches/ {s += $2} END {print s}' "$task/status")))
  done
  echo "$sum"
}
settle() {
  local before=-1 now
  for _ in $(seq 240); do
    now=$(cpu_ticks "$1")
    [ "$now" = "$before" ] && return
    before=$now
    sleep 1
  done
}
window_shown() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return
    sleep 0.1
  done
}
# One start: "cpu_ms hwm_kib rss_kib" once it has settled.
run() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  window_shown "$pid"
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
