"""Checks the player's screenshots of the sample bundle's script scene, its particles, its
text and its physics.

Usage: check_script_pixels.py PLAIN.png TAPPED.png [MIDDLE.png TURNED.png BACK.png [STATS.png [PANEL.png]]]
       check_script_pixels.py --armature EARLY.png LATE.png  (the editor armature at frames 30 and 60)
       check_script_pixels.py --worlds EARLY.png LATE.png [BACK.png]  (the 3D physics and navigation scene)
       check_script_pixels.py --lists BEFORE.png AFTER.png  (the worlds scene's list and page view)
       check_script_pixels.py --editbox BEFORE.png AFTER.png  (the worlds scene's edit box)
       check_script_pixels.py --voice PLAIN.png UPLOADED.png  (the talk button and its upload's mark)
       check_script_pixels.py --controls BEFORE.png AFTER.png [BACK.png]  (the extension controls scene)
       check_script_pixels.py --scene3d SCENE.png  (the 3D scene layout: its sky and its cube)
       check_script_pixels.py --oldfiles SCENE.png  (a node JSON file and a UI file of version 0.2.4.9)
PLAIN is the scene as the entry script builds it; TAPPED the same after a tap on the
text field with "HELLO" typed into it, a tap on the menu button and a tap at view point
(400, 200), which must move the red disc there and leave an orange ribbon (multiplied
into the background) from where it was. Both are taken at frame 30, when the progress
timer (filled over the first second) shows its right half.
MIDDLE, TURNED and BACK follow a tap on the small menu button, which turns the page to
a purple scene with a white disc: MIDDLE in the middle of the page turn, TURNED after
it, BACK after a tap on the purple scene has faded back to the sample scene. STATS is
PLAIN with the director's statistics shown. PANEL is TURNED after taps on the widget
panel's button, check box and slider.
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
# The ribbon trail of the 3D particle script (particles/trail.pu).
TRAIL_GREEN = (0, 204, 0)
GRASS = (40, 160, 60)
# The sheet billboards of fx/scripts/sheet.pu: the sheet's yellow cell tinted by the
# colour map to orange.
SHEET_ORANGE = (255, 128, 0)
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
    (25, 25, BLUE, "worlds button, top left"),
    (40, 135, YELLOW, "diamond moved up by its sequence"),
    (40, 200, None, "nothing where the diamond started"),
    (160, 210, MAGENTA, "dot of the sequence's closing call, placed by its table"),
    (100, 190, WHITE, "dot of the scheduled function"),
    (330, 190, (255, 0, 0), "textured 3D cube, turning"),
    (300, 190, None, "nothing left of the cube"),
    (172, 265, (0, 0, 255), "OBJ model, right quad: blue texture"),
    (154, 254, (255, 0, 0), "OBJ model, left quad's upper triangle: red texture"),
    (163, 277, (0, 0, 255), "OBJ model, left quad's lower triangle: blue texture"),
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
    # A spark of a 3D particle script flies right from (120, 112) at 60 units a second.
    (126, 112, TRAIL_GREEN, "3D particle ribbon trail, near its start"),
    (142, 112, TRAIL_GREEN, "3D particle ribbon trail, behind the spark"),
    (165, 112, None, "nothing past the 3D particle spark's head"),
    (134, 120, None, "nothing beside the 3D particle ribbon trail"),
    # Three 24-unit billboards of a 3D particle script, 28 apart around (420, 150).
    (392, 150, SHEET_ORANGE, "3D particle sheet billboard, left: yellow cell tinted orange"),
    (420, 150, SHEET_ORANGE, "3D particle sheet billboard, middle"),
    (448, 150, SHEET_ORANGE, "3D particle sheet billboard, right"),
    (406, 150, None, "gap between the 3D particle billboards"),
    (392, 168, None, "nothing below the 3D particle billboards"),
    # The script-drawn node at view point (270, 130): its triangle through gl, its square
    # through the drawing primitives, both placed by the node's transform.
    (276, 124, (255, 64, 207), "script-drawn node: triangle from its own shader and buffer"),
    (296, 104, None, "script-drawn node: nothing past the triangle's long side"),
    (320, 115, (160, 255, 64), "script-drawn node: square from the drawing primitives"),
    (305, 115, None, "script-drawn node: nothing between its two shapes"),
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


# The title: white DejaVu Sans with a purple outline and a black shadow at (3, -3); the
# line of the bundle's gold bitmap font. Boxes are (x0, y0, x1, y1), y from the top.
TITLE_BOX = (255, 0, 415, 46)  # right of the text field, above the sheet tile's white border
GOLD_BOX = (20, 220, 150, 260)  # below the tile map, above the green bar


def pixels_in(image, box, test):
    x0, y0, x1, y1 = box
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if test(pixel(image, x, y))]


def check_text(path, image):
    failures = []
    outline = pixels_in(image, TITLE_BOX, lambda p: 110 < p[0] < 190 and p[1] < 60 and p[2] > 190)
    white = pixels_in(image, TITLE_BOX, lambda p: min(p) > 230)
    dark = pixels_in(image, TITLE_BOX, lambda p: max(p) < 50)
    for what, found, least in (("purple outline", outline, 100), ("white title", white, 100),
                               ("dark shadow", dark, 50)):
        if len(found) < least:
            failures.append(f"{path}: {len(found)} pixels of the {what}, expected at least {least}")
    if dark:
        # The shadow is the outlined title moved by (3, 3) on screen: from nearly every
        # shadow pixel, 3 left and 3 up lies the title (or more shadow); other ways not.
        covered = lambda p: min(p) > 200 or p[2] - p[1] > 120 or max(p) < 50
        share = {(dx, dy): sum(1 for x, y in dark if covered(pixel(image, x + dx, y + dy))) / len(dark)
                 for dx, dy in ((-3, -3), (3, 3), (-3, 3), (3, -3))}
        others = max(v for k, v in share.items() if k != (-3, -3))
        if share[(-3, -3)] < 0.9 or share[(-3, -3)] - others < 0.2:
            failures.append(f"{path}: the title's shadow is not the title moved by (3, 3): {share}")
    gold = lambda p: p[0] > 220 and 150 < p[1] < 230 and p[2] < 100
    line = pixels_in(image, GOLD_BOX, gold)
    if len(line) < 150:
        failures.append(f"{path}: {len(line)} pixels of the gold bitmap line, expected at least 150")
    below = pixels_in(image, (GOLD_BOX[0], GOLD_BOX[3], GOLD_BOX[2], GOLD_BOX[3] + 25), gold)
    if below:
        failures.append(f"{path}: {len(below)} gold pixels below the bitmap line")
    return failures


# The statistics: three lines of white text stacked up from the bottom-left corner (left
# of the white dot at (200, 280)).
STATS_BOX = (0, 240, 185, 320)


def text_rows(image, box):
    """Runs of rows (y0, y1) in the box that hold white text."""
    x0, y0, x1, y1 = box
    rows = [sum(1 for x in range(x0, x1) if min(pixel(image, x, y)) > 200) >= 3 for y in range(y0, y1)]
    runs, start = [], None
    for i, lit in enumerate(rows + [False]):
        if lit and start is None:
            start = i
        elif not lit and start is not None:
            runs.append((y0 + start, y0 + i))
            start = None
    return runs


def check_stats(plain_path, stats_path):
    failures = []
    if text_rows(read_png(plain_path), STATS_BOX):
        failures.append(f"{plain_path}: white text at the bottom left without statistics")
    runs = [run for run in text_rows(read_png(stats_path), STATS_BOX) if run[1] - run[0] >= 8]
    if len(runs) != 3:
        failures.append(f"{stats_path}: {len(runs)} lines of text at the bottom left, expected 3: {runs}")
    elif runs[-1][1] < 310:
        failures.append(f"{stats_path}: the lowest statistics line ends at {runs[-1][1]}, not at the bottom")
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
    return failures + check_effects(path, image) + check_text(path, image) + check_physics(path, image)



PURPLE = (96, 24, 120)

# The page turn: the sample scene curls away from the right edge, uncovering the purple
# scene beneath, so in the middle its left part still shows while the right part is
# already purple; afterwards only the purple scene is left.
MIDDLE = [
    (20, 100, None, "left part still the sample scene"),
    (8, 160, None, "left edge still the sample scene"),
    (460, 160, PURPLE, "right edge uncovered"),
    (475, 60, PURPLE, "top right uncovered"),
]
TURNED = [
    (20, 100, PURPLE, "second scene, left"),
    (460, 160, PURPLE, "second scene, right"),
    (240, 160, WHITE, "second scene's disc"),
    (240, 80, PURPLE, "second scene above its disc"),
    # The purple is its skybox (lilac faces under a grey node colour); below, its terrain.
    (400, 300, GRASS, "second scene's terrain, right"),
    (60, 290, GRASS, "second scene's terrain, left"),
    (180, 250, WHITE, "the skinned bar walking on the terrain"),
    (100, 200, BLUE, "skeleton's skin where its timeline starts it"),
    (100, 120, PURPLE, "nothing yet where the timeline moves the skin"),
]
# The second scene a second later: the timeline has moved the skeleton's skin 80 up.
SKELETON_LATER = [
    (100, 120, BLUE, "skeleton's skin where its timeline moved it"),
    (100, 200, PURPLE, "nothing left where the skin started"),
    (240, 160, WHITE, "second scene's disc"),
]
BACK = [
    (100, 80, RED, "the disc, back in the sample scene"),
    (440, 40, BLUE, "the menu button, back in the sample scene"),
    (20, 100, None, "the sample scene's background"),
    (240, 80, BLUE, "the sheet tile, back in the sample scene"),
]


# The widget panel on the second scene, before (TURNED) and after (PANEL) a tap on its
# button, its check box and its slider at three quarters.
ORANGE = (230, 120, 30)
BOX_GREY = (110, 110, 110)
PANEL_CENTRE = (50, 40, 70)
PANEL_BORDER = (180, 180, 200)
PANEL_BEFORE = [
    (320, 28, ORANGE, "panel button"),
    (330, 70, BOX_GREY, "check box, unchecked"),
    (340, 103, PANEL_CENTRE, "empty progress bar"),
    (308, 115, PANEL_BORDER, "nine-slice border, corner kept"),
    (390, 120, PANEL_BORDER, "nine-slice border, bottom edge stretched"),
]
PANEL_AFTER = [
    (330, 70, (250, 250, 250), "check box, its cross shown"),
    (340, 103, GREEN, "progress bar filled by the slider"),
    (450, 103, PANEL_CENTRE, "progress bar past three quarters still empty"),
    (308, 115, PANEL_BORDER, "nine-slice border, corner kept"),
]


def label_yellow(image):
    """Yellow pixels of the panel's label ("pressed" after the button's click)."""
    return sum(1 for y in range(25, 45) for x in range(395, 465)
               if pixel(image, x, y)[0] > 200 and pixel(image, x, y)[1] > 180 and pixel(image, x, y)[2] < 90)


def field_pixels(image):
    """(grey, cyan) pixels of the text field under the panel: its place holder, its text."""
    grey = cyan = 0
    for y in range(145, 166):
        for x in range(355, 425):
            r, g, b = pixel(image, x, y)[:3]
            if r > 120 and g > 120 and b > 120 and abs(r - b) < 25:
                grey += 1
            elif r < 80 and g > 150 and b > 180:
                cyan += 1
    return grey, cyan


def check_panel(before_path, after_path):
    failures = check_points(before_path, PANEL_BEFORE) + check_points(after_path, PANEL_AFTER)
    if label_yellow(read_png(before_path)) > 0:
        failures.append(f"{before_path}: the panel's label is yellow before the button's click")
    if label_yellow(read_png(after_path)) < 20:
        failures.append(f"{after_path}: the panel's label did not turn yellow after the button's click")
    grey, cyan = field_pixels(read_png(before_path))
    if grey < 10 or cyan > 0:
        failures.append(f"{before_path}: text field shows {grey} place-holder and {cyan} text pixels, expected the place holder only")
    grey, cyan = field_pixels(read_png(after_path))
    if cyan < 10 or grey > 0:
        failures.append(f"{after_path}: text field shows {grey} place-holder and {cyan} text pixels after typing, expected the text only")
    return failures


def check_points(path, cases):
    image = read_png(path)
    failures = []
    for x, y, expected, what in cases:
        actual = pixel(image, x, y)
        ok = background_like(actual) and not near(actual, PURPLE) if expected is None else near(actual, expected)
        if not ok:
            want = "background" if expected is None else f"about {expected}"
            failures.append(f"{path}: {what} at ({x}, {y}) is {actual}, expected {want}")
    return failures


# The shell's device status along the bottom edge: the battery gauge (one pixel per percent
# from x = 20 on row 310) and the network type's text right of it, both in STATUS_CYAN.
STATUS_CYAN = (0x30, 0xC0, 0xC0)
NETWORK_BOX = (195, 298, 300, 320)


def check_status(path, gauge_length, text_min_width, text_max_width):
    image = read_png(path)
    failures = []
    lit = [x for x in range(0, 200) if near(pixel(image, x, 310), STATUS_CYAN)]
    length = len(lit)
    if length != gauge_length or (lit and (lit[0] != 20 or lit[-1] != 19 + gauge_length)):
        failures.append(f"{path}: battery gauge of {length} pixels from x {lit[:1]}, expected {gauge_length} from 20")
    xs = [x for x, _ in pixels_in(image, NETWORK_BOX, lambda p: p[1] > 150 and p[2] > 150 and p[0] < 120)]
    width = max(xs) - min(xs) + 1 if xs else 0
    if not text_min_width <= width <= text_max_width:
        failures.append(f"{path}: network type {width} pixels wide, expected {text_min_width} to {text_max_width}")
    return failures


# The worlds scene (the top-left button), seen by one camera through both debug views, at
# frame 10 and frame 200: on the left the navigation mesh of a floor (teal) with a hole
# where its block stands, and an agent (a grey cylinder) that walks from left of the block
# to right of it; on the right a box (white debug lines while it moves) that falls onto a
# slab (green lines) and sleeps there, green too. Boxes are (x0, y0, x1, y1), y from the top.
NAV_TEAL = (0, 48, 64)
WORLDS_POINTS = [
    (120, 200, NAV_TEAL, "navigation mesh, near corner"),
    (180, 130, NAV_TEAL, "navigation mesh, far side of the block"),
    (185, 160, (0, 0, 0), "no navigation mesh where the block stands"),
    (20, 300, (0, 0, 0), "black around the worlds"),
]
AGENT_START = (115, 130, 145, 168)
AGENT_END = (222, 132, 250, 168)
BOX_START = (370, 35, 440, 95)
BOX_REST = (342, 128, 378, 150)


def agent_grey(p):
    return min(p) > 170 and max(p) - min(p) < 40


def sleeping_green(p):
    return p[1] > 150 and p[0] < 100


def check_worlds(early_path, late_path):
    failures = check_points(early_path, WORLDS_POINTS) + check_points(late_path, WORLDS_POINTS)
    early, late = read_png(early_path), read_png(late_path)
    counts = [
        (early_path, "agent at its start", len(pixels_in(early, AGENT_START, agent_grey)), 20, None),
        (early_path, "agent already at its target", len(pixels_in(early, AGENT_END, agent_grey)), None, 0),
        (late_path, "agent at its target, right of the block", len(pixels_in(late, AGENT_END, agent_grey)), 20, None),
        (late_path, "agent left at its start", len(pixels_in(late, AGENT_START, agent_grey)), None, 0),
        (early_path, "falling box's white lines", len(pixels_in(early, BOX_START, lambda p: min(p) > 200)), 200, None),
        (late_path, "box lines left where it fell from", len(pixels_in(late, BOX_START, lambda p: max(p) > 100)), None, 0),
        # The slab's far edge crosses this box in both frames; the resting box doubles the green.
        (early_path, "green lines on the slab before the box lands", len(pixels_in(early, BOX_REST, sleeping_green)), None, 200),
        (late_path, "green lines of the box asleep on the slab", len(pixels_in(late, BOX_REST, sleeping_green)), 240, None),
    ]
    for path, what, count, least, most in counts:
        if least is not None and count < least:
            failures.append(f"{path}: {count} pixels of the {what}, expected at least {least}")
        if most is not None and count > most:
            failures.append(f"{path}: {count} pixels of the {what}, expected at most {most}")
    return failures, 2 * len(WORLDS_POINTS) + len(counts)


# The editor armature of the sample, loaded on the loader thread and dancing right by two
# thirds of a pixel a frame from view x 205 (top middle): its orange body at frames 30 and 60.
DANCER_ORANGE = (0xF0, 0x80, 0x20)
DANCER_EARLY = [
    (223, 40, DANCER_ORANGE, "armature body at frame 30"),
    (243, 40, None, "nothing right of the armature body at frame 30"),
]
# Its body's collider contour, drawn as a magenta debug outline 4 points outside the body.
DANCER_OUTLINE = (255, 0, 255)
DANCER_LATE = [
    (243, 40, DANCER_ORANGE, "armature body at frame 60, moved right"),
    (223, 40, None, "nothing where the armature body was at frame 30"),
    (229, 30, DANCER_OUTLINE, "armature collider outline, left edge at frame 60"),
    (257, 30, DANCER_OUTLINE, "armature collider outline, right edge at frame 60"),
    (243, 48, DANCER_OUTLINE, "armature collider outline, bottom edge at frame 60"),
]
# The loading progress label ("100%") below the title: white text pixels.
DANCER_LABEL_BOX = (282, 54, 320, 68)


def check_armature(early_path, late_path):
    failures = check_points(early_path, DANCER_EARLY) + check_points(late_path, DANCER_LATE)
    label = pixels_in(read_png(early_path), DANCER_LABEL_BOX, lambda p: min(p[:3]) > 200)
    if len(label) < 10:
        failures.append(f"{early_path}: {len(label)} white pixels of the progress label, expected at least 10")
    return failures, len(DANCER_EARLY) + len(DANCER_LATE) + 1
# The worlds scene's list of rows (row i is (30 i, 255 - 30 i, 200), 30 points high) and its
# page view (red, green, blue pages; the current page's dot yellow): BEFORE as it opens,
# AFTER a drag up the list, whose throw carries it to its last rows, and a flick left on
# the pages, which turns exactly one.
LISTS_BEFORE = [
    (380, 235, (30, 225, 200), "list, first row at the top"),
    (380, 265, (60, 195, 200), "list, second row"),
    (380, 295, (90, 165, 200), "list, third row at the bottom"),
    (175, 260, (200, 40, 40), "page view, first page"),
    (189, 287, (255, 255, 0), "page view, first dot marked"),
    (225, 287, WHITE, "page view, second dot"),
]
LISTS_AFTER = [
    (380, 235, (180, 75, 200), "list, sixth row at the top"),
    (380, 265, (210, 45, 200), "list, seventh row"),
    (380, 295, (240, 15, 200), "list, last row at the bottom"),
    (175, 260, (40, 200, 40), "page view, second page"),
    (189, 287, WHITE, "page view, first dot"),
    (225, 287, (255, 255, 0), "page view, second dot marked"),
    (261, 287, WHITE, "page view, third dot"),
]


# The sample's skeletal animation right of the physics floor: its arm (a yellow mesh) lies
# right of the red body at frame 20 and points up at frame 90, after its rise; the event keyed
# at the rise's end turns the label right of it from white to green.
SKELETON_YELLOW = (255, 255, 0)
SKELETON_EARLY = [
    (395, 220, (255, 0, 0), "skeleton body"),
    (425, 220, SKELETON_YELLOW, "skeleton arm lying right of the body"),
    (395, 195, None, "nothing above the skeleton body before the rise"),
]
SKELETON_LATE = [
    (395, 220, (255, 0, 0), "skeleton body"),
    (395, 195, SKELETON_YELLOW, "skeleton arm raised above the body"),
    (425, 220, None, "nothing where the arm lay"),
]
SKELETON_LABEL_BOX = (406, 170, 474, 191)


def check_skeleton(early_path, late_path):
    failures = check_points(early_path, SKELETON_EARLY) + check_points(late_path, SKELETON_LATE)
    for path, colour, other in ((early_path, "white", "green"), (late_path, "green", "white")):
        image = read_png(path)
        white = pixels_in(image, SKELETON_LABEL_BOX, lambda p: min(p[:3]) > 200)
        green = pixels_in(image, SKELETON_LABEL_BOX, lambda p: p[1] > 200 and p[0] < 80 and p[2] < 80)
        found, absent = (white, green) if colour == "white" else (green, white)
        if len(found) < 10 or len(absent) > 0:
            failures.append(f"{path}: skeleton label has {len(found)} {colour} and {len(absent)} {other} pixels, "
                            f"expected at least 10 {colour} and no {other}")
    return failures, len(SKELETON_EARLY) + len(SKELETON_LATE) + 2


def editbox_pixels(image):
    """(yellow, cyan) pixels of the worlds scene's edit box: its placeholder, its text."""
    yellow = cyan = 0
    for y in range(12, 39):
        for x in range(22, 179):
            r, g, b = pixel(image, x, y)[:3]
            if r > 200 and g > 170 and b < 60:
                yellow += 1
            elif r < 60 and g > 200 and b > 220:
                cyan += 1
    return yellow, cyan


