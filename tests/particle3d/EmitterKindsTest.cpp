// The sphere-surface, position and slave emitters, driven through real techniques.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEmitterManager.h"
#include "tessera/particle3d/TSPUPositionEmitter.h"
#include "tessera/particle3d/TSPUSlaveEmitter.h"
#include "tessera/particle3d/TSPUSphereSurfaceEmitter.h"

namespace tessera {
namespace testing {
namespace {

// Comes with one reference, which the caller passes to an emitter setter; the tests never release
// it themselves.
PUDynamicAttribute* emitterKindsFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// A started technique under a top-level system; its emitter is given by the test.
struct EmitterKindsTechnique {
    // The order matters: the technique gets its parent, quota and emitter before the top system
    // starts. Angle 0 removes the spread, and a life of 100 keeps particles alive through the
    // short updates, so the tests can count them.
    explicit EmitterKindsTechnique(PUEmitter* emitter, unsigned int quota = 500) : pool("emitter kinds") {
        top = PUParticleSystem3D::create();
        technique = PUParticleSystem3D::create();
        top->addChild(technique);
        technique->setParticleQuota(quota);
        emitter->setDynAngle(emitterKindsFixed(0.f));
        emitter->setDynVelocity(emitterKindsFixed(1.f));
        emitter->setDynTotalTimeToLive(emitterKindsFixed(100.f));
        technique->addEmitter(emitter);
        top->startParticleSystem();
    }
    // Collects pointers to the active particles without owning them. They stay in the technique's
    // pool, so the list has to be fetched again after a restart.
    std::vector<PUParticle3D*> live() const {
        std::vector<PUParticle3D*> out;
        for (Particle3D* p : technique->getParticlePool().getActiveDataList()) out.push_back(static_cast<PUParticle3D*>(p));
        return out;
    }

