#!/usr/bin/python3
"""Writes the image test fixtures into tests/platform/fixtures/images.

Formats that a Debian tool writes are made by that tool (ImageMagick's convert,
cwebp/dwebp, tiffcp, etc1tool, gzip), and the tool's own decoding is saved beside
them as raw pixels (".rgba", ".rgb", ".gray") for the tests to compare with. PVR
(versions 2 and 3), KTX with ATC blocks, PVRTC blocks and the "TSZ!" container have
no Debian writer and are written here from their published layouts.

Run from anywhere: /usr/bin/python3 tools/make_image_fixtures.py [GROUP ...]
(GROUP: one of the make_* steps below without "make_"; all of them by default).
Needs: imagemagick, webp, libtiff-tools, etc1tool, gzip; for the "packed" group, cjpeg
(libjpeg-turbo-progs) or else a C compiler with libjpeg's headers, to write
arithmetic-coded JPEGs through libjpeg-turbo's own encoder.
"""
import contextlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "platform", "fixtures", "images")
CONVERT = "/usr/bin/convert"


def run(*args):
    subprocess.run(args, check=True, cwd=OUT)


def path(name):
    return os.path.join(OUT, name)


def read(name):
    with open(path(name), "rb") as f:
        return f.read()


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


# ----------------------------------------------------------------------------- tool-made