def check_editbox(before_path, after_path):
    failures = []
    yellow, cyan = editbox_pixels(read_png(before_path))
    if yellow < 30 or cyan > 0:
        failures.append(f"{before_path}: edit box shows {yellow} placeholder and {cyan} text pixels, expected the placeholder only")
    yellow, cyan = editbox_pixels(read_png(after_path))
    if cyan < 15 or yellow > 0:
        failures.append(f"{after_path}: edit box shows {yellow} placeholder and {cyan} text pixels after typing, expected the text only")
    return failures


# The talk button at the bottom right, and the green mark beside it once the voice message's
# upload has answered getVoiceUrl.
VOICE_GREEN = (0x40, 0xE0, 0x40)
VOICE_BEFORE = [
    (464, 306, BLUE, "talk button"),
    (448, 306, None, "no voice mark before an upload"),
]
VOICE_AFTER = [
    (464, 306, BLUE, "talk button"),
    (448, 306, VOICE_GREEN, "voice mark once getVoiceUrl answered"),
]


# The extension controls scene (opened by the right-hand menu button), before and after a tap
# on its push button, a tap on its switch and a drag up its table view. The switch is green
# with the white thumb on the right when on; red with the thumb on the left when off. The
# table's rows are (5 i, 250 - 5 i, 120) with row 0 at the top.
SWITCH_GREEN = (48, 192, 80)
SWITCH_RED = (208, 48, 48)
CONTROLS_BEFORE = [
    (90, 240, SWITCH_GREEN, "switch on"),
    (150, 240, WHITE, "switch thumb on the right"),
    (370, 55, (0, 250, 120), "table's first row at the top"),
]
CONTROLS_AFTER = [
    (90, 240, WHITE, "switch thumb on the left"),
    (140, 240, SWITCH_RED, "switch off"),
]


