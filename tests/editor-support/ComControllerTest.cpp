// The controller component: listeners that exist exactly while their flags are set, and the
// owner's update scheduled when it joins a node.
#include <gtest/gtest.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/studio/TSComController.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSNode.h"

namespace {

// Counts what reaches the touch handlers, so a test can tell one registered listener from two.
class CountingController : public studio::ComController {
public:
    static CountingController* make() { return tessera::autoreleased(new CountingController()); }
    void onTouchesBegan(const std::vector<tessera::Touch*>& touches, tessera::Event*) override
    {
        // Adds the number of touches, not of calls; the single touch of touchDown() adds 1 per
        // registered listener.
        allAtOnce += static_cast<int>(touches.size());
    }
    bool onTouchBegan(tessera::Touch* touch, tessera::Event* event) override
    {
        ++oneByOne;
        // The base handler's result decides whether the touch is claimed, and the swallowing check
        // below depends on it.
        return studio::ComController::onTouchBegan(touch, event);
    }
    int allAtOnce = 0;
    int oneByOne = 0;
};

class ComControllerTest : public ::testing::Test {
protected:
    // Sends one began event through the director's dispatcher. Touch and event live on the stack,
    // so a handler must not keep them after the call.
    static void touchDown()
    {
        tessera::Touch touch;
        touch.setTouchInfo(1, 10, 10);
        tessera::EventTouch event;
        event.setTouches({&touch});
        event.setEventCode(tessera::EventTouch::EventCode::BEGAN);
        tessera::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    void SetUp() override
    {
        tessera::EventDispatcher* dispatcher = tessera::Director::getInstance()->getEventDispatcher();
        // The dispatcher is shared with other tests, so its former state is kept for TearDown to
        // put back.
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
    }
    void TearDown() override { tessera::Director::getInstance()->getEventDispatcher()->setEnabled(wasEnabled); }
    bool wasEnabled = false;
    // Autoreleased objects made during a test go with this pool when the fixture is destroyed,
    // which is after TearDown.
    tessera::AutoreleasePool pool{"controller"};
};

TEST_F(ComControllerTest, TouchListenerFollowsItsFlagModeAndPriority)
{
    auto* controller = CountingController::make();
    EXPECT_EQ(controller->getName(), "TSComController");
    EXPECT_EQ(controller->getTouchPriority(), -1);
    controller->setTouchEnabled(true);
    tessera::EventListener* first = controller->getTouchListener();
    ASSERT_NE(dynamic_cast<tessera::EventListenerTouchAllAtOnce*>(first), nullptr);
    controller->setTouchEnabled(true);
    EXPECT_EQ(controller->getTouchListener(), first) << "enabling twice keeps one listener";
    touchDown();
    EXPECT_EQ(controller->allAtOnce, 1);

    // A new priority or mode on an enabled controller swaps the listener, so a pointer taken
    // earlier, such as first, is not to be used again.
    controller->setTouchPriority(-5);
    ASSERT_NE(controller->getTouchListener(), nullptr);
    EXPECT_EQ(controller->getTouchListener()->getFixedPriority(), -5);
    touchDown();
    EXPECT_EQ(controller->allAtOnce, 2) << "the old listener is gone: one call per touch";

    controller->setTouchMode(1);
    auto* oneByOne = dynamic_cast<tessera::EventListenerTouchOneByOne*>(controller->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());

    // The default began handler claims the touch and swallows it from a later listener.
    auto* later = tessera::EventListenerTouchOneByOne::create();
    int laterCalls = 0;
    // The comma expression counts the call and returns true to claim the touch. It refers to the
    // local laterCalls, so the listener has to be removed before the test returns.
    later->onTouchBegan = [&](tessera::Touch*, tessera::Event*) { return ++laterCalls, true; };
    tessera::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(later, 10);
    touchDown();
    EXPECT_EQ(controller->oneByOne, 1);
    EXPECT_EQ(laterCalls, 0);

    // With the controller's listener gone, the next touch gets through to the later one, which
    // then counts its first call.
    controller->setTouchEnabled(false);
    EXPECT_EQ(controller->getTouchListener(), nullptr);
    touchDown();
    EXPECT_EQ(laterCalls, 1);
    tessera::Director::getInstance()->getEventDispatcher()->removeEventListener(later);
    controller->setKeypadEnabled(false);
    EXPECT_FALSE(controller->isKeypadEnabled());
}

class ComControllerUpdateNode : public tessera::Node {
public:
    void update(float delta) override
    {
        ++updates;
        tessera::Node::update(delta);
    }
    int updates = 0;
};

TEST_F(ComControllerTest, JoiningANodeSchedulesItsUpdate)
{
    auto* node = tessera::autoreleased(new ComControllerUpdateNode());
    // Adding the component is what schedules the node's update; the test itself never asks for it.
    node->addComponent(studio::ComController::create());
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    scheduler->update(1.0f / 60);
    EXPECT_EQ(node->updates, 0) << "paused until the node runs";
    // Called directly, without a scene, to set the node running, so that the next tick counts
    // once.
    node->onEnter();
    scheduler->update(1.0f / 60);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
    // The scheduler outlives the test, so the node is taken off it before the pool releases the
    // node.
    node->unscheduleUpdate();
}

} // namespace
