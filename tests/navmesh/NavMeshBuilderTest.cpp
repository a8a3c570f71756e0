#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "NavMeshBuilder.h"
#include "tessera/director/TSDirector.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshAgent.h"
#include "tessera/navmesh/TSNavMeshObstacle.h"
#include "tessera/navmesh/TSNavMeshUtils.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

std::string navFixture(const std::string& name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

struct BuilderRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// The repository's set builder, run as a user runs it (after `shell`, commands for the shell
// that starts it).
BuilderRun runBuilder(const std::vector<std::string>& args, const std::string& shell = "") {
    std::string command = shell + "'" + TESSERA_NAVMESH_BUILDER + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " 2>&1";
    BuilderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

// A path over the mesh from one floor point to another; true when it reaches the end.
bool pathReaches(NavMesh* mesh, const Vec3& from, const Vec3& to, int* polys = nullptr) {
    dtNavMeshQuery* query = mesh->getNavMeshQuery();
    dtQueryFilter filter;
    const float extents[3] = {0.3f, 2.0f, 0.3f};
    const float start[3] = {from.x, from.y, from.z};
    const float end[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float nearest[3];
    query->findNearestPoly(start, extents, &filter, &startRef, nearest);
    query->findNearestPoly(end, extents, &filter, &endRef, nearest);
    if (startRef == 0 || endRef == 0) return false;
    dtPolyRef path[256];
    int count = 0;
    const dtStatus status = query->findPath(startRef, endRef, start, end, &filter, path, &count, 256);
    if (polys != nullptr) *polys = count;
    return dtStatusSucceed(status) && !dtStatusDetail(status, DT_PARTIAL_RESULT) && count > 0 &&
           path[count - 1] == endRef;
}

// A quad facing up over x0..x1, z0..z1 at height y, as OBJ rows; its vertices are numbered
// from `first`.
std::string upQuad(float x0, float z0, float x1, float z1, float y, int first) {
    char text[256];
    std::snprintf(text, sizeof(text), "v %.9g %.9g %.9g\nv %.9g %.9g %.9g\nv %.9g %.9g %.9g\nv %.9g %.9g %.9g\nf %d %d %d %d\n", x0, y, z0, x1,
                  y, z0, x1, y, z1, x0, y, z1, first, first + 3, first + 2, first + 1);
    return text;
}

// `levels` floors 2.5 m apart, each of `pieces` pieces `length` m by 3 m, 0.6 m apart along x.
std::string stackedFloors(int levels, int pieces, float length = 3) {
    std::string text;
    for (int level = 0; level < levels; ++level) {
        for (int piece = 0; piece < pieces; ++piece) {
            const float x = piece * (length + 0.6f);
            text += upQuad(x, 0, x + length, 3, level * 2.5f, (level * pieces + piece) * 4 + 1);
        }
    }
    return text;
}

class NavMeshBuilderTest : public SceneFrame {
protected:
    TempDir _dir{"navmesh-builder"};
};

// Two rows of pillars across the floor: at the asked size a layer holds a region with more
// neighbours than Detour's region pass keeps, so the builder takes smaller tiles, and the
// whole set loads; an agent walks the corridor between the rows, across a tile seam.
TEST_F(NavMeshBuilderTest, ColonnadesLoadWholeAtTheAskedSize) {
    struct Case {
        const char* geometry;
        std::vector<std::string> size;  // empty: the builder's default
        const char* refused;            // the asked size's first refused layer
        const char* built;
        int layers;
        Vec3 from;
        Vec3 to;
    };
    const Case cases[] = {
        {"colonnade.obj", {}, "tiles of 48 cells: tile 0,0 layer 0: a region at cell 39,28 borders more than 16 others",
         "2 x 2 tiles of 40 cells (48 asked), 4 layers", 4, Vec3(1.0f, 0, 6.9f), Vec3(13.4f, 0, 6.9f)},
        {"colonnade_wide.obj", {"64"}, "tiles of 64 cells: tile 0,0 layer 0: a region at cell 41,37 borders more",
         "2 x 2 tiles of 48 cells (64 asked), 4 layers", 4, Vec3(1.0f, 0, 9.6f), Vec3(18.2f, 0, 9.6f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        const std::string set = _dir.path() + "/" + c.geometry + ".bin";
        std::vector<std::string> args = {navFixture(c.geometry), set};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const BuilderRun run = runBuilder(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.refused), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(set + ": " + c.built), std::string::npos) << run.output;

        LogCapture log;
        NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getTileCount(), c.layers);
        EXPECT_EQ(log.all(), std::vector<std::string>());
        EXPECT_TRUE(pathReaches(mesh, c.from, c.to));

        Scene* scene = Scene::create();
        scene->setNavMesh(mesh);
        Node* node = Node::create();
        node->setPosition3D(c.from);
        scene->addChild(node);
        NavMeshAgent* agent = NavMeshAgent::create(NavAgentParams());
        node->addComponent(agent);
        runOneFrame(scene);
        ASSERT_NE(agent->getAgentID(), -1);
        agent->move(c.to);
        for (int i = 0; i < 600; ++i) Director::getInstance()->mainLoop();
        EXPECT_NEAR(node->getPosition3D().x, c.to.x, 0.3f);
        EXPECT_NEAR(node->getPosition3D().z, c.to.z, 0.3f);
    }
}

// Nothing to walk on, whether a steep slope or a wall flat in x: a set without tiles, which
// loads as a mesh on which no path is found.
TEST_F(NavMeshBuilderTest, NothingWalkableMakesASetWithoutTiles) {
    const std::string wall = _dir.path() + "/wall.obj";
    writeAll(wall, "v 0 0 0\nv 0 0 3\nv 0 3 3\nv 0 3 0\nf 1 2 3 4\n");
    for (const std::string& geometry : {navFixture("steep.obj"), wall}) {
        SCOPED_TRACE(geometry);
        const std::string set = _dir.path() + "/empty.bin";
        const BuilderRun run = runBuilder({geometry, set});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(set + ": 1 x 1 tiles of 48 cells, 0 layers"), std::string::npos) << run.output;
        LogCapture log;
        NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getTileCount(), 0);
        EXPECT_EQ(log.all(), std::vector<std::string>());
        EXPECT_FALSE(pathReaches(mesh, Vec3(0.5f, 0, 0.5f), Vec3(2.5f, 0, 1.5f)));
    }
    // Agents and obstacles on it step without a tile to stand on.
    NavMesh* mesh = NavMesh::create(navFixture("empty.bin"), navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    Scene* scene = Scene::create();
    scene->setNavMesh(mesh);
    Node* walker = Node::create();
    walker->setPosition3D(Vec3(1, 0, 1));
    scene->addChild(walker);
    NavMeshAgent* agent = NavMeshAgent::create(NavAgentParams());
    walker->addComponent(agent);
    Node* post = Node::create();
    post->setPosition3D(Vec3(2, 0, 1));
    scene->addChild(post);
    post->addComponent(NavMeshObstacle::create(0.5f, 2.0f));
    runOneFrame(scene);
    agent->move(Vec3(2.5f, 0, 1.5f));
    for (int i = 0; i < 30; ++i) Director::getInstance()->mainLoop();
    EXPECT_EQ(walker->getPosition3D(), Vec3(1, 0, 1));
}

// The floor with its block written the other ways OBJ allows: indices counted back from the
// last vertex read, texture and normal indices beside them, statements the builder does not
// use, comments, CRLF line ends and tabs, a w after x, y and z, faces before their vertices.
// Each reads as the same geometry, and builds the same set to the byte.
TEST_F(NavMeshBuilderTest, ObjFormsReadAsTheSameGeometry) {
    const std::string floorVerts = "v -6 0 -6\nv 6 0 -6\nv 6 0 6\nv -6 0 6\n";
    const std::string blockVerts = "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv -1 2 -1\nv 1 2 -1\nv 1 2 1\nv -1 2 1\n";
    const std::string blockFaces = "f 9 12 11 10\nf 5 6 10 9\nf 6 7 11 10\nf 7 8 12 11\nf 8 5 9 12\n";
    const std::string relative = floorVerts + "f -4 -1 -2 -3\n" + blockVerts +
                                 "f -4 -1 -2 -3\nf -8 -7 -3 -4\nf -7 -6 -2 -3\nf -6 -5 -1 -2\nf -5 -8 -4 -1\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"relative indices", relative},
        {"texture and normal indices, other statements, comments",
         "# floor and block\r\nmtllib floor.mtl\r\no floor\r\nv -6 0 -6 1\r\nv\t6 0 -6\r\nv 6 0 6\r\nv -6 0 6\r\n"
         "vt 0 0\r\nvn 0 1 0\r\ng floor\r\nusemtl stone\r\ns off\r\nf 1/1 4/1 3/1 2/1 # the floor\r\n\r\n" +
             blockVerts +
             "l 1 2\nf 9//1 12//1 11//1 10//1\nf 5/1/1 6/1/1 10/1/1 9/1/1\nf 6/1 7/1 11/1 10/1\n"
             "f\t7//1\t8//1\t12//1\t11//1\nf 8 5 9 12   \n"},
        {"faces before their vertices", "f 1 4 3 2\n" + blockFaces + floorVerts + blockVerts},
        // As some editors save UTF-8: the first vertex was read as an unknown statement.
        {"a byte-order mark", "\xEF\xBB\xBF" + floorVerts + "f 1 4 3 2\n" + blockVerts + blockFaces},
    };
    const std::string plainText = readAll(navFixture("floor_block.obj"));
    navbuild::Geometry plain;
    std::string error;
    ASSERT_TRUE(navbuild::readObj(plainText.data(), plainText.size(), plain, error)) << error;
    ASSERT_EQ(plain.verts.size(), 36u);
    ASSERT_EQ(plain.tris.size(), 36u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navbuild::Geometry geometry;
        ASSERT_TRUE(navbuild::readObj(c.text.data(), c.text.size(), geometry, error)) << error;
        EXPECT_EQ(geometry.verts, plain.verts);
        EXPECT_EQ(geometry.tris, plain.tris);
    }

    const std::string plainSet = _dir.path() + "/plain.bin";
    const BuilderRun plainRun = runBuilder({navFixture("floor_block.obj"), plainSet, "16"});
    ASSERT_EQ(plainRun.exitCode, 0) << plainRun.output;
    const std::string relativeGeometry = _dir.path() + "/relative.obj";
    writeAll(relativeGeometry, relative);
    for (const std::string& geometry : {relativeGeometry, navFixture("floor_block_bom.obj")}) {
        SCOPED_TRACE(geometry);
        const std::string set = _dir.path() + "/same.bin";
        const BuilderRun run = runBuilder({geometry, set, "16"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GT(readAll(set).size(), 92u);
        EXPECT_TRUE(readAll(set) == readAll(plainSet));
    }
}

// Recast keeps a span's heights in 13 bits of 0.2 m cells above the lowest vertex and clamps
// what lies higher: a floor 2,000 m up was laid at 1,638.2 m. Such geometry is refused with
// its heights and the limit, nothing written; up to the limit a floor is where it was drawn.
TEST_F(NavMeshBuilderTest, HeightsPastTheSpanRangeRefused) {
    struct Case {
        std::string geometry;
        float top;         // the upper floor's height, where it builds
        const char* said;  // after "cannot build <geometry>: ", where refused
    };
    const std::string limit = "where Recast's spans hold less than 1638.2 m (8191 cells of 0.2 m)";
    const std::string under = _dir.path() + "/under.obj";
    writeAll(under, upQuad(0, 0, 3, 3, 0, 1) + upQuad(0, 0, 3, 3, 1638.1f, 5));
    const std::string at = _dir.path() + "/at.obj";
    writeAll(at, upQuad(0, 0, 3, 3, 0, 1) + upQuad(0, 0, 3, 3, 1638.2f, 5));
    // A vertex no face names still sets the lowest point the heights count from.
    const std::string stray = _dir.path() + "/stray.obj";
    writeAll(stray, upQuad(0, 0, 3, 3, 0, 1) + "v 0 -1700 0\n");
    const std::string apart = _dir.path() + "/apart.obj";
    writeAll(apart, upQuad(0, 0, 3, 3, -1000, 1) + upQuad(0, 0, 3, 3, 1000, 5));
    const Case cases[] = {
        {under, 1638.1f, nullptr},
        {navFixture("floors_2000m_apart.obj"), 0, "heights from 0 to 2000 m, 2000 m apart, "},
        {at, 0, "heights from 0 to 1638.2 m, 1638.2 m apart, "},
        {stray, 0, "heights from -1700 to 0 m, 1700 m apart, "},
        {apart, 0, "heights from -1000 to 1000 m, 2000 m apart, "},
    };
    const std::string set = _dir.path() + "/kept.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        writeAll(set, "an older set");
        const BuilderRun run = runBuilder({c.geometry, set});
        if (c.said != nullptr) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.output.find("navmesh-builder: cannot build " + c.geometry + ": " + c.said + limit),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(readAll(set), "an older set");
            EXPECT_FALSE(fileExists(set + ".part"));
            // The search, called on its own, refuses it too.
            const std::string text = readAll(c.geometry);
            navbuild::Geometry geometry;
            std::string error;
            ASSERT_TRUE(navbuild::readObj(text.data(), text.size(), geometry, error)) << error;
            navbuild::TileSet built;
            int size = 0;
            std::string notes;
            EXPECT_FALSE(navbuild::buildLoadableSet(geometry, navbuild::kDefaultTileSize, built, size,
                                                    [&notes](const std::string& note) { notes += note; }));
            EXPECT_EQ(notes, c.said + limit);
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        LogCapture log;
        NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(log.all(), std::vector<std::string>());
        EXPECT_EQ(mesh->getTileCount(), 2);
        // Each floor is found within a cell of where it was drawn.
        for (const float y : {0.0f, c.top}) {
            dtQueryFilter filter;
            const float point[3] = {1.5f, y, 1.5f};
            const float extents[3] = {0.3f, 0.3f, 0.3f};
            dtPolyRef ref = 0;
            float nearest[3];
            mesh->getNavMeshQuery()->findNearestPoly(point, extents, &filter, &ref, nearest);
            EXPECT_NE(ref, 0u) << y;
            EXPECT_NEAR(nearest[1], y, 0.2f);
        }
    }
}

// A malformed file is refused with its line and the reason, before anything is built: the
// builder exits 1 and the older set stays as it was.
TEST_F(NavMeshBuilderTest, MalformedObjRefusedWithItsLine) {
    struct Case {
        std::string text;
        const char* said;
    };
    const std::string tri = "v 0 0 0\nv 3 0 0\nv 3 0 3\n";
    const Case cases[] = {
        {"# three vertices\n\n" + tri + "f 1 3 4\n", "line 6: face index 4 is past the 3 vertices"},
        // Vertices may come after the faces that name them, but must come.
        {"f 1 3 5\n" + tri + "v 0 0 3\n", "line 1: face index 5 is past the 4 vertices"},
        {tri + "f 1 3 99999999999999999999\n", "line 4: face index 99999999999999999999 is past the 3 vertices"},
        {tri + "f 0 2 3\n", "line 4: face index 0, where indices count from 1 (or back from -1)"},
        {tri + "f -3 -2 -1\nf -1 -2 -4\n",
         "line 5: face index -4 reaches before the first of the 3 vertices read so far"},
        // Relative indices count from the vertices read so far, not from all of them.
        {"v 0 0 0\nv 3 0 0\nf -1 -2 -3\nv 3 0 3\n",
         "line 3: face index -3 reaches before the first of the 2 vertices read so far"},
        {"v nan 0 0\n" + tri + "f 1 2 3\n", "line 1: coordinate nan is not finite"},
        {tri + "v 0 -inf 0\nf 1 2 3\n", "line 4: coordinate -inf is not finite"},
        {tri + "v 0 0 1e39\nf 1 2 3\n",
         "line 4: coordinate 1e39 is past 1048576 m from the origin, where floats are too coarse for 0.3 m cells"},
        // Float steps are 1/8 m from 1048576 m on; Recast's cells are 0.3 m.
        {tri + "v 1048576.125 0 0\nf 1 2 3\n",
         "line 4: coordinate 1048576.125 is past 1048576 m from the origin, where floats are too coarse for 0.3 m cells"},
        {tri + "v 0 -1048576.125 0\nf 1 2 3\n",
         "line 4: coordinate -1048576.125 is past 1048576 m from the origin, where floats are too coarse for 0.3 m "
         "cells"},
        {tri + "v 1 2\nf 1 2 3\n", "line 4: a vertex of 2 coordinates, where x, y and z are needed"},
        {tri + "v 1 2,5 3\nf 1 2 3\n", "line 4: coordinate \"2,5\" is not a number"},
        {tri + "f 1 2\n", "line 4: a face of 2 vertices, where at least 3 are needed"},
        {tri + "f 1/1/1/1 2 3\n", "line 4: face vertex \"1/1/1/1\" is not one of i, i/t, i//n and i/t/n"},
        {tri + "f 1// 2 3\n", "line 4: face vertex \"1//\" is not one of i, i/t, i//n and i/t/n"},
        {tri + "f 1/ 2 3\n", "line 4: face vertex \"1/\" is not one of i, i/t, i//n and i/t/n"},
        {tri + "f 1/x 2 3\n", "line 4: face vertex \"1/x\" is not one of i, i/t, i//n and i/t/n"},
        {tri + "f /1 2 3\n", "line 4: face vertex \"/1\" is not one of i, i/t, i//n and i/t/n"},
        {tri + "f 1.5 2 3\n", "line 4: face vertex \"1.5\" is not one of i, i/t, i//n and i/t/n"},
        {tri, "no faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        navbuild::Geometry geometry;
        std::string error;
        EXPECT_FALSE(navbuild::readObj(c.text.data(), c.text.size(), geometry, error));
        EXPECT_EQ(error, c.said);
    }

    // The command, for a floor placed 10,000 km out (which aborted it) and a face past the
    // vertices (which read outside them).
    const std::string set = _dir.path() + "/kept.bin";
    writeAll(set, "an older set");
    const std::string geometry = _dir.path() + "/malformed.obj";
    const Case commands[] = {
        {"v 1e7 0 1e7\nv 10000003 0 1e7\nv 10000003 0 10000003\nv 1e7 0 10000003\nf 1 4 3 2\n",
         "line 1: coordinate 1e7 is past 1048576 m from the origin"},
        {tri + "f 1 2 9\n", "line 4: face index 9 is past the 3 vertices"},
    };
    for (const Case& c : commands) {
        SCOPED_TRACE(c.said);
        writeAll(geometry, c.text);
        const BuilderRun run = runBuilder({geometry, set});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("navmesh-builder: cannot read " + geometry + ": " + c.said), std::string::npos)
            << run.output;
        EXPECT_EQ(readAll(set), "an older set");
        EXPECT_FALSE(fileExists(set + ".part"));
    }
}

// Coordinates up to 1048576 m from the origin make a set on which agents find their way.
TEST_F(NavMeshBuilderTest, FloorAtTheCoordinateBoundBuilds) {
    const std::string geometry = _dir.path() + "/far.obj";
    const std::string set = _dir.path() + "/far.bin";
    writeAll(geometry, upQuad(1048570, -1048576, 1048576, -1048570, -1048576, 1));
    const BuilderRun run = runBuilder({geometry, set});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("1 x 1 tiles of 48 cells, 1 layers"), std::string::npos) << run.output;
    LogCapture log;
    NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(log.all(), std::vector<std::string>());
    EXPECT_TRUE(pathReaches(mesh, Vec3(1048571, -1048576, -1048575), Vec3(1048575, -1048576, -1048571)));
}

// The tile count is the set header's: it is checked before any tile is built, and smaller
// tiles, being more, are not tried. The refusal gives the count; larger tiles are tried, and
// the first whose set loads is written.
TEST_F(NavMeshBuilderTest, TileCountCheckedBeforeAnyTileIsBuilt) {
    // 65,537 tiles of 8 cells in a row, where the engine reads 65,536, with five floors stacked
    // over its first: a tile built there says it keeps four of them.
    const std::string strip = _dir.path() + "/strip.obj";
    std::string upper;
    for (int level = 1; level < 5; ++level) upper += upQuad(0, 0, 2.4f, 2.4f, level * 2.5f, level * 4 + 1);
    const std::string text = upQuad(0, 0, 157288.8f, 2.4f, 0, 1) + upper;
    writeAll(strip, text);
    const std::string set = _dir.path() + "/tiles.bin";
    writeAll(set, "an older set");
    const BuilderRun over = runBuilder({strip, set, "8"});
    EXPECT_EQ(over.exitCode, 0) << over.output;
    const size_t refused = over.output.find("tiles of 8 cells: the set's parameters: room for 65537 tiles in the mesh "
                                            "and 65537 in the cache, where 1 to 65536 are read (65537 x 1 tiles)");
    EXPECT_NE(refused, std::string::npos) << over.output;
    // Only the tiles of 9 cells are built: the first one speaks once, after the refusal.
    const size_t kept = over.output.find("tile 0,0 has 5 layers; the lowest 4 are kept");
    EXPECT_NE(kept, std::string::npos) << over.output;
    EXPECT_GT(kept, refused) << over.output;
    EXPECT_EQ(over.output.find("layers; the lowest", kept + 30), std::string::npos) << over.output;
    EXPECT_NE(over.output.find(set + ": 58256 x 1 tiles of 9 cells (8 asked), 58258 layers"), std::string::npos)
        << over.output;
    // The set has room for its layers, the first tile's four among them, and no more.
    const std::string written = readAll(set);
    ASSERT_GT(written.size(), sizeof(TileSetHeader));
    TileSetHeader header;
    std::memcpy(&header, written.data(), sizeof(header));
    EXPECT_EQ(header.numTiles, 58258);
    EXPECT_EQ(header.meshParams.maxTiles, 58258);
    EXPECT_EQ(header.cacheParams.maxTiles, 58258);
    EXPECT_EQ(header.meshParams.maxPolys, 64);
    // Tiles of 9 cells are few enough: 58,256.
    navbuild::Geometry geometry;
    std::string error;
    ASSERT_TRUE(navbuild::readObj(text.data(), text.size(), geometry, error)) << error;
    navbuild::TileSet planned;
    navbuild::planTileSet(geometry, 9, planned);
    EXPECT_EQ(planned.tilesX * planned.tilesY, 58256);
    EXPECT_EQ(navbuild::paramsRefusal(planned.header), "");
    // The first tile alone, built, speaks.
    std::string notes;
    const std::string floors = upQuad(0, 0, 2.4f, 2.4f, 0, 1) + upper;
    navbuild::Geometry stack;
    ASSERT_TRUE(navbuild::readObj(floors.data(), floors.size(), stack, error)) << error;
    int size = 0;
    EXPECT_TRUE(navbuild::buildLoadableSet(stack, 8, planned, size, [&notes](const std::string& n) { notes += n; }));
    EXPECT_EQ(notes, "tile 0,0 has 5 layers; the lowest 4 are kept");

    // A 1,000 km square, the same floors over its corner, in no tile size the engine reads.
    // Built tile by tile it would take days: a minute of processor time ends that.
    const std::string plane = _dir.path() + "/plane.obj";
    writeAll(plane, stackedFloors(5, 1) + upQuad(0, 0, 1e6f, 1e6f, 0, 21));
    writeAll(set, "an older set");
    const BuilderRun huge = runBuilder({plane, set}, "ulimit -t 60; ");
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_NE(huge.output.find("navmesh-builder: tiles of 48 cells: the set's parameters: room for 2147483647 tiles in "
                               "the mesh and 2147483647 in the cache, where 1 to 65536 are read (69445 x 69445 tiles)"),
              std::string::npos)
        << huge.output;
    EXPECT_NE(huge.output.find("navmesh-builder: no tiles up to 255 cells make a set whose parameters the engine takes"),
              std::string::npos)
        << huge.output;
    EXPECT_NE(huge.output.find("navmesh-builder: no tile size from 48 down to 4 cells, nor from 49 up to 255, makes a "
                               "set the engine loads;"),
              std::string::npos)
        << huge.output;
    EXPECT_EQ(huge.output.find("layers; the lowest 4 are kept"), std::string::npos) << huge.output;
    // Smaller tiles are only more of them; larger ones whose header is refused go unsaid.
    EXPECT_EQ(huge.output.find("tiles of 40 cells"), std::string::npos) << huge.output;
    EXPECT_EQ(huge.output.find("tiles of 49"), std::string::npos) << huge.output;
    EXPECT_EQ(readAll(set), "an older set");
    EXPECT_FALSE(fileExists(set + ".part"));
}

// A 4 x 4 cluster of 0.4 m pillars 2.7 m apart, the first at x0, z0 (a tile of 48 cells over
// it has 79 polygons), on a floor from f0 to f1 in x and z; a vertex at each corner of the
// level, 0 and `extent`, sets the tiles' grid. Tiles away from the floor hold no layer, and
// cost little to build.
std::string pillarLevel(float extent, float x0, float z0, float f0, float f1) {
    std::string text = "v 0 0 0\nv " + std::to_string(extent) + " 0 " + std::to_string(extent) + "\n";
    text += upQuad(f0, f0, f1, f1, 0, 3);
    int first = 7;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j, first += 8) {
            const float x = x0 + i * 2.7f;
            const float z = z0 + j * 2.7f;
            for (const float y : {0.0f, 3.0f}) {
                for (const float pz : {z - 0.2f, z + 0.2f}) {
                    for (const float px : {x - 0.2f, x + 0.2f}) text += "v " + std::to_string(px) + " " +
                                                                     std::to_string(y) + " " + std::to_string(pz) + "\n";
                }
            }
            const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& f : faces) {
                text += "f " + std::to_string(first + f[0]) + " " + std::to_string(first + f[1]) + " " +
                        std::to_string(first + f[2]) + " " + std::to_string(first + f[3]) + "\n";
            }
        }
    }
    return text;
}

