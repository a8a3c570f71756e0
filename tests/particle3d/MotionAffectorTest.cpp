/*
 * Checks the affectors that move, turn or stretch particles, by calling them with chosen time
 * steps and comparing the result with values worked out by hand. Affectors that depend on list
 * order run through a small technique whose step() makes the same calls as a system update; the
 * others get a single particle on the stack and a local autorelease pool. Where chance is involved
 * the generator is seeded first. The last test reads the affectors from script text and looks at
 * what malformed values leave behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUForceAffector.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"

namespace tessera {
namespace testing {
namespace {

// The attribute comes back as a bare new object with no autorelease. The callers pass it straight
// to an affector's setter and do not delete it, so it must not be shared between two affectors.
PUDynamicAttribute* motionTestFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// The tolerance applies to each component separately, not to the distance between the vectors. The
// note is attached as a trace, so it shows up with whichever component fails.
void motionExpectVec3(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f, const char* note = "") {
    SCOPED_TRACE(note);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A technique holding `count` live particles placed by hand, with `affector` added.
struct MotionTechnique {
    // The pool is opened in the initialiser list, before the system is created in the body, and
    // the system is not retained. The affector is made by the caller beforehand; adding it ties it
    // to the system.
    MotionTechnique(PUAffector* affector, size_t count) : pool("motion technique") {
        system = PUParticleSystem3D::create();
        system->setParticleQuota(static_cast<unsigned>(count));
        system->addAffector(affector);
        for (size_t i = 0; i < count; ++i) {
            system->getParticlePool().addInactive(new PUParticle3D());
            particles.push_back(static_cast<PUParticle3D*>(system->getParticlePool().activateOne()));
        }
    }
    // One update of the affector alone, in list order, as the system runs it.
    void step(PUAffector* affector, float dt) {
        affector->preUpdate(dt);
        bool first = true;
        for (PUParticle3D* particle : particles) {
            affector->processParticle(particle, dt, first);
            first = false;
        }
        affector->postUpdate(dt);
    }
    // Declared first and therefore destroyed last: the raw pointers in the other two members are
    // gone before the pool lets go of what they point to.
    AutoreleasePool pool;
    PUParticleSystem3D* system;
    std::vector<PUParticle3D*> particles;
};

// The force is the vector times dt times the sine of the angle. The angle starts at 361, so the
// first update reaches 361.1, uses that value for the sine and only then restarts at 0. The second
// update counts from there: 0 + 0.5 gives 10 × 0.5 × sin(0.5), about 2.4.
TEST(PUSineForceAffectorTest, TheWaveRestartsAndAveragingIgnoresIt) {
    AutoreleasePool pool("sine");
    PUSineForceAffector* sine = PUSineForceAffector::create();
    sine->setForceVector(Vec3(0, 10, 0));
    sine->preUpdate(0.1f);
    EXPECT_EQ(sine->getAngle(), 0.f) << "361 + dt is past a turn: restart";
    EXPECT_EQ(sine->getFrequency(), 1.f) << "equal minimum and maximum: no draw";
    PUParticle3D particle;
    sine->applyToParticle(&particle, 0.1f);
    EXPECT_NEAR(particle.direction.y, 10 * 0.1f * std::sin(361.1f), 1e-4f);
    sine->preUpdate(0.5f);
    PUParticle3D second;
    sine->applyToParticle(&second, 0.5f);
    EXPECT_NEAR(second.direction.y, 10 * 0.5f * std::sin(0.5f), 1e-5f);

    sine->setFrequencyMax(3.f);
    sine->setFrequencyMin(2.f);
    // The engine is seeded, read once, and seeded again, so the affector draws the very number the
    // test has just seen. Divided by 2^32 it becomes a fraction, which places the new frequency
    // between the minimum of 2 and the maximum of 3.
    RandomHelper::getEngine().seed(3);
    const float draw = static_cast<float>(RandomHelper::getEngine()());
    RandomHelper::getEngine().seed(3);
    sine->preUpdate(3.f);  // 0.5 + 3 × 3 > 2π
    EXPECT_FLOAT_EQ(sine->getFrequency(), 2.f + 1.f * draw / 4294967296.f);

    // Averaging takes the midpoint of direction and force vector, (2, 0, 0) and (0, 10, 0), giving
    // (1, 5, 0). Neither dt nor the sine enters.
    sine->setForceApplication(PUBaseForceAffector::FA_AVERAGE);
    PUParticle3D averaged;
    averaged.direction = Vec3(2, 0, 0);
    sine->applyToParticle(&averaged, 0.1f);
    motionExpectVec3(averaged.direction, Vec3(1, 5, 0), 1e-6f);
}

// The line runs along y, so a jump may change x and z but not y. Each particle jumps by chance,
// and the count of moved ones is only required to lie between 9 and 31 of 40: enough to rule out
// nobody and everybody without fixing the exact sequence.
TEST(PULineAffectorTest, JumpsOnTheTimerAndNeverTheFirstParticle) {
    PULineAffector* line = PULineAffector::create();
    MotionTechnique t(line, 40);
    line->setEnd(Vec3(0, 1, 0));
    line->setMaxDeviation(5);
    line->setDrift(1);
    line->setTimeStep(0.1f);
    for (PUParticle3D* particle : t.particles) particle->originalPosition = particle->position = Vec3(0, 3, 0);
    std::srand(9);
    t.step(line, 0.25f);
    EXPECT_EQ(t.particles[0]->position, Vec3(0, 3, 0)) << "the first particle is never moved";
    int moved = 0;
    for (PUParticle3D* particle : t.particles) {
        const Vec3 aside = particle->position - Vec3(0, 3, 0);
        if (aside.length() > 0.f) {
            ++moved;
            EXPECT_NEAR(aside.y, 0.f, 1e-4f) << "jumps are across the line";
            EXPECT_LE(aside.length(), 5.f * std::sqrt(3.f) + 1e-4f) << "the deviation times |(1, 1, 1)|";
        }
    }
    EXPECT_GT(moved, 8);
    EXPECT_LT(moved, 32);
    // Everyone is put back first, so that a move in the next, too short step would show up.
    for (PUParticle3D* particle : t.particles) particle->position = Vec3(0, 3, 0);
    t.step(line, 0.01f);
    for (PUParticle3D* particle : t.particles) {
        EXPECT_EQ(particle->position, Vec3(0, 3, 0)) << "no time step elapsed: nobody moves";
    }
    line->setTimeStep(0.f);
    line->setTimeStep(-1.f);
    EXPECT_EQ(line->getTimeStep(), 0.1f) << "a step of 0 or less is refused";
}

// The angle is speed times dt, π × 0.5, a quarter turn. Relative to the centre (1, 0, 0) the
// particle sits at (1, 0, 0), turns to (0, 1, 0) and ends at (1, 1, 0). The axis has length 2,
// which does not double the angle. Orientation holds half angles, hence sin(π/4).
TEST(PUVortexAffectorTest, TurnsAboutTheAxisButNotFrozenParticles) {
    PUVortexAffector* vortex = PUVortexAffector::create();
    MotionTechnique t(vortex, 2);
    vortex->setRotationVector(Vec3(0, 0, 2));
    vortex->setRotationSpeed(motionTestFixed(static_cast<float>(M_PI)));
    vortex->setLocalPosition(Vec3(1, 0, 0));
    t.particles[0]->position = Vec3(2, 0, 0);
    t.particles[0]->direction = Vec3(1, 0, 0);
    t.particles[1]->position = Vec3(2, 0, 0);
    t.particles[1]->freezed = true;
    t.step(vortex, 0.5f);
    motionExpectVec3(t.particles[0]->position, Vec3(1, 1, 0), 1e-5f, "a quarter turn about (1, 0, 0)");
    motionExpectVec3(t.particles[0]->direction, Vec3(0, 1, 0), 1e-5f);
    EXPECT_NEAR(t.particles[0]->orientation.z, std::sin(M_PI / 4), 1e-5f);
    EXPECT_EQ(t.particles[1]->position, Vec3(2, 0, 0));

    // No speed is set here, and cos(0.25) is the half angle of 0.5, so the default speed is 1
    // radian per second.
    PUVortexAffector* still = PUVortexAffector::create();
    MotionTechnique u(still, 1);
    u.particles[0]->position = Vec3(3, 4, 5);
    u.step(still, 0.5f);
    EXPECT_EQ(u.particles[0]->position, Vec3(3, 4, 5)) << "no axis: nothing turns";
    EXPECT_NEAR(u.particles[0]->orientation.w, std::cos(0.25f), 1e-6f) << "but w is scaled";
}

// The change is added to the length of the direction: 10 - 30 × 0.1 = 7. Over a whole second it
// would be 7 - 30 = -23, a reversal. With stopAtFlip set that step is dropped and 7 stays; without
// it the direction turns round.
TEST(PUScaleVelocityAffectorTest, LengthensAndStopsAtAFlip) {
    AutoreleasePool pool("scale velocity");
    PUScaleVelocityAffector* scale = PUScaleVelocityAffector::create();
    scale->setDynScaleVelocity(motionTestFixed(-30.f));
    PUParticle3D particle;
    particle.direction = Vec3(0, 10, 0);
    scale->applyToParticle(&particle, 0.1f);
    motionExpectVec3(particle.direction, Vec3(0, 7, 0));
    scale->stopAtFlip = true;
    scale->applyToParticle(&particle, 1.f);
    motionExpectVec3(particle.direction, Vec3(0, 7, 0), 1e-5f, "a reversal is stopped");
    scale->stopAtFlip = false;
    scale->applyToParticle(&particle, 1.f);
    motionExpectVec3(particle.direction, Vec3(0, -23, 0), 1e-4f);
    PUParticle3D still;
    scale->applyToParticle(&still, 1.f);
    EXPECT_EQ(still.direction, Vec3()) << "a zero direction stays, no NaN";
}

TEST(PUPathFollowerTest, TravelsTheSplineOnceOverItsLife) {
    AutoreleasePool pool("path");
    PUPathFollower* path = PUPathFollower::create();
    PUParticle3D particle;
    particle.totalTimeToLive = particle.timeToLive = 1.f;
    path->applyToParticle(&particle, 0.5f);
    EXPECT_EQ(particle.position, Vec3()) << "no points";
    path->addPoint(Vec3(0, 0, 0));
    path->applyToParticle(&particle, 0.5f);
    EXPECT_EQ(particle.position, Vec3()) << "one point: no step";
    path->addPoint(Vec3(10, 0, 0));
    path->addPoint(Vec3(10, 10, 0));
    // The time left takes the values 1, 0.75, 0.5 and 0.25, all exact in binary. Each call adds
    // the difference between two spline points, so the four steps cancel in between and leave end
    // minus start.
    for (float remaining = 1.f; remaining > 0.01f; remaining -= 0.25f) {
        particle.timeToLive = remaining;
        path->applyToParticle(&particle, 0.25f);
    }
    motionExpectVec3(particle.position, Vec3(10, 10, 0), 1e-4f, "start to end");
    // This particle is at 0.9 of its life, and 0.5 more would be 1.4. The end is held at 1, so
    // only the last tenth of the path is added.
    PUParticle3D late;
    late.totalTimeToLive = 1.f;
    late.timeToLive = 0.1f;
    path->applyToParticle(&late, 0.5f);
    const Vec3 lastStep = path->getSpline().interpolate(1.f) - path->getSpline().interpolate(0.9f);
    motionExpectVec3(late.position, lastStep, 1e-4f, "t1 never passes 1");
    auto* copy = static_cast<PUPathFollower*>(PUPathFollower::create());
    path->copyAttributesTo(copy);
    EXPECT_EQ(copy->getSpline().getNumPoints(), 3);
}

// Each particle is measured against its predecessor after that one has moved. The second goes from
// 20 away to 9.999, and the third is then pulled towards the new place, not the old one.
TEST(PUParticleFollowerTest, PullsToTheMinimumBehindThePredecessor) {
    PUParticleFollower* follower = PUParticleFollower::create();
    MotionTechnique t(follower, 3);
    t.particles[0]->position = Vec3(0, 0, 0);
    t.particles[1]->position = Vec3(20, 0, 0);
    t.particles[2]->position = Vec3(20, 5, 0);
    t.step(follower, 0.1f);
    EXPECT_EQ(t.particles[0]->position, Vec3(0, 0, 0)) << "the first is never moved";
    motionExpectVec3(t.particles[1]->position, Vec3(9.999f, 0, 0), 1e-4f);
    // 5 from the corrected second particle? (20, 5) is 11.2 from (9.999, 0): pulled too.
    EXPECT_NEAR((t.particles[2]->position - t.particles[1]->position).length(), 9.999f, 1e-3f);
    t.particles[1]->position = Vec3(5, 0, 0);
    t.particles[2]->position = Vec3(5, 3, 0);
    t.step(follower, 0.1f);
    EXPECT_EQ(t.particles[1]->position, Vec3(5, 0, 0)) << "closer than the minimum: left alone";
}

// Orientation receives the unit vector towards the predecessor: from (0, -4, 0) to the origin that
// is (0, 1, 0), and resizing makes the height the distance, 4. With no distance there is no
// direction and the height of 2 is kept.
TEST(PUAlignAffectorTest, PointsAtThePredecessorAndStretches) {
    PUAlignAffector* align = PUAlignAffector::create();
    align->setResize(true);
    MotionTechnique t(align, 3);
    t.particles[0]->height = 7.f;
    t.particles[0]->position = Vec3(0, 0, 0);
    t.particles[1]->position = Vec3(0, -4, 0);
    t.particles[2]->position = Vec3(0, -4, 0);
    t.particles[2]->height = 2.f;
    t.step(align, 0.1f);
    EXPECT_EQ(t.particles[0]->height, 7.f) << "the first keeps its height";
    EXPECT_EQ(t.particles[0]->orientation.y, 0.f);
    EXPECT_FLOAT_EQ(t.particles[1]->height, 4.f);
    EXPECT_FLOAT_EQ(t.particles[1]->orientation.y, 1.f);
    EXPECT_EQ(t.particles[2]->orientation.y, 0.f) << "at the same place: x, y, z become 0";
    EXPECT_EQ(t.particles[2]->height, 2.f);
}

TEST(PUMotionTranslatorTest, VortexPathAndJetKeywords) {
    TranslatedSystem s(
        "system motion\n{\n technique t\n {\n"
        "  affector Vortex v\n  {\n   vortex_aff_vector 0 1 0\n   vortex_aff_speed 2\n   rotation_speed 1 2\n  }\n"
        "  affector Vortex w\n  {\n   rotation_speed dyn_random\n   {\n    min 4\n    max 4\n   }\n  }\n"
        "  affector PathFollower p\n  {\n   path_follower_point 0 0 0\n   path_follower_point 1 2\n"
        "   path_follower_point 5 5 5\n  }\n }\n}\n");
    // Affectors are fetched by their order in the script. The dyn_random block has equal limits,
    // so its value is certain to be 4 although it is drawn.
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    auto* v = dynamic_cast<PUVortexAffector*>(technique->getAffector(0));
    auto* w = dynamic_cast<PUVortexAffector*>(technique->getAffector(1));
    auto* p = dynamic_cast<PUPathFollower*>(technique->getAffector(2));
    ASSERT_TRUE(v && w && p);
    EXPECT_EQ(v->getRotationVector(), Vec3(0, 1, 0));
    EXPECT_EQ(v->getRotationSpeed()->getValue(0.f), 2.f) << "two numbers fail and leave the speed";
    EXPECT_EQ(w->getRotationSpeed()->getValue(0.f), 4.f);
    EXPECT_EQ(p->getSpline().getNumPoints(), 2) << "a two-number point adds nothing";
}

} // namespace
} // namespace testing
} // namespace tessera
