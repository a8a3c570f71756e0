// Affectors: the factory's type words, the force, collider, flocking, rotator and
// randomiser steps on hand-made particles, and the affector translator on scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUAffectorManager.h"
#include "tessera/particle3d/TSPUCollider.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUFlockingAffector.h"
#include "tessera/particle3d/TSPUForceAffector.h"
#include "tessera/particle3d/TSPUForceFieldAffector.h"
#include "tessera/particle3d/TSPUGeometryRotator.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPURandomiser.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"

namespace tessera {
namespace testing {
namespace {

// The tolerance is absolute and applies to each component separately. SCOPED_TRACE adds the note
// to the failure message of whichever component is off, so several vector checks in one test can
// be told apart. Results that must match exactly are compared with EXPECT_EQ on the whole vector
// instead.
void expectVec3Near(const Vec3& actual, const Vec3& expected, const char* note = "", float tolerance = 1e-5f) {
    SCOPED_TRACE(note);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A started technique under a top-level system with one live particle.
struct AffectorTestTechnique {
    // The pool is a member declared ahead of the pointers, so it already exists when the
    // constructor body runs its create() calls. The pointers are plain and nothing here deletes
    // what they point to, so use them only while the struct is alive. Starting comes last, once
    // the technique has its quota and emitter; the first particle appears with emitOne.
    AffectorTestTechnique() : pool("affector technique") {
        top = PUParticleSystem3D::create();
        technique = PUParticleSystem3D::create();
        top->addChild(technique);
        technique->setParticleQuota(4);
        emitter = PUPointEmitter::create();
        emitter->setName("point");
        auto* rate = new PUDynamicAttributeFixed();
        rate->setValue(1.f);
        emitter->setDynEmissionRate(rate);
        // At a rate of 1 per second, an update of 0.01 s is worth only a hundredth of a particle.
        // emitOne therefore relies on forced emission to have a particle alive after a single
        // call.
        emitter->setForceEmission(true);
        technique->addEmitter(emitter);
        top->startParticleSystem();
    }
    void emitOne() { technique->update(0.01f); }

    AutoreleasePool pool;
    PUParticleSystem3D* top;
    PUParticleSystem3D* technique;
    PUPointEmitter* emitter;
};

// Row i is compared with typeWord(i), so the table has to follow the manager's own index order,
// and a new type word needs its row at the same index. Each word is then used to find a translator
// and to create an affector, whose runtime class is compared through typeid rather than through a
// cast that would also accept a subclass.
TEST(PUAffectorManagerTest, TypeWordsMapToTheirClassesInOrder) {
    AutoreleasePool pool("factory");
    struct Row {
        const char* word;
        const std::type_info* cls;  // null: the word creates nothing
    };
    const Row rows[] = {
        {"Align", &typeid(PUAlignAffector)},
        {"Dummy02", nullptr},
        {"Dummy01", nullptr},
        {"BoxCollider", &typeid(PUBoxCollider)},
        {"CollisionAvoidance", &typeid(PUCollisionAvoidanceAffector)},
        {"Colour", &typeid(PUColorAffector)},
        {"FlockCentering", &typeid(PUFlockCenteringAffector)},
        {"ForceField", &typeid(PUForceFieldAffector)},
        {"GeometryRotator", &typeid(PUGeometryRotator)},
        {"Gravity", &typeid(PUGravityAffector)},
        {"InterParticleCollider", &typeid(PUParticle3DInterParticleCollider)},
        {"Jet", &typeid(PUJetAffector)},
        {"Line", &typeid(PULineAffector)},
        {"LinearForce", &typeid(PULinearForceAffector)},
        {"ParticleFollower", &typeid(PUParticleFollower)},
        {"PathFollower", &typeid(PUPathFollower)},
        {"PlaneCollider", &typeid(PUPlaneCollider)},
        {"Randomiser", &typeid(PURandomiser)},
        {"Scale", &typeid(PUScaleAffector)},
        {"ScaleVelocity", &typeid(PUScaleVelocityAffector)},
        {"SineForce", &typeid(PUSineForceAffector)},
        {"SphereCollider", &typeid(PUSphereCollider)},
        {"TextureAnimator", &typeid(PUTextureAnimator)},
        {"TextureRotator", &typeid(PUTextureRotator)},
        {"VelocityMatching", &typeid(PUVelocityMatchingAffector)},
        {"Vortex", &typeid(PUVortexAffector)},
    };
    PUAffectorManager* manager = PUAffectorManager::getInstance();
    // Fatal and ahead of the loop, because the loop runs to TYPE_COUNT and would read past the end
    // of rows if the table were shorter.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), size_t(PUAffectorManager::TYPE_COUNT));
    for (int i = 0; i < PUAffectorManager::TYPE_COUNT; ++i) {
        const Row& row = rows[i];
        EXPECT_STREQ(PUAffectorManager::typeWord(i), row.word);
        EXPECT_NE(manager->getTranslator(row.word), nullptr) << row.word;
        PUAffector* affector = manager->createAffector(row.word);
        // The two dummy words have a translator yet create nothing. The continue keeps them away
        // from the checks below, which need a real object to dereference.
        if (row.cls == nullptr) {
            EXPECT_EQ(affector, nullptr) << row.word;
            continue;
        }
        ASSERT_NE(affector, nullptr) << row.word;
        EXPECT_EQ(typeid(*affector), *row.cls) << row.word;
    }
    EXPECT_EQ(manager->getTranslator("colour"), nullptr) << "words are case-sensitive";
    EXPECT_EQ(manager->createAffector("colour"), nullptr);
    // Asking twice for one word gives the same translator object, and the next check shows that
    // different words are not all served by a single one.
    EXPECT_EQ(manager->getTranslator("Dummy01"), manager->getTranslator("Dummy01"));
    EXPECT_NE(manager->getTranslator("Dummy01"), manager->getTranslator("LinearForce"));
}

// The jet adds direction × acceleration × step: 10 + 10 × 2 × 0.5 = 20. A particle whose direction
// is zero has nothing to scale, so its originalDirection is used instead: 1 × 2 × 0.5 = 1.
TEST(PUForceAffectorTest, JetLinearForceAndGravity) {
    AutoreleasePool pool("forces");
    PUJetAffector* jet = PUJetAffector::create();
    auto* acceleration = new PUDynamicAttributeFixed();
    acceleration->setValue(2.f);
    jet->setDynAcceleration(acceleration);
    PUParticle3D moving;
    moving.direction = Vec3(0, 10, 0);
    jet->applyToParticle(&moving, 0.5f);
    expectVec3Near(moving.direction, Vec3(0, 20, 0));
    PUParticle3D still;
    still.originalDirection = Vec3(1, 0, 0);
    jet->applyToParticle(&still, 0.5f);
    expectVec3Near(still.direction, Vec3(1, 0, 0), "a still particle is pushed along where it started");

    PULinearForceAffector* force = PULinearForceAffector::create();
    force->setForceVector(Vec3(0, -9.81f, 0));
    // preUpdate runs before the first apply, with the same step, and the full push is -9.81 × 0.1
    // = -0.981. The second apply repeats the 0.1 s step without another preUpdate and still
    // expects a push built from that value.
    force->preUpdate(0.1f);
    PUParticle3D falling;
    force->applyToParticle(&falling, 0.1f);
    expectVec3Near(falling.direction, Vec3(0, -0.981f, 0));
    force->setAffectSpecialisation(PUAffector::AFSP_TTL_DECREASE);
    // With three quarters of the life gone, the decreasing specialisation weighs the push by 1 -
    // 0.75 = 0.25. The direction is not reset in between, so -0.24525 comes on top of the earlier
    // -0.981.
    falling.timeFraction = 0.75f;
    force->applyToParticle(&falling, 0.1f);
    expectVec3Near(falling.direction, Vec3(0, -0.981f - 0.24525f, 0), "a quarter of the push late in life");
    // Averaging takes the mean of the direction and the unscaled force vector: (10 + 0) / 2 = 5
    // and (0 - 9.81) / 2 = -4.905. The 5 s step is deliberately large, since it would show at once
    // if time entered the result.
    force->setForceApplication(PUBaseForceAffector::FA_AVERAGE);
    PUParticle3D sideways;
    sideways.direction = Vec3(10, 0, 0);
    force->applyToParticle(&sideways, 5.f);
    expectVec3Near(sideways.direction, Vec3(5, -4.905f, 0), "halfway to the force, whatever the frame");

    PUGravityAffector* gravity = PUGravityAffector::create();
    gravity->preUpdate(1.f);
    PUParticle3D pulled;
    // The offset to the affector at the origin is (-2, 0, 0). Divided by its squared length, 4, it
    // gives -0.5 for a step of 1 s with the default gravity and mass.
    pulled.position = Vec3(2, 0, 0);
    gravity->applyToParticle(&pulled, 1.f);
    expectVec3Near(pulled.direction, Vec3(-0.5f, 0, 0));
    // Here the distance is zero, so dividing by it would produce NaN. The exact comparison with
    // zero catches that, as NaN equals nothing.
    PUParticle3D centred;
    gravity->applyToParticle(&centred, 1.f);
    EXPECT_EQ(centred.direction, Vec3(0, 0, 0)) << "no pull at the affector itself";
}

// The plane passes through the origin with its normal pointing up, and a particle is judged by
// where this frame's move would take it. The first one moves 100 × 0.02 = 2, from y 1 to -1, so it
// hits; the bounce reverses its direction and the bouncyness of 0.5 halves it to 50.
TEST(PUColliderTest, PlaneBouncesFlowsAndStepsBack) {
    AutoreleasePool pool("plane");
    PUPlaneCollider* plane = PUPlaneCollider::create();
    plane->setNormal(Vec3(0, 1, 0));
    plane->setBouncyness(0.5f);
    plane->preUpdate(0.02f);
    PUParticle3D falling;
    falling.position = Vec3(0, 1, 0);
    falling.direction = Vec3(0, -100, 0);
    falling.rotationSpeed = 2.f;
    plane->applyToParticle(&falling, 0.02f);
    expectVec3Near(falling.direction, Vec3(0, 50, 0));
    EXPECT_EQ(falling.position, Vec3(0, 1, 0)) << "above the plane it is not moved";
    EXPECT_NE(falling.eventFlags & PUParticle3D::PEF_COLLIDED, 0u);
    // Only the size is compared, because a collision may flip the sign of the spin at random.
    EXPECT_EQ(std::fabs(falling.rotationSpeed), 2.f) << "friction 0: the spin keeps its size";

    PUParticle3D below;
    // This particle starts behind the plane, so it is first moved back against its direction, -1 +
    // 100 × 0.02 = 1, and then bounces like the one above.
    below.position = Vec3(0, -1, 0);
    below.direction = Vec3(0, -100, 0);
    plane->applyToParticle(&below, 0.02f);
    expectVec3Near(below.position, Vec3(0, 1, 0), "stepped back by one frame's move");
    expectVec3Near(below.direction, Vec3(0, 50, 0));

    PUParticle3D clear;
    // The move ends at 10 - 2 = 8, still above the plane, so no event flag may be set.
    clear.position = Vec3(0, 10, 0);
    clear.direction = Vec3(0, -100, 0);
    plane->applyToParticle(&clear, 0.02f);
    EXPECT_EQ(clear.eventFlags, 0u) << "it stays above this frame";

    plane->setCollisionType(PUBaseCollider::CT_FLOW);
    // preUpdate is called again because the step changes from 0.02 to 0.1. In flow mode the
    // direction is kept and the position is raised by the length of the frame's move instead: 1 +
    // 100 × 0.1 = 11.
    plane->preUpdate(0.1f);
    PUParticle3D flowing;
    flowing.position = Vec3(0, 1, 0);
    flowing.direction = Vec3(0, -100, 0);
    plane->applyToParticle(&flowing, 0.1f);
    EXPECT_EQ(flowing.direction, Vec3(0, -100, 0));
    expectVec3Near(flowing.position, Vec3(0, 11, 0), "lifted along the normal");

    // A particle behind the plane was handled as a hit under the point test. With the box type,
    // one at y -5 raises no event at all.
    plane->setIntersectionType(PUBaseCollider::IT_BOX);
    PUParticle3D boxed;
    boxed.position = Vec3(0, -5, 0);
    plane->applyToParticle(&boxed, 0.1f);
    EXPECT_EQ(boxed.eventFlags, 0u) << "the box test only builds the box";

    AABB box;
    // The vector is the centre and the three numbers are full sizes, so half of each goes to
    // either side: 1 ± 1, 2 ± 2 and 3 ± 3. The call is static and needs no collider.
    PUBaseCollider::populateAlignedBox(box, Vec3(1, 2, 3), 2, 4, 6);
    EXPECT_EQ(box._min, Vec3(0, 0, 0));
    EXPECT_EQ(box._max, Vec3(2, 4, 6));
}

TEST(PUColliderTest, FrictionFlipsTheSpinSignAtRandom) {
    AutoreleasePool pool("friction");
    PUPlaneCollider* plane = PUPlaneCollider::create();
    plane->setFriction(0.2f);
    // The sign comes from std::rand, so a fixed seed makes a run repeatable with a given C
    // library. The sequence may still differ between libraries, which is why only loose counts are
    // checked at the end.
    std::srand(7);
    int positive = 0;
    int negative = 0;
    for (int i = 0; i < 200; ++i) {
        PUParticle3D particle;
        particle.rotationSpeed = 1.f;
        particle.zRotationSpeed = 2.f;
        // Friction 0.2 leaves 1 × (1 - 0.2) = 0.8 of the spin. Both speeds share one random sign:
        // if the first becomes -0.8, the z speed must become -1.6, so the signed ratio stays 2.
        plane->calculateRotationSpeedAfterCollision(&particle);
        ASSERT_NEAR(std::fabs(particle.rotationSpeed), 0.8f, 1e-6f);
        ASSERT_NEAR(particle.zRotationSpeed, 2.f * particle.rotationSpeed, 1e-6f);
        (particle.rotationSpeed > 0 ? positive : negative)++;
    }
    // About 100 of each sign are expected from 200 fair draws, with a standard deviation near 7. A
    // bound of 60 leaves wide room for chance but fails if one sign is strongly preferred.
    EXPECT_GT(positive, 60);
    EXPECT_GT(negative, 60);
    PUParticle3D emitterParticle;
    // Spin is changed only for some particle types; an emitter particle passes through with its
    // speed untouched, hence the exact comparison.
    emitterParticle.particleType = PUParticle3D::PT_EMITTER;
    emitterParticle.rotationSpeed = 1.f;
    plane->calculateRotationSpeedAfterCollision(&emitterParticle);
    EXPECT_EQ(emitterParticle.rotationSpeed, 1.f);
}

// Applying the affector also gathers the positions, and the next preUpdate turns them into the
// centre for the new frame. The first frame has nothing gathered and steers towards the origin,
// where the affector sits: (0 + 1) × 0.5 = 0.5 for the left particle and (0 - 3) × 0.5 = -1.5 for
// the right one.
TEST(PUFlockingTest, CentringUsesThePreviousFramesCentre) {
    AutoreleasePool pool("flock");
    PUFlockCenteringAffector* flock = PUFlockCenteringAffector::create();
    PUParticle3D left;
    left.position = Vec3(-1, 0, 0);
    PUParticle3D right;
    right.position = Vec3(3, 0, 0);
    flock->preUpdate(0.5f);
    flock->applyToParticle(&left, 0.5f);
    flock->applyToParticle(&right, 0.5f);
    expectVec3Near(left.direction, Vec3(0.5f, 0, 0), "first frame: the affector's own place");
    expectVec3Near(right.direction, Vec3(-1.5f, 0, 0));
    // This closes the first frame: (-1 + 3) / 2 = 1 becomes the centre. Applying changes
    // directions only, so the positions are still the original ones.
    flock->preUpdate(0.5f);
    EXPECT_EQ(flock->getAverage(), Vec3(1, 0, 0));
    // Pushes add up on the direction, so it is cleared to see the second frame's share alone: (1 -
    // (-1)) × 0.5 = 1.
    left.direction = Vec3();
    flock->applyToParticle(&left, 0.5f);
    expectVec3Near(left.direction, Vec3(1, 0, 0));

    PUCollisionAvoidanceAffector* avoid = PUCollisionAvoidanceAffector::create();
    PUVelocityMatchingAffector* match = PUVelocityMatchingAffector::create();
    EXPECT_EQ(avoid->getRadius(), 100.f);
    PUParticle3D untouched;
    untouched.direction = Vec3(1, 2, 3);
    // Neither affector has been added to a system, so there are no neighbours to avoid or match.
    // The direction must come back exactly as it was, even with a full second's step.
    avoid->applyToParticle(&untouched, 1.f);
    match->applyToParticle(&untouched, 1.f);
    EXPECT_EQ(untouched.direction, Vec3(1, 2, 3));
}

// Half a second at π radians per second is a turn of π/2. A quaternion holds the sine and cosine
// of half the angle, so y and w are compared with those of π/4.
TEST(PUGeometryRotatorTest, TurnsAboutTheAxisAndDrawsRandomAxes) {
    AutoreleasePool pool("rotator");
    PUGeometryRotator* rotator = PUGeometryRotator::create();
    auto* speed = new PUDynamicAttributeFixed();
    speed->setValue(3.14159265f);
    rotator->setRotationSpeed(speed);
    rotator->setRotationAxis(Vec3(0, 1, 0));
    PUParticle3D particle;
    rotator->applyToParticle(&particle, 0.5f);
    EXPECT_NEAR(particle.orientation.y, std::sin(3.14159265f / 4.f), 1e-5f) << "a quarter turn about y";
    EXPECT_NEAR(particle.orientation.w, std::cos(3.14159265f / 4.f), 1e-5f);

    // No axis is set on this rotator, so each emitted particle draws its own. The components are
    // checked to be non-negative and the vector to have length 1; the starting orientation is
    // random too and must be a unit quaternion, or it would distort what it rotates.
    PUGeometryRotator* free = PUGeometryRotator::create();
    std::srand(11);
    PUParticle3D a;
    PUParticle3D b;
    free->initEmittedParticle(&a);
    free->initEmittedParticle(&b);
    for (const PUParticle3D* p : {&a, &b}) {
        EXPECT_NEAR(p->rotationAxis.length(), 1.f, 1e-5f);
        EXPECT_GE(p->rotationAxis.x, 0.f);
        EXPECT_GE(p->rotationAxis.y, 0.f);
        EXPECT_GE(p->rotationAxis.z, 0.f);
        const Quaternion& q = p->orientation;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.f, 1e-5f);
    }
    EXPECT_NE(a.rotationAxis, b.rotationAxis);

    // With own speeds, the rotator's speed attribute is read at emission and stored on the
    // particle, so later steps can use the particle's value.
    free->setUseOwnRotationSpeed(true);
    PUParticle3D own;
    free->initEmittedParticle(&own);
    EXPECT_EQ(own.rotationSpeed, 10.f) << "the default speed, fixed at emission";
}

// The particle being jittered is a local one that the technique does not know. The technique
// matters only for its count of live particles, which decides whether the step timer runs. Each
// frame follows the order preUpdate, applyToParticle, postUpdate.
TEST(PURandomiserTest, StepsJitterDirectionOrScaledPosition) {
    AffectorTestTechnique t;
    PURandomiser* randomiser = PURandomiser::create();
    randomiser->setMaxDeviationX(1.f);
    randomiser->setTimeStep(0.1f);
    t.technique->addAffector(randomiser);
    PUParticle3D particle;
    // No live particle: the step timer stands still.
    randomiser->postUpdate(0.f);
    // A whole second is ten times the step of 0.1 s, so a running timer would certainly have
    // caused a jump here.
    randomiser->preUpdate(1.f);
    randomiser->applyToParticle(&particle, 1.f);
    EXPECT_EQ(particle.direction, Vec3(0, 0, 0));
    t.emitOne();
    int steps = 0;
    // Twelve frames of 1/60 s make 0.2 s, room for two steps of 0.1 s. A step is recognised by a
    // changed direction, and each jump lies in [-1, 1); y has no deviation set and stays exactly
    // 0.
    for (int frame = 0; frame < 12; ++frame) {
        const Vec3 before = particle.direction;
        randomiser->preUpdate(1.f / 60.f);
        randomiser->applyToParticle(&particle, 1.f / 60.f);
        randomiser->postUpdate(1.f / 60.f);
        if (particle.direction != before) ++steps;
        EXPECT_GE(particle.direction.x - before.x, -1.f);
        EXPECT_LT(particle.direction.x - before.x, 1.f);
        EXPECT_EQ(particle.direction.y, 0.f);
    }
    EXPECT_EQ(steps, 2) << "one step about every sixth frame";

    randomiser->setRandomDirection(false);
    randomiser->setMaxDeviationX(0.f);
    randomiser->setMaxDeviationY(1.f);
    randomiser->onSystemRescaled(Vec3(2, 2, 2));
    // A step of 0 takes away the wait between jumps, so 50 frames give many draws. Without the
    // scale of 2 no jump could pass 1, so one between 1 and 2 shows that the scale was applied.
    randomiser->setTimeStep(0.f);
    float largest = 0.f;
    for (int frame = 0; frame < 50; ++frame) {
        const Vec3 before = particle.position;
        randomiser->preUpdate(0.01f);
        randomiser->applyToParticle(&particle, 0.01f);
        randomiser->postUpdate(0.01f);
        largest = std::fmax(largest, std::fabs(particle.position.y - before.y));
        EXPECT_EQ(particle.position.x, before.x);
    }
    EXPECT_LE(largest, 2.f);
    EXPECT_GT(largest, 1.f) << "scaled by the affector scale";
    // A frozen particle is skipped, even though the settings would otherwise move it this frame.
    particle.freezed = true;
    const Vec3 frozen = particle.position;
    randomiser->preUpdate(0.01f);
    randomiser->applyToParticle(&particle, 0.01f);
    EXPECT_EQ(particle.position, frozen);
}

TEST(PUAffectorTranslatorTest, CommonAndTypeProperties) {
    // The script mixes valid settings with ones to be refused: an unknown affector word, vectors
    // and masses with the wrong number of values, unknown enum words and a repeated emitter name.
    // The checks below expect refused values to leave the earlier or default setting in place
    // without stopping the rest of the script.
    TranslatedSystem s(
        "system s\n{\n technique t\n {\n"
        "  affector Scale myScale\n  {\n  }\n"
        "  affector Wobble\n  {\n  }\n  affector Dummy01\n  {\n  }\n"
        "  affector LinearForce push\n  {\n   enabled false\n   position 1 2\n   mass_affector 2 3\n"
        "   affect_specialisation special_ttl_decrease\n   affect_specialisation sideways\n"
        "   exclude_emitter a b a\n   force_vector 0 -9.81 0\n   force_application average\n  }\n"
        "  affector Gravity\n  {\n   position 1 2 3\n   mass_affector 4\n   gravity 2.5\n  }\n"
        "  affector PlaneCollider\n  {\n   normal 0 1 0\n   bouncyness 0.5\n   friction 0.2\n"
        "   collision_type flow\n   intersection sphere\n  }\n"
        "  affector SineForce\n  {\n   force_vector 1 2 3\n   min_frequency 5\n  }\n"
        "  affector Jet\n  {\n   acceleration dyn_random\n   {\n    min 1\n    max 2\n   }\n  }\n"
        "  affector GeometryRotator\n  {\n   rotation_axis 1 0 0\n   rotation_speed 2\n"
        "   use_own_rotation true\n  }\n"
        "  affector Randomiser\n  {\n   max_deviation_x 1\n   rand_aff_max_deviation_z 3\n   time_step 0.2\n"
        "   use_direction false\n  }\n"
        "  affector Colour\n  {\n   time_colour 0.5 1 0 0\n   time_colour 1 0 1 0 0.5\n"
        "   colour_operation add\n   colour_operation multiply\n  }\n"
        "  affector InterParticleCollider\n  {\n   collision_response angle_based_velocity\n  }\n"
        "  affector VelocityMatching\n  {\n   radius 7\n  }\n }\n}\n");
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    // Thirteen blocks less Wobble and Dummy01 give 11. The check is fatal because the fixed
    // indices below count only the affectors built, in script order.
    ASSERT_EQ(technique->getAffectorCount(), 11) << "unknown and dummy words build nothing";
    auto affectorAt = [technique](int i) { return technique->getAffector(i); };
    auto* scale = dynamic_cast<PUScaleAffector*>(affectorAt(0));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getName(), "myScale");
    EXPECT_EQ(scale->getAffectorType(), "Scale");
    EXPECT_TRUE(scale->isEnabled());
    EXPECT_EQ(scale->getParticleSystem(), technique);

