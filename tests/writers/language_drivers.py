#!/usr/bin/python3
"""What python3-dbf (Debian's package) makes of language-driver bytes.

Usage: language_drivers.py FOLDER MARK..., each MARK a byte in hexadecimal ("64").
For each mark, prints one line: the mark, the byte the library stamps at offset 29 of
a table it writes with that code page, the codec it then reads the table's texts with,
and its description of the mark. A mark the library knows but has no codec for (it
cannot write such a table) gets "--" for the byte and "-" for the codec; one it does
not know at all, "unknown".
"""
import os
import sys

import dbf

folder = sys.argv[1]
for text in sys.argv[2:]:
    mark = int(text, 16)
    if mark not in dbf.code_pages:
        print(f"{mark:02x} unknown")
        continue
    codec, description = dbf.code_pages[mark]
    if codec is None:
        print(f"{mark:02x} -- - {description}")
        continue
    path = os.path.join(folder, f"mark{mark:02x}.dbf")
    table = dbf.Table(path, "NAZWA C(10)", dbf_type="db3", codepage=mark)
    table.close()
    with open(path, "rb") as written:
        stamped = written.read(30)[29]
    read_back = dbf.Table(path)
    print(f"{mark:02x} {stamped:02x} {read_back.codepage.name} {description}")
