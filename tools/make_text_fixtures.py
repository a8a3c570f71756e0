#!/usr/bin/python3
"""Writes the text fixtures and resources:

- tests/text/fixtures: the "blocks" bitmap font's page image and the binary form of its
  ".fnt" (the text form, blocks.fnt, is written by hand from the same table below); a
  160 x 32 character map of ten coloured 16 x 32 cells with its property lists; a
  GB2312-only font (a few WenQuanYi glyphs whose only character map is a (3, 3) subtable
  keyed by GB2312 codes) and its twin with a Unicode map.
- samples/bundle/fonts: the sample's bitmap font (gold capitals and digits).
- tessera/director/resources/ts-fps-images.png: the statistics image, "." to "~" in 12 x 32
  cells along the top of a 999 x 54 image, white on transparent, from DejaVu Sans Mono.

Run once by hand after changing a table; the outputs are committed and the tests never
run this. Run from anywhere: /usr/bin/python3 tools/make_text_fixtures.py
Needs: imagemagick, python3-fonttools, fonts-dejavu-core, fonts-wqy-microhei.
"""
import os
import plistlib
import struct
import subprocess

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "text", "fixtures")
SAMPLE_FONTS = os.path.join(ROOT, "samples", "bundle", "fonts")
RESOURCES = os.path.join(ROOT, "tessera", "director", "resources")
CONVERT = "/usr/bin/convert"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


# ---- the "blocks" bitmap font: solid coloured glyphs, easy to find on pixels ----------

BLOCKS_INFO = {"face": "Blocks", "size": 16, "padding": (1, 2, 3, 4)}  # top, right, bottom, left
BLOCKS_COMMON = {"lineHeight": 20, "base": 18, "scaleW": 64, "scaleH": 32}
BLOCKS_PAGE = "blocks.png"
# id, x, y, width, height, xoffset, yoffset, xadvance, colour
BLOCKS_CHARS = [
    (65, 0, 0, 10, 16, 0, 2, 12, "red"),     # A
    (86, 12, 0, 10, 16, 0, 2, 12, "lime"),   # V
    (66, 24, 0, 10, 16, 0, 2, 12, "blue"),   # B
    (67, 36, 0, 10, 16, 0, 2, 12, "white"),  # C
    (32, 0, 20, 0, 0, 0, 0, 6, None),        # space
]
BLOCKS_KERNINGS = [(65, 86, -2)]


def write_blocks():
    draws = []
    for _, x, y, w, h, _, _, _, colour in BLOCKS_CHARS:
        if colour:
            draws += ["-fill", colour, "-draw", "rectangle %d,%d %d,%d" % (x, y, x + w - 1, y + h - 1)]
    convert("-size", "%dx%d" % (BLOCKS_COMMON["scaleW"], BLOCKS_COMMON["scaleH"]), "xc:none", *draws, "-strip",
            "PNG32:" + os.path.join(FIXTURES, BLOCKS_PAGE))

    top, right, bottom, left = BLOCKS_INFO["padding"]
    name = BLOCKS_INFO["face"].encode() + b"\0"
    info = struct.pack("<hBBHBBBBBBBB", BLOCKS_INFO["size"], 0, 0, 100, 1, top, right, bottom, left, 0, 0, 0) + name
    common = struct.pack("<HHHHHBBBBB", BLOCKS_COMMON["lineHeight"], BLOCKS_COMMON["base"],
                         BLOCKS_COMMON["scaleW"], BLOCKS_COMMON["scaleH"], 1, 0, 0, 0, 0, 0)
    pages = BLOCKS_PAGE.encode() + b"\0"
    chars = b"".join(struct.pack("<IHHHHhhhBB", cid, x, y, w, h, xo, yo, xa, 0, 15)
                     for cid, x, y, w, h, xo, yo, xa, _ in BLOCKS_CHARS)
    kernings = b"".join(struct.pack("<IIh", first, second, amount) for first, second, amount in BLOCKS_KERNINGS)
    data = b"BMF\x03"
    for block_type, block in ((1, info), (2, common), (3, pages), (4, chars), (5, kernings)):
        data += struct.pack("<BI", block_type, len(block)) + block
    with open(os.path.join(FIXTURES, "blocks-binary.fnt"), "wb") as f:
        f.write(data)


# ---- a character map: ten 16 x 32 cells, cell i in its own colour ---------------------

DIGIT_COLOURS = ["#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff",
                 "#00ffff", "#ffffff", "#808080", "#ff8000", "#8000ff"]


