#!/usr/bin/env bash
# Builds the project like scripts/test.sh and runs every benchmark in full,
# printing one combined table. Usage: scripts/bench.sh [--quick] [name-filter]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CASHIER_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  # Debug info would otherwise tie each cached object to its checkout's folder.
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DCASHIER_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

args=()
filter=""
for a in "$@"; do
  case "$a" in
    --quick) args+=(--quick) ;;
    *) filter="$a" ;;
  esac
done

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
export CASHIER_SOURCE_DIR="$here" CASHIER_BINARY_DIR="$build"
status=0
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  echo "### $name"
  "$program" "${args[@]}" || { echo "### $name failed" >&2; status=1; }
  echo
done
exit $status
