"""C++ text of the generated bindings: one wrapper per method name (overloads by
count and type inside it), `new` on concrete reference-counted classes, and one
registration function per class."""

import os
import re

WRONG_COUNT = '"%s has wrong number of arguments: %d, was expecting %d \\n"'


def type_text(t):
    return t.spelling


class Emitter:
    def __init__(self, module, prefix, types, skip, root, rename=None, output=None, includes=(), values=(),
                 fields=(), members=None, nil_ok=None, handed_over=None, classes=None):
        self.root = root
        self.includes = list(includes)
        self.module = module
        self.prefix = prefix  # namespace of the module's entry function
        self.types = types
        self.skip = skip
        self.rename = rename or {}
        self.output = output or module
        self.values = set(values)
        # Reference-counted records whose public fields read and write from Lua too.
        self.fields = set(fields)
        # Lua class name -> methods whose plain result lives inside the object and dies with it.
        self.members = members or {}
        # Full Lua class name -> {"method:parameter"} whose object may be nil; and every known
        # class by full Lua name, to find the entries of a class's bases.
        self.nil_ok = nil_ok or {}
        self.classes = classes or {}
        self.nil_ok_used = set()  # (full Lua class name, "method:parameter") that matched a parameter
        # Full Lua class name -> {method} whose result the caller owns; the entries that named a
        # bound method with an object result; and bound methods that look handed over but are
        # not listed.
        self.handed_over = handed_over or {}
        self.handed_over_used = set()
        self.handed_over_missing = []
        # Full Lua class name -> {Lua method name: (static, [(required, [argument kinds])])}.
        self.signatures = {}

    def lua_method(self, info, name):
        return self.rename.get(info.lua_name, {}).get(name, name)

    def takes_nil(self, info, m, param):
        """Nil passes for this object parameter: its default is null, or [nil_ok] lists it
        for the class or one of its bases."""
        if param.spelling in m.null_defaults:
            return True
        key = "%s:%s" % (m.name, param.spelling)
        seen = set()
        while info is not None and info.full_lua not in seen:
            seen.add(info.full_lua)
            if key in self.nil_ok.get(info.full_lua, ()):
                self.nil_ok_used.add((info.full_lua, key))
                return True
            info = self.classes.get(info.base)
        return False

    def listed_handed_over(self, info, name):
        """The full Lua name of the class (this one or a base) whose [handed_over] entry lists
        the method, or None."""
        seen = set()
        while info is not None and info.full_lua not in seen:
            seen.add(info.full_lua)
            if name in self.handed_over.get(info.full_lua, ()):
                return info.full_lua
            info = self.classes.get(info.base)
        return None

    # Names and comments that say the caller owns a result: `new...` methods, and comments
    # such as "the caller owns the image" or "with one more reference".
    OWNED_NAME = re.compile(r"^new[A-Z_]")
    OWNED_COMMENT = re.compile(r"caller owns|owned by the caller|one more reference", re.IGNORECASE)

    def looks_handed_over(self, m):
        comment = m.cursor.raw_comment or ""
        if self.OWNED_COMMENT.search(comment):
            return True
        return bool(self.OWNED_NAME.match(m.name)) and "autoreleased" not in comment

    def fname(self, info, method):
        return "lua_%s_%s_%s" % (self.module, info.lua_name, method)

    # One (method, argument count) pair that the wrapper tries in order.
    def candidate(self, info, m, count, convs, push, fname):
        out = []
        out.append("    if (argc == %d) {" % count)
        out.append("        bool ok = true;")
        names = []
        for i in range(count):
            v = "arg%d" % i
            names.append(convs[i].expr % v)
            out.append("        " + (convs[i].decl % v) + ";")
            out.append("        ok = ok && " + convs[i].read % {"L": "L", "i": str(i + 2), "v": v,
                                                                   "f": '"%s"' % fname} + ";")
        out.append("        if (ok) {")
        if m.is_static:
            target = "%s::%s" % (info.native, m.name)
        elif m.owner:
            target = "static_cast<%s*>(self)->%s" % (m.owner, m.name)
        else:
            target = "self->%s" % m.name
        call = "%s(%s)" % (target, ", ".join(names))
        if push == "":
            out.append("            %s;" % call)
            out.append("            lua_settop(L, 1);")
        else:
            out.append("            " + (push % call))
        out.append("            return 1;")
        out.append("        }")
        out.append("    }")
        return out

    def wrapper(self, info, name, methods, report):
        fname = self.fname(info, name)
        usable = []
        members_pushed = False
        for m in methods:
            if m.cursor.type.is_function_variadic():
                report.append("%s:%s: variadic, left to hand-written code" % (info.full_lua, name))
                continue
            convs = [self.types.arg(a.type, nil_ok=self.takes_nil(info, m, a)) for a in m.args]
            # Trailing defaulted parameters without a conversion (out-pointers such as a
            # distance) are left to their defaults.
            while convs and convs[-1] is None and len(convs) > m.required:
                convs.pop()
            if len(convs) < len(m.args):
                m.args = m.args[:len(convs)]
            member = name in self.members.get(info.lua_name, ()) and not m.is_static
            listed = self.listed_handed_over(info, name)
            push = self.types.result(m.result, owner="self" if member else None, handed_over=listed is not None)
            if push is not None and "luaconv_push_member_object" in push:
                members_pushed = True
            bad = [type_text(a.type) for a, c in zip(m.args, convs) if c is None]
            if push is None:
                bad.append("result " + type_text(m.result))
            if bad:
                report.append("%s:%s(%s): no conversion for %s" % (
                    info.full_lua, name, ", ".join(type_text(a.type) for a in m.args), "; ".join(bad)))
                continue
            if "_handed_" in push:
                self.handed_over_used.add((listed, name))
            elif listed is None and "luaconv_push_" in push and "object(" in push and self.looks_handed_over(m):
                self.handed_over_missing.append("%s:%s returns an object its caller owns" % (info.full_lua, name))
            usable.append((m, convs, push))
        if name in self.members.get(info.lua_name, ()) and not members_pushed:
            report.append("%s:%s: listed as a member, but no result is a plain object" % (info.full_lua, name))
        if not usable:
            return None
        statics = {m.is_static for m, _, _ in usable}
        if len(statics) > 1:
            report.append("%s:%s: static and member overloads mixed; static ones left out" % (info.full_lua, name))
            usable = [u for u in usable if not u[0].is_static]
        is_static = usable[0][0].is_static
        self.signatures.setdefault(info.full_lua, {})[self.lua_method(info, name)] = (
            is_static, [(m.required, [c.kind for c in convs[:len(m.args)]]) for m, convs, _ in usable])
        lines = ["int %s(lua_State* L) {" % fname, "    const int argc = lua_gettop(L) - 1;"]
        if not is_static:
            lines.append("    auto* self = static_cast<%s*>(luaconv_self(L, \"%s\", \"%s\"));"
                         % (info.native, info.full_lua, fname))
        # The first object argument refused as nil, for the error when no overload takes the call.
        missing = any(c.missing for _, convs, _ in usable for c in convs)
        if missing:
            lines.append("    luaconv_missing_object missing_;")
        counts = []
        for count in range(0, max(len(m.args) for m, _, _ in usable) + 1):
            for m, convs, push in usable:
                if m.required <= count <= len(m.args):
                    lines += self.candidate(info, m, count, convs, push, fname)
                    counts.append(count)
        expected = len(usable[0][0].args)
        lines.append("    switch (argc) {")
        for c in sorted(set(counts)):
            lines.append("    case %d:" % c)
        if missing:
            lines.append('        if (missing_.index != 0) return luaconv_missing_object_error(L, "%s", missing_);' % fname)
        lines.append('        tolua_error(L, "invalid arguments in function \'%s\'", nullptr);' % fname)
        lines.append("        return 0;")
        lines.append("    default:")
        lines.append('        return luaL_error(L, %s, "%s:%s", argc, %d);' % (
            WRONG_COUNT, info.full_lua, self.lua_method(info, name), expected))
        lines.append("    }")
        lines.append("}")
        return fname, "\n".join(lines) + "\n"

    def constructor(self, info):
        fname = "lua_%s_%s_constructor" % (self.module, info.lua_name)
        native = info.native
        prefix = ""
        if info.default_ctor == "protected":
            # Two-phase classes keep their constructor protected; a bare subclass
            # reaches it. Pushes fall back to the class's own Lua type.
            native = "New%s" % info.lua_name
            prefix = "struct %s final : %s {};\n" % (native, info.native)
        text = prefix + """int %(f)s(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return luaL_error(L, %(w)s, "%(lua)s:%(cls)s", argc, 0);
    }
    auto* object = new %(native)s();
    object->autorelease();
    luaconv_push_object(L, object, "%(lua)s");
    return 1;
}
""" % {"f": fname, "w": WRONG_COUNT, "lua": info.full_lua, "cls": info.lua_name, "native": native}
        return fname, text

    def plain_constructor(self, info):
        """`new` of a class that is not reference counted: Lua owns the object."""
        fname = "lua_%s_%s_constructor" % (self.module, info.lua_name)
        text = """int %(f)s(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return luaL_error(L, %(w)s, "%(lua)s:%(cls)s", argc, 0);
    }
    tolua_pushusertype(L, new %(native)s(), "%(lua)s");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}
""" % {"f": fname, "w": WRONG_COUNT, "lua": info.full_lua, "cls": info.lua_name, "native": info.native}
        return fname, text

    def collector(self, info):
        """Deletes a Lua-owned object of a class that is not reference counted; what
        scripts were given of its members goes with it."""
        fname = "lua_%s_%s_collect" % (self.module, info.lua_name)
        text = """int %(f)s(lua_State* L) {
    auto* object = static_cast<%(native)s*>(luaconv_collected_object(L, "%(f)s"));
    luaconv_forget_plain_object(L, object);
    delete object;
    return 0;
}
""" % {"f": fname, "native": info.native}
        return fname, text

    def field_accessors(self, info, field, report):
        """Getter and setter of one public data member, or None without conversions."""
        conv = self.types.arg(field.type)
        push = self.types.result(field.type)
        if conv is None or not push:
            report.append("%s.%s: field of type %s left out" % (info.full_lua, field.spelling, field.type.spelling))
            return None
        get = "lua_%s_%s_get_%s" % (self.module, info.lua_name, field.spelling)
        put = "lua_%s_%s_set_%s" % (self.module, info.lua_name, field.spelling)
        # Scripts reach the accessors themselves in the class table (C[".get"].x): the object
        # is checked as a method's is.
        self_ = "static_cast<%s*>(luaconv_self_checked(L, \"%s\", \"%%s\"))" % (info.native, info.full_lua)
        value = "self->%s" % field.spelling
        lines = ["int %s(lua_State* L) {" % get,
                 "    auto* self = " + self_ % get + ";",
                 "    " + (push % value),
                 "    return 1;",
                 "}",
                 "int %s(lua_State* L) {" % put,
                 "    auto* self = " + self_ % put + ";",
                 "    " + (conv.decl % "v") + ";",
                 "    if (!(" + conv.read % {"L": "L", "i": "2", "v": "v", "f": '"%s"' % put} + ")) {",
                 '        tolua_error(L, "invalid arguments in function \'%s\'", nullptr);' % put,
                 "        return 0;",
                 "    }",
                 "    %s = %s;" % (value, conv.expr % "v"),
                 "    return 0;",
                 "}"]
        return field.spelling, get, put, "\n".join(lines) + "\n"

    def class_file(self, infos, report):
        self.types.headers = {info.cursor.location.file.name for info in infos}
        body = self.class_body(infos, report)
        headers = sorted(os.path.relpath(h, self.root) for h in self.types.headers)
        out = ['#include <typeinfo>', '',
               'extern "C" {', '#include <lauxlib.h>', '}', '#include <tolua++.h>', '',
               '#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"']
        out += ['#include "%s"' % h for h in self.includes]
        out += ['#include "%s"' % h for h in headers]
        return "\n".join(out) + "\n" + body

    def class_body(self, infos, report):
        out = ["", "namespace {", ""]
        registrations = []
        for info in infos:
            skipped = self.skip.get(info.lua_name, set())
            functions = []
            # Singletons keep to getInstance: a second instance would not be the engine's.
            singleton = "getInstance" in info.methods
            # "new" in the skip list: a class that is unusable until its creator initialises it.
            if info.is_ref and not info.abstract and info.default_ctor and not singleton and "new" not in skipped:
                fname, text = self.constructor(info)
                out.append(text)
                functions.append(("new", fname))
                self.signatures.setdefault(info.full_lua, {})["new"] = (True, [(0, [])])
            collector = "nullptr"
            if not info.is_ref and not info.abstract and info.public_dtor:
                collector, text = self.collector(info)
                out.append(text)
                if info.default_ctor == "public" and "new" not in skipped:
                    fname, text = self.plain_constructor(info)
                    out.append(text)
                    functions.append(("new", fname))
                    self.signatures.setdefault(info.full_lua, {})["new"] = (True, [(0, [])])
            info.collector = collector
            info.variables = []
            bound = (info.lua_name in self.values and not info.is_ref) or info.lua_name in self.fields
            for field in info.fields if bound else []:
                made = self.field_accessors(info, field, report)
                if made is not None:
                    out.append(made[3])
                    info.variables.append(made[:3])
            for name in info.order:
                if name in skipped or "*" in skipped:
                    continue
                made = self.wrapper(info, name, info.methods[name], report)
                if made is None:
                    continue
                out.append(made[1])
                functions.append((self.lua_method(info, name), made[0]))
            registrations.append((info, functions))
        out += ["}  // namespace", ""]
        for info, functions in registrations:
            out.append("int lua_register_%s_%s(lua_State* L) {" % (self.module, info.lua_name))
            out.append('    tolua_cclass(L, "%s", "%s", "%s", %s);' % (info.lua_name, info.full_lua, info.base,
                                                                 info.collector))
            out.append('    tolua_beginmodule(L, "%s");' % info.lua_name)
            for lua, fname in functions:
                out.append('    luaconv_register_method(L, "%s", %s);' % (lua, fname))
            for name, get, put in info.variables:
                out.append('    tolua_variable(L, "%s", %s, %s);' % (name, get, put))
            out.append("    tolua_endmodule(L);")
            out.append('    luaconv_register_type(typeid(%s).name(), "%s", "%s");'
                       % (info.native, info.lua_name, info.full_lua))
            out.append("    return 1;")
            out.append("}")
            out.append("")
        return "\n".join(out)

    def signature_file(self, infos):
        """Every bound function's overloads as a Lua table, for tools that call them all:
        {["ts.Sprite"] = {header = "tessera/scene2d/TSSprite.h", base = "ts.Node", methods = {
            addChild = {static = false, {required = 1, "object:ts.Node", "int32"}, ...}}}}."""
        def quote(text):
            return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')
        out = ["return {"]
        for info in infos:
            methods = self.signatures.get(info.full_lua, {})
            header = os.path.relpath(info.cursor.location.file.name, self.root)
            out.append("  [%s] = {header = %s, base = %s, methods = {" % (quote(info.full_lua), quote(header),
                                                                           quote(info.base)))
            for name in sorted(methods):
                static, overloads = methods[name]
                texts = ["{required = %d%s}" % (required, "".join(", " + quote(k) for k in kinds))
                         for required, kinds in overloads]
                out.append("    [%s] = {static = %s, %s}," % (quote(name), "true" if static else "false",
                                                             ", ".join(texts)))
            out.append("  }},")
        out.append("}")
        return "\n".join(out) + "\n"

    def entry_file(self, entry, infos, headers):
        out = ['extern "C" {', '#include <lua.h>', '}', '#include <tolua++.h>', '',
               '#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"', '']
        for info in infos:
            out.append("int lua_register_%s_%s(lua_State* L);" % (self.module, info.lua_name))
        out += ["", "namespace %s {" % self.prefix, "",
                "int %s(lua_State* L) {" % entry,
                "    tolua_open(L);",
                "    tolua_module(L, nullptr, 0);",
                "    tolua_beginmodule(L, nullptr);",
                '    tolua_module(L, "%s", 0);' % self.module,
                '    tolua_beginmodule(L, "%s");' % self.module]
        for info in infos:
            out.append('    tolua_usertype(L, "%s");' % info.full_lua)
        for info in infos:
            out.append("    lua_register_%s_%s(L);" % (self.module, info.lua_name))
        out += ["    tolua_endmodule(L);", "    tolua_endmodule(L);", "    return 1;", "}", "", "}  // namespace %s" % self.prefix, ""]
        return "\n".join(out)
