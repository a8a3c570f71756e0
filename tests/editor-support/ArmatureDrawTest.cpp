#include <gtest/gtest.h>

#include "ArmatureTestSupport.h"
#include "scene2d/SpriteTestSupport.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSBatchNode.h"
#include "tessera/editor-support/armature/TSSkin.h"
#include "tessera/editor-support/armature/TSSpriteFrameKeeper.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace {

using tessera::testing::Px;

class ArmatureDrawTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        tessera::Director::getInstance()->setClearColor(tessera::Color4F(0, 0, 0, 1));
        tessera::Texture2D* red = tessera::testing::solidTexture("armature-red", 8, 8, tessera::Color4B(255, 0, 0, 255), false);
        tessera::SpriteFrameCache::getInstance()->addSpriteFrame(
            tessera::SpriteFrame::createWithTexture(red, tessera::Rect(0, 0, 8, 8)), "armskin.png");
        armature_test::registerHero("armskin.png");
    }
    void TearDown() override
    {
        tessera::SpriteFrameCache::getInstance()->removeSpriteFrameByName("armskin.png");
        SceneFrame::TearDown();
        studio::ArmatureDataManager::destroyInstance();
    }

    Px at(int x, int y) const
    {
        const auto p = pixel(x, y);
        return Px{p[0], p[1], p[2], p[3]};
    }

    // The hero at (20, 10): its arm skin (8 x 8, pivot in the middle, bind scale x 2) covers
    // armature x 7 to 23.
    studio::Armature* heroScene()
    {
        auto* scene = tessera::Scene::create();
        auto* armature = studio::Armature::create("hero");
        armature->setPosition(tessera::Vec2(20, 10));
        scene->addChild(armature);
        runOneFrame(scene);
        return armature;
    }
};

TEST_F(ArmatureDrawTest, SkinsDrawInArmatureSpaceWithTheStraightAlphaBlend)
{
    studio::Armature* armature = heroScene();
    EXPECT_TRUE(tessera::testing::near(at(35, 10), tessera::testing::kRed));
    EXPECT_TRUE(tessera::testing::near(at(32, 7), tessera::testing::kRed));
    EXPECT_TRUE(tessera::testing::near(at(20, 10), tessera::testing::kBlack)); // the body shows nothing
    EXPECT_TRUE(tessera::testing::near(at(45, 10), tessera::testing::kBlack));
    EXPECT_EQ(tessera::Director::getInstance()->getRenderer()->getDrawnBatches(), 1);

    studio::Bone* arm = armature->getBone("arm");
    auto* skin = dynamic_cast<studio::Skin*>(arm->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    // Bone and armature both premultiplied, texture not: straight alpha.
    EXPECT_EQ(skin->getBlendFunc(), (tessera::BlendFunc{0x0302, 0x0303}));
    EXPECT_EQ(armature->getBoneAtPoint(35, 10), arm);
    EXPECT_EQ(armature->getBoneAtPoint(5, 40), nullptr);

    // Bounds: the skin's box; the offset keeps the armature's origin on its position.
    EXPECT_FLOAT_EQ(armature->getContentSize().width, 16);
    EXPECT_FLOAT_EQ(armature->getOffsetPoints().x, -7);
    EXPECT_TRUE(tessera::testing::near(at(28, 10), tessera::testing::kRed));
    EXPECT_TRUE(tessera::testing::near(at(25, 10), tessera::testing::kBlack));
}

// Draws an armature's collider contours in cyan from a custom command, in this node's
// space (the armature's parent's, since both sit at the scene's origin).
class ContourOutline : public tessera::Node {
public:
    explicit ContourOutline(studio::Armature* armature) : _armature(armature) {}
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t) override
    {
        _command.init(getGlobalZOrder());
        _command.func = [this, transform]() {
            tessera::Director* director = tessera::Director::getInstance();
            director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
            director->loadMatrix(tessera::MatrixStackType::MODELVIEW, transform);
            tessera::DrawPrimitives::drawColor4B(0, 255, 255, 255);
            _armature->drawContour();
            director->popMatrix(tessera::MatrixStackType::MODELVIEW);
        };
        renderer->addCommand(&_command);
    }

private:
    studio::Armature* _armature;
    tessera::CustomCommand _command;
};

