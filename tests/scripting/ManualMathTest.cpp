// The global matrix and vector functions of scripts against the engine's Mat4 and Vec3
// on the same inputs, and the calls that return nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LuaTestHost.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"

namespace tessera {
namespace testing {
namespace {

// Computes each expected value in C++, has a script do the same through run(), and compares the
// global it leaves behind. Matrices cross over as tables of 16 numbers, vectors and quaternions as
// tables with named fields.
class ManualMathTest : public LuaEngineTest {
protected:
    void SetUp() override {
        // Has to come first: it creates the Lua state that run() uses below.
        LuaEngineTest::SetUp();
        // Two matrices with every element distinct, invertible, in the scripts' storage order.
        _a = Mat4(2, 0.5f, 0, 3, 0.25f, 1.5f, 0.1f, -2, 0, 0.2f, 1, 4, 0, 0, 0, 1);
        _b = Mat4(1, 0.3f, -0.4f, 1, 0.2f, 2, 0, 0.5f, -0.1f, 0, 1.2f, -3, 0, 0, 0, 1);
        run("A = " + tableOf(_a) + " B = " + tableOf(_b));
    }

    static std::string tableOf(const Mat4& m) {
        std::string text = "{";
        // Element m[0] becomes table entry 1. std::to_string keeps six decimals, so the script's
        // inputs differ slightly from the floats, which the comparisons allow for with a tolerance
        // of 1e-4.
        for (int i = 0; i < 16; ++i) text += (i ? ", " : "") + std::to_string(m.m[i]);
        return text + "}";
    }

