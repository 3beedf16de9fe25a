#!/usr/bin/env bash
# Builds the station and starts it. Without NORVALY_API_BASE_URL it first starts
# the local fake merchant backend and points the station at it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CASHIER_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target NorvalyCashierPro rorod_sherpa_voice_worker fake_backend

backend_pid=""
cleanup() { if [ -n "$backend_pid" ]; then kill "$backend_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [ -z "${NORVALY_API_BASE_URL:-}" ]; then
  env_file="$(mktemp)"
  "$build/bin/fake_backend" --env-file "$env_file" &
  backend_pid=$!
  for _ in $(seq 50); do [ -s "$env_file" ] && break; sleep 0.1; done
  set -a
  # shellcheck disable=SC1090
  . "$env_file"
  set +a
  rm -f "$env_file"
  echo "run: station uses the local fake backend at $NORVALY_API_BASE_URL"
fi

"$build/bin/NorvalyCashierPro" "$@"
