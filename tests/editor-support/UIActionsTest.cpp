// The older UI animations: key frames per property turned into engine actions on widgets, read
// from JSON and from the container alike.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/ui/TSWidget.h"

namespace {

class UIActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tessera::ui::Widget::create();
        // Balanced by the release in TearDown. Some tests clear the pool midway, and root, which
        // holds target as its child, has to survive that.
        root->retain();
        target = tessera::ui::Widget::create();
        target->setActionTag(7);
        root->addChild(target);
        root->onEnter(); // running, so that actions are not paused
        document.Parse(tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/ui-actions.json").c_str());
        ASSERT_FALSE(document.HasParseError());
    }
    void TearDown() override
    {
        // The animations go first, then whatever still runs in the director's shared action
        // manager, and only then the widgets those actions work on.
        studio::ActionManagerEx::destroyInstance();
        tessera::Director::getInstance()->getActionManager()->removeAllActions();
        root->onExit();
        root->release();
    }
    // One tick is a quarter of a second, so the 3 s "slide" needs 12 of them.
    static void tick() { tessera::Director::getInstance()->getScheduler()->update(0.25f); }

    tessera::AutoreleasePool pool{"ui actions"};
    tessera::ui::Widget* root = nullptr;
    tessera::ui::Widget* target = nullptr;
    rapidjson::Document document;
};

TEST_F(UIActionsTest, UpdateToTimeInterpolatesBetweenItsFrames)
{
    studio::ActionManagerEx::getInstance()->initWithDictionary("ui/panel.json", document, root);
    studio::ActionObject* slide = studio::ActionManagerEx::getInstance()->getActionByName("other/dir/panel.json", "slide");
    ASSERT_NE(slide, nullptr) << "keyed by the name after the last \"/\"";
    EXPECT_FLOAT_EQ(slide->getTotalTime(), 3.f);
    EXPECT_FALSE(slide->getLoop());

    // Frames 0, 10, 30 at 0.1 s: at 1.5 s a quarter of the way from the second to the third,
    // through the third frame's quadratic-out easing.
    slide->updateToFrameByTime(1.5f);
    // The eased fraction is 1 - 0.75 * 0.75 = 0.4375, which puts the widget at 187.5.
    EXPECT_NEAR(target->getPositionX(), 100.f + 200.f * (1.f - 0.75f * 0.75f), 0.01f);
    EXPECT_EQ(target->getOpacity(), 255) << "every fade frame lies before 1.5 s: the list changes nothing";

    slide->updateToFrameByTime(1.0f);
    EXPECT_FLOAT_EQ(target->getPositionX(), 100.f);
    EXPECT_EQ(target->getColor().r, 60);
    EXPECT_EQ(target->getColor().b, 40);

    // A node built by hand, without a file, to try another easing type on the same three
    // positions.
    studio::ActionNode probe;
    probe.setTarget(target);
    auto* last = studio::ActionMoveFrame::create();
    last->setFrameIndex(30);
    last->setPosition(tessera::Vec2(300, 0));
    // The easing of a span is taken from the frame it leads to, so type 11 on the last frame
    // shapes the way from 100 to 300.
    last->setEasingType(11);
    auto* middle = studio::ActionMoveFrame::create();
    middle->setFrameIndex(10);
    middle->setPosition(tessera::Vec2(100, 0));
    auto* first = studio::ActionMoveFrame::create();
    first->setPosition(tessera::Vec2(40, 0));
    // Frames are added in time order, although they were created in reverse.
    probe.addFrame(first);
    probe.addFrame(middle);
    probe.addFrame(last);
    EXPECT_TRUE(probe.updateToTime(1.5f));
    // Here the eased fraction is 1 - 0.75^4 = 0.684, giving about 236.7 instead of 187.5.
    EXPECT_NEAR(target->getPositionX(), 100.f + 200.f * (1.f - 0.75f * 0.75f * 0.75f * 0.75f), 0.01f)
        << "quartic out differs from quadratic out";
    EXPECT_FALSE(probe.updateToTime(-1.f)) << "before the first frame";
    // The call reports false, yet it still places the widget at the first frame.
    EXPECT_FLOAT_EQ(target->getPositionX(), 40.f);
}

