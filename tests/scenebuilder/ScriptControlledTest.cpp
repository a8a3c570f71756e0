// Script-controlled documents: outlets and callbacks are listed for scripts instead of being
// assigned or resolved, and keyframe callbacks run the call functions registered under their keys.

#include <gtest/gtest.h>

#include "ScenebuilderTestSupport.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

using namespace scenebuilder;

class ScriptControlledTest : public ScenebuilderTest {
protected:
    void SetUp() override {
        ScenebuilderTest::SetUp();
        root = load("script.tsbi");
        ASSERT_NE(nullptr, root);
        manager = reader()->getAnimationManager();
    }
    Node* root = nullptr;
    TSBAnimationManager* manager = nullptr;
};

TEST_F(ScriptControlledTest, OutletsAndCallbacksAreListedForScripts) {
    EXPECT_TRUE(reader()->isScriptControlled());
    EXPECT_TRUE(manager->isScriptControlled());
    EXPECT_EQ("MainScene", manager->getDocumentControllerName());
    ASSERT_EQ(1u, manager->getDocumentOutletNames().size());
    EXPECT_EQ("title", manager->getDocumentOutletNames()[0].asString());
    EXPECT_NE(nullptr, dynamic_cast<Label*>(manager->getDocumentOutletNodes().at(0)));
    ValueVector ownerOutlets = reader()->getOwnerOutletNames();
    ASSERT_EQ(1u, ownerOutlets.size());
    EXPECT_EQ("playItem", ownerOutlets[0].asString());
    EXPECT_NE(nullptr, dynamic_cast<MenuItemImage*>(reader()->getOwnerOutletNodes().at(0)));
    // A menu callback of kind 1 joins the document lists with the touch-down mask 1.
    ASSERT_EQ(1u, manager->getDocumentCallbackNames().size());
    EXPECT_EQ("onPlay", manager->getDocumentCallbackNames()[0].asString());
    EXPECT_EQ(1, manager->getDocumentCallbackControlEvents()[0].asInt());
    // A control callback of kind 2 joins the owner lists with its own mask.
    ValueVector ownerCallbacks = reader()->getOwnerCallbackNames();
    ASSERT_EQ(1u, ownerCallbacks.size());
    EXPECT_EQ("onPress", ownerCallbacks[0].asString());
    EXPECT_EQ(32, reader()->getOwnerCallbackControlEvents()[0].asInt());
    // Keyframe callback keys: the target kind, ":" and the name.
    const ValueVector& keys = manager->getKeyframeCallbacks();
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ("1:onTick", keys[0].asString());
    EXPECT_EQ("2:onOwner", keys[1].asString());
    // The document root is listed with its manager.
    ASSERT_EQ(1, reader()->getNodesWithAnimationManagers().size());
    EXPECT_EQ(root, reader()->getNodesWithAnimationManagers().at(0));
    EXPECT_EQ(manager, reader()->getAnimationManagersForNodes().at(0));
}

TEST_F(ScriptControlledTest, KeyframeCallbacksRunTheirRegisteredCallFunctionsOnTime) {
    std::vector<std::string> calls;
    manager->setCallFuncForLuaCallbackNamed(CallFunc::create([&calls] { calls.push_back("tick"); }), "1:onTick");
    enter(root);
    manager->runAnimationsForSequenceNamed("start");
    Director::getInstance()->getActionManager()->update(0);
    advance(0.24f);
    EXPECT_TRUE(calls.empty());
    advance(0.02f);
    ASSERT_EQ(1u, calls.size());
    // "2:onOwner" has no call function: nothing runs, and the sequence still completes.
    advance(0.8f);
    EXPECT_EQ(1u, calls.size());
    EXPECT_EQ("start", manager->getLastCompletedSequenceName());
}

// The root holds its manager as user object: listing the root among the document's nodes must not
// keep the two alive together once the graph is dropped.
TEST(ScriptControlledLifetimeTest, ARootListedAsADocumentNodeIsFreedWithItsGraph) {
    struct Watched : Node {
        explicit Watched(bool* gone) : _gone(gone) {}
        ~Watched() override { *_gone = true; }
        bool* _gone;
    };
    bool rootGone = false;
    bool childGone = false;
    auto* root = new Watched(&rootGone);
    auto* child = new Watched(&childGone);
    root->addChild(child);
    child->release();
    auto* manager = new TSBAnimationManager();
    manager->setRootNode(root);
    manager->addDocumentCallbackNode(root);
    manager->addDocumentOutletNode(root);
    manager->addDocumentOutletNode(child);
    root->setUserObject(manager);
    manager->release();
    ASSERT_EQ(2, manager->getDocumentOutletNodes().size());
    EXPECT_EQ(root, manager->getDocumentCallbackNodes().at(0));

    root->release();
    EXPECT_TRUE(rootGone);
    EXPECT_TRUE(childGone);
}

} // namespace
} // namespace testing
} // namespace tessera