TEST_F(ArmatureDrawTest, DrawContourOutlinesTheCurrentDisplaysCollidersInTheParentsSpace)
{
    // The arm skin's image carries a square contour of half side 6 about its pivot; the
    // bind scale x 2 stretches it to x 23 to 47 (around the skin at 27 to 43) and y 4 to 16.
    auto* texture = studio::TextureData::create();
    texture->name = "armskin";
    auto* square = studio::ContourData::create();
    for (const tessera::Vec2& v : {tessera::Vec2(-6, -6.25f), tessera::Vec2(6, -6.25f), tessera::Vec2(6, 6.25f),
                                   tessera::Vec2(-6, 6.25f)}) {
        square->addVertex(v);
    }
    texture->addContourData(square);
    studio::ArmatureDataManager::getInstance()->addTextureData("armskin", texture, "hero.json");

    auto* scene = tessera::Scene::create();
    auto* armature = studio::Armature::create("hero");
    armature->setPosition(tessera::Vec2(20, 10));
    scene->addChild(armature);
    auto* outline = new ContourOutline(armature);
    outline->autorelease();
    scene->addChild(outline, 1);
    runOneFrame(scene);
    // The outlines follow the bones: a bone that moves (here to its first key frame, where
    // it stands as bound) takes the armature's position into them.
    armature->getAnimation()->play("walk");
    armature->getAnimation()->gotoAndPause(0);
    runOneFrame(scene);

    const Px cyan{0, 255, 255, 255};
    // Some row of the top and bottom edges at the middle column; the corners' columns.
    auto cyanInRows = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) {
            if (tessera::testing::near(at(x, y), cyan)) return true;
        }
        return false;
    };
    EXPECT_TRUE(cyanInRows(35, 15, 17)) << "top edge";
    EXPECT_TRUE(cyanInRows(35, 3, 4)) << "bottom edge";
    EXPECT_TRUE(cyanInRows(23, 8, 12) || cyanInRows(22, 8, 12)) << "left edge";
    EXPECT_TRUE(cyanInRows(47, 8, 12) || cyanInRows(46, 8, 12)) << "right edge";
    // Inside stays the skin, outside stays clear.
    EXPECT_TRUE(tessera::testing::near(at(35, 10), tessera::testing::kRed));
    EXPECT_TRUE(tessera::testing::near(at(35, 22), tessera::testing::kBlack));
    EXPECT_TRUE(tessera::testing::near(at(52, 10), tessera::testing::kBlack));

    // Another display without contours: nothing outlined.
    armature->getBone("arm")->changeDisplayWithIndex(-1, false);
    runOneFrame(scene);
    EXPECT_FALSE(cyanInRows(35, 3, 17));
}

