#!/usr/bin/env bash
# Whole-program measurements under a private Xvfb, beside the floor (a minimal Qt
# Widgets window built in bench/): time from process start to the first painted
# frame and peak resident memory, over several runs each, interleaved; then the CPU
# an idle Mirvane window uses over 10 s with its timer ticking.
#
#   bench/measure_program.sh [build-folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-20}
mirvane="$build/mirvane"
floor="$build/bench/floor_window"
[ -x "$mirvane" ] && [ -x "$floor" ] || { echo "build first: cmake --build $build" >&2; exit 1; }
command -v Xvfb >/dev/null && [ -x /usr/bin/time ] || { echo "needs Xvfb and GNU time (apt-get install xvfb time)" >&2; exit 1; }

work=$(mktemp -d)
cleanup() { kill "${xvfb:-}" "${idle:-}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One run: wall milliseconds from exec to the exit that follows the first paint,
# and the peak resident set in KiB.
run_once() {
  MIRVANE_QUIT_AFTER_FIRST_PAINT=1 /usr/bin/time -f '%e %M' -o "$work/t" "$1" >/dev/null 2>&1
  local start end
  start=$(date +%s%N)
  MIRVANE_QUIT_AFTER_FIRST_PAINT=1 "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(cut -d' ' -f2 "$work/t")"
}
for program in "$floor" "$mirvane"; do run_once "$program" >/dev/null; done  # warm the caches
: >"$work/floor"; : >"$work/mirvane"
for _ in $(seq "$runs"); do
  run_once "$floor" >>"$work/floor"
  run_once "$mirvane" >>"$work/mirvane"
done
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
fms=$(cut -d' ' -f1 "$work/floor" | median); mms=$(cut -d' ' -f1 "$work/mirvane" | median)
fkb=$(cut -d' ' -f2 "$work/floor" | median); mkb=$(cut -d' ' -f2 "$work/mirvane" | median)
canvas_kib=$((400 * 400 * 4 / 1024))
echo "start to first paint, median of $runs: floor ${fms} ms, mirvane ${mms} ms, ratio $(awk "BEGIN{printf \"%.2f\", $mms/$fms}") (target <= 1.30)"
echo "peak resident, median of $runs: floor ${fkb} KiB, mirvane ${mkb} KiB, over the floor $((mkb - fkb)) KiB" \
     "(target <= 3 canvases + 8 MiB = $((3 * canvas_kib + 8192)) KiB)"

# Idle: the window up, the timer ticking, nobody touching it.
"$mirvane" >/dev/null 2>&1 &
idle=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$idle/stat"; }
before=$(ticks); sleep 10; after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle CPU over 10 s: $(awk "BEGIN{printf \"%.2f\", 100 * ($after - $before) / $hz / 10}")% of one core (target < 1%)"
