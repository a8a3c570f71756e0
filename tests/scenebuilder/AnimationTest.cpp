// Timelines of legacy scenes: running a sequence (first frames, base values, tweens, segments,
// easing, completion and chaining), callback channels, and the timeline's own actions.

#include <gtest/gtest.h>

#include "ScenebuilderTestSupport.h"
#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/editor-support/scenebuilder/TSBActions.h"
#include "tessera/editor-support/scenebuilder/TSBNodeLoaders.h"
#include "tessera/editor-support/scenebuilder/TSBRelativePositioning.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/platform/host/TSHostAL.h"

namespace tessera {
namespace testing {
namespace {

using namespace scenebuilder;

// A document root that resolves keyframe callbacks and hears completions.
class AnimationTestRoot : public Node, public TSBSelectorResolver, public TSBAnimationManagerDelegate {
public:
    static AnimationTestRoot* create() {
        auto* node = new AnimationTestRoot();
        node->init();
        return autoreleased(node);
    }
    TSBMenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    TSBControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    // Knows a single name and gives null for others, so a call counted by the owner cannot have
    // been resolved here.
    TSBCallFuncHandler resolveCallFuncSelector(Ref*, const char* name) override {
        return std::string(name) == "onHalf" ? static_cast<TSBCallFuncHandler>(&AnimationTestRoot::onHalf) : nullptr;
    }
    // Stores whether the sender was this very node, as "onHalf@1" or "onHalf@0".
    void onHalf(Node* sender) { events.push_back("onHalf@" + std::to_string(sender == this)); }
    // Reads the running sequence at the moment of the call, which is how a test can tell whether
    // chaining came before the notification. It needs the manager pointer, so that has to be set
    // before a sequence can end.
    void sequenceCompleted(const char* name) override {
        const char* running = manager->getRunningSequenceName();
        events.push_back(std::string("completed ") + name + " running " + (running != nullptr ? running : "-"));
    }
    // Callbacks and completions share this list in order of arrival, so a test interested in one
    // kind has to allow for the other.
    std::vector<std::string> events;
    TSBAnimationManager* manager = nullptr;
};

// Registered under "TSNode" so that the document's root is built as the test's own class, which
// can then resolve callbacks.
class AnimationTestRootLoader : public NodeLoader {
public:
    static AnimationTestRootLoader* create() { return autoreleased(new AnimationTestRootLoader()); }
protected:
    Node* newNode(Node*, TSBReader*) override { return AnimationTestRoot::create(); }
};

// Stands in as the second place where callbacks resolve. It only counts its calls, which is enough
// because the test checks when the count changes.
class AnimationTestOwner : public Ref, public TSBSelectorResolver {
public:
    TSBMenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    TSBControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    TSBCallFuncHandler resolveCallFuncSelector(Ref*, const char* name) override {
        return std::string(name) == "onOwner" ? static_cast<TSBCallFuncHandler>(&AnimationTestOwner::onOwner)
                                              : nullptr;
    }
    void onOwner(Node*) { ++calls; }
    int calls = 0;
};

// Tests call loadTimeline() themselves instead of getting it from SetUp(), since some load another
// document or none at all. For those, root, manager and mover stay null.
class AnimationTest : public ScenebuilderTest {
protected:
    void loadTimeline() {
        NodeLoaderLibrary* library = NodeLoaderLibrary::library();
        // Registered before the defaults, and the cast below would give null if those replaced it
        // with the ordinary node loader.
        library->registerLoader("TSNode", AnimationTestRootLoader::create());
        library->registerDefaultLoaders();
        _reader = autoreleased(new TSBReader(library));
        root = dynamic_cast<AnimationTestRoot*>(load("timeline.tsbi", &owner, Size(100, 100)));
        ASSERT_NE(nullptr, root);
        enter(root);
        manager = reader()->getAnimationManager();
        // Goes before setDelegate(), because the root reads this pointer whenever it hears a
        // completion.
        root->manager = manager;
        manager->setDelegate(root);
        mover = dynamic_cast<Sprite*>(root->getChildren().at(0));
        ASSERT_NE(nullptr, mover);
    }
    void TearDown() override {
        // The manager keeps a reference to its delegate, here the root, so this lets the root go
        // before the base class takes the scene down. The pointer is null in tests that did not
        // load the timeline.
        if (manager != nullptr) manager->setDelegate(nullptr);
        ScenebuilderTest::TearDown();
    }
    // Steps the actions by no time at all. The values of the first frame can then be checked by
    // themselves, and the amounts given to advance() count from the start of the run.
    static void firstFrame() { Director::getInstance()->getActionManager()->update(0); }