TEST_F(UIActionsTest, ContainerReadsTheSameFramesIntoTheSameLists)
{
    const std::string bytes = tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/ui-actions.csb");
    studio::BinLoader loader;
    ASSERT_TRUE(loader.loadBinaryBuffer(bytes.data(), bytes.size()));
    studio::ActionManagerEx* manager = studio::ActionManagerEx::getInstance();
    // Both readers work on the same widgets; the two file names keep their animations apart.
    manager->initWithBinary("binary.csb", root, &loader, loader.getRootNode());
    manager->initWithDictionary("json.json", document, root);
    studio::ActionObject* fromBinary = manager->getActionByName("binary.csb", "slide");
    studio::ActionObject* fromJson = manager->getActionByName("json.json", "slide");
    ASSERT_NE(fromBinary, nullptr);
    ASSERT_NE(fromJson, nullptr);
    EXPECT_FLOAT_EQ(fromBinary->getTotalTime(), fromJson->getTotalTime());
    EXPECT_TRUE(manager->getActionByName("binary.csb", "spin")->getLoop());

    // Opacity then colour at 1.0 s from either reader.
    for (studio::ActionObject* action : {fromBinary, fromJson}) {
        // Reset before each reader, so the second one cannot pass on values left by the first.
        target->setOpacity(255);
        target->setColor(tessera::Color3B(255, 255, 255));
        action->updateToFrameByTime(1.0f);
        EXPECT_EQ(target->getOpacity(), 100);
        EXPECT_EQ(target->getColor().g, 50);
    }
}

TEST_F(UIActionsTest, PlayRunsToTheEndCallbackAndLoopsRestart)
{
    studio::ActionManagerEx* manager = studio::ActionManagerEx::getInstance();
    manager->initWithDictionary("panel.json", document, root);
    int ends = 0;
    studio::ActionObject* slide =
        manager->playActionByName("panel.json", "slide", tessera::CallFunc::create([&] { ++ends; }));
    ASSERT_NE(slide, nullptr);
    EXPECT_TRUE(slide->isPlaying());
    // Twenty ticks make 5 s, well past the end at 3 s, so a second call of the callback would be
    // noticed.
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(slide->isPlaying());
    EXPECT_FLOAT_EQ(target->getPositionX(), 300.f);

    int turns = 0;
    studio::ActionObject* spin = manager->playActionByName("panel.json", "spin", tessera::CallFunc::create([&] { ++turns; }));
    for (int i = 0; i < 9; ++i) tick();
    // Only a lower bound is checked, since the exact count depends on how each restart falls
    // between the ticks.
    EXPECT_GE(turns, 2) << "a looping animation plays again after each end";
    EXPECT_TRUE(spin->isPlaying());
    manager->stopActionByName("panel.json", "spin");
    EXPECT_FALSE(spin->isPlaying());
    EXPECT_EQ(manager->playActionByName("panel.json", "none"), nullptr);
}

TEST_F(UIActionsTest, EndCallbackPlayingAgainOrStoppingIsObeyed)
{
    studio::ActionManagerEx* manager = studio::ActionManagerEx::getInstance();
    manager->initWithDictionary("panel.json", document, root);
    std::vector<std::string> log;
    // The replay releases the callback that asks for it.
    studio::ActionObject* slide =
        manager->playActionByName("panel.json", "slide", tessera::CallFunc::create([&] {
            // Logged before the replay, because the replay releases this callback together with
            // what it captured.
            log.push_back("first");
            manager->playActionByName("panel.json", "slide", tessera::CallFunc::create([&] { log.push_back("second"); }));
        }));
    // Clears the autoreleased references, so the callback is no longer kept alive by the pool when
    // it asks for the replay.
    pool.clear();
    // Forty ticks make 10 s, enough for two runs of 3 s each.
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(slide->isPlaying());

    int turns = 0;
    studio::ActionObject* spin = manager->playActionByName("panel.json", "spin", tessera::CallFunc::create([&] {
        // Counted before the stop, which may let go of this callback.
        ++turns;
        manager->stopActionByName("panel.json", "spin");
    }));
    for (int i = 0; i < 9; ++i) tick();
    EXPECT_EQ(turns, 1) << "a looping animation its callback stopped stays stopped";
    EXPECT_FALSE(spin->isPlaying());
}

TEST_F(UIActionsTest, EasingTableWrapsTheAction)
{
    struct Case {
        int type;
        std::vector<float> parameters;
        bool eased;
    };
    // Type -1 is eased only when its parameters suffice: two are too few, four are enough. Types 5
    // and 30 are wrapped, while 0 and 31 give the plain action.
    const Case cases[] = {{0, {}, false}, {-1, {0.1f, 0.2f}, false}, {-1, {0.f, 0.3f, 0.6f, 1.f}, true},
                          {5, {}, true},  {30, {}, true},           {31, {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* frame = studio::ActionFadeFrame::create();
        frame->setEasingType(c.type);
        frame->setEasingParameter(c.parameters);
        tessera::ActionInterval* action = frame->getAction(1.f);
        ASSERT_NE(action, nullptr);
        // An eased action is recognised by its wrapper class; the curve itself is not examined
        // here.
        EXPECT_EQ(dynamic_cast<tessera::ActionEase*>(action) != nullptr, c.eased);
    }
}

} // namespace
