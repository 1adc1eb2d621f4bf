#!/usr/bin/env bash
# mirvane-chase from the outside: its output format on a worked example, and the
# exit status and silence that follow a malformed line. The tool is the command
# line given, so that a wasm build runs under its engine.
set -u
tool=("$@")
failures=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
check() {  # name, script, expected stdout, expected status
  local out status
  out=$(printf '%b' "$2" | "${tool[@]}" 2>"$err")
  status=$?
  if [ "$out" != "$(printf '%b' "$3")" ] || [ "$status" != "$4" ]; then
    echo "FAIL $1: status $status, output:"; echo "$out"; cat "$err"
    failures=$((failures + 1))
  elif [ "$4" = 2 ] && ! grep -q "line $5" "$err"; then
    echo "FAIL $1: the error does not name line $5:"; cat "$err"
    failures=$((failures + 1))
  fi
}
two_steps='move 42c8ac34 42c61dd4 3eac3448 bf7115ff\nmove 42c9f53b 42c4958c 3f24838c bf442407'

check "worked example" 'pen 100 100\nheading 0 -1\ntarget 103 100\nstep 2\n' "$two_steps" 0
check "comments, blanks, hex floats, default drag" \
  '# comment\n\n  pen 0x1.9p+6   100\nheading -0 -1.0\ntarget 103e0 100\nstep 0\nstep 2\n' "$two_steps" 0
check "first step from rest" 'drag 6\npen 100 100\ntarget 110 104\nstep 1' \
  'move 42c9db61 42c8be27 3f6db0a6 3ebe26eb' 0
check "resting from the defaults" 'step 2\n' 'rest 00000000 00000000 00000000 00000000\nrest 00000000 00000000 00000000 00000000' 0
check "settings in any order" 'drag 1\npen 100 100\nheading 0 -1\ntarget 103 100\nstep 1\n' \
  "$(printf 'pen 100 100\nheading 0 -1\ntarget 103 100\ndrag 1\nstep 1\n' | "${tool[@]}")" 0

for bad in 'jump 1 2' 'pen 1' 'pen 1 2 3' 'pen x 2' 'target 1 2z' 'drag 0' 'drag 11' 'drag 2.5' \
           'drag' 'step -1' 'step 1.5' 'step' 'heading 1 ""'; do
  check "malformed: $bad" "step 1\n$bad\nstep 1\n" 'rest 00000000 00000000 00000000 00000000' 2 2
done

# The command line: --help prints the usage and ends at once, without waiting for
# standard input, which stays open here; anything else is refused.
fifo=$(mktemp -u)
mkfifo "$fifo"
sleep 60 >"$fifo" &
writer=$!
trap 'rm -f "$err" "$fifo"; kill "$writer" 2>/dev/null' EXIT
for help in --help -h; do
  out=$(timeout 10 "${tool[@]}" "$help" <"$fifo" 2>"$err")
  status=$?
  if [ "$status" != 0 ] || ! grep -q '^Usage: mirvane-chase' <<<"$out" || ! grep -q 'step N' <<<"$out" || [ -s "$err" ]; then
    echo "FAIL $help: status $status, output:"; echo "$out"; cat "$err"
    failures=$((failures + 1))
  fi
done
for args in '--version' 'extra' '--help extra' '-x'; do
  # shellcheck disable=SC2086  # the words are the arguments
  out=$(printf 'step 1\n' | timeout 10 "${tool[@]}" $args 2>"$err")
  status=$?
  if [ "$status" != 2 ] || [ -n "$out" ] || ! grep -q "unexpected argument \"${args##* }\"" "$err"; then
    echo "FAIL arguments '$args': status $status, output:"; echo "$out"; cat "$err"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "mirvane-chase: all cases passed"
exit "$failures"
