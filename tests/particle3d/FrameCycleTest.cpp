// One frame of a scripted technique: pools filled once, emission spread over the frame,
// expiry, motion, the observers' view of the event flags, the velocity limit, the
// listener contract and a stopped system draining, then halting.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUPointEmitter.h"

namespace tessera {
namespace testing {
namespace {

// Sees every particle the technique hands to observers, with its flags at that time.
class WatchingObserver : public PUObserver {
public:
    // The observer goes into the current autorelease pool, so one must be open; a Technique opens
    // one in its constructor.
    static WatchingObserver* create() {
        auto* observer = new WatchingObserver();
        observer->autorelease();
        return observer;
    }
    bool observe(PUParticle3D* particle, float) override {
        // The flags are copied now because the technique clears flags once the observers have run;
        // reading them through the pointer later could give another value.
        seen.push_back({particle, particle != nullptr ? particle->eventFlags : 0u});
        return false;
    }
    struct Seen {
        PUParticle3D* particle;
        uint32_t flags;
    };
    std::vector<Seen> seen;
};

// Makes a fresh attribute on each call, so no two emitter properties share one. The tests keep no
// pointer to it; it goes straight to a setter.
PUDynamicAttribute* fixedAttribute(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// A technique under a top-level system, one point emitter at the origin shooting along
// +x at `speed` with no spread.
struct Technique {
    // The technique joins the top-level system and gets its emitter, render and listener before
    // the start, which is made on the top-level system and reaches the technique as its child. The
    // render thus also records the halt that a start makes first.
    Technique(float rate, float timeToLive, float speed, unsigned int quota = 100) : pool("frame cycle") {
        top = PUParticleSystem3D::create();
        technique = PUParticleSystem3D::create();
        top->addChild(technique);
        technique->setParticleQuota(quota);
        emitter = PUPointEmitter::create();
        emitter->setName("point");
        emitter->setEmitterType("Point");
        emitter->setDynEmissionRate(fixedAttribute(rate));
        emitter->setDynTotalTimeToLive(fixedAttribute(timeToLive));
        emitter->setDynVelocity(fixedAttribute(speed));
        emitter->setDynAngle(fixedAttribute(0.f));
        emitter->setParticleDirection(Vec3(1, 0, 0));
        technique->addEmitter(emitter);
        render = RecordingRender::create();
        technique->setRender(render);
        technique->addListener(&listener);
        top->startParticleSystem();
    }
    // The listener is a member and is destroyed before the pool, which is declared first and so
    // goes last. Removing it here keeps the technique from holding a dangling pointer while the
    // pool lets the systems go.
    ~Technique() { technique->removeListener(&listener); }
    // Copies the active list, so the result is a snapshot that does not follow later updates. Its
    // pointers still reach the particles after that, because the technique's pool reuses
    // particles.
    std::vector<PUParticle3D*> live() {
        std::vector<PUParticle3D*> out;
        for (Particle3D* p : technique->getParticlePool().getActiveDataList()) out.push_back(static_cast<PUParticle3D*>(p));
        return out;
    }

    // Must stay the first member: it is opened before the constructor body creates its
    // autoreleased objects.
    AutoreleasePool pool;
    PUParticleSystem3D* top;
    PUParticleSystem3D* technique;
    PUPointEmitter* emitter;
    RecordingRender* render;
    RecordingListener listener;
};

TEST(PUFrameCycleTest, PoolsFillOnceAndEmissionSpreadsOverTheFrame) {
    // A rate of 40 over 0.1 s gives four particles, half of the quota of 8, spaced 0.1 / 4 = 0.025
    // s apart.
    Technique t(40.f, 10.f, 10.f, 8);
    EXPECT_EQ(t.technique->getState(), ParticleSystemState::RUNNING);
    EXPECT_EQ(t.technique->getParentParticleSystem(), t.top);
    t.technique->update(0.1f);
    EXPECT_TRUE(t.technique->isPoolPrepared());
    EXPECT_EQ(t.render->count("prepare"), 1);
    const std::vector<PUParticle3D*> born = t.live();
    ASSERT_EQ(born.size(), 4u);
    EXPECT_EQ(t.technique->getParticlePool().getInactiveDataList().size(), 4u) << "eight made up front";
    // Offsets 0, 0.025, 0.05 and 0.075 s along 10 units per second.
    for (size_t i = 0; i < born.size(); ++i) {
        EXPECT_NEAR(born[i]->position.x, 0.25f * i, 1e-5f) << i;
        EXPECT_EQ(born[i]->originalPosition, Vec3(0, 0, 0));
        // The direction carries the speed: the unit vector along x times 10.
        EXPECT_EQ(born[i]->direction, Vec3(10, 0, 0));
        EXPECT_EQ(born[i]->eventFlags, 0u) << "emitted lasts one pass";
        EXPECT_EQ(born[i]->parentEmitter, t.emitter);
    }
    EXPECT_EQ(t.listener.emitted(), 4);
    // These events were recorded at the moment of emission, so they show the position before the
    // offset and the flag that is already cleared on the particles above.
    for (const RecordingListener::Event& e : t.listener.events) {
        EXPECT_EQ(e.position, Vec3(0, 0, 0)) << "listeners hear of a particle before its offset";
        EXPECT_EQ(e.eventFlags, uint32_t(PUParticle3D::PEF_EMITTED));
    }
    EXPECT_EQ(t.technique->getAliveParticleCount(), 4);

    // The next frame moves them 1 unit; four more come, and the pool runs dry at eight.
    t.technique->update(0.1f);
    EXPECT_NEAR(born[0]->position.x, 1.f, 1e-5f);
    // The last of the four began at 0.75 and moves 10 × 0.1 = 1.
    EXPECT_NEAR(born[3]->position.x, 1.75f, 1e-5f);
    // Four more are due in this third frame, but no inactive particle is left, so the count stays
    // at 8.
    t.technique->update(0.1f);
    EXPECT_EQ(t.live().size(), 8u);
    EXPECT_EQ(t.technique->getParticlePool().getInactiveDataList().size(), 0u);

    // A restart returns every particle; the pools are not filled again.
    t.top->startParticleSystem();
    EXPECT_EQ(t.technique->getAliveParticleCount(), 0);
    t.technique->setParticleQuota(50);
    t.technique->update(0.1f);
    // Active and inactive particles are added up because the update has already put some to use.
    // The sum stays 8 although the quota is now 50.
    EXPECT_EQ(t.live().size() + t.technique->getParticlePool().getInactiveDataList().size(), 8u);
}

TEST(PUFrameCycleTest, ExpiryObserversAndFlags) {
    // A life shorter than the frame ends in the frame it began.
    Technique t(10.f, 0.05f, 10.f);
    WatchingObserver* observer = WatchingObserver::create();
    t.technique->addObserver(observer);
    RecordingAffector* affector = RecordingAffector::create();
    t.technique->addAffector(affector);
    t.technique->update(0.1f);
    EXPECT_EQ(t.live().size(), 0u);
    ASSERT_EQ(t.listener.events.size(), 2u);
    EXPECT_TRUE(t.listener.events[0].emitted);
    EXPECT_FALSE(t.listener.events[1].emitted);
    // The particle has left the active list but still exists, so its flags can be read below.
    PUParticle3D* particle = t.listener.events[1].particle;
    // Both bits are set because birth and expiry fall into the same frame.
    EXPECT_EQ(t.listener.events[1].eventFlags, uint32_t(PUParticle3D::PEF_EXPIRED | PUParticle3D::PEF_EMITTED));
    ASSERT_EQ(observer->seen.size(), 1u) << "observers still see the expiring particle";
    EXPECT_EQ(observer->seen[0].particle, particle);
    EXPECT_EQ(observer->seen[0].flags, uint32_t(PUParticle3D::PEF_EXPIRED | PUParticle3D::PEF_EMITTED));
    // Of the two bits only the emitted one is cleared; the expired one stays on the particle.
    EXPECT_EQ(particle->eventFlags, uint32_t(PUParticle3D::PEF_EXPIRED)) << "flags cleared after the observers";
    EXPECT_EQ(affector->count("emitted"), 1);
    EXPECT_EQ(affector->count("apply"), 0) << "an expiring particle is not processed";

    // A longer life: "emitted" is seen in the first frame only, and no move happens then.
    Technique u(10.f, 10.f, 10.f);
    WatchingObserver* watcher = WatchingObserver::create();
    u.technique->addObserver(watcher);
    u.technique->update(0.1f);
    ASSERT_EQ(u.live().size(), 1u);
    EXPECT_EQ(u.live()[0]->position, Vec3(0, 0, 0));
    // The first frame already takes its 0.1 s off the life of 10, though it does not move the
    // particle.
    EXPECT_NEAR(u.live()[0]->timeToLive, 9.9f, 1e-5f);
    u.technique->update(0.1f);
    // One sighting comes from the first frame and two from the second, the older particle ahead of
    // the new one.
    ASSERT_EQ(watcher->seen.size(), 3u);
    EXPECT_EQ(watcher->seen[0].flags, uint32_t(PUParticle3D::PEF_EMITTED));
    EXPECT_EQ(watcher->seen[1].flags, 0u) << "the first particle, one frame on";
    EXPECT_EQ(watcher->seen[2].flags, uint32_t(PUParticle3D::PEF_EMITTED)) << "the second, just born";
    EXPECT_NEAR(u.live()[0]->position.x, 1.f, 1e-5f);
}

TEST(PUFrameCycleTest, AffectorsRenderAndTheVelocityLimit) {
    // A rate of 20 over 0.1 s gives two particles in the first frame.
    Technique t(20.f, 10.f, 10.f);
    RecordingAffector* affector = RecordingAffector::create();
    affector->push = 1.f;
    t.technique->addAffector(affector);
    t.technique->setMaxVelocity(5.f);
    t.technique->update(0.1f);
    ASSERT_EQ(t.live().size(), 2u);
    // The "first" call came once for the frame, while "apply" came once for each of the two
    // particles.
    EXPECT_EQ(affector->count("first"), 1);
    EXPECT_EQ(affector->count("apply"), 2);
    EXPECT_EQ(t.render->count("update-first"), 1);
    EXPECT_EQ(t.render->count("update"), 1);
    const float before = t.live()[0]->position.x;  // pushed 1 by the affector
    EXPECT_NEAR(before, 1.f, 1e-5f);
    // Without the push, the movement left is the particle's own, 5 × 0.1 = 0.5. The first frame
    // could not show the limit, as this particle did not move by itself in it.
    affector->push = 0.f;
    t.technique->update(0.1f);
    EXPECT_NEAR(t.live()[0]->position.x - before, 0.5f, 1e-5f) << "10 units per second limited to 5";
    // The limit shortens the stored direction itself, not just the step taken.
    EXPECT_NEAR(t.live()[0]->direction.length(), 5.f, 1e-4f);

    affector->setEnabled(false);
    const int applied = affector->count("apply");
    // Live particles are still there in this frame, so an enabled affector would have raised the
    // count.
    t.technique->update(0.1f);
    EXPECT_EQ(affector->count("apply"), applied) << "a disabled affector is skipped";
}

TEST(PUFrameCycleTest, StoppedSystemDrainsThenHalts) {
    // The life of 0.25 drops by 0.1 a frame: 0.15 after the first update, 0.05 after the second,
    // used up in the third. The fourth update is the first to find no particles, and it halts the
    // technique.
    Technique t(10.f, 0.25f, 10.f);
    const int haltsAtStart = t.render->count("stopped");  // a start halts first
    EXPECT_EQ(haltsAtStart, 1);
    t.technique->update(0.1f);
    ASSERT_EQ(t.live().size(), 1u);
    // The stop is made on the top-level system and reaches the child. It ends emission at once,
    // but the render is not halted while a particle lives.
    t.top->stopParticleSystem();
    EXPECT_EQ(t.technique->getState(), ParticleSystemState::STOPPED);
    t.technique->update(0.1f);
    EXPECT_EQ(t.live().size(), 1u) << "no new particle after the stop; the old one lives on";
    EXPECT_EQ(t.render->count("stopped"), haltsAtStart);
    t.technique->update(0.1f);  // it expires
    EXPECT_EQ(t.technique->getAliveParticleCount(), 0);
    t.technique->update(0.1f);
    EXPECT_EQ(t.render->count("stopped"), haltsAtStart + 1) << "halted in the first frame without particles";
    EXPECT_EQ(t.render->count("unprepare"), 1);
    // The halt also undoes the preparation, on the technique as well as on its render.
    EXPECT_FALSE(t.technique->isPrepared());
}

TEST(PUFrameCycleTest, PauseResumeAndMarkedSystems) {
    Technique t(10.f, 10.f, 10.f);
    t.technique->update(0.1f);
    t.top->pauseParticleSystem();
    EXPECT_EQ(t.technique->getState(), ParticleSystemState::PAUSED);
    // Elapsed time is the gauge for whether an update ran: a blocked update must leave it exactly
    // as it was.
    const float elapsed = t.technique->getTimeElapsedSinceStart();
    t.technique->update(0.1f);
    EXPECT_EQ(t.technique->getTimeElapsedSinceStart(), elapsed);
    t.top->resumeParticleSystem();
    EXPECT_EQ(t.technique->getState(), ParticleSystemState::RUNNING);
    t.technique->setMarkedForEmission(true);
    t.technique->update(0.1f);
    EXPECT_EQ(t.technique->getTimeElapsedSinceStart(), elapsed) << "a marked system ignores its own update";
    // The mark is lifted before the system is disabled, so the last check has just one reason to
    // find the time unchanged.
    t.technique->setMarkedForEmission(false);
    t.technique->setEnabled(false);
    t.technique->update(0.1f);
    EXPECT_EQ(t.technique->getTimeElapsedSinceStart(), elapsed);
}

TEST(PUFrameCycleTest, TopLevelSystemPreparesWithoutPasses) {
    AutoreleasePool pool("no emitters");
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    top->setParticleQuota(3);
    top->startParticleSystem();
    // With no emitter and no technique, updates must still fill the pool with the quota of 3 and
    // count time: 0.5 + 0.5 = 1.
    top->update(0.5f);
    top->update(0.5f);
    EXPECT_EQ(top->getParticlePool().getInactiveDataList().size(), 3u);
    EXPECT_FLOAT_EQ(top->getTimeElapsedSinceStart(), 1.f);
    top->stopParticleSystem();
}

TEST(PUFrameCycleTest, TechniqueStartedAloneMovesAboutItself) {
    AutoreleasePool pool("alone");
    PUParticleSystem3D* alone = PUParticleSystem3D::create();
    PUPointEmitter* emitter = PUPointEmitter::create();
    emitter->setDynAngle(fixedAttribute(0.f));
    emitter->setParticleDirection(Vec3(0, 1, 0));
    emitter->setDynVelocity(fixedAttribute(2.f));
    alone->addEmitter(emitter);
    alone->setKeepLocal(true);
    alone->setMarkedForEmission(false);
    // Without a parent, the system's own position is the origin of emission. The first particle
    // starts at (5, 0, 0), stays there in its first frame and rises 2 × 0.5 = 1 in the second.
    alone->setPosition3D(Vec3(5, 0, 0));
    alone->startParticleSystem();
    alone->update(0.5f);
    alone->update(0.5f);
    ASSERT_GT(alone->getAliveParticleCount(), 0);
    auto* first = static_cast<PUParticle3D*>(alone->getParticlePool().getActiveDataList().front());
    EXPECT_NEAR(first->position.x, 5.f, 1e-5f);
    EXPECT_NEAR(first->position.y, 1.f, 1e-5f);
    // The system is now marked and has no parent, a state the next call must cope with; no result
    // is compared.
    alone->setMarkedForEmission(true);
    alone->calulateRotationOffset();  // no parent: turns about its own position
    alone->stopParticleSystem();
}

TEST(PUFrameCycleTest, PoolsFillToTheCeiling) {
    // The ceiling is static and so shared by all systems in the process. The checks up to the
    // reset use EXPECT, not ASSERT, since an early return would skip the reset and cap the pools
    // of later tests.
    PUParticleSystem3D::setPoolCeiling(3);
    LogCapture log;
    {
        // The rate asks for 100 × 0.1 = 10 particles and the quota allows 10, so the ceiling alone
        // holds the count at 3.
        Technique t(100.f, 10.f, 1.f, 10);
        t.technique->setName("capped");
        t.technique->update(0.1f);
        EXPECT_EQ(t.technique->getAliveParticleCount(), 3);
    }
    PUParticleSystem3D::setPoolCeiling(PUParticleSystem3D::DEFAULT_POOL_CEILING);
    EXPECT_TRUE(log.contains("visual particle pool of \"capped\" filled to 3 particles, not the 10 asked"));
}

TEST(PUFrameCycleTest, TechniquesEmittingThemselvesStopNesting) {
    // The emitter emits the very technique it belongs to, so making the emitted copies would go on
    // without end if the depth were not limited.
    ScriptText script("system ring\n{\n technique loop\n {\n  emitted_technique_quota 2\n"
                      "  visual_particle_quota 2\n  emitter Point e\n  {\n   emits technique_particle loop\n  }\n }\n}\n");
    LogCapture log;
    AutoreleasePool pool("ring");
    PUParticleSystem3D* ring = PUParticleSystem3D::create(script.path());
    ASSERT_NE(ring, nullptr);
    auto* loop = static_cast<PUParticleSystem3D*>(ring->getChildren().at(0));
    ring->startParticleSystem();
    // A plain update does nothing on a system marked for emission, and this technique ends up
    // marked, so the frame is forced.
    loop->forceUpdate(0.1f);
    EXPECT_TRUE(loop->isMarkedForEmission()) << "it found itself as the technique to emit";
    // Copies in use and idle ones are counted together, and the sum must be the script's
    // emitted_technique_quota of 2.
    EXPECT_EQ(loop->getEmittedSystemParticlePool()["loop"].getInactiveDataList().size() +
                  loop->getEmittedSystemParticlePool()["loop"].getActiveDataList().size(),
              2u);
    EXPECT_TRUE(log.contains("emits techniques nested deeper than 4"));
    ring->stopParticleSystem();
}

} // namespace
} // namespace testing
} // namespace tessera
