/*
 * Checks which sprite frame an animation shows at a given progress, and how looping, restoring,
 * reversing and frame announcements behave. The fixture cuts four frames from one texture and
 * recognises the shown one by its rectangle. Sprites start on frame 3, which the animations leave
 * out, so a change of frame is always visible. Timing tests call update(t) directly, while the
 * restore and announcement tests play a scene through the director's main loop. Announcements
 * arrive as custom events, which a listener records in the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/actions/TSActionAppearance.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAnimation.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"

using namespace tessera;

namespace {

// The listeners must subscribe under exactly the name the animation dispatches, or nothing is
// recorded.
const char* const kFrameEvent = "TSAnimationFrameDisplayedNotification";

// Frames of one small texture, each a different 2x2 square; animations built from them.
class AppearanceAnimateTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        // Four bytes for each pixel of an 8x2 image, 64 in all; the four squares then start at x =
        // 0, 2, 4 and 6.
        std::vector<unsigned char> pixels(8 * 2 * 4, 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 2, 8, false);
        texture = Director::getInstance()->getTextureCache()->addImage(image, "animate test strip");
        image->release();
        ASSERT_NE(texture, nullptr);
        for (int i = 0; i < 4; ++i) {
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(2.0f * i, 0, 2, 2)));
            frames.back()->retain();  // each main-loop pass drains the pool
        }
    }
    void TearDown() override {
        // The handlers capture the fixture or a test's locals by reference, so the listener has to
        // go before they can be called again. It stays null in tests that do not listen.
        if (listener) Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        for (SpriteFrame* frame : frames) frame->release();
        frames.clear();
        SceneFrame::TearDown();
    }

    // Frames 0..n-1 with the given delay units; `withInfo` frames carry {"frame": index}.
    Animation* animation(const std::vector<float>& units, unsigned loops, float delayPerUnit,
                         const std::vector<int>& withInfo = {}) {
        // Frame i always uses square i, so at most four delay units can be passed.
        Vector<AnimationFrame*> list;
        for (size_t i = 0; i < units.size(); ++i) {
            // A frame not named in withInfo keeps an empty map and is shown without an
            // announcement.
            ValueMap info;
            for (int k : withInfo) {
                if (k == static_cast<int>(i)) info["frame"] = Value(k);
            }
            list.pushBack(AnimationFrame::create(frames[i], units[i], info));
        }
        return Animation::create(list, delayPerUnit, loops);
    }
    // Compares rectangles rather than pointers, so an equal frame object counts as the same frame.
    // The result is -1 when the sprite shows none of the four.
    int shownIndex(Sprite* sprite) const {
        for (size_t i = 0; i < frames.size(); ++i) {
            if (sprite->getSpriteFrame() &&
                sprite->getSpriteFrame()->getRect().equals(frames[i]->getRect())) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The handler reads the "frame" entry without checking for it, so it suits only animations
    // whose info comes from animation().
    void listen() {
        listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            kFrameEvent, [this](EventCustom* event) {
                auto* info = static_cast<AnimationFrameDisplayedEventInfo*>(event->getUserData());
                targets.push_back(info->target);
                announced.push_back(info->userInfo->at("frame").asInt());
            });
    }

    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames;  // retained until teardown
    EventListenerCustom* listener = nullptr;
    std::vector<Node*> targets;
    std::vector<int> announced;
};

}  // namespace

TEST_F(AppearanceAnimateTest, FramesStartAtTheirShareOfTheDelayUnits) {
    Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
    // The units add up to 4, so the run lasts 4 × 0.1 s and the frames start at 0, 1/4 and 2/4 of
    // it. A frame's start belongs to that frame: 0.25 already shows frame 1.
    Animate* animate = Animate::create(animation({1, 1, 2}, 1, 0.1f));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    animate->startWithTarget(sprite);
    const struct {
        float t;
        int frame;
    } points[] = {{0.0f, 0}, {0.2f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {0.99f, 2}, {1.0f, 2}};
    for (const auto& p : points) {
        animate->update(p.t);
        EXPECT_EQ(shownIndex(sprite), p.frame) << "t = " << p.t;
        EXPECT_EQ(animate->getCurrentFrameIndex(), p.frame) << "t = " << p.t;
    }
}

TEST_F(AppearanceAnimateTest, SecondLoopStartsOverFromTheFirstFrame) {
    Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
    Animate* animate = Animate::create(animation({1, 1, 2}, 2, 0.1f));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    animate->startWithTarget(sprite);
    animate->update(0.3f);  // 0.6 of the first loop
    EXPECT_EQ(shownIndex(sprite), 2);
    animate->update(0.52f);  // just into the second loop
    EXPECT_EQ(shownIndex(sprite), 0);
    // 0.65 × 2 = 1.3, so 0.3 of the second loop, past the 0.25 where frame 1 starts.
    animate->update(0.65f);
    EXPECT_EQ(shownIndex(sprite), 1);
    // The very end stays on the last frame and does not wrap round to the first frame of a third
    // loop.
    animate->update(1.0f);
    EXPECT_EQ(shownIndex(sprite), 2);
}

// A progress below 0 (a script's update, a parent played backwards) counts as the first
// loop, so the second loop still starts over from the first frame.
TEST_F(AppearanceAnimateTest, ProgressBelowZeroIsInTheFirstLoop) {
    Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
    Animate* animate = Animate::create(animation({1, 1}, 2, 0.1f));
    animate->startWithTarget(sprite);
    animate->update(-1);
    EXPECT_EQ(shownIndex(sprite), 0);
    animate->update(0.45f);  // 0.9 of the first loop
    EXPECT_EQ(shownIndex(sprite), 1);
    // Had the negative progress upset the loop count, the restart would come at the wrong moment
    // and frame 1 would stay here.
    animate->update(0.6f);  // 0.2 of the second
    EXPECT_EQ(shownIndex(sprite), 0);
}

TEST_F(AppearanceAnimateTest, RestoreFlagBringsBackTheFrameFromBeforeTheStart) {
    for (bool restore : {true, false}) {
        Scene* scene = Scene::create();
        Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
        // The scene keeps the sprite alive across the main-loop passes, which drain the pool; the
        // sprite is still read after the loop.
        scene->addChild(sprite);
        Animation* anim = animation({1, 1, 1}, 1, 1.0f / 30);
        anim->setRestoreOriginalFrame(restore);
        sprite->runAction(Animate::create(anim));
        runOneFrame(scene);
        // The call above has already played one frame. Three frames of 1/30 s then need six more
        // at 60 Hz, about seven in all, and the cap of 100 only stops an endless run.
        int frameCount = 1;
        while (sprite->getNumberOfRunningActions() > 0 && frameCount < 100) {
            Director::getInstance()->mainLoop();
            ++frameCount;
        }
        EXPECT_LE(frameCount, 8);  // 0.1 s at 60 Hz, plus the starting frame
        EXPECT_EQ(shownIndex(sprite), restore ? 3 : 2) << "restore " << restore;
    }
}

TEST_F(AppearanceAnimateTest, FramesWithUserInfoAreAnnouncedEachTimeTheyShow) {
    listen();
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
    scene->addChild(sprite);
    // One unit is shorter than a 60 Hz frame, so frames 0 and 1 can show in one update:
    // each is still announced.
    sprite->runAction(Animate::create(animation({1, 1, 2}, 2, 0.01f, {0, 1})));
    runOneFrame(scene);
    for (int i = 0; i < 10 && sprite->getNumberOfRunningActions() > 0; ++i) {
        Director::getInstance()->mainLoop();
    }
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 0, 1}));
    for (Node* target : targets) EXPECT_EQ(target, sprite);
}

TEST_F(AppearanceAnimateTest, ReversePlaysClonedFramesBackwards) {
    Animation* anim = animation({1, 2, 3}, 3, 0.2f);
    anim->setRestoreOriginalFrame(true);
    Animate* reversed = Animate::create(anim)->reverse();
    ASSERT_NE(reversed, nullptr);
    const Animation* back = reversed->getAnimation();
    ASSERT_EQ(back->getFrames().size(), 3u);
    EXPECT_EQ(back->getLoops(), 3u);
    EXPECT_FLOAT_EQ(back->getDelayPerUnit(), 0.2f);
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    // The delay units travel with their frames: 1, 2, 3 becomes 3, 2, 1.
    EXPECT_FLOAT_EQ(back->getFrames().at(0)->getDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(back->getFrames().at(2)->getDelayUnits(), 1.0f);
    EXPECT_NE(back->getFrames().at(0), anim->getFrames().at(2));  // a clone, not shared

    Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
    reversed->startWithTarget(sprite);
    reversed->update(0.0f);
    EXPECT_EQ(shownIndex(sprite), 2);

    Animate* copy = Animate::create(anim)->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), anim);
    // 6 units of 0.2 s, played 3 times, make 3.6 s: the clone keeps the delay and the loop count.
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.2f * 6 * 3);
}

TEST_F(AppearanceAnimateTest, TargetThatIsNoSpriteGetsNoFrames) {
    Node* node = Node::create();
    Animation* anim = animation({1, 1}, 1, 0.1f);
    // With the flag set, stop() also has to cope with a target that has no frame to restore.
    anim->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(anim);
    animate->startWithTarget(node);
    animate->update(0.7f);
    // The frame index still advances with the progress: 0.7 is past the 0.5 where the second frame
    // starts.
    EXPECT_EQ(animate->getCurrentFrameIndex(), 1);
    animate->stop();
}

// A frame's handler that starts the animation on another sprite: the rest of the interrupted
// update goes nowhere, and the other sprite plays from the first frame.
TEST_F(AppearanceAnimateTest, StartedElsewhereFromAFrameHandler) {
    Sprite* first = Sprite::createWithSpriteFrame(frames[3]);
    Sprite* second = Sprite::createWithSpriteFrame(frames[3]);
    Animate* animate = Animate::create(animation({1, 1, 1}, 1, 0.1f, {0}));
    listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        kFrameEvent, [&](EventCustom* event) {
            targets.push_back(static_cast<AnimationFrameDisplayedEventInfo*>(event->getUserData())->target);
            // Restarts on the first announcement only. The second sprite announces frame 0 as
            // well, and without the size check that would start the animation yet again.
            if (targets.size() == 1) animate->startWithTarget(second);
        });
    animate->startWithTarget(first);
    // The frames start at 0, 1/3 and 2/3, so this one update would normally show all three. The
    // handler interrupts it at frame 0, and the first sprite stays there.
    animate->update(0.7f);
    EXPECT_EQ(shownIndex(first), 0);
    animate->update(0.1f);
    EXPECT_EQ(shownIndex(second), 0);
    EXPECT_EQ(targets, (std::vector<Node*>{first, second}));
    animate->stop();
}
