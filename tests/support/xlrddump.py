#!/usr/bin/python3
"""Reads an .xls workbook with xlrd and prints what it holds as JSON on standard output:
every sheet's name and rows, each cell as [type, text], the number format of each text cell,
and xlrd's complaints. Used by the tests to judge the workbooks the program writes."""
import json
import sys

import xlrd

TYPES = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error",
         xlrd.XL_CELL_BLANK: "blank"}


class Log:
    def __init__(self):
        self.lines = []

    def write(self, text):
        if text.strip():
            self.lines.append(text.strip())


def main(path):
    log = Log()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log, on_demand=False)
    sheets = []
    formats = set()
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            row = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                row.append([TYPES.get(cell.ctype, str(cell.ctype)), cell.value if cell.ctype == xlrd.XL_CELL_TEXT else ""])
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    formats.add(book.format_map[book.xf_list[cell.xf_index].format_key].format_str)
            rows.append(row)
        sheets.append({"name": sheet.name, "rows": rows})
    json.dump({"sheets": sheets, "textFormats": sorted(formats), "log": log.lines,
               "codepage": book.codepage, "biff": book.biff_version}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
