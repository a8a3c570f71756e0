#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "scene2d/SpriteTestSupport.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/editor-support/studio/timeline/TSSkeletonNode.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

namespace {

namespace tl = studio::timeline;
using tessera::testing::Px;

class SkeletonNodeTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        tessera::Director::getInstance()->setClearColor(tessera::Color4F(0, 0, 0, 1));
    }

    Px at(int x, int y) const
    {
        const auto p = pixel(x, y);
        return Px{p[0], p[1], p[2], p[3]};
    }

    static tessera::Sprite* square(const char* key, tessera::Color4B color, const char* name = "")
    {
        auto* sprite = tessera::Sprite::createWithTexture(tessera::testing::solidTexture(key, 8, 8, color, true));
        sprite->setName(name);
        return sprite;
    }

    static tl::BoneNode* bone(const char* name)
    {
        auto* result = tl::BoneNode::create();
        result->setName(name);
        return result;
    }
};

TEST_F(SkeletonNodeTest, FiguresHaveTheirDefaultCorners)
{
    auto* kite = tl::BoneNode::create();
    const tessera::Vec2 corners[] = {{5, -10}, {0, 0}, {5, 10}, {50, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kite->getFigureVertices()[i], corners[i]) << i;
    kite->setDebugDrawLength(10.7f);
    EXPECT_EQ(kite->getDebugDrawLength(), 10.f);
    EXPECT_EQ(kite->getFigureVertices()[3], tessera::Vec2(10, 0));
    // Sizes from a layout file past the int range or NaN clamp instead of overflowing.
    kite->setDebugDrawLength(6.25e22f);
    EXPECT_EQ(kite->getDebugDrawLength(), 2147483647.f);
    kite->setDebugDrawLength(std::nanf(""));
    EXPECT_EQ(kite->getDebugDrawLength(), 0.f);
    kite->setDebugDrawLength(10.7f);

    auto* star = tl::SkeletonNode::create();
    EXPECT_EQ(star->getRootSkeletonNode(), star);
    EXPECT_EQ(star->getStarVertices()[0], tessera::Vec2(0, -10));
    EXPECT_EQ(star->getStarVertices()[1], tessera::Vec2(2.5f, 0));
    EXPECT_EQ(star->getStarVertices()[6], tessera::Vec2(10, 0));
    EXPECT_EQ(star->getStarVertices()[7], tessera::Vec2(0, 2.5f));
}

TEST_F(SkeletonNodeTest, ChildrenSortIntoBonesAndSkinsAndRegisterByName)
{
    auto* skeleton = tl::SkeletonNode::create();
    auto* arm = bone("arm");
    auto* hand = bone("hand");
    arm->addChild(hand); // before the arm joins: registered when the arm does
    auto* sprite = square("skeleton-red", tessera::Color4B(255, 0, 0, 255));
    arm->addChild(sprite);
    skeleton->addChild(arm);
    EXPECT_EQ(arm->getSkins().size(), 1);
    EXPECT_EQ(arm->getChildBones().size(), 1);
    EXPECT_EQ(arm->getChildren().size(), 2);
    EXPECT_EQ(skeleton->getBoneNode("hand"), hand);
    EXPECT_EQ(hand->getRootSkeletonNode(), skeleton);
    EXPECT_EQ(sprite->getBlendFunc(), tessera::BlendFunc::ALPHA_NON_PREMULTIPLIED); // the bone's

    // Duplicate names: the first keeps the entry; renaming moves it.
    auto* twin = bone("hand");
    skeleton->addChild(twin);
    EXPECT_EQ(skeleton->getBoneNode("hand"), hand);
    hand->setName("fist");
    EXPECT_EQ(skeleton->getBoneNode("fist"), hand);
    EXPECT_EQ(skeleton->getBoneNode("hand"), nullptr);

    skeleton->removeChild(arm);
    EXPECT_EQ(skeleton->getBoneNode("arm"), nullptr);
    EXPECT_EQ(skeleton->getBoneNode("fist"), nullptr);
    EXPECT_EQ(hand->getRootSkeletonNode(), nullptr);
}

TEST_F(SkeletonNodeTest, SkinGroupsSwitchSkinsByName)
{
    auto* skeleton = tl::SkeletonNode::create();
    auto* head = bone("head");
    skeleton->addChild(head);
    head->addSkin(square("skeleton-red", tessera::Color4B(255, 0, 0, 255), "happy"), true);
    head->addSkin(square("skeleton-green", tessera::Color4B(0, 255, 0, 255), "sad"), false);
    skeleton->addSkinGroup("gloom", {{"head", "sad"}, {"ghost", "x"}});
    skeleton->addSkinGroup("gloom", {{"head", "happy"}}); // the first group stays
    skeleton->changeSkins("gloom");
    ASSERT_EQ(head->getVisibleSkins().size(), 1);
    EXPECT_EQ(head->getVisibleSkins().at(0)->getName(), "sad");
    head->displaySkin("happy", false);
    EXPECT_EQ(head->getVisibleSkins().size(), 2);
    skeleton->changeSkins("missing");
    EXPECT_EQ(head->getVisibleSkins().size(), 2);
}

TEST_F(SkeletonNodeTest, SkinsDrawBoneByBoneInZOrderAndFiguresBatchIntoOneCall)
{
    auto* scene = tessera::Scene::create();
    auto* skeleton = tl::SkeletonNode::create();
    skeleton->setPosition(tessera::Vec2(30, 24));
    scene->addChild(skeleton);
    auto* upper = bone("upper");
    auto* lower = bone("lower");
    auto* deep = bone("deep");
    skeleton->addChild(upper);
    skeleton->addChild(lower);
    lower->addChild(deep);
    upper->addSkin(square("skeleton-red", tessera::Color4B(255, 0, 0, 255)), true);
    deep->addSkin(square("skeleton-green", tessera::Color4B(0, 255, 0, 255)), true);
    // The deeper bone draws first with a lower z-order, whatever its depth: red on top.
    deep->setLocalZOrder(-1);
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(30, 24), tessera::testing::kRed));
    const ssize_t skinBatches = tessera::Director::getInstance()->getRenderer()->getDrawnBatches();

    deep->setLocalZOrder(1);
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(30, 24), tessera::testing::kGreen));

    // Debug figures: the star and one batched draw of every kite (3 bones, 12 corners).
    skeleton->setDebugDrawEnabled(true);
    for (tl::BoneNode* each : {upper, lower, deep}) each->setDebugDrawEnabled(true);
    runOneFrame(scene);
    tessera::Renderer* renderer = tessera::Director::getInstance()->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), skinBatches + 2);
    // The kites are white from (30, 24) to their tips 50 points along x, 20 wide.
    EXPECT_TRUE(tessera::testing::near(at(45, 24), Px{255, 255, 255, 255}));
    EXPECT_TRUE(tessera::testing::near(at(60, 26), Px{255, 255, 255, 255}));
    EXPECT_TRUE(tessera::testing::near(at(45, 40), tessera::testing::kBlack));

    // A hidden bone hides what lies below it.
    lower->setVisible(false);
    skeleton->setDebugDrawEnabled(false);
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(30, 24), tessera::testing::kRed));
    EXPECT_EQ(skeleton->getOrderedBones().size(), 1);
}

