#!/usr/bin/python3
"""Writes the 3D model fixtures: ".c3b" files of every layout family by the engine's
byte layout, ".c3t" documents, OBJ and MTL files, the textures (ImageMagick), and for
each model file an "<name>.expect.json" with the records the reader must give, which
the tests compare field by field. Also the sample bundle's models and the
benchmark's large skinned model generator (--large N DIR).

Run once by hand after changing a layout; the outputs are committed.
Run from anywhere: /usr/bin/python3 tools/make_model_fixtures.py
Needs: imagemagick.
"""
import json
import math
import os
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "3d", "fixtures")
SAMPLE = os.path.join(ROOT, "samples", "bundle", "models")
CONVERT = "/usr/bin/convert"
# Where the model writers put their files: the fixtures unless a caller switches it.
OUT = [FIXTURES]

IDENTITY = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]

SECTION_NODES, SECTION_ANIMATIONS, SECTION_MATERIALS, SECTION_MESHES, SECTION_SKIN = 2, 3, 16, 34, 36
ATTRIB_SLOT = {"VERTEX_ATTRIB_POSITION": 0, "VERTEX_ATTRIB_COLOR": 1, "VERTEX_ATTRIB_TEX_COORD": 2,
               "VERTEX_ATTRIB_NORMAL": 6, "VERTEX_ATTRIB_BLEND_WEIGHT": 7, "VERTEX_ATTRIB_BLEND_INDEX": 8}
# Usage numbers of the oldest mesh layout: position, colour, tex coord, normal, weight, index.
OLD_USAGE = {0: 0, 1: 1, 2: 2, 6: 3, 7: 4, 8: 5}
GL_NAMES = {"GL_FLOAT": 5126, "GL_UNSIGNED_BYTE": 5121, "REPEAT": 10497, "CLAMP": 33071}
USAGE = {"DIFFUSE": 2, "NORMAL": 7, "TRANSPARENCY": 9, "SPECULAR": 5}


def translation(x, y, z):
    m = list(IDENTITY)
    m[12], m[13], m[14] = float(x), float(y), float(z)
    return m


