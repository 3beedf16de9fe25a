#!/usr/bin/env bash
# Counts, per test, the log lines of threads other than the GUI thread that reached QtTest's own log,
# whose handler reads the running test's name without a lock (a line from another thread while a
# data row ends can read the row's freed name). Every line carries its thread and process ids here;
# QtTest prints the lines it gets as "QWARN  : ..." and the like, so such a line whose thread is not
# the process's first one went through QtTest's handler from another thread.
# Usage: scripts/test-log-census.sh <build dir> [extra ctest arguments, e.g. -R '^speech' -j3]
# Writes <build dir>/test-log-census.log (the run's whole output) and prints one line per test with
# such lines, then the totals. Exits 1 when any line was found.
set -euo pipefail

build="${1:?usage: test-log-census.sh <build dir> [ctest arguments]}"
shift
log="$build/test-log-census.log"

# The pattern keeps Qt's own form and adds the ids after the text.
export QT_MESSAGE_PATTERN='%{if-category}%{category}: %{endif}%{message} [log thread %{threadid} of %{pid}]'
(cd "$build" && ctest -V "$@") >"$log" 2>&1 || true

python3 - "$log" <<'PY'
import re
import sys

names = {}
counts = {}
start = re.compile(r"^\s*Start\s+(\d+):\s+(\S+)")
# ctest -V puts the test's number before each line of its output.
line_re = re.compile(r"^(\d+): (QDEBUG|QINFO|QWARN|QCRITICAL|QSYSTEM|QFATAL)\s*:.*\[log thread (\d+) of (\d+)\]\s*$")
with open(sys.argv[1], errors="replace") as log:
    for line in log:
        m = start.match(line)
        if m:
            names[m.group(1)] = m.group(2)
            continue
        m = line_re.match(line)
        if m and m.group(3) != m.group(4):
            counts[m.group(1)] = counts.get(m.group(1), 0) + 1
total = sum(counts.values())
for number, count in sorted(counts.items(), key=lambda item: -item[1]):
    print(f"{names.get(number, '#' + number)}: {count} other-thread lines reached QtTest's log")
print(f"census: {len(names)} tests run, {len(counts)} with other-thread lines in QtTest's log, {total} lines")
sys.exit(1 if total else 0)
PY
