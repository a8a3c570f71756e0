"""Checks the player's screenshots of the sample bundle's script scene.

Usage: check_script_pixels.py PLAIN.png TAPPED.png
PLAIN is the scene as the entry script builds it; TAPPED the same after a tap on the
text field with "HELLO" typed into it, a tap on the menu button and a tap at view point
(400, 200), which must move the red disc there.
"""
import sys

from check_player_pixels import near, pixel, read_png

RED = (0xE0, 0x30, 0x30)
BLUE = (0x20, 0x50, 0xE0)
YELLOW = (0xF0, 0xD0, 0x20)
GREEN = (51, 191, 76)
WHITE = (0xFF, 0xFF, 0xFF)
MAGENTA = (0xC0, 0x40, 0xC0)
GROUND = (40, 120, 60)
SAND = (150, 130, 80)

# (x, y from the top, expected RGB, what) in a 480x320 frame.
COMMON = [
    (240, 80, BLUE, "sheet tile"),
    (360, 80, YELLOW, "sheet diamond"),
    (220, 170, MAGENTA, "sheet bar, magenta half"),
    (260, 170, WHITE, "sheet bar, white half"),
    (80, 280, GREEN, "drawn bar"),
    (200, 280, WHITE, "drawn dot"),
    (330, 280, YELLOW, "big diamond inside the clipping window"),
    (290, 280, None, "big diamond clipped left of the window"),
    (330, 235, None, "big diamond clipped above the window"),
    (440, 40, BLUE, "menu button"),
    # The tile map's stripes, scrolled half as far as their parallax node at frame 30.
    (70, 170, GROUND, "tile map, first green stripe"),
    (170, 170, SAND, "tile map, sand stripe"),
    (250, 140, GROUND, "tile map, second green stripe"),
]
PLAIN = COMMON + [
    (100, 80, RED, "disc where the script put it"),
    (400, 200, None, "nothing where the tap will land"),
    (5, 2, (32, 48, 96), "gradient top, first colours"),
]
TAPPED = COMMON + [
    (400, 200, RED, "disc moved to the tap"),
    (100, 80, None, "nothing where the disc was"),
    (5, 2, (96, 48, 32), "gradient top, turned by the menu button"),
]


def background_like(rgb):
    # The gradient runs between blues (or, turned, browns) and is never saturated.
    return max(rgb) - min(rgb) < 140 and max(rgb) < 200


def typed_pixels(image):
    """Yellow text pixels in the text field's box (view y 18..42, x 50..250)."""
    count = 0
    for y in range(18, 43):
        for x in range(50, 251):
            r, g, b = pixel(image, x, y)
            count += r > 200 and g > 180 and b < 90
    return count


def check(path, cases, typed):
    image = read_png(path)
    if image[:2] != (480, 320):
        return [f"{path}: size {image[:2]}, expected (480, 320)"]
    failures = []
    count = typed_pixels(image)
    if typed and count < 40:
        failures.append(f"{path}: the typed text is not in the field ({count} yellow pixels)")
    if not typed and count > 0:
        failures.append(f"{path}: the empty field shows {count} yellow pixels")
    for x, y, expected, what in cases:
        actual = pixel(image, x, y)
        ok = background_like(actual) if expected is None else near(actual, expected)
        if not ok:
            want = "background" if expected is None else f"about {expected}"
            failures.append(f"{path}: {what} at ({x}, {y}) is {actual}, expected {want}")
    return failures


def main(argv):
    plain_path, tapped_path = argv[1:3]
    failures = check(plain_path, PLAIN, False) + check(tapped_path, TAPPED, True)
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"check-script: {len(PLAIN) + len(TAPPED) + 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