def f32(x):
    """The value a float32 holds, as the reader will report it."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---- byte writer ----------------------------------------------------------------------

class W:
    def __init__(self):
        self.b = bytearray()

    def u8(self, v):
        self.b += struct.pack("<B", v)

    def u32(self, v):
        self.b += struct.pack("<I", v)

    def f(self, *vs):
        for v in vs:
            self.b += struct.pack("<f", v)

    def s(self, text):
        data = text.encode()
        self.u32(len(data))
        self.b += data

    def m(self, mat):
        self.f(*mat)


def c3b(version, sections):
    """Header, table of contents, then the sections in order. sections: (id, type, bytes)."""
    head = W()
    head.b += b"C3B\0"
    head.u8(version[0])
    head.u8(version[1])
    head.u32(len(sections))
    toc_size = sum(4 + len(sid.encode()) + 8 for sid, _, _ in sections)
    offset = len(head.b) + toc_size
    body = bytearray()
    for sid, stype, data in sections:
        head.s(sid)
        head.u32(stype)
        head.u32(offset + len(body))
        body += data
    return bytes(head.b + body)


# ---- model description ----------------------------------------------------------------

def cube_mesh(half=1.0):
    """24 vertices (position, normal, tex coord), 12 triangles: one part per three faces."""
    faces = [((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
             ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1))]
    vertices = []
    indices = []
    for n, u, v in faces:
        base = len(vertices) // 8
        for (a, b), uv in zip(((-1, -1), (1, -1), (1, 1), (-1, 1)), ((0, 0), (1, 0), (1, 1), (0, 1))):
            p = [half * (n[i] + a * u[i] + b * v[i]) for i in range(3)]
            vertices += p + list(map(float, n)) + [float(uv[0]), float(uv[1])]
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {
        "attributes": [(3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"), (3, "GL_FLOAT", "VERTEX_ATTRIB_NORMAL"),
                       (2, "GL_FLOAT", "VERTEX_ATTRIB_TEX_COORD")],
        "vertices": vertices,
        "parts": [{"id": "cube_front", "indices": indices[:18], "aabb": [-half, -half, -half, half, half, half]},
                  {"id": "cube_back", "indices": indices[18:], "aabb": [-half, -half, -half, half, half, half]}],
    }


def base_model():
    """The textured cube: two parts, two materials, a tree of three nodes, one animation."""
    return {
        "meshes": [cube_mesh()],
        "materials": [
            {"id": "front_mat", "textures": [
                {"id": "front_tex", "path": "textures/red.png", "usage": "DIFFUSE", "wrapS": "REPEAT",
                 "wrapT": "CLAMP"}]},
            {"id": "back_mat", "textures": [
                {"id": "back_tex", "path": "textures/red.png", "usage": "DIFFUSE", "wrapS": "CLAMP",
                 "wrapT": "REPEAT"},
                {"id": "back_spec", "path": "textures/blue.png", "usage": "SPECULAR", "wrapS": "MIRROR",
                 "wrapT": "REPEAT"}]},
        ],
        "nodes": [{"id": "cube", "skeleton": False, "transform": translation(0, 0, 0.5),
                   "parts": [{"meshpartid": "cube_front", "materialid": "front_mat", "bones": []},
                             {"meshpartid": "cube_back", "materialid": "back_mat", "bones": []}],
                   "children": [{"id": "marker", "skeleton": False, "transform": translation(2, 0, 0),
                                 "parts": [], "children": []}]}],
        "animations": [{"id": "spin", "length": 2.0, "bones": [
            {"boneId": "cube", "keys": [
                {"time": 0.0, "rotation": [0, 0, 0, 1], "scale": [1, 1, 1], "translation": [0, 0, 0]},
                {"time": 1.0, "rotation": [0, 0, 1, 0], "translation": [0, 1, 0]}]}]}],
    }


def skinned_model():
    """A bar of two bones, root at the origin and arm one unit up, each vertex bound to one."""
    vertices = []
    for y, bone in ((0.0, 0), (1.0, 0), (1.0, 1), (2.0, 1)):
        for x in (-0.5, 0.5):
            vertices += [x, y, 0.0, 1.0, 0.0, 0.0, 0.0, float(bone), 0.0, 0.0, 0.0]
    indices = [0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6]
    arm_rest = translation(0, 1, 0)
    return {
        "meshes": [{
            "attributes": [(3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"), (4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_WEIGHT"),
                           (4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_INDEX")],
            "vertices": vertices,
            "parts": [{"id": "bar", "indices": indices, "aabb": [-0.5, 0, 0, 0.5, 2, 0]}]}],
        "materials": [{"id": "bar_mat", "textures": []}],
        "nodes": [
            {"id": "root", "skeleton": True, "transform": IDENTITY, "parts": [], "children": [
                {"id": "arm", "skeleton": False, "transform": arm_rest, "parts": [], "children": []}]},
            {"id": "body", "skeleton": False, "transform": translation(0, 0, 0),
             "parts": [{"meshpartid": "bar", "materialid": "bar_mat",
                        "bones": [("root", IDENTITY), ("arm", translation(0, -1, 0))]}],
             "children": []}],
        "skin": {"bones": [("root", IDENTITY), ("arm", translation(0, -1, 0))],
                 "root": ("root", IDENTITY), "links": [("arm", "root", arm_rest)]},
        "animations": [{"id": "wave", "length": 1.0, "bones": [
            {"boneId": "arm", "keys": [{"time": 0.0, "translation": [0, 1, 0]},
                                        {"time": 1.0, "translation": [1, 1, 0]}]}]}],
    }


# ---- binary sections ------------------------------------------------------------------

def mesh_section(model, version):
    w = W()
    if version in ((0, 1), (0, 2)):
        mesh = model["meshes"][0]
        w.u32(len(mesh["attributes"]))
        for size, _, name in mesh["attributes"]:
            w.u32(OLD_USAGE[ATTRIB_SLOT[name]])
            w.u32(size)
        w.u32(len(mesh["vertices"]))
        w.f(*mesh["vertices"])
        indices = [i for part in mesh["parts"] for i in part["indices"]]
        w.u32(len(indices))
        for i in indices:
            w.b += struct.pack("<H", i)
        return bytes(w.b)
    w.u32(len(model["meshes"]))
    for mesh in model["meshes"]:
        w.u32(len(mesh["attributes"]))
        for size, typ, name in mesh["attributes"]:
            w.u32(size)
            w.s(typ)
            w.s(name)
        w.u32(len(mesh["vertices"]))
        w.f(*mesh["vertices"])
        w.u32(len(mesh["parts"]))
        for part in mesh["parts"]:
            w.s(part["id"])
            w.u32(len(part["indices"]))
            for i in part["indices"]:
                w.b += struct.pack("<H", i)
            if version not in ((0, 3), (0, 4), (0, 5)):
                w.f(*part["aabb"])
    return bytes(w.b)


def material_section(model, version):
    w = W()
    if version == (0, 1):
        w.s(model["materials"][0]["textures"][0]["path"])
        return bytes(w.b)
    if version == (0, 2):
        paths = [m["textures"][0]["path"] for m in model["materials"] if m["textures"]]
        w.u32(len(paths) + 1)
        for p in paths:
            w.s(p)
        w.s("")  # ends the list
        w.s("never/read.png")
        return bytes(w.b)
    w.u32(len(model["materials"]))
    for m in model["materials"]:
        w.s(m["id"])
        w.f(*[0.5] * 14)
        w.u32(len(m["textures"]))
        for t in m["textures"]:
            w.s(t["id"])
            w.s(t["path"])
            w.f(0, 0, 1, 1)
            w.s(t["usage"])
            w.s(t["wrapS"])
            w.s(t["wrapT"])
    return bytes(w.b)


def node_record(w, node):
    w.s(node["id"])
    w.u8(1 if node.get("skeleton") else 0)
    w.m(node["transform"])
    w.u32(len(node["parts"]))
    for part in node["parts"]:
        w.s(part["meshpartid"])
        w.s(part["materialid"])
        w.u32(len(part["bones"]))
        for name, ibp in part["bones"]:
            w.s(name)
            w.m(ibp)
        w.u32(1)  # one texture mapping, skipped by the reader
        w.u32(2)
        w.u32(0)
        w.u32(1)
    w.u32(len(node["children"]))
    for child in node["children"]:
        node_record(w, child)


def node_section(model):
    w = W()
    w.u32(len(model["nodes"]))
    for node in model["nodes"]:
        node_record(w, node)
    return bytes(w.b)


def skin_section(model):
    skin = model["skin"]
    w = W()
    w.s("skin")
    w.m(IDENTITY)
    w.u32(len(skin["bones"]))
    for name, ibp in skin["bones"]:
        w.s(name)
        w.m(ibp)
    w.s(skin["root"][0])
    w.m(skin["root"][1])
    w.u32(len(skin["links"]))
    for child, parent, mat in skin["links"]:
        w.s(child)
        w.s(parent)
        w.m(mat)
    return bytes(w.b)


def animation_section(anim, version, count_prefix):
    w = W()
    if count_prefix is not None:
        w.u32(count_prefix)
    w.s(anim["id"])
    w.f(anim["length"])
    w.u32(len(anim["bones"]))
    flagged = version not in ((0, 1), (0, 2), (0, 3))
    for bone in anim["bones"]:
        w.s(bone["boneId"])
        w.u32(len(bone["keys"]))
        for k in bone["keys"]:
            w.f(k["time"])
            if flagged:
                w.u8((1 if "rotation" in k else 0) | (2 if "scale" in k else 0) | (4 if "translation" in k else 0))
                if "rotation" in k:
                    w.f(*k["rotation"])
                if "scale" in k:
                    w.f(*k["scale"])
                if "translation" in k:
                    w.f(*k["translation"])
            else:
                w.f(*k.get("rotation", [0, 0, 0, 1]))
                w.f(*k.get("scale", [1, 1, 1]))
                w.f(*k.get("translation", [0, 0, 0]))
    return bytes(w.b)


def write_c3b(name, model, version, extra_sections=()):
    sections = [("meshes", SECTION_MESHES, mesh_section(model, version)),
                ("materials", SECTION_MATERIALS, material_section(model, version))]
    if version not in ((0, 1), (0, 2)):
        sections.append(("nodes", SECTION_NODES, node_section(model)))
    if "skin" in model:
        sections.append(("skin", SECTION_SKIN, skin_section(model)))
    for anim in model.get("animations", []):
        plain = version in ((0, 1), (0, 2), (0, 3), (0, 4))
        count = 1 if version in ((0, 3), (0, 4)) else None
        sections.append((anim["id"] if plain else anim["id"] + "animation", SECTION_ANIMATIONS,
                         animation_section(anim, version, count)))
    sections += list(extra_sections)
    with open(os.path.join(OUT[0], name), "wb") as f:
        f.write(c3b(version, sections))
    write_expect(name, model, "%d.%d" % version, binary=True)


# ---- text documents -------------------------------------------------------------------

def text_node(node, top):
    out = {"id": node["id"], "transform": node["transform"]}
    if node["parts"]:
        out["parts"] = [{"meshpartid": p["meshpartid"], "materialid": p["materialid"],
                         **({"bones": [{"node": n, "transform": m} for n, m in p["bones"]]} if p["bones"] else {})}
                        for p in node["parts"]]
    if node["children"]:
        out["children"] = [text_node(c, False) for c in node["children"]]
    if top and node.get("skeleton"):
        out["skeleton"] = True
    return out


def text_bone_tree(model, name, mat):
    children = [(c, m) for c, p, m in model["skin"]["links"] if p == name]
    out = {"id": name, "tansform": mat}
    if children:
        out["children"] = [text_bone_tree(model, c, m) for c, m in children]
    return out


def text_animation(anim):
    return {"id": anim["id"], "length": anim["length"], "bones": [
        {"boneId": b["boneId"], "keyframes": [
            {"keytime": k["time"], **{key: k[key] for key in ("translation", "rotation", "scale") if key in k}}
            for k in b["keys"]]} for b in anim["bones"]]}


def write_c3t(name, model, version, mesh_aabb=True):
    doc = {"version": version}
    doc["meshes"] = [{"attributes": [{"size": s, "type": t, "attribute": a} for s, t, a in m["attributes"]],
                      "vertices": m["vertices"],
                      "parts": [{"id": p["id"], "indices": p["indices"], "aabb": p["aabb"]} for p in m["parts"]],
                      **({"aabb": [0, 0, 0, 0, 0, 0]} if mesh_aabb else {})} for m in model["meshes"]]
    doc["materials"] = [{"id": m["id"], **({"textures": [
        {"filename": t["path"], "type": t["usage"], "wrapModeU": t["wrapS"], "wrapModeV": t["wrapT"]}
        for t in m["textures"]]} if m["textures"] else {})} for m in model["materials"]]
    doc["nodes"] = [text_node(n, True) for n in model["nodes"]]
    if "skin" in model:
        skin = model["skin"]
        doc["skin"] = [{"bones": [{"node": n, "bindshape": m} for n, m in skin["bones"]]},
                       text_bone_tree(model, skin["root"][0], skin["root"][1])]
    doc["animations"] = [text_animation(a) for a in model.get("animations", [])]
    with open(os.path.join(OUT[0], name), "w") as f:
        json.dump(doc, f, indent=1)
    write_expect(name, model, version, binary=False, mesh_aabb=mesh_aabb)


def write_c3t_oldest(name, model, version_value, label):
    """The "1.2" and "0.2" layouts: one mesh from "mesh", materials from "material"."""
    mesh = model["meshes"][0]
    indices = [i for p in mesh["parts"] for i in p["indices"]]
    doc = {"version": version_value,
           "mesh": [{"attributes": [{"size": s, "type": t, "attribute": a} for s, t, a in mesh["attributes"]],
                     "body": [{"vertexsize": len(mesh["vertices"]), "vertices": mesh["vertices"],
                               "indexnum": len(indices), "indices": indices}]}]}
    if label == "1.2":
        doc["material"] = [{"base": [{"filename": model["materials"][0]["textures"][0]["path"]}]}]
    else:
        doc["material"] = [{"textures": m["textures"][0]["path"]} for m in model["materials"] if m["textures"]]
    skin = model["skin"]
    doc["skin"] = [{"bones": [{"node": n, "bindshape": m} for n, m in skin["bones"]]},
                   text_bone_tree(model, skin["root"][0], skin["root"][1])]
    doc["animation"] = [text_animation(a) for a in model.get("animations", [])]
    with open(os.path.join(OUT[0], name), "w") as f:
        json.dump(doc, f, indent=1)
    write_expect(name, model, label, binary=False)


# ---- expectations ---------------------------------------------------------------------

def computed_aabb(mesh, indices):
    stride = sum(s for s, _, _ in mesh["attributes"])
    pts = [mesh["vertices"][stride * i: stride * i + 3] for i in indices]
    return [min(p[0] for p in pts), min(p[1] for p in pts), min(p[2] for p in pts),
            max(p[0] for p in pts), max(p[1] for p in pts), max(p[2] for p in pts)]


def expect_nodes_from_skin(model):
    skin = model["skin"]
    names = [n for n, _ in skin["bones"]]
    transforms = {n: list(IDENTITY) for n in names}
    transforms[skin["root"][0]] = skin["root"][1]
    for child, _, mat in skin["links"]:
        transforms[child] = mat

    def tree(name):
        return {"id": name, "transform": transforms[name], "parts": [],
                "children": [tree(c) for c, p, _ in skin["links"] if p == name]}
    return {"skeleton": [tree(skin["root"][0])],
            "nodes": [{"id": "", "transform": IDENTITY, "children": [],
                       "parts": [{"meshpartid": "", "materialid": "", "bones": names,
                                  "inverseBindPoses": [m for _, m in skin["bones"]]}]}]}


def write_expect(name, model, version, binary, mesh_aabb=True):
    oldest = version in ("0.1", "0.2", "1.2")
    identity_family = version in ("0.1", "0.2", "0.3", "0.4", "0.5", "0.6")
    folder = ""  # fixtures are loaded by bare name through the search path
    meshes = []
    for m in model["meshes"][:1] if oldest else model["meshes"]:
        stride = sum(s for s, _, _ in m["attributes"])
        attrs = [{"size": s, "type": GL_NAMES.get(t, 0) if not oldest or not binary else 5126,
                  "vertexAttrib": ATTRIB_SLOT.get(a, -1), "attribSizeBytes": 4 * s} for s, t, a in m["attributes"]]
        if oldest:
            indices = [i for p in m["parts"] for i in p["indices"]]
            parts = [{"id": None, "indices": indices, "aabb": computed_aabb(m, indices)}]
        else:
            computed = version in ("0.3", "0.4", "0.5") if binary else not mesh_aabb
            parts = [{"id": p["id"], "indices": p["indices"],
                      "aabb": computed_aabb(m, p["indices"]) if computed else p["aabb"]} for p in m["parts"]]
        meshes.append({"attributes": attrs, "vertexCount": len(m["vertices"]) // stride,
                       "vertices": [f32(v) for v in m["vertices"]], "parts": parts})
    if oldest:
        textures = [m["textures"][0] for m in model["materials"] if m["textures"]]
        if version == "0.2" and not binary:
            materials = [{"id": "", "textures": [{"filename": folder + t["path"], "usage": 2, "wrapS": 10497,
                                                  "wrapT": 10497} for t in textures]}]
        else:
            chosen = textures[:1] if version in ("0.1", "1.2") else textures
            materials = [{"id": "", "textures": [{"filename": folder + t["path"], "usage": 2, "wrapS": 10497,
                                                  "wrapT": 10497}]} for t in chosen]
        nodes = expect_nodes_from_skin(model)
    else:
        materials = [{"id": m["id"], "textures": [
            {"filename": folder + t["path"], "usage": USAGE.get(t["usage"], 0), "wrapS": GL_NAMES.get(t["wrapS"], 0),
             "wrapT": GL_NAMES.get(t["wrapT"], 0)} for t in m["textures"]]} for m in model["materials"]]
        single = len(model["nodes"]) == 1

        def node(n):
            skinned = any(p["bones"] for p in n["parts"])
            keep_identity = identity_family and (skinned or single)
            return {"id": n["id"], "transform": IDENTITY if keep_identity else n["transform"],
                    "parts": [{"meshpartid": p["meshpartid"], "materialid": p["materialid"],
                               "bones": [b for b, _ in p["bones"]], "inverseBindPoses": [m for _, m in p["bones"]]}
                              for p in n["parts"]],
                    "children": [node(c) for c in n["children"]]}
        nodes = {"skeleton": [node(n) for n in model["nodes"] if n.get("skeleton")],
                 "nodes": [node(n) for n in model["nodes"] if not n.get("skeleton")]}
    expect = {"version": version, "meshes": meshes, "materials": materials, "nodes": nodes}
    if model.get("animations"):
        a = model["animations"][0]
        expect["animation"] = {"id": a["id"], "length": a["length"], "bones": {
            b["boneId"]: {key: [[k["time"]] + k[key] for k in b["keys"] if key in k]
                          for key in ("translation", "rotation", "scale")}
            for b in a["bones"]}}
        if binary and version in ("0.1", "0.2", "0.3"):
            # All three parts are always present in the oldest animation layouts.
            defaults = {"rotation": [0, 0, 0, 1], "scale": [1, 1, 1], "translation": [0, 0, 0]}
            expect["animation"]["bones"] = {b["boneId"]: {key: [[k["time"]] + k.get(key, defaults[key])
                                                                for k in b["keys"]]
                                                          for key in defaults} for b in a["bones"]}
    with open(os.path.join(OUT[0], name + ".expect.json"), "w") as f:
        json.dump(expect, f, indent=1)


# ---- OBJ ------------------------------------------------------------------------------

OBJ_TWO_SHAPES = """# two quads side by side, z = 0, facing +z
mtllib two_shapes.mtl
v -1 -1 0
v 0 -1 0
v 0 1 0
v -1 1 0
v 0 -1 0
v 1 -1 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
o left
usemtl blue
f 1/1/1 2/2/1 3/3/1
usemtl red
f 1/1/1 3/3/1 4/4/1
o right
usemtl blue
f 5/1/1 6/2/1 7/3/1 8/4/1
"""

MTL_TWO_SHAPES = """newmtl red
Kd 1 1 1
map_Kd textures/red.png