    AnimationTestOwner owner;
    AnimationTestRoot* root = nullptr;
    TSBAnimationManager* manager = nullptr;
    Sprite* mover = nullptr;
};

TEST_F(AnimationTest, TheReaderFillsTheManager) {
    loadTimeline();
    EXPECT_EQ(2, manager->getSequences().size());
    EXPECT_EQ(1, manager->getSequenceId("loop"));
    // An unknown name gives -1, because 0 is a real id: that of "intro".
    EXPECT_EQ(-1, manager->getSequenceId("nope"));
    EXPECT_FLOAT_EQ(2, manager->getSequenceDuration("intro"));
    EXPECT_FLOAT_EQ(0, manager->getSequenceDuration("nope"));
    TSBSequence* intro = manager->findSequence(0);
    ASSERT_NE(nullptr, intro);
    // The id of "loop", the sequence that starts when "intro" ends.
    EXPECT_EQ(1, intro->getChainedSequenceId());
    ASSERT_NE(nullptr, intro->getSoundChannel());
    // The entries follow the argument order of TSBSoundEffect::create(): file first, then pitch at
    // index 1 and gain at index 3.
    const ValueVector& sound = intro->getSoundChannel()->getKeyframes().at(0)->getValue().asValueVector();
    EXPECT_EQ("beep.wav", sound[0].asString());
    EXPECT_FLOAT_EQ(1.5f, sound[1].asFloat());
    EXPECT_FLOAT_EQ(0.75f, sound[3].asFloat());
    EXPECT_TRUE(manager->getKeyframeCallbacks().empty()) << "keys are kept for script-controlled files only";
    // Base values of the animated properties, raw as stored.
    const ValueVector& position = manager->getBaseValue(mover, "position").asValueVector();
    ASSERT_EQ(3u, position.size());
    EXPECT_FLOAT_EQ(50, position[0].asFloat());
    EXPECT_EQ(0, position[2].asInt());
    const ValueVector& scale = manager->getBaseValue(mover, "scale").asValueVector();
    EXPECT_FLOAT_EQ(0.25f, scale[0].asFloat());
    EXPECT_EQ(1, scale[2].asInt());
    EXPECT_EQ(200, manager->getBaseValue(mover, "opacity").asInt());
    // A property without a track yields a null value instead of its current setting, so callers
    // have to test for null before converting it.
    EXPECT_TRUE(manager->getBaseValue(mover, "tag").isNull()) << "only animated properties";
}

TEST_F(AnimationTest, ARunAppliesFirstFramesAndPlaysSegments) {
    loadTimeline();
    manager->runAnimationsForSequenceNamed("intro");
    firstFrame();
    EXPECT_EQ(Vec2(0, 0), mover->getPosition());
    EXPECT_FLOAT_EQ(350, mover->getRotation());
    EXPECT_TRUE(mover->isVisible());
    EXPECT_EQ(55, mover->getOpacity()) << "an instant segment shows its end value from the first frame";
    // The sequence has no scale track of its own, so starting it has to put the stored 0.25 in
    // place.
    EXPECT_FLOAT_EQ(0.25f, mover->getScaleX()) << "the base value of a property this sequence does not animate";
    EXPECT_STREQ("intro", manager->getRunningSequenceName());

    advance(0.5f);
    // Half way through a segment that moves x from 0 to 10 in one second.
    EXPECT_NEAR(5, mover->getPosition().x, 1e-3);
    EXPECT_NEAR(10, mover->getPosition().y, 1e-3);
    advance(0.5f);
    // From 350 to 10 the full difference, backwards through 180 at half time.
    EXPECT_NEAR(180, mover->getRotation(), 1e-2);
    // The total is now 1.49 seconds, just short of the visibility keyframe at 1.5; the next step
    // lands on 1.51. The steps stay clear of the boundary itself so that rounding cannot decide
    // the result.
    advance(0.49f);
    EXPECT_TRUE(mover->isVisible());
    advance(0.02f);
    EXPECT_FALSE(mover->isVisible()) << "hidden at the keyframe's time, whatever the easing names";
    EXPECT_EQ(55, mover->getOpacity());
}

TEST_F(AnimationTest, CompletionChainsBeforeTheDelegateHearsAndLoops) {
    loadTimeline();
    manager->runAnimationsForSequenceNamed("intro");
    firstFrame();
    // One frame more than the two-second duration, so that rounding in the summed steps cannot
    // leave the sequence just short of its end.
    advance(2.0f + 1.0f / 60);
    EXPECT_EQ("intro", manager->getLastCompletedSequenceName());
    EXPECT_STREQ("loop", manager->getRunningSequenceName());
    ASSERT_FALSE(root->events.empty());
    // The last entry is compared and not the first, since the onHalf callback has already written
    // to the list. The text itself shows the order: "loop" was running before the delegate heard
    // that "intro" had ended.
    EXPECT_EQ("completed intro running loop", root->events.back());
    // "loop" chains to itself.
    advance(1.0f + 2.0f / 60);
    // The running name is "loop" before and after the restart, so only the completed name proves
    // that a pass has ended.
    EXPECT_EQ("loop", manager->getLastCompletedSequenceName());
    EXPECT_STREQ("loop", manager->getRunningSequenceName());
}

// A delegate only the manager holds, that lets go of itself when it hears the end.
class LeavingDelegate : public Ref, public TSBAnimationManagerDelegate {
public:
    // The list belongs to the test and has to outlive this object, whose destructor still writes
    // to it.
    LeavingDelegate(TSBAnimationManager* manager, std::vector<std::string>* heard) : _manager(manager), _heard(heard) {}
    ~LeavingDelegate() override { _heard->push_back("freed"); }
    void sequenceCompleted(const char* name) override {
        // Gives up the manager's reference, the last one the test left in place. The next line
        // still uses a member, so the manager must keep the delegate alive until this method
        // returns.
        _manager->setDelegate(nullptr);
        _heard->push_back(std::string("completed ") + name);
    }

private:
    TSBAnimationManager* _manager;
    std::vector<std::string>* _heard;
};

TEST_F(AnimationTest, ADelegateLettingGoOfItselfFinishesHearingTheEnd) {
    loadTimeline();
    std::vector<std::string> heard;
    auto* delegate = new LeavingDelegate(manager, &heard);
    manager->setDelegate(delegate);
    // From here the manager's reference alone keeps the delegate alive, which is what makes the
    // release inside the callback matter.
    delegate->release();
    manager->runAnimationsForSequenceNamed("intro");
    firstFrame();
    advance(2.0f + 1.0f / 60);
    // The order is the point of the test: "freed" ahead of "completed intro" would mean that the
    // object was destroyed while its method was still running.
    EXPECT_EQ(heard, (std::vector<std::string>{"completed intro", "freed"}));
    EXPECT_EQ(manager->getDelegate(), nullptr);
    EXPECT_STREQ("loop", manager->getRunningSequenceName());
}

TEST_F(AnimationTest, CallbackChannelsResolveOnTheRootAndTheOwner) {
    loadTimeline();
    manager->runAnimationsForSequenceNamed("intro");
    firstFrame();
    // The steps put the clock at 0.45 and then 0.55 seconds, on either side of the root's callback
    // at half a second.
    advance(0.45f);
    EXPECT_TRUE(root->events.empty());
    advance(0.1f);
    ASSERT_EQ(1u, root->events.size());
    EXPECT_EQ("onHalf@1", root->events[0]) << "called with the root node as sender";
    EXPECT_EQ(0, owner.calls);
    // Now at 1.55 seconds, past the owner's callback, which had not yet fired at 0.55.
    advance(1.0f);
    EXPECT_EQ(1, owner.calls);
}

TEST_F(AnimationTest, ATweenTakesUnanimatedPropertiesBackToTheirBaseValues) {
    loadTimeline();
    manager->runAnimationsForSequenceNamed("intro");
    firstFrame();
    advance(1.0f);
    // Changed after loading, so the scale check below passes only if the factor is applied when
    // the sequence runs and not when the file is read.
    setResolutionScale(2);
    manager->runAnimationsForSequenceNamedTweenDuration("loop", 0.5f);
    firstFrame();
    advance(0.25f);
    // "intro" was stopped after one second with x at 10, so half of the 0.5 second tween gives 10
    // + (50 - 10) / 2 = 30.
    EXPECT_NEAR(30, mover->getPosition().x, 0.5);  // from 10 half way back to 50
    advance(0.25f);
    // The position keeps its stored 50 even at resolution scale 2, unlike the scale track below.
    EXPECT_NEAR(50, mover->getPosition().x, 1e-3);
    EXPECT_NEAR(50, mover->getPosition().y, 1e-3);
    EXPECT_NEAR(5, mover->getRotation(), 1e-3);
    // The scale track starts after the tween: keyframe 0.5 at resolution scale 2 is 1.
    EXPECT_NEAR(1, mover->getScaleX(), 1e-3);
    advance(1.0f);
    EXPECT_NEAR(2, mover->getScaleX(), 1e-3);
}

TEST_F(AnimationTest, RunningAnUnknownSequenceLogsAndDoesNothing) {
    loadTimeline();
    LogCapture logs;
    manager->runAnimationsForSequenceNamed("missing");
    // The name and the id are looked up by separate calls, and both have to report the miss and
    // leave no sequence running.
    manager->runAnimationsForSequenceIdTweenDuration(42, 0);
    EXPECT_EQ(nullptr, manager->getRunningSequenceName());
    // Also checks that no action was left on the root, which could report a completion for a
    // sequence that does not exist.
    EXPECT_EQ(0, Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(root));
    EXPECT_TRUE(logs.contains("no sequence named 'missing'"));
    EXPECT_TRUE(logs.contains("no sequence with id 42"));
}

TEST_F(AnimationTest, TheAutoPlaySequenceStartsAfterTheGraphIsBuilt) {
    Node* loaded = load("autoplay.tsbi");
    ASSERT_NE(nullptr, loaded);
    enter(loaded);
    Node* spinner = loaded->getChildren().at(0);
    // Read before any action has been stepped, so the value can only come from starting the
    // sequence.
    EXPECT_FLOAT_EQ(0, spinner->getRotation()) << "the first keyframe replaces the stored 45 at once";
    EXPECT_STREQ("spin", reader()->getAnimationManager()->getRunningSequenceName());
    firstFrame();
    // Half a second into the turn that started at 0. The result of 45 equals the stored angle only
    // by coincidence; the check above has already ruled that value out.
    advance(0.5f);
    EXPECT_NEAR(45, spinner->getRotation(), 1e-2);
}

TEST_F(AnimationTest, SpriteFrameKeyframesFromASheetAndFromAWholeImage) {
    Node* loaded = load("frames.tsbi");
    ASSERT_NE(nullptr, loaded);
    enter(loaded);
    auto* sprite = dynamic_cast<Sprite*>(loaded->getChildren().at(0));
    ASSERT_NE(nullptr, sprite);
    SpriteFrame* plain = SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(1u, reader()->getLoadedSpriteSheets().size()) << "the sheet is added once per load";
    TSBAnimationManager* frames = reader()->getAnimationManager();
    // A sprite frame is an object and not a plain value, so its base is fetched with findObject()
    // instead of getBaseValue().
    EXPECT_EQ(plain, frames->findObject(sprite, "displayFrame")) << "the base frame of an animated property";
    frames->runAnimationsForSequenceNamed("flip");
    firstFrame();
    EXPECT_EQ(plain, sprite->getSpriteFrame());
    // The clock reads 0.49 and then 0.51 seconds, around the keyframe at 0.5 where the frame
    // switches in one go.
    advance(0.49f);
    EXPECT_EQ(plain, sprite->getSpriteFrame());
    advance(0.02f);
    // That the frame differs does not say which one it is; the content size after it identifies
    // the frame covering the entire image.
    EXPECT_NE(plain, sprite->getSpriteFrame());
    EXPECT_PRED2(sameSize, Size(64, 32), sprite->getContentSize()) << "the whole image";
}

TEST_F(AnimationTest, EasingTypes) {
    // Makes a new move for each ease, so no inner action is shared between two wrappers.
    auto inner = [] { return MoveTo::create(1, Vec2(1, 1)); };
    EXPECT_NE(nullptr, dynamic_cast<TSBEaseInstant*>(TSBAnimationManager::createEaseAction(inner(), 0, 0)));
    ActionInterval* linear = inner();
    // Linear needs no wrapper, so the very same pointer comes back. Comparing pointers, not types,
    // catches a needless copy.
    EXPECT_EQ(linear, TSBAnimationManager::createEaseAction(linear, 1, 0));
    EXPECT_NE(nullptr, dynamic_cast<EaseIn*>(TSBAnimationManager::createEaseAction(inner(), 2, 2)));
    EXPECT_NE(nullptr, dynamic_cast<EaseOut*>(TSBAnimationManager::createEaseAction(inner(), 3, 2)));
    EXPECT_NE(nullptr, dynamic_cast<EaseInOut*>(TSBAnimationManager::createEaseAction(inner(), 4, 2)));
    // For an elastic ease the last argument becomes its period; 0.7 is used so that a default
    // cannot pass by accident.
    auto* elastic = dynamic_cast<EaseElasticIn*>(TSBAnimationManager::createEaseAction(inner(), 5, 0.7f));
    ASSERT_NE(nullptr, elastic);
    EXPECT_FLOAT_EQ(0.7f, elastic->getPeriod());
    EXPECT_NE(nullptr, dynamic_cast<EaseElasticOut*>(TSBAnimationManager::createEaseAction(inner(), 6, 1)));
    EXPECT_NE(nullptr, dynamic_cast<EaseElasticInOut*>(TSBAnimationManager::createEaseAction(inner(), 7, 1)));
    EXPECT_NE(nullptr, dynamic_cast<EaseBounceIn*>(TSBAnimationManager::createEaseAction(inner(), 8, 0)));
    EXPECT_NE(nullptr, dynamic_cast<EaseBounceOut*>(TSBAnimationManager::createEaseAction(inner(), 9, 0)));
    EXPECT_NE(nullptr, dynamic_cast<EaseBounceInOut*>(TSBAnimationManager::createEaseAction(inner(), 10, 0)));
    EXPECT_NE(nullptr, dynamic_cast<EaseBackIn*>(TSBAnimationManager::createEaseAction(inner(), 11, 0)));
    EXPECT_NE(nullptr, dynamic_cast<EaseBackOut*>(TSBAnimationManager::createEaseAction(inner(), 12, 0)));
    EXPECT_NE(nullptr, dynamic_cast<EaseBackInOut*>(TSBAnimationManager::createEaseAction(inner(), 13, 0)));
    ActionInterval* sequence = Sequence::createWithTwoActions(DelayTime::create(1), inner());
    // Type 11 would otherwise wrap the action in an EaseBackIn, as shown above, so the unchanged
    // pointer comes from the action being a sequence.
    EXPECT_EQ(sequence, TSBAnimationManager::createEaseAction(sequence, 11, 0)) << "sequence segments are never eased";
    LogCapture logs;
    ActionInterval* plain = inner();
    // An unknown type falls back to the action as it was, so the segment still plays, and the log
    // names the type.
    EXPECT_EQ(plain, TSBAnimationManager::createEaseAction(plain, -1, 0));
    EXPECT_TRUE(logs.contains("TSBReader: Unknown easing type -1"));
}

// ---- the timeline's own actions ----

using ActionsTest = ScenebuilderTest;

TEST_F(ActionsTest, RotationsTurnThroughTheWholeDifference) {
    Node* node = Node::create();
    node->setRotation(350);
    auto* turn = TSBRotateTo::create(2, 10);
    turn->startWithTarget(node);
    // update() takes a fraction of the duration and not seconds: 350 + (10 - 350) * 0.5 = 180. A
    // turn by the shortest way would pass through 0 instead.
    turn->update(0.5f);
    EXPECT_FLOAT_EQ(180, node->getRotation());
    turn->update(1);
    EXPECT_FLOAT_EQ(10, node->getRotation());
    // This action offers no reverse, so callers have to expect null.
    EXPECT_EQ(nullptr, turn->reverse());
    TSBRotateTo* copy = turn->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_FLOAT_EQ(2, copy->getDuration());

    node->setRotationSkewX(0);
    // A value that differs from both targets, to show that turning about X leaves the Y skew
    // alone. The second half checks the same the other way round, with X staying at 90.
    node->setRotationSkewY(7);
    auto* turnX = TSBRotateXTo::create(1, 90);
    turnX->startWithTarget(node);
    turnX->update(1);
    EXPECT_FLOAT_EQ(90, node->getRotationSkewX());
    EXPECT_FLOAT_EQ(7, node->getRotationSkewY());
    auto* turnY = TSBRotateYTo::create(0, 20);
    // A duration of 0 is raised to the smallest float step above 1, so that elapsed time can still
    // be divided by it.
    EXPECT_FLOAT_EQ(FLT_EPSILON, turnY->getDuration());
    turnY->startWithTarget(node);
    turnY->update(1);
    EXPECT_FLOAT_EQ(20, node->getRotationSkewY());
    EXPECT_FLOAT_EQ(90, node->getRotationSkewX());
}

TEST_F(ActionsTest, AnInstantEaseShowsTheEndAtOnceAndLastsTheWholeDuration) {
    Node* node = enter(Node::create());
    auto* ease = TSBEaseInstant::create(MoveTo::create(2, Vec2(8, 4)));
    node->runAction(ease);
    Director::getInstance()->getActionManager()->update(0);
    EXPECT_EQ(Vec2(8, 4), node->getPosition());
    // Showing the end value does not finish the action. It has to fill its two seconds, or
    // whatever follows it in a track would start too early.
    EXPECT_FALSE(ease->isDone());
    advance(1.99f);
    EXPECT_FALSE(ease->isDone());
    advance(0.02f);
    // Asks the manager for a count instead of calling isDone(), since the finished action may
    // already have been freed.
    EXPECT_EQ(0, Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node));
}

TEST_F(ActionsTest, AnInstantEasesCloneHasItsOwnInnerAction) {
    auto* ease = TSBEaseInstant::create(MoveTo::create(1, Vec2(8, 4)));
    TSBEaseInstant* copy = ease->clone();
    ASSERT_NE(nullptr, copy);
    // With a shared inner action, starting the copy would point it at the second node and the
    // first would stay where it was.
    EXPECT_NE(ease->getInnerAction(), copy->getInnerAction());
    // Two copies running on two nodes each move their own node.
    Node* a = enter(Node::create());
    Node* b = enter(Node::create());
    a->runAction(ease);
    b->runAction(copy);
    Director::getInstance()->getActionManager()->update(0);
    EXPECT_EQ(Vec2(8, 4), a->getPosition());
    EXPECT_EQ(Vec2(8, 4), b->getPosition());
}

TEST_F(ActionsTest, SetSpriteFrameSetsItsFrame) {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheets/sheet.plist");
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
    ASSERT_NE(nullptr, frame);
    auto* sprite = static_cast<Sprite*>(enter(Sprite::create()));
    auto* set = TSBSetSpriteFrame::create(frame);
    // Runs a clone and not the original, so the frame has to survive cloning for the last check to
    // pass.
    sprite->runAction(Sequence::createWithTwoActions(DelayTime::create(0.5f), set->clone()));
    Director::getInstance()->getActionManager()->update(0);
    // The first step falls within the half-second delay, when the sprite must not have the frame
    // yet.
    EXPECT_NE(frame, sprite->getSpriteFrame());
    advance(0.52f);
    EXPECT_EQ(frame, sprite->getSpriteFrame());
    EXPECT_NE(nullptr, set->reverse());
}

TEST_F(ActionsTest, ASoundEffectKeepsItsKeyframesPitchPanAndGain) {
    // Pitch, pan and gain all differ, so a clone that mixed up two of them would fail.
    auto* sound = TSBSoundEffect::create("beep.wav", 1.5f, 0.25f, 0.75f);
    TSBSoundEffect* copy = sound->clone();
    EXPECT_EQ("beep.wav", copy->getSoundFile());
    EXPECT_FLOAT_EQ(1.5f, copy->getPitch());
    EXPECT_FLOAT_EQ(0.25f, copy->getPan());
    EXPECT_FLOAT_EQ(0.75f, copy->getGain());
}

// The sound library's sources whose pitch, gain and pan (the x position) are these values.
int animationTestSourcesPlaying(float pitch, float gain, float pan)
{
    int found = 0;
    // Tries a range of source numbers without knowing which exist. It matches on the three values
    // alone and not on whether sound is coming out, so a source that has finished still counts
    // while it keeps them. Exact comparison works because 1.5, 0.75 and 0.25 have exact float
    // forms.
    for (unsigned source = 1; source < 256; ++source) {
        if (host::al::getSourcef(source, host::al::PITCH) == pitch && host::al::getSourcef(source, host::al::GAIN) == gain &&
            host::al::getSource3fX(source, host::al::POSITION) == pan) {
            ++found;
        }
    }
    // Asking about a number that is no source can leave an error pending; reading it here keeps it
    // from showing up in a later check.
    host::al::getError();
    return found;
}

TEST_F(ActionsTest, ASoundEffectPlaysOnceWithItsKeyframesPitchPanAndGain) {
    const std::string tone = kTsbFixtures + "/../../audio/fixtures/tone440_mono16_44k.wav";
    simpleaudio::SimpleAudioEngine::getInstance()->preloadEffect(tone.c_str());
    // A baseline, so that the single match found later must come from the timeline's effect.
    EXPECT_EQ(0, animationTestSourcesPlaying(1.5f, 0.75f, 0.25f));
    // One plain play first, so the engine and its sources are up before the timeline's.
    unsigned plain = simpleaudio::SimpleAudioEngine::getInstance()->playEffect(tone.c_str());
    // The plain play runs at pitch 1, so it cannot be mistaken for the 1.5 that is counted below.
    EXPECT_FLOAT_EQ(1.0f, host::al::getSourcef(plain, host::al::PITCH));
    Node* node = enter(Node::create());
    // The delay of 0.1 seconds is checked from both sides: no match at 0.05, one at 0.15.
    node->runAction(Sequence::createWithTwoActions(DelayTime::create(0.1f),
                                                   TSBSoundEffect::create(tone, 1.5f, 0.25f, 0.75f)));
    Director::getInstance()->getActionManager()->update(0);
    advance(0.05f);
    EXPECT_EQ(0, animationTestSourcesPlaying(1.5f, 0.75f, 0.25f));
    advance(0.1f);
    // The helper takes gain before pan while create() takes pan before gain, so 0.75 and 0.25
    // change places between the two calls.
    EXPECT_EQ(1, animationTestSourcesPlaying(1.5f, 0.75f, 0.25f)) << "the keyframe's values reach the source";
    advance(0.5f);
    // A repeated play on another source with the same values would raise the count to 2.
    EXPECT_EQ(1, animationTestSourcesPlaying(1.5f, 0.75f, 0.25f)) << "played once";
    simpleaudio::SimpleAudioEngine::end();  // closes the device
}

} // namespace
} // namespace testing
} // namespace tessera
