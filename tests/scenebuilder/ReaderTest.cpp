// The legacy scene reader: its decoding primitives, the document's header, string table and
// node records, and files that are damaged, hostile or nested without end.

#include <gtest/gtest.h>

#include "ScenebuilderTestSupport.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

using scenebuilder::TSBReader;

class ReaderTest : public ScenebuilderTest {
protected:
    TSBReader* readerOn(const std::vector<unsigned char>& raw) {
        // The same reader is used again for each row of a table, so setData must put the read
        // position back to the start; the checks of getCurrentByte depend on it.
        reader()->setData(bytes(raw));
        return reader();
    }
};

TEST_F(ReaderTest, CodedIntegersDecodeTheFormatsExamples) {
    struct Case {
        std::vector<unsigned char> bytes;
        bool isSigned;
        int value;
    };
    // Bits are read from the lowest of each byte: count the zeros up to the first 1, then take
    // that many more bits behind it to form v. 0x0C gives two zeros, the 1, then 1 and 0, so v is
    // binary 110, or 6. Unsigned values are v - 1, here 5. Signed values are v / 2 for odd v and
    // -v / 2 for even v, so 0x14 with v = 5 gives 2 and 0x04 with v = 4 gives -2.
    const Case cases[] = {
        {{0x01}, false, 0}, {{0x02}, false, 1}, {{0x06}, false, 2}, {{0x0C}, false, 5}, {{0x80, 0x00}, false, 127},
        {{0x01}, true, 0},  {{0x02}, true, -1}, {{0x06}, true, 1},  {{0x04}, true, -2}, {{0x14}, true, 2},
    };
    for (const Case& c : cases) {
        TSBReader* r = readerOn(c.bytes);
        EXPECT_EQ(c.value, r->readCodedInt(c.isSigned)) << "first byte " << int(c.bytes[0]);
        EXPECT_EQ(static_cast<int>(c.bytes.size()), r->getCurrentByte()) << "re-aligned after the value";
        EXPECT_FALSE(r->hasFailed());
    }
}

TEST_F(ReaderTest, CodedIntegersAreBuiltInSixtyFourBitsAndKeepTheLowThirtyTwo) {
    // 32 zero bits, the leading 1, then 32 value bits 1000...0: v = 2^32 + 2^31, so the
    // unsigned value v - 1 keeps 0x7fffffff in its low 32 bits.
    std::vector<unsigned char> raw(9, 0);
    raw[4] = 0x03;  // bit 32: the leading 1; bit 33: the top value bit
    TSBReader* r = readerOn(raw);
    EXPECT_EQ(0x7fffffff, r->readCodedInt(false));
    // 32 zeros, the leading 1 and 32 value bits make 65 bits, which need nine bytes once the
    // position is aligned again.
    EXPECT_EQ(9, r->getCurrentByte());
    EXPECT_FALSE(r->hasFailed());
}

TEST_F(ReaderTest, CodedFloatsOfEveryTypeByte) {
    struct Case {
        std::vector<unsigned char> bytes;
        float value;
    };
    // Type bytes 0 to 3 are whole values with no data behind them. Type 4 is followed by a signed
    // coded integer, so 0x14 gives 2. The last two rows carry four bytes of IEEE float, lowest
    // byte first: 00 00 80 3e is 0x3e800000, or 0.25.
    const Case cases[] = {
        {{0x00}, 0.0f}, {{0x01}, 1.0f}, {{0x02}, -1.0f}, {{0x03}, 0.5f}, {{0x04, 0x02}, -1.0f}, {{0x04, 0x14}, 2.0f},
        {{0x05, 0x00, 0x00, 0x80, 0x3e}, 0.25f}, {{0x09, 0x00, 0x00, 0x20, 0xc1}, -10.0f},
    };
    for (const Case& c : cases) {
        TSBReader* r = readerOn(c.bytes);
        EXPECT_FLOAT_EQ(c.value, r->readCodedFloat()) << "type byte " << int(c.bytes[0]);
        EXPECT_EQ(static_cast<int>(c.bytes.size()), r->getCurrentByte());
    }
}