def table_first_rows(image):
    """Pixels of rows 0 and 1 (green 245 or more) down the table's middle column."""
    return sum(1 for y in range(40, 280) if pixel(image, 370, y)[1] >= 243 and abs(pixel(image, 370, y)[2] - 120) < 12)


def table_rows(image):
    """Pixels of any row down the table's middle column."""
    return sum(1 for y in range(40, 280)
               if abs(pixel(image, 370, y)[2] - 120) < 12 and abs(sum(pixel(image, 370, y)[:2]) - 250) < 20)


def control_label_yellow(image):
    """Yellow pixels of the label under the push button ("tapped" once pressed)."""
    return sum(1 for y in range(100, 131) for x in range(60, 181)
               if pixel(image, x, y)[0] > 200 and pixel(image, x, y)[1] > 180 and pixel(image, x, y)[2] < 90)


def check_controls(before_path, after_path):
    failures = check_points(before_path, CONTROLS_BEFORE) + check_points(after_path, CONTROLS_AFTER)
    before, after = read_png(before_path), read_png(after_path)
    if control_label_yellow(before) > 0:
        failures.append(f"{before_path}: the controls' label is yellow before the button's tap")
    if control_label_yellow(after) < 20:
        failures.append(f"{after_path}: the controls' label did not turn yellow after the button's tap")
    if table_first_rows(before) < 40:
        failures.append(f"{before_path}: the table does not show its first two rows at the top")
    if table_first_rows(after) > 0:
        failures.append(f"{after_path}: the table still shows its first rows after the drag")
    if table_rows(after) < 150:
        failures.append(f"{after_path}: the table shows {table_rows(after)} row pixels after the drag, expected it full")
    return failures, len(CONTROLS_BEFORE) + len(CONTROLS_AFTER) + 5


