#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite.
# Usage: scripts/test.sh [extra ctest arguments, e.g. -R '^push']
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CASHIER_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"

# The code keeps one format: a diff from clang-format fails the run, as a failing test does.
bash "$here/scripts/check-format.sh"

# shellcheck source=scripts/build-env.sh
. "$here/scripts/build-env.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}"
cmake --build "$build" --parallel "$build_jobs"

# qmllint over qml/: an unqualified name or a property missing on its type fails the run.
bash "$here/scripts/check-qml.sh" "$build"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
