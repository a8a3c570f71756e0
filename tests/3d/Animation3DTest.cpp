// Curves against the Python model, the animation cache, and the animation action: ranges,
// speed, quality, the cross-fade tables and key-frame events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Terrain3DTestSupport.h"
#include "tessera/3d/TSAnimate3D.h"
#include "tessera/3d/TSAnimation3D.h"
#include "tessera/3d/TSAttachNode.h"
#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/director/TSDirector.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"

namespace tessera {
namespace {

// Checks key-frame curves, the cache of loaded animations and the action that plays them on
// sprites and plain nodes. The curve tests work on raw key arrays, one of them fed with lines from
// a separate model, while the later tests load fixture files and begin with an emptied cache. Time
// reaches an action in two ways: a test calls startWithTarget and then update with a fraction of
// the duration, or play() hands the action to the director's action manager and step() advances it
// in seconds. The cache, the transition time and the tables of running and fading actions are
// shared between tests, so the fixture resets the first two on both sides or after each test.
std::vector<std::string> animationModelLines(const std::string& args) { return testing::terrainModelLines(args); }
// Each model line holds the component count, the mode, the key count, the key times, the key
// values, the query time and then the expected components or the word "none". The order of the
// reads below has to follow that layout.
TEST(AnimationCurveTest, EvaluationMatchesTheModelInEveryMode) {
    const auto lines = animationModelLines("curves");
    // Without a lower bound, empty output from the model would skip the loop and leave no
    // comparison made.
    ASSERT_GE(lines.size(), 300u);
    AutoreleasePool pool("curves");
    int interior = 0;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int n = 0, mode = 0, count = 0;
        in >> n >> mode >> count;
        // Values lie flat, key after key: 4 keys of a 3-component curve are 12 floats.
        std::vector<float> times(count), values(count * n);
        for (float& t : times) in >> t;
        for (float& v : values) in >> v;
        float time = 0;
        in >> time;
        // Read as text because it is either the word "none" or the first expected number; the
        // remaining components are therefore read from index 1 on.
        std::string first;
        in >> first;
        // The sentinel makes an untouched output recognisable: where the model says "none",
        // evaluate must leave all four floats at -77.
        float dst[4] = {-77, -77, -77, -77};
        if (n == 3) {
            AnimationCurve<3>::create(times.data(), values.data(), count)->evaluate(time, dst, EvaluateMode(mode));
        } else {
            AnimationCurve<4>::create(times.data(), values.data(), count)->evaluate(time, dst, EvaluateMode(mode));
        }
        SCOPED_TRACE(line);
        if (first == "none") {
            for (float v : dst) EXPECT_EQ(v, -77.0f);
            continue;
        }
        std::vector<float> expected{std::stof(first)};
        for (int k = 1; k < n; ++k) {
            float v;
            in >> v;
            expected.push_back(v);
        }
        // Counts the queries strictly between the first and last key. The check after the loop
        // wants more than 100 of them, so that the agreement does not rest on queries at or beyond
        // the end keys.
        if (time > times.front() && time < times.back()) ++interior;
        // Rotations may come back as the other sign of one rotation (the short arc), from an
        // approximating slerp.
        float same = 0, flipped = 0;
        for (int k = 0; k < n; ++k) {
            same = std::max(same, std::fabs(dst[k] - expected[k]));
            flipped = std::max(flipped, std::fabs(dst[k] + expected[k]));
        }
        // Mode 2 accepts the closer of the two signs within 2e-3; the other modes must match
        // component by component within 1e-5.
        EXPECT_LT(mode == 2 ? std::min(same, flipped) : same, mode == 2 ? 2e-3f : 1e-5f);
    }
    EXPECT_GT(interior, 100);
}

// With times 0.6, 0.2, 0.9 a search that relies on ascending keys has no valid interval to find.
// Only the upper bound of the result is checked: 2, the index of the last key.
TEST(AnimationCurveTest, KeysOutOfOrderFindNoIntervalAndNoOutsideRead) {
    AutoreleasePool pool("curves");
    const float times[3] = {0.6f, 0.2f, 0.9f};
    const float values[9] = {0, 1, 0, 5, 1, 0, 9, 1, 0};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 3);
    // Below every interval, in a gap, and above: never an index past the last interval.
    for (float t : {0.1f, 0.3f, 0.7f, 0.95f}) EXPECT_LE(curve->findKeyIndex(t), 2u) << t;
    EXPECT_FALSE(AnimationCurve<3>::keyTimesUsable(times, 3));
    // NaN compares false with everything, so a check that only looks for a later key smaller than
    // its predecessor would let it through.
    const float nan[2] = {0.0f, std::nanf("")};
    EXPECT_FALSE(AnimationCurve<3>::keyTimesUsable(nan, 2));
}

