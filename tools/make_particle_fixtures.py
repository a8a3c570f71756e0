#!/usr/bin/python3
"""Writes the particle property lists and images: the test fixtures of
tests/particles2d/fixtures, the sample bundle's effect and the presets' default
texture (tessera/particles2d/resources/particle-dot.png).

Images are drawn with ImageMagick's convert; property lists are written with plistlib,
embedded images wrapped with gzip or zlib and base64, as a particle editor does. Run
once by hand after changing a layout; the outputs are committed and the tests never
run this. The table of first particles is written by tests/particles2d/particle_model.py.

Run from anywhere: /usr/bin/python3 tools/make_particle_fixtures.py
Needs: imagemagick.
"""
import base64
import gzip
import os
import plistlib
import subprocess
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "particles2d", "fixtures")
SAMPLE = os.path.join(ROOT, "samples", "bundle", "particles")
RESOURCES = os.path.join(ROOT, "tessera", "particles2d", "resources")
CONVERT = "/usr/bin/convert"


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


def draw_square(path, size, colour):
    """An opaque square of one colour."""
    convert("-size", "%dx%d" % (size, size), "xc:" + colour, "-strip", "PNG32:" + path)


def draw_dot(path, size, colour, centre_alpha):
    """`colour` everywhere, alpha falling off from `centre_alpha` (0-255, roughly) at the
    centre to 0 at the border."""
    mask = "rgb(%d,%d,%d)" % ((centre_alpha,) * 3)
    convert("-size", "%dx%d" % (size, size), "xc:" + colour,
            "(", "-size", "%dx%d" % (size, size), "radial-gradient:%s-black" % mask, ")",
            "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-strip", "PNG32:" + path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def embed(data, wrapper):
    packed = gzip.compress(data, mtime=0) if wrapper == "gzip" else zlib.compress(data, 9)
    return base64.b64encode(packed).decode("ascii")


def write_plist(path, entries):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        plistlib.dump(entries, f, fmt=plistlib.FMT_XML, sort_keys=True)


def colours(prefix, rgba):
    return {prefix + name: float(v) for name, v in zip(("Red", "Green", "Blue", "Alpha"), rgba)}


def gravity_list(**extra):
    """A gravity-mode emitter with every key set to a value of its own."""
    entries = {
        "maxParticles": 40, "emitterType": 0, "duration": 2.5,
        "angle": 80.0, "angleVariance": 12.0,
        "blendFuncSource": 770, "blendFuncDestination": 1,
        "startParticleSize": 14.0, "startParticleSizeVariance": 3.0,
        "finishParticleSize": 4.0, "finishParticleSizeVariance": 1.5,
        "sourcePositionx": 120.0, "sourcePositiony": 90.0,
        "sourcePositionVariancex": 7.0, "sourcePositionVariancey": 3.0,
        "rotationStart": 10.0, "rotationStartVariance": 5.0,
        "rotationEnd": 190.0, "rotationEndVariance": 20.0,
        "gravityx": 3.0, "gravityy": -40.0, "speed": 55.0, "speedVariance": 9.0,
        "radialAcceleration": -6.0, "radialAccelVariance": 2.0,
        "tangentialAcceleration": 4.0, "tangentialAccelVariance": 1.0,
        "rotationIsDir": False,
        "particleLifespan": 2.0, "particleLifespanVariance": 0.5,
        "yCoordFlipped": -1,
    }
    entries.update(colours("startColor", (0.9, 0.5, 0.1, 1.0)))
    entries.update(colours("startColorVariance", (0.05, 0.1, 0.05, 0.0)))
    entries.update(colours("finishColor", (0.2, 0.1, 0.0, 0.0)))
    entries.update(colours("finishColorVariance", (0.05, 0.05, 0.0, 0.0)))
    entries.update(extra)
    return entries


def radius_list(**extra):
    """A radius-mode emitter as the editor writes it: a "configName", whole-number radii
    stored as reals, a real source factor; no "minRadiusVariance", no "yCoordFlipped"."""
    entries = {
        "configName": "swirl", "maxParticles": 30, "emitterType": 1, "duration": -1.0,
        "angle": 0.0, "angleVariance": 180.0,
        "blendFuncSource": 770.0, "blendFuncDestination": 771,
        "startParticleSize": 8.0, "startParticleSizeVariance": 2.0,
        "finishParticleSize": -1.0, "finishParticleSizeVariance": 0.0,
        "sourcePositionx": 50.0, "sourcePositiony": 60.0,
        "sourcePositionVariancex": 0.0, "sourcePositionVariancey": 0.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0,
        "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "maxRadius": 12.7, "maxRadiusVariance": 2.0, "minRadius": 3.9,
        "rotatePerSecond": 30.6, "rotatePerSecondVariance": 5.0,
        "particleLifespan": 1.5, "particleLifespanVariance": 0.25,
    }
    entries.update(colours("startColor", (0.2, 0.6, 1.0, 1.0)))
    entries.update(colours("startColorVariance", (0.0, 0.0, 0.0, 0.0)))
    entries.update(colours("finishColor", (0.2, 0.6, 1.0, 0.0)))
    entries.update(colours("finishColorVariance", (0.0, 0.0, 0.0, 0.0)))
    entries.update(extra)
    return entries


def make_default_texture():
    os.makedirs(RESOURCES, exist_ok=True)
    # 250 at the gradient's centre reads 239 in the four middle pixels.
    draw_dot(os.path.join(RESOURCES, "particle-dot.png"), 32, "white", 250)


def make_test_fixtures():
    os.makedirs(os.path.join(FIXTURES, "effects"), exist_ok=True)
    os.makedirs(os.path.join(FIXTURES, "images"), exist_ok=True)
    os.makedirs(os.path.join(FIXTURES, "inner"), exist_ok=True)
    spark = os.path.join(FIXTURES, "spark.png")
    draw_dot(spark, 8, "white", 255)
    draw_square(os.path.join(FIXTURES, "effects", "spark.png"), 4, "red")
    draw_square(os.path.join(FIXTURES, "images", "spark.png"), 2, "blue")
    embedded = os.path.join(FIXTURES, "embedded-source.png")
    draw_square(embedded, 16, "lime")
    png = read(embedded)

    # Both modes, texture beside the list or inside it.
    write_plist(os.path.join(FIXTURES, "gravity.plist"), gravity_list(textureFileName="spark.png"))
    write_plist(os.path.join(FIXTURES, "radius.plist"),
                radius_list(textureFileName="missing.png", textureImageData=embed(png, "zlib")))
    write_plist(os.path.join(FIXTURES, "embedded-gzip.plist"),
                gravity_list(textureFileName="", textureImageData=embed(png, "gzip")))
    # The directory rule: the same list read from two places.
    for where in ("fire.plist", os.path.join("effects", "fire.plist")):
        write_plist(os.path.join(FIXTURES, where), gravity_list(textureFileName="images/spark.png"))
    # A name that climbs out of the directories it is looked up in; the data is used instead.
    write_plist(os.path.join(FIXTURES, "inner", "climbing.plist"),
                gravity_list(textureFileName="../spark.png", textureImageData=embed(png, "gzip")))
    # Embedded data that must fail the list.
    failures = {
        "bad-base64": "@@@@",
        "not-compressed": base64.b64encode(png).decode("ascii"),
        "not-an-image": embed(b"plain text, no image at all\n" * 4, "zlib"),
        "compressed-twice": embed(gzip.compress(png, mtime=0), "gzip"),
    }
    for name, data in failures.items():
        write_plist(os.path.join(FIXTURES, "embedded-%s.plist" % name),
                    gravity_list(textureFileName="", textureImageData=data))
    # What the random model is checked against (tests/particles2d/particle_model.py).
    write_plist(os.path.join(FIXTURES, "model-gravity.plist"),
                gravity_list(rotationIsDir=True, maxParticles=16, textureFileName=""))
    write_plist(os.path.join(FIXTURES, "model-radius.plist"),
                radius_list(maxParticles=16, textureFileName="", minRadiusVariance=1.5))
    os.remove(embedded)


def make_sample():
    """The sample scene's embers: cyan sparks with their image inside the list."""
    os.makedirs(SAMPLE, exist_ok=True)
    dot = os.path.join(SAMPLE, "ember-source.png")
    draw_dot(dot, 16, "white", 255)
    entries = gravity_list(
        maxParticles=60, duration=-1.0, angle=90.0, angleVariance=30.0,
        blendFuncSource=770, blendFuncDestination=1,
        startParticleSize=12.0, startParticleSizeVariance=4.0,
        finishParticleSize=6.0, finishParticleSizeVariance=0.0,
        sourcePositionx=50.0, sourcePositiony=160.0,
        sourcePositionVariancex=10.0, sourcePositionVariancey=5.0,
        rotationStart=0.0, rotationStartVariance=0.0, rotationEnd=0.0, rotationEndVariance=0.0,
        gravityx=0.0, gravityy=0.0, speed=30.0, speedVariance=10.0,
        radialAcceleration=0.0, radialAccelVariance=0.0,
        tangentialAcceleration=0.0, tangentialAccelVariance=0.0,
        particleLifespan=1.0, particleLifespanVariance=0.3, yCoordFlipped=1,
        textureFileName="ember.png", textureImageData=embed(read(dot), "gzip"))
    entries.update(colours("startColor", (0.1, 1.0, 0.85, 1.0)))
    entries.update(colours("startColorVariance", (0.0, 0.0, 0.0, 0.0)))
    entries.update(colours("finishColor", (0.1, 1.0, 0.85, 0.6)))
    entries.update(colours("finishColorVariance", (0.0, 0.0, 0.0, 0.0)))
    write_plist(os.path.join(SAMPLE, "embers.plist"), entries)
    os.remove(dot)


if __name__ == "__main__":
    make_default_texture()
    make_test_fixtures()
    make_sample()
