"""Checks the player's screenshots of the sample bundle's script scene.

Usage: check_script_pixels.py PLAIN.png TAPPED.png
PLAIN is the scene as the entry script builds it; TAPPED the same after a tap on the
menu button and a tap at view point (400, 200), which must move the red disc there and
leave an orange ribbon from where it was. Both are taken at frame 30, when the progress
timer (filled over the first second) shows its right half.
"""
import sys

from check_player_pixels import near, pixel, read_png

RED = (0xE0, 0x30, 0x30)
BLUE = (0x20, 0x50, 0xE0)
YELLOW = (0xF0, 0xD0, 0x20)
GREEN = (51, 191, 76)
WHITE = (0xFF, 0xFF, 0xFF)
MAGENTA = (0xC0, 0x40, 0xC0)
ORANGE = (0xFF, 0xA0, 0x00)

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
    (136, 134, BLUE, "progress timer, top right shown"),
    (136, 166, BLUE, "progress timer, bottom right shown"),
    (104, 134, None, "progress timer, top left not yet"),
    (104, 166, None, "progress timer, bottom left not yet"),
    (50, 210, YELLOW, "diamond cut to its outline"),
    (24, 184, None, "clear corner of the cut diamond"),
]
PLAIN = COMMON + [
    (100, 80, RED, "disc where the script put it"),
    (400, 200, None, "nothing where the tap will land"),
    (5, 2, (32, 48, 96), "gradient top, first colours"),
    (250, 140, None, "no ribbon before a tap"),
]
TAPPED = COMMON + [
    (400, 200, RED, "disc moved to the tap"),
    (100, 60, None, "nothing where the disc was, above the ribbon's start"),
    (5, 2, (96, 48, 32), "gradient top, turned by the menu button"),
    (250, 140, ORANGE, "ribbon between the disc's old and new places"),
]


def background_like(rgb):
    # The gradient runs between blues (or, turned, browns) and is never saturated.
    return max(rgb) - min(rgb) < 140 and max(rgb) < 200


def check(path, cases):
    image = read_png(path)
    if image[:2] != (480, 320):
        return [f"{path}: size {image[:2]}, expected (480, 320)"]
    failures = []
    for x, y, expected, what in cases:
        actual = pixel(image, x, y)
        ok = background_like(actual) if expected is None else near(actual, expected)
        if not ok:
            want = "background" if expected is None else f"about {expected}"
            failures.append(f"{path}: {what} at ({x}, {y}) is {actual}, expected {want}")
    return failures


def main(argv):
    plain_path, tapped_path = argv[1:3]
    failures = check(plain_path, PLAIN) + check(tapped_path, TAPPED)
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"check-script: {len(PLAIN) + len(TAPPED) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
