// Steps that pass several event frames at once, whose events change the frames of the timeline
// being walked (or of another one): the timeline finds its place again in the new list, so each
// later frame is raised once, in the step that reaches it, and none beyond the step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/core/TSMap.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/scene2d/TSNode.h"

namespace {

namespace tl = studio::timeline;
using Frames = std::vector<std::pair<int, std::string>>;

class TimelinePassedFramesTest : public tessera::testing::SceneFrame {
protected:
    // A node in a running scene that the timelines of tag 1 animate.
    void SetUp() override
    {
        SceneFrame::SetUp();
        _node = tessera::Node::create();
        auto* extension = studio::ComExtensionData::create();
        extension->setActionTag(1);
        _node->addComponent(extension);
        auto* scene = tessera::Scene::create();
        scene->addChild(_node);
        runOneFrame(scene);
    }

    void TearDown() override
    {
        _node->stopAllActions();
        SceneFrame::TearDown();
    }

    static tl::EventFrame* eventFrame(int index, const std::string& name)
    {
        auto* frame = tl::EventFrame::create();
        frame->setFrameIndex(static_cast<unsigned int>(index));
        frame->setEvent(name);
        return frame;
    }

    // Timelines of event frames, in one action of 20 frames that moves 3 frames a step.
    void build(const std::vector<Frames>& timelines)
    {
        _action = tl::ActionTimeline::create();
        _action->setDuration(20);
        _action->setTimeSpeed(3);
        for (const Frames& frames : timelines) {
            auto* timeline = tl::Timeline::create();
            timeline->setActionTag(1);
            for (const auto& entry : frames) {
                tl::EventFrame* frame = eventFrame(entry.first, entry.second);
                timeline->addFrame(frame);
                _frames.insert(entry.second, frame);
            }
            _action->addTimeline(timeline);
            _timelines.push_back(timeline);
        }
        _action->setFrameEventCallFunc([this](tl::Frame* frame) {
            const std::string name = static_cast<tl::EventFrame*>(frame)->getEvent();
            _raised += (_raised.empty() ? "" : " ") + name + "@" + std::to_string(_action->getCurrentFrame());
            const auto handler = _handlers.find(name);
            if (handler != _handlers.end()) handler->second(static_cast<int>(frame->getFrameIndex()));
        });
    }

    // Adds an event frame at `position` of a playing timeline, bound to its node as the
    // action's start binds the others.
    tl::EventFrame* insertEvent(tl::Timeline* timeline, int position, int index, const std::string& name)
    {
        tl::EventFrame* frame = eventFrame(index, name);
        timeline->insertFrame(frame, position);
        frame->setNode(timeline->getNode());
        return frame;
    }

    void removeFrames(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            tl::EventFrame* frame = _frames.at(name);
            if (frame->getTimeline() != nullptr) frame->getTimeline()->removeFrame(frame);
        }
    }

    // Plays the action from frame 0 for `steps` frames of the main loop.
    std::string play(int steps)
    {
        _node->runAction(_action);
        _action->gotoFrameAndPlay(0, 20, false);
        for (int i = 0; i < steps; ++i) tessera::Director::getInstance()->mainLoop();
        return _raised;
    }

    tessera::Node* _node = nullptr;
    tl::ActionTimeline* _action = nullptr;
    std::vector<tl::Timeline*> _timelines;
    tessera::Map<std::string, tl::EventFrame*> _frames; // held: a handler may run twice
    std::map<std::string, std::function<void(int frameIndex)>> _handlers;
    std::string _raised; // "name@the action's frame when raised", in order
};

