/*
 * Runs box and sphere colliders against single particles and checks what each contact does to
 * position, direction, spin and event flags. The direct tests all take the same path: a collider
 * is created inside an autorelease pool, preUpdate is called on it, and applyToParticle then
 * changes the particle in place. Later steps of a test reuse the same collider, so a mode set
 * earlier stays in force until it is set back. The last test instead reads a collider from script
 * text and checks which keywords reached it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUCollider.h"
#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {
namespace testing {
namespace {

// A box collider of the defaults (100 on each side at the origin), updated with dt 1.
struct ColliderShapeBox {
    ColliderShapeBox() : pool("box collider") {
        collider = PUBoxCollider::create();
        collider->preUpdate(1.f);
    }
    // Declared first so that it already exists when the constructor body calls create(). The
    // struct never releases the collider, so the pointer is good only as long as this pool.
    AutoreleasePool pool;
    PUBoxCollider* collider;
};

TEST(PUBoxColliderTest, ASolidBoxBouncesOffTheNearestFace) {
    ColliderShapeBox b;
    struct Row {
        Vec3 position, direction;
        Vec3 expectedPosition, expectedDirection;
        bool collides;
        const char* note;
    };
    // The box spans -50 to 50 on each axis. In the first row the particle steps back by direction
    // times dt to (-1, -2, -3), which leaves 49 to x-min, 48 to y-min and 47 to z-min, so only z
    // flips. In the fifth row z is 52, outside, but 52 - 5 = 47 lies inside, so it counts as a hit
    // without being moved.
    const Row rows[] = {
        {Vec3(0, 0, 0), Vec3(1, 2, 3), Vec3(-1, -2, -3), Vec3(1, 2, -3), true, "inside: moved back; z-min is nearest then"},
        {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(-0.f, 0, 0), true, "all faces alike: x-min first"},
        {Vec3(40, 0, 0), Vec3(1, 0, 0), Vec3(39, 0, 0), Vec3(-1, 0, 0), true, "nearest face x-max"},
        {Vec3(0, -45, 10), Vec3(0, 1, 1), Vec3(0, -46, 9), Vec3(0, -1, 1), true, "nearest face y-min"},
        {Vec3(0, 0, 52), Vec3(0, 0, -5), Vec3(0, 0, 52), Vec3(0, 0, 5), true, "about to enter: not moved"},
        {Vec3(0, 0, 60), Vec3(0, 0, 1), Vec3(0, 0, 60), Vec3(0, 0, 1), false, "outside and leaving"},
        {Vec3(50, 0, 0), Vec3(1, 0, 0), Vec3(49, 0, 0), Vec3(-1, 0, 0), true, "the boundary is inside"},
    };
    std::srand(1);
    for (const Row& row : rows) {
        PUParticle3D particle;
        particle.position = row.position;
        particle.direction = row.direction;
        particle.rotationSpeed = 2.f;
        b.collider->applyToParticle(&particle, 1.f);
        SCOPED_TRACE(row.note);
        EXPECT_EQ(particle.position, row.expectedPosition);
        EXPECT_EQ(particle.direction, row.expectedDirection);
        EXPECT_EQ((particle.eventFlags & PUParticle3D::PEF_COLLIDED) != 0, row.collides);
        // With friction 0 the factor is 1 or -1, so a spin of 2 becomes 2 or -2. The absolute
        // value accepts both, and also the rows where nothing collides.
        EXPECT_EQ(std::abs(particle.rotationSpeed), 2.f) << "spin times ±(friction - 1)";
    }
}

TEST(PUBoxColliderTest, InnerFlowAndParticleBoxes) {
    ColliderShapeBox b;
    b.collider->setInnerCollision(true);
    PUParticle3D inside;
    inside.direction = Vec3(1, 0, 0);
    b.collider->applyToParticle(&inside, 1.f);
    EXPECT_EQ(inside.eventFlags, 0u) << "a container leaves particles inside alone";
    PUParticle3D leaving;
    // The particle is still inside at 49.5, but its next step, 49.5 + 2 = 51.5, lies beyond the
    // face at 50. That is what an inner collision reacts to.
    leaving.position = Vec3(0, 49.5f, 0);
    leaving.direction = Vec3(0, 2, 0);
    b.collider->setCollisionType(PUBaseCollider::CT_FLOW);
    b.collider->applyToParticle(&leaving, 1.f);
    EXPECT_NE(leaving.eventFlags, 0u);
    EXPECT_EQ(leaving.direction, Vec3(0, -0.f, 0)) << "flow with friction 0 stops it";

    // Undoes the container and flow settings made above, since the same collider serves the next
    // case.
    b.collider->setInnerCollision(false);
    b.collider->setCollisionType(PUBaseCollider::CT_BOUNCE);
    b.collider->setIntersectionType(PUBaseCollider::IT_BOX);
    b.collider->setBouncyness(0.5f);
    PUParticle3D wide;
    // The centre is outside at 54 and would still be outside at 52, so a point test would find no
    // contact. Half the width is 5, and 54 - 5 = 49 falls within the box. Moving back by -2 gives
    // 56, and the flipped speed 2 times 0.5 gives 1.
    wide.position = Vec3(54, 0, 0);
    wide.width = 10.f;
    wide.direction = Vec3(-2, 0, 0);
    b.collider->applyToParticle(&wide, 1.f);
    EXPECT_EQ(wide.position, Vec3(56, 0, 0)) << "its box reaches the collider: moved back";
    EXPECT_EQ(wide.direction, Vec3(1, 0, 0)) << "bounced off x-max, times bouncyness";
}

TEST(PUSphereColliderTest, ScaledRadiusBounceAndFlow) {
    AutoreleasePool pool("sphere collider");
    PUSphereCollider* sphere = PUSphereCollider::create();
    // The working radius is kept slightly below the nominal one, by a factor of 0.9999: radius 10
    // gives the 9.999 expected further down. The system scale multiplies it.
    EXPECT_FLOAT_EQ(sphere->scaledRadius(), 99.99f);
    sphere->onSystemRescaled(Vec3(2, 2, 2));
    EXPECT_FLOAT_EQ(sphere->scaledRadius(), 199.98f);
    // Puts the scale back to 1, or the radius of 10 set next would act as 20.
    sphere->onSystemRescaled(Vec3(1, 1, 1));
    sphere->setRadius(10.f);
    sphere->preUpdate(1.f);
    PUParticle3D hit;
    // At distance 9 the particle is within 9.999. Subtracting its direction (1, -2, 0) gives (-1,
    // 11, 0).
    hit.position = Vec3(0, 9, 0);
    hit.direction = Vec3(1, -2, 0);
    sphere->applyToParticle(&hit, 1.f);
    EXPECT_EQ(hit.position, Vec3(-1, 11, 0)) << "moved back";
    EXPECT_NE(hit.eventFlags & PUParticle3D::PEF_COLLIDED, 0u);
    // Reflected about the line from the centre through the moved-back particle's old place.
    EXPECT_NEAR(hit.direction.length(), std::sqrt(5.f), 1e-5f);
    EXPECT_GT(hit.direction.y, 0.f);

    PUParticle3D outside;
    outside.position = Vec3(0, 30, 0);
    outside.direction = Vec3(0, 1, 0);
    sphere->applyToParticle(&outside, 1.f);
    EXPECT_EQ(outside.eventFlags, 0u);

    sphere->setCollisionType(PUBaseCollider::CT_FLOW);
    PUParticle3D entering;
    // Outside at 12, but the next step reaches 12 - 3 = 9, which is within 9.999, so the contact
    // is found before the particle enters.
    entering.position = Vec3(0, 0, 12);
    entering.direction = Vec3(0, 0, -3);
    sphere->applyToParticle(&entering, 1.f);
    EXPECT_NEAR(entering.position.z, 9.999f, 1e-4f) << "placed on the sphere";
    EXPECT_EQ(entering.direction, Vec3(0, 0, -3)) << "flow keeps the direction";

    sphere->setIntersectionType(PUBaseCollider::IT_BOX);
    // A default particle sits at the centre, the clearest hit for a point test, so unchanged flags
    // show that the box mode skipped the test.
    PUParticle3D boxed;
    sphere->applyToParticle(&boxed, 1.f);
    EXPECT_EQ(boxed.eventFlags, 0u) << "a particle box is not tested against a sphere";
}

TEST(PUColliderTranslatorTest, SphereKeywordsThenTheColliderOnes) {
    TranslatedSystem s(
        "system colliders\n{\n technique t\n {\n"
        "  affector SphereCollider s\n  {\n   sphere_collider_radius 12\n   inner_collision true\n"
        "   collision_type flow\n   intersection sphere\n   collision_friction 0.25\n  }\n }\n}\n");
    ASSERT_NE(s.technique(0), nullptr);
    // The cast yields null if the script word produced another kind of affector, so the assertion
    // after it must come before the getters.
    auto* sphere = dynamic_cast<PUSphereCollider*>(s.technique(0)->getAffector(0));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getRadius(), 12.f);
    EXPECT_TRUE(sphere->isInnerCollision());
    EXPECT_EQ(sphere->getCollisionType(), PUBaseCollider::CT_FLOW);
    EXPECT_EQ(sphere->getIntersectionType(), PUBaseCollider::IT_POINT) << "\"sphere\" is not applied";
    EXPECT_EQ(sphere->getFriction(), 0.25f);
}

} // namespace
} // namespace testing
} // namespace tessera
