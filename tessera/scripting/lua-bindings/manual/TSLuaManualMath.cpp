// The global matrix and vector functions of scripts. Matrices are arrays of 16 numbers
// in storage order; a wrong count or a value that does not convert returns nothing.

#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"

using namespace tessera;

namespace {

// Reads the arguments of the global matrix and vector functions from the Lua stack into local C++
// values, computes on those and pushes the result. There is no self argument, so arguments start
// at index 1 and lua_gettop gives their count. Functions with more than one form choose by that
// count alone. A destination table passed by a script is at most read and checked; the answer
// comes back as the return value.
bool mathReadMat4(lua_State* L, int index, Mat4* out) { return lua_istable(L, index) && luaconv_read_mat4(L, index, out); }
bool mathReadVec3(lua_State* L, int index, Vec3* out) { return lua_istable(L, index) && luaconv_read_vec3(L, index, out); }

int mat4_getInversed(lua_State* L) {
    Mat4 m;
    if (lua_gettop(L) != 1 || !mathReadMat4(L, 1, &m)) return 0;
    luaconv_push_mat4(L, m.getInversed());
    return 1;
}

// Takes either a matrix, four numbers and a Vec3 table, six in all, or a matrix and two Vec4
// tables, three in all.
int mat4_transformVector(lua_State* L) {
    Mat4 m;
    const int count = lua_gettop(L);
    if (count == 6) {
        float v[4];
        Vec3 dst;
        if (!mathReadMat4(L, 1, &m)) return 0;
        for (int i = 0; i < 4; ++i) {
            // Reads stack indexes 2 to 5 as i runs from 0 to 3, which leaves index 6 for the Vec3
            // table.
            if (!luaconv_read_float(L, 2 + i, &v[i])) return 0;
        }
        if (!mathReadVec3(L, 6, &dst)) return 0;
        m.transformVector(v[0], v[1], v[2], v[3], &dst);
        luaconv_push_vec3(L, dst);
        return 1;
    }
    if (count == 3) {
        Vec4 v;
        Vec4 dst;
        if (!mathReadMat4(L, 1, &m) || !lua_istable(L, 2) || !luaconv_read_vec4(L, 2, &v) || !lua_istable(L, 3) ||
            !luaconv_read_vec4(L, 3, &dst)) {
            return 0;
        }
        m.transformVector(v, &dst);
        luaconv_push_vec4(L, dst);
        return 1;
    }
    return 0;
}

// Each of scale, rotation and translation is nil (not wanted) or a table to read.
int mat4_decompose(lua_State* L) {
    Mat4 m;
    if (lua_gettop(L) != 4 || !mathReadMat4(L, 1, &m)) return 0;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // lua_gettop counts a nil that is passed explicitly, so a script must write all four
    // arguments: (m, nil, r, nil) asks for the rotation alone, while (m, r) is refused by the
    // count above.
    const bool wantScale = !lua_isnil(L, 2);
    const bool wantRotation = !lua_isnil(L, 3);
    const bool wantTranslation = !lua_isnil(L, 4);
    if (!wantScale && !wantRotation && !wantTranslation) return 0;
    if ((wantScale && !mathReadVec3(L, 2, &scale)) ||
        (wantRotation && (!lua_istable(L, 3) || !luaconv_read_quaternion(L, 3, &rotation))) ||
        (wantTranslation && !mathReadVec3(L, 4, &translation))) {
        return 0;
    }
    m.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                wantTranslation ? &translation : nullptr);
    lua_newtable(L);
    // The new table lies under the pushed value, hence index -2, and lua_setfield pops that value.
    // Storing nil leaves the field absent.
    if (wantScale) luaconv_push_vec3(L, scale);
    else lua_pushnil(L);
    lua_setfield(L, -2, "scale");
    if (wantRotation) luaconv_push_quaternion(L, rotation);
    else lua_pushnil(L);
    lua_setfield(L, -2, "rotation");
    if (wantTranslation) luaconv_push_vec3(L, translation);
    else lua_pushnil(L);
    lua_setfield(L, -2, "translation");
    return 1;
}

int mat4_multiply(lua_State* L) {
    Mat4 a;
    Mat4 b;
    if (lua_gettop(L) != 2 || !mathReadMat4(L, 1, &a) || !mathReadMat4(L, 2, &b)) return 0;
    // The product depends on the order: the first argument is the left operand.
    luaconv_push_mat4(L, a * b);
    return 1;
}

