/*
 * Drives agents and obstacles through a navigation mesh loaded from fixture files, without a frame
 * loop: a test puts a component's node under the scene that holds the mesh, calls onEnter by hand,
 * and advances time with step, which updates the mesh directly. Results are read from the node's
 * position, the crowd's own agent record, and the slots and references of the mesh. The tests
 * cover walking, pausing, links between islands, slots used again, and components or a mesh taken
 * away while the rest lives on.
 */
#include <gtest/gtest.h>

#include <DetourCrowd.h>
#include <DetourTileCache.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshAgent.h"
#include "tessera/navmesh/TSNavMeshObstacle.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

class NavMeshAgentTest : public SceneFrame {
protected:
    // Must run before place and step, which use the pointers it sets. It is void because a fatal
    // assertion needs that, and a failed one leaves load only, not the calling test.
    void load(const char* tiles, const char* geometry) {
        _scene = Scene::create();
        const std::string dir = TESSERA_TEST_FIXTURES;
        _mesh = NavMesh::create(dir + "/" + tiles, dir + "/" + geometry);
        ASSERT_NE(_mesh, nullptr);
        _scene->setNavMesh(_mesh);
    }

    // onEnter is called by hand and is what gets the agent its slot, so the node has to be under
    // the scene with the mesh first. With no slot free, the agent returned has the ID -1.
    NavMeshAgent* place(const Vec3& position, const NavAgentParams& params = NavAgentParams()) {
        Node* node = Node::create();
        node->setPosition3D(position);
        _scene->addChild(node);
        NavMeshAgent* agent = NavMeshAgent::create(params);
        node->addComponent(agent);
        agent->onEnter();
        return agent;
    }

    // By default 30 frames make one second, so step(300) simulates ten.
    void step(int frames, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < frames; ++i) _mesh->update(dt);
    }

    Scene* _scene = nullptr;
    NavMesh* _mesh = nullptr;
};

TEST_F(NavMeshAgentTest, ParameterDefaults) {
    const NavAgentParams params;
    const float range = params.collisionQueryRange;
    uint32_t bits = 0;
    std::memcpy(&bits, &range, 4);
    // Compares bits because the default is one float step above the float nearest to 7.2, a
    // difference that a tolerance would hide.
    EXPECT_EQ(bits, 0x40E66667u);
    EXPECT_EQ(params.pathOptimizationRange, 18.0f);
    EXPECT_EQ(params.updateFlags, 27);
    EXPECT_EQ(params.obstacleAvoidanceType, 3);
    NavMeshAgent* agent = NavMeshAgent::create(params);
    EXPECT_EQ(agent->getName(), "___NavMeshAgentComponent___");
    EXPECT_EQ(agent->getSyncFlag(), 3);
    EXPECT_EQ(agent->getAgentID(), -1);
}