    auto* push = dynamic_cast<PULinearForceAffector*>(affectorAt(1));
    ASSERT_NE(push, nullptr);
    EXPECT_FALSE(push->isEnabled());
    EXPECT_EQ(push->getLocalPosition(), Vec3(0, 0, 0)) << "two numbers are not a position";
    EXPECT_EQ(push->getMass(), 1.f) << "two numbers are not a mass";
    // The later word, sideways, is unknown and does not overwrite the valid one before it.
    EXPECT_EQ(push->getAffectSpecialisation(), PUAffector::AFSP_TTL_DECREASE);
    // The list a b a is stored as a, b: the repeated name is dropped and the order of first
    // appearance is kept.
    ASSERT_EQ(push->getEmittersToExclude().size(), 2u);
    EXPECT_EQ(push->getEmittersToExclude()[1], "b");
    EXPECT_EQ(push->getForceVector(), Vec3(0, -9.81f, 0));
    EXPECT_EQ(push->getForceApplication(), PUBaseForceAffector::FA_AVERAGE);

    auto* gravity = dynamic_cast<PUGravityAffector*>(affectorAt(2));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->getLocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(gravity->getMass(), 4.f);
    EXPECT_EQ(gravity->getGravity(), 2.5f);

    auto* plane = dynamic_cast<PUPlaneCollider*>(affectorAt(3));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->getNormal(), Vec3(0, 1, 0));
    EXPECT_EQ(plane->getBouncyness(), 0.5f);
    EXPECT_EQ(plane->getFriction(), 0.2f);
    EXPECT_EQ(plane->getCollisionType(), PUBaseCollider::CT_FLOW);
    EXPECT_EQ(plane->getIntersectionType(), PUBaseCollider::IT_POINT) << "sphere is not an intersection";

