#!/usr/bin/python3
"""Writes a zip for the updater tests with Python's zipfile.

  make_zip.py OUT [NAME=TEXT ...] [--dir NAME] [--link NAME=TARGET] [--lie NAME=TEXT]

NAME=TEXT adds a file entry (NAME may be anything, "../x" and "/tmp/x" included);
--dir adds a directory entry; --link a symbolic-link entry; --lie a stored entry whose
header claims twice its real size.
"""

import stat
import struct
import sys
import zipfile


def main():
    out = sys.argv[1]
    args = sys.argv[2:]
    lies = []
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        i = 0
        while i < len(args):
            a = args[i]
            if a == "--dir":
                info = zipfile.ZipInfo(args[i + 1])
                info.external_attr = (stat.S_IFDIR | 0o755) << 16
                z.writestr(info, b"")
                i += 2
            elif a == "--link":
                name, target = args[i + 1].split("=", 1)
                info = zipfile.ZipInfo(name)
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, target.encode())
                i += 2
            elif a == "--lie":
                name, text = args[i + 1].split("=", 1)
                z.writestr(zipfile.ZipInfo(name), text.encode(), compress_type=zipfile.ZIP_STORED)
                lies.append(name.encode())
                i += 2
            else:
                name, text = a.split("=", 1)
                z.writestr(name, text.encode())
                i += 1
    if lies:
        # Double the uncompressed size in the central directory and the local header.
        data = bytearray(open(out, "rb").read())
        for name in lies:
            for sig, size_off, name_off in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
                pos = 0
                while True:
                    pos = data.find(sig, pos)
                    if pos < 0:
                        break
                    if data[pos + name_off: pos + name_off + len(name)] == name:
                        size = struct.unpack_from("<I", data, pos + size_off)[0]
                        struct.pack_into("<I", data, pos + size_off, size * 2 + 7)
                    pos += 4
        open(out, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
