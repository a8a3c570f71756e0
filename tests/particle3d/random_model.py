#!/usr/bin/python3
"""Writes the reference tables of seeded 3D particle runs: the same draws as the engine,
the C library's rand through ctypes and a Mersenne Twister seeded as std::mt19937 is;
and of the force field (improved noise and its central difference) and colour maps.

Usage: random_model.py OUTPUT_DIR
Each table line is one particle's values, space separated.
"""
import ctypes
import math
import os
import struct
import sys

LIBC = ctypes.CDLL("libc.so.6")


def r01():
    return LIBC.rand() * 2.0 ** -31


class Twister:
    """MT19937 with std::mt19937's single-number seeding."""

    def __init__(self, seed):
        self.state = [0] * 624
        self.state[0] = seed & 0xFFFFFFFF
        for i in range(1, 624):
            prev = self.state[i - 1]
            self.state[i] = (1812433253 * (prev ^ (prev >> 30)) + i) & 0xFFFFFFFF
        self.index = 624

    def next(self):
        if self.index >= 624:
            for i in range(624):
                y = (self.state[i] & 0x80000000) | (self.state[(i + 1) % 624] & 0x7FFFFFFF)
                self.state[i] = self.state[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y

    def u32(self):
        return self.next() * 2.0 ** -32


def sphere_points(seed, radius, count):
    LIBC.srand(seed)
    rows = []
    for _ in range(count):
        v = [2 * r01() - 1 for _ in range(3)]
        length = math.sqrt(sum(c * c for c in v))
        rows.append([radius * c / length for c in v])
    return rows


def colour_ranges(seed, start, end, count):
    twister = Twister(seed)
    rows = []
    for _ in range(count):
        rows.append([min(s, e) + abs(e - s) * twister.u32() for s, e in zip(start, end)])
    return rows


def texture_indices(seed, first, last, count):
    twister = Twister(seed)
    return [[int(first + (last + 0.999 - first) * twister.u32())] for _ in range(count)]


def randomiser_steps(seed, deviation, count):
    LIBC.srand(seed)
    return [[d * (2 * r01() - 1) for d in deviation] for _ in range(count)]


def random_observer(seed, threshold, count):
    LIBC.srand(seed)
    return [[1 if LIBC.rand() * 4.656613e-10 > threshold else 0] for _ in range(count)]


def box_points(seed, size, count):
    LIBC.srand(seed)
    return [[(2 * r01() - 1) * extent / 2 for extent in size] for _ in range(count)]


def circle_points(seed, radius, count):
    twister = Twister(seed)
    rows = []
    for _ in range(count):
        u1 = twister.next()
        u2 = twister.next()
        angle = (u1 + u2 * 2.0 ** 32) * 2.0 ** -64 * 2 * math.pi
        rows.append([radius * math.cos(angle), 0.0, radius * math.sin(angle)])
    return rows


def line_points(seed, end, count):
    LIBC.srand(seed)
    rows = []
    for _ in range(count):
        f = r01()
        rows.append([f * c for c in end])
    return rows


PERMUTATION = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,
    240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177,
    33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,
    158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25,
    63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,
    109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,
    101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246,
    97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,
    214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114,
    67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180]
P = PERMUTATION * 2


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


def lerp(t, a, b):
    return a + t * (b - a)


def grad(hash_value, x, y, z):
    h = hash_value & 15
    u = x if h < 8 else y
    v = y if h < 4 else (x if h in (12, 14) else z)
    return (u if h & 1 == 0 else -u) + (v if h & 2 == 0 else -v)


def noise(x, y, z):
    fx, fy, fz = math.floor(x), math.floor(y), math.floor(z)
    X, Y, Z = int(fx) & 255, int(fy) & 255, int(fz) & 255
    x, y, z = x - fx, y - fy, z - fz
    u, v, w = fade(x), fade(y), fade(z)
    A = P[X] + Y
    AA, AB = P[A] + Z, P[A + 1] + Z
    B = P[X + 1] + Y
    BA, BB = P[B] + Z, P[B + 1] + Z
    near = lerp(v, lerp(u, grad(P[AA], x, y, z), grad(P[BA], x - 1, y, z)),
                lerp(u, grad(P[AB], x, y - 1, z), grad(P[BB], x - 1, y - 1, z)))
    far = lerp(v, lerp(u, grad(P[AA + 1], x, y, z - 1), grad(P[BA + 1], x - 1, y, z - 1)),
               lerp(u, grad(P[AB + 1], x, y - 1, z - 1), grad(P[BB + 1], x - 1, y - 1, z - 1)))
    return abs(lerp(w, near, far))


