/*
 * Tests frame animations, the cache that stores them by name, and the property list files that
 * fill it. Duration is checked as total delay units times the delay per unit, and cloning is
 * checked for what it shares and what it copies. The file tests depend on a second cache:
 * animations refer to sprite frames by name, so the sheet holding those frames has to be loaded
 * first, either by the test or by the animation file itself. Several tests compare reference
 * counts or object identity to pin down who keeps what alive.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/SceneFrame.h"

#include "SceneFixtures.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSAnimation.h"
#include "tessera/scene2d/TSAnimationCache.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {
namespace {

using testing::kSheets;
using testing::sheet;


// The tests that use these frames just count and time them, so they can all share one file name
// and a 1x1 rectangle.
Vector<SpriteFrame*> someFrames(int count) {
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < count; ++i) frames.pushBack(SpriteFrame::create("f.png", Rect(0, 0, 1, 1)));
    return frames;
}

// The director's reset at tear-down destroys both shared caches.
using AnimationTest = testing::SceneFrame;

// The loop count depends on how the object is made: plain construction leaves it at 0, while
// create() sets it to 1.
TEST_F(AnimationTest, NewAndCreatedAnimations) {
    Animation bare;
    EXPECT_EQ(bare.getLoops(), 0u);
    EXPECT_FALSE(bare.getRestoreOriginalFrame());

    Animation* animation = Animation::create();
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_EQ(animation->getDelayPerUnit(), 0.0f);
    EXPECT_TRUE(animation->getFrames().empty());
}

// Each sprite frame is wrapped in an animation frame of one delay unit, so 4 frames at 0.1 seconds
// last 0.4 seconds.
TEST_F(AnimationTest, SpriteFramesBecomeOneUnitEachAndSetTheDuration) {
    Animation* animation = Animation::createWithSpriteFrames(someFrames(4), 0.1f);
    ASSERT_EQ(animation->getFrames().size(), 4);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FLOAT_EQ(animation->getFrames().at(2)->getDelayUnits(), 1.0f);
    EXPECT_TRUE(animation->getFrames().at(2)->getUserInfo().empty());

    // Adding a frame raises the unit total from 4 to 5, and the duration follows without being
    // set: 5 x 0.1 = 0.5.
    animation->addSpriteFrame(SpriteFrame::create("f.png", Rect(0, 0, 1, 1)));
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
}

// Frames may carry different weights: 2.0 + 0.5 = 2.5 units, and at 0.2 seconds per unit that
// makes 0.5 seconds.
TEST_F(AnimationTest, AnimationFramesAddTheirUnitsButSetFramesKeepsTheTotal) {
    Vector<AnimationFrame*> frames;
    ValueMap info;
    info["step"] = Value(3);
    frames.pushBack(AnimationFrame::create(SpriteFrame::create("a.png", Rect(0, 0, 1, 1)), 2.0f, info));
    frames.pushBack(AnimationFrame::create(SpriteFrame::create("b.png", Rect(0, 0, 1, 1)), 0.5f, ValueMap()));
    Animation* animation = Animation::create(frames, 0.2f, 3);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.5f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
    EXPECT_EQ(animation->getLoops(), 3u);

    // setFrames swaps the list without recounting the units. After this call the animation has no
    // frames but still reports 2.5 units, so code that uses it cannot rely on the total matching
    // the list.
    animation->setFrames(Vector<AnimationFrame*>());
    EXPECT_TRUE(animation->getFrames().empty());
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.5f);
}

// The clone copies the settings but points at the same AnimationFrame objects. Changing one
// animation's frame timing therefore changes the other's as well.
TEST_F(AnimationTest, CloneSharesTheAnimationFrames) {
    Animation* animation = Animation::createWithSpriteFrames(someFrames(2), 0.1f, 5);
    animation->setRestoreOriginalFrame(true);
    Animation* copy = animation->clone();
    ASSERT_NE(copy, animation);
    EXPECT_EQ(copy->getLoops(), 5u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.2f);

    // Written through the original and read through the copy, which would still say 1.0 if the
    // frames had been duplicated.
    animation->getFrames().at(0)->setDelayUnits(7.0f);
    EXPECT_FLOAT_EQ(copy->getFrames().at(0)->getDelayUnits(), 7.0f);
}

// Cloning a single frame goes deeper than cloning an animation: the sprite frame becomes a new
// object with the same rectangle.
TEST_F(AnimationTest, AnimationFrameCloneClonesItsSpriteFrame) {
    SpriteFrame* spriteFrame = SpriteFrame::create("a.png", Rect(0, 0, 4, 4));
    ValueMap info;
    info["beat"] = Value(1);
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.5f, info);
    AnimationFrame* copy = frame->clone();
    ASSERT_NE(copy->getSpriteFrame(), nullptr);
    EXPECT_NE(copy->getSpriteFrame(), spriteFrame);
    EXPECT_FLOAT_EQ(copy->getSpriteFrame()->getRectInPixels().size.width, 4.0f);
    EXPECT_FLOAT_EQ(copy->getDelayUnits(), 1.5f);
    EXPECT_EQ(copy->getUserInfo().at("beat").asInt(), 1);

    // The user info is a separate map in each frame, so the original must keep its value of 1.
    copy->getUserInfo()["beat"] = Value(2);
    EXPECT_EQ(frame->getUserInfo().at("beat").asInt(), 1);
}

// An image that fails to load adds neither a frame nor a delay unit. One that loads adds a frame
// spanning the whole texture, here 64 by 32.
TEST_F(AnimationTest, FrameOfAWholeImageOrNoneWhenTheImageDoesNotLoad) {
    Animation* animation = Animation::create();
    animation->addSpriteFrameWithFile(sheet("no-such-image.png"));
    EXPECT_TRUE(animation->getFrames().empty());
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 0.0f);

    animation->addSpriteFrameWithFile(sheet("sheet.png"));
    ASSERT_EQ(animation->getFrames().size(), 1);
    const Rect& rect = animation->getFrames().at(0)->getSpriteFrame()->getRectInPixels();
    EXPECT_FLOAT_EQ(rect.size.width, 64.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 32.0f);
}

// Adding under a name already in use replaces the entry and must release the old animation.
TEST_F(AnimationTest, CacheStoresReplacesAndRemovesByName) {
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* first = Animation::create();
    cache->addAnimation(first, "run");
    PoolManager::getInstance()->getCurrentPool()->clear();  // only the cache holds `first` now
    Animation* second = Animation::create();
    // Takes a reference for the test, bringing the count to 2, so that `first` outlives its
    // replacement and can still be inspected. The cache then gives up its share and 1 remains,
    // which the test releases itself.
    first->retain();
    cache->addAnimation(second, "run");
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    EXPECT_EQ(cache->getAnimation("run"), second);

    // An empty name is ignored and leaves the other entries alone.
    cache->removeAnimation("");
    EXPECT_EQ(cache->getAnimation("run"), second);
    cache->removeAnimation("run");
    EXPECT_EQ(cache->getAnimation("run"), nullptr);
    // An unknown name gives null, just like one that was removed.
    EXPECT_EQ(cache->getAnimation("never"), nullptr);
}

TEST_F(AnimationTest, VersionOneLeavesOutMissingFramesAndSkipsAnimationsWithNone) {
    // Must come first, since the version 1 file does not load a sheet and its frame names are
    // looked up in this cache.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet("format2.plist"));
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(sheet("anims-v1.plist"));

    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames().size(), 2);
    // Compared by address: the animation uses the cached sprite frames themselves, in the order of
    // the file, and not copies.
    EXPECT_EQ(walk->getFrames().at(0)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png"));
    EXPECT_EQ(walk->getFrames().at(1)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("turned.png"));
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(walk->getLoops(), 1u);
    // An animation left without a single frame is not stored at all. Version 2 files behave
    // differently, as a later test shows.
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr);
    EXPECT_EQ(cache->getAnimation("empty"), nullptr);
}

// Loads the same file as above but without the sheet. No frame name can then be found, so even
// `walk` ends up with no frames and is skipped.
TEST_F(AnimationTest, FileWithoutPropertiesLoadsNoSheet) {
    AnimationCache::getInstance()->addAnimationsWithFile(sheet("anims-v1.plist"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png"), nullptr);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
}

// Here the animation file itself brings in its sheet, so nothing is loaded beforehand.
TEST_F(AnimationTest, VersionTwoLoadsItsSheetsAndReadsTimingLoopsAndNotifications) {
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(sheet("anims-v2.plist"));
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(sheet("format2.plist")));

    Animation* dance = cache->getAnimation("dance");
    ASSERT_NE(dance, nullptr);
    ASSERT_EQ(dance->getFrames().size(), 2);
    EXPECT_FLOAT_EQ(dance->getDelayPerUnit(), 0.25f);
    // The first frame takes 2 units, which leaves 1 for the second. At 0.25 seconds per unit one
    // pass lasts 0.75 seconds.
    EXPECT_FLOAT_EQ(dance->getTotalDelayUnits(), 3.0f);
    // The 0 comes from the file; an entry that gives no loop count gets 1, as `ghost` does below.
    EXPECT_EQ(dance->getLoops(), 0u);
    EXPECT_TRUE(dance->getRestoreOriginalFrame());
    const AnimationFrame* first = dance->getFrames().at(0);
    EXPECT_FLOAT_EQ(first->getDelayUnits(), 2.0f);
    // Asserted before at(), which would throw if the key were absent.
    ASSERT_EQ(first->getUserInfo().count("beat"), 1u);
    EXPECT_EQ(first->getUserInfo().at("beat").asInt(), 1);
    EXPECT_TRUE(dance->getFrames().at(1)->getUserInfo().empty());  // not a dictionary

    // All frames missing: still stored, with none, and one loop by default.
    Animation* ghost = cache->getAnimation("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->getFrames().empty());
    EXPECT_EQ(ghost->getLoops(), 1u);
}

// The sheets are loaded before the version decides how animations are read, so an unsupported
// version still leaves sprite frames in their cache.
TEST_F(AnimationTest, UnknownVersionLoadsTheSheetsButNoAnimation) {
    AnimationCache::getInstance()->addAnimationsWithFile(sheet("anims-v7.plist"));
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png"), nullptr);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
}

TEST_F(AnimationTest, AnimationKeepsItsFramesAfterTheSpriteFrameCacheDropsThem) {
    AnimationCache::getInstance()->addAnimationsWithFile(sheet("anims-v2.plist"));
    // Empties the sprite frame cache while the animation is still stored. The animation frames
    // hold their own references, so the sprite frame and its 16 pixel wide rectangle can still be
    // read.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    Animation* dance = AnimationCache::getInstance()->getAnimation("dance");
    ASSERT_NE(dance, nullptr);
    SpriteFrame* frame = dance->getFrames().at(0)->getSpriteFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->getRectInPixels().size.width, 16.0f);
}

} // namespace
} // namespace tessera
