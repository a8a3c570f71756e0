// Observers and their event handlers: sampling, the type filter, observe-until-event,
// the start value of enabled, copies, the quota, time and event-flag observers and the
// stop, freeze, scale and affector handlers; affectors' exclusions and specialisation.

#include <gtest/gtest.h>

#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUObserverManager.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "support/LogCapture.h"

namespace tessera {
namespace testing {
namespace {

// An observer whose condition is always true, counting tests and first-particle calls.
class AlwaysObserver : public PUObserver {
public:
    // The observer is handed out autoreleased, so the fixture's pool frees it unless something
    // else has retained it.
    static AlwaysObserver* create() {
        auto* observer = new AlwaysObserver();
        observer->autorelease();
        return observer;
    }
    // The answer is always yes, so the count shows how often the base class let the condition be
    // reached at all. That separates sampling and type filtering from the condition itself.
    bool observe(PUParticle3D*, float) override {
        ++tests;
        return true;
    }
    void firstParticleUpdate(PUParticle3D*, float) override { ++firsts; }
    int tests = 0;
    int firsts = 0;
};

// Ignores what it is given and counts the events that reach it, so a test can tell a satisfied
// condition from a handler that was really called.
class CountingHandler : public PUEventHandler {
public:
    static CountingHandler* create() {
        auto* handler = new CountingHandler();
        handler->autorelease();
        return handler;
    }
    void handle(PUParticleSystem3D*, PUParticle3D*, float) override { ++calls; }
    int calls = 0;
};

// The pool is open before a test body runs and closes after it has ended, so objects made by the
// create() calls stay valid for the whole test without being retained.
struct ObserverFixture : ::testing::Test {
    ObserverFixture() : pool("observers") {}
    AutoreleasePool pool;
};

// Four frames of 0.125 s make up the interval of 0.5 s. The first frame is tested straight away,
// then every fourth after it: 1, 5, 9. The step is exact in binary, so the sum reaches 0.5 without
// rounding and the frame numbers are certain. Every call passes the first-particle flag, which
// accounts for the ten hook calls.
TEST_F(ObserverFixture, IntervalSamplingGatesTheCondition) {
    AlwaysObserver* observer = AlwaysObserver::create();
    observer->setObserverInterval(0.5f);
    PUParticle3D particle;
    std::vector<int> tested;
    for (int frame = 1; frame <= 10; ++frame) {
        const int before = observer->tests;
        observer->preUpdate(0.125f);
        observer->observeParticle(&particle, 0.125f, true);
        if (observer->tests > before) tested.push_back(frame);
    }
    EXPECT_EQ(tested, (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(observer->firsts, 10) << "sampling does not gate the first-particle hook";
}

TEST_F(ObserverFixture, UntilEventTypeFilterAndHandlers) {
    AlwaysObserver* observer = AlwaysObserver::create();
    PUParticle3D particle;
    // handleObserve() is called directly, which tests the condition but does not run the
    // first-particle hook. Without a handler no event counts as delivered, so observing does not
    // stop and both calls reach the condition.
    observer->setObserveUntilEvent(true);
    observer->handleObserve(&particle, 0.1f);
    observer->handleObserve(&particle, 0.1f);
    EXPECT_FALSE(observer->getEventHandlersExecuted()) << "no handlers: never marked executed";
    EXPECT_EQ(observer->tests, 2);

    CountingHandler* handler = CountingHandler::create();
    observer->addEventHandler(handler);
    EXPECT_EQ(handler->getParentObserver(), observer);
    for (int i = 0; i < 3; ++i) observer->handleObserve(&particle, 0.1f);
    EXPECT_EQ(handler->calls, 1) << "once until the next start";
    // A start clears the executed mark, which lets one more event through. The total then runs 1,
    // 2, and, with the until-event rule off, 2 + 3 = 5.
    observer->onSystemStarted();
    observer->handleObserve(&particle, 0.1f);
    EXPECT_EQ(handler->calls, 2);
    observer->setObserveUntilEvent(false);
    for (int i = 0; i < 3; ++i) observer->handleObserve(&particle, 0.1f);
    EXPECT_EQ(handler->calls, 5) << "without it: once per satisfying particle";

    // The particle is visual by default, so asking for emitters excludes it. This is the only
    // observeParticle() call in the test, hence exactly one hook call.
    observer->setParticleTypeToObserve(PUParticle3D::PT_EMITTER);
    const int tests = observer->tests;
    observer->observeParticle(&particle, 0.1f, true);
    EXPECT_EQ(observer->tests, tests) << "a visual particle is filtered out";
    EXPECT_EQ(observer->firsts, 1) << "after the first-particle hook";

    observer->onSystemRescaled(Vec3(2, 2, 2));
    EXPECT_EQ(handler->getEventHandlerScale(), Vec3(2, 2, 2));
    // The capture has to exist before the null handler is offered, or the message would be missed.
    LogCapture log;
    observer->addEventHandler(nullptr);
    EXPECT_TRUE(log.contains("a null event handler is refused"));
}

// The first setEnabled() call fixes the value that a start goes back to; later calls change only
// the current state. An observer set to false and then true is therefore off again after a start,
// and the reverse order leaves it on.
TEST_F(ObserverFixture, TheFirstEnableIsWhatEveryStartRestores) {
    AlwaysObserver* quiet = AlwaysObserver::create();
    quiet->setEnabled(false);
    quiet->setEnabled(true);
    quiet->onSystemStarted();
    EXPECT_FALSE(quiet->isEnabled());
    AlwaysObserver* loud = AlwaysObserver::create();
    loud->setEnabled(true);
    loud->setEnabled(false);
    loud->onSystemStarted();
    EXPECT_TRUE(loud->isEnabled());
}

TEST_F(ObserverFixture, CopyAppendsHandlerCopies) {
    PUObserver* source = PUObserverManager::getInstance()->createObserver("OnEventFlag");
    static_cast<PUOnEventFlagObserver*>(source)->setEventFlag(4);
    source->setObserverType("OnEventFlag");
    source->setName("flags");
    PUEventHandler* scale = PUEventHandlerManager::getInstance()->createEventHandler("DoScale");
    scale->setEventHandlerType("DoScale");
    scale->setName("shrink");
    source->addEventHandler(scale);
    // The target gets a handler of its own before the copy, to show that copying adds to the list
    // and does not replace it.
    PUObserver* target = PUObserverManager::getInstance()->createObserver("OnEventFlag");
    PUEventHandler* existing = PUEventHandlerManager::getInstance()->createEventHandler("DoFreeze");
    existing->setEventHandlerType("DoFreeze");
    target->addEventHandler(existing);
    source->copyAttributesTo(target);
    EXPECT_EQ(target->getName(), "flags");
    EXPECT_EQ(static_cast<PUOnEventFlagObserver*>(target)->getEventFlag(), 4u);
    ASSERT_EQ(target->getNumEventHandlers(), 2);
    EXPECT_EQ(target->getEventHandlers().at(0), existing) << "handlers already there stay in front";
    EXPECT_EQ(target->getEventHandlers().at(1)->getName(), "shrink");
    EXPECT_EQ(target->getEventHandlers().at(1)->getEventHandlerType(), "DoScale");
    // The copied handler must point to its new observer. Left pointing at the source, it would
    // refer to an object it no longer belongs to.
    EXPECT_EQ(target->getEventHandlers().at(1)->getParentObserver(), target);
}

// The quota observer is about the technique, so it accepts a null particle. Each change of quota
// or pool is followed by postUpdate() before observe() is asked again; keep that order when adding
// cases.
TEST_F(ObserverFixture, QuotaTimeAndEventFlagConditions) {
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    technique->setParticleQuota(2);
    technique->setEmittedEmitterQuota(0);
    technique->setEmittedSystemQuota(0);
    auto* quota = static_cast<PUOnQuotaObserver*>(PUObserverManager::getInstance()->createObserver("OnQuota"));
    technique->addObserver(quota);
    quota->postUpdate(0.1f);
    EXPECT_FALSE(quota->observe(nullptr, 0.f));
    // Two live particles fill the visual quota of 2, and the emitter and system quotas are 0, so
    // all three count as reached. Raising the system quota to 1 with no system emitted breaks that
    // again.
    for (int i = 0; i < 2; ++i) technique->getParticlePool().addInactive(new PUParticle3D());
    technique->getParticlePool().activateOne();
    technique->getParticlePool().activateOne();
    quota->postUpdate(0.1f);
    EXPECT_TRUE(quota->observe(nullptr, 0.f)) << "all three quotas together";
    technique->setEmittedSystemQuota(1);
    quota->postUpdate(0.1f);
    EXPECT_FALSE(quota->observe(nullptr, 0.f));
    // Once a single type is chosen the other quotas no longer matter: the system quota of 1 is
    // still not reached, yet the condition holds.
    quota->setParticleTypeToObserve(PUParticle3D::PT_AFFECTOR);
    quota->postUpdate(0.1f);
    EXPECT_TRUE(quota->observe(nullptr, 0.f)) << "a quota of 0 fires every time";

    // Age is the total time to live minus the time left: 10 - 10 = 0 is not greater than 0, while
    // 10 - 9.9 = 0.1 is. The first checks use the defaults, greater than and 0. A null particle
    // has no age and so never satisfies this form.
    auto* time = static_cast<PUOnTimeObserver*>(PUObserverManager::getInstance()->createObserver("OnTime"));
    PUParticle3D aged;
    aged.totalTimeToLive = 10.f;
    aged.timeToLive = 10.f;
    EXPECT_FALSE(time->observe(&aged, 0.f)) << "greater than 0 needs some age";
    aged.timeToLive = 9.9f;
    EXPECT_TRUE(time->observe(&aged, 0.f));
    EXPECT_FALSE(time->observe(nullptr, 0.f));
    time->setCompare(PUOnTimeObserver::CO_EQUALS);
    time->setThreshold(0.f);
    EXPECT_FALSE(time->observe(&aged, 0.f));
    aged.timeToLive = 10.f;
    EXPECT_TRUE(time->observe(&aged, 0.f)) << "equals 0 only at exactly 0";
    time->setCompare(PUOnTimeObserver::CO_LESS_THAN);
    time->setThreshold(1.f);
    EXPECT_TRUE(time->observe(&aged, 0.f));

    // With no particle left the time observer is still tested once per update.
    PUParticleSystem3D* empty = PUParticleSystem3D::create();
    auto* since = static_cast<PUOnTimeObserver*>(PUObserverManager::getInstance()->createObserver("OnTime"));
    // Measured from the start of the system, the time needs no particle. It cannot be below 0, so
    // a threshold of -1 always passes and the single call must come from the one preUpdate().
    since->setSinceStartSystem(true);
    since->setThreshold(-1.f);
    since->setCompare(PUOnTimeObserver::CO_GREATER_THAN);
    CountingHandler* handler = CountingHandler::create();
    since->addEventHandler(handler);
    empty->addObserver(since);
    since->preUpdate(0.1f);
    EXPECT_EQ(handler->calls, 1);

    auto* flags = static_cast<PUOnEventFlagObserver*>(PUObserverManager::getInstance()->createObserver("OnEventFlag"));
    PUParticle3D collided;
    collided.eventFlags = PUParticle3D::PEF_COLLIDED;
    EXPECT_FALSE(flags->observe(&collided, 0.f)) << "mask 0 never fires";
    // One shared bit is enough: the mask asks for collided or expired and the particle has only
    // the first.
    flags->setEventFlag(PUParticle3D::PEF_COLLIDED | PUParticle3D::PEF_EXPIRED);
    EXPECT_TRUE(flags->observe(&collided, 0.f));
    EXPECT_FALSE(flags->observe(nullptr, 0.f));
}

TEST_F(ObserverFixture, HandlerActions) {
    PUParticle3D particle;
    particle.timeToLive = 10.f;
    particle.direction = Vec3(1, 0, 0);
    PUEventHandler* scale = PUEventHandlerManager::getInstance()->createEventHandler("DoScale");
    // The change is value × fraction × dt. Time to live goes down, 10 - 10 × 0.2 × 0.5 = 9, while
    // the velocity type goes up, 1 + 1 × 0.2 × 0.5 = 1.1. The last call passes no particle and
    // must simply return.
    scale->handle(nullptr, &particle, 0.5f);
    EXPECT_NEAR(particle.timeToLive, 9.f, 1e-6f) << "fraction 0.2 over half a second";
    static_cast<PUDoScaleEventHandler*>(scale)->setScaleType(PUDoScaleEventHandler::ST_VELOCITY);
    scale->handle(nullptr, &particle, 0.5f);
    EXPECT_NEAR(particle.direction.x, 1.1f, 1e-6f);
    scale->handle(nullptr, nullptr, 0.5f);

    PUEventHandler* freeze = PUEventHandlerManager::getInstance()->createEventHandler("DoFreeze");
    freeze->handle(nullptr, &particle, 0.1f);
    EXPECT_TRUE(particle.freezed);

    // Stop: the whole system above the technique, and nothing without one.
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    PUParticleSystem3D* sibling = PUParticleSystem3D::create();
    top->addChild(technique);
    top->addChild(sibling);
    PUEventHandler* stop = PUEventHandlerManager::getInstance()->createEventHandler("DoStopSystem");
    // The first call comes before anything has started and only has to return. After the start,
    // the handler is given one technique, yet both its parent and its sibling must end up stopped.
    stop->handle(technique, nullptr, 0.1f);
    top->startParticleSystem();
    stop->handle(technique, nullptr, 0.1f);
    EXPECT_EQ(top->getState(), ParticleSystemState::STOPPED);
    EXPECT_EQ(sibling->getState(), ParticleSystemState::STOPPED);

    // The affector handler finds an affector in a sibling technique.
    RecordingAffector* push = RecordingAffector::create();
    push->setName("push");
    // Each application moves the particle by 2 along x, so a position of 2 means exactly one
    // application.
    push->push = 2.f;
    sibling->addAffector(push);
    auto* affect = static_cast<PUDoAffectorEventHandler*>(
        PUEventHandlerManager::getInstance()->createEventHandler("DoAffector"));
    affect->setAffectorName("push");
    particle.position = Vec3(0, 0, 0);
    // The handler is given the technique that does not own the affector, which forces the lookup
    // by name to go through the sibling. By default only the application itself runs, without the
    // pre and post update calls around it.
    affect->handle(technique, &particle, 0.1f);
    EXPECT_EQ(particle.position.x, 2.f);
    EXPECT_EQ(push->calls, (std::vector<std::string>{"apply"}));
    // With this on, the affector gets its pre and post update around the single particle. It is
    // disabled at the same time, to show that an event still applies it.
    affect->setPrePost(true);
    push->setEnabled(false);
    affect->handle(technique, &particle, 0.1f);
    EXPECT_EQ(push->count("pre"), 1) << "the enabled flag is not consulted";
    EXPECT_EQ(push->count("post"), 1);
    affect->handle(technique, nullptr, 0.1f);
    EXPECT_EQ(push->count("apply"), 2) << "nothing to apply without a particle";
    EXPECT_EQ(push->count("pre"), 1) << "an event without a particle is ignored whole";
    affect->setAffectorName("none");
    affect->handle(technique, &particle, 0.1f);
    EXPECT_EQ(push->count("apply"), 2);

    // The copy takes over the name last set, "none", together with the pre and post setting. The
    // name is stored as text and looked up when an event arrives, so a copy need not know the
    // affector.
    PUEventHandler* copy = PUEventHandlerManager::getInstance()->createEventHandler("DoAffector");
    affect->setName("kick");
    affect->setEventHandlerType("DoAffector");
    affect->copyAttributesTo(copy);
    EXPECT_EQ(copy->getEventHandlerType(), "DoAffector") << "a copy can be copied again";
    EXPECT_EQ(static_cast<PUDoAffectorEventHandler*>(copy)->getAffectorName(), "none");
    EXPECT_TRUE(static_cast<PUDoAffectorEventHandler*>(copy)->getPrePost());
}

TEST_F(ObserverFixture, AffectorExclusionsAndSpecialisation) {
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    technique->setPosition3D(Vec3(5, 0, 0));
    PUPointEmitter* a = PUPointEmitter::create();
    a->setName("A");
    RecordingAffector* affector = RecordingAffector::create();
    // The local position is an offset from the technique: 1 alone, and 5 + 1 = 6 once the affector
    // has been added.
    affector->setLocalPosition(Vec3(1, 0, 0));
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(1, 0, 0)) << "no technique: the plain position";
    technique->addAffector(affector);
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(6, 0, 0));
    // Emitters are excluded by name, and a repeated name is stored once.
    affector->addEmitterToExclude("A");
    affector->addEmitterToExclude("A");
    EXPECT_EQ(affector->getEmittersToExclude().size(), 1u);
    PUParticle3D fromA;
    fromA.parentEmitter = a;
    affector->processParticle(&fromA, 0.1f, true);
    EXPECT_EQ(affector->calls, (std::vector<std::string>{"first"})) << "the hook runs, the particle is left";
    // This particle has no parent emitter, so no exclusion can match it and the affector is
    // applied.
    PUParticle3D other;
    affector->processParticle(&other, 0.1f, false);
    EXPECT_EQ(affector->count("apply"), 1);

    // The factor weighs an affector by how much of its life a particle has used. Without
    // specialisation it is 1; increasing, it equals the fraction, 0.5; decreasing, it is one minus
    // the fraction, so 1 - 0 = 1. A null particle gets the neutral 1.
    other.timeFraction = 0.5f;
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&other), 1.f);
    affector->setAffectSpecialisation(PUAffector::AFSP_TTL_INCREASE);
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&other), 0.5f);
    affector->setAffectSpecialisation(PUAffector::AFSP_TTL_DECREASE);
    other.timeFraction = 0.f;
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&other), 1.f);
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(nullptr), 1.f);

    RecordingAffector* copy = RecordingAffector::create();
    affector->setMass(3.f);
    affector->copyAttributesTo(copy);
    EXPECT_EQ(copy->getEmittersToExclude().size(), 1u);
    EXPECT_EQ(copy->getAffectSpecialisation(), PUAffector::AFSP_TTL_DECREASE);
    EXPECT_EQ(copy->getMass(), 1.f) << "the mass is not copied";
}