# The legacy scene file opened by the small button at the right edge: (x, y from the top). Its timeline
# moves the tile from x 60 to 300 over two seconds; its callback keyframe turns the gold
# label cyan at half a second; a tap on its button turns the red square green.
LEGACY_GREY = (40, 40, 40)
LEGACY_LABEL_BOX = (190, 25, 290, 56)


def legacy_label(image):
    gold = cyan = 0
    x0, y0, x1, y1 = LEGACY_LABEL_BOX
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = pixel(image, x, y)[:3]
            gold += r > 200 and g > 130 and b < 100
            cyan += r < 80 and g > 120
    return gold, cyan


def check_legacy(early_path, late_path, tapped_path):
    early, late, tapped = read_png(early_path), read_png(late_path), read_png(tapped_path)
    failures = []

    def expect(path, image, x, y, wanted, what):
        actual = pixel(image, x, y)[:3]
        ok = near(actual, wanted) if wanted != "tile" else not near(actual, LEGACY_GREY)
        if not ok:
            failures.append(f"{path}: {what} at ({x}, {y}): {actual}")

    expect(early_path, early, 66, 160, "tile", "the tile near its start")
    expect(early_path, early, 228, 160, LEGACY_GREY, "nothing where the tile will be")
    expect(late_path, late, 228, 160, "tile", "the tile moved by the timeline")
    expect(late_path, late, 66, 160, LEGACY_GREY, "nothing where the tile started")
    expect(late_path, late, 400, 60, (220, 30, 30), "the red square before the tap")
    expect(tapped_path, tapped, 400, 60, (0, 200, 0), "the square turned green by the tap")
    gold, cyan = legacy_label(early)
    if gold < 20 or cyan:
        failures.append(f"{early_path}: the label is not gold before the callback ({gold} gold, {cyan} cyan)")
    gold, cyan = legacy_label(late)
    if gold or cyan < 10:
        failures.append(f"{late_path}: the callback did not turn the label ({gold} gold, {cyan} cyan)")
    return failures, 8


