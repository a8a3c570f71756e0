/*
 * Builds nodes with a protected child list beside the ordinary one and checks drawing order,
 * life-cycle calls, cascades, removal and refused additions. Helper nodes write "<name> <event>"
 * through recordProtected into the log that the running fixture publishes in g_protectedLog; tests
 * compare it whole, so order and number of entries count as much as presence. Nodes are handed to
 * the fixture's pool on creation and live until it is cleared, unless a test retains them. Later
 * tests use a script event engine instead, whose handlers change the lists while a node is still
 * walking them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene2d/ChildListCases.h"
#include "scene2d/NodeEventLog.h"
#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSProtectedNode.h"

namespace tessera {
namespace {

using Log = std::vector<std::string>;
// Points at the running fixture's log from SetUp to TearDown and is null otherwise, so nodes can
// log without knowing the test they belong to.
Log* g_protectedLog = nullptr;

// Entries that arrive while no fixture has published a log are dropped instead of dereferencing
// null.
void recordProtected(const std::string& entry) {
    if (g_protectedLog != nullptr) g_protectedLog->push_back(entry);
}

// Logs its draw and its life-cycle calls under its name.
class LifecycleNode : public Node {
public:
    // Hands the creation reference to the current autorelease pool. A test that needs the node
    // after the pool is cleared has to retain it first.
    static LifecycleNode* create(const std::string& name, int z = 0) {
        auto* node = new LifecycleNode();
        node->init();
        node->setName(name);
        node->setLocalZOrder(z);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { recordProtected(getName() + " draw"); }
    void onEnter() override {
        // Logging before the base call puts a node's own entry ahead of anything the base call
        // sets off; the other overrides keep the same order.
        recordProtected(getName() + " enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        recordProtected(getName() + " finish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        recordProtected(getName() + " exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        recordProtected(getName() + " exit");
        Node::onExit();
    }
    void cleanup() override {
        recordProtected(getName() + " cleanup");
        Node::cleanup();
    }
};

// Logs its draw alone. Its own enter and exit leave no entry, so the life-cycle logs of tests
// using it hold the children's calls and nothing else.
class LoggingProtectedNode : public ProtectedNode {
public:
    static LoggingProtectedNode* create(const std::string& name) {
        auto* node = new LoggingProtectedNode();
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { recordProtected(getName() + " draw"); }
};

// A type-2 engine that takes every node event over.
class HandlingEngine : public testing::RecordingScriptEngine {
public:
    HandlingEngine() : RecordingScriptEngine(kScriptTypeOwnsObjects) {}
    // Answering 1 for a node event reports it as handled, which makes the node skip its own work
    // for that event; other events get 0.
    int sendEvent(ScriptEvent* event) override { return event->type == kNodeEvent ? 1 : 0; }
};

// Gives each test an empty log and its own pool, and undoes the global state a test may have set:
// script engine, visiting camera and log pointer.
class ProtectedNodeTest : public ::testing::Test {
protected:
    void SetUp() override { g_protectedLog = &log; }
    void TearDown() override {
        // The pool goes first, so nodes freed here still find the script engine and the log in
        // place.
        pool.clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        Camera::setVisitingCamera(nullptr);
        g_protectedLog = nullptr;
    }
    static Renderer* renderer() { return Director::getInstance()->getRenderer(); }

    // Members are destroyed in reverse order, so log is gone before pool's destructor runs. By
    // then TearDown has emptied the pool and nulled the log pointer.
    AutoreleasePool pool;
    Log log;
};

// The lists are sorted separately and never merged by z: c0 with z 0 is drawn after p1 with z 1.
// Within the negative part the ordinary list comes first, hence c-1 before p-1. The protected
// children are added as 1, 0, -1, so the expected order also shows that the visit sorts them.
TEST_F(ProtectedNodeTest, DrawsNegativeChildrenOfBothListsBeforeItselfThenProtectedThenOrdinary) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("W");
    widget->addChild(LifecycleNode::create("c0"), 0);
    widget->addChild(LifecycleNode::create("c-1"), -1);
    widget->addProtectedChild(LifecycleNode::create("p1"), 1);
    widget->addProtectedChild(LifecycleNode::create("p0"), 0);
    widget->addProtectedChild(LifecycleNode::create("p-1"), -1);
    widget->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"c-1 draw", "p-1 draw", "W draw", "p0 draw", "p1 draw", "c0 draw"}));
}

TEST_F(ProtectedNodeTest, ReorderingMovesAProtectedChildAndEqualZKeepsArrivalOrder) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("W");
    LifecycleNode* a = LifecycleNode::create("a");
    widget->addProtectedChild(a, 1);
    widget->addProtectedChild(LifecycleNode::create("b"), 1);
    widget->reorderProtectedChild(a, 1);  // same z, later arrival: now after b
    // Added last but lowest in z: the visit has to sort it to the front, and being negative it is
    // drawn even before W.
    widget->addProtectedChild(LifecycleNode::create("c"), -5);
    widget->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"c draw", "W draw", "b draw", "a draw"}));
}

// A protected child given a new z-order by itself (setLocalZOrder, as a game does) moves in
// its own list: drawn, and walked by its node's events, in the new order; the ordinary
// children keep theirs.
TEST_F(ProtectedNodeTest, APartsOwnZOrderReordersTheProtectedList) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("W");
    LifecycleNode* a = LifecycleNode::create("a");
    widget->addProtectedChild(a, 1);
    widget->addProtectedChild(LifecycleNode::create("b"), 2);
    widget->addChild(LifecycleNode::create("c"), 3);
    // This visit leaves the list sorted as a, b. The new order below can then come only from
    // setLocalZOrder marking the protected list for another sort.
    widget->visit(renderer(), Mat4::IDENTITY, 0);
    log.clear();
    // 4 is above b's 2 and also above c's 3. The part moves behind b but still draws before c,
    // because z is compared only within one list.
    a->setLocalZOrder(4);
    widget->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"W draw", "b draw", "a draw", "c draw"}));
    log.clear();
    // On enter the ordinary children are walked before the protected ones, the reverse of their
    // drawing order for z of 0 and above.
    widget->onEnter();
    EXPECT_EQ(log, (Log{"c enter", "b enter", "a enter"}));
    // Balances the onEnter, so the node is no longer running when the pool frees it.
    widget->onExit();
}

// W's own draw is missing from the log too: the visit stops before the node as well as before both
// lists.
TEST_F(ProtectedNodeTest, InvisibleNodeVisitsNeitherList) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("W");
    widget->addChild(LifecycleNode::create("c"));
    widget->addProtectedChild(LifecycleNode::create("p"));
    widget->setVisible(false);
    widget->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
}

// The part knows its parent, but the parent's ordinary list, lookups and bulk removal don't know
// the part. Code that walks getChildren therefore misses protected children and has to ask for
// them separately.
TEST_F(ProtectedNodeTest, ProtectedChildrenAreHiddenFromTheOrdinaryChildOperations) {
    ProtectedNode* widget = ProtectedNode::create();
    LifecycleNode* part = LifecycleNode::create("part");
    widget->addProtectedChild(part, 0, 7);
    EXPECT_EQ(part->getParent(), widget);
    EXPECT_EQ(part->getTag(), 7);
    EXPECT_TRUE(widget->getChildren().empty());
    EXPECT_EQ(widget->getChildByTag(7), nullptr);
    EXPECT_EQ(widget->getChildByName("part"), nullptr);
    widget->removeAllChildren();
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    EXPECT_EQ(widget->getProtectedChildByTag(8), nullptr);
}

// The short form reads z 3 and tag 11 from the child and passes them on, where the longer forms
// overwrite the child's values with their arguments.
TEST_F(ProtectedNodeTest, OneArgumentAddKeepsTheChildsOwnZOrderAndTag) {
    ProtectedNode* widget = ProtectedNode::create();
    LifecycleNode* part = LifecycleNode::create("part", 3);
    part->setTag(11);
    widget->addProtectedChild(part);
    EXPECT_EQ(part->getLocalZOrder(), 3);
    EXPECT_EQ(widget->getProtectedChildByTag(11), part);
}

// Protected children take the parent's opacity and colour even with both cascade flags off, while
// ordinary children follow only with the flag on. The assertions on the flags make sure that the
// first half really tests the off state.
TEST_F(ProtectedNodeTest, OpacityAndColourReachProtectedChildrenWhateverTheCascadeFlags) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* ordinary = Node::create();
    Node* part = Node::create();
    widget->addChild(ordinary);
    widget->addProtectedChild(part);
    ASSERT_FALSE(widget->isCascadeOpacityEnabled());
    ASSERT_FALSE(widget->isCascadeColorEnabled());

    widget->setOpacity(128);
    // The part's own opacity is the full 255, so its displayed value is the parent's 128
    // unchanged.
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);

    widget->setColor(Color3B(255, 0, 100));
    EXPECT_EQ(part->getDisplayedColor(), Color3B(255, 0, 100));
    EXPECT_EQ(ordinary->getDisplayedColor(), Color3B::WHITE);

    // Switching the flag on pushes the parent's current 128 down at once, without another
    // setOpacity.
    widget->setCascadeOpacityEnabled(true);
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 128);
    // The reset shows each child its own 255 again although the widget's opacity is still 128. The
    // part loses the value it had received while the flag was off.
    widget->setCascadeOpacityEnabled(false);  // back to full for both lists
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedOpacity(), 255);

    // The flag is off at this point, so it is switched on first to make the second call a real
    // change.
    widget->setCascadeColorEnabled(true);
    widget->setCascadeColorEnabled(false);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);
}

// A child added late catches up with the phases its parent has already been through. The node a
// gets only enter and waits for the parent's finish; b, added after that, gets enter and finish
// inside the add call.
TEST_F(ProtectedNodeTest, AddingToARunningNodeEntersTheChildAndFinishesItOnlyAfterTheTransition) {
    ProtectedNode* widget = ProtectedNode::create();
    widget->onEnter();  // running, transition not finished
    widget->addProtectedChild(LifecycleNode::create("a"));
    EXPECT_EQ(log, (Log{"a enter"}));

    log.clear();
    widget->onEnterTransitionDidFinish();
    widget->addProtectedChild(LifecycleNode::create("b"));
    EXPECT_EQ(log, (Log{"a finish", "b enter", "b finish"}));

    log.clear();
    widget->onExitTransitionDidStart();
    widget->onExit();
    widget->cleanup();
    // Each phase runs through the whole list before the next one starts, so both children see
    // exitStart before either sees exit.
    EXPECT_EQ(log, (Log{"a exitStart", "b exitStart", "a exit", "b exit", "a cleanup", "b cleanup"}));
}

TEST_F(ProtectedNodeTest, RemovingExitsARunningChildAndCutsItLoose) {
    ProtectedNode* widget = ProtectedNode::create();
    LifecycleNode* part = LifecycleNode::create("part");
    // Keeps the part alive for the checks after its removal, independently of the parent and the
    // pool.
    part->retain();
    widget->addProtectedChild(part, 0, 3);
    // The enter transition is left unfinished, yet removal still sends exitStart before exit.
    widget->onEnter();
    log.clear();

    // The count goes 1 on creation, 2 with the retain, 3 when added, and back to 2 here as the
    // parent lets go.
    widget->removeProtectedChildByTag(3, true);
    EXPECT_EQ(log, (Log{"part exitStart", "part exit", "part cleanup"}));
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(widget->getProtectedChildByTag(3), nullptr);
    EXPECT_EQ(part->getReferenceCount(), 2u);  // ours and the pool's

    // Not a protected child (any more): nothing happens.
    log.clear();
    widget->removeProtectedChild(part, true);
    Node* ordinary = Node::create();
    widget->addChild(ordinary);
    // A plain Node writes no log entries, so it's the parent check below that shows the ordinary
    // child was left in place.
    widget->removeProtectedChild(ordinary, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ordinary->getParent(), widget);
    // Gives back the test's reference; the pool holds the last one until TearDown.
    part->release();
}

// Removal takes each child through exitStart and exit before touching the next, unlike the
// parent's own exit, which goes phase by phase. With false no cleanup entry appears.
TEST_F(ProtectedNodeTest, RemoveAllWithoutCleanupExitsEachChildWithoutCleaningItUp) {
    ProtectedNode* widget = ProtectedNode::create();
    widget->addProtectedChild(LifecycleNode::create("a"));
    widget->addProtectedChild(LifecycleNode::create("b"));
    widget->onEnter();
    log.clear();
    widget->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_EQ(log, (Log{"a exitStart", "a exit", "b exitStart", "b exit"}));
    // The children were never given a tag, so the lookup for a leftover uses INVALID_TAG.
    EXPECT_EQ(widget->getProtectedChildByTag(Node::INVALID_TAG), nullptr);
}

// Masks are passed on once, at the call: false leaves the part at its initial 1, true overwrites
// it with 8.
TEST_F(ProtectedNodeTest, CameraMaskReachesProtectedChildrenOnlyWhenAskedForChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    widget->addProtectedChild(part);
    widget->setCameraMask(4, false);
    EXPECT_EQ(part->getCameraMask(), 1);
    widget->setCameraMask(8, true);
    EXPECT_EQ(part->getCameraMask(), 8);
}

TEST_F(ProtectedNodeTest, NullChildAndChildWithAParentAreRefused) {
    ProtectedNode* widget = ProtectedNode::create();
    // A null child has to be turned away before its z-order, tag or parent is touched.
    widget->addProtectedChild(nullptr, 0, 1);
    Node* owned = Node::create();
    // The pool keeps this unnamed parent alive, so the parent pointer in owned stays valid for the
    // last check.
    Node::create()->addChild(owned);
    owned->setTag(5);
    widget->addProtectedChild(owned);
    EXPECT_EQ(widget->getProtectedChildByTag(5), nullptr);
    // The first parent's pointer wasn't kept, so the test only asks that the widget did not take
    // the child over.
    EXPECT_NE(owned->getParent(), widget);
}

// As addChild refuses them: the node itself, or an ancestor (its root has no parent), would
// make the node visit itself without end.
TEST_F(ProtectedNodeTest, TheNodeItselfOrAnAncestorIsRefused) {
    Node* root = Node::create();
    ProtectedNode* widget = ProtectedNode::create();
    root->addChild(widget);
    ProtectedNode* lone = ProtectedNode::create();
    // Neither child has a parent, so the refusal of children that already have one can't catch
    // these two cases; the ancestor check itself has to.
    const struct {
        const char* what;
        ProtectedNode* parent;
        Node* child;
    } cases[] = {{"itself", lone, lone}, {"its root", widget, root}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so the message of the first can't satisfy the second.
        testing::LogCapture logged;
        c.parent->addProtectedChild(c.child);
        EXPECT_EQ(c.child->getParent(), nullptr);
        EXPECT_TRUE(logged.contains("addProtectedChild: the child is this node or one of its ancestors"));
    }
    // The refused call leaves the existing link between the two as it was.
    EXPECT_EQ(widget->getParent(), root);
}

TEST_F(ProtectedNodeTest, DestroyedNodeLeavesNoParentBehind) {
    LifecycleNode* part = LifecycleNode::create("part");
    // Traces to 1 at the end: creation 1, retain 2, add 3; clearing the pool drops its reference,
    // and the dying widget drops its own. Without the retain, part would be freed along with the
    // widget.
    part->retain();
    {
        ProtectedNode* widget = ProtectedNode::create();
        widget->addProtectedChild(part);
        pool.clear();  // the widget goes
    }
    // A destroyed parent must clear this pointer in its protected children, or a retained part
    // would be left pointing at freed memory.
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(part->getReferenceCount(), 1u);
    part->release();
}

// The engine claims enter and cleanup, so the widget neither forwards them to its part nor marks
// itself running. That is why no onExit is needed before the pool goes.
TEST_F(ProtectedNodeTest, ScriptEngineOfTypeTwoCanTakeTheLifeCycleOver) {
    ScriptEngineManager::getInstance()->setScriptEngine(new HandlingEngine());
    ProtectedNode* widget = ProtectedNode::create();
    widget->addProtectedChild(LifecycleNode::create("part"));
    widget->onEnter();
    widget->cleanup();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(widget->isRunning());
}

// A protected node's parts leave inside its exit: when a child's exit handler takes the node
// out with cleanup, or moves it back into the running tree, while an ancestor leaves, the
// parts exit before the node's cleanup, and run again with the node when it enters again.
TEST_F(ProtectedNodeTest, PartsLeaveInsideTheNodesExitWhateverAChildsExitHandlerDoesWithIt) {
    struct Case {
        const char* what;
        // False takes the widget out with cleanup. True takes it out without, then adds it to the
        // running root from inside the exit.
        bool putBack;
        // Events the protected child must have seen, in full, when removeChild returns.
        Log part;
    };
    const Case cases[] = {
        {"removes it", false, {"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup"}},
        {"moves it under the root",
         true,
         {"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "enter", "enterTransitionFinish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScopedNodeEventEngine scoped;
        testing::NodeEventEngine* engine = scoped.engine;
        Node* root = Node::create();
        // Brings the root to a finished enter by hand, so that a subtree added to it enters and
        // finishes within addChild.
        root->onEnter();
        root->onEnterTransitionDidFinish();
        Node* leaving = Node::create();
        ProtectedNode* widget = ProtectedNode::create();
        Node* child = Node::create();
        Node* part = Node::create();
        widget->addChild(child);
        widget->addProtectedChild(part);
        leaving->addChild(widget);
        root->addChild(leaving);
        const bool putBack = c.putBack;
        // Runs deep in the walk: removeChild makes leaving exit, which makes widget exit, which
        // makes child exit. The protected part is still waiting for its own exit when the handler
        // pulls the widget out.
        engine->on(child, "exit", [root, widget, putBack] {
            widget->removeFromParentAndCleanup(!putBack);
            if (putBack) root->addChild(widget);
        });
        root->removeChild(leaving);
        EXPECT_EQ(engine->log(part), c.part);
        EXPECT_EQ(testing::eventOrderFault(engine->log(widget)), "");
        EXPECT_EQ(widget->isRunning(), putBack);
        EXPECT_EQ(part->isRunning(), putBack) << "the part runs with its node";
        // Cleared before the tree is taken down: child exits again when it was put back, and its
        // handler would move the widget into the root during the removal.
        engine->handlers.clear();
        root->removeAllChildren();
        root->onExit();
    }
}


// A part's enter handler adds a child to its node while the node enters, after the walk over
// the node's children: the child enters with the node all the same, and a child's handler
// adding a part likewise.
TEST_F(ProtectedNodeTest, ChildrenAddedByTheOtherListsEnterHandlersEnterWithTheNode) {
    testing::ScopedNodeEventEngine scoped;
    testing::NodeEventEngine* engine = scoped.engine;
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    Node* lateChild = Node::create();
    Node* latePart = Node::create();
    widget->addProtectedChild(part);
    widget->addChild(child);
    engine->on(part, "enter", [widget, lateChild] { widget->addChild(lateChild); });
    engine->on(lateChild, "enter", [widget, latePart] { widget->addProtectedChild(latePart); });
    Node* root = Node::create();
    root->onEnter();
    root->onEnterTransitionDidFinish();
    root->addChild(widget);
    for (Node* node : {part, child, lateChild, latePart}) {
        // The exact log also rules out double delivery: a node entered both on being added and by
        // the walk would show enter twice.
        EXPECT_EQ(engine->log(node), (Log{"enter", "enterTransitionFinish"}));
        EXPECT_TRUE(node->isRunning());
    }
    engine->handlers.clear();
    root->removeAllChildren();
    root->onExit();
}

// Shows its protected children, as a widget's own code sees them.
class OpenProtectedNode : public ProtectedNode {
public:
    // Same creation pattern as the other helpers: initialised, then left to the pool.
    static OpenProtectedNode* create() {
        auto* node = new OpenProtectedNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Returns a copy, so the result stays usable while handlers change the list. The order is the
    // list's present one, sorted only if a sort has run since the last change.
    std::vector<Node*> parts() const { return {_protectedChildren.begin(), _protectedChildren.end()}; }
};

// A protected node's parts: handlers that sort, take out, put back, add or clear during each walk.
TEST_F(ProtectedNodeTest, WalksOfTheProtectedChildrenKeepTheirPlaceWhateverTheHandlersDoToTheList) {
    testing::ScopedNodeEventEngine scoped;
    testing::ChildListKind parts;
    parts.makeOwner = [] { return OpenProtectedNode::create(); };
    parts.makeChild = [] { return Node::create(); };
    // The cast relies on owners coming from makeOwner, which creates nothing but
    // OpenProtectedNode. The lambdas below capture this helper by value, so they don't depend on
    // the local variable.
    const auto widget = [](Node* owner) { return static_cast<OpenProtectedNode*>(owner); };
    parts.add = [widget](Node* owner, Node* child, int z) { widget(owner)->addProtectedChild(child, z); };
    parts.remove = [widget](Node* owner, Node* child, bool cleanup) {
        widget(owner)->removeProtectedChild(child, cleanup);
    };
    // Goes through the parent's reorder call; the child's own setLocalZOrder has its separate test
    // above.
    parts.setZ = [widget](Node* owner, Node* child, int z) { widget(owner)->reorderProtectedChild(child, z); };
    parts.sort = [widget](Node* owner) { widget(owner)->sortAllProtectedChildren(); };
    parts.removeAll = [widget](Node* owner, bool cleanup) {
        widget(owner)->removeAllProtectedChildrenWithCleanup(cleanup);
    };
    parts.list = [widget](Node* owner) { return widget(owner)->parts(); };
    testing::runChildListCases(parts, scoped.engine);
}

} // namespace
} // namespace tessera

