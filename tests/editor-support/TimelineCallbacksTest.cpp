// Frame-event callbacks of an editor timeline that change the action, its timelines or its
// nodes while the action is stepping them, run on a tree in a scene as a game runs it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/scene2d/TSNode.h"

namespace {

namespace tl = studio::timeline;
using Events = std::vector<std::string>;

class CountedNode : public tessera::Node {
public:
    static CountedNode* create(int actionTag, int* freed)
    {
        auto* node = new CountedNode();
        node->init();
        node->_freed = freed;
        auto* extension = studio::ComExtensionData::create();
        extension->setActionTag(actionTag);
        node->addComponent(extension);
        return tessera::autoreleased(node);
    }
    ~CountedNode() override { ++*_freed; }

private:
    int* _freed = nullptr;
};

class TimelineCallbacksTest : public tessera::testing::SceneFrame {
protected:
    // x goes 0 -> 100 over frames 0 -> 10.
    static tl::Timeline* positionTimeline(int tag)
    {
        auto* timeline = tl::Timeline::create();
        timeline->setActionTag(tag);
        auto* first = tl::PositionFrame::create();
        auto* last = tl::PositionFrame::create();
        last->setFrameIndex(10);
        last->setX(100);
        timeline->addFrame(first);
        timeline->addFrame(last);
        return timeline;
    }

    static tl::EventFrame* eventFrame(int index, const std::string& name)
    {
        auto* frame = tl::EventFrame::create();
        frame->setFrameIndex(static_cast<unsigned int>(index));
        frame->setEvent(name);
        return frame;
    }

    // A root (tag 0) with two children (tags 1 and 2) in a running scene, and an action playing
    // frames 0 to 20 once: events "hit" on frame 3 and "late" on frame 6 for the first child,
    // then the first child's x, then the second's.
    void SetUp() override
    {
        SceneFrame::SetUp();
        _root = CountedNode::create(0, &_freed[0]);
        _first = CountedNode::create(1, &_freed[1]);
        _second = CountedNode::create(2, &_freed[2]);
        _root->addChild(_first);
        _root->addChild(_second);
        _scene = tessera::Scene::create();
        _scene->addChild(_root);
        runOneFrame(_scene);

        _action = tl::ActionTimeline::create();
        _action->setDuration(20);
        _events = tl::Timeline::create();
        _events->setActionTag(1);
        _events->addFrame(eventFrame(0, "start"));
        _events->addFrame(eventFrame(3, "hit"));
        _events->addFrame(eventFrame(6, "late"));
        _action->addTimeline(_events);
        _action->addTimeline(positionTimeline(1));
        _action->addTimeline(positionTimeline(2));
    }

    // Records each event by name, then runs `react` at the first "hit".
    void listen(std::function<void()> react)
    {
        _action->setFrameEventCallFunc([this, react](tl::Frame* frame) {
            const std::string name = static_cast<tl::EventFrame*>(frame)->getEvent();
            _log.push_back(name);
            if (name == "hit") react();
        });
    }

    void play(int frames)
    {
        _root->runAction(_action);
        _action->gotoFrameAndPlay(0, 20, false);
        for (int i = 0; i < frames; ++i) tessera::Director::getInstance()->mainLoop();
    }

    int _freed[3] = {0, 0, 0};
    tessera::Scene* _scene = nullptr;
    CountedNode* _root = nullptr;
    CountedNode* _first = nullptr;
    CountedNode* _second = nullptr;
    tl::ActionTimeline* _action = nullptr;
    tl::Timeline* _events = nullptr;
    Events _log;
};

TEST_F(TimelineCallbacksTest, UntouchedRunReportsEveryEventAndMovesBothChildren)
{
    listen([] {});
    play(15);
    EXPECT_EQ(_log, (Events{"start", "hit", "late"}));
    EXPECT_FLOAT_EQ(_first->getPositionX(), 100);
    EXPECT_FLOAT_EQ(_second->getPositionX(), 100);
}

TEST_F(TimelineCallbacksTest, CallbackRemovingTheTimelineItCameFromEndsItsEventsOnly)
{
    listen([this] { _action->removeTimeline(_events); });
    play(15);
    EXPECT_EQ(_log, (Events{"start", "hit"}));
    EXPECT_EQ(_action->getTimelines().size(), 2);
    EXPECT_FLOAT_EQ(_first->getPositionX(), 100);
    EXPECT_FLOAT_EQ(_second->getPositionX(), 100);
}

TEST_F(TimelineCallbacksTest, CallbackRemovingALaterTimelineStopsItAtOnce)
{
    listen([this] { _action->removeTimeline(_action->getTimelines().at(2)); });
    play(15);
    EXPECT_EQ(_log, (Events{"start", "hit", "late"}));
    EXPECT_FLOAT_EQ(_first->getPositionX(), 100);
    // Stepped up to frame 2 before the hit on frame 3.
    EXPECT_FLOAT_EQ(_second->getPositionX(), 20);
}

TEST_F(TimelineCallbacksTest, CallbackClearingTheTimelinesLeavesEveryNodeWhereItWas)
{
    listen([this] {
        const tessera::Vector<tl::Timeline*> all = _action->getTimelines();
        for (tl::Timeline* timeline : all) _action->removeTimeline(timeline);
    });
    play(15);
    EXPECT_EQ(_log, (Events{"start", "hit"}));
    EXPECT_FLOAT_EQ(_first->getPositionX(), 20);
    EXPECT_FLOAT_EQ(_second->getPositionX(), 20);
}

// The first child's position timeline comes after the events: it goes on with the child it holds.
TEST_F(TimelineCallbacksTest, CallbackRemovingAnAnimatedNodeLeavesTheRestPlaying)
{
    listen([this] { _first->removeFromParent(); });
    play(15);
    EXPECT_EQ(_log, (Events{"start", "hit", "late"}));
    EXPECT_EQ(_freed[1], 0);  // the action's timelines still hold it
    EXPECT_EQ(_root->getChildrenCount(), 1);
    EXPECT_FLOAT_EQ(_second->getPositionX(), 100);
}

TEST_F(TimelineCallbacksTest, CallbackStoppingTheActionOrRemovingItsTargetEndsThePlay)
{
    struct Case {
        const char* name;
        std::function<void(tessera::Node*)> react;
        int rootFreed;
    };
    const Case cases[] = {
        {"stops the action", [](tessera::Node* root) { root->stopAllActions(); }, 0},
        {"removes the target", [](tessera::Node* root) { root->removeFromParent(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases[0]) {
            TearDown();
            _log.clear();
            for (int& freed : _freed) freed = 0;
            SetUp();
        }
        listen([this, &c] { c.react(_root); });
        play(15);
        EXPECT_EQ(_log, (Events{"start", "hit"}));
        EXPECT_EQ(_freed[0], c.rootFreed);
        if (c.rootFreed == 0) {
            EXPECT_FLOAT_EQ(_first->getPositionX(), 30);
            EXPECT_FLOAT_EQ(_second->getPositionX(), 30);
        }
    }
}

// A callback that sets another callback destroys the one running, with what it holds.
TEST_F(TimelineCallbacksTest, CallbackReplacingItselfFinishesItsCall)
{
    auto log = std::make_shared<Events>();
    tl::ActionTimeline* action = _action;
    _action->setFrameEventCallFunc([log, action](tl::Frame* frame) {
        action->setFrameEventCallFunc([](tl::Frame*) {});
        log->push_back(static_cast<tl::EventFrame*>(frame)->getEvent());
    });
    play(15);
    EXPECT_EQ(*log, (Events{"start"}));
}

} // namespace
