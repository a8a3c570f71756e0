#!/usr/bin/python3
"""Companion of bench_tilemap's BM_ParseZlibMap256: a reference TMX reader in Python
(xml.etree, base64, zlib, struct) timed on the same file.

Usage: tmx_reference.py [MAP]   (default $TMPDIR/tessera_bench_map256.tmx, which the
benchmark writes; run the benchmark first)
"""
import base64
import os
import struct
import sys
import time
import xml.etree.ElementTree as ET
import zlib


def read_map(path):
    root = ET.parse(path).getroot()
    layers = []
    for layer in root.iter("layer"):
        data = layer.find("data")
        raw = base64.b64decode("".join(data.text.split()))
        if data.get("compression") == "zlib":
            raw = zlib.decompress(raw)
        cells = int(layer.get("width")) * int(layer.get("height"))
        layers.append(struct.unpack("<%dI" % cells, raw[:cells * 4]))
    return layers


def main(argv):
    path = argv[1] if len(argv) > 1 else os.path.join(os.environ.get("TMPDIR", "/tmp"), "tessera_bench_map256.tmx")
    read_map(path)  # warm the file cache
    runs = 50
    start = time.perf_counter()
    for _ in range(runs):
        layers = read_map(path)
    elapsed = (time.perf_counter() - start) / runs
    print("python reference reader: %.3f ms per read of %s (%d cells)" % (elapsed * 1e3, path, len(layers[0])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
