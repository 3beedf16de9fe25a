#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite.
# Usage: scripts/test.sh [extra ctest arguments, e.g. -R '^push']
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CASHIER_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"

# The code keeps one format: a diff from clang-format fails the run, as a failing test does.
bash "$here/scripts/check-format.sh"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Paths relative to the checkout, so clones and worktrees share cache hits.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  # Debug info would otherwise tie each cached object to its checkout's folder.
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  # Precompiled headers: ccache cannot see macros or __TIME__ behind them, and the header is
  # rebuilt just before its users, which ccache would otherwise take for a file still changing.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  # A miss costs one compile: the compiler's dependency list, which Ninja asks for anyway, stands in
  # for a second preprocessor pass over every unit.
  export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}"
cmake --build "$build" --parallel "${CASHIER_BUILD_JOBS:-$(nproc)}"

# qmllint over qml/: an unqualified name or a property missing on its type fails the run.
bash "$here/scripts/check-qml.sh" "$build"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