TEST_F(ArmatureDrawTest, APausedFrameMovesTheSkin)
{
    studio::Armature* armature = heroScene();
    armature->getAnimation()->play("walk");
    armature->getAnimation()->gotoAndPause(5); // arm x 0 -> 10
    runOneFrame(tessera::Director::getInstance()->getRunningScene());
    EXPECT_TRUE(tessera::testing::near(at(45, 10), tessera::testing::kRed));
    EXPECT_TRUE(tessera::testing::near(at(35, 10), tessera::testing::kBlack));

    armature->getBone("arm")->changeDisplayWithIndex(-1, false); // hidden
    runOneFrame(tessera::Director::getInstance()->getRunningScene());
    EXPECT_TRUE(tessera::testing::near(at(45, 10), tessera::testing::kBlack));
    EXPECT_EQ(tessera::Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
}

// The armature draws a bone's displays inside itself: one that holds the bone (the armature,
// its scene, the bone) is refused with addChild's log line, by every way a bone takes a node,
// and the bone goes on drawing its own skin.
TEST_F(ArmatureDrawTest, ABoneRefusesADisplayThatHoldsItAndDrawsItsOwn)
{
    studio::Armature* armature = heroScene();
    tessera::Scene* scene = tessera::Director::getInstance()->getRunningScene();
    studio::Bone* arm = armature->getBone("arm");
    tessera::Node* skin = arm->getDisplayRenderNode();
    ASSERT_NE(skin, nullptr);
    tessera::testing::LogCapture logs;
    for (tessera::Node* holder : std::initializer_list<tessera::Node*>{armature, scene, arm}) {
        arm->addDisplay(holder, 1);
        arm->changeDisplayWithIndex(1, true);
    }
    EXPECT_EQ(logs.count("DisplayManager::addDisplay: the child is this node or one of its ancestors"), 3);
    studio::DisplayManager* displays = arm->getDisplayManager();
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 1);
    displays->getDecorativeDisplayByIndex(0)->setDisplay(armature);
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(0)->getDisplay(), skin);
    auto* loose = studio::DecorativeDisplay::create();
    loose->setDisplay(scene);  // no bone's entry: taken
    displays->setCurrentDecorativeDisplay(loose);
    arm->setChildArmature(armature);
    EXPECT_EQ(logs.count("the child is this node or one of its ancestors"), 6);
    EXPECT_EQ(arm->getDisplayRenderNode(), skin);
    EXPECT_EQ(displays->getCurrentDecorativeDisplay(), displays->getDecorativeDisplayByIndex(0));
    EXPECT_EQ(arm->getChildArmature(), nullptr);
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(35, 10), tessera::testing::kRed));
    EXPECT_EQ(armature->getParent(), scene);
    EXPECT_EQ(tessera::Director::getInstance()->getRenderer()->getDrawnBatches(), 1);

    // A loose entry the bone may show is held while shown: whoever made it may let go of it.
    auto* shown = studio::DecorativeDisplay::create();
    auto* sprite = tessera::Sprite::createWithSpriteFrameName("armskin.png");
    shown->setDisplay(sprite);
    displays->setCurrentDecorativeDisplay(shown);
    EXPECT_EQ(shown->getReferenceCount(), 2);  // the frame's pool's and the bone's
    runOneFrame(scene);
    EXPECT_EQ(displays->getCurrentDecorativeDisplay()->getDisplay(), sprite);
}

// A node a bone keeps as a display is part of the armature for the ancestor check: it may not
// take the armature's tree as its child (the armature would draw it inside itself).
TEST_F(ArmatureDrawTest, ANodeABoneKeepsMayNotTakeTheArmaturesTree)
{
    auto* outer = tessera::Node::create();
    auto* armature = studio::Armature::create("hero");
    outer->addChild(armature);
    auto* kept = tessera::Node::create();
    armature->getBone("arm")->addDisplay(kept, 1);
    tessera::testing::LogCapture logs;
    kept->addChild(outer);
    EXPECT_EQ(kept->getChildrenCount(), 0);
    EXPECT_EQ(outer->getParent(), nullptr);
    EXPECT_TRUE(logs.contains("Node::addChild: the child keeps this node or one of its ancestors"));
    // One bone below another: neither may keep the other as a child bone.
    studio::Bone* body = armature->getBone("body");
    armature->getBone("arm")->addChildBone(body);
    armature->changeBoneParent(body, "arm");
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getBone("arm")->getChildBones().empty());
    EXPECT_EQ(armature->getTopBones().size(), 1);
    armature->update(1.f / 60);

    // addBone: a bone of another parent, and one that holds the parent bone named (it keeps it
    // as a child bone), are refused before the armature lists them.
    auto* other = tessera::Node::create();
    studio::Bone* elsewhere = studio::Bone::create("elsewhere");
    other->addChild(elsewhere);
    armature->addBone(elsewhere, "");
    studio::Bone* above = studio::Bone::create("above");
    above->addChildBone(body);
    armature->addBone(above, "body");
    above->removeChildBone(body, false);
    EXPECT_EQ(armature->getBone("elsewhere"), nullptr);
    EXPECT_EQ(elsewhere->getArmature(), nullptr);
    EXPECT_EQ(armature->getBone("above"), nullptr);
    EXPECT_TRUE(body->getChildBones().contains(armature->getBone("arm")));
    EXPECT_EQ(body->getChildBones().size(), 1);
    EXPECT_EQ(armature->getChildrenCount(), 2);
    EXPECT_EQ(logs.count("Armature::addBone: the child"), 2);
}

