"""Checks the player's screenshots of the sample scene at known places.

Standard library only: a small PNG reader for 8-bit RGB/RGBA, non-interlaced images.
Usage: check_player_pixels.py HEADLESS.png WINDOW.png WIDE.png
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB/RGBA non-interlaced PNGs are read")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def pixel(image, x, y):
    _, _, bpp, rows = image
    return tuple(rows[y][x * bpp:x * bpp + 3])


def near(actual, expected, tolerance=24):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


# (x, y from the top, expected RGB) in a 480x320 frame showing the 480x320 design.
SCENE = [
    (120, 150, (0xE0, 0x30, 0x30), "red disc"),
    (240, 150, (0x20, 0x50, 0xE0), "blue tile"),
    (360, 150, (0xF0, 0xD0, 0x20), "yellow diamond"),
    (240, 265, (0x30, 0xBF, 0x4F), "green triangle"),
    # Sheet sprites through the batch node: the bar is stored turned in the sheet and
    # must come out upright; the disc's transparent corner shows the background.
    (212, 50, (0xC0, 0x40, 0xC0), "sheet bar, magenta left half"),
    (268, 50, (0xFF, 0xFF, 0xFF), "sheet bar, white right half"),
    (240, 15, (0x22, 0x34, 0x64), "background above the bar"),
    (79, 109, (0x30, 0x4B, 0x80), "background in the disc's corner"),
    (5, 2, (0x20, 0x30, 0x60), "background top"),
    (5, 317, (0x50, 0x80, 0xC0), "background bottom"),
]


def check_scene(path, image, offset_x=0):
    failures = []
    for x, y, expected, what in SCENE:
        actual = pixel(image, x + offset_x, y)
        if not near(actual, expected):
            failures.append(f"{path}: {what} at ({x + offset_x}, {y}) is {actual}, expected about {expected}")
    return failures


def main(argv):
    headless_path, window_path, wide_path = argv[1:4]
    failures = []
    headless = read_png(headless_path)
    window = read_png(window_path)
    wide = read_png(wide_path)
    for path, image in ((headless_path, headless), (window_path, window)):
        if image[:2] != (480, 320):
            failures.append(f"{path}: size {image[:2]}, expected (480, 320)")
        else:
            failures += check_scene(path, image)
    if wide[:2] != (640, 320):
        failures.append(f"{wide_path}: size {wide[:2]}, expected (640, 320)")
    else:
        # 480 design points centred in 640 pixels: 80-pixel black bars.
        for x in (10, 630):
            if not near(pixel(wide, x, 160), (0, 0, 0), 4):
                failures.append(f"{wide_path}: letterbox at ({x}, 160) is {pixel(wide, x, 160)}")
        failures += check_scene(wide_path, wide, offset_x=80)
    if headless[3] != window[3] and headless[:2] == window[:2]:
        differing = sum(1 for a, b in zip(headless[3], window[3]) if a != b)
        if differing > len(headless[3]) // 100:
            failures.append(f"headless and window frames differ in {differing} rows")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"check-player: {len(SCENE) * 3 + 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