# The editor layout on the second scene (view x 30..190, y 8..88): its gradient panel runs
# from blue on the left to magenta on the right; its text is white until the layout's button
# is tapped, then yellow.
LAYOUT_TEXT_BOX = (72, 20, 175, 44)


def layout_gradient(image, path):
    failures = []
    left, right = pixel(image, 34, 12), pixel(image, 186, 12)
    if not (left[2] > 150 and left[0] < 110):
        failures.append(f"{path}: layout panel at its left edge is {left}, expected the gradient's blue")
    if not (right[0] > 150 and right[2] > 110 and right[0] > left[0] + 60):
        failures.append(f"{path}: layout panel at its right edge is {right}, expected the gradient's magenta")
    return failures


def check_layout(before_path, after_path):
    before, after = read_png(before_path), read_png(after_path)
    failures = layout_gradient(before, before_path) + layout_gradient(after, after_path)
    white = len(pixels_in(before, LAYOUT_TEXT_BOX, lambda p: min(p[:3]) > 200))
    yellow_before = len(pixels_in(before, LAYOUT_TEXT_BOX, lambda p: p[0] > 200 and p[1] > 180 and p[2] < 90))
    yellow_after = len(pixels_in(after, LAYOUT_TEXT_BOX, lambda p: p[0] > 200 and p[1] > 180 and p[2] < 90))
    if white < 10:
        failures.append(f"{before_path}: {white} white pixels of the layout's text, expected at least 10")
    if yellow_before > 0:
        failures.append(f"{before_path}: the layout's text is yellow before the tap ({yellow_before} pixels)")
    if yellow_after < 10:
        failures.append(f"{after_path}: {yellow_after} yellow pixels of the layout's text after the tap, expected 10")
    return failures


