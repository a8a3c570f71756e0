// Listeners of a skeleton animation that take the node, its tracks or its state away while
// the node is reporting to them, as games do: an effect that removes itself when done.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SkeletonTestSupport.h"
#include "tessera/editor-support/spine/TSSkeletonAnimation.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace {

using skeleton_test::atlas;
using skeleton_test::fixture;
namespace sk = tessera::skeletal;
using Calls = std::vector<std::string>;

class CountedSkeleton : public spine::SkeletonAnimation {
public:
    static CountedSkeleton* create(int* freed) {
        auto* node = new CountedSkeleton();
        node->_freed = freed;
        if (!node->initWithFile(fixture("twopages.json"), atlas(), 1)) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }
    ~CountedSkeleton() override { ++*_freed; }

private:
    int* _freed = nullptr;
};

class SkeletonCallbacksTest : public skeleton_test::SkeletonFrame {
protected:
    void SetUp() override {
        SkeletonFrame::SetUp();
        fresh();
    }

    // A new node with its own count of deletions, and an empty record.
    void fresh() {
        _freedCounts.push_back(0);
        _node = CountedSkeleton::create(&_freedCounts.back());
        ASSERT_NE(_node, nullptr);
        _calls.clear();
        _reacted = false;
    }
    int freed() const { return _freedCounts.back(); }

    // Records every listener call as "kind track animation" and then runs `react`, once, at
    // the first call of that kind.
    void listen(const std::string& reactTo, std::function<void()> react) {
        auto note = [this, reactTo, react](const char* kind, int track) {
            const sk::TrackEntry* entry = sk::getCurrentTrackEntry(_node->getState(), track);
            _calls.push_back(std::string(kind) + " " + std::to_string(track) + " " +
                             (entry != nullptr ? entry->animation->name.c_str() : "-"));
            if (reactTo == kind && !_reacted) {
                _reacted = true;
                react();
            }
        };
        _node->setStartListener([note](int track) { note("start", track); });
        _node->setEndListener([note](int track) { note("end", track); });
        _node->setCompleteListener([note](int track, int) { note("complete", track); });
        _node->setEventListener([note](int track, const sk::Event*) { note("event", track); });
    }

    // The node alone in a running scene, the frame's pool emptied: the scene is its only holder.
    tessera::Scene* runInScene() {
        tessera::Scene* scene = tessera::Scene::create();
        scene->addChild(_node);
        runOneFrame(scene);
        EXPECT_EQ(_node->getReferenceCount(), 1u);
        return scene;
    }

    // Frames of 1/60 s until the node is freed, at most `limit` of them; the frames run.
    int framesUntilFreed(int limit) {
        tessera::Director* director = tessera::Director::getInstance();
        for (int frame = 1; frame <= limit; ++frame) {
            director->mainLoop();
            if (freed() != 0) return frame;
        }
        return -1;
    }

    CountedSkeleton* _node = nullptr;
    std::deque<int> _freedCounts;
    Calls _calls;
    bool _reacted = false;
};

// The node's only holder is its parent; the handler removes it from there.
TEST_F(SkeletonCallbacksTest, NodeRemovingItselfFromItsHandlersIsFreedAfterThem) {
    struct Case {
        const char* kind;
        const char* animation;
        bool loop;
        Calls calls;
        int frame;  // the frame in which the node goes
    };
    const Case cases[] = {
        // wave keys "hit" at 0.5 s and ends at 1 s; the effect goes when it is done.
        {"complete", "wave", false, {"start 0 wave", "event 0 wave", "complete 0 wave"}, 60},
        {"event", "wave", true, {"start 0 wave", "event 0 wave"}, 30},
        // hold keys its event at its end: the completion, reported in the same update, still
        // reaches the node, which goes when its update ends.
        {"event", "hold", false, {"start 0 hold", "event 0 hold", "complete 0 hold"}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " of " + c.animation);
        fresh();
        tessera::Scene* scene = runInScene();
        scene->retain();
        const ssize_t children = scene->getChildrenCount();
        listen(c.kind, [this] { _node->removeFromParent(); });
        _node->setAnimation(0, c.animation, c.loop);
        EXPECT_EQ(framesUntilFreed(120), c.frame);
        EXPECT_EQ(_calls, c.calls);
        EXPECT_EQ(scene->getChildrenCount(), children - 1);
        scene->release();
    }
}