TEST_F(ReaderTest, StringsEndAtAnEmbeddedZeroButConsumeTheirLength) {
    // Each string has a two-byte length, high byte first. The second one claims four bytes and
    // holds 'a', 'b', 0, 'c'; if reading stopped at the zero, the 'c' would be taken for the next
    // length and "z" would be lost.
    TSBReader* r = readerOn({0x00, 0x00, 0x00, 0x04, 'a', 'b', 0x00, 'c', 0x00, 0x01, 'z'});
    EXPECT_EQ("", r->readUTF8());
    EXPECT_EQ("ab", r->readUTF8());
    EXPECT_EQ("z", r->readUTF8());
    EXPECT_FALSE(r->hasFailed());
}

TEST_F(ReaderTest, ReadsPastTheEndFailOnceAndThenReadNothing) {
    LogCapture logs;
    TSBReader* r = readerOn({0x05, 0x00, 0x00});  // an IEEE float with two of its four bytes
    EXPECT_EQ(0.0f, r->readCodedFloat());
    EXPECT_TRUE(r->hasFailed());
    EXPECT_EQ(0, r->readCodedInt(false));
    EXPECT_EQ("", r->readUTF8());
    ASSERT_EQ(1u, logs.all().size());
    // The type byte at offset 0 was read, so the failure is reported at offset 1, where the four
    // float bytes should start. The later reads return 0 and an empty string and add no further
    // line.
    EXPECT_NE(std::string::npos, logs.all()[0].find("offset 1"));
}

TEST_F(ReaderTest, TheSmallestCompleteFileIsOnePlainNode) {
    LogCapture logs;
    Node* root = load("minimal.tsbi");
    ASSERT_NE(nullptr, root);
    // Comparing typeid demands exactly Node, where a dynamic_cast would also accept a subclass.
    EXPECT_EQ(typeid(Node), typeid(*root));
    EXPECT_EQ(0, root->getChildrenCount());
    EXPECT_EQ(-1, reader()->getAnimationManager()->getAutoPlaySequenceId());
    EXPECT_EQ(root, reader()->getAnimationManager()->getRootNode());
    // After the load every document root carries its manager.
    EXPECT_EQ(reader()->getAnimationManager(), root->getUserObject());
    EXPECT_TRUE(logs.all().empty());
}

TEST_F(ReaderTest, TheSuffixIsAppendedUnlessPresentInTheSameCase) {
    EXPECT_NE(nullptr, load("minimal"));
    _reader = nullptr;
    EXPECT_NE(nullptr, load("minimal.tsbi"));
    _reader = nullptr;
    // "minimal.TSBI" + ".tsbi" does not exist.
    EXPECT_EQ(nullptr, load("minimal.TSBI"));
    _reader = nullptr;
    EXPECT_EQ(nullptr, load(""));
}