// A set has room for the layers it holds (and a layer a tile of its grid), not four a tile: a
// 1.8 km floor left 64 polygons a tile at 48 cells, fewer than a cluster of pillars at its
// corner takes, and no size served. Levels with clusters at a corner and in the middle build at
// the default size, load whole and find their way around the pillars. The whole floor is built
// once; the larger levels are a floor around their cluster, the tiles elsewhere empty.
TEST_F(NavMeshBuilderTest, LargeLevelsBuildAtTheDefaultSize) {
    struct Case {
        const char* name;
        std::string geometry;
        const char* built;
        int layers;
        Vec3 from;
        Vec3 to;
    };
    const auto level = [this](const char* name, const std::string& text) {
        const std::string path = _dir.path() + "/" + name + ".obj";
        writeAll(path, text);
        return path;
    };
    const Case cases[] = {
        // The whole floor, 91 x 91 tiles: the fewest for which four layers a tile left 64 polygons.
        {"1.3 km floor, cluster at a corner", level("floor", pillarLevel(1310.4f, 4.6f, 4.6f, 0, 1310.4f)),
         "91 x 91 tiles of 48 cells, 8281 layers", 8281, Vec3(1, 0, 1), Vec3(27, 0, 27)},
        {"1.8 km, cluster at a corner", level("corner", pillarLevel(1800, 4.6f, 4.6f, 0, 28.8f)),
         "125 x 125 tiles of 48 cells, 4 layers", 4, Vec3(1, 0, 1), Vec3(27, 0, 27)},
        {"1.8 km, cluster in the middle", level("middle", pillarLevel(1800, 897.4f, 897.4f, 892.8f, 921.6f)),
         "125 x 125 tiles of 48 cells, 4 layers", 4, Vec3(893.8f, 0, 893.8f), Vec3(920.6f, 0, 920.6f)},
        // 32,761 tiles: 128 polygons a tile, where four layers a tile were more than the engine reads.
        {"2.6 km, cluster at the far corner", level("far", pillarLevel(2600, 2582.2f, 2582.2f, 2577.6f, 2600)),
         "181 x 181 tiles of 48 cells, 4 layers", 4, Vec3(2578.6f, 0, 2578.6f), Vec3(2599, 0, 2599)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string set = _dir.path() + "/level.bin";
        const BuilderRun run = runBuilder({c.geometry, set});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(set + ": " + c.built + "\n"), std::string::npos) << run.output;
        LogCapture log;
        NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(log.all(), std::vector<std::string>());
        EXPECT_EQ(mesh->getTileCount(), c.layers);
        // Across the floor through the cluster: the straight line meets pillars.
        int polys = 0;
        EXPECT_TRUE(pathReaches(mesh, c.from, c.to, &polys));
        EXPECT_GT(polys, 3);
    }
}