    auto* sine = dynamic_cast<PUSineForceAffector*>(affectorAt(4));
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(sine->getForceVector(), Vec3(1, 2, 3)) << "through the force translator";
    EXPECT_EQ(sine->getFrequency(), 5.f) << "a minimum above the maximum becomes the frequency";

    auto* jet = dynamic_cast<PUJetAffector*>(affectorAt(5));
    ASSERT_NE(jet, nullptr);
    auto* random = dynamic_cast<PUDynamicAttributeRandom*>(jet->getDynAcceleration());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->getMax(), 2.f);

    auto* rotator = dynamic_cast<PUGeometryRotator*>(affectorAt(6));
    ASSERT_NE(rotator, nullptr);
    EXPECT_EQ(rotator->getRotationAxis(), Vec3(1, 0, 0));
    EXPECT_TRUE(rotator->isUseOwnRotationSpeed());
    // A plain number after rotation_speed is enough to make an attribute of constant value,
    // whereas the jet above spells out a block.
    EXPECT_EQ(rotator->getRotationSpeed()->getValue(), 2.f);

    auto* randomiser = dynamic_cast<PURandomiser*>(affectorAt(7));
    ASSERT_NE(randomiser, nullptr);
    // The script uses a short property name for x and a prefixed one for z; both forms reach the
    // same kind of setter.
    EXPECT_EQ(randomiser->getMaxDeviationX(), 1.f);
    EXPECT_EQ(randomiser->getMaxDeviationZ(), 3.f);
    EXPECT_EQ(randomiser->getTimeStep(), 0.2f);
    EXPECT_FALSE(randomiser->isRandomDirection());

