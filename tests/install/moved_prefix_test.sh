#!/usr/bin/env bash
# An installed tree that is moved elsewhere (an unpacked archive, a bundle, a
# relocated prefix) still opens its own manual: Help > manual hands the shell the
# page inside the moved tree. A stand-in xdg-open, first on PATH, records what the
# program hands it.
set -u
build_dir=$(cd "$1" && pwd -P)
source "$(dirname "$0")/../e2e/harness.sh"

if ! cmake --install "$build_dir" --prefix "$work/first" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1
fi
mv "$work/first" "$work/moved"
moved="$work/moved"
[ -f "$moved/share/mirvane/manual.html" ] || { echo "FAIL: the manual moved along"; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened"
EOS
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

start_xvfb
use_x11

"$moved/bin/mirvane" >"$work/mirvane.log" 2>&1 &
pids+=($!)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mirvane - ' 2>/dev/null | head -n1)
if [ -z "$wid" ]; then cat "$work/mirvane.log"; echo "FAIL: the moved program shows its window"; exit 1; fi
ok "the moved program shows its window"
xdotool windowfocus --sync "$wid"
# The Help menu by its access key, then its manual item by its own.
xdotool key alt+h
sleep 0.5
xdotool key m
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done

opened=$(head -n1 "$work/opened" 2>/dev/null)
page=${opened#file://}
if [ "$page" = "$moved/share/mirvane/manual.html" ]; then
  ok "Help > manual opens the moved tree's manual ($opened)"
else
  fail "Help > manual opens '$opened', not $moved/share/mirvane/manual.html"
fi
[ "$(wc -l <"$work/opened" 2>/dev/null)" = 1 ] && ok "one request to the shell" || fail "one request to the shell"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