// Where a size fails for what larger tiles may mend, they are tried: a 3.6 km level leaves 64
// polygons a tile up to 66 cells, fewer than its cluster takes, and smaller tiles are too many.
TEST_F(NavMeshBuilderTest, LargerTilesTriedWhereTheyMayMend) {
    struct Case {
        std::string geometry;
        std::vector<std::string> size;  // empty: the builder's default
        std::vector<std::string> said;
        const char* built;
        int layers;
        Vec3 from;
        Vec3 to;
    };
    const std::string level = _dir.path() + "/level.obj";
    writeAll(level, pillarLevel(3600, 4.6f, 4.6f, 0, 28.8f));
    const Case cases[] = {
        {level,
         {},
         {"tiles of 48 cells: tile 0,0 layer 0: its 79 polygons are more than the 64 a tile may number in a set of "
          "room for 62500 tiles\n",
          "tiles of 40 cells: the set's parameters: room for 90000 tiles",
          "tiles of 47 to 66 cells, each refused alike; at 66 cells: tile 0,0 layer 0: its 68 polygons are more than "
          "the 64 a tile may number in a set of room for 33124 tiles\n"},
         "180 x 180 tiles of 67 cells (48 asked), 4 layers",
         4,
         Vec3(1, 0, 1),
         Vec3(27, 0, 27)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.built);
        const std::string set = _dir.path() + "/level.bin";
        std::vector<std::string> args = {c.geometry, set};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const BuilderRun run = runBuilder(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& said : c.said) {
            const size_t at = run.output.find(said);
            EXPECT_NE(at, std::string::npos) << run.output;
            // Each size is tried once.
            EXPECT_EQ(run.output.find(said, at + 1), std::string::npos) << run.output;
        }
        EXPECT_NE(run.output.find(set + ": " + c.built + "\n"), std::string::npos) << run.output;
        LogCapture log;
        NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getTileCount(), c.layers);
        EXPECT_EQ(log.all(), std::vector<std::string>());
        EXPECT_TRUE(pathReaches(mesh, c.from, c.to));
    }
}