TEST_F(ArmatureDrawTest, ABatchNodeGroupsRunsOfArmaturesAndKeepsTheGroupStackBalanced)
{
    auto* scene = tessera::Scene::create();
    studio::BatchNode* batch = studio::BatchNode::create();
    scene->addChild(batch);
    auto* first = studio::Armature::create("hero");
    first->setPosition(tessera::Vec2(20, 10));
    auto* second = studio::Armature::create("hero");
    second->setPosition(tessera::Vec2(20, 30));
    batch->addChild(first);
    batch->addChild(second);
    // A sprite between armature runs closes the group; a green one covers the second arm.
    tessera::Texture2D* green =
        tessera::testing::solidTexture("armature-green", 8, 8, tessera::Color4B(0, 255, 0, 255), false);
    auto* cover = tessera::Sprite::createWithTexture(green);
    cover->setPosition(tessera::Vec2(35, 30));
    batch->addChild(cover);
    auto* third = studio::Armature::create("hero");
    third->setPosition(tessera::Vec2(20, 40));
    batch->addChild(third);
    EXPECT_EQ(first->getBatchNode(), batch);

    for (int frame = 0; frame < 2; ++frame) {
        runOneFrame(scene);
        EXPECT_TRUE(tessera::testing::near(at(35, 10), tessera::testing::kRed)) << frame;
        EXPECT_TRUE(tessera::testing::near(at(35, 27), tessera::testing::kGreen)) << frame;
        EXPECT_TRUE(tessera::testing::near(at(28, 41), tessera::testing::kRed)) << frame;
    }
    EXPECT_EQ(batch->getGroupCommandCount(), 2u); // one group per run of armatures
    first->retain();
    batch->removeChild(first);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    first->release();
}

