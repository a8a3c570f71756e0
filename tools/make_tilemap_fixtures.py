#!/usr/bin/python3
"""Writes the tile-map fixtures of tests/scene2d/fixtures/tilemaps and the sample
bundle's map. Run by hand after changing a layout; the outputs are committed and the
tests never run this script.

The TMX and TSX documents are the templates below; their Base64 layer data is encoded
here with Python's base64, gzip and zlib modules, so the encoder does not share code
with the engine's decoder. The TGA maps are written byte by byte, rows from the bottom.
The tileset pictures are drawn with ImageMagick's convert.

tiles.png, 32x16: eight 8x8 tiles, ids 0..7 left to right, top row first. Each tile's
top-left 4x4 quarter is white and the rest its colour, so that flips and turns show:
  0 red, 1 lime, 2 blue, 3 yellow, 4 magenta, 5 cyan, 6 orange,
  7 transparent with an opaque grey 4x4 centre (for the alpha test).
big.png, 32x16: two 16x16 tiles, 0 dark green, 1 purple, for a map grid of 8 pixels.
"""

import base64
import gzip
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "scene2d", "fixtures", "tilemaps")
SAMPLE = os.path.join(ROOT, "samples", "bundle", "maps")

H, V, D = 0x80000000, 0x40000000, 0x20000000

TILE_COLOURS = ["red", "lime", "blue", "yellow", "magenta", "cyan", "rgb(255,128,0)"]


def draw_tiles(path):
    args = ["convert", "-size", "32x16", "xc:none"]
    for i, colour in enumerate(TILE_COLOURS):
        x, y = (i % 4) * 8, (i // 4) * 8
        args += ["-fill", colour, "-draw", "rectangle %d,%d %d,%d" % (x, y, x + 7, y + 7),
                 "-fill", "white", "-draw", "rectangle %d,%d %d,%d" % (x, y, x + 3, y + 3)]
    args += ["-fill", "gray", "-draw", "rectangle 26,10 29,13", "PNG32:" + path]
    subprocess.check_call(args)


def draw_big(path):
    subprocess.check_call(["convert", "-size", "32x16", "xc:none",
                           "-fill", "rgb(0,128,0)", "-draw", "rectangle 0,0 15,15",
                           "-fill", "rgb(128,0,128)", "-draw", "rectangle 16,0 31,15",
                           "PNG32:" + path])


def gid_bytes(gids):
    return b"".join(struct.pack("<I", g) for g in gids)


def b64(gids, compression=None, extra=b""):
    raw = gid_bytes(gids) + extra
    if compression == "zlib":
        raw = zlib.compress(raw)
    elif compression == "gzip":
        raw = gzip.compress(raw, mtime=0)
    text = base64.b64encode(raw).decode("ascii")
    # Line breaks and indentation, as editors write them.
    return "\n      " + "\n      ".join(text[i:i + 40] for i in range(0, len(text), 40)) + "\n    "


def xml_tiles(gids):
    return "".join('\n      <tile gid="%d"/>' % g for g in gids) + "\n    "


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.lstrip("\n"))


# --- orthogonal: external tileset, zlib layer, hidden layer, objects and properties ------

ORTHO_GROUND = [1, 2, 3, 4,
                5, 6, 1 | H, 2 | V,
                3 | D, 0, 4, 1 | H | V]

TILES_TSX = """
<?xml version="1.0" encoding="UTF-8"?>
<tileset name="tiles" tilewidth="8" tileheight="8" spacing="0" margin="0">
  <image source="tiles.png" width="32" height="16"/>
  <tile id="2">
    <properties>
      <property name="kind" value="water"/>
      <property name="kind" value="lava"/>
    </properties>
  </tile>
</tileset>
"""