// The smallest tiles the builder takes join their neighbours: a path crosses many of them.
TEST_F(NavMeshBuilderTest, TheSmallestTilesJoin) {
    const std::string set = _dir.path() + "/small.bin";
    const BuilderRun run = runBuilder({navFixture("floor_block.obj"), set, "4"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(set + ": 10 x 10 tiles of 4 cells, 100 layers\n"), std::string::npos) << run.output;
    LogCapture log;
    NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(log.all(), std::vector<std::string>());
    EXPECT_EQ(mesh->getTileCount(), 100);
    int polys = 0;
    EXPECT_TRUE(pathReaches(mesh, Vec3(-5, 0, -5), Vec3(5, 0, 5), &polys));
    EXPECT_GT(polys, 10);
}

// The engine builds a tile in an arena that grows to the largest tile: open floor in tiles of
// 255 cells, which outgrew its 32,000 bytes, loads whole and is walked across.
TEST_F(NavMeshBuilderTest, TheLargestTilesBuild) {
    const std::string geometry = _dir.path() + "/open.obj";
    const std::string set = _dir.path() + "/open.bin";
    writeAll(geometry, upQuad(0, 0, 150, 150, 0, 1));
    const BuilderRun run = runBuilder({geometry, set, "255"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(set + ": 2 x 2 tiles of 255 cells, 4 layers\n"), std::string::npos) << run.output;
    LogCapture log;
    NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(log.all(), std::vector<std::string>());
    EXPECT_EQ(mesh->getTileCount(), 4);
    EXPECT_TRUE(pathReaches(mesh, Vec3(1, 0, 1), Vec3(149, 0, 149)));
}

// A size is built and read tile by tile, and refused at the first tile that fails: the engine
// refusing a layer of the colonnade's first tile, not Recast a column of 256 floors in the next.
// A smaller size is built first over the tiles where a larger one failed, and refused there
// if it fails there too: at the column of 256 floors, not at the 52 floors stacked in the
// first tile, which tiles of 48 cells build but shorter rows do not. A size that cannot work
// costs a few tiles, not a whole set: a 1.8 km level asked for 128 cells took 100 s.
TEST_F(NavMeshBuilderTest, SizesAreRefusedAtTheirFirstFailingTile) {
    std::string deepColumn;
    const std::string colonnade = readAll(navFixture("colonnade.obj"));
    int colonnadeVertices = 0;
    for (size_t at = colonnade.find("\nv "); at != std::string::npos; at = colonnade.find("\nv ", at + 1)) {
        ++colonnadeVertices;
    }
    for (int level = 0; level < 256; ++level) {
        deepColumn += upQuad(16, 0, 19, 3, level * 2.5f, colonnadeVertices + level * 4 + 1);
    }
    std::string stacks = stackedFloors(52, 1);
    for (int level = 0; level < 256; ++level) stacks += upQuad(60, 60, 63, 63, level * 2.5f, 52 * 4 + level * 4 + 1);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"first failing tile",
         colonnade + deepColumn,
         {"tiles of 48 cells: tile 0,0 layer 0: a region at cell 39,28 borders more than 16 others\n",
          "tiles of 40 cells: tile 1,0: a column of its cells holds 256 walkable spans"}},
        {"where a larger size failed",
         stacks,
         {"tile 0,0 has 52 layers; the lowest 4 are kept\n",
          "tiles of 48 cells: tile 4,4: a column of its cells holds 256 walkable spans",
          "tiles of 40 cells: tile 4,4: a column of its cells holds 256 walkable spans",
          "tiles of 8 cells: tile 24,24: a column of its cells holds 256 walkable spans",
          "no tile size from 48 down to 4 cells makes a set the engine loads;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string geometry = _dir.path() + "/stacks.obj";
        const std::string set = _dir.path() + "/stacks.bin";
        writeAll(geometry, c.text);
        const BuilderRun run = runBuilder({geometry, set});
        EXPECT_EQ(run.exitCode, 1);
        for (const std::string& said : c.said) EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("pieces of floor"), std::string::npos) << run.output;
        EXPECT_FALSE(fileExists(set));
    }
}

// Where Recast's layer pass fails at the asked size (here a roof over 64 platforms: more
// regions under one than it takes), smaller tiles are tried as for a refused layer.
TEST_F(NavMeshBuilderTest, RecastFailureStepsDown) {
    std::string text;
    int first = 1;
    for (int i = 0; i < 64; ++i, first += 4) {
        text += upQuad(i % 8 * 3.0f, i / 8 * 3.0f, i % 8 * 3.0f + 2.4f, i / 8 * 3.0f + 2.4f, 0, first);
    }
    text += upQuad(0, 0, 24, 24, 3, first);
    const std::string geometry = _dir.path() + "/roofed.obj";
    const std::string set = _dir.path() + "/roofed.bin";
    writeAll(geometry, text);
    const BuilderRun run = runBuilder({geometry, set, "255"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("navmesh-builder: tiles of 255 cells: tile 0,0: its height-field layers could not be built"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(set + ": 2 x 2 tiles of 72 cells (255 asked), 8 layers"), std::string::npos) << run.output;
    LogCapture log;
    NavMesh* mesh = NavMesh::create(set, navFixture("floor_block.gset"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTileCount(), 8);
    EXPECT_EQ(log.all(), std::vector<std::string>());
}

// Recast counts in bytes without checking. Its layer pass numbers the pieces of floor a row
// of cells crosses, in a table as long as the row: past either it writes outside the table or
// reads what it never wrote. Its compact height field counts a column's walkable spans: a
// 256th wraps the count. Such a tile fails at that size; larger tiles have longer rows, and
// are tried after the smaller ones.
TEST_F(NavMeshBuilderTest, TilesPastRecastsCountsStepDown) {
    struct Case {
        int levels;
        int pieces;
        float length;
        int asked;
        int built;  // 0: no size serves
        size_t layers;
        const char* said;
    };
    const Case cases[] = {
        // Tiles of 48 cells have rows of 58 with their border.
        {58, 1, 3, 48, 48, 4, "tile 0,0 has 58 layers; the lowest 4 are kept"},
        // Larger tiles are tried then: rows of 59 hold them.
        {59, 1, 3, 48, 49, 4,
         "tiles of 48 cells: tile 0,0: a row of its cells crosses 59 pieces of floor, more than the 58 Recast's layer "
         "pass holds at this size"},
        {59, 1, 3, 64, 64, 4, "tile 0,0 has 59 layers; the lowest 4 are kept"},
        // Across a tile seam: the pieces a row crosses in the next tile's border are not its own.
        {30, 1, 28.8f, 48, 48, 8, "tile 1,0 has 30 layers; the lowest 4 are kept"},
        // Rows of 265 cells, but numbers up to 254.
        {52, 5, 3, 255, 0, 0,
         "tiles of 255 cells: tile 0,0: a row of its cells crosses 260 pieces of floor, more than the 255 Recast's "
         "layer pass holds at this size"},
        // Above the 63rd floor spans are not joined, and erosion takes them.
        {255, 1, 3, 80, 80, 4, "tile 0,0 has 63 layers; the lowest 4 are kept"},
        {256, 1, 3, 80, 0, 0,
         "tiles of 80 cells: tile 0,0: a column of its cells holds 256 walkable spans, more than the 255 Recast's "
         "compact height field counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string text = stackedFloors(c.levels, c.pieces, c.length);
        navbuild::Geometry geometry;
        std::string error;
        ASSERT_TRUE(navbuild::readObj(text.data(), text.size(), geometry, error)) << error;
        navbuild::TileSet set;
        int size = 0;
        std::string notes;
        const bool built = navbuild::buildLoadableSet(geometry, c.asked, set, size,
                                                      [&notes](const std::string& note) { notes += note + "\n"; });
        EXPECT_NE(notes.find(c.said), std::string::npos) << notes;
        EXPECT_EQ(built, c.built != 0) << notes;
        if (built) {
            EXPECT_EQ(size, c.built);
            EXPECT_EQ(set.layers.size(), c.layers);
        }
    }
}

// Where no tile size serves, or the command is wrong, nothing is written and an older set
// stays as it was.
TEST_F(NavMeshBuilderTest, NothingWrittenWhenNoSizeServes) {
    struct Case {
        std::string geometry;
        std::vector<std::string> args;  // after the geometry and the set
        int exitCode;
        std::vector<std::string> said;
        const char* unsaid;
    };
    const std::string floor = navFixture("floor_block.obj");
    // Each size from 48 down to 8 fails in Recast's layer pass, for rows too short; each from
    // 9 up to 255 too, its rows crossing more pieces, up to all 260.
    const std::string wide = _dir.path() + "/wide.obj";
    writeAll(wide, stackedFloors(52, 5));
    // A column of 256 walkable spans at every size: larger tiles are not tried.
    const std::string deep = _dir.path() + "/deep.obj";
    writeAll(deep, stackedFloors(256, 1));
    // A plane of too many tiles at every size.
    const std::string plane = _dir.path() + "/plane.obj";
    writeAll(plane, upQuad(0, 0, 1e6f, 1e6f, 0, 1));
    // Too many tiles below 24 cells, and a column of 256 floors from 24 on: the sizes between
    // are tried, and larger ones are not.
    std::string column = upQuad(0, 0, 1820, 1820, 0, 1);
    for (int level = 1; level < 256; ++level) column += upQuad(0, 0, 3, 3, level * 2.5f, level * 4 + 1);
    const std::string tall = _dir.path() + "/tall.obj";
    writeAll(tall, column);
    const Case cases[] = {
        {wide,
         {},
         1,
         {"tiles of 8 cells: tile 0,0: a row of its cells crosses 52 pieces of floor",
          "tiles of 4 cells: tile 0,0: a row of its cells crosses 52 pieces of floor, more than the 14 Recast's layer "
          "pass holds at this size\n",
          "tiles of 9 to 255 cells, each refused alike; at 255 cells: tile 0,0: a row of its cells crosses 260 pieces "
          "of floor, more than the 255 Recast's layer pass holds at this size\n",
          "no tile size from 48 down to 4 cells, nor from 5 up to 255, makes a set the engine loads;"},
         "tiles of 3 cells"},
        {deep,
         {},
         1,
         {"tiles of 8 cells: tile 0,0: a column of its cells holds 256 walkable spans",
          "tiles of 7 cells: tile 0,0: a column of its cells holds 256 walkable spans",
          "tiles of 4 cells: tile 0,0: a column of its cells holds 256 walkable spans",
          "no tile size from 48 down to 4 cells makes a set the engine loads;"},
         "nor from"},
        {plane,
         {"255"},
         1,
         {"tiles of 255 cells: the set's parameters: room for 170877184 tiles in the mesh",
          "no tiles up to 255 cells make a set whose parameters the engine takes",
          "no tile size from 255 down to 4 cells makes a set the engine loads;"},
         nullptr},
        {tall,
         {},
         1,
         {"tiles of 48 cells: tile 0,0: a column of its cells holds 256 walkable spans",
          "tiles of 24 cells: tile 0,0: a column of its cells holds 256 walkable spans",
          "tiles of 16 cells: the set's parameters: room for 144400 tiles",
          "no tile size from 48 down to 4 cells, nor from 17 up to 23, makes a set the engine loads;"},
         "no tiles up to 255"},
        {floor, {"0"}, 2, {"usage: navmesh-builder"}, nullptr},
        // The usage names the sizes that build a set whose tiles join.
        {floor, {"3"}, 2, {"usage: navmesh-builder IN.obj OUT.bin [tile-size: 4 to 255 cells, default 48]\n"}, nullptr},
        {floor, {"1"}, 2, {"usage: navmesh-builder"}, nullptr},
        {floor, {"256"}, 2, {"usage: navmesh-builder"}, nullptr},
        {floor, {"16cells"}, 2, {"usage: navmesh-builder"}, nullptr},
        {floor, {"16", "extra"}, 2, {"usage: navmesh-builder"}, nullptr},
    };
    const std::string set = _dir.path() + "/kept.bin";
    writeAll(set, "an older set");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.back());
        std::vector<std::string> args = {c.geometry, set};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const BuilderRun run = runBuilder(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        for (const std::string& said : c.said) EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        if (c.unsaid != nullptr) {
            EXPECT_EQ(run.output.find(c.unsaid), std::string::npos) << run.output;
        }
        EXPECT_EQ(readAll(set), "an older set");
        EXPECT_FALSE(fileExists(set + ".part"));
    }
    const BuilderRun missing = runBuilder({_dir.path() + "/missing.obj", set});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot read " + _dir.path() + "/missing.obj"), std::string::npos);
    EXPECT_EQ(readAll(set), "an older set");
}

// The set is written beside the target and renamed over it: where the write or the rename
// fails, the older set stays whole and no part of the new one is left.
TEST_F(NavMeshBuilderTest, AFailedWriteLeavesTheOlderSetWhole) {
    struct Case {
        const char* name;
        bool partIsDirectory;
        bool targetIsDirectory;
        const char* shell;  // run before the builder
        const char* said;   // after the set's path
    };
    const Case cases[] = {
        // A builder writing straight to the target would replace it here.
        {"the part cannot be made", true, false, "", ".part: Is a directory"},
        // 512-byte blocks: the 1.5 KB set stops short, as on a full disk.
        {"the part cannot be written whole", false, false, "trap '' XFSZ; ulimit -f 1; ", ".part: File too large"},
        {"the target cannot be replaced", false, true, "", ": Is a directory"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string set = _dir.path() + "/" + std::to_string(++n) + "/kept.bin";
        if (c.targetIsDirectory) {
            std::filesystem::create_directories(set);
        } else {
            writeAll(set, "an older set");
        }
        if (c.partIsDirectory) std::filesystem::create_directories(set + ".part");
        const BuilderRun run = runBuilder({navFixture("floor_block.obj"), set, "16"}, c.shell);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("navmesh-builder: " + set + c.said), std::string::npos) << run.output;
        if (c.targetIsDirectory) {
            EXPECT_TRUE(std::filesystem::is_empty(set));
        } else {
            EXPECT_EQ(readAll(set), "an older set");
        }
        EXPECT_EQ(fileExists(set + ".part"), c.partIsDirectory);
    }
}

} // namespace
} // namespace testing
} // namespace tessera
