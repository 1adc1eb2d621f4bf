# Sourced by the whole-program measurements: a work folder removed at exit, and a
# private Xvfb of the size given in $screen, with a runtime and state folder of
# its own, so that nothing of the user's session takes part in what is measured.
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
