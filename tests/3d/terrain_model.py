#!/usr/bin/python3
"""A plain model of what the engine computes for animation curves and terrains, written
from the formulas alone. The 3d tests run it and compare the engine's results with its
output on many inputs. Deterministic: every case comes from a fixed seed.

  terrain_model.py curves                  curve cases: N mode count keys values time result
  terrain_model.py terrain W H MH MS       vertices, normals and heights of the pattern map
  terrain_model.py indices W H             stitched and skirt index lists of every case
  terrain_model.py smooth W H              smoothed heights of a steep chunk
"""
import math
import random
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def pattern(x, y):
    """Height-map pixel value of the fixtures' pattern."""
    return (x * 7 + y * 13 + (x * y) % 17 + (x // 5) * (y // 3)) % 256


# --- curves --------------------------------------------------------------------------

def slerp(q1, q2, t):
    # The shortest-arc spherical interpolation the engine's quaternion gives.
    dot = sum(a * b for a, b in zip(q1, q2))
    if dot < 0:
        q2 = [-c for c in q2]
        dot = -dot
    if dot > 0.9995:
        r = [a + t * (b - a) for a, b in zip(q1, q2)]
        n = math.sqrt(sum(c * c for c in r))
        return [c / n for c in r]
    theta = math.acos(min(1.0, dot))
    s = math.sin(theta)
    w1 = math.sin((1 - t) * theta) / s
    w2 = math.sin(t * theta) / s
    return [w1 * a + w2 * b for a, b in zip(q1, q2)]


def find_key(times, t):
    low, high = 0, len(times) - 1
    while low <= high:
        mid = (low + high) // 2
        if mid + 1 >= len(times):
            break
        if times[mid] <= t <= times[mid + 1]:
            return mid
        if t < times[mid]:
            high = mid - 1
        else:
            low = mid + 1
    return None


def evaluate(times, values, n, t, mode):
    count = len(times)
    if count == 1 or t <= times[0]:
        return values[0:n]
    if t >= times[-1]:
        return values[(count - 1) * n:count * n]
    i = find_key(times, t)
    if i is None or mode > 3:
        return None
    # In single precision, as the engine computes it: half way must stay half way.
    u = f32(f32(t - times[i]) / f32(times[i + 1] - times[i]))
    a = values[i * n:(i + 1) * n]
    b = values[(i + 1) * n:(i + 2) * n]
    if mode == 0:
        return [x + u * (y - x) for x, y in zip(a, b)]
    if mode == 1:
        return b if abs(u) > 0.5 else a
    if mode == 2:
        return slerp(a, b, u)
    return None


def unit_quat(rng):
    q = [rng.uniform(-1, 1) for _ in range(4)]
    n = math.sqrt(sum(c * c for c in q))
    return [c / n for c in q]


def curves():
    rng = random.Random(33)
    for case in range(400):
        n = 4 if case % 3 == 0 else 3
        mode = 2 if n == 4 and case % 2 == 0 else case % 2
        if case % 37 == 0:
            mode = 5  # unknown mode: only the end keys answer
        count = rng.randint(1, 6)
        times = sorted(f32(rng.uniform(0, 1)) for _ in range(count))
        if case % 11 == 0 and count > 1:
            times[0] = 0.0
        values = []
        for _ in range(count):
            values += [f32(v) for v in (unit_quat(rng) if n == 4 else [rng.uniform(-5, 5) for _ in range(3)])]
        t = f32(rng.uniform(-0.1, 1.1))
        if case % 7 == 0 and count > 1:
            t = times[rng.randrange(count)]
        if case % 13 == 0 and count > 1:
            t = f32((times[0] + times[1]) / 2)  # half way: NEAREST keeps the earlier key
        result = evaluate(times, values, n, t, mode)
        out = [n, mode, count] + times + values + [t]
        out += ["none"] if result is None else result
        print(" ".join(repr(x) if not isinstance(x, str) else x for x in out))


# --- terrain -------------------------------------------------------------------------

def image_height(w, h, mh, x, y):
    x = min(max(x, 0), w - 1)
    y = min(max(y, 0), h - 1)
    return f32(pattern(x, y) / 255.0 * mh - 0.5 * mh)


def norm(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v] if n > 0 else v


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def terrain(w, h, mh, ms):
    pos = []
    for i in range(h):
        for j in range(w):
            pos.append([f32(j * ms - ms * (w // 2)), image_height(w, h, mh, j, i), f32(i * ms - ms * (h // 2))])
    normals = [[0.0, 0.0, 0.0] for _ in pos]
    for i in range(h - 1):
        for j in range(w - 1):
            b = i * w + j
            for t in ((b, b + w, b + 1), (b + 1, b + w, b + w + 1)):
                p0 = pos[t[0]]
                e1 = [p - q for p, q in zip(pos[t[1]], p0)]
                e2 = [p - q for p, q in zip(pos[t[2]], p0)]
                nn = norm(cross(e1, e2))
                for k in t:
                    normals[k] = [a + c for a, c in zip(normals[k], nn)]
    print("vertices", len(pos))
    for p, nn in zip(pos, normals):
        nn = norm(nn)
        print(" ".join(repr(c) for c in p + nn))
    # Heights at points, the terrain at the origin with Y scale 1.
    rng = random.Random(7)
    ms = f32(ms)
    corner_x = f32(f32(w * -ms) * 0.5)
    corner_z = f32(f32(h * -ms) * 0.5)
    points = []
    for k in range(300):
        x = f32(rng.uniform(corner_x - 0.2, -corner_x + 0.2))
        z = f32(rng.uniform(corner_z - 0.2, -corner_z + 0.2))
        points.append((x, z))
    for j in range(0, h, max(1, h // 8)):
        for i in range(0, w, max(1, w // 8)):
            points.append((f32(i * ms + corner_x), f32(j * ms + corner_z)))  # exactly on vertices
    print("heights", len(points))
    for x, z in points:
        # In single precision, as the engine computes it: points on a pixel line must fall
        # on the same side.
        px = f32(f32(f32(x - corner_x) / f32(w * ms)) * w)
        pz = f32(f32(f32(z - corner_z) / f32(h * ms)) * h)
        if px >= w - 1 or pz < 0 or px < 0 or pz >= h - 1:
            print(repr(x), repr(z), 0.0, 0.0, 0.0, 0.0, repr(px), repr(pz))
            continue
        i, j = int(px), int(pz)
        u, v = px - i, pz - j
        a = image_height(w, h, mh, i, j)
        b = image_height(w, h, mh, i, j + 1)
        c = image_height(w, h, mh, i + 1, j)
        d = image_height(w, h, mh, i + 1, j + 1)
        nn = norm([c - b, 2.0, d - a])
        height = (1 - u) * (1 - v) * a + (1 - u) * v * b + u * (1 - v) * c + u * v * d
        print(repr(x), repr(z), repr(height), *(repr(q) for q in nn), repr(px), repr(pz))


# --- chunk index lists ----------------------------------------------------------------

def stitched(W, H, lod, nb):
    s = 1 << lod
    S = 2 * s

    def idx(i, j):
        return min(max(i, 0), H) * (W + 1) + min(max(j, 0), W)

    out = []

    def tri(*t):
        out.extend(t)

    def cells(i0, i1, j0, j1):
        for i in range(i0, i1, s) if i1 > i0 else []:
            for j in range(j0, j1, s) if j1 > j0 else []:
                tri(idx(i, j), idx(i + s, j), idx(i, j + s))
                tri(idx(i, j + s), idx(i + s, j), idx(i + s, j + s))

    left, right, back, front = (n > lod for n in nb)
    if not (left or right or back or front):
        cells(0, H, 0, W)
        return out
    cells(s, H - s, s, W - s)
    start = s if back else 0
    end = H - s if front else H
    if left:
        for i in range(0, H, S):
            tri(idx(i, s), idx(i, 0), idx(i + S, 0))
            tri(idx(i, s), idx(i + S, 0), idx(i + s, s))
            tri(idx(i + s, s), idx(i + S, 0), idx(i + S, s))
    else:
        for i in range(start, end, s) if end > start else []:
            tri(idx(i, s), idx(i, 0), idx(i + s, 0))
            tri(idx(i, s), idx(i + s, 0), idx(i + s, s))
    if right:
        for i in range(0, H, S):
            tri(idx(i, W), idx(i, W - s), idx(i + s, W - s))
            tri(idx(i, W), idx(i + s, W - s), idx(i + S, W - s))
            tri(idx(i, W), idx(i + S, W - s), idx(i + S, W))
    else:
        for i in range(start, end, s) if end > start else []:
            tri(idx(i, W), idx(i, W - s), idx(i + s, W - s))
            tri(idx(i, W), idx(i + s, W - s), idx(i + s, W))
    if front:
        for j in range(0, W, S):
            tri(idx(H - s, j), idx(H, j), idx(H - s, j + s))
            tri(idx(H - s, j + s), idx(H, j), idx(H, j + S))
            tri(idx(H - s, j + s), idx(H, j + S), idx(H - s, j + S))
    else:
        for j in range(s, W - s, s) if W - s > s else []:
            tri(idx(H - s, j), idx(H, j), idx(H - s, j + s))
            tri(idx(H - s, j + s), idx(H, j), idx(H, j + s))
    if back:
        for j in range(0, W, S):
            tri(idx(0, j), idx(s, j), idx(s, j + s))
            tri(idx(0, j), idx(s, j + s), idx(0, j + S))
            tri(idx(0, j + S), idx(s, j + s), idx(s, j + S))
    else:
        for j in range(s, W - s, s) if W - s > s else []:
            tri(idx(0, j), idx(s, j), idx(s, j + s))
            tri(idx(0, j), idx(s, j + s), idx(0, j + s))
    return out


def skirted(W, H, lod, K):
    s = 1 << lod

    def idx(i, j):
        return min(max(i, 0), H) * (W + 1) + min(max(j, 0), W)

    out = []
    for i in range(0, H, s):
        for j in range(0, W, s):
            out += [idx(i, j), idx(i + s, j), idx(i, j + s), idx(i, j + s), idx(i + s, j), idx(i + s, j + s)]
    r = lambda k, i: k + min(i, H)  # noqa: E731
    c = lambda k, j: k + min(j, W)  # noqa: E731
    for i in range(0, H, s):
        out += [idx(i, W), idx(i + s, W), r(K[0], i), r(K[0], i), idx(i + s, W), r(K[0], i + s)]
    for j in range(0, W, s):
        out += [idx(H, j), c(K[1], j), idx(H, j + s), idx(H, j + s), c(K[1], j), c(K[1], j + s)]
    for i in range(0, H, s):
        out += [idx(i, 0), r(K[2], i), idx(i + s, 0), idx(i + s, 0), r(K[2], i), r(K[2], i + s)]
    for j in range(0, W, s):
        out += [idx(0, j + s), c(K[3], j), idx(0, j), c(K[3], j + s), c(K[3], j), idx(0, j + s)]
    return out


def indices(W, H):
    grid = (W + 1) * (H + 1)
    K = [grid, grid + H + 1, grid + H + 1 + W + 1, grid + 2 * (H + 1) + W + 1]
    for lod in range(4):
        for mask in range(81):
            nb = []
            m = mask
            for _ in range(4):
                choice = m % 3  # none, same, coarser
                m //= 3
                nb.append(-1 if choice == 0 else (lod if choice == 1 else lod + 1))
            lst = stitched(W, H, lod, nb)
            print("stitch", lod, *nb, len(lst), *lst)
        lst = skirted(W, H, lod, K)
        print("skirt", lod, *K, len(lst), *lst)


def smooth(W, H):
    """Heights of a steep chunk (the pattern scaled up) smoothed at LOD 2 and 3."""
    R = W + 1
    own = [f32(pattern(j, i) / 255.0 * 40 - 20) for i in range(H + 1) for j in range(W + 1)]
    for lod in (2, 3):
        s = 1 << lod
        d = s // 2
        heights = list(own)
        for i in range(s, H - s, s):
            for j in range(s, W - s, s):
                num = den = 0.0
                for row in range(i - d, i + d):
                    for col in range(j - d, j + d):
                        wgt = (d - abs(row - i)) * (d - abs(col - j))
                        num += wgt * own[row * R + col]
                        den += wgt
                if den > 0:
                    heights[i * R + j] = num / den
        print("smooth", lod, len(heights), *(repr(v) for v in heights))
    print("own", len(own), *(repr(v) for v in own))


def main(argv):
    if argv[1] == "curves":
        curves()
    elif argv[1] == "terrain":
        terrain(int(argv[2]), int(argv[3]), float(argv[4]), float(argv[5]))
    elif argv[1] == "indices":
        indices(int(argv[2]), int(argv[3]))
    elif argv[1] == "smooth":
        smooth(int(argv[2]), int(argv[3]))


if __name__ == "__main__":
    main(sys.argv)
