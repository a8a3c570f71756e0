/*
 * Checks how a binary container file becomes a tree of nodes and when it is refused. The
 * parameterised tests read a stored and a deflated fixture and expect the same tree from both.
 * Several load tests take the bytes of a good file, change one field at a known offset and expect
 * the load to fail. Node pointers lead into the loader's own data and their accessors take the
 * loader as argument, so a loader has to stay alive for as long as its nodes are in use.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "support/TempDir.h"
#include "tessera/editor-support/studio/TSBinLoader.h"

namespace {

// The bytes come back as a std::string because a container holds zero bytes; callers pass on
// data() and size() rather than a C string.
std::string binLoaderFixture(const char* name)
{
    return tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/" + name);
}

// Finds a child of an object or array node by name.
const studio::stExpBinNode* binChild(const studio::BinLoader& loader, const studio::stExpBinNode* node,
                                     const char* name)
{
    // Siblings lie in one contiguous array, so indexing from the first child reaches the rest. A
    // node without children skips the loop and gives nullptr, as an unknown name does.
    const studio::stExpBinNode* children = node->getChildArray(&loader);
    for (int i = 0; i < node->getChildNum(); ++i) {
        // The first match wins, and the result points into the loader's data, not at a copy.
        if (std::strcmp(children[i].getName(&loader), name) == 0) return &children[i];
    }
    return nullptr;
}

// The parameter is the fixture's file name.
class BinLoaderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BinLoaderTest, ReadsTheTreeOfTheDocument)
{
    const std::string file = binLoaderFixture(GetParam());
    studio::BinLoader loader;
    ASSERT_TRUE(loader.loadBinaryBuffer(file.data(), file.size()));
    const studio::stExpBinNode* root = loader.getRootNode();
    EXPECT_EQ(root->getType(&loader), 3);
    EXPECT_STREQ(root->getName(&loader), "SceneNode"); // empty value text: the descriptor's name
    // Ten members are listed in the table below; the eleventh is "nothing", which has a test of
    // its own.
    EXPECT_EQ(root->getChildNum(), 11);

    struct Member {
        const char* name;
        int type;
        const char* value;
    };
    // Values come back as text whatever the type: 1.25 and 3 both have type 6, a type 2 node reads
    // "1" and a type 1 node "0". The object, array and "tag" nodes read as empty text.
    const Member members[] = {
        {"name", 5, "hero"}, {"version", 6, "1.25"}, {"count", 6, "3"}, {"visible", 2, "1"},
        {"hidden", 1, "0"},  {"tag", 0, ""},         {"zero", 5, "0"},  {"position", 3, ""},
        {"children", 4, ""}, {"wide", 4, ""},
    };
    for (const auto& m : members) {
        const studio::stExpBinNode* node = binChild(loader, root, m.name);
        ASSERT_NE(node, nullptr) << m.name;
        EXPECT_EQ(node->getType(&loader), m.type) << m.name;
        EXPECT_STREQ(node->getValue(&loader), m.value) << m.name;
    }

    const studio::stExpBinNode* position = binChild(loader, root, "position");
    ASSERT_EQ(position->getChildNum(), 2);
    EXPECT_STREQ(position->getChildArray(&loader)[1].getName(&loader), "y");
    EXPECT_STREQ(position->getChildArray(&loader)[1].getValue(&loader), "-2.5");

    const studio::stExpBinNode* children = binChild(loader, root, "children");
    ASSERT_EQ(children->getChildNum(), 7);
    const studio::stExpBinNode* elements = children->getChildArray(&loader);
    EXPECT_EQ(elements[0].getType(&loader), 3);
    EXPECT_STREQ(elements[0].getName(&loader), "Point");
    EXPECT_STREQ(elements[1].getChildArray(&loader)[0].getValue(&loader), "3");
    EXPECT_EQ(elements[2].getType(&loader), 5);
    EXPECT_STREQ(elements[2].getValue(&loader), "text");
    EXPECT_EQ(elements[2].getChildNum(), 0); // a free value's count byte holds its type
    EXPECT_EQ(elements[3].getType(&loader), 6);
    EXPECT_EQ(elements[4].getType(&loader), 2);
    EXPECT_EQ(elements[6].getType(&loader), 4);
    EXPECT_STREQ(elements[6].getChildArray(&loader)[1].getValue(&loader), "6");

    const studio::stExpBinNode* wide = binChild(loader, root, "wide");
    // A node's child count is one byte, so 255 is the most children a node can have; index 254 is
    // the last of them.
    ASSERT_EQ(wide->getChildNum(), 255);
    EXPECT_STREQ(wide->getChildArray(&loader)[254].getValue(&loader), "254");
}

TEST_P(BinLoaderTest, AStringReadingNullBecomesEmptyForGood)
{
    const std::string file = binLoaderFixture(GetParam());
    studio::BinLoader loader;
    ASSERT_TRUE(loader.loadBinaryBuffer(file.data(), file.size()));
    const studio::stExpBinNode* nothing = binChild(loader, loader.getRootNode(), "nothing");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->getType(&loader), 5);
    EXPECT_STREQ(nothing->getValue(&loader), "");
    // Read a second time on purpose: the answer must not depend on whether the value was read
    // before.
    EXPECT_STREQ(nothing->getValue(&loader), "");
    const studio::stExpBinNode* elements = binChild(loader, loader.getRootNode(), "children")->getChildArray(&loader);
    EXPECT_STREQ(elements[5].getValue(&loader), ""); // the free string "null" too
}

// Both tests above run once per file, so a failure with one file alone points at the way that file
// stores its body.
INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, BinLoaderTest,
                         ::testing::Values("container-stored.csb", "container-deflated.csb"));

TEST(BinLoaderLoadTest, ASecondLoadKeepsTheFirstBody)
{
    const std::string first = binLoaderFixture("container-stored.csb");
    studio::BinLoader loader;
    ASSERT_TRUE(loader.loadBinaryBuffer(first.data(), first.size()));
    const studio::stExpBinNode* root = loader.getRootNode();
    const std::string junk(200, 'x');
    // A loader that already holds a body reports success and ignores the new bytes. Replacing the
    // body would leave node pointers such as root dangling.
    EXPECT_TRUE(loader.loadBinaryBuffer(junk.data(), junk.size()));
    EXPECT_EQ(loader.getRootNode(), root);
    EXPECT_STREQ(root->getName(&loader), "SceneNode");
}

TEST(BinLoaderLoadTest, DamagedFilesAreRefused)
{
    for (const char* name : {"damaged-cut.csb", "damaged-children.csb"}) {
        const std::string file = binLoaderFixture(name);
        studio::BinLoader loader;
        EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), file.size())) << name;
        // After a refused load the loader must look as if nothing had been loaded, with no root to
        // walk.
        EXPECT_EQ(loader.getRootNode(), nullptr) << name;
        EXPECT_FALSE(loader.isLoaded()) << name;
    }
}

// memcpy allows offsets that are not aligned and reads in the host's byte order. The caller keeps
// offset + 4 within the file.
uint32_t binLoaderWordAt(const std::string& file, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, file.data() + offset, 4);
    return value;
}

// Overwrites in place, so the file keeps its length; offset + length must lie inside it. A width
// of 2 writes the low half of a 32-bit value, which relies on a little-endian host.
void binLoaderPatch(std::string& file, size_t offset, const void* bytes, size_t length)
{
    std::memcpy(&file[offset], bytes, length);
}

TEST(BinLoaderLoadTest, EveryOffsetIndexAndRangeIsChecked)
{
    const std::string good = binLoaderFixture("container-stored.csb");
    // The header takes 88 bytes and the body follows. The word at 80 places the node array within
    // the body, so 88 plus that word is the root node's position in the file.
    const size_t nodes = 88 + binLoaderWordAt(good, 80);
    const size_t pool = binLoaderWordAt(good, 84);
    const size_t bodySize = binLoaderWordAt(good, 64);
    const uint32_t rootChildren = binLoaderWordAt(good, nodes + 12);
    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t width;
    };
    // One field per row is damaged. For children running past the body the offset counts from the
    // node array: with 1000 bytes there, 1000 / 16 * 16 - 32 gives 960, which leaves room for two
    // whole 16-byte nodes where the root needs eleven.
    const Damage damages[] = {
        {"body larger than the file", 64, 1u << 30, 4},
        {"body smaller than a node", 64, 8, 4},
        {"compressed size past the file", 68, 1u << 20, 4},
        {"node array past the body", 80, static_cast<uint32_t>(bodySize), 4},
        {"node array misaligned", 80, binLoaderWordAt(good, 80) + 2, 4},
        {"string pool past the body", 84, static_cast<uint32_t>(bodySize), 4},
        {"attribute table past the body", 76, static_cast<uint32_t>(bodySize + 1), 4},
        {"root value string past the body", nodes + 8, static_cast<uint32_t>(bodySize - pool), 4},
        {"root descriptor past the body", nodes, 0x7FFF, 2},
        {"children before their parent", nodes + 12, 0, 4},
        {"children misaligned", nodes + 12, rootChildren + 4, 4},
        {"children running past the body", nodes + 12,
         static_cast<uint32_t>((bodySize - binLoaderWordAt(good, 80)) / 16 * 16 - 32), 4},
        {"member attribute past the body", nodes + 16 + 2, 0x7FFF, 2},
        {"descriptor name past the body", 88 + 4, 0xFFFFFF00u, 4},
    };
    for (const auto& d : damages) {
        // A fresh copy keeps the damages from adding up, and a fresh loader is needed because one
        // that had loaded before would accept the bytes unread.
        std::string file = good;
        binLoaderPatch(file, d.offset, &d.value, d.width);
        studio::BinLoader loader;
        EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), file.size())) << d.what;
    }
}

TEST(BinLoaderLoadTest, AFreeValueOfAnUnknownTypeIsRefused)
{
    std::string file = binLoaderFixture("container-stored.csb");
    size_t text = 0;
    {
        studio::BinLoader loader;
        ASSERT_TRUE(loader.loadBinaryBuffer(file.data(), file.size()));
        const studio::stExpBinNode* root = loader.getRootNode();
        const studio::stExpBinNode* element = &binChild(loader, root, "children")->getChildArray(&loader)[2];
        ASSERT_STREQ(element->getValue(&loader), "text");
        // A stored body sits in the file as it does in memory, so the distance between two node
        // pointers is also their distance in the file.
        text = 88 + binLoaderWordAt(file, 80) +
               static_cast<size_t>(reinterpret_cast<const char*>(element) - reinterpret_cast<const char*>(root));
    }
    const uint8_t unknown = 7;
    // Byte 4 of a node is its child count, or the type in a free value. The fixture's types run
    // from 0 to 6, so 7 is unknown.
    binLoaderPatch(file, text + 4, &unknown, 1);
    studio::BinLoader loader;
    EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), file.size()));
}

TEST(BinLoaderLoadTest, ANodeReachedTwiceIsRefused)
{
    // The second member of the root points its children at the first member's block.
    std::string file = binLoaderFixture("container-stored.csb");
    const size_t nodes = 88 + binLoaderWordAt(file, 80);
    size_t position = 0;
    size_t children = 0;
    for (size_t i = 1; i <= 11; ++i) {
        const size_t node = nodes + i * 16;
        // Node 0 is the root and its members follow as nodes 1 to 11. Members with a child count
        // of zero are passed over, and the first two that have children are kept.
        if (static_cast<uint8_t>(file[node + 4]) == 0) continue;
        if (position == 0) {
            position = node;
        } else {
            children = node;
            break;
        }
    }
    // Zero can stand for "not found" because node positions start beyond the 88-byte header.
    ASSERT_NE(children, 0u);
    const uint32_t shared = binLoaderWordAt(file, position + 12);
    binLoaderPatch(file, children + 12, &shared, 4);
    studio::BinLoader loader;
    EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), file.size()));
}

TEST(BinLoaderLoadTest, AStreamInflatingToAnotherLengthIsRefused)
{
    std::string file = binLoaderFixture("container-deflated.csb");
    // Asks for 16 bytes more than the stream yields.
    const uint32_t longer = binLoaderWordAt(file, 64) + 16;
    binLoaderPatch(file, 64, &longer, 4);
    studio::BinLoader loader;
    EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), file.size()));
    // A length no deflate stream of this size can reach is refused before it is allocated.
    const uint32_t huge = 1u << 30;
    binLoaderPatch(file, 64, &huge, 4);
    EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), file.size()));
    // Forty bytes end inside the 88-byte header.
    EXPECT_FALSE(loader.loadBinaryBuffer(file.data(), 40));
    EXPECT_FALSE(loader.loadBinaryBuffer(nullptr, 0));
}

} // namespace
