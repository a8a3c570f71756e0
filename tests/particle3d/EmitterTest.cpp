// The emitter base through the point emitter: how many particles each frame asks for,
// the period cycle, force emission, and the nine initialisation steps.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUPointEmitter.h"

namespace tessera {
namespace testing {
namespace {

// Hands the caller one reference. Tests pass it straight to a setter, which also lets them replace
// one value by another without any release.
PUDynamicAttribute* fixedValue(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// The technique is never started here. Tests call the emitter's steps one at a time and trigger
// onSystemStarted themselves where the start matters. The test framework builds a new fixture for
// each test, so no emitter state passes between tests.
struct EmitterFixture : ::testing::Test {
    EmitterFixture() : pool("emitter") {
        technique = PUParticleSystem3D::create();
        emitter = PUPointEmitter::create();
        technique->addEmitter(emitter);
    }
    // Requested counts of `frames` frames of `dt`, advancing the technique's clock.
    std::vector<unsigned int> counts(int frames, float dt) {
        std::vector<unsigned int> out;
        // Each call uses up dt and alters the emitter's clock and remainder, so the number and
        // order of calls decide later results.
        for (int i = 0; i < frames; ++i) out.push_back(emitter->requestedParticleCount(dt));
        return out;
    }
    AutoreleasePool pool;
    PUParticleSystem3D* technique;
    PUPointEmitter* emitter;
};

// At the default rate of 10 per second a frame earns 10 / 60, about 0.167 particles, so the first
// frame asks for none and the fraction is kept. Sixty frames add up to 10, but rounding may leave
// the last one just short in the remainder, so 9 is accepted too.
TEST_F(EmitterFixture, RateCarriesItsFraction) {
    const std::vector<unsigned int> frames = counts(60, 1.f / 60.f);
    unsigned int total = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_LE(frames[i], 1u);
        total += frames[i];
    }
    EXPECT_GE(total, 9u);
    EXPECT_LE(total, 10u) << "about one particle every sixth frame";
    EXPECT_EQ(frames[0], 0u);
    EXPECT_GE(emitter->getRemainder(), 0.f);
    EXPECT_LT(emitter->getRemainder(), 1.f);
}

TEST_F(EmitterFixture, NegativeRateRequestsNothingAndRestartsTheFraction) {
    auto* wave = new PUDynamicAttributeOscillate();
    wave->setBase(-5.f);
    emitter->setDynEmissionRate(wave);  // between -6 and -4 per second
    EXPECT_EQ(emitter->requestedParticleCount(0.5f), 0u);
    EXPECT_EQ(emitter->getRemainder(), 0.f);
    emitter->setDynEmissionRate(fixedValue(4.f));
    // 4 * 0.5 = 2 is due. Had the frame at a rate of -4 or lower been carried over, at least 2
    // would be subtracted and nothing would come out.
    EXPECT_EQ(emitter->requestedParticleCount(0.5f), 2u) << "no debt carried from the negative frames";
    emitter->setDynEmissionRate(nullptr);
    EXPECT_EQ(emitter->requestedParticleCount(1.f), 0u);
}

TEST_F(EmitterFixture, ForceEmissionFiresOncePerStart) {
    emitter->setDynEmissionRate(fixedValue(25.f));
    emitter->setForceEmission(true);
    // With force emission the rate is the count itself and dt plays no part: 25 at once, not 25 *
    // 0.1 = 2.5. Later frames give 0 until onSystemStarted arms it again.
    EXPECT_EQ(counts(3, 0.1f), (std::vector<unsigned int>{25, 0, 0}));
    emitter->onSystemStarted();
    EXPECT_EQ(counts(2, 0.1f), (std::vector<unsigned int>{25, 0}));
}

TEST_F(EmitterFixture, DurationAndRepeatDelay) {
    emitter->setDynEmissionRate(fixedValue(10.f));
    emitter->setDynDuration(fixedValue(2.f));
    emitter->setDynRepeatDelay(fixedValue(1.f));
    emitter->onSystemStarted();
    // Emits for 2 s, pauses 1 s, emits again; never done.
    unsigned int firstPeriod = 0;
    // Twenty frames of 0.1 s fill the 2 s duration at one particle each. One fewer is accepted,
    // because summed steps of 0.1 are not exact.
    for (int i = 0; i < 20; ++i) firstPeriod += emitter->requestedParticleCount(0.1f);
    EXPECT_FALSE(emitter->isEnabled());
    EXPECT_FALSE(emitter->isEmitterDone());
    EXPECT_GE(firstPeriod, 19u);
    unsigned int pause = 0;
    // Nine frames cover 0.9 s of the 1 s delay, so the emitter must stay silent; the single call
    // after the loop completes the delay.
    for (int i = 0; i < 9; ++i) pause += emitter->requestedParticleCount(0.1f);
    EXPECT_EQ(pause, 0u);
    emitter->requestedParticleCount(0.1f);
    EXPECT_TRUE(emitter->isEnabled()) << "back after the delay";
    // Two frames are added together since rounding may leave the first one just below a whole
    // particle.
    EXPECT_GT(emitter->requestedParticleCount(0.1f) + emitter->requestedParticleCount(0.1f), 0u);

    PUPointEmitter* once = PUPointEmitter::create();
    technique->addEmitter(once);
    once->setDynDuration(fixedValue(2.f));
    once->onSystemStarted();
    // One frame more than the 20 that make up 2 s, so that rounding in the summed time cannot
    // leave the duration unfinished.
    for (int i = 0; i < 21; ++i) once->requestedParticleCount(0.1f);
    EXPECT_TRUE(once->isEmitterDone()) << "a duration without a repeat delay ends";

    PUPointEmitter* zero = PUPointEmitter::create();
    technique->addEmitter(zero);
    zero->setDynDuration(fixedValue(0.f));
    zero->onSystemStarted();
    zero->requestedParticleCount(0.1f);
    EXPECT_FALSE(zero->isEnabled()) << "a zero duration allows exactly one count";
}

TEST_F(EmitterFixture, FirstEnableIsRestoredAtStart) {
    // The first call fixes the state that a start restores. The second changes only the current
    // state, so the emitter is disabled again after onSystemStarted.
    emitter->setEnabled(false);
    emitter->setEnabled(true);
    emitter->onSystemStarted();
    EXPECT_FALSE(emitter->isEnabled());
}

TEST_F(EmitterFixture, DirectionsAndTheirUpVector) {
    emitter->setParticleDirection(Vec3(0, 0, 5));
    EXPECT_EQ(emitter->getParticleDirection(), Vec3(0, 0, 1));
    EXPECT_EQ(emitter->getOriginalParticleDirection(), Vec3(0, 0, 5));
    // The usual cross product with the x axis is zero for a vector along x, so y is used instead
    // and the result lies along z. Either sign is accepted.
    const Vec3 up = PUEmitter::perpendicular(Vec3(1, 0, 0));
    EXPECT_NEAR(up.x, 0.f, 1e-6f);
    EXPECT_NEAR(std::fabs(up.z), 1.f, 1e-6f) << "parallel to x: the cross product with y";

    // A fixed angle of 20 degrees spreads directions over a cone up to that half-angle.
    emitter->setParticleDirection(Vec3(0, 1, 0));
    emitter->setDynAngle(fixedValue(20.f));
    float widest = 0.f;
    for (int i = 0; i < 300; ++i) {
        PUParticle3D p;
        emitter->initParticleDirection(&p);
        // The emitter points along y, so y divided by the length is the cosine of the angle to the
        // axis, and 57.29578 converts radians to degrees. The cap at 1 is needed because rounding
        // could push the cosine above 1, for which acos returns NaN.
        const float angle = std::acos(std::fmin(1.f, p.direction.y / p.direction.length())) * 57.29578f;
        EXPECT_LE(angle, 20.01f);
        widest = std::fmax(widest, angle);
    }
    // Shows that the cone is really filled: directions stuck near the axis would pass the upper
    // limit alone.
    EXPECT_GT(widest, 15.f);
    auto* random = new PUDynamicAttributeRandom();
    // Equal bounds make the draw exactly 30. A fixed angle is a maximum that gets scaled down at
    // random, while a random attribute is taken as drawn.
    random->setMin(30.f);
    random->setMax(30.f);
    emitter->setDynAngle(random);
    PUParticle3D p;
    emitter->initParticleDirection(&p);
    EXPECT_NEAR(std::acos(p.direction.y) * 57.29578f, 30.f, 0.01f) << "a random angle is not scaled again";
}

TEST_F(EmitterFixture, InitialisationSteps) {
    // The offset shows up in the position: (10, 0, 0) + (1, 2, 3) = (11, 2, 3).
    technique->setPosition3D(Vec3(10, 0, 0));
    technique->setDefaultWidth(3);
    emitter->setLocalPosition(Vec3(1, 2, 3));
    emitter->setDynAngle(fixedValue(0.f));
    emitter->setDynVelocity(fixedValue(4.f));
    emitter->setDynParticleMass(fixedValue(7.f));
    emitter->setDynTotalTimeToLive(fixedValue(5.f));
    emitter->setParticleColor(Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    emitter->setParticleTextureCoords(6);
    PUParticle3D p;
    emitter->initEmittedParticle(&p);
    EXPECT_EQ(p.parentEmitter, emitter);
    EXPECT_EQ(p.position, Vec3(11, 2, 3));
    EXPECT_EQ(p.originalPosition, Vec3(11, 2, 3));
    // The default direction (0, 1, 0) times velocity 4. The unscaled unit vector is kept in
    // originalDirection and the speed in originalVelocity.
    EXPECT_EQ(p.direction, Vec3(0, 4, 0));
    EXPECT_EQ(p.originalDirection, Vec3(0, 1, 0));
    EXPECT_EQ(p.originalVelocity, 4.f);
    EXPECT_EQ(p.originalScaledDirectionLength, 4.f);
    EXPECT_EQ(p.mass, 7.f);
    EXPECT_EQ(p.color, Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(p.originalColor, p.color);
    EXPECT_EQ(p.textureCoordsCurrent, 6);
    EXPECT_EQ(p.timeToLive, 5.f);
    EXPECT_EQ(p.totalTimeToLive, 5.f);
    // No dimension attribute is set, so the sizes come from the technique: the width of 3 set
    // above and the default height of 50. The radius of 25 is half of that height.
    EXPECT_EQ(p.width, 3.f);
    EXPECT_EQ(p.height, 50.f);
    EXPECT_FALSE(p.ownDimensions);
    EXPECT_EQ(p.radius, 25.f);

    // Only a width: own dimensions, the others left as they were.
    emitter->onSystemRescaled(Vec3(2, 2, 2));
    emitter->setDynParticleWidth(fixedValue(3.f));
    PUParticle3D sized;
    emitter->initParticleDimensions(&sized);
    EXPECT_TRUE(sized.ownDimensions);
    // The attribute's 3 is multiplied by the system scale 2. The height stays at the 1 a new
    // particle has, as no height attribute is set.
    EXPECT_EQ(sized.width, 6.f);
    EXPECT_EQ(sized.height, 1.f);
    emitter->setDynParticleAllDimensions(fixedValue(1.f));
    // Setting all dimensions at once goes through the same scale, 1 * 2 = 2.
    emitter->initParticleDimensions(&sized);
    EXPECT_EQ(sized.depth, 2.f);

    // A marked emitter's derived position is its plain position.
    emitter->setMarkedForEmission(true);
    // Neither the technique's offset of 10 nor the scale of 2 is applied; otherwise x would not be
    // 1.
    EXPECT_EQ(emitter->getDerivedPosition(), Vec3(1, 2, 3));
}

TEST_F(EmitterFixture, RangesOfColourAndTextureCoordinates) {
    // The start is larger than the end in x, so the draw has to work with reversed bounds too. y
    // and w are equal at both ends and must come out exactly.
    emitter->setParticleColorRangeStart(Vec4(1, 0, 0, 1));
    emitter->setParticleColorRangeEnd(Vec4(0, 0, 1, 1));
    std::map<int, int> frames;
    emitter->setParticleTextureCoordsRangeStart(2);
    emitter->setParticleTextureCoordsRangeEnd(5);
    for (int i = 0; i < 4000; ++i) {
        PUParticle3D p;
        emitter->initParticleColor(&p);
        ASSERT_GE(p.color.x, 0.f);
        ASSERT_LT(p.color.x, 1.f);
        ASSERT_EQ(p.color.y, 0.f);
        ASSERT_EQ(p.color.w, 1.f);
        emitter->initParticleTextureCoords(&p);
        ++frames[p.textureCoordsCurrent];
    }
    // Both ends of the range count, so 2 to 5 gives four indices and about 4000 / 4 = 1000 hits
    // each. The standard deviation is about 27, which puts the limits of 850 and 1150 more than
    // five deviations away.
    EXPECT_EQ(frames.size(), 4u);
    for (int index = 2; index <= 5; ++index) {
        EXPECT_GT(frames[index], 850) << index;
        EXPECT_LT(frames[index], 1150) << index;
    }
}

TEST_F(EmitterFixture, CopyClonesAttributesNotRunState) {
    emitter->setName("source");
    emitter->setEmitterType("Point");
    emitter->setDynEmissionRate(fixedValue(8.f));
    emitter->setDynDuration(fixedValue(3.f));
    emitter->setEmitsType(PUParticle3D::PT_EMITTER);
    emitter->setEmitsName("child");
    // Leaves a fraction of 8 * 0.1 = 0.8 in the source, so the remainder of 0 in the copy proves
    // that run state is not carried over.
    emitter->requestedParticleCount(0.1f);
    auto* copy = static_cast<PUPointEmitter*>(emitter->clone());
    EXPECT_EQ(copy->getName(), "source");
    EXPECT_EQ(copy->getParticleSystem(), technique);
    // The copy must own separate attribute objects with equal values; sharing them would let a
    // change to one emitter reach the other.
    EXPECT_NE(copy->getDynEmissionRate(), emitter->getDynEmissionRate());
    EXPECT_EQ(copy->getDynEmissionRate()->getValue(), 8.f);
    EXPECT_EQ(copy->getDynDuration()->getValue(), 3.f);
    EXPECT_EQ(copy->getEmitsName(), "child");
    // Only the name of the emitted child is copied, not a resolved object.
    EXPECT_EQ(copy->getEmitsEntity(), nullptr);
    EXPECT_EQ(copy->getRemainder(), 0.f);
}

} // namespace
} // namespace testing
} // namespace tessera