ORTHO_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="4" height="3" tilewidth="8" tileheight="8">
  <properties>
    <property name="title" value="first"/>
    <property name="title" value="second"/>
    <property name="level" value="3"/>
  </properties>
  <tileset firstgid="1" source="tiles.tsx"/>
  <layer name="ground" width="4" height="3">
    <properties>
      <property name="speed" value="1.5"/>
      <property name="speed" value="9"/>
    </properties>
    <data encoding="base64" compression="zlib">{ground}</data>
  </layer>
  <layer name="hidden" width="4" height="3" visible="0" opacity="0.5">
    <data>{hidden}</data>
  </layer>
  <objectgroup name="things" x="1" y="0">
    <properties>
      <property name="group" value="a"/>
      <property name="group" value="b"/>
    </properties>
    <object name="door" type="exit" x="12.7" y="8" width="8" height="4">
      <properties>
        <property name="locked" value="false"/>
        <property name="locked" value="true"/>
      </properties>
    </object>
    <object name="path" x="0" y="0">
      <polygon points="0,0 10,5"/>
      <polyline points="1,2  3,4"/>
    </object>
  </objectgroup>
</map>
"""

# --- isometric, gzip ---------------------------------------------------------------------------

ISO_GROUND = [1, 2, 3, 4,
              5, 6, 1 | H, 2,
              3, 0, 4 | V, 1,
              2, 3, 4, 5]

ISO_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="isometric" width="4" height="4" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <layer name="ground" width="4" height="4" x="1" y="0">
    <data encoding="base64" compression="gzip">{ground}</data>
  </layer>
</map>
"""

# --- hexagonal, plain XML, more tiles than cells ---------------------------------------------

HEX_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="hexagonal" width="3" height="2" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <layer name="cells" width="3" height="2">
    <data>{cells}</data>
  </layer>
</map>
"""

# --- staggered, uncompressed Base64 -------------------------------------------------------------

STAGGERED_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="staggered" width="3" height="4" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <layer name="rows" width="3" height="4" x="0" y="1">
    <data encoding="base64">{rows}</data>
  </layer>
</map>
"""

# --- layers of every data kind in one map --------------------------------------------------------

MIXED_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <layer name="xml" width="2" height="2"><data>{xml}</data></layer>
  <layer name="zlib" width="2" height="2"><data encoding="base64" compression="zlib">{zlib}</data></layer>
  <layer name="plain" width="2" height="2"><data encoding="base64">{plain}</data></layer>
  <layer name="gzip" width="2" height="2"><data encoding="base64" compression="gzip">{gzip}</data></layer>
  <layer name="xml2" width="2" height="2"><data>{xml2}</data></layer>
</map>
"""

# --- data of the wrong length, undecodable data, absurd sizes -----------------------------------

BAD_DATA_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <layer name="short" width="2" height="2"><data encoding="base64" compression="zlib">{short}</data></layer>
  <layer name="long" width="2" height="2"><data encoding="base64">{long}</data></layer>
  <layer name="broken" width="2" height="2"><data encoding="base64" compression="gzip">QUJD</data></layer>
  <layer name="after" width="2" height="2"><data encoding="base64">{after}</data></layer>
  <layer name="huge" width="100000" height="100000"><data>{after_xml}</data></layer>
  <layer name="negative" width="-2" height="2"><data encoding="base64">{after}</data></layer>
</map>
"""

# --- two tilesets; an oversized one -------------------------------------------------------------

TWO_TILESETS_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="4" height="4" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <tileset firstgid="9" name="big" tilewidth="16" tileheight="16">
    <image source="big.png" width="32" height="16"/>
  </tileset>
  <layer name="small" width="4" height="4"><data encoding="base64">{small}</data></layer>
  <layer name="big" width="4" height="4"><data encoding="base64">{big}</data></layer>
  <layer name="empty" width="4" height="4"><data encoding="base64">{empty}</data></layer>
  <layer name="last" width="4" height="4"><data encoding="base64">{small}</data></layer>
  <layer name="mixed" width="4" height="4"><data encoding="base64">{mixed}</data></layer>
