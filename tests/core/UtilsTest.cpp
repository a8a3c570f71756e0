/*
 * Checks the number parsing, power-of-two, Base64, clock and child search helpers against tables
 * of inputs, fixture files and a small node tree. The Base64 table and the padding error go
 * through decode(), which stores the returned count and buffer in a Decoded that frees the buffer
 * at scope end; the other Base64 tests free theirs by hand. The child searches run on a tree that
 * the fixture class builds afresh for each test and releases afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSUtils.h"
#include "tessera/scene2d/TSSceneUtils.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// Owns the buffer that base64Decode allocates and releases it with free. Pass it by pointer, since
// a copy would free the same buffer twice.
struct Decoded {
    int count = 0;
    unsigned char* bytes = nullptr;
    // Built from the count, so a zero byte in the output does not end the text. A null buffer
    // reads as an empty string.
    std::string text() const { return bytes ? std::string(reinterpret_cast<char*>(bytes), count) : std::string(); }
    ~Decoded() { std::free(bytes); }
};

// Needs a fresh Decoded on each call: a buffer left from an earlier call would be overwritten
// without being freed.
void decode(const std::string& text, Decoded* result) {
    result->count = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<unsigned int>(text.size()), &result->bytes);
}

} // namespace

TEST(UtilsTest, AtofKeepsSevenDecimals) {
    struct Case {
        const char* text;
        double expected;
    };
    // Extra digits are cut, not rounded: 3.14159265 becomes 3.1415926, where rounding would give
    // 3.1415927.
    const Case cases[] = {
        {"12", 12.0},
        {"1.123456789", 1.1234567},
        {"1e3", 1000.0},
        {"  -2.5", -2.5},
        {"3.14159265358979", 3.1415926},
        // Only the first point cuts; the digits after it still count up to 7.
        {"0.5.123", 0.5},
        {"1.5e3", 1500.0},
        // The cut drops an exponent that starts past the seventh place after the point.
        {"1.1234567e3", 1.1234567},
        {"abc", 0.0},
        {"", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.expected, utils::atof(c.text)) << c.text;
    }
    EXPECT_DOUBLE_EQ(0.0, utils::atof(nullptr));
}

TEST(UtilsTest, AtofReadsOnlyTheFirst255Characters) {
    // A point at index 247 still gets its 7 digits.
    const std::string atEdge = std::string(246, '0') + "1.987654321";
    // The text has 257 characters. With the point at index 247, its seven digits end at index 254,
    // the last place that fits in 255 characters.
    EXPECT_DOUBLE_EQ(1.9876543, utils::atof(atEdge.c_str()));
    // Past 247 the point is not cut, but the copy ends after 255 characters.
    const std::string longText = std::string(250, '1') + ".123456789";
    // After 250 ones and the point there is room for four more digits, so the expected text ends
    // in ".1234".
    EXPECT_DOUBLE_EQ(std::atof(longText.substr(0, 255).c_str()), utils::atof(longText.c_str()));
    // Digits past the first 255 characters do not count.
    const std::string digits(300, '9');
    // 300 nines would also be a finite double, near 1e300, so reading too far would show as a
    // different number.
    EXPECT_DOUBLE_EQ(std::atof(digits.substr(0, 255).c_str()), utils::atof(digits.c_str()));
}

TEST(UtilsTest, NextPowerOfTwo) {
    // A power of two stays as it is and other values go up to the next one, so 65 gives 128. Zero
    // stays zero, and 1 << 30 is the largest power of two a 32-bit int can hold.
    const std::pair<int, int> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1000, 1024},
        {(1 << 29) + 1, 1 << 30}, {1 << 30, 1 << 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, tsNextPOT(c.first)) << c.first;
    }
}

TEST(UtilsTest, Base64DecodesTextsWithPaddingAndSkippedCharacters) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // Four characters carry three bytes. Line breaks, spaces and "!" are skipped without counting,
    // so they may fall inside a group of four.
    const Case cases[] = {
        {"aGVsbG8=", "hello"},
        {"aGVs\nbG8=", "hello"},
        {"aGVs bG8=\r\n", "hello"},
        {"aGVsbG8h", "hello!"},
        {"aGk=", "hi"},
        {"YQ==", "a"},
        // The lone last character is dropped when the text runs out.
        {"aGVsb", "hel"},
        // A "=" ends the input even in the middle.
        {"YQ==aGVsbG8=", "a"},
        {"", ""},
        {"!!!!", ""},
    };
    for (const Case& c : cases) {
        Decoded d;
        decode(c.text, &d);
        EXPECT_EQ(static_cast<int>(c.expected.size()), d.count) << c.text;
        EXPECT_EQ(c.expected, d.text()) << c.text;
    }
}

TEST(UtilsTest, Base64StopsAtTheGivenLength) {
    const char text[] = "aGVsbG8=";
    unsigned char* out = nullptr;
    // The array goes on after the fourth character, but only those four are read, giving three
    // bytes.
    EXPECT_EQ(3, base64Decode(reinterpret_cast<const unsigned char*>(text), 4, &out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(0, std::memcmp(out, "hel", 3));
    std::free(out);
}

TEST(UtilsTest, Base64SingleCharacterBeforePaddingIsAnError) {
    // Both captures must be running before the decode, because the failure is reported twice: once
    // on stderr and once through the log.
    tessera::testing::LogCapture log;
    ::testing::internal::CaptureStderr();
    Decoded d;
    // The fifth character is alone in its group and carries 6 of the 8 bits a byte needs, hence
    // the 2 missing bits. Without the "=" the same text gives "hel"; here even those three bytes
    // are withheld.
    decode("aGVsb=", &d);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, d.count);
    EXPECT_EQ(nullptr, d.bytes);
    EXPECT_NE(err.find("base64Decode: encoding incomplete: at least 2 bits missing"), std::string::npos);
    EXPECT_TRUE(log.contains("Base64Utils: error decoding"));
}

// Every byte value, as the coreutils tool wraps it at 76 characters.
TEST(UtilsTest, Base64DecodesAFileMadeByTheBase64Tool) {
    const std::string rawFile = tessera::testing::readAll(TESSERA_TEST_FIXTURES "/base64/bytes.bin");
    const std::string textFile = tessera::testing::readAll(TESSERA_TEST_FIXTURES "/base64/bytes.b64");
    const std::vector<unsigned char> raw(rawFile.begin(), rawFile.end());
    const std::vector<unsigned char> text(textFile.begin(), textFile.end());
    // 512 bytes encode to 684 characters, which is nine lines of 76, so the decoder has to deal
    // with line breaks as well as the padding at the end.
    ASSERT_EQ(512u, raw.size());
    unsigned char* out = nullptr;
    const int count = base64Decode(text.data(), static_cast<unsigned int>(text.size()), &out);
    ASSERT_EQ(512, count);
    EXPECT_EQ(raw, std::vector<unsigned char>(out, out + count));
    std::free(out);
}

TEST(UtilsTest, TimeIsWallClock) {
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const long long ms = utils::getTimeInMilliseconds();
    const double seconds = utils::gettime();
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
    EXPECT_GE(seconds * 1000.0, static_cast<double>(before));
    // The bound was truncated to whole milliseconds while gettime() can carry a fraction, so one
    // extra millisecond is allowed.
    EXPECT_LE(seconds * 1000.0, static_cast<double>(after) + 1.0);
}

class UtilsFindChildrenTest : public ::testing::Test {
protected:
    void SetUp() override {
        _root = Node::create();
        // The fixture keeps its own reference to the root until TearDown. The pool is a member, so
        // it is destroyed after TearDown has run.
        _root->retain();
        // The order of the names matters, because the tests compare results in visit order.
        for (const char* name : {"Item1", "Panel", "Item22", "Other"}) {
            Node* child = Node::create();
            child->setName(name);
            _root->addChild(child);
            _byName[name] = child;
        }
        for (const char* name : {"Item3", "Button"}) {
            Node* grandChild = Node::create();
            grandChild->setName(name);
            // Relies on the first loop having stored "Panel"; the map's operator[] would otherwise
            // insert a null pointer.
            _byName["Panel"]->addChild(grandChild);
            _byName[std::string("Panel/") + name] = grandChild;
        }
    }
    void TearDown() override { _root->release(); }

    AutoreleasePool _pool{"find children test"};
    Node* _root = nullptr;
    // Direct children are filed under their name and grandchildren under "Panel/" plus name. The
    // pointers are borrowed and stay valid while the root holds the tree.
    std::map<std::string, Node*> _byName;
};

TEST_F(UtilsFindChildrenTest, CollectsEveryMatchInVisitOrder) {
    // Without a leading "//" the pattern is tried on direct children, so Item3 below Panel is not
    // found.
    const std::vector<Node*> direct = utils::findChildren(*_root, "Item[0-9]+");
    EXPECT_EQ((std::vector<Node*>{_byName["Item1"], _byName["Item22"]}), direct);

    const std::vector<Node*> subtree = utils::findChildren(*_root, "//Item[0-9]+");
    // Item22 comes before Panel/Item3 although Panel was added first: matches among the direct
    // children precede those one level down.
    EXPECT_EQ((std::vector<Node*>{_byName["Item1"], _byName["Item22"], _byName["Panel/Item3"]}), subtree);

    const unsigned int before = _byName["Panel/Button"]->getReferenceCount();
    EXPECT_EQ((std::vector<Node*>{_byName["Panel/Button"]}), utils::findChildren(*_root, "Panel/Button"));
    // The vector does not retain what it holds.
    EXPECT_EQ(before, _byName["Panel/Button"]->getReferenceCount());
}

TEST_F(UtilsFindChildrenTest, NoMatchGivesAnEmptyVector) {
    EXPECT_TRUE(utils::findChildren(*_root, "Missing").empty());
    EXPECT_TRUE(utils::findChildren(*_root, "//Missing").empty());
    // A search starts below the node it is given, so Item1, a sibling of Other, is out of reach.
    EXPECT_TRUE(utils::findChildren(*_byName["Other"], "//Item1").empty());
}
