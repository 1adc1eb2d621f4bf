#!/usr/bin/env bash
# The built program's command line, without any display: help, version, wrong
# arguments, and a start with no window system, each with its exit status and the
# lines it prints. Every run gets a private runtime folder of its own, so that no
# running copy answers in its place.
set -u
mirvane=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A start that shows a window keeps its journal here, not in the home folder.
export XDG_STATE_HOME="$work/state"
passed=0 failed=0

# name | extra environment | arguments | status | first line of stdout | last line of stderr | stderr lines
# ("-" in the last three: not checked; "" : nothing printed)
while IFS='|' read -r name extra args status out err errlines; do
  [ -z "$name" ] && continue
  runtime=$(mktemp -d "$work/runtime.XXXX")
  # shellcheck disable=SC2086  # extra and args are word lists
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    XDG_RUNTIME_DIR="$runtime" $extra timeout 20 "$mirvane" $args >"$work/out" 2>"$work/err"
  got=$?
  problems=""
  [ "$got" = "$status" ] || problems+=" status $got, not $status;"
  [ "$out" = - ] || [ "$(head -n1 "$work/out")" = "$out" ] || problems+=" stdout '$(head -n1 "$work/out")';"
  [ "$err" = - ] || [ "$(tail -n1 "$work/err")" = "$err" ] || problems+=" stderr '$(tail -n1 "$work/err")';"
  [ "$errlines" = - ] || [ "$(wc -l <"$work/err")" = "$errlines" ] || problems+=" $(wc -l <"$work/err") stderr lines;"
  if [ -z "$problems" ]; then
    echo "ok: $name"; passed=$((passed + 1))
  else
    echo "FAIL: $name:$problems"; cat "$work/out" "$work/err"; failed=$((failed + 1))
  fi
done <<TABLE
help||--help|0|Usage: mirvane [options] [file]||0
help, short||-h|0|Usage: mirvane [options] [file]||0
help wins over a file||picture.png --help|0|Usage: mirvane [options] [file]||0
version||--version|0|mirvane $version||0
version, short||-v|0|mirvane $version||0
unknown long option||--x|2||mirvane: unknown option '--x'; try 'mirvane --help'|1
unknown short option among known ones||-hx|2||mirvane: unknown option '-hx'; try 'mirvane --help'|1
Qt's own options are not taken||-platform offscreen|2||mirvane: unknown option '-platform'; try 'mirvane --help'|1
a value where none belongs||--version=2|2||mirvane: unexpected value after '--version'; try 'mirvane --help'|1
two files||a.png b.png|2||mirvane: only one file can be opened; try 'mirvane --help'|1
no display|||1||mirvane: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)|1
no display, a file named||picture.png|1||mirvane: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)|1
Wayland asked for, none there|QT_QPA_PLATFORM=wayland||1||mirvane: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)|1
a display that does not answer|DISPLAY=:64999 QT_QPA_PLATFORM=xcb||1||mirvane: cannot connect to the display; no window can be shown|-
a display-free platform starts|QT_QPA_PLATFORM=offscreen MIRVANE_QUIT_AFTER_FIRST_PAINT=1||0|-|-|-
TABLE

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