</map>
"""

# --- automatic vertex z with the alpha test ------------------------------------------------------

VERTEXZ_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="3" height="3" tilewidth="8" tileheight="8">
  <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
    <image source="tiles.png" width="32" height="16"/>
  </tileset>
  <layer name="auto" width="3" height="3">
    <properties>
      <property name="ts_vertexz" value="automatic"/>
      <property name="ts_alpha_func" value="0.5"/>
    </properties>
    <data encoding="base64">{auto}</data>
  </layer>
  <layer name="fixed" width="3" height="3">
    <properties><property name="ts_vertexz" value="-5"/></properties>
    <data encoding="base64">{fixed}</data>
  </layer>
</map>
"""

# --- external tilesets that nest, loop and escape ------------------------------------------------

LOOP_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">
  <tileset firstgid="17" source="loop.tsx"/>
  <tileset firstgid="33" source="chain1.tsx"/>
  <tileset firstgid="-5" name="negative" tilewidth="8" tileheight="8"/>
</map>
"""

LOOP_TSX = """
<?xml version="1.0" encoding="UTF-8"?>
<tileset name="loop" tilewidth="8" tileheight="8">
  <tileset source="loop.tsx"/>
  <image source="tiles.png" width="32" height="16"/>
</tileset>
"""

CHAIN_TSX = """
<?xml version="1.0" encoding="UTF-8"?>
<tileset name="chain{n}" tilewidth="8" tileheight="8">
  <tileset source="chain{next}.tsx"/>
</tileset>
"""

ESCAPE_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">
  <tileset firstgid="1" source="../../../../../../../../../../etc/hostname"/>
  <tileset firstgid="2" name="outside" tilewidth="8" tileheight="8">
    <image source="../../../../../../../../../../etc/hostname"/>
  </tileset>
  <tileset firstgid="3" name="inside" tilewidth="8" tileheight="8">
    <image source="tiles.png"/>
  </tileset>
</map>
"""

# --- the sample bundle's map: 8 x 3 cells of 32 pixels, scrolled by a parallax node -------------

SAMPLE_TMX = """
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="{w}" height="{h}" tilewidth="32" tileheight="32">
  <tileset firstgid="1" name="ground" tilewidth="32" tileheight="32">
    <image source="ground.png" width="64" height="32"/>
  </tileset>
  <layer name="ground" width="{w}" height="{h}">
    <data encoding="base64" compression="zlib">{data}</data>
  </layer>
</map>
"""


