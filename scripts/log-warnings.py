#!/usr/bin/env python3
"""Counts the warnings of station log files by kind.

usage: scripts/log-warnings.py [LOG ...]
Without a file it reads today's log in the station's log folder
(~/.local/share/Norvaly/NorvalyTillmoroPro/logs, XDG_DATA_HOME moves it).
A kind is the line without its time, ids, numbers and amounts; a backend
call's end line is told by its method, path and outcome.
"""
import datetime
import json
import os
import re
import sys
from collections import Counter

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (WARN|CRITICAL|FATAL) (.*)$")
SOURCE = re.compile(r" \([^()]+:\d+\)$")


def kind_of(text):
    text = SOURCE.sub("", text)
    if text.startswith("HTTP end {"):
        try:
            fields = json.loads(text[len("HTTP end "):])
        except ValueError:
            return "HTTP end (unreadable)"
        path = re.sub(r"<redacted:\d+>", "<id>", fields.get("url", "").split("//", 1)[-1].split("/", 1)[-1])
        outcome = fields.get("outcome") or fields.get("error") or "status %s" % fields.get("status", "?")
        return "HTTP end %s /%s %s" % (fields.get("method", "?"), path, outcome)
    if not re.match(r"^(qrc|file):", text):
        # What follows ": " is the instance, so are the values of key=value pairs.
        text = text.split(": ", 1)[0] + (":…" if ": " in text else "")
        text = re.sub(r"=(\"[^\"]*\"|'[^']*'|\S+)", "=…", text)
    text = re.sub(r"\b\d+(\.\d+)?\b", "N", text)
    return text[:160]


def default_log():
    data = os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share")
    day = datetime.date.today().strftime("%Y%m%d")
    return os.path.join(data, "Norvaly", "NorvalyTillmoroPro", "logs", "cashier-%s.log" % day)


def main(paths):
    counts = Counter()
    for path in paths or [default_log()]:
        with open(path, encoding="utf-8", errors="replace") as log:
            for line in log:
                match = LINE.match(line.rstrip("\n"))
                if match:
                    counts["%s %s" % (match.group(1), kind_of(match.group(2)))] += 1
    for kind, count in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
        print("%5d  %s" % (count, kind))
    print("%5d  warnings in %d kinds" % (sum(counts.values()), len(counts)))


if __name__ == "__main__":
    main(sys.argv[1:])
