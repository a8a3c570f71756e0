/*
 * Checks how a node tree behaves while it is drawn, searched, entered, left and changed, along
 * with the actions, timers, components and script events tied to its nodes. LoggingNode callbacks
 * and RecordingEngine both write through record into the fixture's log, so native and script
 * callbacks can be compared as one ordered list. Many tests call onEnter on a node without a
 * parent to get a running tree, and leave it with onExit. The later tests use
 * ScopedNodeEventEngine, with a log per node and handlers that edit the tree in the middle of a
 * walk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tessera/scene2d/TSAction.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

#include "scene2d/ChildListCases.h"
#include "scene2d/NodeEventLog.h"
#include "support/RecordingScriptEngine.h"

using namespace tessera;

namespace {

// Everything that happens to the nodes of one test, in order.
std::vector<std::string>* g_log = nullptr;

// Entries are dropped while no fixture is active, so a late callback never writes to a log that is
// gone.
void record(const std::string& entry) {
    if (g_log) g_log->push_back(entry);
}

// A script engine that records what the nodes send it.
class RecordingEngine : public tessera::testing::RecordingScriptEngine {
public:
    explicit RecordingEngine(int scriptType) : RecordingScriptEngine(scriptType) {}
    // Node events become log lines and schedule events leave their handler number; other types are
    // ignored. Whatever the type, the answer is handledResult, by which a test decides whether an
    // owning engine claims the event.
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kNodeEvent) {
            auto* data = static_cast<ObjectEventData*>(event->data);
            // Indexed by the action number the event carries, so the names must stay in the
            // numeric order of the node event constants.
            static const char* const kNames[] = {"enter", "exit", "enterTransitionFinish",
                                                 "exitTransitionStart", "cleanup"};
            const int action = *static_cast<int*>(data->value);
            record(static_cast<Node*>(data->nativeObject)->getName() + " event " + kNames[action]);
        } else if (event->type == kScheduleEvent) {
            auto* data = static_cast<ScheduleEventData*>(event->data);
            scheduleEvents.push_back(data->handler);
        }
        return handledResult;
    }

    // Zero lets nodes carry on with their own handling.
    int handledResult = 0;
    std::vector<int> scheduleEvents;
};

// Logs its draw, its update and its life-cycle callbacks under its name.
class LoggingNode : public Node {
public:
    static LoggingNode* create(const std::string& name) {
        auto* node = new LoggingNode();
        node->init();
        node->setName(name);
        // The callbacks capture a plain pointer and do not retain the node, so they add no
        // reference that would keep it alive. The name is read when a callback runs, so a later
        // setName shows in the log.
        node->setOnEnterCallback([node] { record(node->getName() + " onEnter"); });
        node->setOnExitCallback([node] { record(node->getName() + " onExit"); });
        node->setonEnterTransitionDidFinishCallback(
            [node] { record(node->getName() + " onEnterTransitionDidFinish"); });
        node->setonExitTransitionDidStartCallback(
            [node] { record(node->getName() + " onExitTransitionDidStart"); });
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { record(getName() + " draw"); }
    // The base call must stay: a node's components get their updates through Node::update.
    void update(float dt) override {
        ++updates;
        Node::update(dt);
    }
    int updates = 0;
};

// Never finishes; counts its steps.
class CountingAction : public Action {
public:
    static CountingAction* create() {
        auto* action = new CountingAction();
        action->autorelease();
        return action;
    }
    // Since it never finishes, it ends only by being removed, and steps equals the number of ticks
    // in which it was not paused.
    bool isDone() const override { return false; }
    void step(float) override { ++steps; }
    int steps = 0;
};

// Counts the updates its owner passes on. The name given to create is the key under which a node
// holds it, so two of the same name cannot share a node.
class CountingComponent : public Component {
public:
    static CountingComponent* create(const std::string& name) {
        auto* component = new CountingComponent();
        component->setName(name);
        component->autorelease();
        return component;
    }
    void update(float) override { ++updates; }
    int updates = 0;
};

class NodeTreeTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override {
        // The pool goes first, so nodes that die here still find the engine and the log. Dropping
        // either one earlier would change what their destruction can reach.
        pool.clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        // The visiting camera is static, so a camera made by one test would otherwise stay set for
        // the next.
        Camera::setVisitingCamera(nullptr);
        g_log = nullptr;
    }
    // The manager holds the engine until TearDown removes it. Tests use the returned pointer to
    // set handledResult and read the records, and must not delete it.
    RecordingEngine* installEngine(int scriptType) {
        auto* engine = new RecordingEngine(scriptType);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // Runs one scheduler step by hand, which moves updates, actions and script handlers alike,
    // without a main loop.
    static void tick(float dt = 1.0f / 60) { Director::getInstance()->getScheduler()->update(dt); }
    static Renderer* renderer() { return Director::getInstance()->getRenderer(); }

    // Members are destroyed in reverse order, so the log goes before the pool. That is why
    // TearDown empties the pool and clears g_log itself.
    AutoreleasePool pool;
    std::vector<std::string> log;
};

std::vector<std::string> names(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* n : nodes) out.push_back(n->getName());
    return out;
}

using Log = std::vector<std::string>;

}  // namespace

TEST_F(NodeTreeTest, VisitDrawsNegativeZChildrenThenItselfThenTheRest) {
    LoggingNode* parent = LoggingNode::create("P");
    // The children are added out of order, so the expected list also shows that visit sorts by z
    // first and that equal z keeps the order of adding: m1a before m1b.
    parent->addChild(LoggingNode::create("z2"), 2);
    parent->addChild(LoggingNode::create("m1a"), -1);
    parent->addChild(LoggingNode::create("z0"), 0);
    parent->addChild(LoggingNode::create("m1b"), -1);
    parent->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"m1a draw", "m1b draw", "P draw", "z0 draw", "z2 draw"}));
}

TEST_F(NodeTreeTest, LocalZOrderChangesReorderAmongEqualSiblings) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->setName("a");
    b->setName("b");
    c->setName("c");
    parent->addChild(a, 1);
    parent->addChild(b, 1);
    parent->addChild(c, 1);
    parent->sortAllChildren();

    const int arrival = a->getOrderOfArrival();
    a->setLocalZOrder(1);  // unchanged: keeps its place and its arrival
    EXPECT_EQ(a->getOrderOfArrival(), arrival);

    // Two real changes end at the old z value, yet each counts as a change, so b ranks after a and
    // c, which arrived earlier.
    b->setLocalZOrder(0);
    b->setLocalZOrder(1);  // fresh arrival: now behind its equals
    parent->sortAllChildren();
    EXPECT_EQ(names({parent->getChildren().begin(), parent->getChildren().end()}),
              (Log{"a", "c", "b"}));

    c->setLocalZOrderValue(-5);  // not marked: the list stays as it is
    parent->sortAllChildren();
    // The list is still a, c, b, which leaves c at index 1 in spite of its −5.
    EXPECT_EQ(parent->getChildren().at(1), c);
    // Marks the list and gives a a fresh arrival. The next sort then also picks up the −5 set
    // earlier on c, so c comes first, b second and a last.
    parent->reorderChild(a, 1);
    parent->sortAllChildren();
    EXPECT_EQ(names({parent->getChildren().begin(), parent->getChildren().end()}),
              (Log{"c", "b", "a"}));
}

TEST_F(NodeTreeTest, LookupByTagAndName) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    Node* plain = Node::create();
    Node* named = Node::create();
    parent->addChild(tagged, 0, 7);      // never named: not found by ""
    parent->addChild(plain);             // given its current, empty name
    parent->addChild(named, 0, std::string("hero"));

    EXPECT_EQ(parent->getChildByTag(7), tagged);
    EXPECT_EQ(parent->getChildByTag(-1), plain);  // the first child without a tag
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    EXPECT_EQ(parent->getChildByName("hero"), named);
    // A name must match as a whole; the beginning of "hero" is not enough.
    EXPECT_EQ(parent->getChildByName("her"), nullptr);
    EXPECT_EQ(parent->getChildByName(""), plain);

    // Removing by an unknown name or tag leaves the list alone, so all three children are still
    // there.
    parent->removeChildByName("missing");
    parent->removeChildByTag(99);
    EXPECT_EQ(parent->getChildrenCount(), 3);
    parent->removeChildByTag(7);
    parent->removeChildByName("hero");
    EXPECT_EQ(parent->getChildrenCount(), 1);
}

TEST_F(NodeTreeTest, EnumerateChildrenFollowsThePatternRules) {
    // root ─ Panel ─ Button, Label, Button
    //      ├ Item1 ─ Item22, A
    //      ├ x_y ─ A
    //      ├ "" ─ ab
    //      └ Panel2 ─ Item3
    Node* root = Node::create();
    // Returns the new node so that calls can be nested, the inner one making the parent for the
    // outer one.
    auto add = [](Node* parent, const std::string& name) {
        Node* n = Node::create();
        parent->addChild(n, 0, name);
        return n;
    };
    Node* panel = add(root, "Panel");
    add(panel, "Button");
    add(panel, "Label");
    add(panel, "Button");
    Node* item1 = add(root, "Item1");
    add(item1, "Item22");
    add(item1, "A");
    add(add(root, "x_y"), "A");
    add(add(root, ""), "ab");
    add(add(root, "Panel2"), "Item3");

    struct Case {
        const char* pattern;
        Log expected;  // names of the visited nodes, each with its parent's name
    };
    // A single slash separates levels, and a leading double slash searches at every depth, a match
    // coming before the matches below it. "A/.." visits the nodes named A, not their parents, and
    // asks that the parent's name be made of letters and digits.
    const Case cases[] = {
        {"Panel/Button", {"Panel>Button", "Panel>Button"}},
        {"//Item[0-9]+", {"root>Item1", "Item1>Item22", "Panel2>Item3"}},
        {"A/..", {"Item1>A"}},          // x_y is not letters and digits only
        {"/ab", {">ab"}},               // empty first level
        {"//", {}},                     // two characters: a plain pattern, no child matches
        {"Pan", {}},                    // whole names only
        {"Panel.*", {"root>Panel", "root>Panel2"}},
    };
    // Named only so that the entries for its direct children read "root>...".
    root->setName("root");
    for (const Case& c : cases) {
        Log visited;
        // Returning false keeps the walk going, so every match is collected.
        root->enumerateChildren(c.pattern, [&visited](Node* n) {
            visited.push_back(n->getParent()->getName() + ">" + n->getName());
            return false;
        });
        EXPECT_EQ(visited, c.expected) << "pattern " << c.pattern;
    }

    int calls = 0;
    // Three nodes match this pattern; Item3 under Panel2 is not reached, as the second call ends
    // the walk.
    root->enumerateChildren("//Item[0-9]+", [&calls](Node*) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);  // true ends the whole walk
}

TEST_F(NodeTreeTest, EnumerateChildrenRejectsAnInvalidPatternCleanly) {
    Node* root = Node::create();
    Node* panel = Node::create();
    root->addChild(panel, 0, std::string("Panel"));
    Node* button = Node::create();
    panel->addChild(button, 0, std::string("Button"));

    // An open bracket, an open group and a repeat whose bounds are reversed. The last two patterns
    // hide the error behind a first level that is valid and matches a child, so each level has to
    // be checked and not just the first.
    for (const char* bad : {"[", "(unclosed", "//a{2,1}", "Panel/[", "Panel/(/.."}) {
        int calls = 0;
        root->enumerateChildren(bad, [&calls](Node*) {
            ++calls;
            return false;
        });
        EXPECT_EQ(calls, 0) << bad;
    }
    // The tree is untouched and still searchable.
    int calls = 0;
    // Two levels deep, and the first match stops the walk, so exactly one call is expected.
    root->enumerateChildren("Panel/Button", [&calls](Node*) { return ++calls > 0; });
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeTreeTest, LuaNodeEventsComeAfterDescendantsExceptCleanup) {
    installEngine(kScriptTypeLua);
    LoggingNode* parent = LoggingNode::create("P");
    LoggingNode* child = LoggingNode::create("C");
    parent->addChild(child);

    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    // The native callbacks run on the way down, parent before child, and the script events on the
    // way up, child before parent.
    EXPECT_EQ(log, (Log{"P onEnter", "C onEnter", "C event enter", "P event enter",
                        "P onEnterTransitionDidFinish", "C onEnterTransitionDidFinish",
                        "C event enterTransitionFinish", "P event enterTransitionFinish"}));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());

    log.clear();
    parent->onExitTransitionDidStart();
    parent->onExit();
    parent->cleanup();
    // Exit keeps the pattern of enter, but cleanup tells the parent's script first and then the
    // child's.
    EXPECT_EQ(log, (Log{"P onExitTransitionDidStart", "C onExitTransitionDidStart",
                        "C event exitTransitionStart", "P event exitTransitionStart",
                        "P onExit", "C onExit", "C event exit", "P event exit",
                        "P event cleanup", "C event cleanup"}));
    EXPECT_FALSE(child->isRunning());
}

// An exit callback that takes its node out, with cleanup, while the node's parent leaves: the
// exit under way finishes (its children's too), once, and the cleanup follows it.
TEST_F(NodeTreeTest, AnExitCallbackThatTakesItsNodeOutLetsTheExitFinishFirst) {
    installEngine(kScriptTypeLua);
    LoggingNode* q = LoggingNode::create("Q");
    LoggingNode* p = LoggingNode::create("P");
    LoggingNode* c = LoggingNode::create("C");
    p->addChild(c);
    q->addChild(p);
    q->onEnter();
    // Replaces the logging callback that create installed, so the entry has to be recorded by hand
    // before the node is taken out.
    p->setOnExitCallback([p] {
        record("P onExit");
        p->removeFromParent();
    });
    log.clear();
    q->onExit();
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_FALSE(p->isRunning());
    // Both cleanup entries follow both exit events, though the removal was asked for inside the
    // exit callback. Q's own event closes the log, as script exit events come after those of the
    // descendants.
    EXPECT_EQ(log, (Log{"Q onExit", "P onExitTransitionDidStart", "C onExitTransitionDidStart",
                        "C event exitTransitionStart", "P event exitTransitionStart", "P onExit", "C onExit",
                        "C event exit", "P event exit", "P event cleanup", "C event cleanup", "Q event exit"}));
}

// A node whose destructor cleans its children up, one of which adds the dying node to another
// node from its cleanup: refused, or the node would be destroyed a second time.
TEST_F(NodeTreeTest, ANodeBeingDestroyedIsNotTakenAsAChild) {
    struct Dying : Node {
        // Runs before the Node destructor, while the children are still in place, but after the
        // last reference to this node was given up.
        ~Dying() override { removeAllChildrenWithCleanup(true); }
    };
    struct Adopter : Node {
        // Reached from ~Dying through the removal with cleanup, which is the moment when dying is
        // half destroyed.
        void cleanup() override {
            if (holder != nullptr && dying != nullptr) holder->addChild(dying);
            Node::cleanup();
        }
        Node* holder = nullptr;
        Node* dying = nullptr;
    };
    Node* holder = Node::create();
    // Made with new and not autoreleased, so the test holds the only reference and release below
    // destroys the node at once instead of when the pool is emptied.
    auto* dying = new Dying();
    dying->init();
    auto* adopter = new Adopter();
    adopter->init();
    adopter->holder = holder;
    adopter->dying = dying;
    dying->addChild(adopter);
    // The parent now keeps the adopter alive, so destroying dying is what removes it and triggers
    // its cleanup.
    adopter->release();
    dying->release();
    EXPECT_EQ(holder->getChildrenCount(), 0);
}

TEST_F(NodeTreeTest, OwningEngineThatHandlesAnEventSkipsTheRest) {
    RecordingEngine* engine = installEngine(kScriptTypeOwnsObjects);
    LoggingNode* parent = LoggingNode::create("P");
    parent->addChild(LoggingNode::create("C"));

    // A non-zero answer means the engine has dealt with the event: the node skips its own
    // callback, its children and the step that marks it as running.
    engine->handledResult = 1;
    parent->onEnter();
    EXPECT_EQ(log, (Log{"P event enter"}));
    EXPECT_FALSE(parent->isRunning());

    log.clear();
    engine->handledResult = 0;
    parent->onEnter();
    // With an owning engine the script event comes before the node's own callback and before the
    // children, unlike the Lua order, where it comes after both.
    EXPECT_EQ(log, (Log{"P event enter", "P onEnter", "C event enter", "C onEnter"}));
    EXPECT_TRUE(parent->isRunning());
}

TEST_F(NodeTreeTest, ChildAddedToARunningParentEntersBeforeAddChildReturns) {
    LoggingNode* parent = LoggingNode::create("P");
    parent->onEnter();
    // The parent has finished entering, so a new child is owed both enter callbacks and not just
    // the first.
    parent->onEnterTransitionDidFinish();
    log.clear();

    LoggingNode* child = LoggingNode::create("C");
    parent->addChild(child);
    EXPECT_EQ(log, (Log{"C onEnter", "C onEnterTransitionDidFinish"}));
    EXPECT_TRUE(child->isRunning());

    log.clear();
    child->retain();
    // Both exit callbacks run inside removeChild, even though no cleanup is asked for.
    parent->removeChild(child, false);
    EXPECT_EQ(log, (Log{"C onExitTransitionDidStart", "C onExit"}));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(child->isRunning());
    child->release();
}

TEST_F(NodeTreeTest, RemovingWithoutCleanupKeepsActionsUntilReentry) {
    Node* parent = Node::create();
    parent->onEnter();
    Node* child = Node::create();
    parent->addChild(child);
    CountingAction* action = CountingAction::create();
    child->runAction(action);
    tick();
    EXPECT_EQ(action->steps, 1);

    child->retain();
    // Without cleanup the action stays registered and is only paused, which is why the count below
    // is still 1 while steps stands still.
    child->removeFromParentAndCleanup(false);
    tick();
    EXPECT_EQ(action->steps, 1);  // paused while outside the running tree
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);

    // Entering the running tree resumes the same action, so its count goes on from 1 to 2 and does
    // not start again.
    parent->addChild(child);
    child->release();
    tick();
    EXPECT_EQ(action->steps, 2);

    // The pool still holds the child after this, so the pointer remains valid as the target asked
    // about below.
    child->removeFromParent();  // with cleanup: the actions go
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(child), 0);
    parent->onExit();
}

TEST_F(NodeTreeTest, UpdateAndTimersStartPausedOffTheRunningTree) {
    LoggingNode* node = LoggingNode::create("N");
    // Scheduling works on a node that is not running, but the entry starts paused. onEnter resumes
    // it and onExit pauses it again, so only the middle one of the three ticks counts.
    node->scheduleUpdate();
    tick();
    EXPECT_EQ(node->updates, 0);
    node->onEnter();
    tick();
    EXPECT_EQ(node->updates, 1);
    node->onExit();
    tick();
    EXPECT_EQ(node->updates, 1);
    // The scheduler belongs to the shared Director and outlives the test, so the paused entry is
    // taken out here.
    node->cleanup();
}

TEST_F(NodeTreeTest, CameraMaskDecidesOnlyTheNodesOwnDraw) {
    LoggingNode* parent = LoggingNode::create("P");
    LoggingNode* child = LoggingNode::create("C");
    parent->addChild(child);
    // The mask shares no bit with any camera; false keeps the child's own mask as it is.
    parent->setCameraMask(0, false);

    // With no visiting camera the masks are not consulted, so even a mask of 0 draws.
    parent->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"P draw", "C draw"}));  // no camera visiting

    Camera* camera = Camera::create();
    Camera::setVisitingCamera(camera);
    log.clear();
    // The parent fails the test against the camera's flag and is not drawn, but the walk still
    // goes on to its child, whose own mask decides.
    parent->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"C draw"}));

    camera->setCameraFlag(static_cast<unsigned short>(CameraFlag::USER2));
    // The mask now contains the camera's USER2 bit, and true hands it to the child too. Without
    // that the child would keep a mask that was not set for this camera.
    parent->setCameraMask(static_cast<unsigned short>(CameraFlag::USER2) | 1, true);
    log.clear();
    parent->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (Log{"P draw", "C draw"}));
}

TEST_F(NodeTreeTest, ComponentsAreUpdatedThroughTheNodesUpdate) {
    Node* node = Node::create();
    node->onEnter();
    CountingComponent* first = CountingComponent::create("first");
    EXPECT_TRUE(node->addComponent(first));
    // The second component of the same name is refused and the first one stays in place, as the
    // lookup below confirms.
    EXPECT_FALSE(node->addComponent(CountingComponent::create("first")));
    EXPECT_EQ(node->getComponent("first"), first);
    EXPECT_EQ(first->getOwner(), node);
    // The test never calls scheduleUpdate: adding a component is enough for the node to be
    // updated.
    tick();
    EXPECT_EQ(first->updates, 1);

    EXPECT_FALSE(node->removeComponent("missing"));
    node->removeAllComponents();  // also cancels the node's update
    EXPECT_EQ(first->getOwner(), nullptr);
    // Added and removed between two ticks, so it must not see an update.
    CountingComponent* second = CountingComponent::create("second");
    ASSERT_TRUE(node->addComponent(second));
    EXPECT_TRUE(node->removeComponent(second));
    tick();
    EXPECT_EQ(second->updates, 0);
    node->onExit();
}

TEST_F(NodeTreeTest, ScriptUpdateHandlerIsReplacedAndReleased) {
    RecordingEngine* engine = installEngine(kScriptTypeLua);
    Node* node = Node::create();
    node->onEnter();
    node->scheduleUpdateWithPriorityLua(11, 0);
    // A node holds one script update handler: 12 takes the place of 11, which is handed back to
    // the engine at once.
    node->scheduleUpdateWithPriorityLua(12, 0);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11}));
    tick();
    EXPECT_EQ(engine->scheduleEvents, (std::vector<int>{12}));

    // Removing every component cancels the update, the script handler with it.
    node->addComponent(CountingComponent::create("c"));
    node->removeAllComponents();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11, 12}));
    // Zero stands for having no handler.
    EXPECT_EQ(node->getUpdateScriptHandler(), 0);
    tick();
    // Still the single event from the first tick, so the cancelled handler was not called again.
    EXPECT_EQ(engine->scheduleEvents.size(), 1u);
    node->onExit();
}

TEST_F(NodeTreeTest, AddChildRefusesWhatWouldCorruptTheTree) {
    Node* root = Node::create();
    Node* child = Node::create();
    Node* other = Node::create();
    root->addChild(child);

    // Each of the four calls must return without touching either list. Accepting root below its
    // own child would close a loop that no walk down the tree could leave.
    root->addChild(nullptr);
    other->addChild(child);    // already has a parent
    child->addChild(root);     // an ancestor
    child->addChild(child);    // itself
    EXPECT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(other->getChildrenCount(), 0);
    EXPECT_EQ(child->getChildrenCount(), 0);
    EXPECT_EQ(child->getParent(), root);
    EXPECT_EQ(root->getParent(), nullptr);

    // A node that runs without a parent (a running scene) is entered where it runs.
    Node* running = Node::create();
    running->onEnter();
    int enters = 0;
    // Set after the first onEnter, so it counts only a second enter, which the refused addChild
    // must not cause.
    running->setOnEnterCallback([&enters] { ++enters; });
    Node* tree = Node::create();
    tree->onEnter();
    tree->addChild(running);
    EXPECT_EQ(running->getParent(), nullptr);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(tree->getChildrenCount(), 0);
    running->onExit();
    tree->onExit();
}

TEST_F(NodeTreeTest, DyingParentLeavesSurvivingChildrenDetached) {
    Node* child = Node::create();
    // Created under the fixture's pool, so the child has a reference that the inner pool does not
    // release.
    child->retain();
    {
        // Becomes the current pool, so the parent registers here and is destroyed at the end of
        // the block, not at the end of the test.
        AutoreleasePool inner;
        Node* parent = Node::create();
        parent->addChild(child);
    }  // the inner pool drops the parent's last reference
    EXPECT_EQ(child->getParent(), nullptr);
    // The count was 3 while the parent held the child. The dying parent must release its reference
    // once and clear the parent pointer, or the child would point at freed memory.
    EXPECT_EQ(child->getReferenceCount(), 2u);  // ours and the pool's
    child->release();
}

TEST_F(NodeTreeTest, SceneIsFoundFromAnyNodeOfItsTreeButNotFromItself) {
    Scene* scene = Scene::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    scene->addChild(mid);
    mid->addChild(leaf);
    EXPECT_EQ(leaf->getScene(), scene);
    EXPECT_EQ(mid->getScene(), scene);
    // The search needs a parent to start from, and a scene at the top has none.
    EXPECT_EQ(scene->getScene(), nullptr);
    Node* loose = Node::create();
    // A tree whose topmost node is not a scene gives null.
    loose->addChild(Node::create());
    EXPECT_EQ(loose->getChildren().at(0)->getScene(), nullptr);
}

TEST_F(NodeTreeTest, RemovalSurvivesAnExitCallbackThatShiftsTheList) {
    Node* parent = Node::create();
    parent->onEnter();
    Node* sibling = Node::create();
    Node* leaving = Node::create();
    parent->addChild(sibling);
    parent->addChild(leaving);
    sibling->retain();
    // Leaving takes the sibling in front of it out of the list, so its own index moves.
    leaving->setOnExitCallback([parent, sibling] { parent->removeChild(sibling, true); });
    // The child starts at index 1. Its exit callback removes the sibling at index 0, so it is at
    // index 0 by the time it is taken out; an index remembered from before would point past the
    // end.
    parent->removeChild(leaving, true);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(sibling->getParent(), nullptr);
    // The parent's reference must be released exactly once: 3 would mean it was kept and 1 that it
    // was dropped twice.
    EXPECT_EQ(sibling->getReferenceCount(), 2u);  // ours and the pool's
    sibling->release();
    parent->onExit();
}

// Six children of a parent that enters; child 3's enter handler edits the list once. Every
// child left in the list enters once for each time it was put there and runs; those taken
// out do not run.
TEST_F(NodeTreeTest, EnterWalkEntersEachRemainingChildOnceHoweverAHandlerShiftsTheList) {
    struct Case {
        const char* what;
        // kids holds the six in the order first added, whatever the list looks like by then; nodes
        // the edit creates go into added so that they can be checked as well.
        std::function<void(Node* parent, const std::vector<Node*>& kids, std::vector<Node*>& added)> edit;
        std::vector<int> enters;  // per child, in the order first added
    };
    // The counts follow from child 3 being the one that edits. Children 1 and 2 have entered by
    // then, so removing them leaves a 1, while a child removed ahead of its turn, such as 4 in the
    // second case, stays at 0. Child 1 taken out and put back enters again and reaches 2.
    const Case cases[] = {
        {"removes the two before it",
         [](Node* parent, const std::vector<Node*>& kids, std::vector<Node*>&) {
             parent->removeChild(kids[1]);
             parent->removeChild(kids[2]);
         },
         {1, 1, 1, 1, 1, 1}},
        {"removes itself and the next",
         [](Node* parent, const std::vector<Node*>& kids, std::vector<Node*>&) {
             parent->removeChild(kids[3]);
             parent->removeChild(kids[4]);
         },
         {1, 1, 1, 1, 0, 1}},
        {"takes an earlier one out and puts it back",
         [](Node* parent, const std::vector<Node*>& kids, std::vector<Node*>&) {
             parent->removeChild(kids[1]);
             parent->addChild(kids[1]);
         },
         {1, 2, 1, 1, 1, 1}},
        {"sorts the last to the front and the first to the back",
         [](Node* parent, const std::vector<Node*>& kids, std::vector<Node*>&) {
             // The order becomes 5, 1, 2, 3, 4, 0. Child 5, not yet entered, now lies before the
             // walk's place, and child 0, already entered, lies after it. A walk by index alone
             // would miss the one and enter the other twice.
             kids[5]->setLocalZOrder(-1);
             kids[0]->setLocalZOrder(1);
             parent->sortAllChildren();
         },
         {1, 1, 1, 1, 1, 1}},
        {"clears the parent and adds two",
         [](Node* parent, const std::vector<Node*>&, std::vector<Node*>& added) {
             // Children 4 and 5 leave before their turn and stay at 0, while the two new ones have
             // to be entered in the same walk.
             parent->removeAllChildren();
             for (int i = 0; i < 2; ++i) {
                 added.push_back(Node::create());
                 parent->addChild(added.back());
             }
         },
         {1, 1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        std::vector<Node*> kids;
        std::vector<Node*> added;
        std::vector<int> enters(6, 0);
        // Limits the edit to one run, even if child 3 were entered again.
        bool edited = false;
        for (int i = 0; i < 6; ++i) {
            kids.push_back(Node::create());
            parent->addChild(kids.back());
            // The index is copied because each callback needs its own. The rest is captured by
            // reference, which holds because the walk happens within this iteration.
            kids.back()->setOnEnterCallback([&, i] {
                ++enters[i];
                if (i == 3 && !edited) {
                    edited = true;
                    c.edit(parent, kids, added);
                }
            });
        }
        parent->onEnter();
        EXPECT_EQ(enters, c.enters);
        for (Node* child : parent->getChildren()) EXPECT_TRUE(child->isRunning());
        // Children that were taken out can still be asked, as the pool keeps a reference to each.
        for (Node* kid : kids) {
            if (kid->getParent() == nullptr) EXPECT_FALSE(kid->isRunning());
        }
        for (Node* node : added) EXPECT_TRUE(node->isRunning());
        parent->onExit();
    }
}

// The same for the exit walk: child 3's exit handler edits the list; every child leaves once.
TEST_F(NodeTreeTest, ExitWalkLeavesEachChildOnceHoweverAHandlerShiftsTheList) {
    struct Case {
        const char* what;
        std::function<void(Node* parent, const std::vector<Node*>& kids)> edit;
    };
    const Case cases[] = {
        {"removes the two before it",
         [](Node* parent, const std::vector<Node*>& kids) {
             // Both have left already, so taking them out now must not send them a second exit.
             parent->removeChild(kids[1]);
             parent->removeChild(kids[2]);
         }},
        {"removes the next two",
         [](Node* parent, const std::vector<Node*>& kids) {
             // These two are still running and leave through removeChild itself; the walk must
             // then not count them again.
             parent->removeChild(kids[4]);
             parent->removeChild(kids[5]);
         }},
        {"sorts the last to the front and the first to the back",
         [](Node* parent, const std::vector<Node*>& kids) {
             // The order becomes 5, 1, 2, 3, 4, 0: child 5 still has to leave although it is now
             // at the front, and child 0 must not leave twice.
             kids[5]->setLocalZOrder(-1);
             kids[0]->setLocalZOrder(1);
             parent->sortAllChildren();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        std::vector<Node*> kids;
        std::vector<int> exits(6, 0);
        for (int i = 0; i < 6; ++i) {
            kids.push_back(Node::create());
            parent->addChild(kids.back());
        }
        parent->onEnter();
        // Handlers are set only after the parent has entered, and the edit runs once, during the
        // exit.
        bool edited = false;
        for (int i = 0; i < 6; ++i) {
            kids[i]->setOnExitCallback([&, i] {
                ++exits[i];
                if (i == 3 && !edited) {
                    edited = true;
                    c.edit(parent, kids);
                }
            });
        }
        parent->onExit();
        EXPECT_EQ(exits, std::vector<int>(6, 1));
        for (Node* kid : kids) EXPECT_FALSE(kid->isRunning());
    }
}

// A node's children: handlers that sort, take out, put back, add or clear during each walk.
TEST_F(NodeTreeTest, WalksOfTheChildrenKeepTheirPlaceWhateverTheHandlersDoToTheList) {
    tessera::testing::ScopedNodeEventEngine scoped;
    // Fits a node's ordinary children to the shared cases through a set of functions, so the cases
    // need not know which calls change this kind of list.
    tessera::testing::ChildListKind children;
    children.makeOwner = [] { return Node::create(); };
    children.makeChild = [] { return Node::create(); };
    children.add = [](Node* owner, Node* child, int z) { owner->addChild(child, z); };
    children.remove = [](Node* owner, Node* child, bool cleanup) { owner->removeChild(child, cleanup); };
    // The owner goes unused because a node's z value is set on the child.
    children.setZ = [](Node*, Node* child, int z) { child->setLocalZOrder(z); };
    children.sort = [](Node* owner) { owner->sortAllChildren(); };
    children.removeAll = [](Node* owner, bool cleanup) { owner->removeAllChildrenWithCleanup(cleanup); };
    children.list = [](Node* owner) {
        // Returns a copy, so a case can go through it while handlers change the real list.
        return std::vector<Node*>(owner->getChildren().begin(), owner->getChildren().end());
    };
    tessera::testing::runChildListCases(children, scoped.engine);
}

// A node put back into a running tree by a cleanup handler, its own or its child's, while a
// cleanup walk from above reaches it: its cleanup finishes (its children's too) before it
// enters, so each node's enter comes after its cleanup, and what it starts there runs.
TEST_F(NodeTreeTest, ANodePutBackByACleanupHandlerEntersOnceItsCleanupIsDone) {
    for (const bool fromChild : {false, true}) {
        SCOPED_TRACE(fromChild ? "its child's handler" : "its own handler");
        tessera::testing::ScopedNodeEventEngine scoped;
        tessera::testing::NodeEventEngine* engine = scoped.engine;
        Node* root = Node::create();
        // The root is running and has finished entering, so whatever is put under it receives both
        // enter events.
        root->onEnter();
        root->onEnterTransitionDidFinish();
        // Never entered, so cleanup is the first event its nodes log when the walk from above
        // reaches them.
        Node* detached = Node::create();  // a tree outside the running one
        Node* moved = Node::create();
        Node* first = Node::create();
        Node* second = Node::create();
        moved->addChild(first);
        moved->addChild(second);
        detached->addChild(moved);
        for (Node* node : {moved, first, second}) {
            // Starts an action on enter. If a cleanup came after the enter, it would take that
            // action away and the count checked at the end would be 0.
            engine->on(node, "enter", [node] {
                if (node->getNumberOfRunningActions() == 0) {
                    node->runAction(tessera::testing::StepCountingAction::create());
                }
            });
        }
        // When the handler belongs to first, it runs before second has had its cleanup. The move
        // must then wait until second is done as well, or second would enter first and be cleaned
        // up afterwards.
        engine->on(fromChild ? first : moved, "cleanup", [root, moved] {
            // Passing false avoids asking for a second cleanup while one is already under way.
            moved->removeFromParentAndCleanup(false);
            root->addChild(moved);
        });
        detached->cleanup();
        EXPECT_EQ(moved->getParent(), root);
        for (Node* node : {moved, first, second}) {
            EXPECT_EQ(engine->log(node), (Log{"cleanup", "enter", "enterTransitionFinish"}));
            EXPECT_TRUE(node->isRunning());
            EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "what its enter started runs";
        }
        // The root's removal below sends cleanup again, and a handler still in place would move
        // the node once more.
        engine->handlers.clear();
        root->removeAllChildren();
        root->onExit();
    }
}

// A child's exitTransitionStart handler takes its parent out, or moves it back under the
// running root, while an ancestor leaves: the parent's own exitTransitionStart comes first,
// then its exit (and the cleanup asked for), then the enter where it was put back.
TEST_F(NodeTreeTest, AChildsExitTransitionStartHandlerThatMovesItsParentLetsThatEventFinishFirst) {
    struct Case {
        const char* what;
        // Decides both parts of the handler: whether the parent goes back under the root and,
        // inverted, whether its removal asks for a cleanup.
        bool putBack;
        Log parent;
    };
    const Case cases[] = {
        {"removes it", false, {"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup"}},
        {"moves it under the root",
         true,
         {"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "enter", "enterTransitionFinish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tessera::testing::ScopedNodeEventEngine scoped;
        tessera::testing::NodeEventEngine* engine = scoped.engine;
        Node* root = Node::create();
        root->onEnter();
        root->onEnterTransitionDidFinish();
        Node* leaving = Node::create();
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        leaving->addChild(parent);
        // The root is running and has finished entering, so this call alone produces the first two
        // events of each expected log.
        root->addChild(leaving);
        const bool putBack = c.putBack;
        engine->on(child, "exitTransitionStart", [root, parent, putBack] {
            // A parent that is put back is removed without cleanup, which is why its log shows no
            // such event between exit and the second enter.
            parent->removeFromParentAndCleanup(!putBack);
            if (putBack) root->addChild(parent);
        });
        // Starts the walk from above: leaving goes out, which reaches the parent and then the
        // child whose handler interferes.
        root->removeChild(leaving);
        EXPECT_EQ(engine->log(parent), c.parent);
        // The child's log is checked only for the order of its events, as its exact content
        // differs between the two cases.
        EXPECT_EQ(tessera::testing::eventOrderFault(engine->log(child)), "");
        EXPECT_EQ(parent->getParent(), putBack ? root : nullptr);
        EXPECT_EQ(parent->isRunning(), putBack);
        // The child shares its parent's fate: it runs again if the parent was put back and is out
        // if not.
        EXPECT_EQ(child->isRunning(), putBack);
        engine->handlers.clear();
        root->removeAllChildren();
        root->onExit();
    }
}

// A child's enterTransitionFinish handler takes its parent out while the tree finishes
// entering: the parent's own enterTransitionFinish comes before its exit and cleanup.
TEST_F(NodeTreeTest, AChildsEnterTransitionFinishHandlerThatRemovesItsParentLetsThatEventFinishFirst) {
    tessera::testing::ScopedNodeEventEngine scoped;
    tessera::testing::NodeEventEngine* engine = scoped.engine;
    Node* root = Node::create();
    root->onEnter();
    root->onEnterTransitionDidFinish();
    Node* coming = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* sibling = Node::create();
    parent->addChild(child);
    // The sibling comes after the child whose handler removes the parent, so its own finish event
    // is still due at that moment.
    parent->addChild(sibling);
    coming->addChild(parent);
    engine->on(child, "enterTransitionFinish", [parent] { parent->removeFromParent(); });
    // Enters the whole branch and then finishes it within this call; the handler fires during the
    // finishing walk.
    root->addChild(coming);
    // One sequence serves for all three nodes: the removal takes effect only after each of them
    // has had its finish event, and then exit and cleanup follow in full.
    const Log finishedThenGone{"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup"};
    EXPECT_EQ(engine->log(parent), finishedThenGone);
    EXPECT_EQ(engine->log(child), finishedThenGone);
    EXPECT_EQ(engine->log(sibling), finishedThenGone) << "the walk under way finishes it before it goes";
    EXPECT_EQ(parent->getParent(), nullptr);
    // Only the parent was taken out, so the node above it stays in the running tree.
    EXPECT_TRUE(coming->isRunning());
    engine->handlers.clear();
    root->removeAllChildren();
    root->onExit();
}