// Curves are judged one by one: a bad translation curve is dropped while the rotation curve of the
// same bone stays, and init still succeeds.
TEST(Animation3DTest, CurvesWithKeysOutOfOrderAreLeftOut) {
    RawAnimationData data;
    data.length = 1.0f;
    data.translationKeys["arm"] = {Vec3KeyFrame(0.6f, Vec3(0, 1, 0)), Vec3KeyFrame(0.2f, Vec3(5, 1, 0))};
    data.rotationKeys["arm"] = {QuaternionKeyFrame(0.0f, Quaternion(0, 0, 0, 1)),
                                QuaternionKeyFrame(1.0f, Quaternion(0, 0, 0, 1))};
    // A single key cannot be out of order, but its NaN time still disqualifies it. The bone keeps
    // its entry even though its only curve is gone, so callers must check the curve pointers and
    // not just the entry.
    data.scaleKeys["leg"] = {Vec3KeyFrame(std::nanf(""), Vec3(1, 1, 1))};
    Animation3D animation;
    EXPECT_TRUE(animation.init(data));
    Animation3D::Curve* arm = animation.getBoneCurveByName("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->translateCurve, nullptr);
    EXPECT_NE(arm->rotCurve, nullptr);
    ASSERT_NE(animation.getBoneCurveByName("leg"), nullptr);
    EXPECT_EQ(animation.getBoneCurveByName("leg")->scaleCurve, nullptr);
    EXPECT_EQ(Animation3D().getDuration(), 0.0f);
}

class Animation3DFileTest : public testing::Sprite3DFrame {
protected:
    void SetUp() override {
        Sprite3DFrame::SetUp();
        // Emptied before the test as well as after it, because the cache count and pointer
        // identity checked below would be upset by entries left from elsewhere.
        Animation3DCache::getInstance()->removeAllAnimations();
    }
    void TearDown() override {
        Animation3DCache::getInstance()->removeAllAnimations();
        // The transition time is static and one test sets it to 0. The cross-fade numbers depend
        // on 0.1 s, so it is put back here.
        Animate3D::setTransitionTime(0.1f);
        Sprite3DFrame::TearDown();
    }
    // Advances the action manager alone, by dt seconds; no frame is drawn and no node is visited.
    void step(float dt) { Director::getInstance()->getActionManager()->update(dt); }
    // Actions of a node outside a running scene start paused.
    void play(Node* target, Animate3D* action) {
        target->runAction(action);
        Director::getInstance()->getActionManager()->resumeTarget(target);
    }
};

// A load without a name and a load of "spin" must both succeed in each listed format. An unknown
// name gives null and does not fall back to another animation of the file.
TEST_F(Animation3DFileTest, TheNameSelectsTheAnimationInEveryFileForm) {
    for (const char* file : {"base.c3t", "base_v0_1.c3b", "base_v0_2.c3b", "base_v0_3.c3b", "base_v0_3.c3t",
                             "base_v0_5.c3b", "base_v0_6.c3b", "base_v0_7.c3b"}) {
        SCOPED_TRACE(file);
        Animation3D* first = Animation3D::create(file);
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ(first->getDuration(), 2.0f);
        ASSERT_NE(first->getBoneCurveByName("cube"), nullptr);
        Animation3D* named = Animation3D::create(file, "spin");
        ASSERT_NE(named, nullptr);
        EXPECT_NE(named->getBoneCurveByName("cube")->translateCurve, nullptr);
        EXPECT_EQ(Animation3D::create(file, "nothing"), nullptr);
    }
    Animation3D* lift = Animation3D::create("walk.c3t", "lift");
    ASSERT_NE(lift, nullptr);
    EXPECT_FLOAT_EQ(lift->getDuration(), 2.0f);
    EXPECT_EQ(Animation3D::create("missing.c3t"), nullptr);
}

// Sharing is checked by pointer: the relative and the absolute path of one file lead to the same
// object. Four loads of two names therefore leave a count of 2.
TEST_F(Animation3DFileTest, TheCacheSharesByFullPathUntilEmptied) {
    Animation3D* wave = Animation3D::create("walk.c3t", "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(Animation3D::create("walk.c3t", "wave"), wave);
    EXPECT_EQ(Animation3D::create(std::string(TESSERA_TEST_FIXTURES) + "/walk.c3t", "wave"), wave);
    EXPECT_NE(Animation3D::create("walk.c3t", "lift"), wave);
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimationCount(), 2u);

    // A running action keeps its animation alive through the purge; the file is read again.
    Animate3D* action = Animate3D::create(wave);
    // A reference of the test's own, given back at the end, so that the action lasts through the
    // purge whatever that releases.
    action->retain();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimationCount(), 0u);
    Animation3D* again = Animation3D::create("walk.c3t", "wave");
    ASSERT_NE(again, nullptr);
    // The pointer comparison means something only because the action still holds the old
    // animation, so its address cannot have been reused for the new one.
    EXPECT_NE(again, wave);
    EXPECT_FLOAT_EQ(action->getAnimation()->getDuration(), 1.0f);
    action->release();
}

