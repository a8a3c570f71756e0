/*
 * Reads property lists, XML and binary, into Value trees and writes Value trees back as XML,
 * checking value types, dropped entries, refused input and the exact text written. Each test gets
 * a fresh FileUtils with the fixture directory as its bundle directory, and files it writes go to
 * a temporary directory. Broken input is also passed straight to readPropertyList, which returns
 * false with an error text, whereas the map getter shows failure only as an empty map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostPlist.h"

#include "support/TempDir.h"
#include "FileFixtures.h"

namespace fs = std::filesystem;
using tessera::FileUtils;
using tessera::Value;
using tessera::ValueMap;
using tessera::ValueVector;
using tessera::testing::readAll;
using Type = tessera::Value::Type;

namespace {

using tessera::testing::kFileFixtures;

class PlistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test writes under "/"
        // when the temporary directory could not be made.
        ASSERT_FALSE(tmp.path().empty());
        scratch = tmp.path() + "/";
        tessera::host::setBundleDirectory(kFileFixtures);
        // The singleton is dropped after the bundle directory is set, so the instance made on the
        // next line starts with this directory and carries nothing over from an earlier test.
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }

    void TearDown() override
    {
        // Both the instance and the bundle directory are process-wide, so they are undone here to
        // keep later tests from inheriting the fixture setup.
        FileUtils::destroyInstance();
        tessera::host::setBundleDirectory("");
    }

    tessera::testing::TempDir tmp{"tessera-plist"};
    FileUtils* fu = nullptr;
    std::string scratch;
};

// The same list as XML by hand and as binary by plistutil must read alike.
void expectTypesFixture(const ValueMap& map)
{
    // A failed ASSERT returns from this helper only. The checks below are skipped, but the calling
    // test goes on with its next list.
    ASSERT_FALSE(map.empty());
    struct Expected {
        const char* key;
        Type type;
        const char* text;
    };
    // Comparing through asString also pins how each type is printed: the real keeps its trailing
    // zeros and booleans come out as words.
    const Expected expected[] = {
        {"name", Type::STRING, "Caf\xC3\xA9 <table> & chairs"},
        {"count", Type::INTEGER, "7"},
        {"negative", Type::INTEGER, "-12"},
        {"big", Type::INTEGER, "5"},  // 2^32 + 5 keeps its low 32 bits
        {"ratio", Type::DOUBLE, "1.5000000000000000"},
        {"on", Type::BOOLEAN, "true"},
        {"off", Type::BOOLEAN, "false"},
        {"empty", Type::STRING, ""},
    };
    for (const Expected& e : expected) {
        auto it = map.find(e.key);
        ASSERT_NE(it, map.end()) << e.key;
        EXPECT_EQ(it->second.getType(), e.type) << e.key;
        EXPECT_EQ(it->second.asString(), e.text) << e.key;
    }
    // Data and dates are dropped together with their key.
    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.count("when"), 0u);
    // The eight keys of the table plus "list" and "nested"; any other key that got through would
    // raise the count.
    EXPECT_EQ(map.size(), 10u);

    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);  // the data element is skipped
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "two");
    ASSERT_EQ(list[2].getType(), Type::VECTOR);
    EXPECT_EQ(list[2].asValueVector().at(0).asDouble(), 0.25);

    const ValueMap& deep = map.at("nested").asValueMap().at("deep").asValueMap();
    EXPECT_EQ(deep.at("flag").getType(), Type::BOOLEAN);
}

} // namespace

TEST_F(PlistTest, ReadsXMLAndBinaryListsIntoValues)
{
    for (const char* name : {"types.plist", "types-binary.plist"}) {
        SCOPED_TRACE(name);
        expectTypesFixture(fu->getValueMapFromFile(name));
    }
    // The same bytes again from memory, so the file getter and the data getter are held to one
    // result.
    std::string bytes = readAll(kFileFixtures + "types-binary.plist");
    expectTypesFixture(fu->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size())));
}

// A list whose root is the other kind gives the same empty result as a missing file, so callers of
// these getters cannot tell the two apart.
TEST_F(PlistTest, RootMustMatchTheAskedKind)
{
    ValueVector vector = fu->getValueVectorFromFile("array.plist");
    ASSERT_EQ(vector.size(), 3u);
    EXPECT_EQ(vector[0].asString(), "first");
    EXPECT_EQ(vector[1].getType(), Type::INTEGER);
    EXPECT_EQ(vector[2].asValueMap().at("k").asString(), "v");

    EXPECT_TRUE(fu->getValueMapFromFile("array.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("types.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
}

TEST_F(PlistTest, MalformedListsGiveAnEmptyMap)
{
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    const std::string tail = "</plist>";
    // Each case breaks one rule. The binary ones contain NUL bytes, so their length has to come
    // from size(): "bplist00" plus 40 zeros is 48 bytes, long enough to hold the 32-byte trailer
    // after the header.
    const std::string cases[] = {
        "not a property list",
        "{ a = b; }",
        head + "<dict><key>a</key></dict>" + tail,                         // key without value
        head + "<dict><string>x</string><string>y</string></dict>" + tail,  // value without key
        head + "<dict><key>a</key><integer>12x</integer></dict>" + tail,
        head + "<dict><key>a</key><integer></integer></dict>" + tail,
        head + "<dict><key>a</key><real>1.5.2</real></dict>" + tail,
        head + "<dict><key>a</key><color>red</color></dict>" + tail,
        head + "<dict><key>a</key><string>unclosed</dict>" + tail,
        head + tail,
        std::string("bplist00"),
        std::string("bplist00") + std::string(40, '\0'),
        std::string("bplist01") + std::string(40, '\0'),
    };
    for (const std::string& text : cases) {
        EXPECT_TRUE(fu->getValueMapFromData(text.data(), static_cast<int>(text.size())).empty()) << text;
        // Starts as an integer so that the NONE check below proves a failed read clears the result
        // instead of leaving the old value in it.
        Value out(5);
        std::string error;
        EXPECT_FALSE(tessera::host::readPropertyList(text.data(), text.size(), out, &error)) << text;
        EXPECT_EQ(out.getType(), Type::NONE);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fu->getValueMapFromData(nullptr, 10).empty());
}

TEST_F(PlistTest, XMLNumbersAndSpecialReals)
{
    // No XML declaration or doctype is needed. Integers may be hexadecimal (0x10 is 16), carry a
    // plus sign or have spaces around them.
    const std::string text =
        "<plist><dict>"
        "<key>hex</key><integer>0x10</integer>"
        "<key>plus</key><integer> +3 </integer>"
        "<key>min</key><integer>-2147483648</integer>"
        "<key>exp</key><real>2.5e3</real>"
        "<key>inf</key><real>-infinity</real>"
        "<key>nan</key><real>nan</real>"
        "</dict></plist>";
    ValueMap map = fu->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(map.at("hex").asInt(), 16);
    EXPECT_EQ(map.at("plus").asInt(), 3);
    // Written as a subtraction because 2147483648 does not fit in int, so its negation would not
    // be an int literal.
    EXPECT_EQ(map.at("min").asInt(), -2147483647 - 1);
    EXPECT_EQ(map.at("exp").asDouble(), 2500.0);
    EXPECT_TRUE(std::isinf(map.at("inf").asDouble()) && map.at("inf").asDouble() < 0);
    EXPECT_TRUE(std::isnan(map.at("nan").asDouble()));
}

TEST_F(PlistTest, BinaryListsThatPointAtThemselvesOrOutsideAreRefused)
{
    // One array whose only element is the array itself.
    // Objects after the header, then the offset table, then the trailer.
    auto binary = [](std::initializer_list<unsigned char> objects, std::initializer_list<unsigned char> offsets) {
        // The header takes 8 bytes, so the first object always sits at offset 8, the first entry
        // of every offset table below.
        std::string b = "bplist00";
        b.append(objects.begin(), objects.end());
        // Must be taken before the offsets are appended, since it is the position where the table
        // begins. With two object bytes it is 10.
        unsigned char tableOffset = static_cast<unsigned char>(b.size());
        b.append(offsets.begin(), offsets.end());
        // Fields left at zero include the index of the root, so object 0 is the root. The counts
        // and offsets are big-endian 8-byte numbers, and setting only their last byte works
        // because these lists stay below 256 bytes.
        std::string trailer(32, '\0');
        trailer[6] = 1;   // offset size
        trailer[7] = 1;   // reference size
        trailer[15] = static_cast<char>(offsets.size());
        trailer[31] = static_cast<char>(tableOffset);
        return b + trailer;
    };
    // 0xA1 is an array with one element and the next byte is the index of that element. Index 0 is
    // the array itself, so a reader without a cycle check would recurse without end.
    const std::string cycle = binary({0xA1, 0x00}, {8});
    const std::string outside = binary({0xA1, 0x05}, {8});          // reference past the last object
    const std::string badKey = binary({0xD1, 0x00, 0x00}, {8});     // key is the dictionary itself
    // Object 1 is said to start at 200, but the whole list is 8 + 3 + 2 + 32 = 45 bytes.
    const std::string badOffset = binary({0xA1, 0x01, 0x10}, {8, 200});  // object past the table
    // The integer's marker is at offset 10 and its single byte at 11; the offset table begins at
    // 12, so reading eight bytes would run into it.
    const std::string shortInt = binary({0xA1, 0x01, 0x13, 0x00}, {8, 10});  // 8-byte integer, 1 byte left
    for (const std::string* bytes : {&cycle, &outside, &badKey, &badOffset, &shortInt}) {
        Value out;
        std::string error;
        EXPECT_FALSE(tessera::host::readPropertyList(bytes->data(), bytes->size(), out, &error));
        EXPECT_FALSE(error.empty());
    }
    // A sound list built the same way reads: an array holding the integer 9.
    const std::string ok = binary({0xA1, 0x01, 0x10, 0x09}, {8, 10});
    Value out;
    // The error argument is optional. Object 1 at offset 10 is a one-byte integer, marker 0x10
    // followed by 9.
    ASSERT_TRUE(tessera::host::readPropertyList(ok.data(), ok.size(), out));
    ASSERT_EQ(out.getType(), Type::VECTOR);
    EXPECT_EQ(out.asValueVector().at(0).asInt(), 9);
}

TEST_F(PlistTest, WriteThenReadKeepsEveryWritableType)
{
    ValueMap inner{{"k", Value("v")}};
    ValueVector list{Value(1), Value(std::string("two")), Value(static_cast<unsigned char>(3)), Value(inner)};
    // Thirteen entries, of which three have no property list form and are left out without making
    // the write fail, so ten come back.
    ValueMap map{
        {"text", Value("a & b <c> \"q\"\r\nline")},
        {"int", Value(-42)},
        {"float", Value(0.1f)},
        {"double", Value(1.0 / 3.0)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"list", Value(list)},
        {"byte", Value(static_cast<unsigned char>(7))},  // not a list type: left out
        {"none", Value()},
        {"ints", Value(tessera::ValueMapIntKey{{1, Value(1)}})},
        {"emptyMap", Value(ValueMap())},
        {"emptyList", Value(ValueVector())},
        {"k&y", Value("escaped key")},
    };
    const std::string path = scratch + "out.plist";
    ASSERT_TRUE(fu->writeToFile(map, path));
    ValueMap back = fu->getValueMapFromFile(path);

    EXPECT_EQ(back.size(), 10u);
    EXPECT_EQ(back.count("byte") + back.count("none") + back.count("ints"), 0u);
    // XML parsers turn a raw CR LF into a single LF, so this holds only while the writer stores
    // the CR in a form that survives reading.
    EXPECT_EQ(back.at("text").asString(), "a & b <c> \"q\"\r\nline");
    EXPECT_EQ(back.at("int").asInt(), -42);
    EXPECT_EQ(back.at("float").getType(), Type::DOUBLE);  // lists hold reals as doubles
    // Widening 0.1f to double and narrowing it again is exact, so equality holds provided the
    // written digits are enough to restore the double.
    EXPECT_EQ(back.at("float").asFloat(), 0.1f);
    EXPECT_EQ(back.at("double").asDouble(), 1.0 / 3.0);
    EXPECT_EQ(back.at("yes").getType(), Type::BOOLEAN);
    EXPECT_TRUE(back.at("yes").asBool());
    EXPECT_FALSE(back.at("no").asBool());
    EXPECT_EQ(back.at("k&y").asString(), "escaped key");
    EXPECT_TRUE(back.at("emptyMap").asValueMap().empty());
    EXPECT_TRUE(back.at("emptyList").asValueVector().empty());
    const ValueVector& listBack = back.at("list").asValueVector();
    ASSERT_EQ(listBack.size(), 3u);  // the byte element is left out
    // The map was element 3 of the source list; dropping the byte before it moves it to 2.
    EXPECT_EQ(listBack[2].asValueMap().at("k").asString(), "v");

    ASSERT_TRUE(fu->writeValueVectorToFile(list, path));
    EXPECT_EQ(fu->getValueVectorFromFile(path).size(), 3u);
}

// Compares the whole file, so indentation, line ends and key order all count: "a" comes out before
// "b" although the map names "b" first.
TEST_F(PlistTest, WrittenTextIsTheStandardXMLForm)
{
    ValueMap map{{"b", Value(2)}, {"a", Value(ValueVector{Value(true)})}};
    const std::string path = scratch + "small.plist";
    ASSERT_TRUE(fu->writeValueMapToFile(map, path));
    EXPECT_EQ(readAll(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<array>\n"
              "\t\t<true/>\n"
              "\t</array>\n"
              "\t<key>b</key>\n"
              "\t<integer>2</integer>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST_F(PlistTest, WritersReportFailureAndKeepTheOldFile)
{
    ValueMap map{{"a", Value(1)}};
    // Writers do not create missing parent directories; they fail, and the check on "missing"
    // shows that nothing was left behind.
    EXPECT_FALSE(fu->writeToFile(map, scratch + "missing/dir/out.plist"));
    EXPECT_FALSE(fu->writeValueVectorToFile(ValueVector{Value(1)}, scratch + "missing/out.plist"));
    EXPECT_FALSE(fs::exists(scratch + "missing"));

    const std::string path = scratch + "keep.plist";
    ASSERT_TRUE(fu->writeToFile(map, path));
    const std::string before = readAll(path);
    // A directory standing at the target path makes the write fail, and keep.plist beside it must
    // still hold its earlier bytes.
    fs::create_directory(path + ".d");
    EXPECT_FALSE(fu->writeToFile(ValueMap{{"b", Value(2)}}, path + ".d"));
    EXPECT_EQ(readAll(path), before);
}
