#!/usr/bin/env bash
# Fails when qmllint finds an unqualified name or a property missing on its type anywhere under qml/.
# Needs a built UI module (its qmldir and type files): scripts/check-qml.sh [build dir]
# A deliberate exception is marked in place with "// qmllint disable <category>" and its reason.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${CASHIER_BUILD_DIR:-$here/build}}"
qmllint="$(command -v qmllint6 || true)"
[ -n "$qmllint" ] || qmllint=/usr/lib/qt6/bin/qmllint
cd "$here"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'qml/*.qml')
"$qmllint" -I "$build/qml" --json "$build/qmllint.json" "${files[@]}" >/dev/null 2>&1 || true
python3 - "$build/qmllint.json" "$here" <<'PY'
import json, os, re, sys
report, top = sys.argv[1], sys.argv[2]
failing = re.compile(r'^(Unqualified access|Property "[^"]+" not found on type)')
found = []
for entry in json.load(open(report, encoding="utf-8"))["files"]:
    for w in entry.get("warnings", []):
        if w.get("type") == "warning" and failing.match(w.get("message", "")):
            found.append(f'{os.path.relpath(entry["filename"], top)}:{w.get("line")}:{w.get("column")}: {w["message"]}')
for line in found[:40]:
    print(line, file=sys.stderr)
if found:
    print(f"check-qml: {len(found)} unqualified or missing-property warning(s); all of them: {report}", file=sys.stderr)
    sys.exit(1)
PY
echo "check-qml: ${#files[@]} files clean"
