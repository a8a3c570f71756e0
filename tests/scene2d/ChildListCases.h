#pragma once
// The table of walks over a child list whose handlers edit the list: an owner with six
// children enters, finishes entering, leaves (with cleanup) or is cleared; the handler of
// its fourth child sorts, takes out, puts back, adds or clears at one of the events of that
// walk. Each node's events must keep their order, each child still listed must end where
// its owner is (running, finished, cleaned up), a cleared owner must have no child left, and
// what a node started in its last enter must run while what it started before a cleanup is
// gone. Used for each kind of list: a node's children, a protected node's parts, a sprite's
// children, a sprite batch's sprites, a particle batch's emitters.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scene2d/NodeEventLog.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {

// How a game makes an owner and its children and edits the list of one kind.
struct ChildListKind {
    std::function<Node*()> makeOwner;
    std::function<Node*()> makeChild;
    std::function<void(Node* owner, Node* child, int z)> add;
    std::function<void(Node* owner, Node* child, bool cleanup)> remove;
    // Gives the child a z-order: the list follows at the next sort, or at once.
    std::function<void(Node* owner, Node* child, int z)> setZ;
    std::function<void(Node* owner)> sort;
    std::function<void(Node* owner, bool cleanup)> removeAll;
    std::function<std::vector<Node*>(Node* owner)> list;
    // What else the kind keeps whole at the end of a case; may be empty.
    std::function<void(Node* owner, const std::vector<Node*>& nodes)> check;
};

