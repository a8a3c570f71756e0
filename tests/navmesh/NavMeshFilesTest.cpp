#include <gtest/gtest.h>

#include <DetourTileCache.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshAgent.h"
#include "tessera/navmesh/TSNavMeshUtils.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

std::string navFixture(const char* name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

OffMeshLinkSet parseGeometry(const std::string& text) {
    OffMeshLinkSet set;
    set.parse(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return set;
}

TEST(NavMeshGeometrySetTest, RowsFollowTheBlankCarriageReturnAndLengthRules) {
    const OffMeshLinkSet none = parseGeometry("v 1 2 3\nf 1 2 3\n");
    EXPECT_EQ(none.offMeshConCount, 0);

    const OffMeshLinkSet set = parseGeometry("\r\n\n  \tc 1 2 3  4 5 6 0.5 1 7 300\r\ncx 9 9 9 9 9 9 1 0\n");
    ASSERT_EQ(set.offMeshConCount, 2);
    EXPECT_EQ(set.offMeshConVerts[3], 4.0f);
    EXPECT_EQ(set.offMeshConRads[0], 0.5f);
    EXPECT_EQ(set.offMeshConDirs[0], 1);
    EXPECT_EQ(set.offMeshConAreas[0], 7);
    EXPECT_EQ(set.offMeshConFlags[0], 300);
    // "cx": only the first letter is tested; the numbers do not parse, area and flags stay 0.
    EXPECT_EQ(set.offMeshConAreas[1], 0);
    EXPECT_EQ(set.offMeshConFlags[1], 0);

    // 600 characters: a 511-character row, then the rest as a row of its own (a link here).
    std::string line(511, 'x');
    line += "c 1 1 1  2 2 2 1 0 0 1";
    line.resize(600, ' ');
    EXPECT_EQ(parseGeometry(line + "\n").offMeshConCount, 1);
}

TEST(NavMeshGeometrySetTest, KeepsAtMost256Links) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "c " + std::to_string(i) + " 0 0  1 0 0 1 0 0 1\n";
    const OffMeshLinkSet set = parseGeometry(text);
    EXPECT_EQ(set.offMeshConCount, 256);
    EXPECT_EQ(set.offMeshConVerts[255 * 6], 255.0f);
}

TEST(NavMeshAllocatorTest, HandsOutAlignedBlocksAndGrowsToTheLargestTile) {
    LinearAllocator allocator(100);
    auto* a = static_cast<unsigned char*>(allocator.alloc(3));
    auto* b = static_cast<unsigned char*>(allocator.alloc(20));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_EQ(b - a, 16);
    allocator.reset();
    EXPECT_EQ(allocator.getTop(), 0);
    EXPECT_EQ(allocator.getHigh(), 36);
    EXPECT_EQ(allocator.alloc(3), a);
    // A tile that needs more than the arena gets a block of its own, and the arena grows to
    // what that tile took, so that the next one fits in it.
    ASSERT_NE(allocator.alloc(20), nullptr);
    auto* c = static_cast<unsigned char*>(allocator.alloc(100));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
    EXPECT_EQ(allocator.getTop(), 148);
    EXPECT_EQ(allocator.getCapacity(), 100);
    allocator.reset();
    EXPECT_EQ(allocator.getHigh(), 148);
    EXPECT_EQ(allocator.getCapacity(), 148);
    a = static_cast<unsigned char*>(allocator.alloc(3));
    allocator.alloc(20);
    EXPECT_EQ(static_cast<unsigned char*>(allocator.alloc(100)) - a, 48);
    EXPECT_EQ(allocator.getCapacity(), 148);
}

TEST(NavMeshMeshProcessTest, WalkableAreasGetFlagOneAndTheLinks) {
    OffMeshLinkSet links;
    links.offMeshConCount = 2;
    MeshProcess process(&links);
    dtNavMeshCreateParams params = {};
    params.polyCount = 3;
    unsigned char areas[] = {DT_TILECACHE_WALKABLE_AREA, 0, 5};
    unsigned short flags[] = {0, 0, 9};
    process.process(&params, areas, flags);
    EXPECT_EQ(areas[0], 0);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(areas[2], 5);
    EXPECT_EQ(flags[2], 9);
    EXPECT_EQ(params.offMeshConCount, 2);
    EXPECT_EQ(params.offMeshConVerts, links.offMeshConVerts);
}

class NavMeshFilesTest : public SceneFrame {};

TEST_F(NavMeshFilesTest, LoadsEveryTileOfARealSet) {
    NavMesh* mesh = NavMesh::create(navFixture("floor_block.bin"), navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTileCount(), 9);
    EXPECT_EQ(mesh->getAgentSlots().size(), 128u);
    EXPECT_EQ(mesh->getObstacleSlots().size(), 128u);
    EXPECT_NE(mesh->getCrowd(), nullptr);
    EXPECT_NE(mesh->getNavMeshQuery(), nullptr);
    EXPECT_EQ(mesh->getLinkSet()->offMeshConCount, 0);
    NavMesh* islands = NavMesh::create(navFixture("islands.bin"), navFixture("islands.gset"));
    ASSERT_NE(islands, nullptr);
    EXPECT_EQ(islands->getLinkSet()->offMeshConCount, 1);
}

// floor_block.bin with its header's tile count set to `count`, and its first record's
// reference to `firstRef`.
std::string floorBlockWith(const TempDir& dir, const std::string& name, int32_t count, uint32_t firstRef) {
    std::string bytes = readAll(navFixture("floor_block.bin"));
    std::memcpy(&bytes[8], &count, 4);
    std::memcpy(&bytes[92], &firstRef, 4);
    const std::string path = dir.path() + "/" + name;
    writeAll(path, bytes);
    return path;
}

TEST_F(NavMeshFilesTest, RefusedAndDamagedSets) {
    TempDir dir("navmesh-sets");
    struct Case {
        std::string tiles;
        std::string geometry;
        int tilesLoaded;     // -1: refused
        const char* reason;  // of a refusal, logged against the file refused
    };
    const std::string gset = navFixture("floor_block.gset");
    const Case cases[] = {
        {navFixture("bad_magic.bin"), gset, -1, "not a tile-cache set"},
        {navFixture("bad_version.bin"), gset, -1, "version 2, where 1 is read"},
        {navFixture("short_header.bin"), gset, -1, "60 bytes, shorter than a tile-cache set header"},
        {navFixture("missing.bin"), gset, -1, "cannot be read, or is empty"},
        {navFixture("floor_block.bin"), navFixture("missing.gset"), -1, "cannot be read, or is empty"},
        {floorBlockWith(dir, "negative_count.bin", -1, 1), gset, -1, "a tile count of -1"},
        // Its only record runs past the end of the file: no tile at all.
        {navFixture("truncated_record.bin"), gset, -1, "no usable tile"},
        {navFixture("third_record_zero.bin"), gset, 2, ""},
        // Found by fuzzing: Detour's contour builder divided by zero on each of these.
        {navFixture("damaged_tiles.bin"), gset, 1, ""},
        {navFixture("floor_block_bad_tile.bin"), gset, 8, ""},
        {navFixture("no_usable_tile.bin"), gset, -1, "no usable tile"},
        // Made by the set builder with tiles of one cell, whose contours close on themselves.
        {navFixture("one_cell_tiles.bin"), gset, -1, "tiles of 1x1 cells"},
        // No tiles, and nothing damaged: a mesh without tiles.
        {navFixture("empty.bin"), gset, 0, ""},
        {floorBlockWith(dir, "no_tiles.bin", 0, 1), gset, 0, ""},
        {floorBlockWith(dir, "first_record_ends.bin", 9, 0), gset, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        LogCapture log;
        NavMesh* mesh = NavMesh::create(c.tiles, c.geometry);
        if (c.tilesLoaded < 0) {
            EXPECT_EQ(mesh, nullptr);
            // One line, the last, against the file that was refused.
            const std::string refused = c.geometry == gset ? c.tiles : c.geometry;
            ASSERT_FALSE(log.all().empty());
            EXPECT_EQ(log.all().back(), "NavMesh: " + refused + ": " + c.reason + "\n");
            EXPECT_EQ(log.count(std::string(": ") + c.reason), 1);
        } else {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->getTileCount(), c.tilesLoaded);
            EXPECT_FALSE(log.contains("usable"));
        }
    }
}

TEST_F(NavMeshFilesTest, EachSkippedTileIsOneLogLine) {
    LogCapture log;
    const std::string path = navFixture("damaged_tiles.bin");
    NavMesh* mesh = NavMesh::create(path, navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTileCount(), 1);
    const std::vector<std::string> expected = {
        "NavMesh: " + path + ": tile 1,0 layer 0 (record 1) skipped: 76x62 cells in a cache of 16x16-cell tiles\n",
        "NavMesh: " + path + ": tile 0,1 layer 0 (record 2) skipped: grids decompress to 522 bytes, not 768\n",
        "NavMesh: " + path + ": tile record 3 claims 67404009 bytes, 31 remain\n",
    };
    EXPECT_EQ(log.all(), expected);
}

TEST_F(NavMeshFilesTest, ASetWithNoUsableTileIsRefusedWithALogLine) {
    LogCapture log;
    const std::string path = navFixture("no_usable_tile.bin");
    EXPECT_EQ(NavMesh::create(path, navFixture("floor_block.gset")), nullptr);
    EXPECT_EQ(log.count("skipped"), 2);
    EXPECT_TRUE(log.contains("NavMesh: " + path + ": no usable tile"));
}

// The tile at 1,0 is skipped; agents walk the other eight, and the frames go on.
TEST_F(NavMeshFilesTest, TheGameGoesOnOverTheTilesLeft) {
    LogCapture log;
    EXPECT_EQ(NavMesh::create(navFixture("no_usable_tile.bin"), navFixture("floor_block.gset")), nullptr);
    NavMesh* mesh = NavMesh::create(navFixture("floor_block_bad_tile.bin"), navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(log.count("floor_block_bad_tile.bin: tile 1,0 layer 0 (record 1) skipped: "), 1);
    Scene* scene = Scene::create();
    scene->setNavMesh(mesh);
    Node* node = Node::create();
    node->setPosition3D(Vec3(-4, 0, 4));
    scene->addChild(node);
    NavMeshAgent* agent = NavMeshAgent::create(NavAgentParams());
    node->addComponent(agent);
    runOneFrame(scene);
    ASSERT_NE(agent->getAgentID(), -1);
    agent->move(Vec3(4, 0, 4));
    for (int i = 0; i < 300; ++i) Director::getInstance()->mainLoop();
    EXPECT_NEAR(node->getPosition3D().x, 4.0f, 0.3f);
    EXPECT_NEAR(node->getPosition3D().z, 4.0f, 0.3f);
    // Where the skipped tile was there is no mesh to stand on.
    float nearest[3] = {};
    dtPolyRef poly = 0;
    const float centre[3] = {1.2f, 0.2f, -3.6f};
    const float extents[3] = {0.1f, 2.0f, 0.1f};
    dtQueryFilter filter;
    mesh->getNavMeshQuery()->findNearestPoly(centre, extents, &filter, &poly, nearest);
    EXPECT_EQ(poly, 0u);
}

} // namespace
} // namespace testing
} // namespace tessera
