"""The peer of bench_xlsx_export: openpyxl's write-only mode writes the same sheet.

Reads the rows, header and summary from a JSON file (not timed), writes the workbook once per
repetition and prints one JSON line: seconds per repetition, the file size and the peak memory.
"""
import json
import resource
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
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        write(sheet, target)
        times.append(time.perf_counter() - start)
    import os
    print(json.dumps({
        "seconds": times,
        "bytes": os.path.getsize(target),
        "peakKiB": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
    }))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
