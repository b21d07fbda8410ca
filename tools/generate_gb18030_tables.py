#!/usr/bin/env python3
"""Writes src/library/gb18030_tables.cpp, the tables of the WHATWG gb18030 decoder.

Usage (from the repository's root, with the Encoding Standard's two index files at hand):

    python3 tools/generate_gb18030_tables.py INDEX_GB18030 INDEX_GB18030_RANGES > \
        src/library/gb18030_tables.cpp

INDEX_GB18030 is index-gb18030.txt (the two-byte index, pointers 0 to 23939) and
INDEX_GB18030_RANGES is index-gb18030-ranges.txt (the 207 four-byte ranges), both as published by
the WHATWG Encoding Standard, https://encoding.spec.whatwg.org/. Their "Identifier" and "Date"
header lines are copied into the output, so the source says which edition it was made from.
Python 3 standard library only.
"""

import sys

TWO_BYTE_POINTERS = 23940  # (0xFE - 0x81 + 1) * 190 pointers of the lead bytes 0x81 to 0xFE
RANGE_COUNT = 207
VALUES_PER_LINE = 12


def read_index(path):
    """Returns (header fields, [(pointer, code point)]) of one index file."""
    header = {}
    rows = []
    with open(path, encoding="utf-8") as index_file:
        for line in index_file:
            if line.startswith("#"):
                key, _, value = line[1:].strip().partition(":")
                if key in ("Identifier", "Date"):
                    header[key] = value.strip()
                continue
            if not line.strip():
                continue
            fields = line.split("\t")
            rows.append((int(fields[0]), int(fields[1], 16)))
    return header, rows


def fail(message):
    sys.exit("generate_gb18030_tables.py: " + message)


def main(argv):
    if len(argv) != 3:
        fail("usage: generate_gb18030_tables.py INDEX_GB18030 INDEX_GB18030_RANGES")
    index_header, index_rows = read_index(argv[1])
    ranges_header, range_rows = read_index(argv[2])

    if [pointer for pointer, _ in index_rows] != list(range(TWO_BYTE_POINTERS)):
        fail("the two-byte index must list every pointer from 0 to %d once, in order"
             % (TWO_BYTE_POINTERS - 1))
    if any(code_point > 0xFFFF or code_point == 0 for _, code_point in index_rows):
        fail("a two-byte index code point does not fit the 16-bit table")
    if len(range_rows) != RANGE_COUNT or range_rows[0] != (0, 0x80):
        fail("the ranges index must have %d rows, the first (0, U+0080)" % RANGE_COUNT)
    if any(a[0] >= b[0] for a, b in zip(range_rows, range_rows[1:])):
        fail("the ranges index must be sorted by pointer")

    out = []
    out.append("// GENERATED FILE, DO NOT EDIT. Made by tools/generate_gb18030_tables.py from the WHATWG")
    out.append("// Encoding Standard's index files index-gb18030.txt and index-gb18030-ranges.txt (published")
    out.append("// with the Standard, https://encoding.spec.whatwg.org/). To regenerate, from the repository's")
    out.append("// root: python3 tools/generate_gb18030_tables.py INDEX_GB18030 INDEX_GB18030_RANGES")
    out.append("//   > src/library/gb18030_tables.cpp")
    out.append("//")
    out.append("// Data from the WHATWG Encoding Standard, https://encoding.spec.whatwg.org/, copyright WHATWG")
    out.append("// (Apple, Google, Mozilla, Microsoft), licensed under CC BY 4.0")
    out.append("// (https://creativecommons.org/licenses/by/4.0/). Converted to C++ arrays; values unchanged.")
    out.append("//   index-gb18030.txt         Identifier: %s  Date: %s"
               % (index_header.get("Identifier", "?"), index_header.get("Date", "?")))
    out.append("//   index-gb18030-ranges.txt  Identifier: %s  Date: %s"
               % (ranges_header.get("Identifier", "?"), ranges_header.get("Date", "?")))
    out.append("")
    out.append('#include "library/gb18030_tables.h"')
    out.append("")
    out.append("namespace library {")
    out.append("")
    out.append("// index gb18030: the code point of each two-byte pointer, 0 to %d." % (TWO_BYTE_POINTERS - 1))
    out.append("const char16_t gb18030Index[gb18030IndexSize] = {")
    values = ["0x%04X" % code_point for _, code_point in index_rows]
    for start in range(0, len(values), VALUES_PER_LINE):
        out.append("    " + ", ".join(values[start:start + VALUES_PER_LINE]) + ",")
    out.append("};")
    out.append("")
    out.append("// index gb18030 ranges: {pointer, code point} of each range's first pointer, by pointer.")
    out.append("const Gb18030Range gb18030Ranges[gb18030RangeCount] = {")
    for pointer, code_point in range_rows:
        out.append("    {%d, 0x%04X}," % (pointer, code_point))
    out.append("};")
    out.append("")
    out.append("}  // namespace library")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv)
