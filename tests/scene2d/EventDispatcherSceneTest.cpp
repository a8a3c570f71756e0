/*
 * Checks how an event dispatcher orders, pauses and drops listeners that are tied to scene nodes.
 * The fixture makes its own dispatcher and scene, installs the scene as the running one and enters
 * it by hand, so no director loop is involved. A typical test adds nodes, ties logging listeners
 * to them, dispatches touch phases and compares the shared log with the expected order.
 * Dispatching is synchronous, so the log is complete as soon as the call returns. Nodes must be
 * given the fixture's dispatcher before they enter the scene, which the helpers take care of.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerMouse.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

#include "support/RunningScene.h"
#include "support/TouchLog.h"

using namespace tessera;

namespace {

using tessera::testing::dispatchTouches;
using tessera::testing::makeTouchLogger;
using tessera::testing::RunningScene;

using Log = std::vector<std::string>;

// Owns one reference to the dispatcher and one to the scene. The camera, nodes and listeners are
// plain pointers, kept alive by the scene, the dispatcher or the autorelease pool.
class EventDispatcherSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dispatcher = new EventDispatcher();
        _dispatcher->setEnabled(true);
        _scene = Scene::create();
        // create() returns an autoreleased scene. This reference keeps it through tests that clear
        // the pool half way.
        _scene->retain();
        _scene->setEventDispatcher(_dispatcher);
        _camera = _scene->getDefaultCamera();
        RunningScene::set(_scene);
        // From here on a child added to the scene enters at once, which is what lets its listeners
        // receive events.
        _scene->onEnter();
        // One touch with a fixed id serves all phases, so that a later phase can be matched with
        // the listener that claimed its beginning.
        _touch.setTouchInfo(0, 10, 10);
    }

    // Takes things down in the reverse order. Clearing the pool can destroy nodes that still point
    // to the dispatcher, so the dispatcher's own reference is given up last.
    void TearDown() override {
        _scene->onExit();
        RunningScene::set(nullptr);
        _scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        _dispatcher->release();
    }

    // The flag is a bit that node camera masks are tested against: a mask of 3 includes a camera
    // with flag 2, a mask of 4 does not.
    Camera* addCamera(unsigned short flag) {
        Camera* camera = Camera::create();
        camera->setEventDispatcher(_dispatcher);
        camera->setCameraFlag(flag);
        _scene->addChild(camera);
        return camera;
    }

    // The dispatcher is set before addChild, because entering a running parent already resumes the
    // node's listeners through it. The parent owns the node that is returned.
    Node* addNode(Node* parent, int localZ = 0) {
        Node* node = Node::create();
        node->setEventDispatcher(_dispatcher);
        parent->addChild(node, localZ);
        return node;
    }

    // Logs "tag:phase" for each call. With claim the listener accepts the touch at its beginning
    // and so receives the later phases too. With swallow a claimed touch goes no further to
    // listeners below.
    EventListenerTouchOneByOne* touchLogger(Node* node, const std::string& tag, bool claim, bool swallow) {
        auto* listener = makeTouchLogger(_log, tag, claim, swallow);
        _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    void touchPhase(EventTouch::EventCode code) { dispatchTouches(_dispatcher, code, {&_touch}); }

    EventDispatcher* _dispatcher = nullptr;
    Scene* _scene = nullptr;
    Camera* _camera = nullptr;
    Touch _touch;
    Log _log;
};

} // namespace

// Of two siblings with equal z the one added later is drawn on top, so b is asked first. It claims
// and swallows the touch, and a sees neither phase although it would have claimed.
TEST_F(EventDispatcherSceneTest, NodeDrawnOnTopIsAskedFirstAndSwallows) {
    Node* a = addNode(_scene);
    Node* b = addNode(_scene);
    touchLogger(a, "a", true, false);
    touchLogger(b, "b", true, true);
    touchPhase(EventTouch::EventCode::BEGAN);
    touchPhase(EventTouch::EventCode::ENDED);
    EXPECT_EQ(_log, (Log{"b:began", "b:ended"}));
}

// The same two nodes without swallowing: both claim, and each later phase reaches them in the same
// top-down order.
TEST_F(EventDispatcherSceneTest, ClaimWithoutSwallowLetsTheNodeBelowClaimToo) {
    Node* a = addNode(_scene);
    Node* b = addNode(_scene);
    touchLogger(a, "a", true, false);
    touchLogger(b, "b", true, false);
    touchPhase(EventTouch::EventCode::BEGAN);
    touchPhase(EventTouch::EventCode::MOVED);
    touchPhase(EventTouch::EventCode::ENDED);
    EXPECT_EQ(_log, (Log{"b:began", "a:began", "b:moved", "a:moved", "b:ended", "a:ended"}));
}

TEST_F(EventDispatcherSceneTest, NodeListenersSitBetweenNegativeAndPositivePriorities) {
    Node* node = addNode(_scene);
    // Returns false from onTouchBegan so that the touch travels on and each listener gets its turn
    // in the log.
    auto fixed = [this](const std::string& tag, int priority) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this, tag](Touch*, Event*) {
            _log.push_back(tag);
            return false;
        };
        _dispatcher->addEventListenerWithFixedPriority(listener, priority);
    };
    // Added in the reverse of the expected order, so the log can only come out right if the
    // dispatcher sorts by priority.
    fixed("p2", 2);
    fixed("p1", 1);
    fixed("m1", -1);
    auto* listener = EventListenerTouchOneByOne::create();
    Node* target = nullptr;
    listener->onTouchBegan = [&](Touch*, Event* event) {
        _log.push_back("node");
        // The current target belongs to the call in progress, so it is stored here and compared
        // after the dispatch.
        target = event->getCurrentTarget();
        return false;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"m1", "node", "p1", "p2"}));
    EXPECT_EQ(target, node);
}

TEST_F(EventDispatcherSceneTest, DrawingOrderDecidesTheRank) {
    // Ranks grow with drawing order: negative-z children, then the parent, then its
    // other children; a higher global z beats the tree.
    Node* parent = addNode(_scene);
    Node* below = addNode(parent, -1);
    Node* above = addNode(parent, 1);
    Node* sibling = addNode(_scene);
    Node* early = addNode(_scene);
    // Added with z 0 and then moved behind its siblings, which shows that reordering counts and
    // not just the order of adding.
    _scene->reorderChild(early, -5);
    Node* global = addNode(_scene);
    _scene->reorderChild(global, -10);
    // Its local z of -10 would make it the last to be asked, but the global z is compared first
    // and puts it on top.
    global->setGlobalZOrder(1.0f);
    for (auto [node, tag] : {std::pair<Node*, const char*>{parent, "parent"}, {below, "below"}, {above, "above"},
                             {sibling, "sibling"}, {early, "early"}, {global, "global"}}) {
        touchLogger(node, tag, false, false);
    }
    // Drawn from back to front the nodes are early, below, parent, above, sibling, global. Touches
    // are offered in exactly the opposite order.
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"global:began", "sibling:began", "above:began", "parent:began", "below:began",
                         "early:began"}));
}

// b is on top at first, as the later sibling. Raising a to z 5 turns the order round without any
// listener being added again.
TEST_F(EventDispatcherSceneTest, RaisingLocalZOrderReordersAtTheNextDispatch) {
    Node* a = addNode(_scene);
    Node* b = addNode(_scene);
    touchLogger(a, "a", false, false);
    touchLogger(b, "b", false, false);
    touchPhase(EventTouch::EventCode::BEGAN);
    a->setLocalZOrder(5);
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"b:began", "a:began", "a:began", "b:began"}));
}

// Being registered and being paused are separate states: the listener is registered throughout,
// but gets touches only while its node is in the running scene.
TEST_F(EventDispatcherSceneTest, ListenersOfANodeOffTheSceneStayPausedUntilItEnters) {
    Node* detached = Node::create();
    detached->setEventDispatcher(_dispatcher);
    EventListenerTouchOneByOne* listener = touchLogger(detached, "d", true, false);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_TRUE(listener->isPaused());
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(_log.empty());

    _scene->addChild(detached); // enters the running scene
    EXPECT_FALSE(listener->isPaused());
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"d:began"}));

    // Without cleanup the listener stays registered and is merely paused. The node itself lives on
    // through its pool reference, which is held until TearDown.
    detached->removeFromParentAndCleanup(false); // onExit pauses again
    EXPECT_TRUE(listener->isPaused());
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"d:began"}));
}

TEST_F(EventDispatcherSceneTest, NodeMaskMatchingTwoCamerasIsOfferedTheTouchTwice) {
    Camera* second = addCamera(2);
    Node* node = addNode(_scene);
    // Bits 1 and 2: the default camera's and that of the one just added.
    node->setCameraMask(3);
    std::vector<Camera*> visiting;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        visiting.push_back(Camera::getVisitingCamera());
        // Refusing the touch lets the dispatcher go on and offer it again for the next camera.
        return false;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    touchPhase(EventTouch::EventCode::BEGAN);
    // Last camera first; the visiting camera is cleared afterwards.
    EXPECT_EQ(visiting, (std::vector<Camera*>{second, _camera}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    visiting.clear();
    // An invisible camera is passed over, so the node is asked once although its mask still
    // matches both.
    second->setVisible(false);
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(visiting, (std::vector<Camera*>{_camera}));

    visiting.clear();
    // A bit that neither camera has, so the listener is not called at all.
    node->setCameraMask(4);
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(visiting.empty());
}

TEST_F(EventDispatcherSceneTest, WithoutRunningSceneOnlyFixedListenersGetTouches) {
    Node* node = addNode(_scene);
    touchLogger(node, "node", false, false);
    auto* fixed = EventListenerTouchOneByOne::create();
    fixed->onTouchBegan = [this](Touch*, Event*) {
        _log.push_back("fixed");
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(fixed, 1);
    // Node listeners are ranked by walking the running scene. With none set they are left out,
    // while fixed priorities need no scene.
    RunningScene::set(nullptr);
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"fixed"}));
    RunningScene::set(_scene);
    touchPhase(EventTouch::EventCode::BEGAN);
    // Once the scene is back the node's listener runs again, ahead of the fixed one with its
    // positive priority.
    EXPECT_EQ(_log, (Log{"fixed", "node:began", "fixed"}));
}

// With two cameras matching the node, the mouse listener is called once per camera, but a key
// press has no position to look up and arrives once.
TEST_F(EventDispatcherSceneTest, MouseGoesOverCamerasAndKeyboardDoesNot) {
    addCamera(2);
    Node* node = addNode(_scene);
    node->setCameraMask(3);
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [this](EventMouse*) { _log.push_back("mouse"); };
    _dispatcher->addEventListenerWithSceneGraphPriority(mouse, node);
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event* event) {
        // The tag records whether the event carried a target, so the log also shows that keyboard
        // events name the node.
        _log.push_back(event->getCurrentTarget() ? "key-node" : "key");
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(keyboard, node);

    EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
    _dispatcher->dispatchEvent(&down);
    EventKeyboard key(EventKeyboard::KeyCode::KEY_MENU, true);
    _dispatcher->dispatchEvent(&key);
    EXPECT_EQ(_log, (Log{"mouse", "mouse", "key-node"}));
}

TEST_F(EventDispatcherSceneTest, RemovingTargetListenersRecursively) {
    Node* parent = addNode(_scene);
    Node* child = addNode(parent);
    EventListenerTouchOneByOne* p = touchLogger(parent, "p", false, false);
    EventListenerTouchOneByOne* c = touchLogger(child, "c", false, false);
    // The true extends the removal to the children of the target, so the child's listener goes as
    // well.
    _dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_FALSE(p->isRegistered());
    EXPECT_FALSE(c->isRegistered());
    EXPECT_EQ(c->getAssociatedNode(), nullptr);
    // The dispatcher has dropped its reference. The one left is the autorelease pool's, which is
    // why the pointers may still be read here.
    EXPECT_EQ(c->getReferenceCount(), 1u);
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(_log.empty());
}

TEST_F(EventDispatcherSceneTest, NodeDestroyedInsideADispatchIsSkippedSafely) {
    // Made by hand rather than with addNode, since the extra reference has to be taken before the
    // pool is cleared.
    Node* victim = Node::create();
    victim->setEventDispatcher(_dispatcher);
    victim->retain(); // ours alone once the pool is drained
    _scene->addChild(victim);
    EventListenerTouchOneByOne* victimListener = touchLogger(victim, "victim", true, false);
    // Keeps the listener readable after its node and the dispatcher have let go of it.
    victimListener->retain();
    // Added after the victim and so drawn above it: the killer runs first, while the victim's
    // listener is still waiting in the same dispatch.
    Node* top = addNode(_scene);
    auto* killer = EventListenerTouchOneByOne::create();
    killer->onTouchBegan = [&](Touch*, Event*) {
        _log.push_back("killer");
        victim->removeFromParent();
        // With the pool cleared there were two references, the scene's and ours. removeFromParent
        // gives up the first and this the second, which runs the destructor in the middle of the
        // dispatch.
        victim->release(); // the node is gone now
        victim = nullptr;
        return false;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(killer, top);
    // Has to come before the dispatch. Otherwise the pool would still hold the victim and the
    // release in the handler would not destroy it.
    PoolManager::getInstance()->getCurrentPool()->clear();

    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"killer"}));
    EXPECT_FALSE(victimListener->isRegistered());
    // The remaining reference is the one taken by the test: the dispatcher let go even though the
    // removal came during its own dispatch.
    EXPECT_EQ(victimListener->getReferenceCount(), 1u);
    victimListener->release();
}

// A listener added from inside a handler must not stay paused when its node is already running, as
// the node will not enter again to resume it.
TEST_F(EventDispatcherSceneTest, ListenerAddedForARunningNodeInsideADispatchIsResumedLater) {
    Node* node = addNode(_scene);
    auto* late = EventListenerTouchOneByOne::create();
    late->onTouchBegan = [this](Touch*, Event*) {
        _log.push_back("late");
        return false;
    };
    auto* adder = EventListenerCustom::create("add", [&](EventCustom*) {
        // Runs while the custom event is still being dispatched, so the dispatcher has to take in
        // a new listener during its own work.
        _dispatcher->addEventListenerWithSceneGraphPriority(late, node);
    });
    _dispatcher->addEventListenerWithFixedPriority(adder, 1);
    _dispatcher->dispatchCustomEvent("add");
    // Checked right after the dispatch returns: by then the listener is active, and the next touch
    // reaches it.
    EXPECT_FALSE(late->isPaused());
    touchPhase(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_log, (Log{"late"}));
}