// A script that took its own reference lets go of it in the handler, outside any scene.
TEST_F(SkeletonCallbacksTest, NodeLetGoOfInItsCompleteHandlerIsFreedWhenItsUpdateEnds) {
    _node->retain();
    listen("complete", [this] { _node->release(); });
    _node->setAnimation(0, "hold", false);
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(_node->getReferenceCount(), 1u);
    _node->update(0.3f);
    EXPECT_EQ(freed(), 1);
    EXPECT_EQ(_calls, (Calls{"start 0 hold", "event 0 hold", "complete 0 hold"}));
}

// A handler that takes the node away from inside a track call: the caller, a script's binding,
// still uses the node when the call returns, so it lives to the end of the frame.
TEST_F(SkeletonCallbacksTest, NodeRemovedByTheStartOfItsOwnTrackCallLivesToTheFrameEnd) {
    tessera::Scene* scene = runInScene();
    listen("start", [this] { _node->removeFromParent(); });
    EXPECT_NE(_node->setAnimation(0, "wave", false), nullptr);
    EXPECT_EQ(freed(), 0);
    EXPECT_EQ(_node->getParent(), nullptr);
    runOneFrame(scene);
    EXPECT_EQ(freed(), 1);
    EXPECT_EQ(_calls, (Calls{"start 0 wave"}));
}

// Handlers that change the tracks of the node reporting to them.
TEST_F(SkeletonCallbacksTest, HandlersSettingOrClearingTracksLeaveTheStateTheyAskFor) {
    struct Case {
        const char* kind;
        std::function<void(spine::SkeletonAnimation*)> react;
        Calls calls;
        const char* current;  // on track 0 afterwards, "" for none
    };
    const Case cases[] = {
        {"start", [](spine::SkeletonAnimation* n) { n->setAnimation(0, "hold", false); },
         {"start 0 wave", "end 0 hold", "start 0 hold", "event 0 hold", "complete 0 hold"}, "hold"},
        {"event", [](spine::SkeletonAnimation* n) { n->clearTracks(); },
         {"start 0 wave", "event 0 wave", "end 0 -"}, ""},
        {"complete", [](spine::SkeletonAnimation* n) { n->setAnimation(0, "back", false); },
         {"start 0 wave", "event 0 wave", "complete 0 wave", "end 0 back", "start 0 back"}, "back"},
        {"complete", [](spine::SkeletonAnimation* n) { n->clearTrack(0); },
         {"start 0 wave", "event 0 wave", "complete 0 wave", "end 0 -"}, ""},
        {"end", [](spine::SkeletonAnimation* n) { n->setAnimation(0, "back", true); },
         // The notices of the change asked for follow those of the one under way.
         {"start 0 wave", "event 0 wave", "end 0 hold", "start 0 back", "end 0 back", "start 0 back",
          "complete 0 back"},
         "back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fresh();
        tessera::Scene* scene = runInScene();
        listen(c.kind, [this, &c] { c.react(_node); });
        _node->setAnimation(0, "wave", false);
        // The end case: past wave's event, hold replaces it.
        for (int i = 0; i < 40; ++i) runOneFrame(scene);
        if (std::string(c.kind) == "end") _node->setAnimation(0, "hold", false);
        for (int i = 0; i < 40; ++i) runOneFrame(scene);
        EXPECT_EQ(_calls, c.calls);
        const sk::TrackEntry* entry = sk::getCurrentTrackEntry(_node->getState(), 0);
        EXPECT_EQ(std::string(entry != nullptr ? entry->animation->name.c_str() : ""), c.current);
        EXPECT_EQ(freed(), 0);
    }
}

// The entry a call returns is the caller's to use: not one a start handler already replaced.
TEST_F(SkeletonCallbacksTest, SetAnimationReplacedByItsStartHandlerReturnsNoEntry) {
    listen("start", [this] { _node->setAnimation(0, "hold", false); });
    EXPECT_EQ(_node->setAnimation(0, "wave", false), nullptr);
    const sk::TrackEntry* entry = sk::getCurrentTrackEntry(_node->getState(), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->animation->name.c_str()), "hold");
    // Nothing replaces the second one: it is returned.
    EXPECT_NE(_node->setAnimation(0, "back", false), nullptr);
}

} // namespace
