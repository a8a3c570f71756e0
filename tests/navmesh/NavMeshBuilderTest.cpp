#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshAgent.h"
#include "tessera/navmesh/TSNavMeshObstacle.h"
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

// The repository's set builder, run as a user runs it.
BuilderRun runBuilder(const std::vector<std::string>& args) {
    std::string command = std::string("'") + TESSERA_NAVMESH_BUILDER + "'";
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

// Where no tile size serves, or the command is wrong, nothing is written and an older set
// stays as it was.
TEST_F(NavMeshBuilderTest, NothingWrittenWhenNoSizeServes) {
    struct Case {
        std::vector<std::string> args;  // after the geometry and the set
        int exitCode;
        const char* said;
    };
    const std::string geometry = navFixture("floor_block.obj");
    const Case cases[] = {
        {{"1"}, 1, "tiles of 1 cells: the set's parameters: tiles of 1x1 cells"},
        {{"1"}, 1, "no tile size from 1 down to 1 cells makes a set the engine loads;"},
        {{"0"}, 2, "usage: navmesh-builder"},
        {{"256"}, 2, "usage: navmesh-builder"},
        {{"16cells"}, 2, "usage: navmesh-builder"},
        {{"16", "extra"}, 2, "usage: navmesh-builder"},
    };
    const std::string set = _dir.path() + "/kept.bin";
    writeAll(set, "an older set");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = {geometry, set};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const BuilderRun run = runBuilder(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(readAll(set), "an older set");
        EXPECT_FALSE(fileExists(set + ".part"));
    }
    const BuilderRun missing = runBuilder({_dir.path() + "/missing.obj", set});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot read " + _dir.path() + "/missing.obj"), std::string::npos);
    EXPECT_EQ(readAll(set), "an older set");
}

} // namespace
} // namespace testing
} // namespace tessera
