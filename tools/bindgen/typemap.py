"""How each C++ parameter and result type crosses into Lua.

An argument conversion gives the local's declaration, the reader call and the
expression passed to the method; a result conversion gives the push statement.
None means the type has no conversion and the method is left out (and reported).
"""

import clang.cindex as ci

TK = ci.TypeKind

# Record types read and pushed through one pair of luaconv functions.
RECORDS = {
    "Vec2": "vec2", "Vec3": "vec3", "Vec4": "vec4", "Quaternion": "quaternion",
    "Size": "size", "Rect": "rect", "Color3B": "color3b", "Color4B": "color4b",
    "Color4F": "color4f", "BlendFunc": "blendfunc", "AffineTransform": "affinetransform",
    "Mat4": "mat4", "FontDefinition": "fontdefinition", "Value": "value",
    "TTFConfig": "ttfconfig", "Quad3": "quad3", "extension::HsvColor": "hsvcolor",
    "ShapeMaterial": "physics_material",
    "NavAgentParams": "navmeshagentparam",
}
READ_ONLY = {"Texture2D::TexParams": "texparams"}
PUSH_ONLY = {"Uniform": "uniform", "VertexAttrib": "vertexattrib", "MeshVertexAttrib": "meshvertexattrib",
             "MeshVertexAttribute": "meshvertexattrib",
             "PhysicsRayCastInfo": "ray_cast_info", "PhysicsContactPoints": "physics_contact_data",
             "OffMeshLinkInfo": "offmeshlinkdata"}

# Builtin kinds: (local type, reader).
SCALARS = {
    TK.BOOL: ("bool", "bool"),
    TK.INT: ("int32_t", "int32"),
    TK.UINT: ("uint32_t", "uint32"),
    TK.SHORT: ("int16_t", "int16"),
    TK.USHORT: ("uint16_t", "uint16"),
    TK.UCHAR: ("uint16_t", "uint16"),
    TK.SCHAR: ("int16_t", "int16"),
    TK.LONG: ("long", "long"),
    TK.ULONG: ("unsigned long", "ulong"),
    TK.LONGLONG: ("long", "long"),
    TK.ULONGLONG: ("unsigned long", "ulong"),
    TK.FLOAT: ("float", "float"),
    TK.DOUBLE: ("double", "double"),
}


class Arg:
    def __init__(self, decl, read, expr, kind, missing=False):
        self.decl = decl    # "%s" is the local's name
        self.read = read    # "%(L)s %(i)s %(v)s %(f)s" placeholders
        self.expr = expr    # "%s" is the local's name
        # What a script passes, for the signature list: a reader's name ("int32", "vec2",
        # "valuemap"...), "object:<Lua type>" (nil allowed), "value:<Lua type>" (an object
        # that must be there) or "objects:<Lua type>" (an array of them).
        self.kind = kind
        # The reader refuses nil and notes it in the wrapper's missing_.
        self.missing = missing


def unqualify(t):
    """(type without reference, reference kind or None, const)"""
    ref = None
    if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE):
        ref = t.kind
        t = t.get_pointee()
    return t, ref, t.is_const_qualified()


def decl_name(t):
    decl = t.get_declaration()
    if decl is None or decl.kind == ci.CursorKind.NO_DECL_FOUND:
        return ""
    parts = []
    c = decl
    while c is not None and c.kind != ci.CursorKind.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


