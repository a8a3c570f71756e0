/*
 * Pins down the behaviour of Value, a tagged holder for scalars, strings and containers. The tests
 * build values through constructors, assignment or reset, then read them back through getType and
 * the as... conversions, which also cover mismatched types. Where ownership matters, the address
 * of the inner container shows whether it was reused, handed over or copied. The description tests
 * compare the whole text, down to tabs and line breaks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tessera/core/TSValue.h"

using tessera::Value;
using tessera::ValueMap;
using tessera::ValueMapIntKey;
using tessera::ValueVector;
using Type = tessera::Value::Type;

// Fixes the numbers of selected tags and the size of a value, so inserting a tag in between or
// adding a field shows up here. In a 64-bit build, 16 bytes cannot hold a vector or map next to
// the tag, so these have to live outside the value.
TEST(ValueTest, TagNumbersAndSize)
{
    EXPECT_EQ(0, static_cast<int>(Type::NONE));
    EXPECT_EQ(6, static_cast<int>(Type::STRING));
    EXPECT_EQ(9, static_cast<int>(Type::INT_KEY_MAP));
    EXPECT_EQ(16u, sizeof(Value));
    EXPECT_EQ(Type::NONE, Value::Null.getType());
    EXPECT_EQ(Type::NONE, tessera::EmptyValue.getType());
}

TEST(ValueTest, ConstructorsSetTags)
{
    EXPECT_EQ(Type::NONE, Value().getType());
    // The cast picks the byte constructor; a bare 3 is an int, as the next line shows.
    EXPECT_EQ(Type::BYTE, Value(static_cast<unsigned char>(3)).getType());
    EXPECT_EQ(Type::INTEGER, Value(3).getType());
    EXPECT_EQ(Type::FLOAT, Value(3.0f).getType());
    EXPECT_EQ(Type::DOUBLE, Value(3.0).getType());
    EXPECT_EQ(Type::BOOLEAN, Value(true).getType());
    // A string literal converts to bool more readily than to std::string, so without a constructor
    // for const char* this would come out as BOOLEAN.
    EXPECT_EQ(Type::STRING, Value("x").getType());
    EXPECT_EQ(Type::STRING, Value(std::string("x")).getType());
    EXPECT_EQ(Type::VECTOR, Value(ValueVector{}).getType());
    EXPECT_EQ(Type::MAP, Value(ValueMap{}).getType());
    EXPECT_EQ(Type::INT_KEY_MAP, Value(ValueMapIntKey{}).getType());
}

TEST(ValueTest, EmptyAndNullCStringsAreEmptyStrings)
{
    // The typed variable selects the const char* constructor with a null pointer.
    const char* none = nullptr;
    for (const Value& v : {Value(""), Value(none)}) {
        EXPECT_EQ(Type::STRING, v.getType());
        EXPECT_EQ("", v.asString());
        // An empty string counts as true, because just "false" and "0" read as false.
        EXPECT_TRUE(v.asBool());
        EXPECT_EQ(0, v.asInt());
    }
}

TEST(ValueTest, StringToBool)
{
    struct Case { const char* text; bool expected; };
    // The comparison is exact: case, a decimal part or a leading space is enough to make the text
    // true.
    const Case cases[] = {
        {"false", false}, {"0", false}, {"False", true}, {"0.0", true},
        {"no", true}, {"", true}, {"1", true}, {" 0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Value(c.text).asBool()) << '"' << c.text << '"';
    }
}

TEST(ValueTest, ScalarConversions)
{
    // Narrowing to a byte keeps the low eight bits: 300 - 256 = 44. For -1.9 the fraction is
    // dropped first, and -1 then becomes 255.
    EXPECT_EQ(44, Value(300).asByte());
    EXPECT_EQ(-1, Value(-1.9f).asInt());
    EXPECT_EQ(255, Value(-1.9f).asByte());
    EXPECT_EQ(2, Value(2.99).asInt());
    EXPECT_FLOAT_EQ(1.0f, Value(true).asFloat());
    EXPECT_DOUBLE_EQ(0.0, Value(false).asDouble());
    // Bytes are unsigned, so 200 does not turn into -56.
    EXPECT_EQ(200, Value(static_cast<unsigned char>(200)).asInt());
    EXPECT_TRUE(Value(0.5f).asBool());
    EXPECT_FALSE(Value(0).asBool());
    EXPECT_FALSE(Value(0.0).asBool());
    // Out of range and NaN saturate rather than being undefined.
    EXPECT_EQ(2147483647, Value(1e20).asInt());
    // Written as a subtraction because 2147483648 does not fit in an int literal.
    EXPECT_EQ(-2147483647 - 1, Value(-1e20f).asInt());
    EXPECT_EQ(0, Value(std::nan("")).asInt());
}

TEST(ValueTest, StringToNumbers)
{
    // Parsing skips leading spaces and stops at the first character that is not part of the
    // number. Text with no number at the front gives 0.
    EXPECT_EQ(42, Value("42abc").asInt());
    EXPECT_EQ(-7, Value("  -7").asInt());
    EXPECT_EQ(0, Value("abc").asInt());
    // The text is read as a whole number first and then narrowed: 260 - 256 = 4.
    EXPECT_EQ(4, Value("260").asByte());
    // The 64-bit conversion is kept in 32 bits.
    EXPECT_EQ(1, Value("4294967297").asInt());
    // Only 7 digits after the point count.
    EXPECT_DOUBLE_EQ(3.1415926, Value("3.14159265358979").asDouble());
    EXPECT_FLOAT_EQ(1.1234567f, Value("1.123456789").asFloat());
    EXPECT_DOUBLE_EQ(1000.0, Value("1e3").asDouble());
    EXPECT_DOUBLE_EQ(0.0, Value("x1").asDouble());
}

TEST(ValueTest, AtofKeepsSevenDecimalsWithinTheFirst255Characters)
{
    EXPECT_DOUBLE_EQ(0.0, tessera::detail::valueTextToDouble(nullptr));
    EXPECT_DOUBLE_EQ(12.0, tessera::detail::valueTextToDouble("12"));
    // A point beyond index 247 is not cut; the text itself is cut at 255 characters.
    std::string longText(250, '1');
    longText += ".123456789";
    // The 255 characters are 250 ones, the point and "1234", so the digits 5 to 9 have no effect.
    EXPECT_DOUBLE_EQ(atof(longText.substr(0, 255).c_str()),
                     tessera::detail::valueTextToDouble(longText.c_str()));
    std::string atEdge = std::string(246, '0') + "1.987654321"; // the point at index 247
    // "1." and its seven digits end exactly at the 255th character, so both limits are met at
    // once.
    EXPECT_DOUBLE_EQ(1.9876543, tessera::detail::valueTextToDouble(atEdge.c_str()));
}

TEST(ValueTest, AsString)
{
    // Floats print with 7 decimals and doubles with 16. A byte prints as the character with that
    // code, so 55 gives "7" and not "55". An unset value and the containers give an empty string;
    // their contents are shown by getDescription instead.
    struct Case { Value value; const char* expected; };
    const Case cases[] = {
        {Value(2.5f), "2.5000000"},
        {Value(1.5f), "1.5000000"},
        {Value(0.1), "0.1000000000000000"},
        {Value(1.5), "1.5000000000000000"},
        {Value(static_cast<unsigned char>(55)), "7"},
        {Value(static_cast<unsigned char>(65)), "A"},
        {Value(-12), "-12"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value("text"), "text"},
        {Value(), ""},
        {Value(ValueVector{Value(1)}), ""},
        {Value(ValueMap{{"a", Value(1)}}), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.value.asString());
    }
}

TEST(ValueTest, ContainersConvertToZero)
{
    // The vector is not empty, yet it still converts to 0 and false: the conversions do not look
    // at the size or the elements.
    Value v(ValueVector{Value(5)});
    EXPECT_EQ(0, v.asInt());
    EXPECT_EQ(0, v.asByte());
    EXPECT_DOUBLE_EQ(0.0, v.asDouble());
    EXPECT_FALSE(v.asBool());
}

TEST(ValueTest, CopyIsDeep)
{
    ValueMap inner{{"k", Value("v")}};
    Value original(ValueVector{Value(inner), Value(1)});
    Value copy(original);
    // The change is made two levels down, inside a map in the vector, so a copy that shared its
    // inner containers would alter the original too.
    copy.asValueVector()[0].asValueMap()["k"] = "changed";
    copy.asValueVector().push_back(Value(2));
    EXPECT_EQ("v", original.asValueVector()[0].asValueMap().at("k").asString());
    EXPECT_EQ(2u, original.asValueVector().size());
    EXPECT_EQ(3u, copy.asValueVector().size());
}

TEST(ValueTest, CopyAssignmentRetypesAndKeepsOwnContainer)
{
    Value target(ValueVector{Value(1)});
    const ValueVector* storage = &target.asValueVector();
    const Value source(ValueVector{Value(7), Value(8)});
    target = source;
    // Assigning a vector to a value that already holds one refills the existing container, so its
    // address stays the same while the contents change.
    EXPECT_EQ(storage, &target.asValueVector());
    ASSERT_EQ(2u, target.asValueVector().size());
    EXPECT_EQ(8, target.asValueVector()[1].asInt());

    target = Value("str");
    EXPECT_EQ(Type::STRING, target.getType());
    EXPECT_EQ("str", target.asString());
    Value self("me");
    Value& alias = self;
    // Source and target are the same object, so dropping the old string before copying would lose
    // the text.
    self = alias;
    EXPECT_EQ("me", self.asString());
}

TEST(ValueTest, CopyMapKeepsLoadFactor)
{
    ValueMap source;
    // 1.0 is the default of the standard hash map, so 2.0 can only have come from the source. The
    // constructor is checked first; then w, which already holds a map, covers assignment into an
    // existing container.
    source.max_load_factor(2.0f);
    source["a"] = 1;
    Value v(source);
    EXPECT_FLOAT_EQ(2.0f, v.asValueMap().max_load_factor());
    Value w;
    w.reset(Type::MAP);
    EXPECT_FLOAT_EQ(1.0f, w.asValueMap().max_load_factor());
    w = v;
    EXPECT_FLOAT_EQ(2.0f, w.asValueMap().max_load_factor());
}

// Assigning a value from inside itself must not read freed memory.
TEST(ValueTest, AssignFromOwnElement)
{
    Value v(ValueVector{Value(ValueVector{Value("deep")}), Value(2)});
    // The right side lives inside the vector that the assignment replaces, so its content must be
    // secured before that vector is destroyed.
    v = v.asValueVector()[0];
    ASSERT_EQ(Type::VECTOR, v.getType());
    ASSERT_EQ(1u, v.asValueVector().size());
    EXPECT_EQ("deep", v.asValueVector()[0].asString());

    Value m(ValueMap{{"s", Value("inner")}});
    m = m.asValueMap()["s"];
    EXPECT_EQ("inner", m.asString());

    Value w(ValueVector{Value(ValueVector{Value(3)})});
    // The same overlap with a move: the element has to be taken out before its owner goes away.
    w = std::move(w.asValueVector()[0]);
    ASSERT_EQ(Type::VECTOR, w.getType());
    EXPECT_EQ(3, w.asValueVector()[0].asInt());

    Value x(ValueVector{Value(ValueVector{Value(4)})});
    // Here the right side is the inner ValueVector itself and not a Value, so a different
    // assignment is tested.
    x = x.asValueVector()[0].asValueVector();
    EXPECT_EQ(4, x.asValueVector()[0].asInt());

    Value y(ValueVector{Value("text")});
    y = y.asValueVector()[0].asString();
    EXPECT_EQ("text", y.asString());
}

TEST(ValueTest, MoveTransfersHeapObjectWithoutCopy)
{
    Value source("heap string");
    Value dest(std::move(source));
    // A moved-from value drops back to NONE, so it no longer refers to the string that dest now
    // holds.
    EXPECT_EQ(Type::NONE, source.getType());
    EXPECT_EQ("heap string", dest.asString());

    Value vec(ValueVector{Value(1)});
    const ValueVector* vecStorage = &vec.asValueVector();
    Value moved;
    moved = std::move(vec);
    // The same address before and after shows that the vector changed hands without being copied.
    EXPECT_EQ(vecStorage, &moved.asValueVector());
    EXPECT_EQ(Type::NONE, vec.getType());
}

TEST(ValueTest, NoneStaysNone)
{
    Value none;
    Value copied(none);
    Value moved(std::move(none));
    EXPECT_EQ(Type::NONE, copied.getType());
    EXPECT_EQ(Type::NONE, moved.getType());
    // The description puts a line break before and after the content, which is empty for NONE.
    EXPECT_EQ("\n\n", copied.getDescription());
}

TEST(ValueTest, ScalarAssignmentRetypes)
{
    // One variable passes through many types in turn, so each assignment also has to dispose of
    // what the previous one left, from a string at the start to a vector at the end.
    Value v("text");
    v = 5;
    EXPECT_EQ(Type::INTEGER, v.getType());
    EXPECT_EQ(5, v.asInt());
    v = 2.5f;
    EXPECT_EQ(Type::FLOAT, v.getType());
    v = 2.5;
    EXPECT_EQ(Type::DOUBLE, v.getType());
    v = true;
    EXPECT_EQ(Type::BOOLEAN, v.getType());
    v = static_cast<unsigned char>(9);
    EXPECT_EQ(Type::BYTE, v.getType());
    EXPECT_EQ(9, v.asInt());
    v = ValueMap{{"a", Value(1)}};
    EXPECT_EQ(Type::MAP, v.getType());
    v = ValueVector{Value(1), Value(2)};
    EXPECT_EQ(Type::VECTOR, v.getType());
    EXPECT_EQ(2u, v.asValueVector().size());
    v = "again";
    EXPECT_EQ("again", v.asString());
}

TEST(ValueTest, ResetAndClear)
{
    Value map(ValueMap{{"a", Value(1)}});
    map.reset(Type::MAP);
    // Resetting to the type already held keeps the contents.
    EXPECT_EQ(1u, map.asValueMap().size());

    Value num(7);
    num.reset(Type::MAP);
    EXPECT_EQ(Type::MAP, num.getType());
    EXPECT_TRUE(num.asValueMap().empty());

    num.reset(Type::INTEGER);
    // A change of type starts from the default of the new type: the 7 held before the map does not
    // come back.
    EXPECT_EQ(0, num.asInt());
    num.clear();
    EXPECT_EQ(Type::NONE, num.getType());
}

TEST(ValueTest, WrongTagContainerAccessGivesEmpty)
{
    const Value constInt(3);
    EXPECT_TRUE(constInt.asValueVector().empty());
    EXPECT_TRUE(constInt.asValueMap().empty());
    EXPECT_TRUE(constInt.asIntKeyMap().empty());
    Value mutableInt(3);
    // The write is accepted but leaves no trace: the value stays an INTEGER, and the next access
    // sees an empty map again.
    mutableInt.asValueMap()["x"] = 1;
    EXPECT_EQ(Type::INTEGER, mutableInt.getType());
    EXPECT_TRUE(mutableInt.asValueMap().empty());
}

TEST(ValueTest, DescriptionNestedVector)
{
    Value v(ValueVector{Value(1), Value(ValueVector{Value(2)})});
    // Each level adds one tab. A nested container begins on its own line, which leaves a space
    // after "1:" at the end of the line before it.
    EXPECT_EQ("\n[\n\t0: 1\n\t1: \n\t[\n\t\t0: 2\n\t]\n]\n", v.getDescription());
}

TEST(ValueTest, DescriptionMaps)
{
    // Each map has a single entry, so the expected text does not depend on the iteration order.
    Value m(ValueMap{{"key", Value("v")}});
    EXPECT_EQ("\n{\n\tkey: v\n}\n", m.getDescription());
    ValueMapIntKey ik;
    ik[7] = Value(ValueMap{{"a", Value(true)}});
    EXPECT_EQ("\n{\n\t7: \n\t{\n\t\ta: true\n\t}\n}\n", Value(ik).getDescription());
    EXPECT_EQ("\n2.5000000\n", Value(2.5f).getDescription());
}