// A bone's particle display is drawn by the armature at the bone, and born where the armature
// puts the bone in the world: a free particle stays there when the armature moves on. Its
// parent lists it; the armature gone, it names none and goes where the game puts it.
TEST_F(ArmatureDrawTest, AParticleDisplayIsBornWhereTheArmaturePutsItsBone)
{
    studio::Armature* armature = heroScene();
    tessera::Scene* scene = tessera::Director::getInstance()->getRunningScene();
    // One white particle of 8 x 8 (16 wide with the arm's scale), still, for as long as the test.
    auto* sparks = tessera::ParticleSystemQuad::createWithTotalParticles(1);
    sparks->setTexture(tessera::testing::solidTexture("armature-white", 8, 8, tessera::Color4B::WHITE, false));
    sparks->setBlendFunc(tessera::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    sparks->setDuration(-1);
    sparks->setEmissionRate(60);
    sparks->setLife(100);
    sparks->setLifeVar(0);
    sparks->setSpeed(0);
    sparks->setSpeedVar(0);
    sparks->setGravity(tessera::Vec2::ZERO);
    sparks->setPosVar(tessera::Vec2::ZERO);
    sparks->setStartSize(8);
    sparks->setStartSizeVar(0);
    sparks->setEndSize(8);
    sparks->setEndSizeVar(0);
    sparks->setStartColor(tessera::Color4F::WHITE);
    sparks->setStartColorVar(tessera::Color4F(0, 0, 0, 0));
    sparks->setEndColor(tessera::Color4F::WHITE);
    sparks->setEndColorVar(tessera::Color4F(0, 0, 0, 0));
    sparks->retain();
    studio::Bone* arm = armature->getBone("arm");
    arm->addDisplay(sparks, 1);
    arm->changeDisplayWithIndex(1, true);
    tessera::Node* space = sparks->getParent();
    ASSERT_NE(space, nullptr);
    EXPECT_NE(space, armature);
    EXPECT_TRUE(space->getChildren().contains(sparks));
    EXPECT_FALSE(armature->getChildren().contains(sparks));
    EXPECT_FALSE(sparks->isRunning()); // drawn and stepped by the armature

    const Px white{255, 255, 255, 255};
    runOneFrame(scene);
    runOneFrame(scene);
    EXPECT_EQ(sparks->getParticleCount(), 1);
    EXPECT_TRUE(tessera::testing::near(at(35, 10), white));
    const tessera::Vec2 born = sparks->convertToWorldSpace(tessera::Vec2::ZERO);
    EXPECT_FLOAT_EQ(born.x, 35);
    EXPECT_FLOAT_EQ(born.y, 10);
    armature->setPosition(tessera::Vec2(30, 10));
    runOneFrame(scene);
    EXPECT_FLOAT_EQ(sparks->convertToWorldSpace(tessera::Vec2::ZERO).x, 45);
    EXPECT_TRUE(tessera::testing::near(at(35, 10), white)) << "the particle stays where it was born";
    EXPECT_TRUE(tessera::testing::near(at(45, 10), tessera::testing::kBlack));

    // Hidden, it stays in the list (and its space); taken out of the list, it has no parent.
    arm->changeDisplayWithIndex(0, true);
    EXPECT_EQ(sparks->getParent(), space);
    runOneFrame(scene);
    EXPECT_TRUE(tessera::testing::near(at(45, 10), tessera::testing::kRed));
    arm->removeDisplay(1);
    EXPECT_EQ(sparks->getParent(), nullptr);
    EXPECT_EQ(space->getChildrenCount(), 0);

    // Shown again, then the armature goes while the game still holds the system.
    arm->addDisplay(sparks, 1);
    arm->changeDisplayWithIndex(1, true);
    EXPECT_NE(sparks->getParent(), nullptr);
    armature->removeFromParent();
    EXPECT_EQ(sparks->getParent(), nullptr);
    EXPECT_EQ(sparks->convertToWorldSpace(tessera::Vec2(1, 2)), sparks->getPosition() + tessera::Vec2(2, 2));
    scene->addChild(sparks);
    EXPECT_EQ(sparks->getParent(), scene);
    EXPECT_TRUE(sparks->isRunning());
    sparks->removeFromParent();
    sparks->release();
}

TEST_F(ArmatureDrawTest, ASkinAppendedToAFullAtlasGrowsIt)
{
    tessera::Texture2D* red = tessera::testing::solidTexture("armature-red", 8, 8, tessera::Color4B(255, 0, 0, 255), false);
    tessera::TextureAtlas* atlas = tessera::TextureAtlas::createWithTexture(red, 1);
    studio::Skin* skin = studio::Skin::createWithSpriteFrameName("armskin.png");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "armskin.png");
    skin->setTextureAtlas(atlas);
    for (int i = 0; i < 3; ++i) skin->updateTransform();
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_GE(atlas->getCapacity(), 3);
    skin->setTextureAtlas(nullptr);
}

TEST_F(ArmatureDrawTest, TheFrameKeeperHoldsASheetOnceAndLetsGoWithIt)
{
    const std::string dir = std::string(TESSERA_TEST_FIXTURES) + "/../../scene2d/fixtures/sheets/";
    auto* keeper = studio::SpriteFrameKeeper::getInstance();
    keeper->addSpriteSheet(dir + "sheet.plist", dir + "sheet.png");
    tessera::SpriteFrame* frame = tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
    ASSERT_NE(frame, nullptr);
    frame->retain();
    const unsigned int once = frame->getReferenceCount();
    keeper->addSpriteSheet(dir + "sheet.plist", dir + "sheet.png"); // the same sheet: held once
    EXPECT_EQ(frame->getReferenceCount(), once);
    ASSERT_NE(keeper->getSpriteFrames(dir + "sheet.plist"), nullptr);

    keeper->removeSpriteSheet(dir + "sheet.plist");
    EXPECT_EQ(keeper->getSpriteFrames(dir + "sheet.plist"), nullptr);
    EXPECT_LT(frame->getReferenceCount(), once - 1); // the cache's and the keeper's references
    frame->release();

    // Destruction removes every sheet from a copy of its keys.
    keeper->addSpriteSheet(dir + "sheet.plist", dir + "sheet.png");
    keeper->addSpriteSheet(dir + "other.plist", dir + "sheet.png");
    studio::SpriteFrameKeeper::purge();
    EXPECT_EQ(studio::SpriteFrameKeeper::getInstance()->getSpriteFrames(dir + "sheet.plist"), nullptr);
    EXPECT_EQ(tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png"), nullptr);
}

} // namespace