TEST_F(ReaderTest, HeaderChecks) {
    // The first four bytes spell "ibst" and 0x0C is the coded version 5. The 0x02 before the name
    // is a coded 1, one string in the table, followed by its length 6 and "TSNode". Each block
    // below changes one thing in a copy.
    std::vector<unsigned char> good = {0x69, 0x62, 0x73, 0x74, 0x0C, 0x00, 0x02, 0x00, 0x06, 'T', 'S', 'N', 'o', 'd',
                                       'e', 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    {
        LogCapture logs;
        std::vector<unsigned char> reversed = good;
        reversed[0] = 't'; reversed[1] = 's'; reversed[2] = 'b'; reversed[3] = 'i';
        EXPECT_EQ(nullptr, reader()->loadNodeGraphFromData(bytes(reversed), nullptr, Size(10, 10)));
        EXPECT_TRUE(logs.all().empty()) << "a wrong magic is refused silently";
    }
    {
        LogCapture logs;
        _reader = nullptr;
        std::vector<unsigned char> version4 = good;
        version4[4] = 0x14;  // coded unsigned 4
        EXPECT_EQ(nullptr, reader()->loadNodeGraphFromData(bytes(version4), nullptr, Size(10, 10)));
        EXPECT_TRUE(logs.contains("WARNING! Incompatible tsbi file version (file: 4 reader: 5)"));
    }
    {
        LogCapture logs;
        _reader = nullptr;
        EXPECT_EQ(nullptr, reader()->loadNodeGraphFromData(bytes({}), nullptr, Size(10, 10)));
        EXPECT_EQ(nullptr, load("no-such-file"));
        EXPECT_TRUE(logs.all().empty()) << "a missing file is refused silently";
    }
}

// Every damaged file gives null and one line that names the file and the offset.
TEST_F(ReaderTest, DamagedFilesEndTheLoadWithOneLine) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"damaged-truncated.tsbi", "past the end of the data"},
        {"damaged-count-too-large.tsbi", "count 127 larger than the data left"},
        {"damaged-string-ref.tsbi", "string reference 2 outside the string table of 1"},
        {"unknown-class.tsbi", "no corresponding node loader for TSWidgetThatNeverWas"},
        {"unknown-type.tsbi", "Unexpected property type: '99'!"},
        {"deep.tsbi", "nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        _reader = nullptr;
        LogCapture logs;
        EXPECT_EQ(nullptr, load(c.file)) << c.file;
        // Exactly one line means the first failure is reported and the callers that return because
        // of it stay quiet.
        ASSERT_EQ(1u, logs.all().size()) << c.file;
        const std::string& line = logs.all()[0];
        EXPECT_NE(std::string::npos, line.find(c.message)) << line;
        EXPECT_NE(std::string::npos, line.find(c.file)) << line;
        EXPECT_NE(std::string::npos, line.find("offset ")) << line;
        // Nothing of the dropped graph stays with the manager.
        EXPECT_EQ(nullptr, reader()->getAnimationManager()->getRootNode()) << c.file;
    }
}

TEST_F(ReaderTest, EveryCutOfAGoodFileIsRefusedWithoutReadingPastIt) {
    std::shared_ptr<Data> whole = fixtureData("timeline.tsbi");
    ASSERT_FALSE(whole->isNull());
    // The loop stops before the full size, which would load. Each cut is copied into a buffer of
    // just its own length, so a read beyond it would leave the allocation instead of finding the
    // rest of the file.
    for (ssize_t size = 1; size < whole->getSize(); ++size) {
        LogCapture logs;
        TSBReader* r = autoreleased(new TSBReader());
        auto cut = std::make_shared<Data>();
        cut->copy(whole->getBytes(), size);
        EXPECT_EQ(nullptr, r->loadNodeGraphFromData(cut, nullptr, Size(10, 10))) << "size " << size;
        // At most one line, not exactly one, because some refusals, such as a wrong magic, are
        // silent.
        EXPECT_LE(logs.all().size(), 1u);
    }
}

std::vector<unsigned char> readerTestNestedNodes(int levels) {
    std::vector<unsigned char> raw = {0x69, 0x62, 0x73, 0x74, 0x0C, 0x00, 0x02, 0x00, 0x06, 'T', 'S', 'N', 'o', 'd',
                                      'e', 0x01, 0x02};
    // Each round adds a node whose last byte, 0x02, is a coded 1: one child follows. The final
    // record ends in 0x01, a coded 0, and closes the chain. The root counts as a level, so levels
    // = 1 gives a single node.
    for (int i = 1; i < levels; ++i) raw.insert(raw.end(), {0x01, 0x01, 0x01, 0x01, 0x01, 0x02});
    raw.insert(raw.end(), {0x01, 0x01, 0x01, 0x01, 0x01, 0x01});
    return raw;
}

