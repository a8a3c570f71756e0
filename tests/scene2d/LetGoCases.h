#pragma once
// A node that keeps nodes beside its tree, shows one of them as its child and lets go of them
// all when it dies (a menu toggle's sub-items, a layer multiplex's layers). Seven kept nodes:
//   0 shown, cleaned up with the keeper's tree;
//   1 shown, then switched away from;
//   2 never shown;
//   3 running elsewhere, as a child of a running node, an action started;
//   4 running elsewhere, as a running clipping node's stencil, an action started;
//   5 put in a running tree by the game and taken out of it with its cleanup;
//   6 in a tree that does not run yet, an action started.
// Once the keeper is gone each node's events keep their order (one cleanup at most, never
// while it runs), each has had its cleanup but those in a tree or running, and those keep
// their actions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scene2d/NodeEventLog.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {

struct LetGoKind {
    std::function<Node*()> makeItem;
    // A keeper of `items` that shows the first.
    std::function<Node*(const std::vector<Node*>& items)> makeKeeper;
    std::function<void(Node* keeper, int index)> show;
};

inline void runLetGoCases(const LetGoKind& kind, NodeEventEngine* engine) {
    Node* root = Node::create();
    root->retain();
    root->onEnter();
    root->onEnterTransitionDidFinish();
    Node* holder = Node::create();
    root->addChild(holder);
    Node* elsewhere = Node::create();
    root->addChild(elsewhere);

    std::vector<Node*> items;
    for (int i = 0; i < 7; ++i) {
        items.push_back(kind.makeItem());
        items.back()->retain();
    }
    Node* keeper = kind.makeKeeper(items);
    ASSERT_NE(keeper, nullptr);
    keeper->retain();
    holder->addChild(keeper);
    ASSERT_TRUE(items[0]->isRunning());
    kind.show(keeper, 1);
    ASSERT_TRUE(items[1]->isRunning());
    kind.show(keeper, 0);
    ASSERT_FALSE(items[1]->isRunning());

    elsewhere->addChild(items[3]);
    ClippingNode* clipper = ClippingNode::create(items[4]);
    root->addChild(clipper);
    ASSERT_TRUE(items[4]->isRunning());
    StepCountingAction* steps3 = StepCountingAction::create();
    StepCountingAction* steps4 = StepCountingAction::create();
    steps3->retain();  // a cleanup would stop them
    steps4->retain();
    items[3]->runAction(steps3);
    items[4]->runAction(steps4);
    elsewhere->addChild(items[5]);
    elsewhere->removeChild(items[5], true);
    Node* idle = Node::create();
    idle->retain();
    idle->addChild(items[6]);
    StepCountingAction* steps6 = StepCountingAction::create();
    steps6->retain();
    items[6]->runAction(steps6);

    root->removeChild(holder);  // the keeper and its shown node leave, cleaned up
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(keeper->getReferenceCount(), 1u);
    keeper->release();  // the keeper dies here

    const char* const what[] = {"shown",          "switched away from", "never shown",
                                "running as a child", "running as a stencil", "cleaned up by the game",
                                "in a tree not running yet"};
    const bool runs[] = {false, false, false, true, true, false, false};
    const bool ownTree[] = {false, false, false, true, true, false, true};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(what[i]);
        const std::vector<std::string>& log = engine->log(items[i]);
        EXPECT_EQ(eventOrderFault(log), "");
        if (ownTree[i]) {
            EXPECT_EQ(std::count(log.begin(), log.end(), "cleanup"), 0) << "its tree cleans it up";
        } else {
            EXPECT_TRUE(!log.empty() && log.back() == "cleanup") << "its cleanup last";
        }
        EXPECT_EQ(items[i]->isRunning(), runs[i]);
    }
    root->addChild(idle);
    Director::getInstance()->getActionManager()->update(1.0f / 60);
    EXPECT_EQ(steps3->steps, 1) << "what runs elsewhere keeps its actions";
    EXPECT_EQ(steps4->steps, 1) << "what runs elsewhere keeps its actions";
    EXPECT_EQ(steps6->steps, 1) << "what was in a tree of its own runs its actions there";

    root->removeAllChildren();
    root->onExit();
    root->release();
    for (Node* item : items) item->release();
    idle->release();
    steps3->release();
    steps4->release();
    steps6->release();
}

// The keeper dies while a node it keeps runs an event elsewhere, as a clipping node's stencil:
// from the stencil's exit handler (the clipping node taken out of a running tree), or from its
// child's enter handler (the clipping node put in). The stencil finishes that event and gets
// no cleanup from the keeper.
inline void runLetGoDuringEventCases(const LetGoKind& kind, NodeEventEngine* engine) {
    for (bool entering : {false, true}) {
        SCOPED_TRACE(entering ? "dies while it enters" : "dies while it leaves");
        engine->logs.clear();  // the nodes of the cases before are gone: their addresses come back
        Node* root = Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionDidFinish();
        Node* stencil = kind.makeItem();
        Node* part = Node::create();
        stencil->addChild(part);
        Node* keeper = kind.makeKeeper({kind.makeItem(), stencil});
        keeper->retain();
        ClippingNode* clipper = ClippingNode::create(stencil);
        clipper->retain();
        if (!entering) root->addChild(clipper);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(keeper->getReferenceCount(), 1u);
        engine->on(entering ? part : stencil, entering ? "enter" : "exit", [&keeper] {
            if (keeper == nullptr) return;
            keeper->release();  // the keeper dies here
            keeper = nullptr;
        });
        if (entering) {
            root->addChild(clipper);
        } else {
            root->removeChild(clipper);
        }
        EXPECT_EQ(keeper, nullptr);
        const std::vector<std::string>& log = engine->log(stencil);
        EXPECT_EQ(eventOrderFault(log), "");
        EXPECT_EQ(std::count(log.begin(), log.end(), "cleanup"), 0);
        EXPECT_EQ(stencil->isRunning(), entering);
        engine->handlers.clear();
        root->removeAllChildren();
        root->onExit();
        root->release();
        clipper->release();
    }
}

} // namespace testing
} // namespace tessera
