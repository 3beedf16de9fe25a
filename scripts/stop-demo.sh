#!/usr/bin/env bash
# Ends the demo merchant backend that scripts/run.sh left running after the station
# quit; the next run.sh starts a new one, with the day starting over.
set -euo pipefail

data="${XDG_DATA_HOME:-$HOME/.local/share}/Norvaly/NorvalyTillmoroPro"
state="$data/demo_backend.state"
pid="$(sed -n 1p "$state" 2>/dev/null || true)"
if ! [[ "$pid" =~ ^[0-9]+$ ]] || ! kill -0 "$pid" 2>/dev/null \
  || [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != "demo_backend" ]; then
  rm -f "$state" "$data/demo_backend.env"
  echo "stop-demo: no demo backend is running"
  exit 0
fi
kill "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
rm -f "$state" "$data/demo_backend.env"
echo "stop-demo: the demo backend (pid $pid) has ended"
