#include <gtest/gtest.h>

#include <DetourTileCache.h>
#include <DetourNavMeshBuilder.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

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
        {"truncated_record.bin", "floor_block.gset", 0},
        {"third_record_zero.bin", "floor_block.gset", 2},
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

} // namespace
} // namespace testing
} // namespace tessera
