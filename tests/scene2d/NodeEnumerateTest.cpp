// Node::enumerateChildren called from the engine (no script binding holding the node) with a
// callback that takes the node out of its parent, its last keeper.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {
namespace {

TEST(NodeEnumerateTest, ACallbackThatFreesTheNodeWalkedEndsTheWalkOnALiveNode) {
    AutoreleasePool pool;
    Node* root = Node::create();
    root->retain();
    Node* walked = Node::create();
    root->addChild(walked);
    for (const char* name : {"a", "b", "c"}) walked->addChild(Node::create(), 0, std::string(name));
    pool.clear();  // the tree is the only keeper now
    ASSERT_EQ(walked->getReferenceCount(), 1u);

    std::vector<std::string> seen;
    walked->enumerateChildren("[a-z]", [&](Node* child) {
        seen.push_back(child->getName());
        if (seen.size() == 1) walked->removeFromParent();
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(root->getChildrenCount(), 0);
    root->release();
}

} // namespace
} // namespace testing
} // namespace tessera
