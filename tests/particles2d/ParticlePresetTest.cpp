// The eleven presets: every constant of both tables, positions from the window size,
// the shared default texture and the short-lived explosion.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particles2d/TSParticlePresets.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace testing {
namespace {

// The expected positions are worked out from these two, so they must equal the window that
// SceneFrame opens. The centre, for example, is (32, 24).
constexpr float W = 64;  // the test view's window, in points
constexpr float H = 48;

// The table fills this struct by position. A field added or moved here means the same change in
// every row, and two neighbouring floats swapped by mistake would still compile.
struct PresetExpectation {
    const char* name;
    // The return type is the base class, so lambdas that create different presets fit one field
    // and the test can treat them alike.
    std::function<ParticleSystemQuad*()> create;
    int count;
    float duration;
    Vec2 gravity;
    float speed, speedVar, radial, radialVar;
    bool tangentialSet;
    float tangential, tangentialVar, angle, angleVar;
    Vec2 position;
    bool posVarSet;
    Vec2 posVar;
    // For nine presets the rate is the count over the life, as 200 / 4 = 50 for the galaxy. The
    // explosion divides by its duration instead, 700 / 0.1 = 7000. Snow and rain have fixed rates
    // of 10 and 20, where the division would give about 15.6 and 222.
    float life, lifeVar, size, sizeVar, rate;
    Color4F start, startVar, end, endVar;
    bool additive;
};

// These constants stand above the table because objects in one source file are initialised in the
// order they are defined, and the rows copy them. As a variance, kClear means no variation at all,
// while kGrey varies the three colours by 0.5 and leaves alpha fixed.
const Color4F kClear(0, 0, 0, 0);
const Color4F kBlack(0, 0, 0, 1);
const Color4F kGrey(0.5f, 0.5f, 0.5f, 0);

// Positions that use W and H follow the window, while the fire's height of 60 is fixed. Snow
// starts at H + 10 = 58, above the top edge, and its variance of W / 2 = 32 on each side of the
// middle spans the full width of 64.
const PresetExpectation kPresetTable[] = {
    {"fire", [] { return ParticleFire::create(); }, 250, -1, Vec2(0, 0), 60, 20, 0, 0, false, 0, 0, 90, 10,
     Vec2(W / 2, 60), true, Vec2(40, 20), 3, 0.25f, 54, 10, 250.f / 3, Color4F(0.76f, 0.25f, 0.12f, 1), kClear,
     kBlack, kClear, true},
    {"fireworks", [] { return ParticleFireworks::create(); }, 1500, -1, Vec2(0, -90), 180, 50, 0, 0, false, 0, 0, 90,
     20, Vec2(W / 2, H / 2), false, Vec2(0, 0), 3.5f, 1, 8, 2, 1500 / 3.5f, Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0.1f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), false},
    {"sun", [] { return ParticleSun::create(); }, 350, -1, Vec2(0, 0), 20, 5, 0, 0, false, 0, 0, 90, 360,
     Vec2(W / 2, H / 2), true, Vec2(0, 0), 1, 0.5f, 30, 10, 350, Color4F(0.76f, 0.25f, 0.12f, 1), kClear, kBlack,
     kClear, true},
    {"galaxy", [] { return ParticleGalaxy::create(); }, 200, -1, Vec2(0, 0), 60, 10, -80, 0, true, 80, 0, 90, 360,
     Vec2(W / 2, H / 2), true, Vec2(0, 0), 4, 1, 37, 10, 50, Color4F(0.12f, 0.25f, 0.76f, 1), kClear, kBlack, kClear,
     true},
    {"flower", [] { return ParticleFlower::create(); }, 250, -1, Vec2(0, 0), 80, 10, -60, 0, true, 15, 0, 90, 360,
     Vec2(W / 2, H / 2), true, Vec2(0, 0), 4, 1, 30, 10, 62.5f, Color4F(0.5f, 0.5f, 0.5f, 1),
     Color4F(0.5f, 0.5f, 0.5f, 0.5f), kBlack, kClear, true},
    {"meteor", [] { return ParticleMeteor::create(); }, 150, -1, Vec2(-200, 200), 15, 5, 0, 0, true, 0, 0, 90, 360,
     Vec2(W / 2, H / 2), true, Vec2(0, 0), 2, 1, 60, 10, 75, Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0.2f, 0.1f),
     kBlack, kClear, true},
    {"spiral", [] { return ParticleSpiral::create(); }, 500, -1, Vec2(0, 0), 150, 0, -380, 0, true, 45, 0, 90, 0,
     Vec2(W / 2, H / 2), true, Vec2(0, 0), 12, 0, 20, 0, 500.f / 12, Color4F(0.5f, 0.5f, 0.5f, 1), kGrey,
     Color4F(0.5f, 0.5f, 0.5f, 1), kGrey, false},
    {"explosion", [] { return ParticleExplosion::create(); }, 700, 0.1f, Vec2(0, 0), 70, 40, 0, 0, true, 0, 0, 90,
     360, Vec2(W / 2, H / 2), true, Vec2(0, 0), 5, 2, 15, 10, 7000, Color4F(0.7f, 0.1f, 0.2f, 1), kGrey, kGrey, kGrey,
     false},
    {"smoke", [] { return ParticleSmoke::create(); }, 200, -1, Vec2(0, 0), 25, 10, 0, 0, false, 0, 0, 90, 5,
     Vec2(W / 2, 0), true, Vec2(20, 0), 4, 1, 60, 10, 50, Color4F(0.8f, 0.8f, 0.8f, 1),
     Color4F(0.02f, 0.02f, 0.02f, 0), kBlack, kClear, false},
    {"snow", [] { return ParticleSnow::create(); }, 700, -1, Vec2(0, -1), 5, 1, 0, 1, true, 0, 1, -90, 5,
     Vec2(W / 2, H + 10), true, Vec2(W / 2, 0), 45, 15, 10, 5, 10, Color4F(1, 1, 1, 1), kClear, Color4F(1, 1, 1, 0),
     kClear, false},
    {"rain", [] { return ParticleRain::create(); }, 1000, -1, Vec2(10, -10), 130, 30, 0, 1, true, 0, 1, -90, 5,
     Vec2(W / 2, H), true, Vec2(W / 2, 0), 4.5f, 0, 4, 2, 20, Color4F(0.7f, 0.8f, 1, 1), kClear,
     Color4F(0.7f, 0.8f, 1, 0.5f), kClear, false},
};
// A row added or dropped stops the build here, so the loop below cannot quietly cover fewer
// presets.
static_assert(sizeof(kPresetTable) / sizeof(kPresetTable[0]) == 11, "eleven presets");