namespace detail {

enum class Drive { Enter, Leave, RemoveAll };

struct WalkPoint {
    const char* what;
    Drive drive;
    const char* event;  // of the fourth child, whose handler edits the list
};

struct Edit {
    const char* what;
    // (owner, the six children, a maker of new children)
    std::function<void(Node*, const std::vector<Node*>&, const std::function<Node*()>&)> run;
};

constexpr int kStartedTag = 77;

inline void startOnce(Node* node) {
    if (node->getActionByTag(kStartedTag) != nullptr) return;
    Action* action = StepCountingAction::create();
    action->setTag(kStartedTag);
    node->runAction(action);
}

inline bool listed(const std::vector<Node*>& list, const Node* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

} // namespace detail

inline void runChildListCases(const ChildListKind& kind, NodeEventEngine* engine) {
    using detail::Drive;
    const detail::WalkPoint points[] = {
        {"enter walk", Drive::Enter, "enter"},
        {"enterTransitionFinish walk", Drive::Enter, "enterTransitionFinish"},
        {"exitTransitionStart walk", Drive::Leave, "exitTransitionStart"},
        {"exit walk", Drive::Leave, "exit"},
        {"cleanup walk", Drive::Leave, "cleanup"},
        {"removeAll, at an exit", Drive::RemoveAll, "exit"},
        {"removeAll, at a cleanup", Drive::RemoveAll, "cleanup"},
    };
    using Nodes = std::vector<Node*>;
    using Make = std::function<Node*()>;
    const ChildListKind& k = kind;
    const detail::Edit edits[] = {
        {"sorts the last to the front and the first to the back",
         [&k](Node* owner, const Nodes& kids, const Make&) {
             k.setZ(owner, kids[5], -1);
             k.setZ(owner, kids[0], 1);
             k.sort(owner);
         }},
        {"takes out the one before it",
         [&k](Node* owner, const Nodes& kids, const Make&) { k.remove(owner, kids[1], false); }},
        {"takes out the one after it",
         [&k](Node* owner, const Nodes& kids, const Make&) { k.remove(owner, kids[4], false); }},
        {"puts back the one before it",
         [&k](Node* owner, const Nodes& kids, const Make&) {
             k.remove(owner, kids[1], false);
             k.add(owner, kids[1], 0);
         }},
        {"adds one sorted to the front",
         [&k](Node* owner, const Nodes&, const Make& make) {
             k.add(owner, make(), -1);
             k.sort(owner);
         }},
        {"removes itself", [&k](Node* owner, const Nodes& kids, const Make&) { k.remove(owner, kids[3], true); }},
        // Without cleanup: one asked for again after a cleanup is the game's own.
        {"clears the list", [&k](Node* owner, const Nodes&, const Make&) { k.removeAll(owner, false); }},
    };

    for (const detail::WalkPoint& point : points) {
        for (const detail::Edit& edit : edits) {
            SCOPED_TRACE(std::string(point.what) + ": the fourth child " + edit.what);
            engine->logs.clear();
            engine->handlers.clear();
            Node* root = Node::create();
            root->retain();
            root->onEnter();
            root->onEnterTransitionDidFinish();
            Node* owner = kind.makeOwner();
            owner->retain();
            Nodes kids, made;
            for (int i = 0; i < 6; ++i) {
                Node* kid = kind.makeChild();
                kid->setName("c" + std::to_string(i));
                kid->retain();
                kids.push_back(kid);
                kind.add(owner, kid, 0);
            }
            // Every child (and each the edit makes) starts an action in its enter handler.
            const auto handle = [&](Node* node) {
                engine->on(node, "enter", [node] { detail::startOnce(node); });
            };
            for (Node* kid : kids) handle(kid);
            const std::function<Node*()> make = [&] {
                Node* added = kind.makeChild();
                added->setName("added");
                added->retain();
                made.push_back(added);
                handle(added);
                return added;
            };
            bool edited = false;
            const auto editOnce = [&] {
                if (edited) return;
                edited = true;
                edit.run(owner, kids, make);
            };
            Node* editor = kids[3];
            const std::string editEvent = point.event;
            if (editEvent == "enter") {
                engine->on(editor, "enter", [&, editor] {
                    detail::startOnce(editor);
                    editOnce();
                });
            } else {
                engine->on(editor, editEvent, editOnce);
            }

            root->addChild(owner);
            if (point.drive == Drive::Leave) {
                root->removeChild(owner, true);
            } else if (point.drive == Drive::RemoveAll) {
                kind.removeAll(owner, true);
            }
            ASSERT_TRUE(edited);

            Nodes all = kids;
            all.insert(all.end(), made.begin(), made.end());
            const Nodes children = kind.list(owner);
            if (point.drive == Drive::RemoveAll) EXPECT_TRUE(children.empty());
            std::vector<std::pair<StepCountingAction*, int>> started;  // running nodes' actions, steps
            for (Node* node : all) {
                const std::vector<std::string>& log = engine->log(node);
                const std::string last = log.empty() ? "" : log.back();
                EXPECT_EQ(eventOrderFault(log), "") << node->getName();
                if (detail::listed(children, node)) {
                    EXPECT_EQ(node->getParent(), owner) << node->getName();
                    EXPECT_EQ(std::count(children.begin(), children.end(), node), 1) << node->getName();
                    EXPECT_EQ(node->isRunning(), owner->isRunning()) << node->getName();
                    EXPECT_EQ(last, point.drive == Drive::Enter ? "enterTransitionFinish" : "cleanup")
                        << node->getName() << " is where its owner is";
                } else {
                    EXPECT_NE(node->getParent(), owner) << node->getName();
                    if (node->getParent() == nullptr) EXPECT_FALSE(node->isRunning()) << node->getName();
                }
                if (last == "cleanup") EXPECT_EQ(node->getNumberOfRunningActions(), 0) << node->getName();
                if (node->isRunning()) {
                    auto* action = static_cast<StepCountingAction*>(node->getActionByTag(detail::kStartedTag));
                    EXPECT_NE(action, nullptr) << node->getName() << " runs without what its enter started";
                    if (action != nullptr) started.emplace_back(action, action->steps);
                }
            }
            if (kind.check) kind.check(owner, all);
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            for (const auto& entry : started) EXPECT_EQ(entry.first->steps, entry.second + 1) << "its action steps";

            engine->handlers.clear();
            root->removeAllChildren();
            root->onExitTransitionDidStart();
            root->onExit();
            root->cleanup();
            for (Node* node : all) {
                if (node->getParent() != nullptr) node->removeFromParent();
                node->release();
            }
            owner->release();
            root->release();
        }
    }
}

} // namespace testing
} // namespace tessera
