// A step that passes several event frames at once, whose first event takes frames out of the
// timeline being walked: the walk stops there, and no frame beyond the step is raised.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/scene2d/TSNode.h"

namespace {

namespace tl = studio::timeline;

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

    tessera::Node* _node = nullptr;
};

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

TEST_F(TimelinePassedFramesTest, AnEventThatTakesOutFramesEndsTheWalkWithinTheStep)
{
    using Frames = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* what;
        Frames frames;
        std::set<std::string> removedByA;
    };
    // Each step moves 3 frames on, from frame 0 to frame 3; "e" lies beyond it.
    const Case cases[] = {
        {"the frames up to the step's end", {{1, "a"}, {2, "b"}, {3, "c"}, {8, "e"}}, {"b", "c"}},
        {"more frames than the step reaches", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {8, "e"}}, {"b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* timeline = tl::Timeline::create();
        timeline->setActionTag(1);
        std::vector<tl::EventFrame*> frames;
        for (const auto& entry : c.frames) {
            auto* frame = tl::EventFrame::create();
            frame->setFrameIndex(static_cast<unsigned int>(entry.first));
            frame->setEvent(entry.second);
            timeline->addFrame(frame);
            frames.push_back(frame);
        }
        auto* action = tl::ActionTimeline::create();
        action->setDuration(20);
        action->addTimeline(timeline);
        action->setTimeSpeed(3);
        std::vector<std::string> raised;
        action->setFrameEventCallFunc([&](tl::Frame* frame) {
            const std::string name = static_cast<tl::EventFrame*>(frame)->getEvent();
            raised.push_back(name);
            if (name != "a") return;
            for (tl::EventFrame* kept : frames) {
                if (c.removedByA.count(kept->getEvent()) != 0) timeline->removeFrame(kept);
            }
        });
        _node->runAction(action);
        action->gotoFrameAndPlay(0, 20, false);
        tessera::Director::getInstance()->mainLoop();

        EXPECT_EQ(action->getCurrentFrame(), 3);
        EXPECT_EQ(joined(raised), "a") << "no frame the step never reached, and none twice";
        EXPECT_EQ(timeline->getFrames().size(), c.frames.size() - c.removedByA.size());
        _node->stopAllActions();
    }
}

} // namespace
