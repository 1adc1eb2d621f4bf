# Sourced by the whole-program measurements: a work folder removed at exit, and a
# private Xvfb of the size given in $screen, with a runtime and state folder of
# its own, so that nothing of the user's session takes part in what is measured;
# then what both read of a running program.
work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
# No session bus: without this, the bus library forks to start one, which a
# desktop session would not.
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" \
       XDG_STATE_HOME="$work/state" DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A process's first window, once one shows (within 30 s).
window_of() {
  for _ in $(seq 300); do
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do echo "$w"; return; done
    sleep 0.1
  done
}
# A field of a process's status, in its own unit (KiB for memory).
field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
# A process's CPU time, user and system, in the kernel's ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Returns once a process's CPU time stays the same over a second.
settle() {
  local before=-1 now
  for _ in $(seq 240); do
    now=$(cpu_ticks "$1")
    [ "$now" = "$before" ] && return
    before=$now
    sleep 1
  done
}
