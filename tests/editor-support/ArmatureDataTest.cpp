/*
 * Checks the plain data records behind armature animation: their starting values, the difference
 * between two poses, what copying takes along and how lists and maps are searched. Records come
 * from create() and are released by the fixture's pool, so a test that counts references must
 * reckon with the pool's own. No armature is built and nothing is drawn; each test fills fields
 * directly and reads them back.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/armature/TSDatas.h"

namespace {

class ArmatureDataTest : public ::testing::Test {
protected:
    tessera::AutoreleasePool _pool{"armature data"};
};

TEST_F(ArmatureDataTest, RecordsStartWithTheirDefaults)
{
    auto* frame = studio::FrameData::create();
    EXPECT_EQ(frame->scaleX, 1.f);
    EXPECT_EQ(frame->a, 255);
    EXPECT_FALSE(frame->isUseColorInfo);
    EXPECT_EQ(frame->duration, 1);
    EXPECT_TRUE(frame->isTween);
    // Null means no custom easing; the array is allocated only when parameters exist.
    EXPECT_EQ(frame->easingParams, nullptr);
    EXPECT_EQ(frame->blendFunc.src, 1u);
    EXPECT_EQ(frame->blendFunc.dst, 0x0303u);
    EXPECT_FLOAT_EQ(studio::ArmatureData::create()->dataVersion, 0.1f);
    EXPECT_TRUE(studio::MovementData::create()->loop);
    EXPECT_EQ(studio::TextureData::create()->pivotX, 0.5f);

    // Each display class sets its own type on creation, so code holding a base pointer can tell
    // them apart.
    EXPECT_EQ(studio::DisplayData::create()->displayType, studio::DISPLAY_NONE);
    EXPECT_EQ(studio::SpriteDisplayData::create()->displayType, studio::DISPLAY_SPRITE);
    EXPECT_EQ(studio::ArmatureDisplayData::create()->displayType, studio::DISPLAY_ARMATURE);
    EXPECT_EQ(studio::ParticleDisplayData::create()->displayType, studio::DISPLAY_PARTICLE);
}

// One subtraction of skews. The plain difference is taken first. With limit set, a value beyond pi
// either way is moved by one full turn towards zero. Last, tweenRotate full turns are added to
// skewX and taken from skewY.
struct SubtractCase {
    float fromSkew, toSkew;
    float tweenRotate;
    bool limit;
    double expectedSkewX; // skewY gets the opposite turns
    double expectedSkewY;
};

TEST_F(ArmatureDataTest, SubtractLimitsSkewsOnceThenAddsTurns)
{
    // Pi doubled at float precision, matching the records' float fields; the checks allow 1e-5.
    const double twoPi = 6.2831855;
    // In the last row 4 becomes 4 - 6.283 = -2.283 by limiting. The extra turn then brings skewX
    // back to 4 and skewY down to -8.566. Limiting after adding the turns would lose them.
    const SubtractCase cases[] = {
        {0.f, 4.f, 0.f, true, 4 - twoPi, 4 - twoPi},
        {0.f, 10.f, 0.f, true, 10 - twoPi, 10 - twoPi}, // once only: still above pi
        {0.f, -4.f, 0.f, true, -4 + twoPi, -4 + twoPi},
        {0.f, 4.f, 0.f, false, 4, 4},
        {1.f, 1.f, 1.f, true, twoPi, -twoPi}, // extra turns survive the limiting
        {0.f, 4.f, 1.f, true, 4, 4 - 2 * twoPi},
    };
    for (const auto& c : cases) {
        auto* from = studio::BaseData::create();
        auto* to = studio::BaseData::create();
        // Both skews get the same input, so a difference between the two results can come only
        // from tweenRotate.
        from->skewX = from->skewY = c.fromSkew;
        to->skewX = to->skewY = c.toSkew;
        to->tweenRotate = c.tweenRotate;
        auto* result = studio::BaseData::create();
        result->subtract(from, to, c.limit);
        EXPECT_NEAR(result->skewX, c.expectedSkewX, 1e-5) << c.toSkew << " limit " << c.limit;
        EXPECT_NEAR(result->skewY, c.expectedSkewY, 1e-5) << c.toSkew << " limit " << c.limit;
    }
}

TEST_F(ArmatureDataTest, SubtractTakesColoursOnlyFromRecordsUsingThem)
{
    auto* from = studio::BaseData::create();
    auto* to = studio::BaseData::create();
    from->x = 3;
    to->x = 10;
    to->scaleX = 3;
    auto* result = studio::BaseData::create();
    // Set beforehand to show that subtract leaves this field alone.
    result->zOrder = 7;
    result->subtract(from, to, false);
    EXPECT_EQ(result->x, 7.f);
    // The other record still has its default scale of 1, so the difference is 3 - 1 = 2.
    EXPECT_EQ(result->scaleX, 2.f);
    EXPECT_EQ(result->zOrder, 7);
    EXPECT_FALSE(result->isUseColorInfo);
    EXPECT_EQ(result->a, 0);
    EXPECT_EQ(result->r, 0);

    // One record using colours is enough. The other then takes part with its default of 255 per
    // channel, which gives -155 for red and -200 for alpha, so the channels need a signed type
    // wider than a byte.
    to->isUseColorInfo = true;
    to->setColor(tessera::Color4B(100, 255, 255, 55));
    result->subtract(from, to, false);
    EXPECT_TRUE(result->isUseColorInfo);
    EXPECT_EQ(result->r, 100 - 255); // signed differences
    EXPECT_EQ(result->a, 55 - 255);
}

TEST_F(ArmatureDataTest, FrameCopyOwnsItsEasingParametersAndSkipsIdAndStrings)
{
    auto* source = studio::FrameData::create();
    source->frameID = 9;
    source->strEvent = "hit";
    source->duration = 4;
    source->displayIndex = -1;
    source->easingParamNumber = 3;
    // A raw array that the record takes over; easingParamNumber must match its length, because
    // copy has no other way to know it.
    source->easingParams = new float[3]{0.1f, 0.2f, 0.3f};
    source->blendFunc = tessera::BlendFunc::ADDITIVE;

    auto* target = studio::FrameData::create();
    target->copy(source);
    EXPECT_EQ(target->frameID, 0);
    EXPECT_EQ(target->strEvent, "");
    EXPECT_EQ(target->duration, 4);
    EXPECT_EQ(target->displayIndex, -1);
    EXPECT_EQ(target->blendFunc, tessera::BlendFunc::ADDITIVE);
    ASSERT_NE(target->easingParams, nullptr);
    // The copy needs an array of its own: sharing one would leave both records responsible for the
    // same memory.
    EXPECT_NE(target->easingParams, source->easingParams);
    EXPECT_EQ(target->easingParams[2], 0.3f);

    // Copying from a record without easing must clear the old array and its count together, or
    // stale parameters would remain in use.
    target->copy(studio::FrameData::create());
    EXPECT_EQ(target->easingParams, nullptr);
    EXPECT_EQ(target->easingParamNumber, 0);

    // A plain pose copies only the pose fields.
    auto* pose = studio::BaseData::create();
    pose->x = 5;
    target->duration = 6;
    // The source is a plain BaseData with no frame fields to offer, so the duration of 6 set just
    // before stays.
    target->copy(pose);
    EXPECT_EQ(target->x, 5.f);
    EXPECT_EQ(target->duration, 6);
}

TEST_F(ArmatureDataTest, SpriteDisplayCopyTakesTheSkinOnlyFromASprite)
{
    auto* source = studio::SpriteDisplayData::create();
    source->displayName = "arm.png";
    source->skinData.x = 12;
    auto* target = studio::SpriteDisplayData::create();
    target->copy(source);
    EXPECT_EQ(target->displayName, "arm.png");
    EXPECT_EQ(target->skinData.x, 12.f);

    auto* armature = studio::ArmatureDisplayData::create();
    armature->displayName = "knight";
    // The target remains a sprite record but now reports the armature type. Its skin keeps the
    // value from the earlier copy, as the source has none.
    target->copy(armature);
    EXPECT_EQ(target->displayType, studio::DISPLAY_ARMATURE);
    EXPECT_EQ(target->skinData.x, 12.f);
}

TEST_F(ArmatureDataTest, DisplayNameToTexture)
{
    EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("a/b.png"), "a/b");
    // The cut is made at the dot even when it stands in a directory name, so everything after
    // "dir" is lost.
    EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("dir.old/image"), "dir");
    EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("plain"), "plain");
}

TEST_F(ArmatureDataTest, ReplacedMovementIsListedTwiceButCountedOnce)
{
    auto* animation = studio::AnimationData::create();
    auto* first = studio::MovementData::create();
    first->name = "walk";
    auto* second = studio::MovementData::create();
    second->name = "walk";
    // Three references exist once the first movement is added: the pool's, this one and the map's.
    // Replacing it drops the map's and leaves the 2 checked below.
    first->retain();
    animation->addMovement(first);
    animation->addMovement(second);
    // The count follows the map, which has one entry per name, while movementNames grows with each
    // call.
    EXPECT_EQ(animation->getMovementCount(), 1);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(first->getReferenceCount(), 2u); // the map let go of it
    first->release();
    EXPECT_EQ(animation->getMovement("run"), nullptr);
}

TEST_F(ArmatureDataTest, IndexGettersRefuseIndexesOutsideTheList)
{
    auto* bone = studio::BoneData::create();
    auto* display = studio::SpriteDisplayData::create();
    bone->addDisplayData(display);
    EXPECT_EQ(bone->getDisplayData(0), display);
    // Covers a negative index, the first one past the end and one far outside; each gives null.
    for (int index : {-1, 1, 1000}) EXPECT_EQ(bone->getDisplayData(index), nullptr) << index;

    auto* movementBone = studio::MovementBoneData::create();
    // With an empty list even index 0 is outside.
    EXPECT_EQ(movementBone->getFrameData(0), nullptr);
    auto* texture = studio::TextureData::create();
    auto* contour = studio::ContourData::create();
    contour->addVertex({1, 2});
    texture->addContourData(contour);
    EXPECT_EQ(texture->getContourData(0)->vertexList.size(), 1u);
    EXPECT_EQ(texture->getContourData(1), nullptr);

    auto* armature = studio::ArmatureData::create();
    // Named before it is added, because lookups in the armature go by this name.
    bone->name = "arm";
    armature->addBoneData(bone);
    EXPECT_EQ(armature->getBoneData("arm"), bone);
    EXPECT_EQ(armature->getBoneData("leg"), nullptr);
}

} // namespace