def make_sources():
    # 16x12 RGBA: four quadrants, two of them translucent.
    run(CONVERT, "-size", "16x12", "xc:none",
        "-fill", "rgba(255,0,0,1)", "-draw", "rectangle 0,0 7,5",
        "-fill", "rgba(0,255,0,0.5)", "-draw", "rectangle 8,0 15,5",
        "-fill", "rgba(0,0,255,1)", "-draw", "rectangle 0,6 7,11",
        "-fill", "rgba(255,255,255,0.25)", "-draw", "rectangle 8,6 15,11",
        "PNG32:src.png")
    run(CONVERT, "src.png", "-depth", "8", "rgba:src.rgba")
    # 16x16 gradient with an alpha gradient, for the lossy block formats.
    run(CONVERT, "-size", "16x16", "gradient:#ff2000-#0030ff",
        "(", "-size", "16x16", "gradient:white-#202020", "-rotate", "90", ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite", "PNG32:grad16.png")
    # Opaque 16x12 colours for the formats without alpha.
    run(CONVERT, "-size", "16x12", "gradient:#ff2000-#0030ff",
        "-fill", "#30c040", "-draw", "rectangle 0,0 5,3", "-alpha", "off", "PNG24:opaque.png")
    run(CONVERT, "opaque.png", "-depth", "8", "rgb:opaque.rgb")


def make_png():
    run(CONVERT, "-size", "1x1", "xc:#FF000080", "PNG32:half_alpha.png")
    run(CONVERT, "src.png", "PNG8:palette_trns.png")
    run(CONVERT, "palette_trns.png", "-depth", "8", "rgba:palette_trns.rgba")
    run(CONVERT, "opaque.png", "-colorspace", "Gray", "-depth", "8", "-define", "png:color-type=0", "grey8.png")
    run(CONVERT, "grey8.png", "-depth", "8", "gray:grey8.gray")
    run(CONVERT, "opaque.png", "-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0", "grey16.png")
    run(CONVERT, "-size", "8x2", "pattern:checkerboard", "-depth", "1", "-define", "png:color-type=0",
        "-define", "png:bit-depth=1", "grey1.png")
    run(CONVERT, "grey1.png", "-depth", "8", "gray:grey1.gray")
    run(CONVERT, "src.png", "-colorspace", "Gray", "-define", "png:color-type=4", "-depth", "8", "grey_alpha.png")
    run(CONVERT, "opaque.png", "-define", "png:color-type=2", "rgb.png")


def make_jpeg_tiff_webp():
    run(CONVERT, "opaque.png", "-quality", "90", "rgb.jpg")
    run(CONVERT, "rgb.jpg", "-depth", "8", "rgb:rgb.jpg.rgb")
    run(CONVERT, "opaque.png", "-colorspace", "Gray", "-quality", "90", "grey.jpg")
    run(CONVERT, "grey.jpg", "-depth", "8", "gray:grey.jpg.gray")
    run(CONVERT, "src.png", "-compress", "lzw", "src_le.tiff")
    run("tiffcp", "-B", "src_le.tiff", "src_be.tiff")
    run("cwebp", "-quiet", "-lossless", "src.png", "-o", "alpha_lossless.webp")
    run("cwebp", "-quiet", "-q", "90", "opaque.png", "-o", "opaque_lossy.webp")
    run("dwebp", "-quiet", "opaque_lossy.webp", "-ppm", "-o", "opaque_lossy.ppm")
    # Keep only the pixels of the PPM (its header is three text lines).
    ppm = read("opaque_lossy.ppm")
    fields = ppm.split(b"\n", 3)
    write("opaque_lossy.webp.rgb", fields[3])
    os.remove(path("opaque_lossy.ppm"))


def make_tga():
    # Bottom-up files (the format's usual order) come from netpbm, which also writes
    # the file's name as the identification field in front of the pixels.
    run(CONVERT, "src.png", "pam:src.pam")
    run(CONVERT, "opaque.png", "ppm:opaque.ppm")
    run(CONVERT, "grey8.png", "pgm:grey.pgm")
    run("sh", "-c", "pamtotga -rgb -norle src.pam > src_bottomup.tga")
    run("sh", "-c", "pamtotga -rgb src.pam > src_rle.tga")
    run("sh", "-c", "pamtotga -rgb opaque.ppm > opaque_rle.tga")
    run("sh", "-c", "pamtotga -mono -norle grey.pgm > grey.tga")
    for name in ("src.pam", "opaque.ppm", "grey.pgm"):
        os.remove(path(name))
    # Top-down files (descriptor bit 5) from ImageMagick.
    run(CONVERT, "src.png", "-orient", "TopLeft", "-compress", "None", "src_topdown.tga")
    run(CONVERT, "src.png", "-orient", "TopLeft", "-compress", "RLE", "src_topdown_rle.tga")


def make_etc_dds():
    run("etc1tool", "opaque.png", "--encode", "-o", "opaque.pkm")
    run("etc1tool", "opaque.pkm", "--decode", "-o", "opaque_pkm_decoded.png")
    run(CONVERT, "opaque_pkm_decoded.png", "-depth", "8", "rgb:opaque.pkm.rgb")
    os.remove(path("opaque_pkm_decoded.png"))
    # 14x10 is not a whole number of blocks: the decoder must clip.
    run(CONVERT, "opaque.png", "-crop", "14x10+0+0", "+repage", "opaque14x10.png")
    run("etc1tool", "opaque14x10.png", "--encode", "-o", "odd.pkm")
    run("etc1tool", "odd.pkm", "--decode", "-o", "odd_decoded.png")
    run(CONVERT, "odd_decoded.png", "-depth", "8", "rgb:odd.pkm.rgb")
    for name in ("odd_decoded.png", "opaque14x10.png"):
        os.remove(path(name))
    run(CONVERT, "grad16.png", "-define", "dds:compression=dxt5", "grad_dxt5.dds")
    run(CONVERT, "grad_dxt5.dds", "-depth", "8", "rgba:grad_dxt5.dds.rgba")
    run(CONVERT, "grad16.png", "-alpha", "off", "-define", "dds:compression=dxt1", "grad_dxt1.dds")
    run(CONVERT, "grad_dxt1.dds", "-depth", "8", "rgba:grad_dxt1.dds.rgba")
    run("etc1tool", "grad16.png", "--encodeNoHeader", "-o", "grad16.etc1")
    run(CONVERT, "grad16.png", "-alpha", "off", "PNG24:grad16_rgb.png")
    run("etc1tool", "grad16_rgb.png", "--encode", "-o", "grad16_tmp.pkm")
    run("etc1tool", "grad16_tmp.pkm", "--decode", "-o", "grad16_tmp.png")
    run(CONVERT, "grad16_tmp.png", "-depth", "8", "rgb:grad16.etc1.rgb")
    for name in ("grad16_rgb.png", "grad16_tmp.pkm", "grad16_tmp.png"):
        os.remove(path(name))


def make_ninepatch():
    # 12x10: top-row marker over x 3..6, left-column marker over y 2..5, body grey.
    run(CONVERT, "-size", "12x10", "xc:none",
        "-fill", "rgba(128,128,128,1)", "-draw", "rectangle 1,1 11,9",
        "-fill", "black", "-draw", "line 3,0 6,0", "-draw", "line 0,2 0,5",
        "PNG32:button.9.png")


# ----------------------------------------------------------------------------- PVR

def raw_rgba(source, size):
    out = subprocess.run([CONVERT, source, "-resize", "%dx%d!" % size, "-depth", "8", "rgba:-"],
                         check=True, cwd=OUT, stdout=subprocess.PIPE).stdout
    return out


def pvr2(width, height, fmt_code, levels, mipmap_count_field=0, data_length=None, bpp=32):
    payload = b"".join(levels)
    if data_length is None:
        data_length = len(payload)
    header = struct.pack("<13I", 52, height, width, mipmap_count_field, fmt_code, data_length, bpp,
                         0, 0, 0, 0, 0, 1)
    header = header[:44] + b"PVR!" + header[48:]
    return header + payload


def pvr3(width, height, pixel_format, levels, flags=0, metadata=b""):
    header = struct.pack("<4sIQIIIIIIIII", b"PVR\x03", flags, pixel_format, 0, 0, height, width, 1, 1, 1,
                         len(levels), len(metadata))
    return header + metadata + b"".join(levels)


def twiddle(blocks_x, blocks_y, x, y):
    """Morton order of PVRTC blocks: y bits in the even positions."""
    min_dim = min(blocks_x, blocks_y)
    rest = x if blocks_y < blocks_x else y
    result, src, dst, shift = 0, 1, 1, 0
    while src < min_dim:
        if y & src:
            result |= dst
        if x & src:
            result |= dst << 1
        src <<= 1
        dst <<= 2
        shift += 1
    return result | ((rest >> shift) << (2 * shift))


def pvrtc_block(modulation, low_colour, high_colour, mode_flag):
    """low_colour: 15 bits above the mode flag; high_colour: the top 16 bits."""
    colour = (high_colour << 16) | (low_colour & 0xFFFE) | (mode_flag & 1)
    return struct.pack("<II", modulation, colour)


def opaque_high(r5, g5, b5):
    return 0x8000 | (r5 << 10) | (g5 << 5) | b5


def opaque_low(r5, g5, b4):
    return 0x8000 | (r5 << 10) | (g5 << 5) | (b4 << 1)


def pvrtc_blocks(blocks_x, blocks_y, block_for):
    data = bytearray(blocks_x * blocks_y * 8)
    for by in range(blocks_y):
        for bx in range(blocks_x):
            i = twiddle(blocks_x, blocks_y, bx, by)
            data[i * 8:i * 8 + 8] = block_for(bx, by)
    return bytes(data)


def make_pvr():
    # Version 2, RGBA8888 with a full chain 8x8 .. 1x1.
    chain = [raw_rgba("src.png", (s, s)) for s in (8, 4, 2, 1)]
    write("rgba8888_mips_v2.pvr", pvr2(8, 8, 0x12 | 0x100, chain, mipmap_count_field=3))
    for i, level in enumerate(chain):
        write("rgba8888_mips_v2.level%d.rgba" % i, level)
    # Version 2, RGB565, 4x4, one level: red, green, blue and white rows.
    row = lambda value: struct.pack("<4H", *([value] * 4))
    write("rgb565_v2.pvr", pvr2(4, 4, 0x13, [row(0xF800) + row(0x07E0) + row(0x001F) + row(0xFFFF)], bpp=16))
    # Version 2, PVRTC 4 bpp, 8x8 (2x2 blocks, the minimum). Every block has opaque red
    # as its low colour and opaque blue as its high one; rows 0-1 of each block select
    # the low colour (0), rows 2-3 the high colour (3).
    modulation = 0xFFFF0000
    block = pvrtc_block(modulation, opaque_low(31, 0, 0), opaque_high(0, 0, 31), 0)
    write("pvrtc4_v2.pvr", pvr2(8, 8, 0x19, [block * 4], bpp=4))
    # Version 3, RGBA8888, premultiplied flag, 8 bytes of metadata, two levels.
    chain3 = [raw_rgba("src.png", (8, 6)), raw_rgba("src.png", (4, 3))]
    v3 = pvr3(8, 6, 0x0808080861626772, chain3, flags=0x02, metadata=b"META\x00\x01\x02\x03")
    write("rgba8888_v3.pvr", v3)
    write("rgba8888_v3.level0.rgba", chain3[0])
    # The same file inside the engine's "TSZ!" container (big-endian header).
    write("rgba8888_v3.pvr.tsz", b"TSZ!" + struct.pack(">HHII", 0, 2, 0, len(v3)) + zlib.compress(v3, 9))
    # Version 3, ETC1 blocks from etc1tool, 16x16.
    write("etc1_v3.pvr", pvr3(16, 16, 6, [read("grad16.etc1")]))
    os.remove(path("grad16.etc1"))
    # Version 3, PVRTC 2 bpp RGBA, 16x8 (2x2 blocks of 8x4). Blocks without the mode
    # flag carry one bit per pixel: columns 4-7 of each block select the high colour.
    bits = 0
    for y in range(4):
        for x in range(8):
            if x >= 4:
                bits |= 1 << (y * 8 + x)
    block2 = pvrtc_block(bits, opaque_low(0, 31, 0), opaque_high(31, 31, 31), 0)
    write("pvrtc2_v3.pvr", pvr3(16, 8, 1, [block2 * 4]))
    # Version 3, PVRTC 4 bpp with 4x2 blocks of distinct colours: checks the twiddled
    # block order on a non-square grid. Modulation 0 everywhere (low colour only).
    palette = [(31, 0, 0), (0, 31, 0), (0, 0, 15), (31, 31, 0), (0, 31, 15), (31, 0, 15), (16, 16, 8), (8, 24, 4)]
    grid = pvrtc_blocks(4, 2, lambda bx, by: pvrtc_block(0, opaque_low(*palette[by * 4 + bx]),
                                                         opaque_high(0, 0, 0), 0))
    write("pvrtc4_grid_v3.pvr", pvr3(16, 8, 3, [grid]))


# ----------------------------------------------------------------------------- KTX / ATC

KTX_ID = b"\xabKTX 11\xbb\r\n\x1a\n"


def ktx(width, height, internal_format, levels, kv=b""):
    header = KTX_ID + struct.pack("<13I", 0x04030201, 0, 1, 0, internal_format, 0x1907, width, height, 0, 0, 1,
                                  len(levels), len(kv))
    body = b"".join(struct.pack("<I", len(level)) + level for level in levels)
    return header + kv + body


def atc_colour_block(pixels):
    """Encodes 16 (c0, c1, c2) pixels, c0 being the pixel's first byte, as an ATC colour
    half in method 0. The first byte lives in bits 0-4 of both colours."""
    def lum(p):
        return p[0] + p[1] + p[2]
    lo = min(pixels, key=lum)
    hi = max(pixels, key=lum)
    c0 = (lo[0] >> 3) | ((lo[1] >> 3) << 5) | ((lo[2] >> 3) << 10)         # 5:5:5, method 0
    c1 = (hi[0] >> 3) | ((hi[1] >> 2) << 5) | ((hi[2] >> 3) << 11)         # 5:6:5

    def expand0(c):
        mid = (c >> 4) & 0x3F
        return [(c & 0x1F) << 3, (mid << 2) | (mid >> 4), ((c >> 10) & 0x1F) << 3]

    def expand1(c):
        mid = (c >> 5) & 0x3F
        return [(c & 0x1F) << 3, (mid << 2) | (mid >> 4), ((c >> 11) & 0x1F) << 3]
    e0, e1 = expand0(c0), expand1(c1)
    palette = [e0, [((2 * a + b) * 21) >> 6 for a, b in zip(e0, e1)],
               [((a + 2 * b) * 21) >> 6 for a, b in zip(e0, e1)], e1]
    indices = 0
    for i, p in enumerate(pixels):
        best = min(range(4), key=lambda k: sum((palette[k][c] - p[c]) ** 2 for c in range(3)))
        indices |= best << (2 * i)
    return struct.pack("<HHI", c0, c1, indices)


def explicit_alpha(alphas):
    bits = 0
    for i, a in enumerate(alphas):
        bits |= (a >> 4) << (4 * i)
    return struct.pack("<Q", bits)


def interpolated_alpha(alphas):
    a0, a1 = max(alphas), min(alphas)
    if a0 == a1:
        return struct.pack("<BB6x", a0, a1)
    table = [a0, a1] + [((7 - i) * a0 + i * a1) // 7 for i in range(1, 7)]
    bits = 0
    for i, a in enumerate(alphas):
        best = min(range(8), key=lambda k: abs(table[k] - a))
        bits |= best << (3 * i)
    return struct.pack("<BB", a0, a1) + struct.pack("<Q", bits)[:6]


def atc_level(rgba, width, height, alpha_kind):
    out = b""
    for by in range(height // 4):
        for bx in range(width // 4):
            pixels, alphas = [], []
            for y in range(4):
                for x in range(4):
                    o = ((by * 4 + y) * width + bx * 4 + x) * 4
                    pixels.append(tuple(rgba[o:o + 3]))
                    alphas.append(rgba[o + 3])
            if alpha_kind == "explicit":
                out += explicit_alpha(alphas)
            elif alpha_kind == "interpolated":
                out += interpolated_alpha(alphas)
            out += atc_colour_block(pixels)
    return out


def make_ktx():
    # Flat 4x4 blocks of saturated colours, so the expected pixels are the source's.
    run(CONVERT, "-size", "16x8", "xc:black",
        "-fill", "#ff0000", "-draw", "rectangle 0,0 3,3", "-fill", "#00ff00", "-draw", "rectangle 4,0 7,3",
        "-fill", "#0000ff", "-draw", "rectangle 8,0 11,3", "-fill", "#ffffff", "-draw", "rectangle 12,0 15,3",
        "-fill", "#ffff00", "-draw", "rectangle 0,4 3,7", "-fill", "#00ffff", "-draw", "rectangle 4,4 7,7",
        "-fill", "#ff00ff", "-draw", "rectangle 8,4 11,7", "-fill", "#808080", "-draw", "rectangle 12,4 15,7",
        "-alpha", "set", "-channel", "A", "-fx", "i < 8 ? 1 : 0.5", "+channel", "PNG32:atc_src.png")
    run(CONVERT, "atc_src.png", "-depth", "8", "rgba:atc_src.rgba")
    rgba = read("atc_src.rgba")
    half = raw_rgba("atc_src.png", (8, 4))
    write("atc_rgb.ktx", ktx(16, 8, 0x8C92, [atc_level(rgba, 16, 8, None), atc_level(half, 8, 4, None)],
                             kv=b"\x0c\x00\x00\x00key\x00value\x00\x00\x00"))
    write("atc_explicit.ktx", ktx(16, 8, 0x8C93, [atc_level(rgba, 16, 8, "explicit")]))
    write("atc_interpolated.ktx", ktx(16, 8, 0x87EE, [atc_level(rgba, 16, 8, "interpolated")]))
    os.remove(path("atc_src.png"))


def make_wrapped():
    run("sh", "-c", "gzip -9 -n -c src.png > src.png.gz")


# ----------------------------------------------------------------------------- packed

# The same switch cjpeg -arithmetic sets: libjpeg-turbo's encoder with arithmetic coding.
ARITH_JPEG_C = r"""
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>
int main(int argc, char **argv) {
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    int w = atoi(argv[1]), h = atoi(argv[2]), comps = atoi(argv[3]);
    unsigned char *row = malloc((size_t)w * comps);
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, stdout);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    c.arith_code = TRUE;
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        if (fread(row, 1, (size_t)w * comps, stdin) != (size_t)w * comps) return 1;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return 0;
}
"""


def arithmetic_jpeg(source_args, width, height, grey, out):
    """Writes `out` from the ImageMagick source `source_args`, arithmetic-coded."""
    raw = subprocess.run([CONVERT] + source_args + ["-depth", "8", ("gray:-" if grey else "rgb:-")],
                         check=True, cwd=OUT, stdout=subprocess.PIPE).stdout
    if shutil.which("cjpeg"):
        header = b"P%d\n%d %d\n255\n" % (5 if grey else 6, width, height)
        data = subprocess.run(["cjpeg", "-arithmetic", "-quality", "90"], input=header + raw, check=True,
                              stdout=subprocess.PIPE).stdout
    else:
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, "arith.c")
            program = os.path.join(tmp, "arith")
            with open(source, "w") as f:
                f.write(ARITH_JPEG_C)
            subprocess.run(["cc", "-O2", source, "-ljpeg", "-o", program], check=True)
            data = subprocess.run([program, str(width), str(height), "1" if grey else "3"], input=raw,
                                  check=True, stdout=subprocess.PIPE).stdout
    # SOF9 is the marker of a baseline-size frame coded arithmetically.
    assert b"\xff\xc9" in data, out
    write(out, data)


def tiff_strips(data):
    """(offset, byte count) of each strip of a little-endian TIFF's first directory."""
    assert data[:4] == b"II*\0"
    ifd = struct.unpack_from("<I", data, 4)[0]
    values = {}
    for i in range(struct.unpack_from("<H", data, ifd)[0]):
        tag, kind, count, field = struct.unpack_from("<HHII", data, ifd + 2 + 12 * i)
        size = {3: 2, 4: 4}.get(kind)
        if tag in (273, 279):
            at = ifd + 2 + 12 * i + 8 if size * count <= 4 else field
            values[tag] = list(struct.unpack_from("<%d%s" % (count, "H" if size == 2 else "I"), data, at))
    return list(zip(values[273], values[279]))


# The longest side a picture may have, and one more, both ways.
SIDES = ((16384, 1), (1, 16384), (16385, 1), (1, 16385))


@contextlib.contextmanager
def wide_sides():
    """The environment in which ImageMagick writes the sides around the bound: Debian's policy
    stops at 16000 pixels a side, a policy of our own does not."""
    with tempfile.TemporaryDirectory() as policy:
        with open(os.path.join(policy, "policy.xml"), "w") as f:
            f.write('<policymap>\n  <policy domain="resource" name="width" value="64KP"/>\n'
                    '  <policy domain="resource" name="height" value="64KP"/>\n</policymap>\n')
        yield dict(os.environ, MAGICK_CONFIGURE_PATH=policy)


def make_packed():
    """Pictures that compress far better than any ratio of pixels to bytes would allow, the
    longest sides a decoded picture may have (and one more), and damaged or unsupported ones."""
    flat = ["-size", "2048x2048", "xc:none", "-alpha", "on"]
    marked = flat + ["-fill", "rgba(255,0,0,1)", "-draw", "rectangle 100,200 139,239"]
    for name, source, depth, compression in (
            ("flat_zip.tiff", flat, "8", "Zip"), ("flat_lzma.tiff", flat, "8", "LZMA"),
            ("flat_zstd.tiff", flat, "8", "ZSTD"), ("flat16_zstd.tiff", ["-size", "2048x2048", "xc:#336699"], "16", "ZSTD"),
            ("flat4096_zstd.tiff", ["-size", "4096x4096", "xc:none", "-alpha", "on"], "8", "ZSTD"),
            ("marked_zip.tiff", marked, "8", "Zip"), ("marked_lzma.tiff", marked, "8", "LZMA"),
            ("marked_zstd.tiff", marked, "8", "ZSTD")):
        run(CONVERT, *source, "-depth", depth, "-compress", compression, name)
    arithmetic_jpeg(["-size", "2048x2048", "xc:#336699"], 2048, 2048, False, "flat_arith.jpg")
    arithmetic_jpeg(["-size", "2048x2048", "xc:#336699", "-fill", "#ff0000",
                     "-draw", "rectangle 96,192 143,239"], 2048, 2048, False, "marked_arith.jpg")
    arithmetic_jpeg(["-size", "2048x2048", "xc:#808080"], 2048, 2048, True, "flat_arith_grey.jpg")
    with wide_sides() as env:
        for width, height in SIDES:
            size = "%dx%d" % (width, height)
            for name, options in (("side_%s.jpg" % size, []), ("side_%s.tiff" % size, ["-compress", "Zip"])):
                subprocess.run([CONVERT, "-size", size, "xc:#336699"] + options + [name], check=True, cwd=OUT,
                               env=env)
    # Eight strips of eight rows; the fifth is overwritten, so its data no longer inflates.
    run(CONVERT, "-size", "64x64", "gradient:#ff2000-#0030ff", "-compress", "Zip",
        "-define", "tiff:rows-per-strip=8", "damaged_strip.tiff")
    damaged = bytearray(read("damaged_strip.tiff"))
    strips = tiff_strips(bytes(damaged))
    assert len(strips) == 8, strips
    offset, count = strips[4]
    damaged[offset:offset + count] = b"\xff" * count
    write("damaged_strip.tiff", bytes(damaged))
    # The same picture whose last strip is said to lie past the end of the file.
    outside = bytearray(read("damaged_strip.tiff"))
    ifd = struct.unpack_from("<I", outside, 4)[0]
    for i in range(struct.unpack_from("<H", outside, ifd)[0]):
        entry = ifd + 2 + 12 * i
        tag, kind, count, field = struct.unpack_from("<HHII", outside, entry)
        if tag == 273:
            struct.pack_into("<I", outside, field + 4 * 7, len(outside) - 10)
    assert tiff_strips(bytes(outside))[7][0] == len(outside) - 10
    write("strip_outside.tiff", bytes(outside))
    # Plain RGB pixels: no four-character code at all.
    run(CONVERT, "-size", "8x8", "xc:#336699", "-define", "dds:compression=none", "-define", "dds:mipmaps=0",
        "uncompressed.dds")


def make_sides():
    """The other formats ImageMagick writes at the longest side and one more (JPEG and TIFF are
    in "packed"). Files that would be tens of kilobytes of one repeated pixel are gzip-wrapped:
    the image loader unwraps them before the format's reader sees them."""
    with wide_sides() as env:
        def convert(size, options, name):
            subprocess.run([CONVERT, "-size", size, "xc:#336699"] + options + [name], check=True, cwd=OUT, env=env)

        for width, height in SIDES:
            size = "%dx%d" % (width, height)
            convert(size, ["-define", "png:exclude-chunks=date,time"], "side_%s.png" % size)
            tga = "side_%s.tga" % size
            convert(size, ["-compress", "RLE"], tga)
            if height > 1:  # one run-length packet a row
                run("sh", "-c", "gzip -9 -n -c %s > %s.gz && rm %s" % (tga, tga, tga))
            # Four pixels across the short side: only whole blocks are decoded.
            block = "%dx%d" % (max(width, 4), max(height, 4))
            dds = "side_%s.dds" % block
            convert(block, ["-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0"], dds)
            run("sh", "-c", "gzip -9 -n -c %s > %s.gz && rm %s" % (dds, dds, dds))
        # A still WebP is at most 16383 pixels a side; an animation's canvas can be larger. gif2webp
        # keeps the GIF's screen as the canvas.
        convert("16383x1", ["-define", "webp:lossless=true"], "side_16383x1.webp")
        for width in (16384, 16385):
            gif = "anim_%dx1.gif" % width
            subprocess.run([CONVERT, "-size", "1x1", "xc:red", "-size", "1x1", "xc:blue", "-set", "page",
                            "%dx1+0+0" % width, "-loop", "0", gif], check=True, cwd=OUT, env=env)
            run("gif2webp", "-quiet", gif, "-o", "anim_%dx1.webp" % width)
            os.remove(path(gif))


def set_tiff_field(data, tag, value):
    """`data` with the one-value SHORT field `tag` of a little-endian TIFF's first directory set."""
    data = bytearray(data)
    ifd = struct.unpack_from("<I", data, 4)[0]
    for i in range(struct.unpack_from("<H", data, ifd)[0]):
        entry = ifd + 2 + 12 * i
        if struct.unpack_from("<H", data, entry)[0] == tag:
            struct.pack_into("<H", data, entry + 8, value)
            return bytes(data)
    raise KeyError(tag)


def make_grey_alpha_tiff():
    """Grey pictures with alpha, as ImageMagick writes a transparent picture turned grey, in the
    layouts libtiff reads them in; ImageMagick's own decoding beside them."""
    grey = ["src.png", "-colorspace", "Gray"]
    run(CONVERT, *grey, "-depth", "16", "grey_alpha16.tiff")
    run(CONVERT, *grey, "-depth", "16", "-define", "tiff:alpha=associated", "grey_alpha16_assoc.tiff")
    run(CONVERT, *grey, "-depth", "8", "grey_alpha8.tiff")
    run("tiffcp", "-B", "grey_alpha16.tiff", "grey_alpha16_be.tiff")
    run("tiffcp", "-p", "separate", "grey_alpha8.tiff", "grey_alpha8_separate.tiff")
    run(CONVERT, "grey_alpha16.tiff", "-depth", "8", "rgba:grey_alpha.rgba")
    # 40x24 in 16x16 tiles, the edge ones partly outside the picture, stored bottom row first.
    run(CONVERT, "src.png", "-filter", "point", "-resize", "40x24!", "-colorspace", "Gray", "-depth", "16",
        "-define", "tiff:tile-geometry=16x16", "-orient", "BottomLeft", "grey_alpha16_tiled_bottomleft.tiff")
    run(CONVERT, "grey_alpha16_tiled_bottomleft.tiff", "-depth", "8", "rgba:grey_alpha16_tiled_bottomleft.rgba")
    # ImageMagick writes grey with alpha as min-is-black only: the same samples read with 0 as
    # white (photometric 0), and with the second sample said to be no alpha (extra samples 0).
    whole = read("grey_alpha16.tiff")
    write("grey_alpha16_miniswhite.tiff", set_tiff_field(whole, 262, 0))
    write("grey_alpha16_assoc_miniswhite.tiff", set_tiff_field(read("grey_alpha16_assoc.tiff"), 262, 0))
    # Unassociated samples said to be associated: many are brighter than their alpha allows.
    write("grey_alpha16_overbright.tiff", set_tiff_field(read("grey_alpha16_miniswhite.tiff"), 338, 1))
    write("grey_alpha16_unspecified.tiff", set_tiff_field(whole, 338, 0))
    # Eight strips of eight rows, the fourth said to hold no bytes.
    run(CONVERT, "-size", "64x64", "gradient:#ff2000-#0030ff", "-compress", "Zip",
        "-define", "tiff:rows-per-strip=8", "strip_empty.tiff")
    empty = bytearray(read("strip_empty.tiff"))
    ifd = struct.unpack_from("<I", empty, 4)[0]
    for i in range(struct.unpack_from("<H", empty, ifd)[0]):
        entry = ifd + 2 + 12 * i
        tag, kind, count, field = struct.unpack_from("<HHII", empty, entry)
        if tag == 279:
            size = {3: 2, 4: 4}[kind]
            struct.pack_into("<" + "HI"[size // 4], empty, field + size * 3, 0)
    assert tiff_strips(bytes(empty))[3][1] == 0
    write("strip_empty.tiff", bytes(empty))


def jpeg_segments(data):
    """(marker, start, end) of each segment of a JPEG file; a scan's segment runs to the end of
    its coded data (a 0xFF there is followed by a stuffed 0 or a restart marker)."""
    out, i = [(0xD8, 0, 2)], 2
    while i < len(data):
        assert data[i] == 0xFF, i
        marker = data[i + 1]
        if marker == 0xD9:
            out.append((marker, i, i + 2))
            break
        end = i + 2 + struct.unpack_from(">H", data, i + 2)[0]
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        out.append((marker, i, end))
        i = end
    return out


def scan_components(data, start):
    """Component ids of the scan whose SOS segment starts at `start`."""
    return [data[start + 5 + 2 * k] for k in range(data[start + 4])]


def keep_segments(data, keep):
    return b"".join(data[s:e] for m, s, e in jpeg_segments(data) if keep(m, s, e))


def make_jpeg_scans():
    """64x32 JPEGs in each coding libjpeg-turbo writes (progressive, arithmetic, several scans,
    restart markers), and copies damaged the ways libjpeg only warns about. The gradient is
    smooth, so every decoding stays close to jpeg_src.rgb."""
    run(CONVERT, "-size", "64x32", "gradient:#ff2000-#0030ff", "-alpha", "off", "PNG24:jpeg_src.png")
    run(CONVERT, "jpeg_src.png", "-depth", "8", "rgb:jpeg_src.rgb")
    run(CONVERT, "jpeg_src.png", "ppm:jpeg_src.ppm")
    run(CONVERT, "jpeg_src.png", "-quality", "90", "jpeg_baseline.jpg")

    def cjpeg(name, *options):
        run("sh", "-c", "cjpeg -quality 90 %s jpeg_src.ppm > %s" % (" ".join(options), name))

    cjpeg("jpeg_progressive.jpg", "-progressive")
    cjpeg("jpeg_arith.jpg", "-arithmetic")
    cjpeg("jpeg_arith_progressive.jpg", "-arithmetic", "-progressive")
    cjpeg("jpeg_restart.jpg", "-restart", "2B")
    with tempfile.TemporaryDirectory() as tmp:
        def script(name, text):
            with open(os.path.join(tmp, name), "w") as f:
                f.write(text)
            return os.path.join(tmp, name)
        # Sequential, one scan a component.
        cjpeg("jpeg_multiscan.jpg", "-scans", script("seq", "0: 0 63 0 0;\n1: 0 63 0 0;\n2: 0 63 0 0;\n"))
        # Progressive with a DC scan a component, whole refinement.
        cjpeg("jpeg_progressive_dc_apart.jpg", "-scans",
              script("dc", "0: 0 0 0 0;\n1: 0 0 0 0;\n2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n"))
        # Progressive that leaves out bands and refinement, which libjpeg allows once every
        # component has its DC.
        run("sh", "-c", "jpegtran -scans %s jpeg_progressive.jpg > jpeg_partial_progression.jpg"
            % script("partial", "0,1,2: 0 0 0 1;\n0: 1 5 0 0;\n"))
    for name in ("jpeg_src.ppm", "jpeg_src.png"):
        os.remove(path(name))

    def is_sos(m):
        return m == 0xDA

    progressive = read("jpeg_progressive.jpg")
    # Every DC scan dropped: the AC scans come first.
    write("jpeg_progressive_no_dc.jpg", keep_segments(
        progressive, lambda m, s, e: not (is_sos(m) and progressive[s + 5 + 2 * progressive[s + 4]] == 0)))
    # The first AC scan of the third component dropped: its refinement comes first.
    def first_cr_ac(m, s, e):
        if not is_sos(m) or scan_components(progressive, s) != [3]:
            return False
        fields = s + 5 + 2 * progressive[s + 4]  # Ss, Se, Ah and Al
        return progressive[fields] == 1 and progressive[fields + 2] >> 4 == 0
    write("jpeg_progressive_refinement_first.jpg",
          keep_segments(progressive, lambda m, s, e: not first_cr_ac(m, s, e)))
    # Every scan of the third component dropped.
    apart = read("jpeg_progressive_dc_apart.jpg")
    write("jpeg_progressive_no_cr.jpg",
          keep_segments(apart, lambda m, s, e: not (is_sos(m) and scan_components(apart, s) == [3])))
    multiscan = read("jpeg_multiscan.jpg")
    write("jpeg_multiscan_no_cr.jpg",
          keep_segments(multiscan, lambda m, s, e: not (is_sos(m) and scan_components(multiscan, s) == [3])))
    # One restart interval (two MCUs) dropped: the next restart marker comes too early.
    restart = read("jpeg_restart.jpg")
    coded = [s for m, s, e in jpeg_segments(restart) if is_sos(m)][0]
    first = restart.index(b"\xff\xd0", coded)
    write("jpeg_restart_lost.jpg", restart[:first] + restart[restart.index(b"\xff\xd1", coded):])
    # Coded bytes overwritten with ones (0xFF and its stuffed 0): no Huffman code is that long.
    baseline = read("jpeg_baseline.jpg")
    sos = [(s, e) for m, s, e in jpeg_segments(baseline) if is_sos(m)][0]
    middle = (sos[0] + sos[1]) // 2
    write("jpeg_bad_code.jpg", baseline[:middle] + b"\xff\x00" * 8 + baseline[middle + 16:])
    # Damage libjpeg reads past without losing a pixel: a later JFIF version, bytes between two
    # segments, an Adobe segment naming an unknown colour transform in place of the JFIF one
    # (which would decide the colours), odd parameters in a sequential scan's header.
    assert baseline[2:4] == b"\xff\xe0" and baseline[6:11] == b"JFIF\0"
    write("jpeg_jfif2.jpg", baseline[:11] + b"\x02" + baseline[12:])
    app0_end = 4 + struct.unpack_from(">H", baseline, 4)[0]
    write("jpeg_extraneous.jpg", baseline[:app0_end] + b"\x00\x11\x22\x33" + baseline[app0_end:])
    adobe = b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 7)
    write("jpeg_adobe_transform.jpg",
          baseline[:2] + b"\xff\xee" + struct.pack(">H", 2 + len(adobe)) + adobe + baseline[app0_end:])
    se = sos[0] + 4 + 1 + 2 * baseline[sos[0] + 4] + 1  # Ss, then Se
    write("jpeg_not_sequential.jpg", baseline[:se] + b"\x3e" + baseline[se + 1:])


def djpeg_rgb(data):
    """djpeg's decoding of `data` as raw RGB, with its warnings (it writes what it decoded
    even when the data ends early, and then exits with 2)."""
    done = subprocess.run(["djpeg", "-pnm"], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert done.returncode in (0, 2), done.stderr
    ppm = done.stdout
    assert ppm[:2] == b"P6", ppm[:16]
    fields, at = [], 2
    while len(fields) < 3:  # width, height, maximum, each after white space
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(int(ppm[start:at]))
    return ppm[at + 1:], done.stderr.decode()


def make_jpeg_ends():
    """Files whose end marker may be cut off: flat and narrow pictures whose coded data is so
    short that the decoder reads ahead to the end of the file before its last rows, in each
    coding. Beside the small ones, djpeg's decoding of the whole file (".rgb")."""
    def cjpeg(name, size, source, *options):
        ppm = subprocess.run([CONVERT, "-size", size, source, "ppm:-"], check=True, stdout=subprocess.PIPE).stdout
        data = subprocess.run(["cjpeg", "-quality", "90"] + list(options), input=ppm, check=True,
                              stdout=subprocess.PIPE).stdout
        assert data[-2:] == b"\xff\xd9", name
        write(name, data)
        return data

    # Huffman-coded: djpeg gives the whole file's pixels without the end marker too. Every
    # pixel of each is the same colour (the test of the large one, which has no ".rgb", says so).
    colours = set()
    for name, size, options in (("jpeg_flat_16x64.jpg", "16x64", ()),
                                ("jpeg_flat_16x64_progressive.jpg", "16x64", ("-progressive",)),
                                ("jpeg_flat_512_progressive.jpg", "512x512", ("-progressive",))):
        data = cjpeg(name, size, "xc:#336699", *options)
        whole, said = djpeg_rgb(data)
        assert not said, said
        unended, said = djpeg_rgb(data[:-2])
        assert unended == whole and "Premature end" in said, name
        assert whole == whole[:3] * (len(whole) // 3), name
        colours.add(whole[:3])
        if len(whole) <= 4096:
            write(name + ".rgb", whole)
    assert len(colours) == 1, colours
    # Arithmetic-coded in one row of blocks: cut to an eighth, djpeg says only that the file
    # ended early, and most of its pixels are not the whole file's.
    data = cjpeg("jpeg_arith_4096x16.jpg", "4096x16", "gradient:#ff2000-#0030ff", "-arithmetic")
    assert b"\xff\xc9" in data
    whole, _ = djpeg_rgb(data)
    cut, said = djpeg_rgb(data[:len(data) // 8])
    assert said.strip().count("\n") == 0 and "Premature end" in said, said
    assert sum(a != b for a, b in zip(whole, cut)) > len(whole) // 2


GROUPS = ["sources", "png", "jpeg_tiff_webp", "tga", "etc_dds", "ninepatch", "pvr", "ktx", "wrapped", "packed",
          "sides", "grey_alpha_tiff", "jpeg_scans", "jpeg_ends"]


def main():
    os.makedirs(OUT, exist_ok=True)
    for group in sys.argv[1:] or GROUPS:
        if group not in GROUPS:
            sys.exit("unknown group %s; the groups are %s" % (group, ", ".join(GROUPS)))
        globals()["make_" + group]()
    total = sum(os.path.getsize(path(n)) for n in os.listdir(OUT))
    print("%d fixtures, %d bytes" % (len(os.listdir(OUT)), total))


if __name__ == "__main__":
    sys.exit(main())
