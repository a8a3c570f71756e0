#!/usr/bin/python3
"""Writes the reference tables of seeded 3D particle runs: the same draws as the engine,
the C library's rand through ctypes and a Mersenne Twister seeded as std::mt19937 is.

Usage: random_model.py OUTPUT_DIR
Each table line is one particle's values, space separated.
"""
import ctypes
import math
import os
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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