TEST_F(ObserverFixture, SlaveBehaviourFollowsALiveMaster) {
    PUBehaviour* slave = PUBehaviourManager::getInstance()->createBehaviour("Slave");
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(PUBehaviourManager::getInstance()->createBehaviour("Master"), nullptr);
    PUParticle3D master;
    master.position = Vec3(1, 2, 3);
    master.direction = Vec3(0, 1, 0);
    PUParticle3D follower;
    // The master is held as a plain pointer and set from outside, so it has to stay alive for as
    // long as the slave is updated.
    static_cast<PUSlaveBehaviour*>(slave)->masterParticle = &master;
    slave->updateParticle(&follower, 0.1f);
    EXPECT_EQ(follower.position, Vec3(1, 2, 3));
    master.position = Vec3(9, 9, 9);
    // The master moves and is marked expired before the next update. The follower keeps its last
    // place, which shows that the flag is checked before the position is taken.
    master.eventFlags = PUParticle3D::PEF_EXPIRED;
    slave->updateParticle(&follower, 0.1f);
    EXPECT_EQ(follower.position, Vec3(1, 2, 3)) << "an expired master is not followed";
    // A clone starts without a master and needs one assigned before it can follow anything.
    auto* copy = static_cast<PUSlaveBehaviour*>(slave->clone());
    EXPECT_EQ(copy->masterParticle, nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
