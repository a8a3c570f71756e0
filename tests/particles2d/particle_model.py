#!/usr/bin/python3
"""A model of an emitter's births, written independently of the engine: the random
draws and the values of each new particle, computed in 32-bit floats from the same
glibc rand() (through ctypes) and the same property list the test loads.

Writes fixtures/model-first-particles.txt, which ParticleModelTest compares with the
engine's first particles. Run by hand after changing the model lists:
    /usr/bin/python3 tests/particles2d/particle_model.py
"""
import ctypes
import math
import os
import plistlib
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
BIRTHS = 8
# (list, srand seed) for each table.
CASES = [("model-gravity.plist", 2024), ("model-radius.plist", 7)]

libc = ctypes.CDLL("libc.so.6")
libm = ctypes.CDLL("libm.so.6")
for name in ("cosf", "sinf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]
libm.atan2f.restype = ctypes.c_float
libm.atan2f.argtypes = [ctypes.c_float, ctypes.c_float]

DEG_TO_RAD = None  # set below, as 32-bit floats
RAD_TO_DEG = None


def f32(x):
    """x rounded to the nearest 32-bit float (ties to even), as a float operation does."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


DEG_TO_RAD = f32(0.0174532924)
RAD_TO_DEG = f32(57.2957802)


class Draws:
    """The emitter's generator: one rand() seed, then a 32-bit congruence whose low 15
    bits fill the mantissa of a float in [2, 4)."""

    def __init__(self):
        self.seed = libc.rand() & 0xFFFFFFFF

    def next(self):
        self.seed = (self.seed * 134775813 + 1) & 0xFFFFFFFF
        bits = 0x40000000 | ((self.seed & 0x7FFF) << 8)
        return f32(struct.unpack("<f", struct.pack("<I", bits))[0] - 3.0)


def varied(base, variance, r):
    return f32(base + f32(variance * r))


def clamp01(x):
    return min(1.0, max(0.0, x))


def births(config, count):
    """Each attribute in one pass over all new particles, in the engine's order."""
    g = lambda key: f32(float(config.get(key, 0)))
    d = Draws()
    n = range(count)
    p = {}
    p["life"] = [max(0.0, varied(g("particleLifespan"), g("particleLifespanVariance"), d.next())) for _ in n]
    p["x"] = [varied(0.0, g("sourcePositionVariancex"), d.next()) for _ in n]
    p["y"] = [varied(0.0, g("sourcePositionVariancey"), d.next()) for _ in n]
    start, end = {}, {}
    for c in ("Red", "Green", "Blue", "Alpha"):
        start[c] = [clamp01(varied(g("startColor" + c), g("startColorVariance" + c), d.next())) for _ in n]
    for c in ("Red", "Green", "Blue", "Alpha"):
        end[c] = [clamp01(varied(g("finishColor" + c), g("finishColorVariance" + c), d.next())) for _ in n]
    for c, key in zip(("Red", "Green", "Blue", "Alpha"), ("r", "g", "b", "a")):
        p[key] = start[c]
        p["d" + key] = [f32(f32(end[c][i] - start[c][i]) / p["life"][i]) for i in n]
    p["size"] = [max(0.0, varied(g("startParticleSize"), g("startParticleSizeVariance"), d.next())) for _ in n]
    if g("finishParticleSize") == -1.0:
        p["dsize"] = [0.0 for _ in n]
    else:
        p["dsize"] = []
        for i in n:
            end_size = max(0.0, varied(g("finishParticleSize"), g("finishParticleSizeVariance"), d.next()))
            p["dsize"].append(f32(f32(end_size - p["size"][i]) / p["life"][i]))
    p["rot"] = [varied(g("rotationStart"), g("rotationStartVariance"), d.next()) for _ in n]
    p["drot"] = []
    for i in n:
        end_spin = varied(g("rotationEnd"), g("rotationEndVariance"), d.next())
        p["drot"].append(f32(f32(end_spin - p["rot"][i]) / p["life"][i]))

    if int(config["emitterType"]) == 1:
        # An editor list ("configName") stores these three as whole numbers.
        whole = (lambda key: f32(float(int(config.get(key, 0))))) if config.get("configName") else g
        p["m1"] = [varied(whole("maxRadius"), g("maxRadiusVariance"), d.next()) for _ in n]  # radius
        p["m2"] = [f32(varied(g("angle"), g("angleVariance"), d.next()) * DEG_TO_RAD) for _ in n]
        p["m3"] = [f32(varied(whole("rotatePerSecond"), g("rotatePerSecondVariance"), d.next()) * DEG_TO_RAD)
                   for _ in n]
        if whole("minRadius") == -1.0:
            p["m4"] = [0.0 for _ in n]
        else:
            p["m4"] = []
            for i in n:
                end_radius = varied(whole("minRadius"), g("minRadiusVariance"), d.next())
                p["m4"].append(f32(f32(end_radius - p["m1"][i]) / p["life"][i]))
        # Stored as angle, angular speed, radius, radius change.
        p["m1"], p["m2"], p["m3"], p["m4"] = p["m2"], p["m3"], p["m1"], p["m4"]
        return p

    p["m3"] = [varied(g("radialAcceleration"), g("radialAccelVariance"), d.next()) for _ in n]
    p["m4"] = [varied(g("tangentialAcceleration"), g("tangentialAccelVariance"), d.next()) for _ in n]
    p["m1"], p["m2"] = [], []
    for i in n:
        a = f32(varied(g("angle"), g("angleVariance"), d.next()) * DEG_TO_RAD)
        s = varied(g("speed"), g("speedVariance"), d.next())
        dx = f32(libm.cosf(a) * s)
        dy = f32(libm.sinf(a) * s)
        p["m1"].append(dx)
        p["m2"].append(dy)
        if config.get("rotationIsDir"):
            p["rot"][i] = f32(-libm.atan2f(dy, dx) * RAD_TO_DEG)
    return p


COLUMNS = ["life", "x", "y", "r", "g", "b", "a", "dr", "dg", "db", "da", "size", "dsize", "rot", "drot",
           "m1", "m2", "m3", "m4"]


def main():
    lines = ["# Written by tests/particles2d/particle_model.py. One row per particle born by the",
             "# first addParticles(%d) after srand(seed). m1-m4: direction x, direction y, radial" % BIRTHS,
             "# and tangential acceleration (gravity); angle, angular speed, radius, radius change",
             "# (radius).",
             "# list seed index " + " ".join(COLUMNS)]
    for name, seed in CASES:
        with open(os.path.join(FIXTURES, name), "rb") as f:
            config = plistlib.load(f)
        libc.srand(seed)
        p = births(config, BIRTHS)
        for i in range(BIRTHS):
            values = " ".join("%.9g" % p[c][i] for c in COLUMNS)
            lines.append("%s %d %d %s" % (name, seed, i, values))
    with open(os.path.join(FIXTURES, "model-first-particles.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
