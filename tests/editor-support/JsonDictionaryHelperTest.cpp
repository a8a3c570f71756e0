/*
 * Checks how a shared helper reads typed values out of a rapidjson document, and what it answers
 * when a key, an index or a type does not fit. The same small document is parsed afresh before
 * each test, and the tests hand it, or a value taken from it, to the helper. The defaults passed
 * in differ from the stored values, so a fallback can be told from a real read.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"

namespace {

class JsonDictionaryHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _document.Parse(R"({"int": 7, "float": 2.5, "yes": true, "no": false, "one": 1, "name": "hero",
                            "nothing": null, "list": [1.5, "two", null, {"x": 3}], "empty": [],
                            "object": {"x": 4}})");
        // A fatal failure in SetUp makes gtest skip the test body, so no test looks up members in
        // a document that did not parse.
        ASSERT_FALSE(_document.HasParseError());
    }

    studio::JsonDictionaryHelper* helper() { return studio::JsonDictionaryHelper::getInstance(); }

    rapidjson::Document _document;
};

TEST_F(JsonDictionaryHelperTest, TypedValuesAndTheirDefaults)
{
    EXPECT_EQ(helper()->getIntValue(_document, "int", -1), 7);
    EXPECT_EQ(helper()->getIntValue(_document, "missing", -1), -1);
    EXPECT_EQ(helper()->getIntValue(_document, "nothing", -1), -1);
    EXPECT_EQ(helper()->getIntValue(_document, "name", -1), -1); // another type: the default
    // No narrowing: 2.5 is not cut to 2 but gives the default, while the integer 7 is accepted as
    // a float below.
    EXPECT_EQ(helper()->getIntValue(_document, "float", -1), -1);
    EXPECT_FLOAT_EQ(helper()->getFloatValue(_document, "float", 0), 2.5f);
    EXPECT_FLOAT_EQ(helper()->getFloatValue(_document, "int", 0), 7.f);
    EXPECT_FLOAT_EQ(helper()->getFloatValue(_document, "missing", 9.f), 9.f);

    EXPECT_TRUE(helper()->getBooleanValue(_document, "yes", false));
    EXPECT_FALSE(helper()->getBooleanValue(_document, "no", true));
    EXPECT_FALSE(helper()->getBooleanValue(_document, "one", true)); // only the literal true
    EXPECT_FALSE(helper()->getBooleanValue(_document, "name", true));
    // Only an absent key gives the default here. A present value of another type reads as false,
    // unlike getIntValue, which falls back to its default.
    EXPECT_TRUE(helper()->getBooleanValue(_document, "missing", true));

    EXPECT_STREQ(helper()->getStringValue(_document, "name"), "hero");
    EXPECT_EQ(helper()->getStringValue(_document, "missing"), nullptr);
    EXPECT_STREQ(helper()->getStringValue(_document, "int", "dflt"), "dflt");
    // The null element counts too: 1.5, "two", null and the object make 4.
    EXPECT_EQ(helper()->getArrayCount(_document, "list", -1), 4);
    EXPECT_EQ(helper()->getArrayCount(_document, "object", -1), -1);
}

TEST_F(JsonDictionaryHelperTest, ANullValueGivesTheDefaultForEveryKey)
{
    // An absent key gives a null value, not an error, so lookups can be chained without a check
    // between them, as the last expectation here does.
    const rapidjson::Value& missing = helper()->getSubDictionary(_document, "absent");
    EXPECT_TRUE(missing.IsNull());
    EXPECT_FALSE(helper()->checkObjectExist(missing));
    EXPECT_EQ(helper()->getIntValue(missing, "int", 5), 5);
    EXPECT_STREQ(helper()->getStringValue(missing, "name", "d"), "d");
    EXPECT_EQ(helper()->getIntValue(helper()->getSubDictionary(_document, "object"), "x", 0), 4);
}

TEST_F(JsonDictionaryHelperTest, ArrayElementsAndBadIndexes)
{
    EXPECT_FLOAT_EQ(helper()->getFloatValueFromArray(_document, "list", 0, -1), 1.5f);
    EXPECT_FLOAT_EQ(helper()->getFloatValueFromArray(_document, "list", 2, -1), -1.f); // a null element
    EXPECT_STREQ(helper()->getStringValueFromArray(_document, "list", 1), "two");
    EXPECT_EQ(helper()->getIntValue(helper()->getSubDictionary(_document, "list", 3), "x"), 3);
    EXPECT_EQ(helper()->getIntValue(helper()->getDictionaryFromArray(_document, "list", 3), "x"), 3);
    // The list has indexes 0 to 3, so these are one below the range, one past its end and one far
    // outside.
    for (int index : {-1, 4, 1 << 30}) {
        EXPECT_TRUE(helper()->getSubDictionary(_document, "list", index).IsNull()) << index;
        EXPECT_TRUE(helper()->getSubDictionary(_document["list"], index).IsNull()) << index;
        EXPECT_FLOAT_EQ(helper()->getFloatValueFromArray(_document, "list", index, -2), -2.f) << index;
        EXPECT_EQ(helper()->getStringValueFromArray(_document, "list", index), nullptr) << index;
    }
    EXPECT_TRUE(helper()->getSubDictionary(_document, "object", 0).IsNull()); // not an array
}

TEST_F(JsonDictionaryHelperTest, ExistenceChecks)
{
    EXPECT_TRUE(helper()->checkObjectExist(_document, "nothing")); // a null member still exists
    EXPECT_FALSE(helper()->checkObjectExist(_document, "absent"));
    // Index 0 is already past the end of an empty array.
    EXPECT_FALSE(helper()->checkObjectExist(_document["empty"], 0));
    EXPECT_TRUE(helper()->checkObjectExist(_document["list"], 3));
    EXPECT_FALSE(helper()->checkObjectExist(_document["list"], 4));
    EXPECT_FALSE(helper()->checkObjectExist(_document["object"], 0)); // an object is not an array
}

} // namespace
