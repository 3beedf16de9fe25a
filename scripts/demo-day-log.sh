#!/usr/bin/env bash
# Runs the demo-day program (the real station with the day driven inside it) against the demo
# backend under a private Xvfb, with private user folders, and counts the station log's warnings.
# usage: scripts/demo-day-log.sh [build dir] [out dir]   (CASHIER_DEMO_DAY_LINGER_MS: how long the
# station stays open after the steps, 540000 by default: the automatic update check and its retries)
set -u
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"; out="${2:-$(mktemp -d)}"
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then echo "demo-day-log: $out is not empty" >&2; exit 1; fi
mkdir -p "$out"/{home,data,config,cache,runtime,receipts,day,tmp,bin}
chmod 700 "$out/runtime"
printf '#!/bin/sh\nexit 0\n' > "$out/bin/xdg-open"; chmod +x "$out/bin/xdg-open"
export HOME="$out/home" XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache"
export XDG_RUNTIME_DIR="$out/runtime" TMPDIR="$out/tmp" PATH="$out/bin:$PATH"
export QTEST_FUNCTION_TIMEOUT=900000 NORVALY_DEMO_PAY_DELAY_MS=600 CASHIER_DEMO_DAY_LINGER_MS="${CASHIER_DEMO_DAY_LINGER_MS:-540000}"
disp=":$((RANDOM % 400 + 300))"
Xvfb "$disp" -screen 0 1366x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${disp#:}" ] && break; sleep 0.1; done
"$build/bin/demo_backend" --env-file "$out/backend.env" >"$out/backend.log" 2>&1 &
backend=$!
for _ in $(seq 100); do [ -s "$out/backend.env" ] && break; sleep 0.1; done
set -a
# shellcheck disable=SC1091
. "$out/backend.env"
set +a
export DISPLAY="$disp" QT_QPA_PLATFORM=xcb
export NORVALY_PRINT_NOTIFY_ENABLED=1 NORVALY_PRINT_REFUND_ENABLED=1 NORVALY_SYSTEM_PRINT_ENABLED=1
export CASHIER_PRINT_PDF_DIR="$out/receipts" CASHIER_DEMO_DAY_FOLDER="$out/day"
timeout 1000 "$build/bin/demo_day_station" >"$out/station.out" 2>&1
echo "station exit: $? (its output: $out/station.out, its log: $out/data/Norvaly/NorvalyTillmoroPro/logs)" | tee "$out/exit.txt"
kill "$backend" "$xvfb" 2>/dev/null
wait "$backend" "$xvfb" 2>/dev/null
python3 "$repo/scripts/log-warnings.py" "$out"/data/Norvaly/NorvalyTillmoroPro/logs/cashier-*.log | tee "$out/warnings.txt"