def noise3d(x, y, z, octaves, frequency, amplitude, persistence):
    total, f, a = 0.0, frequency, amplitude
    for _ in range(octaves):
        total += a * noise(f * x, f * y, f * z)
        a *= persistence
        f *= 2
    return total


def field_forces(points, world, delta, octaves, frequency, amplitude, persistence):
    """The field's force at each point, the box centred on the origin."""
    base = [f32(-w * 0.5) for w in world]
    scale = [f32(1.0 / w) for w in world]
    rows = []
    for point in points:
        m = [f32(f32(p - b) * s) for p, b, s in zip(point, base, scale)]
        if any(c < 0 or c > 1 for c in m):
            rows.append(list(point) + [0.0, 0.0, 0.0])
            continue

        def n(x, y, z):
            return noise3d(x, y, z, octaves, frequency, amplitude, persistence)

        d = delta
        force = [
            n(f32(m[0] + d), m[1], m[2]) - n(f32(m[0] - d), m[1], m[2]),
            n(m[0], f32(m[1] + d), m[2]) - n(m[0], f32(m[1] - d), m[2]),
            n(m[0], m[1], f32(m[2] + d)) - n(m[0], m[1], f32(m[2] - d)),
        ]
        rows.append(list(point) + [f32(c) for c in force])
    return rows


def noise_samples(points):
    return [list(point) + [noise(*point)] for point in points]


def colour_lookup(entries, fractions):
    """The colour map's colour at each life fraction: interpolated, extrapolated before
    the first entry, held after the last."""
    rows = []
    for t in fractions:
        later = [i for i, (time, _) in enumerate(entries) if time > t]
        if not later:
            e1 = len(entries) - 1
        else:
            e1 = max(later[0] - 1, 0)
        time1, colour1 = entries[e1]
        if e1 + 1 < len(entries):
            time2, colour2 = entries[e1 + 1]
            k = (t - time1) / (time2 - time1)
            colour = [a + (b - a) * k for a, b in zip(colour1, colour2)]
        else:
            colour = list(colour1)
        rows.append([t] + colour)
    return rows


def write(folder, name, rows):
    with open(os.path.join(folder, name), "w") as out:
        for row in rows:
            out.write(" ".join(f"{value:.7g}" for value in row) + "\n")


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "fixtures", "tables")
    os.makedirs(folder, exist_ok=True)
    write(folder, "sphere_points_seed7_r10.txt", sphere_points(7, 10.0, 8))
    write(folder, "colour_ranges_seed42.txt", colour_ranges(42, (1, 0, 0, 1), (0, 0, 1, 1), 6))
    write(folder, "texture_indices_seed9_2to5.txt", texture_indices(9, 2, 5, 12))
    write(folder, "randomiser_steps_seed3.txt", randomiser_steps(3, (1, 2, 3), 6))
    write(folder, "random_observer_seed5_half.txt", random_observer(5, 0.5, 16))
    write(folder, "box_points_seed11_10x20x30.txt", box_points(11, (10, 20, 30), 8))
    write(folder, "circle_points_seed13_r4.txt", circle_points(13, 4.0, 8))
    write(folder, "line_points_seed17.txt", line_points(17, (0, 100, 0), 8))
    field_points = [(0, 0, 0), (10, 20, 30), (-100, 50, 200), (249, -249, 0), (-37.5, 121.25, -80), (300, 0, 0)]
    write(folder, "force_field_default.txt", field_forces(field_points, (500, 500, 500), 1.0, 2, 1.0, 1.0, 3.0))
    write(folder, "force_field_fine.txt", field_forces(field_points, (500, 500, 500), 0.05, 3, 4.0, 0.5, 0.5))
    write(folder, "noise_samples.txt", noise_samples([(0.5, 0.5, 0.5), (1.25, 2.75, 0.125), (3.3, -1.7, 8.9),
                                                      (255.5, 256.5, 511.25), (2, 3, 4), (-7, 0, 12)]))
    write(folder, "colour_map_three.txt", colour_lookup([(0.2, (1, 0, 0, 1)), (0.6, (0, 1, 0, 0.5)),
                                                         (0.9, (0, 0, 1, 0))],
                                                        [0.0, 0.1, 0.2, 0.35, 0.6, 0.75, 0.9, 1.0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