class ParticlePresetTest : public SceneFrame {};

TEST_F(ParticlePresetTest, EveryConstantOfBothTables) {
    // Stays null until the first preset has been checked, then holds the texture that the others
    // must share.
    Texture2D* dot = nullptr;
    for (const PresetExpectation& e : kPresetTable) {
        // All the rows run through the same assertions, so the name in the trace is what tells
        // which preset failed.
        SCOPED_TRACE(e.name);
        ParticleSystemQuad* preset = e.create();
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->getTotalParticles(), e.count);
        EXPECT_EQ(preset->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_FLOAT_EQ(preset->getDuration(), e.duration);
        EXPECT_EQ(preset->getGravity(), e.gravity);
        EXPECT_FLOAT_EQ(preset->getSpeed(), e.speed);
        EXPECT_FLOAT_EQ(preset->getSpeedVar(), e.speedVar);
        EXPECT_FLOAT_EQ(preset->getRadialAccel(), e.radial);
        EXPECT_FLOAT_EQ(preset->getRadialAccelVar(), e.radialVar);
        // Left unset, the tangential acceleration is the new emitter's 0.
        EXPECT_FLOAT_EQ(preset->getTangentialAccel(), e.tangential);
        EXPECT_FLOAT_EQ(preset->getTangentialAccelVar(), e.tangentialVar);
        EXPECT_FLOAT_EQ(preset->getAngle(), e.angle);
        EXPECT_FLOAT_EQ(preset->getAngleVar(), e.angleVar);
        EXPECT_EQ(preset->getPosition(), e.position);
        EXPECT_EQ(preset->getPosVar(), e.posVar);
        EXPECT_FLOAT_EQ(preset->getLife(), e.life);
        EXPECT_FLOAT_EQ(preset->getLifeVar(), e.lifeVar);
        EXPECT_FLOAT_EQ(preset->getStartSize(), e.size);
        EXPECT_FLOAT_EQ(preset->getStartSizeVar(), e.sizeVar);
        // The end size is a marker value and not a measured length, so it is compared exactly and
        // not within a tolerance.
        EXPECT_EQ(preset->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        EXPECT_EQ(preset->getStartSpin(), 0.f);
        EXPECT_EQ(preset->getEndSpin(), 0.f);
        EXPECT_FLOAT_EQ(preset->getEmissionRate(), e.rate);
        EXPECT_EQ(preset->getStartColor(), e.start);
        EXPECT_EQ(preset->getStartColorVar(), e.startVar);
        EXPECT_EQ(preset->getEndColor(), e.end);
        EXPECT_EQ(preset->getEndColorVar(), e.endVar);
        EXPECT_EQ(preset->isBlendAdditive(), e.additive);
        // The blend function is checked only for presets that are not additive. Premultiplied
        // blending goes with the texture, whose alpha is expected to be premultiplied at the end
        // of this test.
        if (!e.additive) {
            EXPECT_EQ(preset->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
        }

        // One texture for all, cached under its own key.
        ASSERT_NE(preset->getTexture(), nullptr);
        // The first preset supplies the pointer, and the comparison below is trivially true for
        // it. From the second on, a preset that made its own texture would fail.
        if (dot == nullptr) dot = preset->getTexture();
        EXPECT_EQ(preset->getTexture(), dot);
    }
    // The lookup by key must give the same object the presets hold. An equal copy would not do,
    // because the pointers are compared.
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/__firePngData"), dot);
    EXPECT_EQ(dot->getPixelsWide(), 32);
    EXPECT_EQ(dot->getPixelsHigh(), 32);
    EXPECT_TRUE(dot->hasPremultipliedAlpha());
}

// The sun turns additive before its texture arrives; the others get the texture's
// premultiplied colours first and keep them.
TEST_F(ParticlePresetTest, OpacityModifiesColourExceptForTheSun) {
    EXPECT_FALSE(ParticleSun::create()->isOpacityModifyRGB());
    EXPECT_TRUE(ParticleFire::create()->isOpacityModifyRGB());
    EXPECT_TRUE(ParticleSmoke::create()->isOpacityModifyRGB());
}

TEST_F(ParticlePresetTest, CountsAndRates) {
    ParticleFire* fire = ParticleFire::createWithTotalParticles(30);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getTotalParticles(), 30);
    // The rate follows the count asked for and not the preset's default: 30 particles over a life
    // of 3 seconds make 10 a second.
    EXPECT_FLOAT_EQ(fire->getEmissionRate(), 10);
    // The explosion divides by its duration: 70 / 0.1 = 700. Divided by its life of 5 seconds the
    // rate would be 14.
    EXPECT_FLOAT_EQ(ParticleExplosion::createWithTotalParticles(70)->getEmissionRate(), 700);
    // Snow keeps its fixed rate for any count. Dividing 5 by its life of 45 would give about 0.11.
    EXPECT_FLOAT_EQ(ParticleSnow::createWithTotalParticles(5)->getEmissionRate(), 10);
}

TEST_F(ParticlePresetTest, ExplosionStopsAfterATenthOfASecond) {
    ParticleExplosion* explosion = ParticleExplosion::create();
    int updates = 0;
    // The limit of 100 ends the loop if the emitter never turns inactive, and the count below then
    // fails instead of the test hanging.
    while (explosion->isActive() && updates < 100) {
        explosion->update(1.0f / 60);
        ++updates;
    }
    // Six steps of 1/60 add up to about 0.1, which is not yet past the duration. The seventh step
    // goes beyond it and ends the emission.
    EXPECT_EQ(updates, 7);
    // Seven steps add up to about 0.117, so this value shows that stopping leaves the elapsed time
    // at the duration and not at the sum of the steps.
    EXPECT_FLOAT_EQ(explosion->getElapsed(), 0.1f);
    // At 7000 a second each step brings about 117 particles, so the capacity of 700 is nearly
    // reached in six. Lives of 5 give or take 2 seconds mean that none has died by now, and the
    // bound of 600 leaves room for rounding.
    EXPECT_GT(explosion->getParticleCount(), 600);
}

} // namespace
} // namespace testing
} // namespace tessera