class TypeMap:
    def __init__(self, prefix, module, by_native, ref_native):
        self.prefix = prefix
        self.module = module
        self.by_native = by_native
        self.ref_native = ref_native
        self.headers = set()   # files of the classes the emitted code uses

    def use(self, t):
        decl = t.get_canonical().get_declaration()
        decl = decl.get_definition() or decl
        if decl is not None and decl.location.file is not None:
            self.headers.add(decl.location.file.name)

    def local_name(self, qualified):
        p = self.prefix + "::"
        return qualified[len(p):] if qualified.startswith(p) else None

    def container(self, t):
        """Kind of a standard or engine container type, or None."""
        c = t.get_canonical()
        name = decl_name(c)
        if name.endswith("basic_string"):
            return "string"
        args = [c.get_template_argument_type(i) for i in range(max(c.get_num_template_arguments(), 0))]
        if name == "std::vector" and args:
            inner = self.local_name(decl_name(args[0].get_canonical())) or ""
            if inner == "Value":
                return "valuevector"
            if decl_name(args[0].get_canonical()).endswith("basic_string"):
                return "string_vector"
            if inner == "Vec2":
                return "vec2_vector"
            if inner == "Vec3":
                return "vec3_vector"
            if args[0].get_canonical().kind == TK.INT:
                return "int_vector"
            if args[0].get_canonical().kind == TK.FLOAT:
                return "float_vector"
        if name == "std::unordered_map" and len(args) >= 2:
            if self.local_name(decl_name(args[1].get_canonical())) == "Value":
                return "valuemapintkey" if args[0].get_canonical().kind == TK.INT else "valuemap"
        if name == "std::map" and len(args) >= 2:
            if all(decl_name(a.get_canonical()).endswith("basic_string") for a in args[:2]):
                return "string_map"
        return None

    def object_list(self, canon):
        """(container type, element class) of a Vector or std::vector of pointers to a
        bound reference-counted class, else None."""
        name = decl_name(canon)
        if name not in (self.prefix + "::Vector", "std::vector") or canon.get_num_template_arguments() < 1:
            return None
        elem = canon.get_template_argument_type(0)
        if elem.kind != TK.POINTER:
            return None
        info = self.bound_class(elem.get_pointee())
        if info is None or not info.is_ref:
            return None
        self.use(elem.get_pointee())
        container = "%s<%s*>" % (self.prefix + "::Vector" if name != "std::vector" else "std::vector", info.native)
        return container, info

    def bound_class(self, t):
        """The bound class info of a record type, or None."""
        return self.by_native.get(decl_name(t.get_canonical()))

    def ref_lua_name(self, t):
        """Lua type name for pushing a pointer to t: the class or its nearest bound base."""
        info = self.bound_class(t)
        if info is not None:
            return info.full_lua
        decl = t.get_canonical().get_declaration()
        decl = decl.get_definition() or decl
        while decl is not None:
            bases = [b for b in decl.get_children() if b.kind == ci.CursorKind.CXX_BASE_SPECIFIER]
            if not bases:
                return None
            base = bases[0].type.get_declaration()
            base = base.get_definition() or base
            hit = self.by_native.get(decl_name(base.type))
            if hit is not None:
                return hit.full_lua
            decl = base
        return None

    # ---- arguments ----

    def arg(self, t, nil_ok=True):
        """`nil_ok`: a pointer to a reference-counted object may be nil (null); otherwise nil
        is refused and kept in the wrapper's missing_ for the error that names the argument."""
        base, ref, const = unqualify(t)
        if ref == TK.RVALUEREFERENCE:
            return None
        canon = base.get_canonical()
        if ref and not const and canon.kind != TK.POINTER:
            return None  # an out-parameter
        if canon.kind in SCALARS:
            local, reader = SCALARS[canon.kind]
            cast = canon.spelling.replace("const ", "")
            return Arg(local + " %s{}", "luaconv_read_%s(%%(L)s, %%(i)s, &%%(v)s, %%(f)s)" % reader,
                       "static_cast<%s>(%%s)" % cast, reader)
        if canon.kind == TK.ENUM:
            return Arg("int32_t %s{}", "luaconv_read_int32(%(L)s, %(i)s, &%(v)s, %(f)s)",
                       "static_cast<%s>(%%s)" % decl_name(canon), "enum")
        if canon.kind == TK.POINTER:
            pointee = canon.get_pointee()
            if pointee.kind in (TK.CHAR_S, TK.SCHAR) and pointee.is_const_qualified():
                return Arg("std::string %s", "luaconv_read_string(%(L)s, %(i)s, &%(v)s, %(f)s)", "%s.c_str()",
                           "string")
            info = self.bound_class(pointee)
            if info is not None and ref is None:
                self.use(pointee)
                if nil_ok:
                    return Arg(info.native + "* %s = nullptr",
                               "luaconv_read_object(%%(L)s, %%(i)s, \"%s\", reinterpret_cast<void**>(&%%(v)s))"
                               % info.full_lua, "%s", "object:" + info.full_lua)
                return Arg(info.native + "* %s = nullptr",
                           "luaconv_read_present_object(%%(L)s, %%(i)s, \"%s\", reinterpret_cast<void**>(&%%(v)s), "
                           "&missing_)" % info.full_lua, "%s", "value:" + info.full_lua, missing=True)
            return None
        if canon.kind == TK.RECORD:
            objects = self.object_list(canon)
            if objects is not None:
                container, info = objects
                fill = "pushBack" if container.startswith(self.prefix) else "push_back"
                return Arg("std::vector<void*> %s",
                           "luaconv_read_object_array(%%(L)s, %%(i)s, \"%s\", &%%(v)s)" % info.full_lua,
                           "[&] { %s c_; for (void* p_ : %%s) c_.%s(static_cast<%s*>(p_)); return c_; }()"
                           % (container, fill, info.native), "objects:" + info.full_lua)
            kind = self.container(base)
            if kind == "string":
                return Arg("std::string %s", "luaconv_read_string(%(L)s, %(i)s, &%(v)s, %(f)s)", "%s", "string")
            if kind is not None:
                typ = base.get_canonical().spelling.replace("const ", "")
                return Arg(typ + " %s", "luaconv_read_%s(%%(L)s, %%(i)s, &%%(v)s, %%(f)s)" % kind, "%s", kind)
            local = self.local_name(decl_name(canon))
            conv = RECORDS.get(local) or READ_ONLY.get(local)
            if conv is not None:
                return Arg("%s::%s %%s{}" % (self.prefix, local),
                           "luaconv_read_%s(%%(L)s, %%(i)s, &%%(v)s, %%(f)s)" % conv, "%s", conv)
            info = self.bound_class(canon)
            if info is not None and not info.is_ref and (ref is None or const):
                # A plain bound object passed by value: the script hands its userdata.
                self.use(base)
                return Arg(info.native + "* %s = nullptr",
                           "luaconv_read_present_object(%%(L)s, %%(i)s, \"%s\", reinterpret_cast<void**>(&%%(v)s), "
                           "&missing_)" % info.full_lua, "*%s", "value:" + info.full_lua, missing=True)
        return None

    # ---- results ----

    def result(self, t, owner=None, handed_over=False):
        """Push statement with "%s" for the value, or None. `owner`: the expression of the
        object a plain result lives inside, when it dies with that object. `handed_over`: the
        caller owns the result, an object: the script holds its reference, or Lua owns a plain one
        (left to the default push for other results, so the generator can tell the entry is stale)."""
        base, ref, _ = unqualify(t)
        canon = base.get_canonical()
        if canon.kind == TK.VOID:
            return ""
        if canon.kind == TK.BOOL:
            return "lua_pushboolean(L, (%s) ? 1 : 0);"
        if canon.kind in SCALARS:
            if canon.kind in (TK.INT, TK.SHORT, TK.LONG, TK.LONGLONG):
                return "lua_pushinteger(L, static_cast<lua_Integer>(%s));"
            return "lua_pushnumber(L, static_cast<lua_Number>(%s));"
        if canon.kind == TK.ENUM:
            return "lua_pushinteger(L, static_cast<lua_Integer>(%s));"
        if canon.kind == TK.POINTER:
            pointee = canon.get_pointee()
            if pointee.kind in (TK.CHAR_S, TK.SCHAR):
                return "lua_pushstring(L, %s);"
            if pointee.kind == TK.RECORD:
                lua = self.ref_lua_name(pointee)
                info = self.bound_class(pointee)
                if info is not None and not info.is_ref:
                    # Not reference counted: a plain userdata, cut loose if its object says it died
                    # or, for a member, when its owner dies.
                    if handed_over and info.public_dtor and owner is None:
                        # Lua's: the class's collector deletes it.
                        return ("luaconv_push_handed_plain_object(L, const_cast<void*>(static_cast<const void*>(%%s)), "
                                "\"%s\");" % info.full_lua)
                    if owner is not None:
                        return ("luaconv_push_member_object(L, %s, const_cast<void*>(static_cast<const void*>(%%s)), "
                                "\"%s\");" % (owner, info.full_lua))
                    return ("luaconv_push_plain_object(L, const_cast<void*>(static_cast<const void*>(%%s)), \"%s\");"
                            % info.full_lua)
                record = RECORDS.get(self.local_name(decl_name(pointee.get_canonical())) or "") or \
                    PUSH_ONLY.get(self.local_name(decl_name(pointee.get_canonical())) or "")
                if record is not None:
                    # A record that may be absent: nil for null.
                    return ("{ const auto* record_ = %%s; if (record_) luaconv_push_%s(L, *record_); "
                            "else lua_pushnil(L); }" % record)
                if lua is not None:
                    self.use(pointee)
                    # A handed-over result counts as one reference the script holds.
                    push = "luaconv_push_handed_object" if handed_over else "luaconv_push_object"
                    return ("%s(L, const_cast<%s::Ref*>(static_cast<const %s::Ref*>(%%s)), \"%s\");"
                            % (push, self.prefix, self.prefix, lua))
            return None
        if canon.kind == TK.RECORD:
            kind = self.container(base)
            if kind == "string":
                return "{ const std::string& text_ = %s; lua_pushlstring(L, text_.data(), text_.size()); }"
            if kind in ("valuevector", "valuemap", "valuemapintkey", "vec2_vector", "vec3_vector",
                        "string_vector", "float_vector"):
                return "luaconv_push_%s(L, %%s);" % kind
            name = decl_name(canon)
            if name in (self.prefix + "::Vector", "std::vector") and canon.get_num_template_arguments() >= 1 \
                    and canon.get_template_argument_type(0).kind == TK.POINTER:
                elem = canon.get_template_argument_type(0)
                if elem.kind == TK.POINTER:
                    lua = self.ref_lua_name(elem.get_pointee())
                    info = self.bound_class(elem.get_pointee())
                    if info is not None and not info.is_ref:
                        push = ("luaconv_push_member_object(L, %s, item_, " % owner if owner is not None
                                else "luaconv_push_plain_object(L, item_, ")
                        return ("{ int n_ = 0; lua_newtable(L); for (auto* item_ : %%s) { "
                                "%s\"%s\"); lua_rawseti(L, -2, ++n_); } }" % (push, info.full_lua))
                    if lua is not None:
                        self.use(elem.get_pointee())
                        return ("{ int n_ = 0; lua_newtable(L); for (auto* item_ : %%s) { "
                                "luaconv_push_object(L, item_, \"%s\"); lua_rawseti(L, -2, ++n_); } }" % lua)
                return None
            local = self.local_name(name)
            conv = RECORDS.get(local) or PUSH_ONLY.get(local)
            if conv is not None:
                return "luaconv_push_%s(L, %%s);" % conv
            info = self.bound_class(canon)
            if info is not None and not info.is_ref and info.public_dtor and (ref is None or base.is_const_qualified()):
                # A plain bound object returned by value or read-only: Lua owns a copy,
                # which its collector deletes.
                self.use(base)
                return ("{ auto* copy_ = new %s(%%s); tolua_pushusertype(L, copy_, \"%s\"); "
                        "tolua_register_gc(L, lua_gettop(L)); }" % (info.native, info.full_lua))
        return None
