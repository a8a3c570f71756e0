/*
 * Checks the functions that carry values between the Lua stack and native types, in both
 * directions. Readers take a stack index and an output pointer and return whether the value
 * fitted; tests feed them through eval(), which leaves the value of a Lua expression on the stack.
 * Writers push a value, which is either read back or handed to luaCheck() to be examined by a Lua
 * expression. Much of the suite pins down edge cases: missing fields, wrong kinds, numbers out of
 * range, what a failed read leaves in its output, and who owns returned memory.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <tolua++.h>

#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

using namespace tessera;

namespace {

// Opens only the standard libraries. No engine classes are registered, so the user type test sets
// up its own.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // Runs `return <expr>` and leaves its one result on the stack; returns its index.
    int eval(const std::string& expr) {
        // Wrapping the expression in a return lets any Lua value, tables included, be written
        // inline in a test.
        std::string code = "return " + expr;
        EXPECT_EQ(0, luaL_loadstring(L, code.c_str())) << lua_tostring(L, -1);
        EXPECT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
        // An absolute index, which keeps pointing at the value while a reader pushes temporaries
        // above it. Results pile up over several calls until a test clears the stack.
        return lua_gettop(L);
    }

    // Sets the top value as global `name` and runs `check` as a Lua boolean expression.
    bool luaCheck(const char* name, const std::string& check) {
        // Setting the global pops the value, so a pushed record is used up by its check.
        lua_setglobal(L, name);
        int at = eval(check);
        bool ok = lua_toboolean(L, at) != 0;
        // Removes only the expression's result; whatever lay below the checked value stays in
        // place.
        lua_pop(L, 1);
        return ok;
    }

    // Closed by TearDown, so a test that closes the state itself must put a new one here.
    lua_State* L = nullptr;
};

// 2147483648 is one more than an int32 can hold and wraps to the minimum. Fractions are cut toward
// zero, so -7.9 gives -7, and numeric text such as '42' counts as a number.
TEST_F(ConversionTest, Int32ReadsTheBoundaryValueAsMinimum) {
    struct Case {
        const char* lua;
        int32_t expected;
    } cases[] = {
        {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
        {"-7.9", -7},              {"'42'", 42},               {"3.99", 3},
    };
    for (const Case& c : cases) {
        int32_t out = 0;
        EXPECT_TRUE(luaconv_read_int32(L, eval(c.lua), &out)) << c.lua;
        EXPECT_EQ(c.expected, out) << c.lua;
        lua_settop(L, 0);
    }
}

// Numbers out of an integer type's range wrap as int32's do; in the checked build an undefined
// cast would stop the program here.
TEST_F(ConversionTest, IntegerReadersWrapWhatIsOutOfRange) {
    // Each row gives one Lua number and what every width keeps of it. 65537.5 is cut to 65537, or
    // 65536 + 1, so 16 bits keep 1. 2^40 + 3 keeps 3 in 32 bits but stays whole in a long, which
    // the table takes to be 64 bits wide. 1e308 is a multiple of 2^64 and so wraps to 0, while NaN
    // and infinity, which have no remainder, also read as 0.
    struct Case {
        const char* lua;
        uint32_t u32;
        uint16_t u16;
        int16_t i16;
        long l;
        unsigned long ul;
    } cases[] = {
        {"-1", 0xFFFFFFFFu, 0xFFFF, -1, -1, ~0ul},
        {"65537.5", 65537, 1, 1, 65537, 65537},
        {"1e308", 0, 0, 0, 0, 0},
        {"-1e308", 0, 0, 0, 0, 0},
        {"0/0", 0, 0, 0, 0, 0},
        {"1/0", 0, 0, 0, 0, 0},
        {"2^40 + 3", 3, 3, 3, 1099511627779L, 1099511627779ul},
    };
    for (const Case& c : cases) {
        // No row expects 9, so a reader that returns true without writing its output is caught.
        uint32_t u32 = 9;
        uint16_t u16 = 9;
        int16_t i16 = 9;
        long l = 9;
        unsigned long ul = 9;
        EXPECT_TRUE(luaconv_read_uint32(L, eval(c.lua), &u32)) << c.lua;
        EXPECT_TRUE(luaconv_read_uint16(L, eval(c.lua), &u16)) << c.lua;
        EXPECT_TRUE(luaconv_read_int16(L, eval(c.lua), &i16)) << c.lua;
        EXPECT_TRUE(luaconv_read_long(L, eval(c.lua), &l)) << c.lua;
        EXPECT_TRUE(luaconv_read_ulong(L, eval(c.lua), &ul)) << c.lua;
        EXPECT_EQ(c.u32, u32) << c.lua;
        EXPECT_EQ(c.u16, u16) << c.lua;
        EXPECT_EQ(c.i16, i16) << c.lua;
        EXPECT_EQ(c.l, l) << c.lua;
        EXPECT_EQ(c.ul, ul) << c.lua;
        lua_settop(L, 0);
    }
}

// The starting values are chosen to differ from what a default would write, so the checks after
// the failed reads show that nothing was touched.
TEST_F(ConversionTest, ScalarReadersRejectTheWrongKindAndKeepTheOutput) {
    int32_t i = 9;
    double d = 9;
    bool b = true;
    std::string s = "kept";
    EXPECT_FALSE(luaconv_read_int32(L, eval("'x1'"), &i));
    EXPECT_FALSE(luaconv_read_double(L, eval("{}"), &d));
    // Numbers have no truth value for this reader, although Lua itself treats 1 as true.
    EXPECT_FALSE(luaconv_read_bool(L, eval("1"), &b));
    EXPECT_FALSE(luaconv_read_string(L, eval("{}"), &s));
    // Nil is refused as an integer, unlike for the bool and string readers in the next test.
    EXPECT_FALSE(luaconv_read_int32(L, eval("nil"), &i));
    EXPECT_EQ(9, i);
    EXPECT_EQ(9, d);
    EXPECT_TRUE(b);
    EXPECT_EQ("kept", s);
    // A null state or a null output is answered with false before either is used.
    EXPECT_FALSE(luaconv_read_int32(nullptr, 1, &i));
    EXPECT_FALSE(luaconv_read_int32(L, 1, nullptr));
}

TEST_F(ConversionTest, NilReadsAsFalseAndEmptyText) {
    bool b = true;
    std::string s = "x";
    EXPECT_TRUE(luaconv_read_bool(L, eval("nil"), &b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(luaconv_read_string(L, eval("nil"), &s));
    EXPECT_EQ("", s);
    // Plain lua_tolstring turns a number into a string in its own slot, which would upset a
    // lua_next walk if the slot held the key. The slot's type is therefore checked afterwards.
    EXPECT_TRUE(luaconv_read_string(L, eval("12.5"), &s));
    EXPECT_EQ("12.5", s);
    // Reading a number as text does not turn the Lua slot into a string.
    EXPECT_EQ(LUA_TNUMBER, lua_type(L, -1));
}

TEST_F(ConversionTest, StringIsCopiedOutOfLua) {
    std::string s;
    // The text is built at run time, so no constant in the chunk keeps the result alive.
    ASSERT_TRUE(luaconv_read_string(L, eval("('glyphs'):rep(3)"), &s));
    lua_settop(L, 0);
    // With the stack cleared, a full collection can free the Lua string, and a kept pointer would
    // dangle.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ("glyphsglyphsglyphs", s);
}

TEST_F(ConversionTest, MissingFieldsReadAsZeroExceptColourAlpha) {
    // Starts at 7 so that the missing y is seen to be overwritten with 0, not left alone.
    Vec2 v(7, 7);
    ASSERT_TRUE(luaconv_read_vec2(L, eval("{x = 1}"), &v));
    EXPECT_EQ(Vec2(1, 0), v);
    Color4B c;
    // Byte colours default to opaque, 255, when alpha is absent.
    ASSERT_TRUE(luaconv_read_color4b(L, eval("{r = 10}"), &c));
    EXPECT_EQ(Color4B(10, 0, 0, 255), c);
    Color4F f(1, 1, 1, 1);
    // Float colours have no such exception: the missing alpha becomes 0, replacing the 1 set
    // above.
    ASSERT_TRUE(luaconv_read_color4f(L, eval("{g = 0.5}"), &f));
    EXPECT_EQ(Color4F(0, 0.5f, 0, 0), f);
    Rect r;
    ASSERT_TRUE(luaconv_read_rect(L, eval("{x = 1, y = '2', width = 3, height = 4}"), &r));
    EXPECT_TRUE(Rect(1, 2, 3, 4).equals(r));
}

TEST_F(ConversionTest, RecordFieldsGoThroughMetamethods) {
    Size s;
    // The table itself is empty, so a raw read would find no fields and give a size of 0 by 0.
    ASSERT_TRUE(luaconv_read_size(L, eval("setmetatable({}, {__index = {width = 3, height = 4}})"), &s));
    EXPECT_TRUE(Size(3, 4).equals(s));
}

// In contrast to a table with missing fields, a value of the wrong kind fails the read and leaves
// the record as it was.
TEST_F(ConversionTest, TableReadersRejectNonTables) {
    Vec3 v(1, 2, 3);
    Color3B c(1, 2, 3);
    BlendFunc bf{1, 2};
    EXPECT_FALSE(luaconv_read_vec3(L, eval("5"), &v));
    EXPECT_FALSE(luaconv_read_color3b(L, eval("'red'"), &c));
    EXPECT_FALSE(luaconv_read_blendfunc(L, eval("nil"), &bf));
    EXPECT_EQ(Vec3(1, 2, 3), v);
    EXPECT_EQ(Color3B(1, 2, 3), c);
    EXPECT_EQ(1u, bf.src);
}

TEST_F(ConversionTest, RecordsRoundTrip) {
    luaconv_push_vec3(L, Vec3(1, 2, 3));
    Vec3 v3;
    // Each writer leaves its table on top, so the current top is the index to read back. Earlier
    // tables simply stay underneath.
    ASSERT_TRUE(luaconv_read_vec3(L, lua_gettop(L), &v3));
    EXPECT_EQ(Vec3(1, 2, 3), v3);
    luaconv_push_quaternion(L, Quaternion(1, 2, 3, 4));
    Quaternion q;
    ASSERT_TRUE(luaconv_read_quaternion(L, lua_gettop(L), &q));
    EXPECT_EQ(4, q.w);
    luaconv_push_color3b(L, Color3B(250, 128, 1));
    Color3B c3;
    ASSERT_TRUE(luaconv_read_color3b(L, lua_gettop(L), &c3));
    EXPECT_EQ(Color3B(250, 128, 1), c3);
    luaconv_push_blendfunc(L, BlendFunc::ALPHA_PREMULTIPLIED);
    BlendFunc bf{};
    ASSERT_TRUE(luaconv_read_blendfunc(L, lua_gettop(L), &bf));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, bf);
    luaconv_push_affinetransform(L, AffineTransform{1, 2, 3, 4, 5, 6});
    AffineTransform t{};
    ASSERT_TRUE(luaconv_read_affinetransform(L, lua_gettop(L), &t));
    EXPECT_EQ(6, t.ty);
    // The transform's table is still on top here, so this checks the pushed field names themselves
    // and not just that reader and writer agree.
    EXPECT_TRUE(luaCheck("t", "t.a == 1 and t.b == 2 and t.c == 3 and t.d == 4 and t.tx == 5"));
}

TEST_F(ConversionTest, AffineTransformNeedsEveryField) {
    AffineTransform t{9, 9, 9, 9, 9, 9};
    // Field c is missing. Fields are stored as they are read and the reader stops at the gap, so a
    // and b are already changed while d keeps its 9. A failed read can therefore leave this record
    // half filled.
    EXPECT_FALSE(luaconv_read_affinetransform(L, eval("{a = 1, b = 2, d = 4, tx = 5, ty = 6}"), &t));
    EXPECT_EQ(1, t.a);
    EXPECT_EQ(2, t.b);
    EXPECT_EQ(9, t.d);
}

TEST_F(ConversionTest, Mat4NeedsSixteenElements) {
    Mat4 m;
    m.m[0] = 42;
    // Fifteen elements fail as a whole, before the first is stored.
    EXPECT_FALSE(luaconv_read_mat4(L, eval("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}"), &m));
    // A string of length 16 passes a bare length test, so the kind has to be checked as well.
    EXPECT_FALSE(luaconv_read_mat4(L, eval("'0123456789abcdef'"), &m));
    EXPECT_EQ(42, m.m[0]);
    // The count is right but the sixth element is no number. It reads as 0 and does not fail the
    // matrix.
    ASSERT_TRUE(luaconv_read_mat4(L, eval("{1,2,3,4,5,'x',7,8,9,10,11,12,13,14,15,16}"), &m));
    EXPECT_EQ(1, m.m[0]);
    EXPECT_EQ(0, m.m[5]);
    EXPECT_EQ(16, m.m[15]);
    luaconv_push_mat4(L, m);
    // Lua counts from 1, so m[6] is the element at native index 5.
    EXPECT_TRUE(luaCheck("m", "#m == 16 and m[1] == 1 and m[6] == 0 and m[16] == 16"));
}

TEST_F(ConversionTest, ShaderRecordsPushTheirFields) {
    // These records are tested in the push direction alone; luaCheck compares the names and
    // numbers as Lua sees them.
    luaconv_push_uniform(L, Uniform{3, 1, 0x8B52, "u_color"});
    EXPECT_TRUE(luaCheck("u", "u.location == 3 and u.size == 1 and u.type == 0x8B52 and u.name == 'u_color'"));
    luaconv_push_vertexattrib(L, VertexAttrib{2, 4, 0x1406, "a_position"});
    EXPECT_TRUE(luaCheck("a", "a.index == 2 and a.size == 4 and a.type == 0x1406 and a.name == 'a_position'"));
    MeshVertexAttrib mesh;
    mesh.size = 3;
    mesh.type = 0x1406;
    mesh.vertexAttrib = 1;
    mesh.attribSizeBytes = 12;
    luaconv_push_meshvertexattrib(L, mesh);
    EXPECT_TRUE(luaCheck("m", "m.size == 3 and m.type == 0x1406 and m.vertexAttrib == 1 and m.attribSizeBytes == 12"));
}

TEST_F(ConversionTest, FontDefinitionDefaults) {
    FontDefinition font;
    // An empty table is a valid definition and yields the defaults, with shadow and stroke
    // switched off.
    ASSERT_TRUE(luaconv_read_fontdefinition(L, eval("{}"), &font));
    EXPECT_EQ("Arial", font._fontName);
    EXPECT_EQ(32, font._fontSize);
    EXPECT_EQ(Color3B(255, 255, 255), font._fontFillColor);
    EXPECT_FALSE(font._shadow._shadowEnabled);
    EXPECT_FALSE(font._stroke._strokeEnabled);

    // Switching the shadow on without details brings in its own defaults: offset 5 by 5, blur 1,
    // opacity 1.
    ASSERT_TRUE(luaconv_read_fontdefinition(L, eval("{shadowEnabled = true}"), &font));
    EXPECT_TRUE(font._shadow._shadowEnabled);
    EXPECT_TRUE(Size(5, 5).equals(font._shadow._shadowOffset));
    EXPECT_EQ(1, font._shadow._shadowBlur);
    EXPECT_EQ(1, font._shadow._shadowOpacity);

    // The stroke's colour defaults to blue when it is enabled without one, while the fill colour's
    // default is white.
    ASSERT_TRUE(luaconv_read_fontdefinition(L, eval("{strokeEnabled = true, strokeSize = 3}"), &font));
    EXPECT_TRUE(font._stroke._strokeEnabled);
    EXPECT_EQ(Color3B(0, 0, 255), font._stroke._strokeColor);
    EXPECT_EQ(3, font._stroke._strokeSize);
}

TEST_F(ConversionTest, FontDefinitionReadsEveryField) {
    FontDefinition font;
    ASSERT_TRUE(luaconv_read_fontdefinition(L, eval(
        "{fontName = 'Mono', fontSize = 18.7, fontAlignmentH = 2, fontAlignmentV = 1,"
        " fontFillColor = {r = 1, g = 2, b = 3}, fontDimensions = {width = 100, height = 50},"
        " shadowEnabled = true, shadowOffset = {width = 2, height = -2}, shadowBlur = 0.5,"
        " strokeEnabled = false, strokeColor = {r = 9}}"), &font));
    EXPECT_EQ("Mono", font._fontName);
    // The size is a whole number, so 18.7 is cut to 18 and not rounded up.
    EXPECT_EQ(18, font._fontSize);
    EXPECT_EQ(TextHAlignment::RIGHT, font._alignment);
    EXPECT_EQ(TextVAlignment::CENTER, font._vertAlignment);
    EXPECT_EQ(Color3B(1, 2, 3), font._fontFillColor);
    EXPECT_TRUE(Size(100, 50).equals(font._dimensions));
    EXPECT_TRUE(Size(2, -2).equals(font._shadow._shadowOffset));
    EXPECT_EQ(0.5f, font._shadow._shadowBlur);
    // Opacity was the one shadow field left out above, so it falls back to 1 beside the given
    // offset and blur.
    EXPECT_EQ(1, font._shadow._shadowOpacity);
    EXPECT_FALSE(font._stroke._strokeEnabled);
    // The colour is read even though the stroke is disabled, and its missing g and b become 0.
    EXPECT_EQ(Color3B(9, 0, 0), font._stroke._strokeColor);
}

TEST_F(ConversionTest, FontDefinitionRejectsANonTableWithoutRaising) {
    FontDefinition font;
    font._fontName = "kept";
    // The reader runs outside any protected call, so a raised Lua error would end the whole
    // program; a plain false is required.
    EXPECT_FALSE(luaconv_read_fontdefinition(L, eval("5"), &font));
    EXPECT_EQ("kept", font._fontName);
}

TEST_F(ConversionTest, FontDefinitionPushesItsFlagsUnderTheirNames) {
    FontDefinition font;
    font._fontName = "Mono";
    font._stroke._strokeEnabled = true;
    font._stroke._strokeColor = Color3B(4, 5, 6);
    luaconv_push_fontdefinition(L, font);
    // Fields of the disabled shadow and the unset dimensions are pushed too, so scripts can index
    // the nested tables without testing for nil.
    EXPECT_TRUE(luaCheck("f", "f.shadowEnabled == false and f.strokeEnabled == true and f.fontName == 'Mono'"
                              " and f.strokeColor.b == 6 and f.fontDimensions.width == 0"
                              " and f.shadowOffset.height == 0"));
}

TEST_F(ConversionTest, LuaArrayBecomesValueVector) {
    ValueVector values;
    ASSERT_TRUE(luaconv_read_valuevector(L, eval("{1, 'a', true, {}}"), &values));
    ASSERT_EQ(4u, values.size());
    // Lua numbers arrive as doubles even when they are whole.
    EXPECT_EQ(Value::Type::DOUBLE, values[0].getType());
    EXPECT_EQ(1.0, values[0].asDouble());
    EXPECT_EQ("a", values[1].asString());
    EXPECT_EQ(Value::Type::BOOLEAN, values[2].getType());
    // An empty table has no first element to mark it as an array, so it becomes an empty map.
    EXPECT_EQ(Value::Type::MAP, values[3].getType());
    EXPECT_TRUE(values[3].asValueMap().empty());
}

TEST_F(ConversionTest, ValueReaderNestsAndSkipsWhatItCannotHold) {
    Value value;
    ASSERT_TRUE(luaconv_read_value(L, eval("{name = 'x', [7] = 'seven', list = {1, print, 2}, f = print}"), &value));
    ASSERT_EQ(Value::Type::MAP, value.getType());
    const ValueMap& map = value.asValueMap();
    // The three entries are name, 7 and list; f is dropped because a function has no native value.
    EXPECT_EQ(3u, map.size());
    // In a general map the numeric key 7 turns into the text "7".
    EXPECT_EQ("seven", map.at("7").asString());
    ASSERT_EQ(Value::Type::VECTOR, map.at("list").getType());
    // The function in the middle of the list is left out and the rest closes up, so 2 moves from
    // the third place to the second.
    EXPECT_EQ(2u, map.at("list").asValueVector().size());
    EXPECT_EQ(0u, map.count("f"));

    Value untouched(5);
    // At the top level there is nothing to skip to, so the read fails and the output keeps its
    // value.
    EXPECT_FALSE(luaconv_read_value(L, eval("print"), &untouched));
    EXPECT_EQ(5, untouched.asInt());
}

TEST_F(ConversionTest, IntKeyMapTakesKeyTextAsInteger) {
    ValueMapIntKey map;
    // Both key forms end up as integers, the number 3 and the text '12' alike.
    ASSERT_TRUE(luaconv_read_valuemapintkey(L, eval("{[3] = 'c', ['12'] = true}"), &map));
    EXPECT_EQ("c", map.at(3).asString());
    EXPECT_TRUE(map.at(12).asBool());
    luaconv_push_valuemapintkey(L, map);
    // Writing turns the integer keys into text, so a script must ask for m['3']; a round trip does
    // not restore numeric keys.
    EXPECT_TRUE(luaCheck("m", "m['3'] == 'c' and m['12'] == true and m[3] == nil"));
}

TEST_F(ConversionTest, ValueWritersLeaveOutNoneAndBytes) {
    luaconv_push_valuevector(L, ValueVector{Value(), Value(5), Value(static_cast<unsigned char>(1)), Value("x")});
    // The empty value and the byte are left out without holes, so 5 lands at index 1 and 'x' at
    // index 2.
    EXPECT_TRUE(luaCheck("v", "#v == 2 and v[1] == 5 and v[2] == 'x'"));
    ValueMap map{{"none", Value()}, {"n", Value(1.5f)}, {"s", Value("t")}, {"b", Value(false)}};
    luaconv_push_valuemap(L, map);
    EXPECT_TRUE(luaCheck("m", "m.none == nil and m.n == 1.5 and m.s == 't' and m.b == false"));
    // An empty value pushes nothing, not even nil, so code that pushes one cannot count on a new
    // slot being there.
    int top = lua_gettop(L);
    luaconv_push_value(L, Value());
    EXPECT_EQ(top, lua_gettop(L));
    luaconv_push_value(L, Value(ValueVector{Value(1), Value(ValueMap{{"k", Value(2)}})}));
    EXPECT_TRUE(luaCheck("n", "n[1] == 1 and n[2].k == 2"));
}

TEST_F(ConversionTest, Vec2ArrayOwnershipAndFailures) {
    Vec2* points = nullptr;
    int count = -1;
    // An empty table succeeds but writes neither the pointer nor the count. Callers have to
    // initialise both to tell this case apart.
    ASSERT_TRUE(luaconv_read_vec2_array(L, eval("{}"), &points, &count));
    EXPECT_EQ(nullptr, points);
    EXPECT_EQ(-1, count);

    // On success the array belongs to the caller, who releases it with delete[]. The second point
    // has no y, which reads as 0.
    ASSERT_TRUE(luaconv_read_vec2_array(L, eval("{{x = 1, y = 2}, {x = 3}}"), &points, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(Vec2(3, 0), points[1]);
    luaconv_push_vec2_array(L, points, count);
    EXPECT_TRUE(luaCheck("p", "#p == 2 and p[1].y == 2 and p[2].x == 3"));
    delete[] points;

    points = nullptr;
    count = -1;
    // One bad element fails the entire array, and the outputs stay as they were, so there is
    // nothing to free.
    EXPECT_FALSE(luaconv_read_vec2_array(L, eval("{{x = 1}, 5}"), &points, &count));
    EXPECT_EQ(nullptr, points);
    EXPECT_EQ(-1, count);
}

TEST_F(ConversionTest, ScalarVectorsSkipOtherKinds) {
    std::vector<int> ints;
    // 'x' and the table are skipped, 2.7 is cut to 2 and the text '4' counts as a number. Five
    // elements give three, so positions do not match the Lua table.
    ASSERT_TRUE(luaconv_read_int_vector(L, eval("{1, 'x', 2.7, {}, '4'}"), &ints));
    EXPECT_EQ((std::vector<int>{1, 2, 4}), ints);
    std::vector<float> floats;
    ASSERT_TRUE(luaconv_read_float_vector(L, eval("{0.5, true, 2}"), &floats));
    EXPECT_EQ((std::vector<float>{0.5f, 2}), floats);
    std::vector<std::string> texts;
    // Numbers are accepted as text, so 3 becomes "3", but the boolean is skipped.
    ASSERT_TRUE(luaconv_read_string_vector(L, eval("{'a', 3, false, 'b'}"), &texts));
    EXPECT_EQ((std::vector<std::string>{"a", "3", "b"}), texts);
    luaconv_push_string_vector(L, texts);
    EXPECT_TRUE(luaCheck("t", "#t == 3 and t[2] == '3'"));
    luaconv_push_float_vector(L, floats);
    EXPECT_TRUE(luaCheck("f", "#f == 2 and f[1] == 0.5"));
}

TEST_F(ConversionTest, Vec3VectorSkipsNonTables) {
    std::vector<Vec3> points;
    // Unlike the Vec2 array reader, which fails on a bad element, this one passes over the 7 and
    // carries on.
    ASSERT_TRUE(luaconv_read_vec3_vector(L, eval("{{x = 1}, 7, {z = 3}}"), &points));
    ASSERT_EQ(2u, points.size());
    // The third Lua element, moved up by the skipped one, with its missing x and y as 0.
    EXPECT_EQ(Vec3(0, 0, 3), points[1]);
    luaconv_push_vec3_vector(L, points);
    EXPECT_TRUE(luaCheck("v", "#v == 2 and v[1].x == 1 and v[2].z == 3"));
}

TEST_F(ConversionTest, StringMapKeepsTextPairsOnly) {
    std::map<std::string, std::string> map;
    // Numbers count as text on both sides, so [1] = 2 becomes "1" to "2"; the pairs holding a
    // table or a boolean are dropped.
    ASSERT_TRUE(luaconv_read_string_map(L, eval("{a = 'b', [1] = 2, c = {}, d = true}"), &map));
    EXPECT_EQ((std::map<std::string, std::string>{{"a", "b"}, {"1", "2"}}), map);
}

TEST_F(ConversionTest, ArgumentsBecomeOneValueVector) {
    // The reader works with fixed stack positions, so the simulated call frame has to start at
    // slot 1.
    lua_settop(L, 0);
    lua_pushnil(L);  // the object the method is called on
    lua_pushnumber(L, 3);
    lua_pushstring(L, "x");
    lua_newtable(L);
    ValueVector args;
    // The count covers the arguments alone, without the object in slot 1, so slots 2 to 4 are
    // read.
    ASSERT_TRUE(luaconv_read_args_valuevector(L, 3, &args));
    ASSERT_EQ(3u, args.size());
    EXPECT_EQ(3.0, args[0].asDouble());
    EXPECT_EQ("x", args[1].asString());
    EXPECT_EQ(Value::Type::MAP, args[2].getType());
}

TEST_F(ConversionTest, UserTypeTestFollowsTheClassChain) {
    // The order matters: tolua's own tables come first, then the type names, and then the classes
    // that link those names to their bases.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_usertype(L, "t.Base");
    tolua_usertype(L, "t.Derived");
    tolua_usertype(L, "t.Other");
    tolua_cclass(L, "Base", "t.Base", "", nullptr);
    tolua_cclass(L, "Derived", "t.Derived", "t.Base", nullptr);
    tolua_cclass(L, "Other", "t.Other", "", nullptr);
    tolua_endmodule(L);
    // Clears what registration left behind, so that the object pushed next is at index 1.
    lua_settop(L, 0);

    // Any address will do as an object, because the type test looks at the metatable and never at
    // the memory.
    int object = 0;
    tolua_pushusertype(L, &object, "t.Derived");
    EXPECT_TRUE(luaconv_is_usertype(L, -1, "t.Base", false));
    EXPECT_TRUE(luaconv_is_usertype(L, 1, "t.Derived", false));
    EXPECT_FALSE(luaconv_is_usertype(L, -1, "t.Other", false));
    // Nil passes as an object of any type, even one unrelated to the pushed object.
    lua_pushnil(L);
    EXPECT_TRUE(luaconv_is_usertype(L, -1, "t.Other", false));
    // Slot 5 lies beyond the top. A missing argument is refused unless the last parameter marks it
    // as optional.
    EXPECT_FALSE(luaconv_is_usertype(L, 5, "t.Other", false));
    EXPECT_TRUE(luaconv_is_usertype(L, 5, "t.Other", true));
    lua_pushnumber(L, 1);
    // Optional covers only an absent argument; a number in the slot is still the wrong kind.
    EXPECT_FALSE(luaconv_is_usertype(L, -1, "t.Base", true));

    lua_settop(L, 0);
    tolua_pushusertype(L, &object, "t.Derived");
    lua_createtable(L, 2, 0);
    // Puts the same object into the table twice, since lua_rawseti consumes the copy pushed before
    // each store.
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 2);
    std::vector<void*> objects;
    // The elements come back as plain native pointers, and each is tested against the class chain,
    // so derived objects pass for their base.
    ASSERT_TRUE(luaconv_read_object_array(L, -1, "t.Base", &objects));
    EXPECT_EQ((std::vector<void*>{&object, &object}), objects);
    EXPECT_FALSE(luaconv_read_object_array(L, -1, "t.Other", &objects));
    // Just the object and the table remain, after the successful read and after the failed one.
    EXPECT_EQ(2, lua_gettop(L));
}

TEST_F(ConversionTest, WritersWithoutAStatePushNothing) {
    // Each writer must notice the null state before it touches the stack. The fixture's own state
    // only shows that nothing went elsewhere.
    luaconv_push_vec2(nullptr, Vec2());
    luaconv_push_value(nullptr, Value(1));
    luaconv_push_fontdefinition(nullptr, FontDefinition());
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(ConversionTest, ReadersLeaveTheStackAsTheyFoundIt) {
    // One table with both named and positional parts serves as input for all four readers.
    int at = eval("{x = 1, list = {1, 2}, {3}}");
    Vec2 v;
    Value value;
    FontDefinition font;
    Vec2* points = nullptr;
    int count = 0;
    // The results are ignored on purpose, as the stack must be balanced whether or not a read
    // succeeds.
    luaconv_read_vec2(L, at, &v);
    luaconv_read_value(L, at, &value);
    luaconv_read_fontdefinition(L, at, &font);
    luaconv_read_vec2_array(L, at, &points, &count);
    // Deleting null is harmless, so this holds even if no array was returned.
    delete[] points;
    EXPECT_EQ(at, lua_gettop(L));
}

}  // namespace

namespace {

// The shape of the label's font configuration, whose glyph text is a bare pointer.
struct FontConfigRecord {
    std::string fontFilePath;
    // The non-zero start lets the defaults test see that a missing size is overwritten.
    float fontSize = 12;
    int glyphs = 0;
    // The record does not own this text, so whoever fills it in must keep the characters alive.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
};

TEST_F(ConversionTest, TTFConfigGlyphTextOutlivesTheLuaString) {
    FontConfigRecord config;
    // The glyph text is put together at run time, so the only Lua copy is one that can be
    // collected.
    ASSERT_TRUE(luaconv_read_ttfconfig(L, eval("{fontFilePath = 'a.ttf', fontSize = 18.9, glyphs = 3,"
                                               " customGlyphs = ('xyz'):rep(2) .. 'q',"
                                               " distanceFieldEnabled = 1, outlineSize = 2}"), &config));
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Goes further than the collection: closing the state frees every string it had, so the glyph
    // text must live outside Lua. The new state gives TearDown something to close.
    lua_close(L);
    L = luaL_newstate();
    EXPECT_STREQ("xyzxyzq", config.customGlyphs);
    EXPECT_EQ("a.ttf", config.fontFilePath);
    // The field is a float, yet the size is still cut to a whole number, 18.9 to 18.
    EXPECT_EQ(18.0f, config.fontSize);
    EXPECT_EQ(3, config.glyphs);
    EXPECT_FALSE(config.distanceFieldEnabled);  // only the boolean true counts
    EXPECT_EQ(2, config.outlineSize);
}

TEST_F(ConversionTest, TTFConfigDefaultsAndPush) {
    FontConfigRecord config;
    // The number 5 does not count as glyph text and gives an empty string, although the general
    // string reader accepts numbers.
    ASSERT_TRUE(luaconv_read_ttfconfig(L, eval("{customGlyphs = 5, distanceFieldEnabled = true}"), &config));
    EXPECT_EQ("", config.fontFilePath);
    // Missing fields replace the record's own initial values: the size goes from 12 to 0 and
    // glyphs from 0 to 1.
    EXPECT_EQ(0.0f, config.fontSize);
    EXPECT_EQ(1, config.glyphs);
    EXPECT_STREQ("", config.customGlyphs);
    EXPECT_TRUE(config.distanceFieldEnabled);
    EXPECT_FALSE(luaconv_read_ttfconfig(L, eval("'a.ttf'"), &config));

    // A null glyph pointer must reach Lua as an empty string and not as nil.
    config.customGlyphs = nullptr;
    luaconv_push_ttfconfig(L, config);
    EXPECT_TRUE(luaCheck("c", "c.customGlyphs == '' and c.glyphs == 1 and c.distanceFieldEnabled == true"));
}

}  // namespace