TEST_F(Animation3DFileTest, NoAnimationGivesNoAction) {
    EXPECT_EQ(Animate3D::create(nullptr), nullptr);
    EXPECT_EQ(Animate3D::create(nullptr, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(Animate3D::createWithFrames(nullptr, 0, 10), nullptr);
}

TEST_F(Animation3DFileTest, RangesSpeedWeightAndQuality) {
    Animation3D* lift = Animation3D::create("walk.c3t", "lift");
    ASSERT_NE(lift, nullptr);
    Animate3D* whole = Animate3D::create(lift);
    EXPECT_FLOAT_EQ(whole->getDuration(), 2.0f);
    EXPECT_EQ(whole->getQuality(), Animate3DQuality::QUALITY_LOW);  // the configuration's
    // Past the end: only the rest of the animation plays.
    Animate3D* tail = Animate3D::create(lift, 1.5f, 10.0f);
    // 10 s are asked for from 1.5 s on, but the animation ends at 2 s: 2.0 - 1.5 = 0.5.
    EXPECT_FLOAT_EQ(tail->getDuration(), 0.5f);
    // Frames 3 to 15 are 12 frames, and 12 / 30 per second gives 0.4 s.
    Animate3D* frames = Animate3D::createWithFrames(lift, 3, 15, 30.0f);
    EXPECT_FLOAT_EQ(frames->getDuration(), 0.4f);
    // The sign of the speed is the direction and its magnitude divides the duration: 0.4 / 2 = 0.2
    // s. The origin interval keeps the 0.4 s of speed 1.
    frames->setSpeed(-2.0f);
    EXPECT_FLOAT_EQ(frames->getSpeed(), -2.0f);
    EXPECT_FLOAT_EQ(frames->getDuration(), 0.2f);
    EXPECT_FLOAT_EQ(frames->getOriginInterval(), 0.4f);
    // A negative weight is stored as its magnitude.
    frames->setWeight(-0.5f);
    EXPECT_FLOAT_EQ(frames->getWeight(), 0.5f);
    // Reversing negates the speed, from -2 to 2, and leaves the duration alone.
    Animate3D* reversed = frames->reverse();
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 0.2f);
}

// The additional transform of a named child, read back through its parent transform.
Vec3 animationNodeOffset(Node* node) {
    // Elements 12 to 14 of the column-major matrix are the translation.
    const Mat4& m = node->getNodeToParentTransform();
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

TEST_F(Animation3DFileTest, NamedNodesOfAPlainTargetFollowTheCurvesInTheQualityMode) {
    Animation3D* lift = Animation3D::create("walk.c3t", "lift");
    // A plain node has no skeleton, so the curve named "arm" can only bind to the child of that
    // name.
    Node* holder = Node::create();
    Node* arm = Node::create();
    arm->setName("arm");
    holder->addChild(arm);
    Animate3D* action = Animate3D::create(lift);
    action->setQuality(Animate3DQuality::QUALITY_HIGH);
    action->startWithTarget(holder);
    EXPECT_EQ(action->getNodeBindingCount(), 1u);
    action->update(0.125f);  // curve time 0.125: a quarter of the way to the 0.5 key, y from 1 to 3
    EXPECT_NEAR(animationNodeOffset(arm).y, 1.5f, 1e-5f);
    // A quality set between two updates applies from the next update on, without a restart: high
    // interpolates, low takes a key's value as it is.
    action->setQuality(Animate3DQuality::QUALITY_LOW);
    action->update(0.125f);
    EXPECT_NEAR(animationNodeOffset(arm).y, 1.0f, 1e-5f);  // nearest: the earlier key
    action->setSpeed(-1.0f);
    action->setQuality(Animate3DQuality::QUALITY_HIGH);
    action->update(0.25f);  // backwards: curve time 0.75, y half way back from 3 to 1
    EXPECT_NEAR(animationNodeOffset(arm).y, 2.0f, 1e-5f);
    action->stop();
}

TEST_F(Animation3DFileTest, ASpriteBindsANamedChildWhereItsSkeletonLacksTheBone) {
    Sprite3D* plain = Sprite3D::create("base.c3t");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->getSkeleton(), nullptr);
    Node* named = Node::create();
    named->setName("arm");
    plain->addChild(named);
    // The "wave" animation moves "arm", which the skeleton of base.c3t does not have; the search
    // then goes on to child nodes by name.
    Animate3D* action = Animate3D::create(Animation3D::create("walk.c3t", "wave"));
    action->startWithTarget(plain);
    EXPECT_EQ(action->getBoneBindingCount(), 0u);
    EXPECT_EQ(action->getNodeBindingCount(), 1u);
    // Started again on the target it holds: the bindings stay.
    plain->removeChild(named);
    // The child is removed first so that a fresh search would find nothing and give 0. The count
    // of 1 shows that a restart on the same target does not search again.
    action->startWithTarget(plain);
    EXPECT_EQ(action->getNodeBindingCount(), 1u);
    action->stop();
}

TEST_F(Animation3DFileTest, CrossFadeHandsOverThroughTheTablesAndTheFaderStopsItself) {
    Sprite3D* sprite = Sprite3D::create("walk.c3t");
    ASSERT_NE(sprite, nullptr);
    Bone3D* arm = sprite->getSkeleton()->getBoneByName("arm");
    ASSERT_NE(arm, nullptr);
    Animate3D* wave = Animate3D::create(Animation3D::create("walk.c3t", "wave"));
    wave->setQuality(Animate3DQuality::QUALITY_HIGH);
    play(sprite, wave);
    // The first step of an action only starts its clock, so a zero step comes before the one that
    // moves time.
    step(0.0f);
    step(0.25f);
    EXPECT_EQ(Animate3D::getRunningAction(sprite), wave);
    EXPECT_EQ(wave->getBoneBindingCount(), 1u);

    Animate3D* lift = Animate3D::create(Animation3D::create("walk.c3t", "lift"));
    // Starting a second action on the sprite enters both into the fade tables at once. The weights
    // have not moved yet, and the old action is still listed as the running one.
    play(sprite, lift);
    EXPECT_EQ(Animate3D::getFadeInAction(sprite), lift);
    EXPECT_EQ(Animate3D::getFadeOutAction(sprite), wave);
    EXPECT_EQ(Animate3D::getRunningAction(sprite), wave);
    EXPECT_FLOAT_EQ(lift->getWeight(), 0.0f);
    EXPECT_FLOAT_EQ(wave->getWeight(), 1.0f);

    // Accumulation starts once an update has seen a time above 0: the fader's first update
    // after the hand-over, the newcomer's second (its first step drops the delta).
    step(0.02f);
    EXPECT_FLOAT_EQ(wave->getWeight(), 1.0f);
    EXPECT_FLOAT_EQ(lift->getWeight(), 0.0f);
    step(0.02f);
    // One step of 0.02 s has been counted out of a transition of 0.1 s: 1 - 0.02 / 0.1 = 0.8.
    EXPECT_NEAR(wave->getWeight(), 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(lift->getWeight(), 0.0f);
    step(0.05f);
    // The fader has now counted 0.07 s, leaving 0.3. The newcomer has counted only this step, 0.05
    // / 0.1 = 0.5, so the two weights need not add up to 1.
    EXPECT_NEAR(wave->getWeight(), 0.3f, 1e-4f);
    EXPECT_NEAR(lift->getWeight(), 0.5f, 1e-4f);
    // Both posted to the bone, each with its weight.
    ASSERT_EQ(arm->getBlendStates().size(), 2u);

    // An extra reference for the step in which the manager drops the action.
    wave->retain();
    step(0.04f);  // the fader's 0.1 s are over: it stops itself inside the manager's step
    EXPECT_EQ(Animate3D::getFadeOutAction(sprite), nullptr);
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(sprite), 1);
    // The newcomer lags by one step: 0.05 + 0.04 = 0.09 s is still short of 0.1, so it remains in
    // the fade-in table.
    EXPECT_EQ(Animate3D::getFadeInAction(sprite), lift);
    wave->release();
    // Brings the newcomer to 0.11 s, past the transition, and it moves from the fade-in table to
    // the running one at full weight.
    step(0.02f);
    EXPECT_EQ(Animate3D::getRunningAction(sprite), lift);
    EXPECT_EQ(Animate3D::getFadeInAction(sprite), nullptr);
    EXPECT_FLOAT_EQ(lift->getWeight(), 1.0f);
    sprite->stopAllActions();
}

TEST_F(Animation3DFileTest, WithoutTransitionTimeBothRunAtFullWeight) {
    Animate3D::setTransitionTime(-1.0f);  // ignored
    EXPECT_FLOAT_EQ(Animate3D::getTransitionTime(), 0.1f);
    Animate3D::setTransitionTime(0.0f);
    Sprite3D* sprite = Sprite3D::create("walk.c3t");
    Animate3D* wave = Animate3D::create(Animation3D::create("walk.c3t", "wave"));
    Animate3D* lift = Animate3D::create(Animation3D::create("walk.c3t", "lift"));
    play(sprite, wave);
    play(sprite, lift);
    // With a transition of 0 there is no hand-over phase: the second action takes the running
    // entry as soon as it starts, yet the first is not stopped and both go on posting to the bone.
    EXPECT_EQ(Animate3D::getRunningAction(sprite), lift);
    step(0.0f);
    step(0.1f);
    EXPECT_FLOAT_EQ(wave->getWeight(), 1.0f);
    EXPECT_FLOAT_EQ(lift->getWeight(), 1.0f);
    EXPECT_EQ(sprite->getSkeleton()->getBoneByName("arm")->getBlendStates().size(), 2u);
    sprite->stopAllActions();
}

TEST_F(Animation3DFileTest, AnAttachedNodeFollowsTheAnimatedBone) {
    Sprite3D* sprite = Sprite3D::create("walk.c3t");
    AttachNode* hand = sprite->getAttachNode("arm");
    ASSERT_NE(hand, nullptr);
    Animate3D* wave = Animate3D::create(Animation3D::create("walk.c3t", "wave"));
    wave->setQuality(Animate3DQuality::QUALITY_HIGH);
    play(sprite, wave);
    step(0.0f);
    step(0.5f);  // x half way from 0 to 1
    // No frame is drawn here, so the bone matrices are brought up to date by hand before the
    // attached node's world transform is read.
    sprite->getSkeleton()->updateBoneMatrix();
    const Mat4 world = hand->getNodeToWorldTransform();
    EXPECT_NEAR(world.m[12], 0.5f, 1e-4f);
    EXPECT_NEAR(world.m[13], 1.0f, 1e-4f);
    sprite->stopAllActions();
}

// The two lists run in parallel: entry i of each comes from the same event.
struct AnimationEventLog {
    std::vector<int> frames;
    std::vector<std::string> names;
};

// Logs the key-frame events of one action. A test must get its action from withFrames, which also
// sets the target that the listener compares each event with.
class Animate3DEventTest : public Animation3DFileTest {
protected:
    void SetUp() override {
        Animation3DFileTest::SetUp();
        _listener = EventListenerCustom::create(Animate3D::DISPLAYED_NOTIFICATION, [this](EventCustom* event) {
            auto* info = static_cast<Animate3D::KeyFrameEventInfo*>(event->getUserData());
            _log.frames.push_back(info->frame);
            _log.names.push_back(info->userInfo->at("name").asString());
            EXPECT_EQ(info->target, _target);
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    void TearDown() override {
        // The listener's callback captures this fixture, so it has to leave the shared dispatcher
        // before the fixture is destroyed.
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        Animation3DFileTest::TearDown();
    }
    Animate3D* withFrames(Node* target) {
        _target = target;
        // "wave" lasts 1 s: 30 frames at 30 per second.
        Animate3D* action = Animate3D::create(Animation3D::create("walk.c3t", "wave"));
        // Each name repeats its frame number, so a log entry shows whether the right user info
        // travelled with the frame. Frame 30 sits exactly on the end, 30 / 30 = 1 s.
        for (int frame : {0, 10, 20, 30}) action->setKeyFrameUserInfo(frame, {{"name", Value("f" + std::to_string(frame))}});
        return action;
    }
    EventListenerCustom* _listener = nullptr;
    Node* _target = nullptr;
    AnimationEventLog _log;
};

TEST_F(Animate3DEventTest, ForwardFramesComeAscendingAndTheEndIsOpen) {
    Sprite3D* sprite = Sprite3D::create("walk.c3t");
    Animate3D* action = withFrames(sprite);
    action->startWithTarget(sprite);
    action->update(0.0f);
    EXPECT_TRUE(_log.frames.empty());  // nothing passed yet
    // Frame 0 is reported only once time has moved beyond it, not by the update at 0.
    action->update(0.01f);
    EXPECT_EQ(_log.frames, std::vector<int>({0}));
    // The step from 0.01 to 1.0 crosses 10 / 30 = 0.33 and 20 / 30 = 0.67.
    action->update(1.0f);  // 10 and 20 in one step; 30 is the end of the range
    EXPECT_EQ(_log.frames, std::vector<int>({0, 10, 20}));
    EXPECT_EQ(_log.names, std::vector<std::string>({"f0", "f10", "f20"}));
    action->stop();
}

TEST_F(Animate3DEventTest, BackwardFramesComeDescending) {
    Sprite3D* sprite = Sprite3D::create("walk.c3t");
    Animate3D* action = withFrames(sprite);
    action->setSpeed(-1.0f);
    action->startWithTarget(sprite);
    action->update(0.0f);
    // Backwards, 0.9 is curve time 0.1, which is frame 3; frames 20 and 10 are crossed on the way.
    // Frame 30, where the run begins, is not reported.
    action->update(0.9f);  // from frame 30 back to frame 3
    EXPECT_EQ(_log.frames, std::vector<int>({20, 10}));
    // Reaching the start does report frame 0. The open end thus belongs to the range and not to
    // the direction: 30 stays silent both ways, 0 is reported both ways.
    action->update(1.0f);
    EXPECT_EQ(_log.frames, std::vector<int>({20, 10, 0}));
    action->stop();
}

TEST_F(Animate3DEventTest, NoEventsWithoutQualityOrWeight) {
    Sprite3D* sprite = Sprite3D::create("walk.c3t");
    Animate3D* action = withFrames(sprite);
    // Without quality the action reports nothing, although frames 0, 10 and 20 all lie inside the
    // step to 0.9.
    action->setQuality(Animate3DQuality::QUALITY_NONE);
    action->startWithTarget(sprite);
    action->update(0.0f);
    action->update(0.9f);
    action->setQuality(Animate3DQuality::QUALITY_HIGH);
    action->setWeight(0.0f);
    action->update(0.95f);
    EXPECT_TRUE(_log.frames.empty());
    action->stop();
}

} // namespace
} // namespace tessera
