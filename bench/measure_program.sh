#!/usr/bin/env bash
# Whole-program measurements under a private Xvfb, beside two floors built in
# bench/ (a minimal Qt Widgets window, blank or showing one line of text): time
# from process start to the first painted frame and peak resident memory, over
# several runs each, interleaved; then the CPU an idle Mirvane window uses over
# 10 s with its timer ticking.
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
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One run of a command: wall milliseconds from exec to the exit that follows the
# first paint, and the peak resident set in KiB.
run_once() {
  MIRVANE_QUIT_AFTER_FIRST_PAINT=1 /usr/bin/time -f '%e %M' -o "$work/t" "$@" >/dev/null 2>&1
  local start end
  start=$(date +%s%N)
  MIRVANE_QUIT_AFTER_FIRST_PAINT=1 "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(cut -d' ' -f2 "$work/t")"
}
names=(blank label mirvane)
commands=("$floor" "$floor label" "$mirvane")
for c in "${commands[@]}"; do run_once $c >/dev/null; done  # warm the caches
for n in "${names[@]}"; do : >"$work/$n"; done
for _ in $(seq "$runs"); do
  for i in 0 1 2; do run_once ${commands[$i]} >>"$work/${names[$i]}"; done
done
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
declare -A ms kb
for n in "${names[@]}"; do
  ms[$n]=$(cut -d' ' -f1 "$work/$n" | median)
  kb[$n]=$(cut -d' ' -f2 "$work/$n" | median)
done
canvas_kib=$((400 * 400 * 4 / 1024))
echo "start to first paint, median of $runs: blank floor ${ms[blank]} ms, text floor ${ms[label]} ms, mirvane ${ms[mirvane]} ms;" \
     "ratio $(awk "BEGIN{printf \"%.2f\", ${ms[mirvane]}/${ms[blank]}}") to the blank floor," \
     "$(awk "BEGIN{printf \"%.2f\", ${ms[mirvane]}/${ms[label]}}") to the text floor (target <= 1.30)"
for f in blank label; do
  echo "peak resident, median of $runs: $f floor ${kb[$f]} KiB, mirvane ${kb[mirvane]} KiB, over the floor $((kb[mirvane] - kb[$f])) KiB" \
       "(target <= 3 canvases + 8 MiB = $((3 * canvas_kib + 8192)) KiB)"
done

# Idle: the window up, the timer ticking, nobody touching it.
"$mirvane" >/dev/null 2>&1 &
idle=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$idle/stat"; }
before=$(ticks); sleep 10; after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle CPU over 10 s: $(awk "BEGIN{printf \"%.2f\", 100 * ($after - $before) / $hz / 10}")% of one core (target < 1%)"