    auto* colour = dynamic_cast<PUColorAffector*>(affectorAt(8));
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->getTimeAndColor().size(), 2u);
    // The first number of time_colour is the time, followed by red, green, blue and an optional
    // alpha. Looking entries up by a float key works here because 0.5 and 1 are exact in binary.
    EXPECT_EQ(colour->getTimeAndColor().at(0.5f).w, 0.f) << "four values: alpha 0";
    EXPECT_EQ(colour->getTimeAndColor().at(1.f).w, 0.5f);
    // Both operations in the script are valid, so the later one wins.
    EXPECT_EQ(colour->getColorOperation(), PUColorAffector::CAO_MULTIPLY);

    auto* inter = dynamic_cast<PUParticle3DInterParticleCollider*>(affectorAt(9));
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(inter->getInteractionType(), PUParticle3DInterParticleCollider::IT_ANGLE_BASED_VELOCITY);
    auto* matching = dynamic_cast<PUVelocityMatchingAffector*>(affectorAt(10));
    ASSERT_NE(matching, nullptr);
    EXPECT_EQ(matching->getRadius(), 7.f);

    // A copy of the system carries affectors of the same classes and settings.
    AutoreleasePool pool("copy");
    PUParticleSystem3D* copy = technique->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getAffectorCount(), technique->getAffectorCount());
    for (int i = 0; i < copy->getAffectorCount(); ++i) {
        Particle3DAffector* copied = copy->getAffector(i);
        Particle3DAffector* original = affectorAt(i);
        EXPECT_EQ(typeid(*copied), typeid(*original)) << i;
    }
    auto* jetCopy = dynamic_cast<PUJetAffector*>(copy->getAffector(5));
    ASSERT_NE(jetCopy, nullptr);
    // Comparing the pointers shows a deep copy: were the attribute shared, a change made through
    // one affector would show in the other.
    EXPECT_NE(jetCopy->getDynAcceleration(), jet->getDynAcceleration()) << "the copy owns a clone";
    auto* planeCopy = dynamic_cast<PUPlaneCollider*>(copy->getAffector(3));
    ASSERT_NE(planeCopy, nullptr);
    EXPECT_EQ(planeCopy->getNormal(), Vec3(0, 1, 0));
}

} // namespace
} // namespace testing
} // namespace tessera
