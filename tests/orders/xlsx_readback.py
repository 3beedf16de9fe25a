"""Reads a workbook back with openpyxl and zipfile and prints what the tests check, as JSON."""
import json
import sys
import zipfile
import zlib

import openpyxl


def main(path):
    out = {"zip": []}
    with zipfile.ZipFile(path) as archive:
        out["testzip"] = archive.testzip()
        for info in archive.infolist():
            data = archive.read(info.filename)
            out["zip"].append({
                "name": info.filename,
                "stored": info.compress_type == zipfile.ZIP_STORED,
                "utf8": bool(info.flag_bits & 0x800),
                "crcOk": (zlib.crc32(data) & 0xFFFFFFFF) == info.CRC,
            })
        out["sheetXml"] = archive.read("xl/worksheets/sheet1.xml").decode("utf-8")

    book = openpyxl.load_workbook(path)
    out["sheets"] = book.sheetnames
    sheet = book.worksheets[0]
    out["maxRow"] = sheet.max_row
    out["autoFilter"] = sheet.auto_filter.ref
    out["freeze"] = sheet.freeze_panes
    out["widths"] = {k: v.width for k, v in sheet.column_dimensions.items()}
    cells = {}
    styles = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            cells[cell.coordinate] = cell.value
            fill = cell.fill.fgColor.rgb if cell.fill.fill_type == "solid" else None
            styles[cell.coordinate] = {
                "bold": bool(cell.font.b),
                "size": float(cell.font.sz),
                "font": cell.font.name,
                "fill": fill,
                "wrap": bool(cell.alignment.wrap_text),
                "border": cell.border.left.style,
            }
    out["cells"] = cells
    out["styles"] = styles
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
