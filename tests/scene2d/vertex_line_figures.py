#!/usr/bin/env python3
"""Figures for the motion streak's line-strip helpers, worked out here independently
of the engine: for each polyline, the two strip vertices of every point after the
offsetting and the untwisting. Prints one line per case: its name, then x y of every
vertex in order. The engine's test runs this script and compares."""
import math

STRAIGHT_LIMIT = math.radians(170)
MITRE_LIMIT = math.radians(70)


def unit(x, y):
    length = math.hypot(x, y)
    return (x / length, y / length) if length > 0 else (x, y)


def perp(v):
    return (-v[1], v[0])


def crossing(a, b, c, d):
    """Parameter along AB where line AB meets line CD, or None."""
    (ax, ay), (bx, by), (cx, cy), (dx, dy) = a, b, c, d
    if (ax, ay) == (bx, by) or (cx, cy) == (dx, dy):
        return None
    rx, ry = bx - ax, by - ay
    sx, sy = dx - cx, dy - cy
    denominator = rx * sy - ry * sx
    if abs(denominator) < 1e-12:
        return None
    return ((cx - ax) * sy - (cy - ay) * sx) / denominator


def strip(points, stroke, vertices, offset, count):
    n = offset + count
    if n <= 1:
        return
    half = stroke / 2
    for i in range(offset, n):
        px, py = points[i]
        if i == 0:
            d = perp(unit(px - points[1][0], py - points[1][1]))
        elif i == n - 1:
            d = perp(unit(points[n - 2][0] - px, points[n - 2][1] - py))
        else:
            a = unit(points[i + 1][0] - px, points[i + 1][1] - py)
            b = unit(points[i - 1][0] - px, points[i - 1][1] - py)
            angle = math.acos(max(-1.0, min(1.0, a[0] * b[0] + a[1] * b[1])))
            h = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            if angle < MITRE_LIMIT:
                d = perp(unit(*h))
            elif angle < STRAIGHT_LIMIT:
                d = unit(*h)
            else:
                d = perp(unit(points[i + 1][0] - points[i - 1][0], points[i + 1][1] - points[i - 1][1]))
        vertices[2 * i] = (px + d[0] * half, py + d[1] * half)
        vertices[2 * i + 1] = (px - d[0] * half, py - d[1] * half)
    for i in range(max(offset - 1, 0), n - 1):
        p, q, r, s = vertices[2 * i:2 * i + 4]
        t = crossing(p, s, q, r)
        if t is None or t < 0 or t > 1:
            vertices[2 * i + 2], vertices[2 * i + 3] = s, r


CASES = [
    ("straight", [(0, 0), (10, 0), (20, 0)], 2),
    ("right_angle", [(0, 0), (10, 0), (10, 10)], 4),
    ("acute", [(0, 0), (10, 0), (0, 3), (10, 6)], 2),
    ("curve", [(5, 5), (15, 7), (24, 12), (30, 20), (33, 30)], 6),
]

for name, points, stroke in CASES:
    whole = [None] * (2 * len(points))
    strip(points, stroke, whole, 0, len(points))
    print(name, " ".join("%.6f %.6f" % v for v in whole))
    # The same points appended one at a time, as the streak's fast mode does.
    grown = [(0.0, 0.0)] * (2 * len(points))
    for n in range(1, len(points)):
        if n == 1:
            strip(points, stroke, grown, 0, 2)
        else:
            strip(points, stroke, grown, n, 1)
    print(name + "_appended", " ".join("%.6f %.6f" % v for v in grown))
