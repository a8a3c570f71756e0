/*
 * Parses TMX maps and checks the descriptions that come out: raw tile words, tilesets, object
 * groups, properties and the messages logged on bad input. Fixture files go through
 * TMXMapInfo::create and documents built in a test through createWithXML; layerNamed then picks a
 * layer and tilesOf turns its buffer into a vector that can be compared whole. A null map means
 * that nothing could be read, while a bad part inside a readable map costs only that part. Tests
 * that check messages open their LogCapture before the parse, since the messages are written
 * during it. The last test needs no parser and works on a tileset built by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSTMXXMLParser.h"
#include "SceneFixtures.h"

namespace tessera {
namespace {

using tessera::testing::kMaps;

// Copies the layer's tile words with their flip bits, row by row. The count comes from the layer
// size and not from the buffer, so a 4x3 layer reads 12 words and the buffer has to hold that
// many.
std::vector<uint32_t> tilesOf(TMXLayerInfo* layer) {
    // A layer whose data was refused has no buffer and compares as empty. The test comes before
    // the multiplication because a negative product has no defined conversion to size_t.
    if (layer->_tiles == nullptr) return {};
    const size_t n = static_cast<size_t>(layer->_layerSize.width * layer->_layerSize.height);
    return std::vector<uint32_t>(layer->_tiles, layer->_tiles + n);
}

// Returns the first layer of that name, or null. Most callers dereference the result at once, so
// the names they pass must exist in the document.
TMXLayerInfo* layerNamed(TMXMapInfo* info, const std::string& name) {
    for (TMXLayerInfo* layer : info->getLayers()) {
        if (layer->_name == name) return layer;
    }
    return nullptr;
}

class TMXParserTest : public ::testing::Test {
protected:
    // Lives as long as one test, so autoreleased maps go when the test ends. Layers, groups and
    // tilesets are reached through their map, so no pointer to them may be kept beyond that.
    AutoreleasePool _pool{"tmx parser test"};
};

TEST_F(TMXParserTest, OrthogonalMapWithExternalTilesetAndZlibData) {
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "ortho.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), TMXOrientationOrtho);
    EXPECT_TRUE((info->getMapSize()).equals(Size(4, 3)));
    EXPECT_TRUE((info->getTileSize()).equals(Size(8, 8)));

    ASSERT_EQ(info->getTilesets().size(), 1);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    EXPECT_EQ(tileset->_name, "tiles");
    EXPECT_EQ(tileset->_firstGid, 1);  // handed over from the referencing element
    EXPECT_EQ(tileset->_originSourceImage, "tiles.png");
    // The image resolves against the map's directory.
    EXPECT_EQ(tileset->_sourceImage, kMaps + "tiles.png");
    // The external name stays as the map wrote it, while the image path above is resolved to a
    // full one.
    EXPECT_EQ(info->getExternalTilesetFileName(), "tiles.tsx");

    TMXLayerInfo* ground = layerNamed(info, "ground");
    ASSERT_NE(ground, nullptr);
    const uint32_t H = 0x80000000, V = 0x40000000, D = 0x20000000;
    // Words are compared unmasked: GID 1 flipped in x is 0x80000001. The 0 at index 9 is the empty
    // cell in column 1 of row 2 (2 * 4 + 1), kept so that later cells hold their places.
    EXPECT_EQ(tilesOf(ground), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 1 | H, 2 | V, 3 | D, 0, 4, 1 | H | V}));
    EXPECT_EQ(ground->_opacity, 255);
    EXPECT_TRUE(ground->_visible);
    EXPECT_FALSE(layerNamed(info, "hidden")->_visible);
    EXPECT_EQ(layerNamed(info, "hidden")->_opacity, 127);
    EXPECT_EQ(info->getLayerAttribs(), TMXLayerAttribPlainXML | TMXLayerAttribBase64 | TMXLayerAttribZlib);
    EXPECT_TRUE(info->getCurrentString().empty());
}

TEST_F(TMXParserTest, PropertyPrecedenceByOwner) {
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "ortho.tmx");
    ASSERT_NE(info, nullptr);
    // Map, layer and group keep the first definition; objects and tiles the last.
    EXPECT_EQ(info->getProperties()["title"].asString(), "first");
    EXPECT_EQ(info->getProperties()["level"].asInt(), 3);
    EXPECT_EQ(layerNamed(info, "ground")->getProperties()["speed"].asString(), "1.5");
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getProperty("group").asString(), "a");
    EXPECT_EQ(group->getObject("door")["locked"].asString(), "true");
    ASSERT_EQ(info->getTileProperties().count(3), 1u);  // tile id 2 of first GID 1
    EXPECT_EQ(info->getTileProperties()[3].asValueMap()["kind"].asString(), "lava");
    // A missing property reads as a null value and a missing object as an empty map, so neither
    // lookup needs a check for existence first.
    EXPECT_TRUE(group->getProperty("absent").isNull());
    EXPECT_TRUE(group->getObject("absent").empty());
}

TEST_F(TMXParserTest, ObjectsTurnDocumentYUpwardAndKeepPointsRelative) {
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "ortho.tmx");
    ASSERT_NE(info, nullptr);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getGroupName(), "things");
    EXPECT_EQ(group->getPositionOffset(), Vec2(8, 0));  // x 1 cell of 8 pixels
    ASSERT_EQ(group->getObjects().size(), 2u);

    ValueMap door = group->getObject("door");
    EXPECT_EQ(door["type"].asString(), "exit");
    EXPECT_FLOAT_EQ(door["x"].asFloat(), 12 + 8);            // "12.7" read as 12, plus the offset
    // The result is the object's bottom edge measured upward: the map is 24 high, the object
    // starts 8 down and is 4 high, which leaves 12.
    EXPECT_FLOAT_EQ(door["y"].asFloat(), 3 * 8 - 8 - 0 - 4);  // map height - y - offset - height
    EXPECT_FLOAT_EQ(door["width"].asFloat(), 8);
    // The count is tested first because operator[] would insert a missing key as null, and the
    // second half would then pass for an object with no gid entry.
    EXPECT_TRUE(door.count("gid") == 1 && door["gid"].isNull());

    // Points get the group's offset but not the object's own position: x is 10 plus 8. Their y is
    // not turned upward as the object's is.
    ValueMap path = group->getObject("path");
    const ValueVector& points = path["points"].asValueVector();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].asValueMap().at("x").asInt(), 10 + 8);
    EXPECT_EQ(points[1].asValueMap().at("y").asInt(), 5);
    // Two blanks in a row give an empty point between the two pairs.
    const ValueVector& line = path["polylinePoints"].asValueVector();
    // Code that walks a point list has to allow for an entry without x and y, since at() on the
    // empty one throws.
    ASSERT_EQ(line.size(), 3u);
    EXPECT_TRUE(line[1].asValueMap().empty());
    EXPECT_EQ(line[2].asValueMap().at("y").asInt(), 4);
}

TEST_F(TMXParserTest, OutOfRangePointCoordinatesClamp) {
    // Offsets and coordinates past the int range (or NaN from an infinite tile size) clamp
    // instead of overflowing.
    const struct {
        // Numbers are kept as text so that a case can hold values no int or float can represent,
        // such as 1e39, which becomes infinity as a float.
        const char* tileWidth;
        const char* groupX;
        const char* points;
        // The expected sum of offset and point. The offset is clamped before the point is added:
        // -1e30 * 8 becomes the lowest int, and adding 5 gives min + 5. The sum is clamped again,
        // so 8 + 2147483647 stays at the highest int instead of wrapping to a negative number.
        int x;
    } cases[] = {
        {"8", "1e30", "5,1", std::numeric_limits<int>::max()},
        {"8", "-1e30", "5,1", std::numeric_limits<int>::min() + 5},
        {"8", "1", "2147483647,1", std::numeric_limits<int>::max()},
        {"1e39", "0", "5,1", 5},  // 0 x infinity: a NaN offset counts as 0
    };
    for (const auto& c : cases) {
        const std::string doc = std::string("<map width='2' height='2' tilewidth='") + c.tileWidth +
                                "' tileheight='8'><objectgroup name='g' x='" + c.groupX +
                                "'><object name='o' x='0' y='0'><polygon points='" + c.points +
                                "'/></object></objectgroup></map>";
        TMXMapInfo* info = TMXMapInfo::createWithXML(doc, "");
        ASSERT_NE(info, nullptr) << doc;
        // This local map must outlive points, which refers to a list inside it.
        ValueMap object = info->getObjectGroups().at(0)->getObject("o");
        const ValueVector& points = object["points"].asValueVector();
        ASSERT_EQ(points.size(), 1u) << doc;
        EXPECT_EQ(points[0].asValueMap().at("x").asInt(), c.x) << doc;
        // Only x is out of range in these cases, so y has to come through unchanged.
        EXPECT_EQ(points[0].asValueMap().at("y").asInt(), 1) << doc;
    }
}

TEST_F(TMXParserTest, EveryOrientationAndDataKindReads) {
    struct Case {
        const char* file;
        int orientation;
        std::vector<uint32_t> tiles;
        Vec2 offset;
    };
    // The words keep their flags here too: 0x40000004 is GID 4 flipped in y.
    const Case cases[] = {
        {"iso.tmx", TMXOrientationIso, {1, 2, 3, 4, 5, 6, 0x80000001u, 2, 3, 0, 0x40000004u, 1, 2, 3, 4, 5}, {1, 0}},
        // Plain XML: the two tiles past the six cells are dropped.
        {"hex.tmx", TMXOrientationHex, {1, 2, 3, 4, 5, 6}, {0, 0}},
        {"staggered.tmx", TMXOrientationStaggered, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}, {0, 1}},
    };
    for (const Case& c : cases) {
        // Names the file in a failure message, since every case fails on the same source lines. A
        // failed ASSERT leaves the whole test, so later cases do not run after it.
        SCOPED_TRACE(c.file);
        TMXMapInfo* info = TMXMapInfo::create(kMaps + c.file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation);
        ASSERT_EQ(info->getLayers().size(), 1);
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), c.tiles);
        EXPECT_EQ(info->getLayers().at(0)->_offset, c.offset);
    }
}

// Each layer starts with a different GID, so data read into the wrong layer shows up. Choosing the
// decoder by the map's gathered bits would try to unpack layers that are stored another way.
TEST_F(TMXParserTest, EachLayerIsReadByItsOwnDataKind) {
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "mixed.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(tilesOf(layerNamed(info, "xml")), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(tilesOf(layerNamed(info, "zlib")), (std::vector<uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(tilesOf(layerNamed(info, "plain")), (std::vector<uint32_t>{3, 4, 5, 6}));
    EXPECT_EQ(tilesOf(layerNamed(info, "gzip")), (std::vector<uint32_t>{4, 5, 6, 1}));
    EXPECT_EQ(tilesOf(layerNamed(info, "xml2")), (std::vector<uint32_t>{5, 6, 1, 2}));
    // The map's bits stay the union, as scripts read them.
    EXPECT_EQ(info->getLayerAttribs(),
              TMXLayerAttribPlainXML | TMXLayerAttribBase64 | TMXLayerAttribZlib | TMXLayerAttribGzip);
}

TEST_F(TMXParserTest, BadLayerDataLeavesOnlyThatLayerEmpty) {
    testing::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "bad-data.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(tilesOf(layerNamed(info, "short")).empty());
    EXPECT_EQ(tilesOf(layerNamed(info, "long")), (std::vector<uint32_t>{1, 2, 3, 4}));  // cut
    EXPECT_TRUE(tilesOf(layerNamed(info, "broken")).empty());
    // A failed layer leaves no collected text behind for the next one.
    EXPECT_EQ(tilesOf(layerNamed(info, "after")), (std::vector<uint32_t>{6, 5, 4, 3}));
    // The pointer is checked directly because tilesOf also returns an empty vector for a buffer
    // with zero cells, which would hide an allocation.
    EXPECT_EQ(layerNamed(info, "huge")->_tiles, nullptr);
    EXPECT_EQ(layerNamed(info, "negative")->_tiles, nullptr);
    EXPECT_TRUE(log.contains("layer \"short\""));
    EXPECT_TRUE(log.contains("layer \"huge\""));
    EXPECT_TRUE(info->getCurrentString().empty());
}

TEST_F(TMXParserTest, DataGoesOnlyToTheLayerThatOpenedIt) {
    // A layer opened inside another layer's data: the tiles are dropped, not given to the inner
    // layer (an empty one here, where cutting the buffer to zero bytes used to free it twice).
    for (const std::string nested : {"<layer name='empty' width='2' height='0'/>",
                                     "<layer name='inner' width='2' height='2'/>"}) {
        // The outer and next layers carry the same data text. When next reads it correctly, only
        // the nesting can have cost outer its tiles.
        const std::string doc =
            "<map width='2' height='2' tilewidth='8' tileheight='8'>"
            "<layer name='outer' width='2' height='2'><data encoding='base64'>BgAAAAUAAAAEAAAAAwAAAA==" +
            nested +
            "</data></layer>"
            "<layer name='next' width='2' height='2'><data encoding='base64'>BgAAAAUAAAAEAAAAAwAAAA==</data>"
            "</layer></map>";
        TMXMapInfo* info = TMXMapInfo::createWithXML(doc, "");
        ASSERT_NE(info, nullptr) << nested;
        // The nested layer is still recorded as a layer of the map; it is only the tiles that are
        // dropped.
        ASSERT_EQ(info->getLayers().size(), 3u) << nested;
        for (TMXLayerInfo* layer : info->getLayers()) {
            if (layer->_name != "next") {
                EXPECT_EQ(layer->_tiles, nullptr) << layer->_name;
            }
        }
        EXPECT_EQ(tilesOf(layerNamed(info, "next")), (std::vector<uint32_t>{6, 5, 4, 3})) << nested;
    }
}

TEST_F(TMXParserTest, ExternalTilesetsNeitherLoopNorNestPastTheLimit) {
    testing::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "loop.tmx");
    // A refused reference does not fail the map, and tilesets that follow it, such as "negative"
    // at the end, are still read.
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (TMXTilesetInfo* t : info->getTilesets()) names.push_back(t->_name);
    // loop.tsx names itself: read once. chain1..chain8 nest to the limit; chain9 is not read.
    EXPECT_EQ(names, (std::vector<std::string>{"loop", "chain1", "chain2", "chain3", "chain4", "chain5", "chain6",
                                               "chain7", "chain8", "negative"}));
    // The first GID comes from the element that refers to the external file, so it must survive
    // the switch into that file.
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 17);
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 33);
    EXPECT_EQ(info->getTilesets().back()->_firstGid, 0);  // a negative firstgid reads 0
    EXPECT_TRUE(log.contains("already being read"));
    EXPECT_TRUE(log.contains("deeper than 8"));
}

TEST_F(TMXParserTest, PathsOutsideTheSearchPathsAreRefused) {
    testing::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "escape.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2);  // the external one was refused
    // A refused image leaves its tileset in the list with an empty path, whereas a refused
    // external file adds no tileset at all. Users of the list must expect the empty path.
    EXPECT_EQ(info->getTilesets().at(0)->_name, "outside");
    EXPECT_TRUE(info->getTilesets().at(0)->_sourceImage.empty());
    EXPECT_EQ(info->getTilesets().at(1)->_sourceImage, kMaps + "tiles.png");
    EXPECT_TRUE(log.contains("outside the search paths"));

    // A map given as text with no resource directory: an absolute image path stays absolute.
    TMXMapInfo* text = TMXMapInfo::createWithXML(
        "<map width='1' height='1' tilewidth='8' tileheight='8'><tileset firstgid='1' name='t' tilewidth='8' "
        "tileheight='8'><image source='/etc/hostname'/></tileset></map>", "");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->getTilesets().at(0)->_sourceImage.empty());
}

TEST_F(TMXParserTest, AttributeConversionsAndDefaults) {
    const char* doc =
        "<map orientation='diagonal' width='2' height='1' tilewidth='8' tileheight='8'>"
        "<layer name='a' width='2' height='1' visible='yes'/>"
        "<layer name='b' width='2' height='1' visible='false'/>"
        "<layer name='c' width='2' height='1' opacity='0'/>"
        "<layer name='d' width='2' height='1'><data><tile gid='4294967295'/><tile gid='7'/></data></layer>"
        "<property name='orphan' value='x'/>"
        "</map>";
    TMXMapInfo* info = TMXMapInfo::createWithXML(doc, "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), TMXOrientationOrtho);  // unknown text leaves 0
    // The text "yes" counts as visible, while "false" in the next layer hides it.
    EXPECT_TRUE(layerNamed(info, "a")->_visible);
    EXPECT_FALSE(layerNamed(info, "b")->_visible);
    EXPECT_EQ(layerNamed(info, "a")->_opacity, 255);
    // An opacity written as 0 is kept and not mistaken for a missing one, which gives 255 as in
    // layer a.
    EXPECT_EQ(layerNamed(info, "c")->_opacity, 0);
    // A GID above 2^31 keeps its low 32 bits (the flags survive).
    EXPECT_EQ(tilesOf(layerNamed(info, "d")), (std::vector<uint32_t>{0xFFFFFFFFu, 7}));
    EXPECT_TRUE(info->getProperties().empty());  // a property with no owner is ignored

    // Empty text and a missing file both give null, unlike the document above, which has odd
    // attributes but still yields a map.
    EXPECT_EQ(TMXMapInfo::createWithXML("", ""), nullptr);
    EXPECT_EQ(TMXMapInfo::create(kMaps + "missing.tmx"), nullptr);
}

// With two columns, id 3 falls in column 3 % 2 = 1 and row 3 / 2 = 1, so x and y are both 1 + 1 *
// 34 = 35. The margin is added once and the spacing once per step.
TEST_F(TMXParserTest, RectForGIDCountsColumnsWithMarginOnce) {
    // Created with new, so the test owns the one reference and no pool frees it. The checks use
    // EXPECT because a failed ASSERT would return before the release at the end.
    auto* tileset = new TMXTilesetInfo();
    tileset->_tileSize = Size(32, 32);
    tileset->_spacing = 2;
    tileset->_margin = 1;
    // One pixel too narrow for a third column, which would need 1 + 3 * 32 + 2 * 2 = 101.
    tileset->_imageSize = Size(100, 100);
    tileset->_firstGid = 5;
    // columns = (int)((100 - 1 + 2) / 34) = 2, so id 3 is column 1 of row 1.
    EXPECT_TRUE((tileset->getRectForGID(5 + 3)).equals(Rect(35, 35, 32, 32)));
    // The flip bits have to be masked off before the first GID is subtracted; 0x80000008 then
    // gives id 8 - 5 = 3 and the same rectangle.
    EXPECT_TRUE((tileset->getRectForGID((5 + 3) | 0x80000000u)).equals(Rect(35, 35, 32, 32)));
    // No column fits: the index runs along the first row.
    tileset->_imageSize = Size::ZERO;
    // The column count is (0 - 1 + 2) / 34, cut to 0, and an integer division by it would be
    // undefined. The id is used as the column instead, giving x = 103 with y at the margin.
    EXPECT_TRUE((tileset->getRectForGID(5 + 3)).equals(Rect(1 + 3 * 34, 1, 32, 32)));
    tileset->release();
}

} // namespace
} // namespace tessera
