/*
 * Tests skeletal animation without a renderer: a fixture registers the "hero" data, the tests
 * create armatures from it, step them by hand, and read poses, event order and reference counts.
 * Playback tests drive the animation by play, gotoAndPause or repeated updates and compare
 * recorded event strings with the exact order of delivery. Others unload the registered data,
 * sometimes from inside a callback, to check who still holds it. The last two tests need no
 * armature and check how collider vertices follow a matrix and a changing contour.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSColliderDetector.h"

namespace {

// Gives each test a freshly registered hero and its own autorelease pool. Registry and pool are
// emptied after every test, so nothing a test unloads or adds carries over to the next.
class ArmatureTest : public ::testing::Test {
protected:
    void SetUp() override { armature_test::registerHero(); }
    void TearDown() override
    {
        // The order matters: clearing the pool lets autoreleased armatures go while the data
        // manager still exists. It also happens before the fixture's members are destroyed, when
        // _events, declared after _pool, would go first.
        _pool.clear();
        studio::ArmatureDataManager::destroyInstance();
    }

    // Records events as "START walk", "frame swing" in delivery order.
    void listen(studio::Armature* armature)
    {
        // Both callbacks capture the fixture and append to the same _events, so movement and frame
        // events keep their relative order. The armature must not raise events after the fixture
        // is gone.
        armature->getAnimation()->setMovementEventCallFunc(
            [this](studio::Armature*, studio::MovementEventType type, const std::string& name) {
                // The event type is used directly as an index, so the strings must stand in the
                // enum's numeric order; a type with a value above 2 would read past the table.
                static const char* kinds[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
                _events.push_back(std::string(kinds[type]) + " " + name);
            });
        armature->getAnimation()->setFrameEventCallFunc(
            [this](studio::Bone* bone, const std::string& name, int, int) {
                _events.push_back("frame " + name + " on " + bone->getName());
            });
    }

    // Advances in fixed steps of a sixtieth of a second, so that a count of steps gives the same
    // events on each run, whatever the real time.
    static void steps(studio::Armature* armature, int count)
    {
        for (int i = 0; i < count; ++i) armature->update(1.f / 60);
    }

    // Takes the objects the tests create with create(); tests that count references clear it early
    // so that its own references drop out of the count.
    tessera::AutoreleasePool _pool{"armature"};
    std::vector<std::string> _events;
};

TEST_F(ArmatureTest, BonesComposeBindPoseTweenAndParent)
{
    auto* armature = studio::Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    studio::Bone* body = armature->getBone("body");
    studio::Bone* arm = armature->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getParentBone(), body);
    ASSERT_EQ(armature->getTopBones().size(), 1);
    EXPECT_EQ(armature->getTopBones().at(0), body);
    EXPECT_EQ(body->getChildBones().at(0), arm);
    EXPECT_EQ(armature->getChildren().size(), 2); // every bone is a node child

    // Start pose: walk's frame 0 (x 0) plus the bind pose (x 5, scale x 2), in the body (x 10).
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->x, 15);
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->scaleX, 2);
    // Element 12 of the column-major matrix is the x translation: 10 from the body, 5 from the
    // bind pose and 0 from the tween make 15.
    EXPECT_FLOAT_EQ(arm->getNodeToArmatureTransform().m[12], 15);

    // The bone node's own transform joins in.
    arm->setPosition(tessera::Vec2(0, 3));
    arm->setTransformDirty(true);
    // A step of zero time moves the animation nowhere; it only recomputes the pose of the bone
    // marked dirty, so the y of 3 comes from the node's position alone.
    armature->update(0);
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->y, 3);
}

TEST_F(ArmatureTest, GotoAndPauseInterpolatesBetweenKeyFrames)
{
    auto* armature = studio::Armature::create("hero");
    listen(armature);
    armature->getAnimation()->play("walk");
    // play has already delivered its start and frame events by now; dropping them lets the check
    // below see only what the jumps raise.
    _events.clear();
    // The arm's x grows by 2 for each frame, so frame 7 gives 14. Tween data holds only the
    // animated part: the bind pose's 5 and the body's 10 are not in it.
    const struct {
        int frame;
        float x;
    } cases[] = {{0, 0}, {2, 4}, {5, 10}, {7, 14}};
    for (const auto& c : cases) {
        armature->getAnimation()->gotoAndPause(c.frame);
        EXPECT_NEAR(armature->getBone("arm")->getTweenData()->x, c.x, 1e-4) << c.frame;
    }
    EXPECT_TRUE(_events.empty()); // jumps raise no frame event
    EXPECT_FALSE(armature->getAnimation()->isPlaying());
    // Valid frames end at 9, so frame 10 is refused and the animation stays paused by the last
    // jump.
    armature->getAnimation()->gotoAndPlay(10); // the movement's duration: nothing
    EXPECT_FALSE(armature->getAnimation()->isPlaying());
}

TEST_F(ArmatureTest, LoopingMovementRaisesStartAtOnceThenLoopCompletes)
{
    auto* armature = studio::Armature::create("hero");
    listen(armature);
    armature->getAnimation()->play("walk");
    // durationTo 0: delivered inside play, after the frame event of frame 0 (frame events first).
    EXPECT_EQ(_events, (std::vector<std::string>{"frame swing on arm", "START walk"}));
    _events.clear();
    // Twelve steps carry the ten-frame movement past its end, leaving room for the frame event
    // that comes one update after the loop completes.
    steps(armature, 12);
    // The pass ends on the animation's count; the tween's search meets frame 0 again one
    // update later.
    const std::vector<std::string> expected{"frame mid on arm", "LOOP_COMPLETE walk", "frame swing on arm"};
    // Stops the test if fewer events came, since the next line takes the first three by iterator.
    // Later events are allowed and ignored.
    ASSERT_GE(_events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(_events.begin(), _events.begin() + 3), expected);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
}

TEST_F(ArmatureTest, OnceMovementCompletesAndListsPlayInOrder)
{
    auto* armature = studio::Armature::create("hero");
    listen(armature);
    armature->getAnimation()->play("jump");
    steps(armature, 10);
    EXPECT_EQ(_events, (std::vector<std::string>{"START jump", "COMPLETE jump"}));
    // A finished movement that does not loop leaves no current ID, yet the bone keeps its last
    // pose, here x 30.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
    EXPECT_NEAR(armature->getBone("arm")->getTweenData()->x, 30, 1e-4);

    _events.clear();
    // Without looping, the list stops after its last movement: twenty steps are enough for both
    // and must not start "jump" again.
    armature->getAnimation()->playWithNames({"jump", "pose"}, -1, false);
    steps(armature, 20);
    EXPECT_EQ(_events, (std::vector<std::string>{"START jump", "COMPLETE jump", "START pose", "COMPLETE pose"}));
}

TEST_F(ArmatureTest, StalledFramesAndBadIndexesChangeNothing)
{
    auto* armature = studio::Armature::create("hero");
    studio::ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    steps(armature, 3);
    const float x = armature->getBone("arm")->getTweenData()->x;
    armature->update(1.5f); // a stall: no advance
    EXPECT_EQ(armature->getBone("arm")->getTweenData()->x, x);

    // Indexes above the range, below it and inside a list are all tried while "walk" plays, and it
    // must still be the current movement afterwards.
    animation->playWithIndex(7);
    animation->playWithIndex(-1);
    animation->playWithIndexes({0, 9});
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    animation->playWithIndex(2); // "pose": one frame
    animation->gotoAndPlay(0);   // no division by zero: percent 0
    EXPECT_EQ(animation->getCurrentPercent(), 0.f);
    EXPECT_NEAR(armature->getBone("arm")->getTweenData()->x, 7, 1e-4);
}

TEST_F(ArmatureTest, SpeedScaleReachesTheTweens)
{
    auto* armature = studio::Armature::create("hero");
    armature->getAnimation()->play("walk");
    // The scale is set after play, so it has to be passed on to tweens that are already in use,
    // the parent bone's as well as the child's.
    armature->getAnimation()->setSpeedScale(2);
    EXPECT_EQ(armature->getBone("arm")->getTween()->getProcessScale(), 2.f);
    EXPECT_EQ(armature->getBone("body")->getTween()->getProcessScale(), 2.f);
}

TEST_F(ArmatureTest, BoneParentsChangeAndBonesLeave)
{
    auto* armature = studio::Armature::create("hero");
    studio::Bone* arm = armature->getBone("arm");
    // An empty parent name moves the bone to the top level. A bone is listed either among the top
    // bones or under its parent, and both lists must change together.
    armature->changeBoneParent(arm, "");
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getTopBones().contains(arm)); // still reached by updates
    EXPECT_TRUE(armature->getBone("body")->getChildBones().empty());
    armature->changeBoneParent(arm, "body");
    EXPECT_EQ(arm->getParentBone(), armature->getBone("body"));
    EXPECT_FALSE(armature->getTopBones().contains(arm));

    armature->removeBone(arm, true);
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_EQ(armature->getChildren().size(), 1);
    // Updating after the removal walks the remaining bones, which must no longer lead to the arm.
    steps(armature, 2);
}

// A frame handler unloads the file the armature came from: the armature holds its data, its
// animation and the movement played until it lets go of them, and plays on from them.
TEST_F(ArmatureTest, DataUnloadedByAHandlerStaysWithTheArmaturesUsingIt)
{
    auto* manager = studio::ArmatureDataManager::getInstance();
    studio::ArmatureData* data = manager->getArmatureData("hero");
    studio::MovementData* walk = manager->getAnimationData("hero")->getMovement("walk");
    studio::MovementBoneData* armFrames = walk->getMovementBoneData("arm");
    // The test's own references keep these three objects alive, so their counts can still be read
    // once the manager and the armature have let go.
    data->retain();
    walk->retain();
    armFrames->retain();
    auto* armature = studio::Armature::create("hero");
    armature->retain();
    // Drops the pool's references so that the counts below name only lasting holders. The armature
    // had to be retained first or it would go here too.
    _pool.clear();
    // The manager's, the armature's and this test's.
    EXPECT_EQ(data->getReferenceCount(), 3);
    armature->getAnimation()->setFrameEventCallFunc([&](studio::Bone*, const std::string& name, int, int) {
        _events.push_back(name);
        // The "swing" event is raised inside play, so the file is unloaded while that call is
        // still running. The second play raises it again, when the file is already gone.
        if (name == "swing") manager->removeArmatureFileInfo("hero.json");
    });
    armature->getAnimation()->play("walk");
    steps(armature, 3);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    // One less than before: the manager's reference is gone, the armature's and the test's remain.
    EXPECT_EQ(data->getReferenceCount(), 2);
    // The animation data (which the animation holds), the animation and this test.
    EXPECT_EQ(walk->getReferenceCount(), 3);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementData(), walk);
    // The movement's, the arm's tween's and this test's.
    EXPECT_EQ(armFrames->getReferenceCount(), 3);
    armature->getAnimation()->play("walk");
    // The first three steps ended before "mid"; the replay starts at frame 0 with a second
    // "swing", and eight steps pass "mid" without reaching the end of the ten frames.
    steps(armature, 8);
    EXPECT_EQ(_events, (std::vector<std::string>{"swing", "swing", "mid"}));
    EXPECT_EQ(armature->getArmatureData(), data);
    armature->release();
    _pool.clear();
    EXPECT_EQ(data->getReferenceCount(), 1);
    EXPECT_EQ(walk->getReferenceCount(), 1);
    // Still two, because the test keeps walk alive and walk holds its bone data; only the tween's
    // reference went with the armature.
    EXPECT_EQ(armFrames->getReferenceCount(), 2);
    data->release();
    walk->release();
    armFrames->release();
}

TEST_F(ArmatureTest, UnknownAndEmptyNamesGiveEmptyArmatures)
{
    auto* unknown = studio::Armature::create("ghost");
    ASSERT_NE(unknown, nullptr);
    // An unknown name still yields an armature, but under the default name and without bones, so a
    // null check does not reveal a misspelt name.
    EXPECT_EQ(unknown->getName(), "new_armature");
    EXPECT_TRUE(unknown->getBoneDic().empty());
    auto* fresh = studio::Armature::create();
    EXPECT_EQ(fresh->getName(), "new_armature");
    EXPECT_NE(studio::ArmatureDataManager::getInstance()->getArmatureData("new_armature"), nullptr);
    EXPECT_EQ(fresh->getContentSize().width, 0.f);
}

TEST_F(ArmatureTest, RegistryUnloadsAConfigurationAsAUnit)
{
    auto* manager = studio::ArmatureDataManager::getInstance();
    ASSERT_NE(manager->getConfigFileRecord("hero.json"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("hero.json")->armatures, std::vector<std::string>{"hero"});
    // One call with the configuration's file name must remove the armature data, the animation
    // data and the record that lists them.
    manager->removeArmatureFileInfo("hero.json");
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("hero.json"), nullptr);
}

TEST_F(ArmatureTest, CollidersFollowTheirTransformOnlyWhileActive)
{
    auto* square = studio::ContourData::create();
    for (const tessera::Vec2& v : {tessera::Vec2(0, 0), tessera::Vec2(4, 0), tessera::Vec2(4, 4), tessera::Vec2(0, 4)}) {
        square->addVertex(v);
    }
    auto* triangle = studio::ContourData::create();
    for (const tessera::Vec2& v : {tessera::Vec2(0, 0), tessera::Vec2(2, 0), tessera::Vec2(0, 2)}) triangle->addVertex(v);
    auto* detector = studio::ColliderDetector::create(nullptr);
    detector->addContourData(square);
    detector->addContourData(triangle);
    ASSERT_EQ(detector->getColliderBodyList().size(), 2);
    EXPECT_EQ(detector->getColliderBodyList().at(1)->getTransformedVertices().size(), 3u);
    // Before the first transform the list already has one entry per contour vertex, but they are
    // zero: the source vertex here is (4, 4).
    EXPECT_EQ(detector->getColliderBodyList().at(0)->getTransformedVertices()[2], tessera::Vec2(0, 0));

    tessera::Mat4 moved;
    // Elements 12 and 13 are the x and y translation, so the active detector turns vertex (4, 4)
    // into (14, 24).
    moved.m[12] = 10;
    moved.m[13] = 20;
    detector->updateTransform(moved); // inactive: unchanged
    EXPECT_EQ(detector->getColliderBodyList().at(0)->getTransformedVertices()[2], tessera::Vec2(0, 0));
    detector->setActive(true);
    detector->updateTransform(moved);
    EXPECT_EQ(detector->getColliderBodyList().at(0)->getTransformedVertices()[2], tessera::Vec2(14, 24));
}

// A contour is shared data: vertices a script adds after the detector took it are transformed
// too, and a contour cut short leaves no stale vertices behind.
TEST_F(ArmatureTest, CollidersFollowTheirContourAsItChanges)
{
    auto* contour = studio::ContourData::create();
    for (const tessera::Vec2& v : {tessera::Vec2(0, 0), tessera::Vec2(2, 0), tessera::Vec2(0, 2)}) contour->addVertex(v);
    auto* detector = studio::ColliderDetector::create(nullptr);
    detector->addContourData(contour);
    detector->setActive(true);
    // Added directly to the contour, without telling the detector, which has to notice the new
    // size at its next update. The total becomes 3 + 64 = 67.
    for (int i = 0; i < 64; ++i) contour->addVertex(tessera::Vec2(float(i), 1));
    tessera::Mat4 moved;
    moved.m[12] = 10;
    moved.m[13] = 20;
    detector->updateTransform(moved);
    const std::vector<tessera::Vec2>& grown = detector->getColliderBodyList().at(0)->getTransformedVertices();
    ASSERT_EQ(grown.size(), 67u);
    EXPECT_EQ(grown[2], tessera::Vec2(10, 22));
    // The last vertex added is (63, 1), at index 3 + 63 = 66; moved by (10, 20) it becomes (73,
    // 21).
    EXPECT_EQ(grown[66], tessera::Vec2(73, 21));

    // Shrinks the shared list behind the detector's back; only (0, 0) remains, so the next update
    // must give the single vertex (10, 20).
    contour->vertexList.resize(1);
    detector->updateTransform(moved);
    const std::vector<tessera::Vec2>& cut = detector->getColliderBodyList().at(0)->getTransformedVertices();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], tessera::Vec2(10, 20));
}

} // namespace
