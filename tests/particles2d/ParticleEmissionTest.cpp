// The emitter's life from frame to frame: the emission clock, births, ageing and
// removal, the two motion modes, stopping, resetting, self-removal and scheduling.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ParticleTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {
namespace {

// Steps emitters by calling update with fixed times, with no scene, window or real clock, so
// births and ages can be worked out exactly. Only the last test lets a scheduler make the calls.
class ParticleEmissionTest : public ::testing::Test {
protected:
    // A plain emitter of `total` particles that emits only when asked.
    ParticleSystem* emitter(int total) {
        // The plain configuration comes first because it would overwrite the rate. It gives
        // particles a life of 10 s, which the later tests count down from, and no limit on the
        // emitter's duration.
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(total);
        particlePlainConfig(system);
        system->setEmissionRate(0);
        return system;
    }

    // Holds the objects the create functions return, so emitters stay valid for the whole test
    // body, even after leaving a parent, and go when the fixture does.
    AutoreleasePool _pool{"particle emission"};
};

TEST_F(ParticleEmissionTest, ClockBirthsWholeParticlesAndKeepsTheRest) {
    ParticleSystem* system = emitter(100);
    system->setEmissionRate(10);
    // At 10 per second a birth costs 0.1 s. A step of 0.25 s pays for two and leaves 0.05 s in the
    // counter. The next 0.06 s brings it to 0.11 s, enough for the third.
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_NEAR(system->getEmitCounter(), 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.25f);
    system->update(0.06f);
    EXPECT_EQ(system->getParticleCount(), 3);
}

TEST_F(ParticleEmissionTest, FullEmitterOwesNothingAndResumesWithoutABurst) {
    ParticleSystem* system = emitter(5);
    // Newborn particles age in the update that births them. A life of 0.6 s leaves them 0.1 s
    // after the first step of 0.5 s, so all five are still there when the emitter is full.
    system->setLife(0.6f);
    system->setEmissionRate(10);
    system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 5);
    EXPECT_TRUE(system->isFull());
    EXPECT_NEAR(system->getEmitCounter(), 0, 1e-6f);
    // Full for three seconds, then all of them die.
    system->update(3.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
    // Three seconds would pay for 30 births. A full emitter must not save that time up, or the
    // next step would refill it at once instead of birthing the single particle that 0.1 s pays
    // for.
    EXPECT_NEAR(system->getEmitCounter(), 0, 1e-6f);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 1);
}

TEST_F(ParticleEmissionTest, DurationStopsTheEmitter) {
    ParticleSystem* system = emitter(700);
    system->setDuration(0.1f);
    system->setEmissionRate(7000);
    int updates = 0;
    // The limit of 100 ends the loop even if the emitter never stops, so a failure shows as a
    // wrong count and not as a hang.
    while (system->isActive() && updates < 100) {
        system->update(1.0f / 60);
        ++updates;
    }
    // Six steps of 1/60 s add up to about 0.1 s but not past it, so it is the seventh that stops
    // the emitter. The clock is then set to the duration itself, not left near 0.117 s.
    EXPECT_EQ(updates, 7);
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.1f);
    EXPECT_EQ(system->getEmitCounter(), 0.f);
    const int born = system->getParticleCount();
    EXPECT_GT(born, 600);
    system->update(1.0f / 60);
    EXPECT_EQ(system->getParticleCount(), born) << "no births once stopped";

    ParticleSystem* forever = emitter(10);
    forever->setEmissionRate(1);
    // The emitter runs for 20,000 s in all, far beyond any particle's life, and must remain active
    // because no duration was set.
    for (int i = 0; i < 20; ++i) forever->update(1000);
    EXPECT_TRUE(forever->isActive());
}