def write_plist(path, entries):
    with open(path, "wb") as f:
        plistlib.dump(entries, f, fmt=plistlib.FMT_XML, sort_keys=True)


def write_digits():
    draws = []
    for i, colour in enumerate(DIGIT_COLOURS):
        draws += ["-fill", colour, "-draw", "rectangle %d,0 %d,31" % (16 * i, 16 * i + 15)]
    convert("-size", "160x32", "xc:none", *draws, "-strip", "PNG32:" + os.path.join(FIXTURES, "digits.png"))
    for name, image in (("digits.plist", "digits.png"), ("digits-missing.plist", "nowhere.png"),
                        ("digits-escape.plist", "../fixtures/digits.png")):
        write_plist(os.path.join(FIXTURES, name),
                    {"version": 1, "textureFilename": image, "itemWidth": 16, "itemHeight": 32, "firstChar": 48})


# ---- the GB2312-only font and its Unicode twin ----------------------------------------

GB_TEXT = "中文字体"


def write_gb2312_font():
    for name, gb2312 in (("hei-gb2312.ttf", True), ("hei-unicode.ttf", False)):
        font = TTFont(CJK, fontNumber=0)
        options = subset.Options()
        options.name_IDs = ["*"]
        options.notdef_outline = True
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=GB_TEXT)
        subsetter.subset(font)
        unicode_map = font["cmap"].getBestCmap()
        table = CmapSubtable.newSubtable(4)
        table.platformID = 3
        table.platEncID = 3 if gb2312 else 1
        table.language = 0
        if gb2312:
            table.cmap = {int.from_bytes(ch.encode("gb2312"), "big"): unicode_map[ord(ch)] for ch in GB_TEXT}
        else:
            table.cmap = {ord(ch): unicode_map[ord(ch)] for ch in GB_TEXT}
        font["cmap"].tables = [table]
        font.save(os.path.join(FIXTURES, name))


# ---- the sample's bitmap font: gold capitals and digits in 16 x 24 cells --------------

SAMPLE_GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!-."
SAMPLE_CELL = (16, 24)
SAMPLE_COLUMNS = 8


def write_sample_font():
    width, height = SAMPLE_CELL
    rows = (len(SAMPLE_GLYPHS) + SAMPLE_COLUMNS - 1) // SAMPLE_COLUMNS
    draws = []
    lines = []
    for i, ch in enumerate(SAMPLE_GLYPHS):
        x, y = (i % SAMPLE_COLUMNS) * width, (i // SAMPLE_COLUMNS) * height
        draws += ["-annotate", "+%d+%d" % (x + 2, y + 19), ch]
        lines.append("char id=%-4d x=%-5d y=%-5d width=%-5d height=%-5d xoffset=0     yoffset=0     xadvance=14    "
                     "page=0  chnl=15" % (ord(ch), x, y, width, height))
    lines.append("char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=0     xadvance=10    "
                 "page=0  chnl=15")
    convert("-size", "%dx%d" % (SAMPLE_COLUMNS * width, rows * height), "xc:none", "-font", MONO_BOLD,
            "-pointsize", "20", "-fill", "rgb(255,200,40)", *draws, "-strip",
            "PNG32:" + os.path.join(SAMPLE_FONTS, "gold.png"))
    header = [
        'info face="Gold" size=20 bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=1,1',
        "common lineHeight=26 base=20 scaleW=%d scaleH=%d pages=1 packed=0" % (SAMPLE_COLUMNS * width,
                                                                              rows * height),
        'page id=0 file="gold.png"',
        "chars count=%d" % (len(SAMPLE_GLYPHS) + 1),
    ]
    with open(os.path.join(SAMPLE_FONTS, "gold.fnt"), "w") as f:
        f.write("\n".join(header + lines) + "\n")


# ---- the statistics image ----------------------------------------------------------

def write_stats_image():
    draws = []
    for i, code in enumerate(range(ord("."), ord("~") + 1)):
        ch = chr(code)
        draws += ["-annotate", "+%d+24" % (12 * i), "\\" + ch if ch in "\\%@" else ch]
    convert("-size", "999x54", "xc:none", "-font", MONO, "-pointsize", "20", "-fill", "white", *draws,
            "-strip", "PNG32:" + os.path.join(RESOURCES, "ts-fps-images.png"))


def main():
    for folder in (FIXTURES, SAMPLE_FONTS, RESOURCES):
        os.makedirs(folder, exist_ok=True)
    write_blocks()
    write_digits()
    write_gb2312_font()
    write_sample_font()
    write_stats_image()


if __name__ == "__main__":
    main()