int mat4_translate(lua_State* L) {
    Mat4 m;
    Vec3 v;
    if (lua_gettop(L) != 2 || !mathReadMat4(L, 1, &m) || !mathReadVec3(L, 2, &v)) return 0;
    m.translate(v);
    luaconv_push_mat4(L, m);
    return 1;
}

// The matrix comes first and the angle second here, whereas mat4_createRotation takes the matrix
// last.
int mat4_createRotationZ(lua_State* L) {
    Mat4 m;
    float angle = 0;
    if (lua_gettop(L) != 2 || !mathReadMat4(L, 1, &m) || !luaconv_read_float(L, 2, &angle)) return 0;
    Mat4::createRotationZ(angle, &m);
    luaconv_push_mat4(L, m);
    return 1;
}

// The argument has to convert even though its numbers are then replaced, so a malformed table
// returns nothing rather than an identity matrix.
int mat4_setIdentity(lua_State* L) {
    Mat4 m;
    if (lua_gettop(L) != 1 || !mathReadMat4(L, 1, &m)) return 0;
    m.setIdentity();
    luaconv_push_mat4(L, m);
    return 1;
}

// Two arguments are a Vec3 table and a matrix; four are three numbers and a matrix, so (1, 2, 3,
// m) has its matrix at index 4.
int mat4_createTranslation(lua_State* L) {
    Mat4 m;
    const int count = lua_gettop(L);
    if (count == 2) {
        Vec3 v;
        if (!mathReadVec3(L, 1, &v) || !mathReadMat4(L, 2, &m)) return 0;
        Mat4::createTranslation(v, &m);
    } else if (count == 4) {
        float x = 0;
        float y = 0;
        float z = 0;
        if (!luaconv_read_float(L, 1, &x) || !luaconv_read_float(L, 2, &y) || !luaconv_read_float(L, 3, &z) ||
            !mathReadMat4(L, 4, &m)) {
            return 0;
        }
        Mat4::createTranslation(x, y, z, &m);
    } else {
        return 0;
    }
    luaconv_push_mat4(L, m);
    return 1;
}

// Three arguments are axis, angle and matrix; two are a quaternion and a matrix.
int mat4_createRotation(lua_State* L) {
    Mat4 m;
    const int count = lua_gettop(L);
    if (count == 3) {
        Vec3 axis;
        float angle = 0;
        if (!mathReadVec3(L, 1, &axis) || !luaconv_read_float(L, 2, &angle) || !mathReadMat4(L, 3, &m)) return 0;
        Mat4::createRotation(axis, angle, &m);
    } else if (count == 2) {
        Quaternion q;
        if (!lua_istable(L, 1) || !luaconv_read_quaternion(L, 1, &q) || !mathReadMat4(L, 2, &m)) return 0;
        Mat4::createRotation(q, &m);
    } else {
        return 0;
    }
    luaconv_push_mat4(L, m);
    return 1;
}

// A third argument is accepted but not read; the product is returned either way.
int vec3_cross(lua_State* L) {
    const int count = lua_gettop(L);
    Vec3 a;
    Vec3 b;
    if ((count != 2 && count != 3) || !mathReadVec3(L, 1, &a) || !mathReadVec3(L, 2, &b)) return 0;
    Vec3 result;
    Vec3::cross(a, b, &result);
    luaconv_push_vec3(L, result);
    return 1;
}

const luaL_Reg kMathFunctions[] = {
    {"mat4_getInversed", mat4_getInversed},
    {"mat4_transformVector", mat4_transformVector},
    {"mat4_decompose", mat4_decompose},
    {"mat4_multiply", mat4_multiply},
    {"mat4_translate", mat4_translate},
    {"mat4_createRotationZ", mat4_createRotationZ},
    {"mat4_setIdentity", mat4_setIdentity},
    {"mat4_createTranslation", mat4_createTranslation},
    {"mat4_createRotation", mat4_createRotation},
    {"vec3_cross", vec3_cross},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {

int register_tessera_math(lua_State* L) {
    // luaL_register with a null name adds the functions to the table on top of the stack, so the
    // globals table is pushed first and popped afterwards.
    lua_getglobal(L, "_G");
    luaL_register(L, nullptr, kMathFunctions);
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
