// Movement and frame listeners of an armature that remove bones, the armature, its animation
// or themselves while the armature is reporting to them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "support/SceneFrame.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSBatchNode.h"
#include "tessera/editor-support/armature/TSBone.h"

namespace {

using Events = std::vector<std::string>;

class CountedArmature : public studio::Armature {
public:
    static CountedArmature* create(int* freed)
    {
        auto* armature = new CountedArmature();
        armature->_freed = freed;
        armature->init("hero");
        armature->autorelease();
        return armature;
    }
    ~CountedArmature() override { ++*_freed; }

private:
    int* _freed = nullptr;
};

// The scene frame gives the armatures' programs a GL context.
class ArmatureCallbacksTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        armature_test::registerHero();
        _armature = CountedArmature::create(&_freed);
        // A parent is the armature's only holder, as in a game's scene.
        _parent = tessera::Node::create();
        _parent->retain();
        _parent->addChild(_armature);
        clearPool();
    }
    void TearDown() override
    {
        _parent->release();
        clearPool();
        studio::ArmatureDataManager::destroyInstance();
        SceneFrame::TearDown();
    }

    // What the end of a frame does.
    static void clearPool() { tessera::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Records every event as "START walk" or "frame swing on arm", then runs `react` once, at
    // the first event whose record is `reactTo`.
    void listen(const std::string& reactTo, std::function<void()> react)
    {
        auto note = [this, reactTo, react](const std::string& line) {
            _events.push_back(line);
            if (line == reactTo && !_reacted) {
                _reacted = true;
                react();
            }
        };
        studio::ArmatureAnimation* animation = _armature->getAnimation();
        animation->setMovementEventCallFunc(
            [note](studio::Armature*, studio::MovementEventType type, const std::string& name) {
                static const char* kinds[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
                note(std::string(kinds[type]) + " " + name);
            });
        animation->setFrameEventCallFunc([note](studio::Bone* bone, const std::string& name, int, int) {
            note("frame " + name + " on " + bone->getName());
        });
    }

    // Updates of `dt` seconds each, as the scheduler runs them.
    void steps(int count, float dt = 1.f / 60)
    {
        for (int i = 0; i < count && _freed == 0; ++i) _armature->update(dt);
    }

    int _freed = 0;
    studio::Armature* _armature = nullptr;
    tessera::Node* _parent = nullptr;
    Events _events;
    bool _reacted = false;
};

// walk loops over 10 frames with "swing" on frame 0 and "mid" on frame 5, both on the arm.
TEST_F(ArmatureCallbacksTest, BoneRemovedByAMovementListenerIsNoLongerPlayed)
{
    listen("LOOP_COMPLETE walk", [this] { _armature->removeBone(_armature->getBone("arm"), true); });
    _armature->getAnimation()->play("walk");
    steps(40);
    EXPECT_EQ(_armature->getBone("arm"), nullptr);
    EXPECT_EQ(_armature->getChildrenCount(), 1);
    EXPECT_EQ(_events, (Events{"frame swing on arm", "START walk", "frame mid on arm", "LOOP_COMPLETE walk",
                               "LOOP_COMPLETE walk", "LOOP_COMPLETE walk", "LOOP_COMPLETE walk"}));
}

// One long update passes two key frames of the arm: the second event is about a bone the
// first one's listener removed.
TEST_F(ArmatureCallbacksTest, FrameEventsOfABoneRemovedByAnEarlierOneAreDropped)
{
    studio::ArmatureDataManager::getInstance()->getAnimationData("hero")->addMovement(armature_test::movement(
        "dance", 10, false,
        {armature_test::frame(0, 0), armature_test::frame(2, 0, "a"), armature_test::frame(4, 0, "b"),
         armature_test::frame(9, 0)}));
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "the arm removed at a" : "nothing removed");
        _armature->removeFromParent();
        _freed = 0;
        _armature = CountedArmature::create(&_freed);
        _parent->addChild(_armature);
        _events.clear();
        _reacted = false;
        listen("frame a on arm", [this, remove] {
            if (remove) _armature->removeBone(_armature->getBone("arm"), true);
        });
        _armature->getAnimation()->play("dance", 0);
        clearPool();
        steps(1, 6.f / 60);
        steps(20);
        const Events expected = remove ? Events{"START dance", "frame a on arm", "COMPLETE dance"}
                                       : Events{"START dance", "frame a on arm", "frame b on arm", "COMPLETE dance"};
        EXPECT_EQ(_events, expected);
    }
}

TEST_F(ArmatureCallbacksTest, ListenersMayChangeTheArmatureTheyListenTo)
{
    struct Case {
        const char* name;
        const char* reactTo;
        std::function<void(studio::Armature*)> react;
        Events events;
        int freed;
    };
    const Case cases[] = {
        {"removes it from its parent", "START walk", [](studio::Armature* a) { a->removeFromParent(); },
         {"frame swing on arm", "START walk"}, 1},
        {"plays another movement", "LOOP_COMPLETE walk", [](studio::Armature* a) { a->getAnimation()->play("jump"); },
         {"frame swing on arm", "START walk", "frame mid on arm", "LOOP_COMPLETE walk", "START jump",
          "COMPLETE jump"},
         0},
        {"makes it anew", "START walk", [](studio::Armature* a) { a->init("hero"); }, {"frame swing on arm", "START walk"},
         0},
        {"sets another animation", "START walk",
         [](studio::Armature* a) { a->setAnimation(studio::ArmatureAnimation::create(a)); },
         {"frame swing on arm", "START walk"}, 0},
        {"stops the movement", "frame mid on arm", [](studio::Armature* a) { a->getAnimation()->stop(); },
         {"frame swing on arm", "START walk", "frame mid on arm"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _freed = 0;
        _events.clear();
        _reacted = false;
        _armature = CountedArmature::create(&_freed);
        _parent->addChild(_armature);
        clearPool();
        listen(c.reactTo, [this, &c] { c.react(_armature); });
        _armature->getAnimation()->play("walk");
        steps(40);
        EXPECT_EQ(_events, c.events);
        EXPECT_EQ(_freed, c.freed);
        if (_freed == 0) _armature->removeFromParent();
    }
}

// A listener that sets another listener destroys the one running, with what it holds.
TEST_F(ArmatureCallbacksTest, ListenerReplacingItselfFinishesItsCall)
{
    auto log = std::make_shared<Events>();
    studio::ArmatureAnimation* animation = _armature->getAnimation();
    animation->setMovementEventCallFunc(
        [log, animation](studio::Armature*, studio::MovementEventType, const std::string& name) {
            animation->setMovementEventCallFunc([](studio::Armature*, studio::MovementEventType, const std::string&) {});
            log->push_back("first " + name);
        });
    animation->play("walk");
    steps(40);
    EXPECT_EQ(*log, (Events{"first walk"}));
}

// A batch node names its armatures while it holds them: one whose enter callback takes it out
// again and gives back the last reference is gone when addChild returns, and nothing after
// it touches the armature.
TEST_F(ArmatureCallbacksTest, AnArmatureLeavingABatchNodeFromItsEnterIsGoneAndNotNamed)
{
    auto* scene = tessera::Scene::create();
    auto* batch = studio::BatchNode::create();
    scene->addChild(batch);
    runOneFrame(scene);
    int freed = 0;
    CountedArmature* leaving = CountedArmature::create(&freed);
    leaving->retain();
    clearPool();
    leaving->setOnEnterCallback([leaving] {
        leaving->removeFromParent();
        leaving->release();
    });
    batch->addChild(leaving);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(batch->getChildrenCount(), 0);
}

} // namespace
