#!/usr/bin/python3
"""Writes the animation, terrain and skybox fixtures: "walk.c3t" (the skinned bar with
three animations, by hand), and with ImageMagick: height maps (exact pixel
values written as plain PGM/PPM files, then converted), detail, alpha and light maps, and
the six skybox faces. The height pattern is the one tests/3d/terrain_model.py computes.

Run once by hand after a change; the outputs are committed.
Run from anywhere: /usr/bin/python3 tools/make_terrain_fixtures.py
Needs: imagemagick.
"""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "3d", "fixtures", "terrain")
CONVERT = "/usr/bin/convert"
sys.path.insert(0, os.path.join(ROOT, "tests", "3d"))
import terrain_model  # noqa: E402


def run(*args):
    subprocess.run([CONVERT, *args], check=True)


def pattern_map(name, width, height, kind):
    """The model's pattern as grey ("gray") or as the same grey in RGBA ("rgba")."""
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "map.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height))
            for y in range(height):
                f.write(bytes(v for x in range(width) for v in [terrain_model.pattern(x, y)] * 3))
        out = os.path.join(OUT, name)
        if kind == "gray":
            run(ppm, "-colorspace", "Gray", "-define", "png:color-type=0", "-depth", "8", out)
        else:
            run(ppm, "-alpha", "on", "-define", "png:color-type=6", "-depth", "8", "PNG32:" + out)


def walk_model():
    """The skinned bar of skinned.c3t with animations to cross-fade: "wave" moves the arm
    along x, "lift" along y, and "bad" carries keys out of order on the arm."""
    src = os.path.join(ROOT, "tests", "3d", "fixtures", "skinned.c3t")
    with open(src) as f:
        doc = json.load(f)

    def arm(keys):
        return [{"boneId": "arm", "keyframes": keys}]

    doc["animations"] = [
        {"id": "wave", "length": 1.0, "bones": arm([
            {"keytime": 0.0, "translation": [0, 1, 0]}, {"keytime": 1.0, "translation": [1, 1, 0]}])},
        {"id": "lift", "length": 2.0, "bones": arm([
            {"keytime": 0.0, "translation": [0, 1, 0]}, {"keytime": 0.5, "translation": [0, 3, 0]},
            {"keytime": 1.0, "translation": [0, 1, 0]}])},
        {"id": "bad", "length": 1.0, "bones": arm([
            {"keytime": 0.6, "translation": [0, 1, 0]}, {"keytime": 0.2, "translation": [5, 1, 0]},
            {"keytime": 0.9, "translation": [9, 1, 0]}]) + [{"boneId": "root", "keyframes": [
                {"keytime": 0.0, "scale": [1, 1, 1]}, {"keytime": 1.0, "scale": [2, 2, 2]}]}]},
    ]
    with open(os.path.join(ROOT, "tests", "3d", "fixtures", "walk.c3t"), "w") as f:
        json.dump(doc, f, indent=1)


def main():
    os.makedirs(OUT, exist_ok=True)
    walk_model()
    sample_world()
    pattern_map("pattern_129.png", 129, 129, "gray")
    pattern_map("pattern_129_rgba.png", 129, 129, "rgba")
    pattern_map("pattern_64.png", 64, 64, "gray")
    pattern_map("pattern_17x9.png", 17, 9, "gray")
    # Sizes the rule refuses: one side 2^n, the other 2^n + 1.
    run("-size", "128x129", "xc:gray50", "-define", "png:color-type=0", os.path.join(OUT, "bad_128x129.png"))
    # 257 rows of 1-pixel chunks: more chunks than the grid holds.
    run("-size", "257x257", "xc:gray50", "-define", "png:color-type=0", os.path.join(OUT, "big_257.png"))
    # A plain gradient, the smooth kind of map the sample uses.
    run("-size", "129x129", "gradient:", "-define", "png:color-type=0", "-depth", "8",
        os.path.join(OUT, "gradient_129.png"))
    # Flat at height 0 (grey 128 is 0.0039 x map height above the middle).
    run("-size", "33x33", "xc:rgb(128,128,128)", "-define", "png:color-type=0", "-depth", "8",
        os.path.join(OUT, "flat_33.png"))
    # Detail textures (powers of two, for mipmaps) and the maps over them.
    for colour, spec in (("red", "rgb(255,0,0)"), ("green", "rgb(0,255,0)"), ("blue", "rgb(0,0,255)"),
                         ("white", "rgb(255,255,255)")):
        run("-size", "16x16", "xc:" + spec, "PNG24:" + os.path.join(OUT, "detail_%s.png" % colour))
    # Alpha map: r, g, b select detail 0 to 2; alpha 255 keeps detail 3 out.
    run("-size", "16x16", "xc:rgba(0,255,0,1.0)", "PNG32:" + os.path.join(OUT, "alpha_green.png"))
    run("-size", "16x16", "xc:rgb(128,128,128)", "PNG24:" + os.path.join(OUT, "light_half.png"))
    # Skybox faces +x, -x, +y, -y, +z, -z.
    faces = {"px": "rgb(255,0,0)", "nx": "rgb(0,255,255)", "py": "rgb(0,255,0)", "ny": "rgb(255,0,255)",
             "pz": "rgb(0,0,255)", "nz": "rgb(255,255,0)"}
    for face, spec in faces.items():
        run("-size", "8x8", "xc:" + spec, "PNG24:" + os.path.join(OUT, "sky_%s.png" % face))


