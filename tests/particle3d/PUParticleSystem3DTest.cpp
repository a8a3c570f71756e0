// The scripted system's structure: defaults, components, copies and clones of whole
// trees, the live count over the pools, and start, stop, pause and resume down the tree.

#include <gtest/gtest.h>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUObserverManager.h"
#include "tessera/particle3d/TSPUPointEmitter.h"

namespace tessera {
namespace testing {
namespace {

// Checks the structure of a scripted system: default values, component lists, clone and
// copyAttributesTo, and how run states spread through a tree. Small systems are built by hand,
// while the tree tests load flame.pu, whose top level has the two child techniques fire and smoke.
// The tests call update on a technique directly with a fixed step, which makes the live counts
// predictable from the emission rate. Starting comes before updating, because the start sets the
// state and links the techniques to their parent.
TEST(PUParticleSystem3DTest, DefaultsAndComponentLists) {
    AutoreleasePool pool("defaults");
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    EXPECT_EQ(system->getParticleQuota(), 500u);
    EXPECT_EQ(system->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(system->getEmittedSystemQuota(), 10u);
    EXPECT_EQ(system->getDefaultWidth(), 50.f);
    EXPECT_EQ(system->getDefaultHeight(), 50.f);
    EXPECT_EQ(system->getDefaultDepth(), 50.f);
    EXPECT_EQ(system->getMaxVelocity(), 9999.f);
    EXPECT_FALSE(system->isMaxVelocitySet());
    EXPECT_EQ(system->getParticleSystemScaleVelocity(), 1.f);
    EXPECT_EQ(system->getState(), ParticleSystemState::STOPPED);
    EXPECT_FALSE(system->isMarkedForEmission());
    system->setMaxVelocity(0.f);
    EXPECT_TRUE(system->isMaxVelocitySet());

    RecordingListener listener;
    system->addListener(&listener);
    system->addListener(&listener);
    RecordingListener absent;
    system->removeListener(&absent);
    system->removeListener(&listener);

    LogCapture log;
    system->addObserver(nullptr);
    EXPECT_TRUE(log.contains("a null observer is refused"));
    EXPECT_EQ(system->getObservers().size(), 0);
    PUObserver* observer = PUObserverManager::getInstance()->createObserver("OnQuota");
    system->addObserver(observer);
    system->addObserver(observer);
    EXPECT_EQ(system->getObservers().size(), 1);
    EXPECT_EQ(observer->getParticleSystem(), system);

    PUPointEmitter* a = PUPointEmitter::create();
    a->setName("a");
    system->addEmitter(a);
    system->addEmitter(a);
    system->addEmitter(nullptr);
    EXPECT_EQ(system->getEmitters().size(), 1);
    EXPECT_EQ(system->getEmitterByName("a"), a);
    EXPECT_EQ(system->getEmitterByName("b"), nullptr);
    RecordingAffector* affector = RecordingAffector::create();
    affector->setName("push");
    system->addAffector(affector);
    EXPECT_EQ(system->getAffectorByName("push"), affector);
    EXPECT_EQ(system->getObserverByName(""), observer);
}

// Counts handlers on the observers of a technique, recursively through copies.
TEST(PUParticleSystem3DTest, CloneCopiesWholeTrees) {
    AutoreleasePool pool("clone");
    PUParticleSystem3D* flame = PUParticleSystem3D::create(particle3dFixture("scripts/flame.pu"));
    ASSERT_NE(flame, nullptr);
    ASSERT_EQ(flame->getChildren().size(), 2);
    auto* fire = static_cast<PUParticleSystem3D*>(flame->getChildren().at(0));
    // The render is installed before cloning so that the copy has one to duplicate.
    // RecordingRender::clone creates a new object and fills it through copyAttributesTo.
    fire->setRender(RecordingRender::create());
    flame->startParticleSystem();
    fire->update(0.5f);
    // The source must hold live particles at this point, otherwise the count of 0 in its copy
    // would prove nothing.
    ASSERT_GT(fire->getAliveParticleCount(), 0);

    PUParticleSystem3D* copy = flame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "flame");
    EXPECT_EQ(copy->getState(), ParticleSystemState::RUNNING) << "the state value is copied";
    ASSERT_EQ(copy->getChildren().size(), 2);
    auto* fireCopy = static_cast<PUParticleSystem3D*>(copy->getChildren().at(0));
    EXPECT_NE(fireCopy, fire);
    EXPECT_EQ(fireCopy->getName(), "fire");
    EXPECT_EQ(fireCopy->getParticleQuota(), 20u);
    EXPECT_EQ(fireCopy->getEmittedEmitterQuota(), 5u);
    EXPECT_EQ(fireCopy->getEmittedSystemQuota(), 3u);
    EXPECT_EQ(fireCopy->getDefaultDepth(), 6.f);
    EXPECT_EQ(fireCopy->getMaxVelocity(), 50.f);
    EXPECT_EQ(fireCopy->getMaterialName(), "glow");
    EXPECT_EQ(fireCopy->getAliveParticleCount(), 0) << "particles are not copied";
    // The copied state says RUNNING, but preparation is not carried over with it, so state and
    // readiness have to be looked at separately on a clone.
    EXPECT_FALSE(fireCopy->isPrepared());
    ASSERT_NE(fireCopy->getRender(), nullptr);
    // The two renders are separate objects whose state blocks compare equal.
    EXPECT_NE(fireCopy->getRender(), fire->getRender());
    EXPECT_EQ(fireCopy->getRender()->getStateBlock(), fire->getRender()->getStateBlock());

    ASSERT_EQ(fireCopy->getEmitters().size(), 1);
    PUEmitter* jet = fire->getEmitters().at(0);
    PUEmitter* jetCopy = fireCopy->getEmitters().at(0);
    EXPECT_EQ(jetCopy->getName(), "jet");
    // The back pointer has to name the cloned technique. If it still named the source, the cloned
    // emitter would work on the wrong system.
    EXPECT_EQ(jetCopy->getParticleSystem(), fireCopy);
    // Different pointers with the same value of 10 mean that replacing or changing the rate on one
    // emitter leaves the other as it was.
    EXPECT_NE(jetCopy->getDynEmissionRate(), jet->getDynEmissionRate()) << "attributes are cloned";
    EXPECT_EQ(jetCopy->getDynEmissionRate()->getValue(), 10.f);
    EXPECT_EQ(jetCopy->getParticleColor(), Vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(jetCopy->getParticleDirection(), Vec3(0, 0, 1));

    ASSERT_EQ(fireCopy->getObservers().size(), 1);
    PUObserver* timerCopy = fireCopy->getObservers().at(0);
    EXPECT_EQ(timerCopy->getObserverType(), "OnTime");
    // Observers follow the same rule as emitters: the copy belongs to the cloned technique, and
    // its handlers come along in their order.
    EXPECT_EQ(timerCopy->getParticleSystem(), fireCopy);
    EXPECT_EQ(timerCopy->getObserverInterval(), 0.5f);
    ASSERT_EQ(timerCopy->getNumEventHandlers(), 2);
    EXPECT_EQ(timerCopy->getEventHandlers().at(1)->getEventHandlerType(), "DoScale");
    EXPECT_EQ(static_cast<PUDoScaleEventHandler*>(timerCopy->getEventHandlers().at(1))->getScaleFraction(), 0.5f);
    EXPECT_EQ(fireCopy->getBehaviourTemplates().size(), 1);

    // A copy of the copy carries the same handlers again.
    PUParticleSystem3D* again = copy->clone();
    auto* fireAgain = static_cast<PUParticleSystem3D*>(again->getChildren().at(0));
    // The number of handlers stays at 2 in the second generation, so copying neither loses them
    // nor adds them twice.
    EXPECT_EQ(fireAgain->getObservers().at(0)->getNumEventHandlers(), 2);
    flame->stopParticleSystem();
}

TEST(PUParticleSystem3DTest, CopyAttributesToEmptiesAndRefillsTheTarget) {
    AutoreleasePool pool("copy");
    PUParticleSystem3D* source = PUParticleSystem3D::create();
    source->setParticleQuota(4);
    PUPointEmitter* emitter = PUPointEmitter::create();
    emitter->setEmitterType("Point");
    source->addEmitter(emitter);

    PUParticleSystem3D* target = PUParticleSystem3D::create();
    // The quotas differ, 6 here and 4 in the source, so the later checks can tell which of them is
    // in force.
    target->setParticleQuota(6);
    target->addEmitter(PUPointEmitter::create());
    target->startParticleSystem();
    // Live particles are needed in the target before the copy, to show that it clears them out.
    target->update(1.f);
    EXPECT_GT(target->getAliveParticleCount(), 0);
    // The listener is added after the first emission, so its count starts at 0 and could only rise
    // through the emission that follows the copy.
    RecordingListener listener;
    target->addListener(&listener);

    source->copyAttributesTo(target);
    EXPECT_EQ(target->getAliveParticleCount(), 0);
    // Both lists are empty, so the old particles were not just moved back to the inactive list for
    // reuse.
    EXPECT_EQ(target->getParticlePool().getInactiveDataList().size(), 0u) << "its particles are deleted";
    // One emitter and not two: the target's own emitter is replaced and the source's is not
    // appended to it.
    EXPECT_EQ(target->getEmitters().size(), 1);
    EXPECT_EQ(target->getParticleQuota(), 4u);
    // The target was running, but it takes over the state of the source, which was never started.
    // It therefore needs a new start before it can emit.
    EXPECT_EQ(target->getState(), ParticleSystemState::STOPPED);
    // The emptied pools fill again: the copy still emits.
    target->startParticleSystem();
    target->update(1.f);
    EXPECT_GT(target->getAliveParticleCount(), 0);
    // Active and inactive particles together make up the whole pool, and their sum of 4 shows that
    // it was refilled to the copied quota and not to the old 6.
    EXPECT_EQ(target->getParticlePool().getActiveDataList().size() +
                  target->getParticlePool().getInactiveDataList().size(),
              4u);
    // The second run did emit, yet the listener heard nothing, so the copy also dropped the
    // listener that the target had before.
    EXPECT_EQ(listener.emitted(), 0) << "listeners are not copied";
    target->stopParticleSystem();
}

TEST(PUParticleSystem3DTest, StatesReachTheWholeTree) {
    AutoreleasePool pool("states");
    PUParticleSystem3D* flame = PUParticleSystem3D::create(particle3dFixture("scripts/flame.pu"));
    ASSERT_NE(flame, nullptr);
    auto* fire = static_cast<PUParticleSystem3D*>(flame->getChildren().at(0));
    auto* smoke = static_cast<PUParticleSystem3D*>(flame->getChildren().at(1));
    // Loading builds the child list but does not yet set the parent link. The start does that.
    EXPECT_EQ(fire->getParentParticleSystem(), nullptr);
    flame->startParticleSystem();
    EXPECT_EQ(fire->getParentParticleSystem(), flame);
    EXPECT_EQ(smoke->getState(), ParticleSystemState::RUNNING);
    // Running and enabled are independent: the start reaches a disabled technique too and does not
    // enable it.
    EXPECT_FALSE(smoke->isEnabled());
    fire->update(0.5f);
    // The fire emitter has a rate of 10 per second, so a step of 0.5 gives 10 * 0.5 = 5 particles.
    EXPECT_EQ(fire->getAliveParticleCount(), 5);
    EXPECT_EQ(fire->getParticleSystemScaleVelocity(), 2.f) << "taken from the parent at preparation";
    EXPECT_EQ(flame->getAliveParticleCount(), 0) << "the top level holds no particles of its own";

    flame->pauseParticleSystem();
    EXPECT_EQ(fire->getState(), ParticleSystemState::PAUSED);
    flame->resumeParticleSystem();
    EXPECT_EQ(fire->getState(), ParticleSystemState::RUNNING);

    // A start of a running system returns every particle and begins again.
    flame->startParticleSystem();
    // The five particles from before are gone at once, without an update in between. The next step
    // of 0.2 then gives 10 * 0.2 = 2, so no remainder is carried over either.
    EXPECT_EQ(fire->getAliveParticleCount(), 0);
    fire->update(0.2f);
    EXPECT_EQ(fire->getAliveParticleCount(), 2);

    flame->stopParticleSystem();
    EXPECT_EQ(fire->getState(), ParticleSystemState::STOPPED);
    EXPECT_EQ(smoke->getState(), ParticleSystemState::STOPPED);
    fire->update(0.1f);
    // A running technique would have emitted 10 * 0.1 = 1 more in this step. The unchanged count
    // shows that stopping ends emission without removing what is alive.
    EXPECT_EQ(fire->getAliveParticleCount(), 2) << "particles live on after a stop";
}

TEST(PUParticleSystem3DTest, ParticleRecord) {
    PUParticle3D particle;
    EXPECT_EQ(particle.timeToLive, 10.f);
    EXPECT_EQ(particle.radius, 0.87f);
    EXPECT_EQ(particle.rotationAxis, Vec3(0, 0, 1));
    EXPECT_TRUE(particle.textureAnimationDirectionUp);
    // The length of this vector is 5, so the speed without a scaled length is 2 * 5 = 10.
    particle.direction = Vec3(3, 4, 0);
    particle.originalVelocity = 2.f;
    EXPECT_EQ(particle.calculateVelocity(), 10.f) << "no scaled length: velocity times the length";
    // Once a scaled length is set, the speed depends on the ratio of the current length to it: 2 *
    // 5 / 10 = 1.
    particle.originalScaledDirectionLength = 10.f;
    EXPECT_EQ(particle.calculateVelocity(), 1.f);
    // The radius is updated with the dimensions, and the expected 2 is half the new width of 4.
    particle.setOwnDimensions(4, 0, 2);
    EXPECT_TRUE(particle.ownDimensions);
    EXPECT_EQ(particle.width, 4.f);
    EXPECT_EQ(particle.height, 1.f) << "0 keeps the dimension";
    EXPECT_EQ(particle.radius, 2.f);
    particle.totalTimeToLive = 4.f;
    particle.timeToLive = 1.f;
    // The fraction is the part of life already used, (4 - 1) / 4 = 0.75. The elapsed time passed
    // in does not enter into it, so both lifetimes must be set before this call.
    particle.processBehaviours(0.1f);
    EXPECT_EQ(particle.timeFraction, 0.75f);
}

} // namespace
} // namespace testing
} // namespace tessera
