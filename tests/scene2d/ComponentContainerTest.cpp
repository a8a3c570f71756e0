/*
 * Checks when a node and its component container call the hooks of their components, who holds
 * references meanwhile, and which hooks are reported to a script engine. LoggingComponent writes
 * each hook to the fixture's log, and the cases compare the whole log, so a missing, extra or
 * misplaced call fails. Nodes are entered and exited by hand, and tick() stands in for a frame by
 * driving the scheduler. Objects from create stay referenced by the fixture's pool, so a case that
 * needs the last reference to lie elsewhere clears the pool partway through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSComponentContainer.h"
#include "tessera/scene2d/TSNode.h"
#include "support/RecordingScriptEngine.h"

using namespace tessera;

namespace {

using Log = std::vector<std::string>;

// Records its hooks into a shared log; an optional action runs from update.
class LoggingComponent : public Component {
public:
    // The log is held as a plain pointer and must outlive the component; null turns recording off.
    static LoggingComponent* create(const std::string& name, Log* log) {
        auto* component = new LoggingComponent();
        component->setName(name);
        component->_log = log;
        component->autorelease();
        return component;
    }
    // The hooks in this class replace those of Component without calling them. The script cases
    // therefore use a plain Component, whose own hooks run.
    void update(float delta) override {
        lastDelta = delta;
        record("update");
        // Runs last, when the delta and the log line are already stored, because the action may
        // take the component's node apart.
        if (onUpdate) onUpdate();
    }
    void onEnter() override {
        record("enter");
        // Comes after the log line, so the enter is on record even if the action removes this very
        // component.
        if (onEnterHook) onEnterHook();
    }
    void onExit() override { record("exit"); }
    // Notes whether the owner is there during the hook itself, which a check made after the call
    // could not tell.
    void onAdd() override { record(std::string("add owner=") + (getOwner() ? "set" : "null")); }
    void onRemove() override {
        record(std::string("remove owner=") + (getOwner() ? "set" : "null"));
    }

    std::function<void()> onUpdate;
    std::function<void()> onEnterHook;
    float lastDelta = 0.0f;

private:
    void record(const std::string& what) {
        if (_log) _log->push_back(getName() + " " + what);
    }
    Log* _log = nullptr;
};

// Counts its per-frame updates and notes when it is destroyed.
class WatchedNode : public Node {
public:
    static WatchedNode* create(bool* destroyed) {
        auto* node = new WatchedNode();
        node->_destroyed = destroyed;
        node->init();
        node->autorelease();
        return node;
    }
    // Lets a test learn of the destruction without touching the node, which would no longer be
    // valid to ask.
    ~WatchedNode() override {
        if (_destroyed) *_destroyed = true;
    }
    void update(float dt) override {
        ++updates;
        // Passes the frame on, so that counting takes nothing away from what Node does in its own
        // update.
        Node::update(dt);
    }
    int updates = 0;

private:
    bool* _destroyed = nullptr;
};

// Records the component script events (type 10) it is sent.
class ComponentEventEngine : public tessera::testing::RecordingScriptEngine {
public:
    using RecordingScriptEngine::RecordingScriptEngine;
    int sendEvent(ScriptEvent* event) override {
        // Events of other types are dropped, so the lists compared in the cases hold component
        // events alone.
        if (event->type == 10) {
            auto* data = static_cast<ObjectEventData*>(event->data);
            // The value arrives as a pointer to an int. The number is copied out during the call,
            // so the record does not depend on how long the sender keeps its data.
            events.emplace_back(data->nativeObject, *static_cast<int*>(data->value));
        }
        return 0;
    }
    std::vector<std::pair<void*, int>> events;
};

class ComponentContainerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Objects that die here may still write to the log or reach for the script engine, so the
        // pool is emptied while both exist. Left to the member destructors, it would go after the
        // log, which is declared later and so destroyed first.
        pool.clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    // Steps the scheduler alone, without the director's main loop, so nothing is drawn and the
    // test picks the delta.
    static void tick(float dt = 1.0f / 60) { Director::getInstance()->getScheduler()->update(dt); }

    AutoreleasePool pool;
    Log log;
};

}  // namespace

TEST_F(ComponentContainerTest, AddGetRemoveByName) {
    // A container without an owner: it works by itself, and the hooks log owner=null.
    ComponentContainer container(nullptr);
    EXPECT_TRUE(container.isEmpty());
    auto* a = LoggingComponent::create("a", &log);
    auto* b = LoggingComponent::create("b", &log);
    auto* otherA = LoggingComponent::create("a", &log);

    EXPECT_TRUE(container.add(a));
    EXPECT_TRUE(container.add(b));
    EXPECT_EQ(a->getReferenceCount(), 2u);  // the pool's and the container's
    EXPECT_FALSE(container.add(otherA));    // same name: the first stays
    EXPECT_EQ(container.get("a"), a);
    // Only the pool's reference is left: the refused component was not kept.
    EXPECT_EQ(otherA->getReferenceCount(), 1u);
    EXPECT_EQ(container.get("missing"), nullptr);

    EXPECT_FALSE(container.remove("missing"));
    EXPECT_TRUE(container.remove("a"));
    EXPECT_EQ(container.get("a"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_FALSE(container.remove(a));  // already gone
    EXPECT_TRUE(container.remove(b));
    EXPECT_TRUE(container.isEmpty());
    // Two adds and two removes. The refused second "a", the unknown name and the repeated removal
    // leave no line, so no hook ran for them.
    EXPECT_EQ(log, (Log{"a add owner=null", "b add owner=null", "a remove owner=null",
                        "b remove owner=null"}));
}

TEST_F(ComponentContainerTest, OwnerIsSetBeforeAddAndClearedAfterRemove) {
    Node* node = Node::create();
    auto* c = LoggingComponent::create("c", &log);
    ASSERT_TRUE(node->addComponent(c));
    EXPECT_EQ(c->getOwner(), node);
    EXPECT_EQ(node->getComponent("c"), c);
    ASSERT_TRUE(node->removeComponent("c"));
    // The owner has to go, because the component can outlive its node and would be left with a
    // dangling pointer.
    EXPECT_EQ(c->getOwner(), nullptr);
    // The remove hook still sees its owner: the owner is cleared after it.
    EXPECT_EQ(log, (Log{"c add owner=set", "c remove owner=set"}));
}

TEST_F(ComponentContainerTest, NodeWithoutComponentsAnswersEmpty) {
    Node* node = Node::create();
    EXPECT_EQ(node->getComponent("x"), nullptr);
    EXPECT_FALSE(node->removeComponent("x"));
    // The cast selects the overload that takes a component instead of the one that takes a name.
    EXPECT_FALSE(node->removeComponent(static_cast<Component*>(nullptr)));
    node->removeAllComponents();  // nothing to do, nothing breaks
}

TEST_F(ComponentContainerTest, NodeUpdatesItsComponentsEveryFrame) {
    Node* node = Node::create();
    node->onEnter();
    auto* c = LoggingComponent::create("c", &log);
    // Nothing here calls scheduleUpdate: adding a component is enough to get the node updated. The
    // node was entered before, so the log has no enter line for this component.
    node->addComponent(c);
    tick(0.25f);
    tick(0.5f);
    EXPECT_EQ(log, (Log{"c add owner=set", "c update", "c update"}));
    // Holds the delta of the latest tick, handed through unchanged.
    EXPECT_FLOAT_EQ(c->lastDelta, 0.5f);
    node->onExit();
}

TEST_F(ComponentContainerTest, UpdateWaitsWhileTheNodeIsNotRunning) {
    Node* node = Node::create();
    auto* c = LoggingComponent::create("c", &log);
    // The reverse order of the case above: added before the node enters, the component gets no
    // update from the first tick, then an enter and its first update once the node runs.
    node->addComponent(c);
    tick();
    EXPECT_EQ(log, (Log{"c add owner=set"}));
    node->onEnter();
    tick();
    EXPECT_EQ(log, (Log{"c add owner=set", "c enter", "c update"}));
    node->onExit();
    EXPECT_EQ(log.back(), "c exit");
}

TEST_F(ComponentContainerTest, RemoveAllCancelsTheNodesUpdateOnlyWhenThereWasSomething) {
    bool destroyed = false;
    WatchedNode* node = WatchedNode::create(&destroyed);
    node->onEnter();
    // The test asks for this update itself, apart from the one that components need, so it can see
    // whether removeAllComponents takes it away.
    node->scheduleUpdate();
    // Empty container: the update stays.
    node->addComponent(LoggingComponent::create("c", &log));
    // Leaves a container that exists but is empty. Neither this removal nor the
    // removeAllComponents after it may cancel the update, so the tick still counts 1.
    node->removeComponent("c");
    node->removeAllComponents();
    tick();
    EXPECT_EQ(node->updates, 1);

    node->addComponent(LoggingComponent::create("d", &log));
    node->addComponent(LoggingComponent::create("e", &log));
    // This time two components are present, so the node's update is cancelled along with them,
    // even though the test had scheduled it. The next tick leaves the count at 1.
    node->removeAllComponents();
    EXPECT_EQ(node->getComponent("d"), nullptr);
    EXPECT_EQ(node->getComponent("e"), nullptr);
    tick();
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

TEST_F(ComponentContainerTest, NodeIsKeptAliveWhileItsComponentsUpdate) {
    bool destroyed = false;
    Node* parent = Node::create();
    WatchedNode* node = WatchedNode::create(&destroyed);
    parent->addChild(node);
    // Must come before the pool is cleared, or the parent would be destroyed there and take the
    // node with it.
    parent->retain();
    pool.clear();  // the parent holds the node's only reference now
    parent->onEnter();

    auto* c = LoggingComponent::create("c", &log);
    c->retain();
    bool aliveAfterRemoval = false;
    c->onUpdate = [&] {
        // Drops the parent's reference in the middle of the node's own update. Only a reference
        // held for the length of the walk keeps the node from being destroyed under its caller,
        // and the flag is read at once to prove it.
        node->removeFromParent();
        aliveAfterRemoval = !destroyed;
    };
    node->addComponent(c);
    tick();
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(destroyed);  // released once the walk ended
    // The node is gone by now, so the component must not still point to it.
    EXPECT_EQ(c->getOwner(), nullptr);
    c->release();
    parent->onExit();
    parent->release();
}

TEST_F(ComponentContainerTest, HookThatRemovesComponentsDoesNotBreakTheWalk) {
    ComponentContainer container(nullptr);
    auto* a = LoggingComponent::create("a", &log);
    auto* b = LoggingComponent::create("b", &log);
    container.add(a);
    container.add(b);
    // From here a removal gives up the last reference held outside the walk, so the walk must hold
    // its own or the running hook would lose its component.
    pool.clear();  // the container holds the only references
    // Whichever comes first empties the table; the walk goes on over what it started with.
    auto removeBoth = [&] {
        container.remove("a");
        container.remove("b");
    };
    // Both get the same action, since the test does not rely on which is visited first.
    a->onEnterHook = removeBoth;
    b->onEnterHook = removeBoth;
    container.onEnter();
    EXPECT_TRUE(container.isEmpty());
    // If a comes first, it logs its enter and removes both; b is still visited, logs its enter,
    // and its own removals find nothing. That makes 1 + 1 = 2, and the sum is the same the other
    // way round.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a enter") +
                  std::count(log.begin(), log.end(), "b enter"),
              2);
}

TEST_F(ComponentContainerTest, ScriptTypeTwoSendsEveryHookToTheEngine) {
    auto* engine = new ComponentEventEngine(kScriptTypeOwnsObjects);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Node* node = Node::create();
    Component* c = Component::create();
    c->setName("scripted");
    node->addComponent(c);
    node->onEnter();
    tick();
    node->onExit();
    // The pool still references the component, so its address stays valid for the comparison and
    // it can be added again below.
    node->removeComponent(c);
    // add 2, enter 0, update 4, exit 1, remove 3; the data is the component.
    std::vector<std::pair<void*, int>> expected{{c, 2}, {c, 0}, {c, 4}, {c, 1}, {c, 3}};
    EXPECT_EQ(engine->events, expected);

    // A call that came from a script is not echoed back; the flag is consumed.
    engine->events.clear();
    // Marks the next call as coming from a script. The add uses the mark up, so the removal after
    // it is reported again, as event 3.
    engine->calledFromScript = true;
    node->addComponent(c);
    EXPECT_TRUE(engine->events.empty());
    EXPECT_FALSE(engine->calledFromScript);
    node->removeComponent(c);
    EXPECT_EQ(engine->events, (std::vector<std::pair<void*, int>>{{c, 3}}));
}

TEST_F(ComponentContainerTest, OtherScriptTypesSendNothing) {
    // Puts the component through the same add, enter, update, exit and remove as the case above,
    // under each of the two types that must stay silent.
    for (int type : {kScriptTypeNone, kScriptTypeLua}) {
        auto* engine = new ComponentEventEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        Node* node = Node::create();
        Component* c = Component::create();
        node->addComponent(c);
        node->onEnter();
        tick();
        node->onExit();
        node->removeAllComponents();
        // Read while the engine is still installed; the line after it takes the engine out before
        // the next round sets its own.
        EXPECT_TRUE(engine->events.empty()) << "script type " << type;
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

TEST_F(ComponentContainerTest, ComponentDefaults) {
    Component* c = Component::create();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(c->getName(), "");
    EXPECT_EQ(c->getOwner(), nullptr);
    // The base component accepts a null target and reports success.
    EXPECT_TRUE(c->serialize(nullptr));
    c->setEnabled(false);
    EXPECT_FALSE(c->isEnabled());
}