    // As the first member it is built before the systems are created and destroyed after the other
    // members.
    AutoreleasePool pool;
    PUParticleSystem3D* top;
    PUParticleSystem3D* technique;
};

TEST(PUSphereSurfaceEmitterTest, ParticlesOnTheSurfaceSentOutward) {
    // Needed besides the fixture's own pool, because the emitter is created before the fixture
    // exists.
    AutoreleasePool pool("sphere");
    PUSphereSurfaceEmitter* emitter = PUSphereSurfaceEmitter::create();
    emitter->setDynEmissionRate(emitterKindsFixed(50.f));
    emitter->setAutoDirection(true);
    emitter->setLocalPosition(Vec3(5, 0, 0));
    EmitterKindsTechnique t(emitter);
    std::srand(3);
    // Rate 50 over one second asks for 50 particles, well under the quota of 500, so the quota
    // does not cut the count.
    t.technique->forceUpdate(1.f);
    const std::vector<PUParticle3D*> born = t.live();
    ASSERT_EQ(born.size(), 50u);
    for (const PUParticle3D* p : born) {
        // Measured from the birth position, which the update does not carry along with the moving
        // particle. The emitter's own offset is removed first, which leaves the default radius of
        // 10.
        const Vec3 offset = p->originalPosition - Vec3(5, 0, 0);
        EXPECT_NEAR(offset.length(), 10.f, 1e-4f);
        Vec3 outward = offset;
        outward.normalize();
        // For two unit vectors a dot product of 1 means the same direction.
        EXPECT_NEAR(p->originalDirection.dot(outward), 1.f, 1e-5f) << "outward with auto direction";
    }
    EXPECT_EQ(PUEmitterManager::getInstance()->createEmitter("SphereSurface")->getEmitterType(), "")
        << "the translator sets the type word";
}

TEST(PUPositionEmitterTest, SequentialWalkRestartsAndRandomReachesTheLast) {
    AutoreleasePool pool("positions");
    PUPositionEmitter* emitter = PUPositionEmitter::create();
    emitter->setDynEmissionRate(emitterKindsFixed(100.f));
    emitter->setRandomized(false);
    emitter->addPosition(Vec3(1, 0, 0));
    emitter->addPosition(Vec3(2, 0, 0));
    emitter->addPosition(Vec3(3, 0, 0));
    EmitterKindsTechnique t(emitter);
    t.technique->setScale(2.f);
    // Rate 100 over 0.1 s asks for about 10 particles in this update alone, yet the walk ends
    // after three positions and the second update adds none. With scale 2 they are born at x = 2,
    // 4 and 6.
    t.technique->forceUpdate(0.1f);
    t.technique->forceUpdate(0.1f);
    std::vector<PUParticle3D*> born = t.live();
    ASSERT_EQ(born.size(), 3u) << "three positions, then nothing until a restart";
    for (size_t i = 0; i < born.size(); ++i) {
        EXPECT_EQ(born[i]->originalPosition, Vec3(2.f * static_cast<float>(i + 1), 0, 0)) << "scaled, in order";
    }
    // Starting again rewinds the walk to the first position. Three live particles afterwards, not
    // six, show that those of the first run are gone.
    t.top->startParticleSystem();
    t.technique->forceUpdate(0.1f);
    born = t.live();
    ASSERT_EQ(born.size(), 3u);
    EXPECT_EQ(born[0]->originalPosition.x, 2.f);

    // Random: every index comes out, the last one too.
    PUPositionEmitter* random = PUPositionEmitter::create();
    random->addPosition(Vec3(0, 0, 0));
    random->addPosition(Vec3(0, 1, 0));
    std::srand(5);
    int last = 0;
    for (int i = 0; i < 400; ++i) {
        PUParticle3D particle;
        // Called directly on an emitter that belongs to no technique, so the position arrives
        // without a system's offset or scale.
        random->initParticlePosition(&particle);
        if (particle.position.y == 1.f) ++last;
    }
    // With two positions about 200 of 400 draws should take the second one. The standard deviation
    // is 10, so the limits lie six deviations away on either side.
    EXPECT_GT(last, 140);
    EXPECT_LT(last, 260);

    PUPositionEmitter* empty = PUPositionEmitter::create();
    EXPECT_EQ(empty->requestedParticleCount(1.f), 0u);
}

// Two techniques: the master's emitters A and B, the slave's emitter following A.
const char* const kEmitterKindsSlaveScript =
    "system s\n{\n"
    " technique slaves\n {\n  visual_particle_quota 50\n"
    "  emitter Slave\n  {\n   master_technique_name masters\n   master_emitter_name A\n   velocity 1\n  }\n"
    "  behaviour Slave\n  {\n  }\n }\n"
    " technique masters\n {\n  visual_particle_quota 50\n"
    "  emitter Point A\n  {\n   emission_rate 10\n   angle 0\n   velocity 3\n   direction 1 0 0\n"
    "   position 1 2 3\n   time_to_live 0.25\n  }\n"
    "  emitter Point B\n  {\n   emission_rate 10\n   angle 0\n   position 9 9 9\n  }\n }\n}\n";

TEST(PUSlaveEmitterTest, OneSlaveParticlePerMasterParticleOfTheNamedEmitter) {
    TranslatedSystem s(kEmitterKindsSlaveScript);
    // Techniques are indexed in script order, so the slaves come first although they depend on the
    // masters.
    PUParticleSystem3D* slaves = s.technique(0);
    PUParticleSystem3D* masters = s.technique(1);
    ASSERT_NE(slaves, nullptr);
    ASSERT_NE(masters, nullptr);
    auto* slaveEmitter = dynamic_cast<PUSlaveEmitter*>(slaves->getEmitters().at(0));
    ASSERT_NE(slaveEmitter, nullptr);
    EXPECT_EQ(slaveEmitter->getMasterEmitterName(), "A");
    s.system->startParticleSystem();
    EXPECT_FALSE(slaveEmitter->isEnabled()) << "it never emits by itself";
    // The slaves are updated before the masters, so the slave particle counted below appears
    // during the masters' update, as its master is emitted. Each master emitter gives 10 * 0.1 = 1
    // particle, and the name A lets only one of the two through.
    slaves->update(0.1f);
    masters->update(0.1f);
    ASSERT_EQ(masters->getAliveParticleCount(), 2) << "one from each master emitter";
    ASSERT_EQ(slaves->getAliveParticleCount(), 1) << "only A's particle has a slave";
    auto* slave = static_cast<PUParticle3D*>(slaves->getParticlePool().getActiveDataList().front());
    EXPECT_EQ(slave->originalPosition, Vec3(1, 2, 3));
    // The master's unit direction (1, 0, 0) at velocity 3 gives (3, 0, 0), which the slave's own
    // velocity of 1 leaves as it is.
    EXPECT_EQ(slave->direction, Vec3(3, 0, 0)) << "the master's speed, times velocity 1";
    ASSERT_EQ(slave->behaviours.size(), 1);
    auto* follower = dynamic_cast<PUSlaveBehaviour*>(slave->behaviours.at(0));
    ASSERT_NE(follower, nullptr);
    // The emitter and the behaviour on the slave particle each keep a plain pointer to the same
    // master particle. Both have to be cleared when the master goes away, which the rest of the
    // test checks.
    EXPECT_EQ(follower->masterParticle, slaveEmitter->getMasterParticle());
    EXPECT_NE(follower->masterParticle, nullptr);

    // The master technique stops and halts: no slave reads its particles afterwards.
    masters->stopParticleSystem();
    // The steps of 1 s far exceed A's lifetime of 0.25 s, so the remaining particles expire and
    // the technique runs empty.
    for (int i = 0; i < 5; ++i) masters->update(1.f);
    EXPECT_EQ(masters->getAliveParticleCount(), 0);
    EXPECT_EQ(follower->masterParticle, nullptr);
    EXPECT_EQ(slaveEmitter->getMasterParticle(), nullptr);
}

TEST(PUSlaveEmitterTest, WithoutAParentSystemItNeverEmits) {
    AutoreleasePool pool("orphan");
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    PUSlaveEmitter* emitter = PUSlaveEmitter::create();
    emitter->setMasterTechniqueName("masters");
    technique->addEmitter(emitter);
    // The technique has no parent through which a sibling called "masters" could be found.
    // Starting it must cope with that and leave the emitter disabled.
    technique->startParticleSystem();
    technique->update(0.5f);
    EXPECT_FALSE(emitter->isEnabled());
    EXPECT_EQ(technique->getAliveParticleCount(), 0);
}

TEST(PUSlaveEmitterTest, ADestroyedMasterIsForgotten) {
    AutoreleasePool pool("destroyed master");
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* slaves = PUParticleSystem3D::create();
    top->addChild(slaves);
    PUParticleSystem3D* masters = nullptr;
    {
        // The top system holds the only reference to the master technique.
        AutoreleasePool inner("master technique");
        // Only the pointer outlives this block. When the inner pool drains at the closing brace,
        // the child list of the top system is what keeps the technique alive.
        masters = PUParticleSystem3D::create();
        masters->setName("masters");
        top->addChild(masters);
        PUEmitter* point = PUEmitterManager::getInstance()->createEmitter("Point");
        point->setDynEmissionRate(emitterKindsFixed(10.f));
        masters->addEmitter(point);
    }
    PUSlaveEmitter* emitter = PUSlaveEmitter::create();
    emitter->setMasterTechniqueName("masters");
    slaves->addEmitter(emitter);
    slaves->addBehaviourTemplate(PUSlaveBehaviour::create());
    // Set by hand because this behaviour is made in code and does not pass through the script
    // translator.
    slaves->getBehaviourTemplates().at(0)->setBehaviourType("Slave");
    // Started only once both techniques are children and have their emitters, so that the slave
    // emitter can find its master by name.
    top->startParticleSystem();
    slaves->update(0.1f);
    masters->update(0.1f);
    ASSERT_EQ(slaves->getAliveParticleCount(), 1);
    auto* slave = static_cast<PUParticle3D*>(slaves->getParticlePool().getActiveDataList().front());
    auto* follower = static_cast<PUSlaveBehaviour*>(slave->behaviours.at(0));
    ASSERT_NE(follower->masterParticle, nullptr);
    top->removeChild(masters);  // the last reference: the master technique is destroyed
    // The pointer is cleared by the destruction itself, before any further update runs. The
    // variable masters dangles from here on and must not be used.
    EXPECT_EQ(follower->masterParticle, nullptr);
    slaves->update(0.1f);  // would read freed memory if the master were kept
    // Losing its master does not end the slave particle.
    EXPECT_EQ(slaves->getAliveParticleCount(), 1);
}

} // namespace
} // namespace testing
} // namespace tessera