# The 3D scene layout pushed by the button at view point (470, 280): its teal sky fills the
# view around the red cube at the centre, both from the file.
SCENE3D_SKY = (0x20, 0xA0, 0xA0)


def check_scene3d(path):
    image = read_png(path)
    failures = []
    for x, y in ((10, 10), (470, 10), (10, 310), (470, 310), (120, 160), (360, 160)):
        actual = pixel(image, x, y)[:3]
        if not near(actual, SCENE3D_SKY):
            failures.append(f"{path}: sky at ({x}, {y}) is {actual}, expected {SCENE3D_SKY}")
    red = len(pixels_in(image, (225, 145, 265, 185), lambda p: p[0] > 150 and p[1] < 60 and p[2] < 60))
    if red < 800:
        failures.append(f"{path}: {red} red pixels of the cube at the centre, expected at least 800")
    return failures, 7


# The screen pushed by the button at view point (380, 295): layouts/badge.json's pink sprite
# (a node JSON file) and layouts/old-panel.json's teal panel holding a white one (a UI file of
# version 0.2.4.9, read by the old fixed-class reader).
OLD_FILES = [
    (120, 100, (0xE0, 0x60, 0xA0), "node JSON file: the badge sprite"),
    (140, 100, None, "node JSON file: nothing right of the badge"),
    (260, 220, (40, 200, 220), "old UI file: the panel's colour"),
    (360, 220, WHITE, "old UI file: the inner panel"),
    (230, 220, None, "old UI file: nothing left of the panel"),
    (320, 270, None, "old UI file: nothing below the panel"),
]