def sample_world():
    """The sample bundle's 3D world: a purple sky (half of it shows under a grey node
    colour), a gently sloping ground with a green detail texture, and the walking bar."""
    world = os.path.join(ROOT, "samples", "bundle", "world")
    os.makedirs(world, exist_ok=True)
    run("-size", "8x8", "xc:rgb(192,48,240)", "PNG24:" + os.path.join(world, "sky.png"))
    run("-size", "16x16", "xc:rgb(40,160,60)", "PNG24:" + os.path.join(world, "ground.png"))
    run("-size", "65x65", "gradient:gray48-gray52", "-define", "png:color-type=0", "-depth", "8",
        os.path.join(world, "heights.png"))
    with open(os.path.join(ROOT, "tests", "3d", "fixtures", "walk.c3t")) as f:
        walker = f.read()
    with open(os.path.join(world, "walker.c3t"), "w") as f:
        f.write(walker)


def bench_model(folder, bones=30, keys=10):
    """A bar skinned to a chain of `bones` bones with two animations ("walk" and "run")
    of `keys` translation and rotation keys per bone, for benchmarks/bench_animate3d.cpp."""
    import math
    names = ["b%d" % i for i in range(bones)]
    ident = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]

    def up(y):
        return [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, y, 0, 1.0]

    vertices, indices = [], []
    for i in range(bones + 1):
        for x in (-0.5, 0.5):
            b = min(i, bones - 1)
            vertices += [x, i * 0.1, 0.0, 1.0, 0, 0, 0, float(b), 0, 0, 0]
    for i in range(bones):
        a = 2 * i
        indices += [a, a + 1, a + 3, a, a + 3, a + 2]
    chain = None
    for i in reversed(range(bones)):
        node = {"id": names[i], "transform": up(0.1 if i else 0.0)}
        if chain is not None:
            node["children"] = [chain]
        chain = node
    chain["skeleton"] = True

    def animation(name, speed):
        out = []
        for n in names:
            frames = []
            for k in range(keys):
                t = k / (keys - 1)
                angle = math.sin(t * math.pi * 2 * speed) * 0.2
                frames.append({"keytime": t, "translation": [0, 0.1, 0],
                               "rotation": [0, 0, math.sin(angle / 2), math.cos(angle / 2)]})
            out.append({"boneId": n, "keyframes": frames})
        return {"id": name, "length": 1.0, "bones": out}

    doc = {"version": "0.7",
           "meshes": [{"attributes": [
               {"size": 3, "type": "GL_FLOAT", "attribute": "VERTEX_ATTRIB_POSITION"},
               {"size": 4, "type": "GL_FLOAT", "attribute": "VERTEX_ATTRIB_BLEND_WEIGHT"},
               {"size": 4, "type": "GL_FLOAT", "attribute": "VERTEX_ATTRIB_BLEND_INDEX"}],
               "vertices": vertices,
               "parts": [{"id": "bar", "indices": indices, "aabb": [-0.5, 0, 0, 0.5, bones * 0.1, 0]}],
               "aabb": [0, 0, 0, 0, 0, 0]}],
           "materials": [{"id": "bar_mat"}],
           "nodes": [chain, {"id": "body", "transform": ident, "parts": [{
               "meshpartid": "bar", "materialid": "bar_mat",
               "bones": [{"node": n, "transform": up(-0.1 * i)} for i, n in enumerate(names)]}]}],
           "animations": [animation("walk", 1), animation("run", 2)]}
    with open(os.path.join(folder, "bones30.c3t"), "w") as f:
        json.dump(doc, f)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        bench_model(sys.argv[2])
        sys.exit(0)
    main()
