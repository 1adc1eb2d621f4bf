#!/usr/bin/env bash
# What keeping the journal adds to a timer tick at 100 steps, in instructions
# counted by callgrind, which a busy machine does not blur: the tick and the
# moves that come before it at a mouse's rate (bench/journal_bench's
# TickAt100Steps), without and with the journal.
#
#   bench/journal_tick_cost.sh [build-folder]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions per tick: the tick's and the moves' inclusive cost over the ticks run.
per_tick() {
  valgrind --tool=callgrind --callgrind-out-file="$work/$1" "$build/bench/journal_bench" \
    --benchmark_filter="TickAt100Steps/$1" --benchmark_min_time=0.3 >/dev/null 2>&1
  callgrind_annotate --tree=calling --inclusive=yes "$work/$1" 2>/dev/null | awk '
    / >  .*frmMAIN::tmrCALL_Timer\(\) \(/ { gsub(",", "", $1); ir += $1; n = $0; sub(/.*\(/, "", n); gsub(",", "", n); sub(/x.*/, "", n) }
    / >  .*frmMAIN::Form_MouseMove\(/ { gsub(",", "", $1); ir += $1 }
    END { printf "%.0f\n", ir / n }'
}

without=$(per_tick without_journal)
with=$(per_tick with_journal)
echo "instructions per tick at 100 steps: without the journal $without, with it $with" \
  "($(awk -v a="$without" -v b="$with" 'BEGIN { printf "%+.1f %%", 100 * (b - a) / a }'))"