# The settings panel of layouts/settings.csd (screen 120..360 x 70..250, y from the top):
# early in its fade-in, faded in, then after taps on its OK button (the title turns yellow)
# and its check box (the cross shows). Its loading bar spans x 170..310 at y 155, filled to 70 %.
SETTINGS_BLUE = (30, 50, 90)
SETTINGS_TITLE_BOX = (190, 78, 290, 102)
SETTINGS_LATE = [
    (330, 215, SETTINGS_BLUE, "settings panel"),
    (172, 155, (51, 191, 76), "loading bar, start of its fill"),
    (264, 155, (51, 191, 76), "loading bar, end of its fill"),
    (274, 155, SETTINGS_BLUE, "loading bar past 70 %"),
    (150, 125, (110, 110, 110), "check box, unchecked"),
]
SETTINGS_TAPPED = [
    (150, 125, (250, 250, 250), "check box, its cross shown"),
    (264, 155, (51, 191, 76), "loading bar, end of its fill"),
]


def settings_title(image, test):
    return len(pixels_in(image, SETTINGS_TITLE_BOX, test))


def check_settings(early_path, late_path, tapped_path):
    early, late, tapped = read_png(early_path), read_png(late_path), read_png(tapped_path)
    failures = check_points(late_path, SETTINGS_LATE) + check_points(tapped_path, SETTINGS_TAPPED)
    faint, full = pixel(early, 330, 215), pixel(late, 330, 215)
    if not sum(faint) + 30 < sum(full):
        failures.append(f"{early_path}: settings panel early in its fade is {faint}, expected darker than {full}")
    yellow = lambda p: p[0] > 200 and p[1] > 180 and p[2] < 90
    white = settings_title(late, lambda p: min(p[:3]) > 200)
    if white < 10:
        failures.append(f"{late_path}: {white} white pixels of the settings title, expected at least 10")
    if settings_title(late, yellow) > 0:
        failures.append(f"{late_path}: the settings title is yellow before the tap")
    if settings_title(tapped, yellow) < 10:
        failures.append(f"{tapped_path}: the settings title did not turn yellow after the tap on OK")
    return failures, 4 + len(SETTINGS_LATE) + len(SETTINGS_TAPPED)


