#!/usr/bin/env bash
# Builds the station and starts it. Without NORVALY_API_BASE_URL it first starts
# the demo merchant backend (demo/, a business day in memory) and points the
# station at it; the demo prints a receipt for every payment notice and refund,
# as PDF files when this machine has no printer queue. The demo backend keeps
# running when the station quits, as a real backend does, and the next run uses
# it again (scripts/stop-demo.sh ends it; a rebuilt one replaces it). A second
# run while a station runs starts nothing new.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CASHIER_BUILD_DIR:-$here/build}"
station="$build/bin/NorvalyCashierPro"
data="${XDG_DATA_HOME:-$HOME/.local/share}/Norvaly/NorvalyTillmoroPro"
config="${XDG_CONFIG_HOME:-$HOME/.config}/Norvaly"

# The station's single-instance lock lives in the user's runtime folder, as Qt picks it.
runtime="${XDG_RUNTIME_DIR:-}"
if [ -z "$runtime" ]; then
  if [ -d "/run/user/$(id -u)" ]; then runtime="/run/user/$(id -u)"; else runtime="${TMPDIR:-/tmp}/runtime-$(id -un)"; fi
fi
lock="$runtime/NorvalyCashierPro.SingleInstance.Mutex.lock"
if [ -f "$lock" ]; then
  pid="$(head -n 1 "$lock" 2>/dev/null || true)"
  if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null \
    && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "NorvalyCashierP" ]; then
    echo "run: a station is already running (pid $pid); its window is brought to the front, nothing new is started"
    # The station's own single-instance rule raises the first window and ends this start at once.
    if [ -x "$station" ]; then "$station" "$@" || true; fi
    exit 0
  fi
fi

bash "$here/scripts/setup.sh"
# shellcheck source=scripts/build-env.sh
. "$here/scripts/build-env.sh"
# Configure only a new build folder: Ninja re-runs cmake by itself when a CMakeLists.txt changed.
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/build.ninja" ]; then
  echo "run: configuring the build in $build"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
fi
targets=(NorvalyCashierPro rorod_sherpa_voice_worker demo_backend)
# Ninja's dry run says whether anything is out of date, so a built station starts without a build line.
# The glob check before every build always shows in a dry run as a configure step; it is not work.
if [ -n "$(cmake --build "$build" --target "${targets[@]}" -- -n 2>/dev/null \
  | grep -v -e '^ninja: no work to do' -e 'Re-running CMake' -e 'Re-checking globbed directories' || true)" ]; then
  echo "run: building the station with $build_jobs job(s) (CASHIER_BUILD_JOBS sets the number)"
fi
cmake --build "$build" --parallel "$build_jobs" --target "${targets[@]}"

