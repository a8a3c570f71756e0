#!/usr/bin/env python3
"""Checks the script encipher tool against the published XXTEA vector (zero key,
two zero words) and that its output has the packing the loader expects."""
import importlib.machinery
import importlib.util
import struct
import sys

tool = sys.argv[1]
loader = importlib.machinery.SourceFileLoader("encipher_scripts", tool)
spec = importlib.util.spec_from_loader("encipher_scripts", loader)
mod = importlib.util.module_from_spec(spec)
loader.exec_module(mod)

assert mod.encipher_words([0, 0], [0, 0, 0, 0]) == [0x053704AB, 0x575D8C80], "published vector"
for length, words in ((4, 2), (5, 3), (8, 3), (0, 1)):
    out = mod.encipher(b"x" * length, b"k")
    assert len(out) == 4 * words, (length, len(out))
# A key past 16 bytes counts only its first 16.
assert mod.encipher(b"abcdefg", b"0123456789abcdefXYZWVUTS") == mod.encipher(b"abcdefg", b"0123456789abcdef")
print("ok")