// A rate of 0, infinity or NaN (a life of 0, a list without keys) births nothing.
TEST_F(ParticleEmissionTest, RatesThatAreNotFiniteBirthNothing) {
    struct Case {
        int total;
        float life;
        float rate;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A birth costs 1 / rate seconds. That is 0 for an infinite rate, so a clock paying for births
    // one by one would never run out, and NaN fails every ordered comparison. The last case has an
    // ordinary rate but no room.
    for (const Case& c : {Case{10, 0, 10.f / 0.f}, Case{0, 0, nan}, Case{10, 1, inf}, Case{10, 1, nan},
                          Case{10, 1, -inf}, Case{0, 1, 10}}) {
        SCOPED_TRACE(::testing::Message() << "total " << c.total << ", rate " << c.rate);
        ParticleSystem* system = emitter(c.total);
        system->setLife(c.life);
        system->setEmissionRate(c.rate);
        // Several steps, because a counter spoiled by the first one could still do harm in a later
        // one.
        for (int i = 0; i < 3; ++i) system->update(0.5f);
        EXPECT_EQ(system->getParticleCount(), 0);
    }
}

// Scripts reach addParticles: it never writes past the room left.
TEST_F(ParticleEmissionTest, AddParticlesClampsToTheRoomLeft) {
    ParticleSystem* system = emitter(5);
    // A negative count must be ignored, not subtracted from the number of live particles.
    system->addParticles(-3);
    EXPECT_EQ(system->getParticleCount(), 0);
    system->addParticles(3);
    // Only 2 places are left after the first 3, so 98 of the 100 are dropped and the count ends at
    // 5.
    system->addParticles(100);
    EXPECT_EQ(system->getParticleCount(), 5);
    system->addParticles(1);
    EXPECT_EQ(system->getParticleCount(), 5);
    // A larger total without larger arrays (the plain emitter does not reallocate).
    system->setTotalParticles(50);
    // The room is set by the arrays, which still hold 5, and not by the claimed total of 50.
    // Trusting the total would write past their end, both here and through the emission clock
    // below.
    system->addParticles(10);
    EXPECT_EQ(system->getParticleCount(), 5);
    system->setEmissionRate(1000);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 5);
}

