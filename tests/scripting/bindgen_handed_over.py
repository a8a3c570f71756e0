#!/usr/bin/python3
"""The binding generator's [handed_over] list: listed results are pushed as the script's (or
Lua's), and the generator stops on an entry that binds nothing and on a result its caller owns
that the list leaves out.

Usage: bindgen_handed_over.py <repository root>
Runs tools/bindgen/bindgen.py on a small module of real engine classes, once per case."""

import os
import subprocess
import sys
import tempfile

ROOT = sys.argv[1]
BINDGEN = os.path.join(ROOT, "tools", "bindgen", "bindgen.py")

MODULE = """[module]
name = ts
prefix = tessera
entry = register_handed_over_probe
files = 1

[classes]
Ref = tessera/core/TSRef.h
Image = tessera/platform/TSImage.h
RenderTexture = tessera/scene2d/TSRenderTexture.h
Properties = tessera/platform/TSProperties.h
HandedOverProbe = tests/scripting/fixtures/bindgen/HandedOverProbe.h
"""

LISTED = ["RenderTexture = newImage", "Properties = clone", "HandedOverProbe = newCopy"]

# (case, [handed_over] lines, exit status, texts the output must hold, texts it must not)
CASES = [
    ("all listed", LISTED, 0,
     ["luaconv_push_handed_object(L, const_cast<tessera::Ref*>(static_cast<const tessera::Ref*>(self->newImage()))",
      "luaconv_push_handed_plain_object(L, const_cast<void*>(static_cast<const void*>(self->clone()))",
      "luaconv_push_handed_object(L, const_cast<tessera::Ref*>(static_cast<const tessera::Ref*>(self->newCopy()))",
      "luaconv_push_object(L, const_cast<tessera::Ref*>(static_cast<const tessera::Ref*>(self->newShared()))"], []),
    ("a new... method left out", LISTED[:2], 1,
     ["ts.HandedOverProbe:newCopy returns an object its caller owns"], ["newShared"]),
    ("a method whose comment says the caller owns it left out", [LISTED[0], LISTED[2]], 1,
     ["ts.Properties:clone returns an object its caller owns"], []),
    ("an entry naming no method", ["RenderTexture = newImage newPicture"] + LISTED[1:], 1,
     ["[handed_over] ts.RenderTexture newPicture names no bound method with an object result"], []),
    ("an entry naming a method without an object result", ["RenderTexture = newImage saveToFile"] + LISTED[1:], 1,
     ["[handed_over] ts.RenderTexture saveToFile names no bound method with an object result"], []),
]


def run(lines):
    with tempfile.TemporaryDirectory() as work:
        config = os.path.join(work, "probe.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(MODULE + "\n[handed_over]\n" + "".join(line + "\n" for line in lines))
        out = os.path.join(work, "out")
        done = subprocess.run([sys.executable, BINDGEN, "--config", config, "--root", ROOT, "--out", out],
                              capture_output=True, text=True)
        text = done.stderr
        generated = os.path.join(out, "lua_ts_auto_0.cpp")
        if os.path.exists(generated):
            with open(generated, encoding="utf-8") as f:
                text += f.read()
        return done.returncode, text


def main():
    failures = 0
    for name, lines, status, texts, absent in CASES:
        code, text = run(lines)
        problems = []
        if (code == 0) != (status == 0):
            problems.append("exit status %d" % code)
        problems += ["no %r" % t for t in texts if t not in text]
        problems += ["%r" % t for t in absent if t in text.split("// Generated")[0]]
        if problems:
            failures += 1
            print("FAIL %s: %s\n%s" % (name, "; ".join(problems), text[-2000:]))
        else:
            print("ok   %s" % name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