TEST_F(ReaderTest, NestingUpTo256LevelsLoads) {
    Node* root = reader()->loadNodeGraphFromData(bytes(readerTestNestedNodes(257)), nullptr, Size(10, 10));
    ASSERT_NE(nullptr, root) << "the root and 256 levels below it";
    int depth = 0;
    // The walk counts steps, not nodes: 257 nodes in a chain give a depth of 256. One more node
    // puts the last at level 257 and the whole load is refused.
    for (Node* node = root; node->getChildrenCount() > 0; node = node->getChildren().at(0)) ++depth;
    EXPECT_EQ(256, depth);
    _reader = nullptr;
    LogCapture logs;
    EXPECT_EQ(nullptr, reader()->loadNodeGraphFromData(bytes(readerTestNestedNodes(258)), nullptr, Size(10, 10)));
    EXPECT_TRUE(logs.contains("nested deeper than 256 levels"));
}

TEST_F(ReaderTest, AFileThatEmbedsItselfEndsAtTheNestingLimit) {
    LogCapture logs;
    // The depth has to be carried from the outer file into the embedded one, or each file would
    // start again at zero and the recursion would not end. Reaching the limit fails the whole
    // load, unlike an embedded file that is merely missing.
    EXPECT_EQ(nullptr, load("embed-self.tsbi"));
    EXPECT_TRUE(logs.contains("nested deeper than 256 levels"));
}

TEST_F(ReaderTest, NamesFromTheFileMayNotLeaveTheResourceTree) {
    LogCapture logs;
    Node* root = load("unsafe-names.tsbi");
    ASSERT_NE(nullptr, root) << "a refused name is a missing resource, not a damaged file";
    ASSERT_EQ(5, root->getChildrenCount());
    // Absolute names and names with ".." are both refused, the latter even in the middle and even
    // where the result would exist: "sub.dir/../minimal" leads to a file that can be loaded by
    // other means.
    for (const char* name : {"/etc/passwd", "../scene2d/fixtures/sheets/sheet.plist", "../text/fixtures/blocks.fnt",
                             "sub.dir/../minimal", "/tmp/x.png"}) {
        EXPECT_TRUE(logs.contains(std::string("refusing resource name '") + name)) << name;
    }
    auto* sprite = dynamic_cast<Sprite*>(root->getChildren().at(0));
    ASSERT_NE(nullptr, sprite);
    EXPECT_PRED2(sameSize, Size::ZERO, sprite->getContentSize());
    EXPECT_TRUE(reader()->getLoadedSpriteSheets().empty()) << "the sheet outside the tree was never added";
    auto* label = dynamic_cast<Label*>(root->getChildren().at(2));
    ASSERT_NE(nullptr, label);
    EXPECT_TRUE(label->getBMFontFilePath().empty());
    // The embedded file was never read: its placeholder stays.
    EXPECT_NE(nullptr, dynamic_cast<scenebuilder::TSBFile*>(root->getChildren().at(3)));
}

TEST_F(ReaderTest, TheCallersOwnFileNameIsNotRestricted) {
    // The same kind of path is accepted here because it comes from the calling code. The
    // restriction applies to names stored inside a document.
    EXPECT_NE(nullptr, load(kTsbFixtures + "/sub.dir/../minimal.tsbi"));
}

TEST_F(ReaderTest, PathHelpers) {
    EXPECT_EQ("b.png", TSBReader::fileNamePart("a/b.png"));
    EXPECT_EQ("b.png", TSBReader::fileNamePart("b.png"));
    // The cut is made at the last dot of the whole string, even when that dot belongs to a
    // directory, so everything from ".dir" on is lost.
    EXPECT_EQ("sub", TSBReader::stripExtension("sub.dir/inner"));
    EXPECT_EQ("a/b", TSBReader::stripExtension("a/b.tsb"));
    EXPECT_TRUE(TSBReader::hasSuffix("x.tsbi", ".tsbi"));
    EXPECT_FALSE(TSBReader::hasSuffix("x.TSBI", ".tsbi"));
}

TEST_F(ReaderTest, AReaderWithoutALibraryUsesTheSharedOne) {
    TSBReader* r = autoreleased(new TSBReader());
    EXPECT_EQ(scenebuilder::NodeLoaderLibrary::getInstance(), r->getNodeLoaderLibrary());
    EXPECT_NE(nullptr, r->loadNodeGraphFromFile("minimal.tsbi"));
}

} // namespace
} // namespace testing
} // namespace tessera
