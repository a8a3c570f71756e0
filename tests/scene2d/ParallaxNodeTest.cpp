/*
 * Checks where a parallax node puts its children and which ones it takes. A child's own position
 * is rewritten when the tree is visited, from the node's place in the world and the ratio and
 * offset given to addChild, so the tests move a node, draw a frame and then read positions. The
 * child list and the parallax array are both checked, since a child must enter and leave them
 * together.
 */
#include <gtest/gtest.h>

#include "support/SceneFrame.h"
#include "tessera/core/deprecated/TSCArray.h"
#include "tessera/scene2d/TSParallaxNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

class ParallaxNodeTest : public testing::SceneFrame {};

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatioAtEachVisit) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    Node* half = Node::create();
    Node* fixedToNode = Node::create();
    Node* fixedOnScreen = Node::create();
    // The expected positions fit offset - world * (1 - ratio) on each axis. With the node at x
    // 100, ratio 0.5 gives 0 - 50 = -50, ratio 1 leaves the offset alone, and ratio 0 cancels the
    // whole movement.
    parallax->addChild(half, 1, Vec2(0.5f, 1), Vec2(0, 0));
    parallax->addChild(fixedToNode, 2, Vec2(1, 1), Vec2(3, 4));
    parallax->addChild(fixedOnScreen, 3, Vec2(0, 0), Vec2(5, 5));
    holder->addChild(parallax);
    scene->addChild(holder);
    EXPECT_EQ(half->getLocalZOrder(), 1);

    parallax->setPosition(Vec2(100, 0));
    runOneFrame(scene);
    EXPECT_EQ(half->getPosition(), Vec2(-50, 0));  // half of the movement cancelled
    EXPECT_EQ(fixedToNode->getPosition(), Vec2(3, 4));
    EXPECT_EQ(fixedOnScreen->getPosition(), Vec2(5 - 100, 5));

    // Moving an ancestor moves the children too, at the next visit only.
    holder->setPosition(Vec2(0, 40));
    EXPECT_EQ(half->getPosition(), Vec2(-50, 0));
    Director::getInstance()->mainLoop();
    EXPECT_EQ(half->getPosition(), Vec2(-50, 0));
    // The world position is now (100, 40), so ratio 0 gives (5 - 100, 5 - 40).
    EXPECT_EQ(fixedOnScreen->getPosition(), Vec2(-95, -35));

    // A removed child keeps its place afterwards.
    half->retain();
    // The extra reference keeps half alive, since its position is read after the parent has let go
    // of it.
    parallax->removeChild(half, true);
    EXPECT_EQ(parallax->getParallaxArray()->count, 2);
    // The world position becomes (0, 40). A half that was still listed would be moved to (0, 0).
    parallax->setPosition(Vec2(0, 0));
    Director::getInstance()->mainLoop();
    EXPECT_EQ(half->getPosition(), Vec2(-50, 0));
    EXPECT_EQ(fixedOnScreen->getPosition(), Vec2(5, -35));
    half->release();

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
}

TEST_F(ParallaxNodeTest, PlainAddChildFormsAddNothing) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    // These forms carry no ratio or offset, so the child must stay without a parent.
    parallax->addChild(child, 0, 7);
    parallax->addChild(child, 0, std::string("name"));
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(ParallaxNodeTest, AChildAddChildRefusesIsNeitherListedNorMoved) {
    Scene* scene = Scene::create();
    ParallaxNode* parallax = ParallaxNode::create();
    scene->addChild(parallax);
    Node* other = Node::create();
    scene->addChild(other);
    Node* elsewhere = Node::create();
    elsewhere->setPosition(Vec2(7, 8));
    other->addChild(elsewhere);
    // This child already has a parent, and the scene in the next call is an ancestor of the
    // parallax node, which would close a loop in the tree.
    parallax->addChild(elsewhere, 1, Vec2(0, 0), Vec2(1, 1));
    parallax->addChild(scene, 1, Vec2(0, 0), Vec2(1, 1));
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
    EXPECT_EQ(elsewhere->getPosition(), Vec2(7, 8));
    // Its own parent lets go of it: the visit moves nothing freed.
    other->removeFromParent();
    parallax->setPosition(Vec2(10, 0));
    runOneFrame(scene);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
}

} // namespace
} // namespace tessera