newmtl blue
Kd 1 1 1
map_Kd textures/blue.png
"""

OBJ_PLAIN = """# one triangle, positions only
v 0 0 0
v 1 0 0
v 0 1 0
f 1 2 3
"""

OBJ_MISSING_MTL = """mtllib nowhere.mtl
v 0 0 0
v 1 0 0
v 0 1 0
usemtl red
f 1 2 3
"""


def write_minimal():
    """The smallest "0.1" file: one triangle of positions and one texture path. Its bytes
    are decoded by hand in tests/3d/fixtures/minimal_v0_1.hex."""
    mesh = W()
    mesh.u32(1)
    mesh.u32(0)  # usage: position
    mesh.u32(3)
    mesh.u32(9)
    mesh.f(0, 0, 0, 1, 0, 0, 0, 1, 0)
    mesh.u32(3)
    mesh.b += struct.pack("<3H", 0, 1, 2)
    mat = W()
    mat.s("m.png")
    with open(os.path.join(FIXTURES, "minimal_v0_1.c3b"), "wb") as f:
        f.write(c3b((0, 1), [("mesh", SECTION_MESHES, bytes(mesh.b)), ("mat", SECTION_MATERIALS, bytes(mat.b))]))


def write_text(path, text):
    with open(path, "w") as f:
        f.write(text)


def texture(path, colour):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([CONVERT, "-size", "4x4", "xc:" + colour, "-strip", "PNG32:" + path], check=True)


def large_model(count, folder):
    """A skinned grid of about `count` vertices in all three formats, for the benchmark."""
    side = max(2, int(math.sqrt(count)))
    vertices = []
    for j in range(side):
        for i in range(side):
            bone = 0 if j < side // 2 else 1
            vertices += [i * 0.1, j * 0.1, 0.0, 0.0, 0.0, 1.0, i / side, j / side,
                         1.0, 0.0, 0.0, 0.0, float(bone), 0.0, 0.0, 0.0]
    parts = []
    indices = []
    for j in range(side - 1):
        for i in range(side - 1):
            a = j * side + i
            indices += [a, a + 1, a + side + 1, a, a + side + 1, a + side]
    # 16-bit indices: the grid is cut into parts of whole rows below 65,536 vertices.
    parts.append({"id": "grid", "indices": indices, "aabb": [0, 0, 0, side * 0.1, side * 0.1, 0]})
    model = skinned_model()
    model["meshes"] = [{"attributes": [(3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"),
                                       (3, "GL_FLOAT", "VERTEX_ATTRIB_NORMAL"),
                                       (2, "GL_FLOAT", "VERTEX_ATTRIB_TEX_COORD"),
                                       (4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_WEIGHT"),
                                       (4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_INDEX")],
                        "vertices": vertices, "parts": parts}]
    model["nodes"][1]["parts"][0]["meshpartid"] = "grid"
    OUT[0] = folder
    write_c3b("large.c3b", model, (0, 7))
    write_c3t("large.c3t", model, "0.7")
    OUT[0] = FIXTURES
    lines = ["v %g %g %g" % tuple(vertices[k:k + 3]) for k in range(0, len(vertices), 16)]
    lines += ["vn 0 0 1"]
    lines += ["vt %g %g" % tuple(vertices[k + 6:k + 8]) for k in range(0, len(vertices), 16)]
    for t in range(0, len(indices), 3):
        a, b, c = (x + 1 for x in indices[t:t + 3])
        lines.append("f %d/%d/1 %d/%d/1 %d/%d/1" % (a, a, b, b, c, c))
    write_text(os.path.join(folder, "large.obj"), "\n".join(lines) + "\n")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--large":
        large_model(int(sys.argv[2]), sys.argv[3])
        return
    os.makedirs(FIXTURES, exist_ok=True)
    texture(os.path.join(FIXTURES, "textures", "red.png"), "#ff0000")
    texture(os.path.join(FIXTURES, "textures", "blue.png"), "#0000ff")

    base = base_model()
    skinned = skinned_model()
    # The oldest layouts take their nodes from a skin.
    base_skinned = dict(base, skin=skinned["skin"])
    write_c3b("base_v0_1.c3b", base_skinned, (0, 1))
    write_c3b("base_v0_2.c3b", base_skinned, (0, 2))
    write_c3b("base_v0_3.c3b", base, (0, 3))
    write_c3b("base_v0_5.c3b", base, (0, 5))
    write_c3b("base_v0_6.c3b", base, (0, 6))
    # A second mesh section after the first: never read.
    write_c3b("base_v0_7.c3b", base, (0, 7),
              extra_sections=[("other_meshes", SECTION_MESHES, struct.pack("<I", 0))])
    write_c3b("skinned.c3b", skinned, (0, 7))
    write_c3t("base.c3t", base, "0.7")
    write_c3t("base_v0_3.c3t", base, "0.3", mesh_aabb=False)
    write_c3t("skinned.c3t", skinned, "0.7")
    write_c3t_oldest("oldest.c3t", base_skinned, [0, 1], "1.2")
    write_c3t_oldest("old_v0_2.c3t", base_skinned, "0.2", "0.2")

    write_minimal()
    write_text(os.path.join(FIXTURES, "two_shapes.obj"), OBJ_TWO_SHAPES)
    write_text(os.path.join(FIXTURES, "two_shapes.mtl"), MTL_TWO_SHAPES)
    write_text(os.path.join(FIXTURES, "plain.obj"), OBJ_PLAIN)
    write_text(os.path.join(FIXTURES, "missing_mtl.obj"), OBJ_MISSING_MTL)

    # The sample bundle: the textured cube and the two-texture OBJ.
    os.makedirs(SAMPLE, exist_ok=True)
    texture(os.path.join(SAMPLE, "textures", "red.png"), "#ff0000")
    texture(os.path.join(SAMPLE, "textures", "blue.png"), "#0000ff")
    OUT[0] = SAMPLE
    write_c3b("cube.c3b", base, (0, 7))
    OUT[0] = FIXTURES
    os.remove(os.path.join(SAMPLE, "cube.c3b.expect.json"))
    write_text(os.path.join(SAMPLE, "quads.obj"), OBJ_TWO_SHAPES.replace("two_shapes.mtl", "quads.mtl"))
    write_text(os.path.join(SAMPLE, "quads.mtl"), MTL_TWO_SHAPES)


if __name__ == "__main__":
    main()