TEST_F(ParticleEmissionTest, DeadParticlesAreReplacedByLiveOnes) {
    ParticleSystem* system = emitter(10);
    system->setLife(1);
    system->addParticles(3);
    system->update(0.5f);
    system->addParticles(2);
    // The first three had 0.5 s left and die. The two born later have 1 - 0.6 = 0.4 s left and
    // must move from slots 3 and 4 down to 0 and 1, since live particles fill the front of the
    // arrays.
    system->update(0.6f);
    ASSERT_EQ(system->getParticleCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(system->getParticleData().timeToLive[i], 0.4f, 1e-5f);

    // A drawn life below zero: born with none, gone in the same update.
    system->setLife(-1);
    system->setEmissionRate(10);
    // The clock pays for three births, which die within this update. The step is shorter than the
    // 0.4 s the two older particles have left, so they are the ones still counted.
    system->update(0.35f);
    EXPECT_EQ(system->getParticleCount(), 2);
}

TEST_F(ParticleEmissionTest, GravityMotionAndTheFlip) {
    struct Case {
        bool flipped;
        Vec2 expected;
    };
    // Half a second of gravity turns the velocity (10, 0) into (10, -5), and the move then uses
    // the new velocity: (10, -5) * 0.5 = (5, -2.5). The flip reverses the move on both axes but
    // not the stored velocity.
    for (const Case& c : {Case{false, Vec2(5, -2.5f)}, Case{true, Vec2(-5, 2.5f)}}) {
        ParticleSystem* system = emitter(1);
        system->setSpeed(10);
        system->setGravity(Vec2(0, -10));
        // On the origin a particle feels neither of these; gravity still acts.
        system->setRadialAccel(100);
        system->setTangentialAccel(100);
        if (c.flipped) {
            // The flip is set through a dictionary. Loading one configures the emitter anew, so
            // the list repeats the values set above, and the rate and position have to be set
            // again afterwards.
            ValueMap list{{"maxParticles", Value(1)}, {"emitterType", Value(0)}, {"yCoordFlipped", Value(-1)},
                          {"speed", Value(10)}, {"gravityy", Value(-10)}, {"radialAcceleration", Value(100)},
                          {"tangentialAcceleration", Value(100)}, {"particleLifespan", Value(10)},
                          {"startParticleSize", Value(10)}};
            ASSERT_TRUE(system->initWithDictionary(list));
            ASSERT_EQ(system->getYCoordFlipped(), -1);
            system->setEmissionRate(0);
            system->setPosition(Vec2::ZERO);
        }
        system->addParticles(1);
        system->update(0.5f);
        const ParticleData& p = system->getParticleData();
        EXPECT_FLOAT_EQ(p.gravity.dirX[0], 10);
        EXPECT_FLOAT_EQ(p.gravity.dirY[0], -5);
        EXPECT_FLOAT_EQ(p.posx[0], c.expected.x);
        EXPECT_FLOAT_EQ(p.posy[0], c.expected.y);
    }
}

TEST_F(ParticleEmissionTest, RadialAndTangentialAccelerationAwayFromTheOrigin) {
    // A fixed seed makes the drawn position the same on each run with the same library. The
    // expected values below use only its sign.
    std::srand(1);
    ParticleSystem* system = emitter(1);
    system->setPosVar(Vec2(3, 0));  // the one draw sets x in [-3, 3)
    system->setRadialAccel(4);
    system->setTangentialAccel(2);
    system->addParticles(1);
    const float x = system->getParticleData().posx[0];
    ASSERT_NE(x, 0.f);
    // The radial direction is normalised, so the distance from the origin does not matter. For x >
    // 0 it is (1, 0) and its quarter turn (0, 1), so one second from rest gives the velocity (4,
    // 2); for x < 0 both signs change.
    const float unit = x > 0 ? 1.f : -1.f;
    system->update(1);
    // Radial along x, tangential along y (a quarter turn of the radial direction).
    EXPECT_FLOAT_EQ(system->getParticleData().gravity.dirX[0], 4 * unit);
    EXPECT_FLOAT_EQ(system->getParticleData().gravity.dirY[0], 2 * unit);
}

TEST_F(ParticleEmissionTest, RadiusModeCirclesTheOriginAndFlipsOnlyY) {
    for (int flip : {1, -1}) {
        ParticleSystem* system = emitter(2);
        ValueMap list{{"maxParticles", Value(2)}, {"emitterType", Value(1)}, {"angle", Value(90)},
                      {"maxRadius", Value(10)}, {"minRadius", Value(-1)}, {"particleLifespan", Value(10)}};
        // The key is left out for the upright case, so that pass also covers the default when a
        // dictionary has no flip.
        if (flip < 0) list["yCoordFlipped"] = Value(-1);
        ASSERT_TRUE(system->initWithDictionary(list));
        system->setEmissionRate(0);
        system->addParticles(1);
        system->update(0.25f);
        const ParticleData& p = system->getParticleData();
        // The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance on x.
        // The sine is 1, so y is the whole radius of 10, negative unless flipped.
        EXPECT_NEAR(p.posx[0], 0, 1e-5f);
        EXPECT_FLOAT_EQ(p.posy[0], -10.f * static_cast<float>(flip));
        for (int i = 0; i < 4; ++i) system->update(1);
        EXPECT_FLOAT_EQ(p.radial.radius[0], 10) << "end radius -1 keeps the radius";

        // Applies to particles born from now on. The radius goes from 10 to 20 over a life of 10
        // s, which is 1 per second, so the second particle is at 11 after one second.
        system->setEndRadius(20);
        system->addParticles(1);
        system->update(1);
        EXPECT_FLOAT_EQ(p.radial.radius[1], 11);
    }
}

TEST_F(ParticleEmissionTest, ColourSizeAndSpinChangeOverTheLife) {
    ParticleSystem* system = emitter(2);
    system->setLife(2);
    system->setStartColor(Color4F(1, 0, 0, 1));
    system->setEndColor(Color4F(0, 0, 1, 0));
    system->setStartSize(10);
    system->setEndSize(20);
    system->setEndSpin(90);
    system->addParticles(1);
    // One second is half the life of 2 s, so each value stands midway: red from 1 to 0.5, size
    // from 10 to 15, rotation from 0 to 45.
    system->update(1);
    const ParticleData& p = system->getParticleData();
    EXPECT_FLOAT_EQ(p.colorR[0], 0.5f);
    EXPECT_FLOAT_EQ(p.colorB[0], 0.5f);
    EXPECT_FLOAT_EQ(p.colorA[0], 0.5f);
    EXPECT_FLOAT_EQ(p.size[0], 15);
    EXPECT_FLOAT_EQ(p.rotation[0], 45);

    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->addParticles(1);
    // The first particle had 1 s left and is still alive, so the new one sits in slot 1. Taken as
    // a real size, the marker would make it shrink by (10 + 1) / 2 = 5.5 per second.
    system->update(0.5f);
    EXPECT_FLOAT_EQ(p.size[1], 10) << "end size -1 keeps the size";
    EXPECT_FLOAT_EQ(p.deltaSize[1], 0);
}

TEST_F(ParticleEmissionTest, StopResetAndUpdateWithNoTime) {
    ParticleSystem* system = emitter(10);
    system->setDuration(3);
    system->setEmissionRate(10);
    system->update(0.3f);
    ASSERT_EQ(system->getParticleCount(), 3);

    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    // Stopping moves the clock from 0.3 s straight to the full duration and drops the time saved
    // for births.
    EXPECT_FLOAT_EQ(system->getElapsed(), 3);
    EXPECT_EQ(system->getEmitCounter(), 0.f);
    system->update(1);
    EXPECT_EQ(system->getParticleCount(), 3) << "stopped: no births, the live ones go on";
    // The particles have lived 0.3 s before the stop and 1 s after it: 10 - 1.3 = 8.7.
    EXPECT_NEAR(system->getParticleData().timeToLive[0], 8.7f, 1e-5f);

    // Without time: nothing ages, the clock stands.
    system->updateWithNoTime();
    EXPECT_NEAR(system->getParticleData().timeToLive[0], 8.7f, 1e-5f);
    EXPECT_FLOAT_EQ(system->getElapsed(), 3);

    // Reset: every live particle dies at the next update, and emission starts again at once.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 0.f);
    // Resetting only ends the lives; the particles are counted until an update removes them. The
    // next 0.2 s clears those three and births two, which age in the same step to 10 - 0.2 = 9.8.
    EXPECT_EQ(system->getParticleCount(), 3);
    system->update(0.2f);
    EXPECT_EQ(system->getParticleCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(system->getParticleData().timeToLive[i], 9.8f, 1e-5f);

    // Without time, particles whose life is already over still go.
    system->setEmissionRate(0);
    system->resetSystem();
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleEmissionTest, AutoRemovalWhenTheLastParticleOfAStoppedEmitterDies) {
    struct Case {
        const char* what;
        bool stopped;
        int born;
        bool removed;
    };
    // Removal hangs on a particle dying while the emitter is stopped. The second emitter is idle
    // at rate 0 but still active, so it stays. The third is stopped, but no particle of it ever
    // dies, so nothing triggers the removal.
    for (const Case& c : {Case{"stopped, last particle dies", true, 2, true},
                          Case{"still emitting", false, 2, false},
                          Case{"stopped with no particle", true, 0, false}}) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        ParticleSystem* system = emitter(2);
        system->setLife(1);
        system->setAutoRemoveOnFinish(true);
        parent->addChild(system);
        system->addParticles(c.born);
        if (c.stopped) system->stopSystem();
        // Twice the life, so all the particles die in this one update. The emitter may take itself
        // out of its parent during the call.
        system->update(2);
        EXPECT_EQ(system->getParent() == nullptr, c.removed);
        EXPECT_EQ(parent->getChildrenCount(), c.removed ? 0 : 1);
    }
    // Without a parent there is nothing to leave.
    ParticleSystem* orphan = emitter(2);
    orphan->setLife(1);
    orphan->setAutoRemoveOnFinish(true);
    orphan->addParticles(2);
    orphan->stopSystem();
    orphan->update(2);
    EXPECT_EQ(orphan->getParticleCount(), 0);
}

// Records the emitter's particle count when the scheduler calls it.
struct ParticleCountProbe : Ref {
    // Keeps a bare pointer to the emitter, which must outlive the probe's last scheduled call.
    explicit ParticleCountProbe(ParticleSystem* s) : system(s) {}
    void update(float) { seen.push_back(system->getParticleCount()); }
    ParticleSystem* system;
    std::vector<int> seen;
};

TEST_F(ParticleEmissionTest, UpdateRunsAtPriorityOneWhileInTheScene) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* scene = Node::create();
    ParticleSystem* system = emitter(100);
    system->setEmissionRate(10);
    scene->addChild(system);
    ParticleCountProbe before(system);
    ParticleCountProbe after(system);
    // The emitter updates at priority 1, and lower numbers run first. The probes at 0 and 2
    // therefore see its count just before and just after its own step. The last argument leaves
    // them unpaused.
    scheduler->scheduleUpdate(&before, 0, false);
    scheduler->scheduleUpdate(&after, 2, false);

    scheduler->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 0) << "off the running scene nothing happens";

    // Called by hand in place of a director running the scene. Entering is what lets the emitter's
    // scheduled update go ahead, and half a second at 10 per second then gives 5 particles.
    scene->onEnter();
    scheduler->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 5);
    EXPECT_EQ(before.seen.back(), 0) << "priority 0 runs first";
    EXPECT_EQ(after.seen.back(), 5) << "priority 2 runs after";

    scene->onExit();
    scheduler->update(0.5f);
    // Leaving the scene holds the emitter still: the scheduler runs for another 0.5 s, but there
    // are no births.
    EXPECT_EQ(system->getParticleCount(), 5);
    // The probes live on the stack, so the scheduler must forget them before the test returns or
    // it would call destroyed objects.
    scheduler->unscheduleUpdate(&before);
    scheduler->unscheduleUpdate(&after);
}

} // namespace
} // namespace testing
} // namespace tessera
