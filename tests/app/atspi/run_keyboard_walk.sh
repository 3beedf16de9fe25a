#!/usr/bin/env bash
# Runs keyboard_walk.py against the real program under a private X server, a
# private D-Bus session and its own AT-SPI bus, as a screen reader would see it.
# Usage: run_keyboard_walk.sh <build dir> [walk script, keyboard_walk.py by default]
# CASHIER_WALK_WM=openbox runs the walk under that window manager; without it there is none.
# CASHIER_WALK_SCREEN sets the X screen (1280x800x24 by default).
# Every daemon started here is ended by its PID on every exit path.
set -uo pipefail

build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="${2:-$here/keyboard_walk.py}"
root="$(mktemp -d "${TMPDIR:-/tmp}/cashier-atspi.XXXXXX")"
pids=()

# The AT-SPI bus launcher starts a bus daemon and the registry below itself; end those too.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}

cleanup() {
  local pid all=()
  for pid in "${pids[@]}"; do
    all+=($(descendants "$pid") "$pid")
  done
  for pid in "${all[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${all[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until a command succeeds, at most a minute by the clock (a count of tries would stretch
# with the machine's load): only a daemon that hangs takes that long. On a timeout the caller shows
# the daemon's log.
wait_for() {
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "atspi-walk: timed out after 60 s waiting for: $*" >&2
  return 1
}

mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
  XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS SESSION_MANAGER

# X server: it writes its display number to the given descriptor once it accepts clients. Without
# -noreset it resets as its last client leaves, and drops a connection still being set up: the
# window manager's, when the xprop below came and went before it had connected.
Xvfb -displayfd 3 -screen 0 "${CASHIER_WALK_SCREEN:-1280x800x24}" -nolisten tcp -auth /dev/null -noreset \
  3>"$root/display" 2>"$root/xvfb.log" &
pids+=($!)
wait_for test -s "$root/display" || { cat "$root/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$root/display")"

# A window manager, when asked for: it decides where the X input focus goes when a window closes.
if [ -n "${CASHIER_WALK_WM:-}" ]; then
  command -v "$CASHIER_WALK_WM" >/dev/null || { echo "atspi-walk: no window manager $CASHIER_WALK_WM" >&2; exit 1; }
  "$CASHIER_WALK_WM" --sm-disable >"$root/wm.log" 2>&1 &
  pids+=($!)
  # Running once it names itself on the root window.
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || { cat "$root/wm.log" >&2; exit 1; }
fi

# Session bus with a private configuration: nothing is activated behind our back.
cat >"$root/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$root/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$root/session.conf" --nofork --nopidfile --print-address=4 4>"$root/bus-address" &
pids+=($!)
wait_for test -s "$root/bus-address" || exit 1
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$root/bus-address")"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$root/atspi.log" 2>&1 &
pids+=($!)
wait_for dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  || { cat "$root/atspi.log" >&2; exit 1; }

# With its store platform and reminder service, as scripts/run.sh starts it.
"$build/bin/demo_backend" --env-file "$root/backend.env" --store-platform-port 0 --reminders-port 0 \
  >"$root/backend.log" 2>&1 &
pids+=($!)
wait_for test -s "$root/backend.env" || { tail -n 40 "$root/backend.log" >&2; exit 1; }
set -a
# shellcheck disable=SC1091
. "$root/backend.env"
set +a

# The walk listens before the program starts: what the program says while it starts (the consent
# popup's focus and announcement) is heard however slowly this machine runs.
/usr/bin/python3 -u "$script" --ready-file "$root/walk-ready" --pid-file "$root/program.pid" &
walker=$!
pids+=($walker)
wait_for test -e "$root/walk-ready" || exit 1

QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$build/bin/NorvalyCashierPro" >"$root/program.log" 2>&1 &
program=$!
pids+=($program)
echo "$program" >"$root/program.pid.part" && mv "$root/program.pid.part" "$root/program.pid"

wait "$walker"
status=$?
if [ "$status" -ne 0 ]; then
  echo "---- program output" >&2
  tail -n 40 "$root/program.log" >&2
fi
exit "$status"