if [ -z "${NORVALY_API_BASE_URL:-}" ]; then
  mkdir -p "$data"
  # Below the ports the system hands to outgoing connections (32768 and up): a closed client
  # connection keeps its port for a minute, and the demo could not listen there after a restart.
  port="${NORVALY_DEMO_PORT:-27180}"
  # The demo store platform (Zelmart) runs beside it unless another one is named.
  demo_args=(--http-port "$port" --ws-port "$((port + 1))")
  if [ -z "${NORVALY_STORE_PLATFORM_URL:-}" ]; then demo_args+=(--store-platform-port "$((port + 2))"); fi
  # So does the demo reminder service.
  if [ -z "${NORVALY_REMINDERS_URL:-}" ]; then demo_args+=(--reminders-port "$((port + 3))"); fi
  # What it was started with: its arguments and the customer's pay delay it read then.
  demo_started_with="${demo_args[*]} pay-delay=${NORVALY_DEMO_PAY_DELAY_MS:-}"
  # The running demo backend, when there is one: its pid, the arguments it was started with and the
  # addresses it wrote. It outlives the station, so a payment made while the station is closed and
  # a counter sale kept through a restart meet the same day again.
  demo_state="$data/demo_backend.state"
  env_file="$data/demo_backend.env"
  demo_pid=""
  if [ -f "$demo_state" ]; then
    demo_pid="$(sed -n 1p "$demo_state")"
    if ! [[ "$demo_pid" =~ ^[0-9]+$ ]] || ! kill -0 "$demo_pid" 2>/dev/null \
      || [ "$(cat "/proc/$demo_pid/comm" 2>/dev/null)" != "demo_backend" ]; then
      demo_pid=""
    elif [ "$(sed -n 2p "$demo_state")" != "$demo_started_with" ] || [ "$build/bin/demo_backend" -nt "$demo_state" ] \
      || [ ! -s "$env_file" ]; then
      echo "run: the demo backend was started otherwise or rebuilt; starting it again (its day starts over)"
      kill "$demo_pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
      demo_pid=""
    fi
  fi
  if [ -n "$demo_pid" ]; then
    echo "run: using the demo backend that is still running (pid $demo_pid; its day goes on)"
  else
    rm -f "$env_file" "$demo_state"
    # Its own session, so that neither the terminal's Ctrl+C nor its closing ends it with the station.
    setsid "$build/bin/demo_backend" "${demo_args[@]}" --env-file "$env_file" >>"$data/demo_backend.log" 2>&1 \
      </dev/null &
    demo_pid=$!
    for _ in $(seq 50); do
      [ -s "$env_file" ] && break
      kill -0 "$demo_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ ! -s "$env_file" ]; then
      kill "$demo_pid" 2>/dev/null || true
      echo "run: the demo backend did not start (port $port to $((port + 3)) taken?); see $data/demo_backend.log" >&2
      exit 1
    fi
    printf '%s\n%s\n' "$demo_pid" "$demo_started_with" >"$demo_state"
  fi
  set -a
  # shellcheck disable=SC1090
  . "$env_file"
  set +a

  # The demo prints every payment notice and refund; settings saved in the station still win.
  export NORVALY_PRINT_NOTIFY_ENABLED="${NORVALY_PRINT_NOTIFY_ENABLED:-1}"
  export NORVALY_PRINT_REFUND_ENABLED="${NORVALY_PRINT_REFUND_ENABLED:-1}"
  export NORVALY_SYSTEM_PRINT_ENABLED="${NORVALY_SYSTEM_PRINT_ENABLED:-1}"
  # The demo serves the reminder service, so the payment detail offers "创建提醒".
  export NORVALY_REMINDER_TASKS_ENABLED="${NORVALY_REMINDER_TASKS_ENABLED:-1}"
  queue="${NORVALY_PRINTER_NAME:-}"
  if [ -z "$queue" ] && command -v lpstat >/dev/null 2>&1; then
    queue="$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')"
  fi
  if [ -n "${CASHIER_PRINT_PDF_DIR:-}" ] || [ -z "$queue" ]; then
    export CASHIER_PRINT_PDF_DIR="${CASHIER_PRINT_PDF_DIR:-$data/receipts}"
    receipts="PDF files in $CASHIER_PRINT_PDF_DIR"
  else
    receipts="the printer queue $queue"
  fi

  echo "run: station uses the demo backend at $NORVALY_API_BASE_URL (a seeded business day; README: A day in the demo)"
  echo "run:   demo account: demo / demo1234 (accept the agreement, then log in)"
  echo "run:   customers pay a QR code or the POS after ${NORVALY_DEMO_PAY_DELAY_MS:-5000} ms, a customer code at once;"
  echo "run:   the code 130000000000000000 is refused (余额不足)"
  echo "run:   Zelmart demo store platform at $NORVALY_STORE_PLATFORM_URL: demo / demo1234, two stores"
  echo "run:   test payment: scripts/push-demo.sh 12.50   (posts to http://127.0.0.1:$port/__admin/push)"
  echo "run:   the demo backend stays up after the station quits (pid $demo_pid); scripts/stop-demo.sh ends it"
  echo "run:   receipts:     $receipts"
fi
echo "run: log in $data/logs; settings in $config/NorvalyTillmoroPro/config.json;"
echo "run:   saved session and accounts in $config/NorvalyTillmoroPro.conf (delete it to start over)"

"$station" "$@"
