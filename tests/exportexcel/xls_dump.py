"""Prints what xlrd reads from an .xls file, one fact per line, fields separated by tabs.

Run with Debian's /usr/bin/python3 (python3-xlrd). formatting_info=True refuses .xlsx, and the
compound-file signature is checked too, since xlrd 1.2 opens an .xlsx named .xls anyway.

  sheet   <index> <name> <nrows> <ncols>
  col     <index> <width> <hidden>
  row     <index> <outline level> <hidden>
  cell    <row> <col> <text|number|empty> <value> <bold> <horizontal alignment> <format>

Texts are escaped: backslash, tab and line feed as \\\\, \\t and \\n.
"""
import sys

import xlrd


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main(path):
    with open(path, "rb") as f:
        if f.read(4) != b"\xd0\xcf\x11\xe0":
            print("error\tnot a compound file")
            return 2
    # Warnings go to stderr; stdout carries only the facts.
    book = xlrd.open_workbook(path, formatting_info=True, logfile=sys.stderr)
    for si in range(book.nsheets):
        sh = book.sheet_by_index(si)
        print("sheet\t%d\t%s\t%d\t%d" % (si, esc(sh.name), sh.nrows, sh.ncols))
        for c in sorted(sh.colinfo_map):
            ci = sh.colinfo_map[c]
            print("col\t%d\t%d\t%d" % (c, ci.width, ci.hidden))
        for r in sorted(sh.rowinfo_map):
            ri = sh.rowinfo_map[r]
            print("row\t%d\t%d\t%d" % (r, ri.outline_level, ri.hidden))
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    kind, value = "text", esc(cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    kind, value = "number", repr(cell.value)
                elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    kind, value = "empty", ""
                else:
                    kind, value = "other", esc(str(cell.value))
                print("cell\t%d\t%d\t%s\t%s\t%d\t%d\t%s" % (
                    r, c, kind, value, font.bold, xf.alignment.hor_align, esc(fmt)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except Exception:
        import traceback
        print("error\t" + esc(traceback.format_exc()))
        sys.exit(1)