def tga(path, width, height, rows_bottom_up, rle=False, depth=24):
    """rows_bottom_up: lists of (r, g, b) per row, the bottom row first."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, width, height, depth, 0)
    body = bytearray()
    for row in rows_bottom_up:
        if not rle:
            for r, g, b in row:
                body += bytes([b, g, r] + ([255] if depth == 32 else []))
            continue
        # Run-length packets: runs of equal pixels, raw packets for the rest.
        i = 0
        while i < len(row):
            j = i
            while j + 1 < len(row) and row[j + 1] == row[i] and j - i < 127:
                j += 1
            if j > i:
                r, g, b = row[i]
                body += bytes([0x80 | (j - i), b, g, r])
                i = j + 1
            else:
                body += bytes([0])
                r, g, b = row[i]
                body += bytes([b, g, r])
                i += 1
    with open(path, "wb") as f:
        f.write(header + bytes(body))


def main():
    os.makedirs(OUT, exist_ok=True)
    draw_tiles(os.path.join(OUT, "tiles.png"))
    draw_big(os.path.join(OUT, "big.png"))

    write(os.path.join(OUT, "tiles.tsx"), TILES_TSX)
    write(os.path.join(OUT, "ortho.tmx"), ORTHO_TMX.format(
        ground=b64(ORTHO_GROUND, "zlib"), hidden=xml_tiles([1] * 12)))
    write(os.path.join(OUT, "iso.tmx"), ISO_TMX.format(ground=b64(ISO_GROUND, "gzip")))
    write(os.path.join(OUT, "hex.tmx"), HEX_TMX.format(cells=xml_tiles([1, 2, 3, 4, 5, 6, 7, 7])))
    write(os.path.join(OUT, "staggered.tmx"), STAGGERED_TMX.format(
        rows=b64([1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6])))
    write(os.path.join(OUT, "mixed.tmx"), MIXED_TMX.format(
        xml=xml_tiles([1, 2, 3, 4]), zlib=b64([2, 3, 4, 5], "zlib"), plain=b64([3, 4, 5, 6]),
        gzip=b64([4, 5, 6, 1], "gzip"), xml2=xml_tiles([5, 6, 1, 2])))
    write(os.path.join(OUT, "bad-data.tmx"), BAD_DATA_TMX.format(
        short=b64([1, 2, 3], "zlib"), long=b64([1, 2, 3, 4, 5, 6]), after=b64([6, 5, 4, 3]),
        after_xml=xml_tiles([1])))
    big_cells = [0] * 16
    big_cells[5] = 9     # the dark green 16x16 tile at cell (1, 1)
    big_cells[10] = 10   # purple at (2, 2)
    mixed_cells = list(big_cells)
    mixed_cells[15] = 2  # a small-tileset GID below the big tileset's range
    write(os.path.join(OUT, "two-tilesets.tmx"), TWO_TILESETS_TMX.format(
        small=b64([1, 2, 3, 4] * 4), big=b64(big_cells), empty=b64([0] * 16), mixed=b64(mixed_cells)))
    write(os.path.join(OUT, "vertexz.tmx"), VERTEXZ_TMX.format(
        auto=b64([8, 1, 8, 2, 8, 3, 8, 4, 8]), fixed=b64([5] * 9)))
    write(os.path.join(OUT, "loop.tmx"), LOOP_TMX)
    write(os.path.join(OUT, "loop.tsx"), LOOP_TSX)
    for n in range(1, 12):
        write(os.path.join(OUT, "chain%d.tsx" % n), CHAIN_TSX.format(n=n, next=n + 1))
    write(os.path.join(OUT, "escape.tmx"), ESCAPE_TMX)

    # atlas.tga, 3x2: column 0 holds red 0 (bottom) and 5 (top); then 1, 2 in the bottom
    # row and 0, 7 in the top row. Green and blue carry the cell number for getTileAt.
    bottom = [(0, 10, 20), (1, 11, 21), (2, 12, 22)]
    top = [(5, 13, 23), (0, 14, 24), (7, 15, 25)]
    tga(os.path.join(OUT, "atlas.tga"), 3, 2, [bottom, top])
    tga(os.path.join(OUT, "atlas-rle.tga"), 3, 2, [bottom, top], rle=True)
    tga(os.path.join(OUT, "atlas-32.tga"), 3, 2, [bottom, top], depth=32)
    # A run-length map whose rows repeat, so runs appear: 4x2, red 1 everywhere but one 0.
    tga(os.path.join(OUT, "runs.tga"), 4, 2, [[(1, 0, 0)] * 4, [(1, 0, 0)] * 3 + [(0, 0, 0)]], rle=True)

    # The sample bundle's map: stripes of three cells, green, sand, green, 8 x 3 cells.
    os.makedirs(SAMPLE, exist_ok=True)
    subprocess.check_call(["convert", "-size", "64x32", "xc:none",
                           "-fill", "rgb(40,120,60)", "-draw", "rectangle 0,0 31,31",
                           "-fill", "rgb(150,130,80)", "-draw", "rectangle 32,0 63,31",
                           "PNG32:" + os.path.join(SAMPLE, "ground.png")])
    w, h = 8, 3
    cells = [1 if (x // 3) % 2 == 0 else 2 for y in range(h) for x in range(w)]
    write(os.path.join(SAMPLE, "sample.tmx"), SAMPLE_TMX.format(w=w, h=h, data=b64(cells, "zlib")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
