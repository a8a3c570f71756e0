"""Checks the player's screenshots of the sample bundle's script scene, its particles and its
physics.

Usage: check_script_pixels.py PLAIN.png TAPPED.png
PLAIN is the scene as the entry script builds it; TAPPED the same after a tap on the
text field with "HELLO" typed into it, a tap on the menu button and a tap at view point
(400, 200), which must move the red disc there and leave an orange ribbon (multiplied
into the background) from where it was. Both are taken at frame 30, when the progress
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
GROUND = (40, 120, 60)
SAND = (150, 130, 80)
# The orange ribbon multiplied into the turned gradient (its blend set as two numbers).
TINTED = (87, 57, 0)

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
    (40, 135, YELLOW, "diamond moved up by its sequence"),
    (40, 200, None, "nothing where the diamond started"),
    (160, 210, MAGENTA, "dot of the sequence's closing call, placed by its table"),
    (100, 190, WHITE, "dot of the scheduled function"),
    # The tile map's stripes, scrolled half as far as their parallax node at frame 30.
    (70, 170, GROUND, "tile map, first green stripe"),
    (170, 170, SAND, "tile map, sand stripe"),
    (250, 200, GROUND, "tile map, second green stripe"),
    (436, 254, BLUE, "progress timer, top right shown"),
    (436, 286, BLUE, "progress timer, bottom right shown"),
    (404, 254, None, "progress timer, top left not yet"),
    (404, 286, None, "progress timer, bottom left not yet"),
    (250, 270, YELLOW, "diamond cut to its outline"),
    (224, 244, None, "clear corner of the cut diamond"),
]
PLAIN = COMMON + [
    (100, 80, RED, "disc where the script put it"),
    (400, 200, None, "nothing where the tap will land"),
    (5, 2, (32, 48, 96), "gradient top, first colours"),
    (330, 172, None, "no ribbon before a tap"),
]
TAPPED = COMMON + [
    (400, 200, RED, "disc moved to the tap"),
    (100, 60, None, "nothing where the disc was, above the ribbon's start"),
    (5, 2, (96, 48, 32), "gradient top, turned by the menu button"),
    (330, 172, TINTED, "ribbon between the disc's old and new places, multiplied"),
]


# Particle effects: (what, centre x, centre y from the top, reach, colour test). Some
# pixel near each centre has the effect's colour, and none farther than its reach.
EFFECTS = [
    # Cyan embers of particles/embers.plist (its image inside the list), rising.
    ("embers", 50, 150, 60, lambda rgb: rgb[1] > 215 and rgb[1] - rgb[0] > 100),
    # The sun preset: additive orange over the blue background, which keeps its blue. Its
    # green stays below 240; the embers over the yellow diamond add up to a full green.
    ("sun", 440, 120, 70, lambda rgb: rgb[0] > 200 and rgb[1] < 240 and rgb[2] > 90 and rgb[0] - rgb[2] > 60),
]


def check_effects(path, image):
    width, height = image[:2]
    failures = []
    for what, cx, cy, reach, coloured in EFFECTS:
        near_centre = far = 0
        for y in range(height):
            for x in range(width):
                if in_physics_area(x, y) or not coloured(pixel(image, x, y)):
                    continue
                distance2 = (x - cx) ** 2 + (y - cy) ** 2
                if distance2 <= 20 ** 2:
                    near_centre += 1
                elif distance2 > reach ** 2:
                    far += 1
        if near_centre == 0:
            failures.append(f"{path}: no {what} colour within 20 of ({cx}, {cy})")
        if far:
            failures.append(f"{path}: {far} pixels of {what} colour farther than {reach} from ({cx}, {cy})")
    return failures


# Physics: boxes and discs of the debug view (translucent red over the background) at rest
# on the floor right of the tile map, (x, y from the top); nothing left where they started.
PHYSICS_RESTING = [(306, 214), (322, 214), (338, 214), (354, 214)]
PHYSICS_STARTS = [(306, 130), (322, 140), (338, 135), (354, 145)]
PHYSICS_FLOOR = (364, 222)


# Where the physics bodies fall: their outlines' blends with the background are left out
# of the effects' colour counts.
PHYSICS_AREA = (294, 120, 372, 226)


def in_physics_area(x, y):
    left, top, right, bottom = PHYSICS_AREA
    return left <= x < right and top <= y < bottom


def debug_red(rgb):
    # Translucent red over the blue background: red above green, unlike the background.
    return rgb[0] > rgb[1] + 25


def check_physics(path, image):
    failures = []
    for x, y in PHYSICS_RESTING:
        if not debug_red(pixel(image, x, y)):
            failures.append(f"{path}: no body at rest on the floor at ({x}, {y}): {pixel(image, x, y)}")
    for x, y in PHYSICS_STARTS:
        if debug_red(pixel(image, x, y)):
            failures.append(f"{path}: a body is still where it started at ({x}, {y})")
    if pixel(image, *PHYSICS_FLOOR)[0] < 200:
        failures.append(f"{path}: no floor outline at {PHYSICS_FLOOR}: {pixel(image, *PHYSICS_FLOOR)}")
    return failures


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
    return failures + check_effects(path, image) + check_physics(path, image)


def main(argv):
    plain_path, tapped_path = argv[1:3]
    failures = check(plain_path, PLAIN, False) + check(tapped_path, TAPPED, True)
    for failure in failures:
        print(failure, file=sys.stderr)
    physics = len(PHYSICS_RESTING) + len(PHYSICS_STARTS) + 1
    checks = len(PLAIN) + len(TAPPED) + 2 * 2 * len(EFFECTS) + 2 + 2 * physics
    print(f"check-script: {checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
