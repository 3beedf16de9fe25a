#!/usr/bin/env bash
# Builds the project like scripts/test.sh and runs every benchmark in full, one after the other
# (they measure time, so they never share the machine with each other), then prints one combined
# table of every figure against its peer and goal, with the machine's load as each program started.
# Usage: scripts/bench.sh [--quick] [name-filter]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CASHIER_BUILD_DIR:-$here/build}"

bash "$here/scripts/setup.sh"

# shellcheck source=scripts/build-env.sh
. "$here/scripts/build-env.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DCASHIER_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$build_jobs"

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
summary=""
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  # The machine's load as the program starts: other work on the machine shows in every figure.
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "### $name (load average at its start: $load)"
  if output="$("$program" "${args[@]}")"; then
    echo "$output"
    result=""
  else
    echo "$output"
    echo "### $name failed" >&2
    result="FAILED"
    status=1
  fi
  summary+="### $name|$load|$result"$'\n'"$output"$'\n'
  echo
done

# One block per program (its load at the start), one line per table: its title, the medians of the
# project and of its peer, the ratio and the goal with its verdict as the program printed them.
echo "### all benchmarks (medians; ratio > 1: the project does better than its peer)"
printf '%s' "$summary" | awk '
  function close_program() {
    if (program != "" && tables == 0) print "  (printed no table)"
  }
  /^### / {
    close_program()
    split(substr($0, 5), f, "|")
    program = f[1]; tables = 0; title = ""
    printf "%s  (load %s)%s\n", program, f[2], (f[3] != "" ? "  " f[3] : "")
    next
  }
  /^== / { title = substr($0, 4); row = 0; verdicts = 0; next }
  # A table whose rows each carry their own verdict after "(n=...)" (one figure a row, judged
  # against the goal line that ends the table): every row, its median and verdict, then that goal.
  title != "" && /\(n=[0-9]+\)  +[^ ]/ {
    verdict = $0; sub(/.*\(n=[0-9]+\) +/, "", verdict)
    n = $0; sub(/.*\(n=/, "", n); sub(/\).*/, "", n)
    text = $0; sub(/ +\(n=[0-9]+\).*/, "", text)
    k = split(text, f, " ")
    unit = f[k]; j = k - 1
    while (j > 1 && f[j] ~ /^(-|[0-9.]+)$/) j--
    label = f[1]; for (i = 2; i <= j; i++) label = label " " f[i]
    median = f[j + 2]
    if (verdicts++ == 0) printf "  %s\n", title
    printf "      %s: project %s (n=%s) | %s\n", label, (median == "-" ? "-" : median " " unit), n, verdict
    next
  }
  title != "" && verdicts > 0 && /^  goal: / {
    goal = $0; sub(/^  goal: /, "", goal)
    printf "      goal %s\n", goal
    title = ""; tables++
    next
  }
  title != "" && /\(n=[0-9]+\)$/ {
    figure = $(NF - 3) " " $(NF - 1)
    if (row++ == 0) ours = figure; else if (row == 2) peer = figure
    next
  }
  title != "" && /^  ratio/ {
    ratio = $0; sub(/^[^:]*: /, "", ratio); sub(/ +goal:.*/, "", ratio)
    goal = $0; sub(/.*goal: /, "", goal)
    printf "  %s\n      project %s | peer %s | ratio %s | goal %s\n", title, ours, peer, ratio, goal
    title = ""; tables++
  }
  END { close_program() }'
exit $status