TEST_F(TimelinePassedFramesTest, AnEventThatChangesTheFramesLeavesEachLaterFrameRaisedOnceInItsStep)
{
    struct Case {
        const char* what;
        Frames frames;
        const char* changer;                                            // the frame whose event changes them
        std::function<void()> change;
        const char* raised;                                             // over steps to frames 3, 6, 9, 12
    };
    const Frames abce = {{1, "a"}, {2, "b"}, {3, "c"}, {8, "e"}};
    const Case cases[] = {
        {"takes out the frames up to the step's end", abce, "a",
         [this]() { removeFrames({"b", "c"}); }, "a@3 e@9"},
        {"takes out more frames than the step reaches", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {8, "e"}}, "a",
         [this]() { removeFrames({"b", "c", "d"}); }, "a@3 e@9"},
        {"takes out the next frame only: the one after it comes in its step", abce, "a",
         [this]() { removeFrames({"b"}); }, "a@3 c@3 e@9"},
        {"takes out its own frame", abce, "a", [this]() { removeFrames({"a"}); },
         "a@3 b@3 c@3 e@9"},
        {"adds a frame the step reaches", {{1, "a"}, {8, "e"}}, "a",
         [this]() { insertEvent(_timelines[0], 1, 2, "d"); },
         "a@3 d@3 e@9"},
        {"adds a frame behind itself: it waits for the next lap", {{1, "a"}, {8, "e"}}, "a",
         [this]() { insertEvent(_timelines[0], 0, 0, "z"); },
         "a@3 e@9"},
        {"the frame the step ends on takes out the next", {{3, "a"}, {5, "b"}, {8, "e"}}, "a",
         [this]() { removeFrames({"b"}); }, "a@3 e@9"},
        {"the frame the step ends on adds one up to the step's end", {{2, "a"}, {8, "e"}}, "a",
         [this]() { insertEvent(_timelines[0], 1, 3, "d"); },
         "a@3 d@3 e@9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _frames.clear();
        _handlers.clear();
        _timelines.clear();
        _raised.clear();
        build({c.frames});
        const std::function<void()> change = c.change;
        _handlers[c.changer] = [change](int) { change(); };
        EXPECT_EQ(play(4), c.raised);
        EXPECT_EQ(_action->getCurrentFrame(), 12);
        _node->stopAllActions();
    }
}

TEST_F(TimelinePassedFramesTest, TheFirstStepRaisesNoFrameBeyondIt)
{
    build({{{1, "a"}, {2, "b"}, {3, "c"}, {8, "e"}}});
    _handlers["a"] = [this](int) { removeFrames({"b", "c"}); };
    EXPECT_EQ(play(1), "a@3");
    EXPECT_EQ(_action->getCurrentFrame(), 3);
    EXPECT_EQ(_timelines[0]->getFrames().size(), 2);
}

TEST_F(TimelinePassedFramesTest, AnotherTimelinesEventThatTakesOutFramesBehindThePlace)
{
    // The first timeline's "x" (frame 4) takes "p" out of the second, which stands on "q" since
    // frame 3: its next step goes on from "q" to "r", raising neither again.
    build({{{4, "x"}}, {{1, "p"}, {2, "q"}, {6, "r"}}});
    _handlers["x"] = [this](int) { removeFrames({"p"}); };
    EXPECT_EQ(play(3), "p@3 q@3 x@6 r@6");
}

TEST_F(TimelinePassedFramesTest, EventsThatAddFramesAheadRaiseEachInItsStep)
{
    // Each event at frame i adds one at i + 1, up to frame 5: the walk goes on through them.
    build({{{1, "a"}, {6, "s"}}});
    const auto addNext = [this](int frameIndex) {
        if (frameIndex + 1 >= 6) return;
        tl::Timeline* timeline = _timelines[0];
        insertEvent(timeline, static_cast<int>(timeline->getFrames().size()) - 1, frameIndex + 1, "g");
    };
    _handlers["a"] = addNext;
    _handlers["g"] = addNext;
    EXPECT_EQ(play(3), "a@3 g@3 g@3 g@6 g@6 s@6");
    EXPECT_EQ(_timelines[0]->getFrames().size(), 6);
}

TEST_F(TimelinePassedFramesTest, AStepBackEndsAtAFrameBeyondItThatChangesTheFrames)
{
    // A step back from frame 5 (after "b") to 2 walks on through the last frame and round:
    // every event there adds a frame after its own (here up to frame 40). The step stops at
    // the first, and the next one goes on from there.
    build({{{1, "a"}, {3, "b"}, {10, "z"}}});
    tl::Timeline* timeline = _timelines[0];
    const auto addNext = [this, timeline](int frameIndex) {
        insertEvent(timeline, static_cast<int>(timeline->getFrames().size()), frameIndex + 1,
                    "g" + std::to_string(frameIndex + 1));
    };
    _handlers["z"] = addNext;
    for (int i = 11; i < 40; ++i) _handlers["g" + std::to_string(i)] = addNext;
    _node->runAction(_action);
    _action->gotoFrameAndPlay(0, 40, false);
    timeline->stepToFrame(5);
    EXPECT_EQ(_raised, "a@0 b@0");
    _raised.clear();
    timeline->stepToFrame(2);
    EXPECT_EQ(_raised, "z@0");
    EXPECT_EQ(timeline->getFrames().size(), 4);
    _raised.clear();
    timeline->stepToFrame(3);
    EXPECT_EQ(_raised, "g11@0");
}

} // namespace
