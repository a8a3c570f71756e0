#include <gtest/gtest.h>

#include <DetourTileCache.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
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

TEST(NavMeshAllocatorTest, HandsOutAlignedBlocksFromOneArena) {
    LinearAllocator allocator(100);
    auto* a = static_cast<unsigned char*>(allocator.alloc(3));
    auto* b = static_cast<unsigned char*>(allocator.alloc(20));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(allocator.alloc(100), nullptr);
    allocator.reset();
    EXPECT_EQ(allocator.getTop(), 0);
    EXPECT_EQ(allocator.getHigh(), 36);
    EXPECT_EQ(allocator.alloc(3), a);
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

TEST_F(NavMeshFilesTest, RefusedAndDamagedSets) {
    struct Case {
        const char* tiles;
        const char* geometry;
        int tilesLoaded;  // -1: refused
    };
    const Case cases[] = {
        {"bad_magic.bin", "floor_block.gset", -1},
        {"bad_version.bin", "floor_block.gset", -1},
        {"short_header.bin", "floor_block.gset", -1},
        {"missing.bin", "floor_block.gset", -1},
        {"floor_block.bin", "missing.gset", -1},
        // Its only record runs past the end of the file: no tile at all.
        {"truncated_record.bin", "floor_block.gset", -1},
        {"third_record_zero.bin", "floor_block.gset", 2},
        // Found by fuzzing: Detour's contour builder divided by zero on each of these.
        {"damaged_tiles.bin", "floor_block.gset", 1},
        {"floor_block_bad_tile.bin", "floor_block.gset", 8},
        {"no_usable_tile.bin", "floor_block.gset", -1},
        // Made by the set builder with tiles of one cell, whose contours close on themselves.
        {"one_cell_tiles.bin", "floor_block.gset", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        NavMesh* mesh = NavMesh::create(navFixture(c.tiles), navFixture(c.geometry));
        if (c.tilesLoaded < 0) {
            EXPECT_EQ(mesh, nullptr);
        } else {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->getTileCount(), c.tilesLoaded);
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