    // The global `name` as 16 numbers; fails the test when it is no matrix.
    void expectMatrix(const char* name, const Mat4& expected) {
        lua_getglobal(L, name);
        // A failed ASSERT leaves only this helper, not the test. The value then stays on the stack
        // until the next successful run() clears it.
        ASSERT_TRUE(lua_istable(L, -1)) << name;
        ASSERT_EQ(lua_objlen(L, -1), 16u) << name;
        for (int i = 0; i < 16; ++i) {
            lua_rawgeti(L, -1, i + 1);
            EXPECT_NEAR(lua_tonumber(L, -1), expected.m[i], 1e-4) << name << "[" << i + 1 << "]";
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    void expectFields(const char* expression, const std::vector<std::pair<const char*, float>>& fields) {
        // Going through a global lets the expression be a call or a path into an earlier result,
        // such as all.translation.
        run("value = " + std::string(expression));
        lua_getglobal(L, "value");
        ASSERT_TRUE(lua_istable(L, -1)) << expression;
        for (const auto& field : fields) {
            lua_getfield(L, -1, field.first);
            EXPECT_NEAR(lua_tonumber(L, -1), field.second, 1e-4) << expression << "." << field.first;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    Mat4 _a;
    Mat4 _b;
};

TEST_F(ManualMathTest, MatricesMatchTheEngine) {
    // prod and moved can only match the engine if the calls before them left A unchanged. The last
    // rotation is a unit quaternion for 45 degrees about z: its z and w are the sine and cosine of
    // 22.5 degrees.
    run("inv = mat4_getInversed(A) prod = mat4_multiply(A, B) moved = mat4_translate(A, {x = 1, y = -2, z = 3})"
        " rz = mat4_createRotationZ(A, 0.5) id = mat4_setIdentity(A)"
        " tv = mat4_createTranslation({x = 4, y = 5, z = 6}, A) tn = mat4_createTranslation(4, 5, 6, A)"
        " ra = mat4_createRotation({x = 0, y = 1, z = 0}, 0.75, A)"
        " rq = mat4_createRotation({x = 0, y = 0, z = 0.38268343, w = 0.92387953}, A)");
    expectMatrix("inv", _a.getInversed());
    expectMatrix("prod", _a * _b);
    // translate changes the matrix in place, so it works on a copy and _a keeps matching the
    // script's A.
    Mat4 moved = _a;
    moved.translate(Vec3(1, -2, 3));
    expectMatrix("moved", moved);
    Mat4 expected;
    Mat4::createRotationZ(0.5f, &expected);
    expectMatrix("rz", expected);
    expectMatrix("id", Mat4::IDENTITY);
    Mat4::createTranslation(Vec3(4, 5, 6), &expected);
    expectMatrix("tv", expected);
    // The same expected matrix serves both forms, one taking a vector and the other three numbers.
    expectMatrix("tn", expected);
    Mat4::createRotation(Vec3(0, 1, 0), 0.75f, &expected);
    expectMatrix("ra", expected);
    Mat4::createRotation(Quaternion(0, 0, 0.38268343f, 0.92387953f), &expected);
    expectMatrix("rq", expected);
}

TEST_F(ManualMathTest, VectorsMatchTheEngine) {
    Vec3 v3;
    // With w = 1 the vector is a point and the matrix's translation counts; the Vec4 call below
    // uses w = 0, a direction, where it drops out.
    _a.transformVector(1, 2, 3, 1, &v3);
    expectFields("mat4_transformVector(A, 1, 2, 3, 1, {x = 0, y = 0, z = 0})", {{"x", v3.x}, {"y", v3.y}, {"z", v3.z}});
    Vec4 v4;
    _a.transformVector(Vec4(1, 2, 3, 0), &v4);
    expectFields("mat4_transformVector(A, {x = 1, y = 2, z = 3, w = 0}, {x = 0, y = 0, z = 0, w = 0})",
                 {{"x", v4.x}, {"y", v4.y}, {"z", v4.z}, {"w", v4.w}});
    Vec3 cross;
    // Works out to (2*4 - 3*0.5, 3*-2 - 1*4, 1*0.5 - 2*-2) = (6.5, -10, 4.5).
    Vec3::cross(Vec3(1, 2, 3), Vec3(-2, 0.5f, 4), &cross);
    expectFields("vec3_cross({x = 1, y = 2, z = 3}, {x = -2, y = 0.5, z = 4})",
                 {{"x", cross.x}, {"y", cross.y}, {"z", cross.z}});
    // With a third table given, its nines must not show in the result: x cross y is the z axis.
    expectFields("vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, {x = 9, y = 9, z = 9})",
                 {{"x", 0}, {"y", 0}, {"z", 1}});
}

TEST_F(ManualMathTest, DecomposeGivesOnlyTheWantedParts) {
    Mat4 m;
    Mat4::createRotationZ(0.3f, &m);
    m.translate(Vec3(7, 8, 9));
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    m.decompose(&scale, &rotation, &translation);
    // A table in a position asks for that part and nil skips it. With all three nil, the result
    // itself is nil.
    run("M = " + tableOf(m) +
        " all = mat4_decompose(M, {}, {}, {}) onlyRotation = mat4_decompose(M, nil, {}, nil)"
        " none = mat4_decompose(M, nil, nil, nil)");
    expectFields("all.translation", {{"x", translation.x}, {"y", translation.y}, {"z", translation.z}});
    expectFields("all.scale", {{"x", scale.x}, {"y", scale.y}, {"z", scale.z}});
    expectFields("onlyRotation.rotation", {{"x", rotation.x}, {"y", rotation.y}, {"z", rotation.z}, {"w", rotation.w}});
    // tostring turns each absent value into the text nil, so one string comparison covers all
    // three.
    run("check = tostring(onlyRotation.scale) .. ' ' .. tostring(onlyRotation.translation) .. ' ' .. tostring(none)");
    EXPECT_EQ(globalString("check"), "nil nil nil");
}

// Wrong counts and values that do not convert return nothing, never raise.
TEST_F(ManualMathTest, BadCallsReturnNothing) {
    // Some calls pass too few arguments. Others pass enough but of the wrong kind, such as a table
    // of three numbers or an empty one as a matrix, or 'w' where a number belongs.
    const char* calls[] = {
        "mat4_translate(A)",
        "mat4_getInversed({1, 2, 3})",
        "mat4_multiply(A)",
        "mat4_multiply(A, 5)",
        "mat4_transformVector(A, 1, 2)",
        "mat4_transformVector(A, 1, 2, 3, 'w', {})",
        "mat4_createRotationZ({}, 1)",
        "mat4_setIdentity()",
        "mat4_createTranslation(1, 2, A)",
        "mat4_createRotation(A)",
        "mat4_decompose(A)",
        "vec3_cross({x = 1})",
        "vec3_cross(1, 2)",
    };
    for (const char* call : calls) {
        // select('#', ...) counts the returned values, so a returned nil would give 1 and only a
        // call that returns nothing gives 0. run() fails the test if the call raises.
        run(std::string("count = select('#', ") + call + ")");
        EXPECT_EQ(globalNumber("count"), 0) << call;
    }
}

} // namespace
} // namespace testing
} // namespace tessera
