"""The peer of bench_xlsx_export: openpyxl's write-only mode writes the same sheet.

Reads the rows, header and summary from a JSON file (not timed), writes a small warm-up workbook
(not timed), writes the workbook once per repetition and prints one JSON line: seconds per
repetition, the file size and the peak memory.
"""
import json
import os
import sys
import time

import openpyxl


def write(sheet, path):
    book = openpyxl.Workbook(write_only=True)
    ws = book.create_sheet(sheet["sheetName"])
    ws.append(sheet["headers"])
    for row in sheet["rows"]:
        ws.append(row)
    ws.append([])
    ws.append(["汇总"])
    for label, value in sheet["summary"]:
        ws.append([label, value])
    ws.append([])
    ws.append([sheet["note"]])
    book.save(path)


def main(source, target, repetitions):
    with open(source, encoding="utf-8") as f:
        sheet = json.load(f)
    # A small untimed write first, so that the timed ones find openpyxl's modules and code paths
    # warm, as the station's export finds its own after the first.
    write(dict(sheet, rows=sheet["rows"][:100]), target)
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        write(sheet, target)
        times.append(time.perf_counter() - start)
    print(json.dumps({
        "seconds": times,
        "bytes": os.path.getsize(target),
        "peakKiB": peak_kib(),
    }))


def peak_kib():
    # VmHWM belongs to this program's own address space; ru_maxrss would carry the parent's peak
    # over the fork.
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