// The skeleton visits its bones' registered skins: a node addChild refuses (the skeleton, the
// scene above it, a node of another parent) is neither a skin nor a child bone, and changes
// nothing; the skins a bone lets go of with its children are no longer drawn.
TEST_F(SkeletonNodeTest, ABoneRegistersOnlyTheChildrenAddChildTakes)
{
    auto* scene = tessera::Scene::create();
    auto* skeleton = tl::SkeletonNode::create();
    skeleton->setPosition(tessera::Vec2(30, 24));
    scene->addChild(skeleton);
    auto* upper = bone("upper");
    skeleton->addChild(upper);
    tessera::Sprite* red = square("skeleton-red", tessera::Color4B(255, 0, 0, 255));
    upper->addSkin(red, true);
    auto* other = tessera::Node::create();
    tessera::Sprite* elsewhere = square("skeleton-green", tessera::Color4B(0, 255, 0, 255));
    other->addChild(elsewhere);
    elsewhere->setVisible(false);
    tessera::testing::LogCapture logs;
    for (tessera::Node* refused : std::initializer_list<tessera::Node*>{skeleton, scene, elsewhere}) {
        upper->addSkin(refused, true, true);
        upper->addChild(refused);
    }
    EXPECT_EQ(logs.count("BoneNode::addSkin: the child"), 3);
    EXPECT_EQ(logs.count("BoneNode::addChild: the child"), 3);
    EXPECT_EQ(upper->getSkins().size(), 1);
    EXPECT_TRUE(upper->getChildBones().empty());
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 1);
    EXPECT_TRUE(red->isVisible());
    EXPECT_FALSE(elsewhere->isVisible());
    EXPECT_EQ(elsewhere->getParent(), other);
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(30, 24), tessera::testing::kRed));

    upper->removeAllChildren();
    EXPECT_TRUE(upper->getSkins().empty());
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(30, 24), tessera::testing::kBlack));

    // A skin whose enter handler takes it out again is left as it was; one that nothing else
    // holds then lives to the end of the call.
    tessera::Sprite* leaving = square("skeleton-red", tessera::Color4B(255, 0, 0, 255));
    leaving->setOnEnterCallback([leaving] { leaving->removeFromParentAndCleanup(false); });
    leaving->retain();
    upper->addSkin(leaving, false);
    EXPECT_TRUE(upper->getSkins().empty());
    EXPECT_TRUE(leaving->isVisible());
    leaving->release();
    tessera::Sprite* dropping = square("skeleton-red", tessera::Color4B(255, 0, 0, 255));
    dropping->retain();
    runOneFrame(scene);  // the frame's pool lets go of it
    dropping->setOnEnterCallback([dropping] {
        dropping->removeFromParentAndCleanup(false);
        dropping->release();
    });
    upper->addSkin(dropping, false);
    EXPECT_TRUE(upper->getSkins().empty());

    // A skin whose exit handler takes its bone away from the node that was its last holder:
    // the bone lives until it has let go of its skins.
    auto* holder = tessera::Node::create();
    scene->addChild(holder);
    tl::BoneNode* lone = bone("lone");
    holder->addChild(lone);
    tessera::Sprite* taking = square("skeleton-red", tessera::Color4B(255, 0, 0, 255));
    lone->addSkin(taking, true);
    taking->setOnExitCallback([holder, lone] { holder->removeChild(lone); });
    runOneFrame(scene);
    lone->removeAllChildren();
    EXPECT_EQ(holder->getChildrenCount(), 0);
}

} // namespace