def main(argv):
    if argv[1:2] == ["--controls"]:
        # BACK: after the controls scene's "Back" button popped it, the sample scene again.
        failures, checks = check_controls(argv[2], argv[3])
        if len(argv) > 4:
            failures += check_points(argv[4], BACK)
            checks += len(BACK)
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script controls: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--scene3d"]:
        failures, checks = check_scene3d(argv[2])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script scene3d: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--oldfiles"]:
        failures = check_points(argv[2], OLD_FILES)
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script old files: {len(OLD_FILES) - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--settings"]:
        # --settings EARLY.png LATE.png TAPPED.png: the settings panel fading in, then tapped.
        failures, checks = check_settings(argv[2], argv[3], argv[4])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script settings: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--armature"]:
        # --armature EARLY.png LATE.png: the sample's armature at frames 30 and 60.
        failures, checks = check_armature(argv[2], argv[3])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script armature: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--skeleton"]:
        # --skeleton EARLY.png LATE.png: the sample's skeletal animation at frames 20 and 90.
        failures, checks = check_skeleton(argv[2], argv[3])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script skeleton: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--voice"]:
        # --voice PLAIN.png UPLOADED.png
        failures = check_points(argv[2], VOICE_BEFORE) + check_points(argv[3], VOICE_AFTER)
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script voice: {len(VOICE_BEFORE) + len(VOICE_AFTER) - len(failures)} passed, "
              f"{len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--legacy"]:
        # --legacy EARLY.png LATE.png TAPPED.png: the legacy scene at frames 10 and 90, then tapped.
        failures, checks = check_legacy(argv[2], argv[3], argv[4])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script legacy: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--worlds"]:
        # --worlds EARLY.png LATE.png [BACK.png]: BACK after a tap on the worlds scene popped it.
        failures, checks = check_worlds(argv[2], argv[3])
        if len(argv) > 4:
            failures += check_points(argv[4], BACK)
            checks += len(BACK)
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script worlds: {checks - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--lists"]:
        failures = check_points(argv[2], LISTS_BEFORE) + check_points(argv[3], LISTS_AFTER)
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script lists: {len(LISTS_BEFORE) + len(LISTS_AFTER) - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--layout"]:
        # --layout BEFORE.png AFTER.png: the editor layout before and after a tap on its button.
        failures = check_layout(argv[2], argv[3])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script layout: {5 - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--editbox"]:
        failures = check_editbox(argv[2], argv[3])
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script edit box: {2 - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    if argv[1:2] == ["--status"]:
        # --status PNG GAUGE_LENGTH TEXT_MIN_WIDTH TEXT_MAX_WIDTH
        failures = check_status(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
        for failure in failures:
            print(failure, file=sys.stderr)
        print(f"check-script status: {2 - len(failures)} passed, {len(failures)} failed")
        return 1 if failures else 0
    plain_path, tapped_path = argv[1:3]
    failures = check(plain_path, PLAIN, False) + check(tapped_path, TAPPED, True)
    checks = len(PLAIN) + len(TAPPED) + 2 * 2 * len(EFFECTS) + 2 + 2 * 6
    if len(argv) > 3:
        for path, cases in zip(argv[3:6], (MIDDLE, TURNED, BACK)):
            failures += check_points(path, cases)
            checks += len(cases)
    if len(argv) > 6:
        failures += check_stats(plain_path, argv[6])
        checks += 2
    if len(argv) > 7:
        failures += check_panel(argv[4], argv[7])
        checks += len(PANEL_BEFORE) + len(PANEL_AFTER) + 4
    if len(argv) > 8:
        failures += check_points(argv[8], SKELETON_LATER)
        checks += len(SKELETON_LATER)
    for failure in failures:
        print(failure, file=sys.stderr)
    physics = len(PHYSICS_RESTING) + len(PHYSICS_STARTS) + 1
    checks += 2 * physics
    print(f"check-script: {checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