TEST_F(NavMeshAgentTest, WalksAroundTheBlock) {
    load("floor_block.bin", "floor_block.gset");
    NavMeshAgent* agent = place(Vec3(-4, 0, 0));
    ASSERT_NE(agent->getAgentID(), -1);
    std::vector<float> times;
    agent->move(Vec3(4, 0, 0), [&](NavMeshAgent*, float t) { times.push_back(t); });
    Node* node = agent->getOwner();
    bool crossedBlock = false;
    for (int i = 0; i < 300; ++i) {
        step(1);
        const Vec3 p = node->getPosition3D();
        // The block with the agent's radius: |x| < 1.6 and |z| < 1.6 is never entered.
        if (std::fabs(p.x) < 1.5f && std::fabs(p.z) < 1.5f) crossedBlock = true;
    }
    // The limit tested is 1.5, not 1.6, so cutting into the border by less than 0.1 does not fail
    // the test.
    EXPECT_FALSE(crossedBlock);
    EXPECT_NEAR(node->getPosition3D().x, 4.0f, 0.3f);
    EXPECT_NEAR(node->getPosition3D().z, 0.0f, 0.3f);
    // The first frame reports the time before the move was handed over; then each frame's dt.
    ASSERT_GE(times.size(), 3u);
    EXPECT_FLOAT_EQ(times[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(times[1], 1.0f / 30.0f);
    // The second frame starts the count at 1/30 and the third adds to it, so the callback gets a
    // running time, not one frame's length.
    EXPECT_FLOAT_EQ(times[2], 2.0f / 30.0f);
}

TEST_F(NavMeshAgentTest, PauseStopResumeAndTheCrowdSeesOnlySyncedChanges) {
    load("floor_block.bin", "floor_block.gset");
    NavMeshAgent* agent = place(Vec3(-4, 0, 0));
    agent->move(Vec3(-4, 0, 4));
    step(2);
    agent->pause();
    EXPECT_EQ(agent->getState(), 0);
    agent->resume();
    EXPECT_EQ(agent->getState(), 1);
    agent->stop();
    EXPECT_EQ(agent->getState(), 0);
    agent->resume();
    agent->resume();
    EXPECT_EQ(agent->getState(), 1);

    // Sync flag 2: a pause never reaches the crowd agent until syncToAgent.
    agent->setSyncFlag(2);
    agent->pause();
    step(1);
    // Points at the crowd's live record, so the change made by syncToAgent shows below without
    // asking again.
    const dtCrowdAgent* crowdAgent = _mesh->getCrowd()->getAgent(agent->getAgentID());
    EXPECT_EQ(crowdAgent->state, DT_CROWDAGENT_STATE_WALKING);
    agent->pause();
    agent->syncToAgent();
    EXPECT_EQ(crowdAgent->state, DT_CROWDAGENT_STATE_INVALID);
    EXPECT_EQ(agent->getVelocity(), agent->getCurrentVelocity());
}

TEST_F(NavMeshAgentTest, CrossesTheLinkBetweenIslands) {
    load("islands.bin", "islands.gset");
    NavMeshAgent* agent = place(Vec3(-4, 0, 0));
    agent->move(Vec3(4, 0, 0));
    bool sawLink = false;
    OffMeshLinkInfo link;
    for (int i = 0; i < 400; ++i) {
        step(1);
        // Copies the link's data on first contact, because the agent leaves the link again before
        // the loop ends.
        if (agent->isOnOffMeshLink() && !sawLink) {
            sawLink = true;
            link = agent->getCurrentOffMeshLinkData();
        }
    }
    EXPECT_TRUE(sawLink);
    EXPECT_NEAR(link.startPosition.x, -1.5f, 0.01f);
    EXPECT_NEAR(link.endPosition.x, 1.5f, 0.01f);
    EXPECT_GT(agent->getOwner()->getPosition3D().x, 3.0f);
}

TEST_F(NavMeshAgentTest, ScriptCarriesTheNodeOverTheLink) {
    load("islands.bin", "islands.gset");
    NavMeshAgent* agent = place(Vec3(-4, 0, 0));
    agent->move(Vec3(4, 0, 0));
    // The guard ends the wait after 400 frames; the assertion below then reports that no link was
    // reached.
    int guard = 0;
    while (!agent->isOnOffMeshLink() && guard++ < 400) step(1);
    ASSERT_TRUE(agent->isOnOffMeshLink());
    // Turned off before the node is moved: otherwise the crowd would carry the agent over the link
    // itself, as in the test above. completeOffMeshLink later hands the walk back to the crowd.
    agent->setAutoTraverseOffMeshLink(false);
    const OffMeshLinkInfo link = agent->getCurrentOffMeshLinkData();
    EXPECT_NEAR(link.endPosition.x, 1.5f, 0.01f);
    agent->getOwner()->setPosition3D(link.endPosition);
    step(5);
    // The crowd does not move the node while the script carries it.
    EXPECT_EQ(agent->getOwner()->getPosition3D(), link.endPosition);
    agent->completeOffMeshLink();
    EXPECT_FALSE(agent->isOnOffMeshLink());
    step(300);
    EXPECT_NEAR(agent->getOwner()->getPosition3D().x, 4.0f, 0.3f);
}

TEST_F(NavMeshAgentTest, SlotsAreReusedAndDestroyingTheMeshDetaches) {
    load("floor_block.bin", "floor_block.gset");
    std::vector<NavMeshAgent*> agents;
    // A grid ten wide with steps of 0.2: agent 128 stands at x = -3.4, z = -2.6. The first 128
    // fill the slots, so the last gets none.
    for (int i = 0; i < 129; ++i) agents.push_back(place(Vec3(-5.0f + (i % 10) * 0.2f, 0, -5.0f + (i / 10) * 0.2f)));
    EXPECT_EQ(agents[128]->getAgentID(), -1);
    _mesh->removeNavMeshAgent(agents[5]);
    EXPECT_EQ(_mesh->getAgentSlots()[5], nullptr);
    // Entering again makes the agent look for a slot once more, and the only free one is 5.
    agents[128]->onEnter();
    EXPECT_EQ(_mesh->getAgentSlots()[5], agents[128]);
    // Never added: nothing happens.
    _mesh->removeNavMeshAgent(NavMeshAgent::create(NavAgentParams()));

    NavMeshAgent* kept = agents[0];
    // Keeps the agent alive when its node and the pool let go of it, so it can be asked after the
    // mesh is gone.
    kept->retain();
    _scene->setNavMesh(nullptr);  // the mesh goes with its last reference at the pool's drain
    _mesh = nullptr;
    _scene->removeAllChildren();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    EXPECT_EQ(kept->getAgentID(), -1);
    kept->syncToAgent();  // reaches no freed crowd
    kept->release();
}

TEST_F(NavMeshAgentTest, ObstacleIsReaddedOnlyWhenItsNodeMoves) {
    load("floor_block.bin", "floor_block.gset");
    Node* node = Node::create();
    node->setPosition3D(Vec3(3, 0, 3));
    _scene->addChild(node);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 2.0f);
    EXPECT_EQ(obstacle->getName(), "___NavMeshObstacleComponent___");
    node->addComponent(obstacle);
    obstacle->onEnter();
    const uint32_t first = obstacle->getObstacleRef();
    ASSERT_NE(first, 0xFFFFFFFFu);
    step(3);
    EXPECT_EQ(obstacle->getObstacleRef(), first);
    node->setPosition3D(Vec3(3.5f, 0, 3));
    step(1);
    const uint32_t second = obstacle->getObstacleRef();
    // A tile-cache obstacle cannot be moved, only removed and added again, and that yields a new
    // reference.
    EXPECT_NE(second, first);
    step(3);
    EXPECT_EQ(obstacle->getObstacleRef(), second);

    // Sync flag 2: the node follows the obstacle, and moving the node changes nothing.
    obstacle->setSyncFlag(2);
    node->setPosition3D(Vec3(-3, 0, -3));
    step(1);
    // The update puts the node back at the obstacle's 3.5 and drops the -3 just set.
    EXPECT_NEAR(node->getPosition3D().x, 3.5f, 1e-5f);
    EXPECT_EQ(obstacle->getObstacleRef(), second);
}

// A component taken off its node leaves the mesh: the agent is called and moved no more, the
// obstacle no longer cuts the mesh (it would follow no node, to the origin).
TEST_F(NavMeshAgentTest, ComponentsTakenOffTheirNodeLeaveTheMesh) {
    load("floor_block.bin", "floor_block.gset");
    NavMeshAgent* agent = place(Vec3(-4, 0, 0));
    int calls = 0;
    agent->move(Vec3(4, 0, 0), [&calls](NavMeshAgent*, float) { ++calls; });
    Node* walker = agent->getOwner();
    Node* post = Node::create();
    post->setPosition3D(Vec3(3, 0, 3));
    _scene->addChild(post);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 2.0f);
    post->addComponent(obstacle);
    obstacle->onEnter();
    ASSERT_NE(obstacle->getObstacleRef(), 0xFFFFFFFFu);
    step(3);
    // One call for each of the three steps; the count must still be 3 after the removal.
    ASSERT_EQ(calls, 3);

    // removeComponent drops the node's reference, and both objects are still asked afterwards.
    agent->retain();
    obstacle->retain();
    walker->removeComponent(agent);
    post->removeComponent(obstacle);
    // Checked before another step, so leaving has to happen in removeComponent itself, not at the
    // next update.
    EXPECT_EQ(agent->getAgentID(), -1);
    EXPECT_EQ(obstacle->getObstacleRef(), 0xFFFFFFFFu);
    const Vec3 stopped = walker->getPosition3D();
    step(5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(walker->getPosition3D(), stopped);
    for (NavMeshAgent* slot : _mesh->getAgentSlots()) EXPECT_NE(slot, agent);
    for (NavMeshObstacle* slot : _mesh->getObstacleSlots()) EXPECT_NE(slot, obstacle);
    agent->release();
    obstacle->release();
}

// A move callback that sets another runs to its end on its own copy: what it captured is
// still there after the new one took its place.
TEST_F(NavMeshAgentTest, AMoveCallbackThatSetsAnotherRunsToItsEnd) {
    load("floor_block.bin", "floor_block.gset");
    NavMeshAgent* agent = place(Vec3(-4, 0, 0));
    // Long enough to live outside the callback's small buffer, in memory the copy owns.
    const std::string label(64, 'x');
    std::vector<std::string> heard;
    int second = 0;
    // The inner move replaces the callback that is running, and label, captured by copy, is read
    // only after that. If the running function were destroyed by the replacement, label would be
    // gone.
    agent->move(Vec3(4, 0, 0), [agent, label, &heard, &second](NavMeshAgent*, float) {
        agent->move(Vec3(4, 0, 4), [&second](NavMeshAgent*, float) { ++second; });
        heard.push_back(label);
    });
    step(3);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], label);
    // Of the three steps, the first calls the old callback and the other two the new one.
    EXPECT_EQ(second, 2);
}

} // namespace
} // namespace testing
} // namespace tessera
