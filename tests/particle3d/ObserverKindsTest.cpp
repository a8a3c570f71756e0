// The condition observers, their translators, and the enable-component, expire and
// placement handlers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUConditionObserver.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUObserverManager.h"

namespace tessera {
namespace testing {
namespace {

// Checks when observers fire and what their event handlers do, at two levels. Some tests build a
// particle by hand and call observe, observeParticle, preUpdate, postUpdate or handle directly,
// while others compile script text through TranslatedSystem and then inspect the tree or drive it
// with update. The handler class here stores the particle pointer of each call, so the length of
// its list counts the firings and a null entry marks a firing that had no particle. Objects made
// by create are autoreleased, so tests that make them directly open an AutoreleasePool first.
class ObserverKindsHandler : public PUEventHandler {
public:
    static ObserverKindsHandler* create() {
        auto* handler = new ObserverKindsHandler();
        handler->autorelease();
        return handler;
    }
    void handle(PUParticleSystem3D*, PUParticle3D* particle, float) override { particles.push_back(particle); }
    std::vector<PUParticle3D*> particles;
};

// Assigns the flags instead of adding to them, so emission is the one event the particle carries.
// The result points at the caller's own object, which must outlive the observe call.
PUParticle3D* observerKindsEmitted(PUParticle3D& particle) {
    particle.eventFlags = PUParticle3D::PEF_EMITTED;
    return &particle;
}

TEST(PUConditionObserverTest, CountComparesEmittedParticlesFromEachStart) {
    AutoreleasePool pool("count");
    struct Row {
        PUComparisonOperator op;
        // Entry i is the expected answer when the count has reached i + 1, because the observer
        // counts a particle before it compares. With threshold 4, "less than" holds for counts 1
        // to 3, "equals" for 4 alone and "greater than" from 5 on.
        std::vector<bool> fires;  // for the first seven emitted particles
    };
    const Row rows[] = {
        {PU_CO_LESS_THAN, {true, true, true, false, false, false, false}},
        {PU_CO_GREATER_THAN, {false, false, false, false, true, true, true}},
        {PU_CO_EQUALS, {false, false, false, true, false, false, false}},
    };
    for (const Row& row : rows) {
        PUOnCountObserver* count = PUOnCountObserver::create();
        count->setThreshold(4);
        count->setCompare(row.op);
        // The second round repeats the same expectations on the same observer. Without the reset
        // in onSystemStarted it would begin at count 8, and the "less than" and "equals" rows
        // would not fire again.
        for (int round = 0; round < 2; ++round) {
            count->onSystemStarted();
            for (size_t i = 0; i < row.fires.size(); ++i) {
                PUParticle3D particle;
                EXPECT_EQ(count->observe(observerKindsEmitted(particle), 0.f), row.fires[i]) << row.op << " " << i;
            }
        }
        // The count stands at 7 here, so in the "greater than" row a comparison made for this
        // particle would answer true. The false answer shows that the emitted flag is tested
        // before the count matters.
        PUParticle3D quiet;
        EXPECT_FALSE(count->observe(&quiet, 0.f)) << "only emitted particles count";
        EXPECT_FALSE(count->observe(nullptr, 0.f));
    }
    // The untouched operator is "less than", so the first emitted particle asks whether 1 is less
    // than 0.
    PUOnCountObserver* defaults = PUOnCountObserver::create();
    PUParticle3D particle;
    EXPECT_FALSE(defaults->observe(observerKindsEmitted(particle), 0.f)) << "count 1, threshold 0: never";
}

TEST(PUConditionObserverTest, VelocityPositionAndFlagConditions) {
    AutoreleasePool pool("conditions");
    PUOnVelocityObserver* velocity = PUOnVelocityObserver::create();
    velocity->setThreshold(5.f);
    // Equality on speeds has a tolerance of roughly 0.05 on either side: around a threshold of 5,
    // the speeds 4.96 and 5.05 still match while 4.94 and 5.06 do not.
    velocity->setCompare(PU_CO_EQUALS);
    struct Speed {
        float speed;
        bool fires;
    };
    for (const Speed& s : {Speed{4.94f, false}, Speed{4.96f, true}, Speed{5.f, true}, Speed{5.05f, true},
                           Speed{5.06f, false}}) {
        PUParticle3D particle;
        particle.direction = Vec3(s.speed, 0, 0);
        // The observed speed is this value times the length of direction as long as no scaled
        // direction length is set, so a factor of 1 makes the speed equal to the x component
        // above.
        particle.originalVelocity = 1.f;
        EXPECT_EQ(velocity->observe(&particle, 0.f), s.fires) << s.speed;
    }
    velocity->setCompare(PU_CO_GREATER_THAN);
    PUParticle3D fast;
    // The motion is along y this time, so the 6 that beats the threshold of 5 has to come from the
    // vector's length and not from its x component.
    fast.direction = Vec3(0, 6, 0);
    fast.originalVelocity = 1.f;
    EXPECT_TRUE(velocity->observe(&fast, 0.f));

    PUOnPositionObserver* position = PUOnPositionObserver::create();
    position->setComparePositionY(PU_CO_GREATER_THAN);
    position->setPositionYThreshold(2.f);
    // Rescaling multiplies the threshold by the scale of its axis, so 2 becomes 2 * 3 = 6 on y.
    // Without this step both 6.5 and 5.5 would pass, and the second expectation would fail.
    position->onSystemRescaled(Vec3(1, 3, 1));
    PUParticle3D high;
    // The x and z values work against the expected result: the particle that must fire has -100
    // there and the one that must not fire has 100. A "greater than" test applied to either axis
    // by mistake would therefore show up.
    high.position = Vec3(-100, 6.5f, -100);
    PUParticle3D low;
    low.position = Vec3(100, 5.5f, 100);
    EXPECT_TRUE(position->observe(&high, 0.f));
    EXPECT_FALSE(position->observe(&low, 0.f)) << "y past 6 only; x and z are not tested";

    PUParticle3D collided;
    // With the collision flag alone set, just the collision observer may answer true. The expire
    // and emission observers see a valid particle whose flag is not theirs.
    collided.eventFlags = PUParticle3D::PEF_COLLIDED;
    EXPECT_TRUE(PUOnCollisionObserver::create()->observe(&collided, 0.f));
    EXPECT_FALSE(PUOnExpireObserver::create()->observe(&collided, 0.f));
    EXPECT_FALSE(PUOnEmissionObserver::create()->observe(&collided, 0.f));
    EXPECT_FALSE(PUOnExpireObserver::create()->observe(nullptr, 0.f));
}

TEST(PUConditionObserverTest, RandomAndClearFireOncePerFrameWithoutAParticle) {
    AutoreleasePool pool("per frame");
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    PUOnRandomObserver* random = PUOnRandomObserver::create();
    ObserverKindsHandler* handler = ObserverKindsHandler::create();
    random->addEventHandler(handler);
    // The observer fires when its draw is above the threshold, and -1 lies below the draws, so the
    // single preUpdate further down must fire and the result does not depend on chance.
    random->setThreshold(-1.f);
    random->setParticleSystem(technique);
    PUParticle3D particle;
    random->observeParticle(&particle, 0.1f, true);
    EXPECT_TRUE(handler->particles.empty()) << "no per-particle test";
    random->preUpdate(0.1f);
    ASSERT_EQ(handler->particles.size(), 1u);
    EXPECT_EQ(handler->particles[0], nullptr);
    random->setThreshold(1.f);
    // The list still holds the one entry from before, so a size of 1 after twenty more draws means
    // that none of them fired.
    for (int i = 0; i < 20; ++i) random->preUpdate(0.1f);
    EXPECT_EQ(handler->particles.size(), 1u) << "a draw never exceeds 1";

    PUOnClearObserver* clear = PUOnClearObserver::create();
    ObserverKindsHandler* cleared = ObserverKindsHandler::create();
    clear->addEventHandler(cleared);
    // This technique never emits, so its live count is 0 throughout. What changes between the
    // postUpdate calls is whether observeParticle has run since the start, and that alone decides
    // if an empty technique counts as cleared.
    clear->setParticleSystem(technique);
    clear->onSystemStarted();
    clear->postUpdate(0.1f);
    EXPECT_TRUE(cleared->particles.empty()) << "no particle was processed yet";
    clear->observeParticle(&particle, 0.1f, true);
    clear->postUpdate(0.1f);
    // The second call finds the same empty technique but adds no entry, because firing uses up the
    // note that a particle had been processed. Another particle has to pass through before the
    // observer can fire again.
    clear->postUpdate(0.1f);
    ASSERT_EQ(cleared->particles.size(), 1u) << "once, when the last particle is gone";
    EXPECT_EQ(cleared->particles[0], nullptr);
}

TEST(PUConditionObserverTest, TranslatorsReadTwoValuePropertiesOnlyWhenComplete) {
    // Observers and handlers are listed in script order, so the at(0) to at(7) lookups below
    // follow the blocks of this text. Moving a block means renumbering the lookups.
    TranslatedSystem s(
        "system s\n{\n technique t\n {\n"
        "  observer OnCount\n  {\n   count_threshold greater_than 4\n  }\n"
        "  observer OnCount\n  {\n   count_threshold greater_than\n  }\n"
        "  observer OnVelocity\n  {\n   velocity_threshold sideways 2.5\n  }\n"
        "  observer OnPosition\n  {\n   position_y greater_than 2\n   position_z equals\n  }\n"
        "  observer OnRandom\n  {\n   random_threshold 0.25\n  }\n"
        "  observer OnEventFlag\n  {\n   event_flag 4\n  }\n"
        "  observer OnTime\n  {\n   on_time less_than 3\n   since_start_system true\n  }\n"
        "  observer OnExpire\n  {\n"
        "   handler DoEnableComponent\n   {\n    enable_component emitter_component spray false\n   }\n"
        "   handler DoEnableComponent\n   {\n    enable_component observer_component\n   }\n"
        "   handler DoPlacementParticle\n   {\n    force_emitter burst\n    number_of_particles 2\n"
        "    inherit_direction true\n    inherit_colour true\n    inherit_position false\n   }\n"
        "  }\n }\n}\n");
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    // An incomplete property does not cost the block its observer, so all eight are present. The
    // check also has to stop the test on a mismatch, since the lookups by index rely on it.
    ASSERT_EQ(technique->getObservers().size(), 8);
    auto* count = dynamic_cast<PUOnCountObserver*>(technique->getObservers().at(0));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getCompare(), PU_CO_GREATER_THAN);
    EXPECT_EQ(count->getThreshold(), 4u);
    // The operator word was readable, but without the number after it the property is dropped as a
    // whole and the default operator stays.
    auto* half = dynamic_cast<PUOnCountObserver*>(technique->getObservers().at(1));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getCompare(), PU_CO_LESS_THAN) << "one value reads nothing";
    // Here both values are present, so the property is read: the unknown word leaves the operator
    // alone while the 2.5 behind it is still taken.
    auto* velocity = dynamic_cast<PUOnVelocityObserver*>(technique->getObservers().at(2));
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->getCompare(), PU_CO_LESS_THAN) << "an unknown word keeps the operator";
    EXPECT_EQ(velocity->getThreshold(), 2.5f);
    // Each axis has its own switch, turned on only by a complete property. That leaves y on, z off
    // because its number is missing, and x off because it is never mentioned.
    auto* position = dynamic_cast<PUOnPositionObserver*>(technique->getObservers().at(3));
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->isComparePositionY());
    EXPECT_FALSE(position->isComparePositionZ());
    EXPECT_FALSE(position->isComparePositionX());
    EXPECT_EQ(position->getPositionThreshold().y, 2.f);
    EXPECT_EQ(dynamic_cast<PUOnRandomObserver*>(technique->getObservers().at(4))->getThreshold(), 0.25f);
    EXPECT_EQ(dynamic_cast<PUOnEventFlagObserver*>(technique->getObservers().at(5))->getEventFlag(), 4u);
    auto* time = dynamic_cast<PUOnTimeObserver*>(technique->getObservers().at(6));
    ASSERT_NE(time, nullptr);
    // OnTime is compared with an operator constant of its own class, not with the PU_CO values the
    // other observers use.
    EXPECT_EQ(time->getCompare(), PUOnTimeObserver::CO_LESS_THAN);
    EXPECT_EQ(time->getThreshold(), 3.f);
    EXPECT_TRUE(time->isSinceStartSystem());

    PUObserver* expire = technique->getObservers().at(7);
    ASSERT_EQ(expire->getNumEventHandlers(), 3);
    // The three values are component type, component name and the state to set, in that order.
    auto* enable = dynamic_cast<PUDoEnableComponentEventHandler*>(expire->getEventHandlers().at(0));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->getComponentName(), "spray");
    EXPECT_FALSE(enable->isComponentEnabled());
    // The lone type word is not applied either: the handler keeps the emitter type and the
    // enabling state it was created with.
    auto* shortOne = dynamic_cast<PUDoEnableComponentEventHandler*>(expire->getEventHandlers().at(1));
    ASSERT_NE(shortOne, nullptr);
    EXPECT_EQ(shortOne->getComponentType(), PUDoEnableComponentEventHandler::CT_EMITTER)
        << "too few values: nothing is read";
    EXPECT_TRUE(shortOne->isComponentEnabled());
    auto* place = dynamic_cast<PUDoPlacementParticleEventHandler*>(expire->getEventHandlers().at(2));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getForceEmitterName(), "burst");
    EXPECT_EQ(place->getNumberOfParticles(), 2u);
    EXPECT_TRUE(place->inheritDirection);
    EXPECT_TRUE(place->inheritColour);
    // Position is inherited unless the script says otherwise, as the placement test below relies
    // on, so this false shows that the property was really read.
    EXPECT_FALSE(place->inheritPosition);
}

// A technique with a burst emitter, under a top system with a sibling technique.
const char* const kObserverKindsPlacementScript =
    "system s\n{\n"
    " technique dying\n {\n  visual_particle_quota 10\n"
    "  emitter Point seed\n  {\n   emission_rate 1\n   force_emission true\n   time_to_live 0.05\n"
    "   position 4 5 6\n  }\n"
    "  observer OnExpire\n  {\n   handler DoPlacementParticle\n   {\n    force_emitter burst\n"
    "    number_of_particles 2\n   }\n"
    "   handler DoEnableComponent\n   {\n    enable_component technique_component others false\n   }\n"
    "  }\n }\n"
    " technique others\n {\n  visual_particle_quota 10\n"
    "  emitter Point burst\n  {\n   emission_rate 0\n   time_to_live 10\n  }\n }\n}\n";

TEST(PUEventHandlerKindsTest, PlacementEmitsAtTheDyingParticleInASiblingTechnique) {
    TranslatedSystem s(kObserverKindsPlacementScript);
    PUParticleSystem3D* dying = s.technique(0);
    PUParticleSystem3D* others = s.technique(1);
    ASSERT_NE(dying, nullptr);
    ASSERT_NE(others, nullptr);
    // Starting the top system starts both techniques and makes it their parent, which a technique
    // does not have before the first start.
    s.system->startParticleSystem();
    // The emitter here has a rate of 0, so this update creates nothing and the particles counted
    // later can only come from the placement handler.
    others->update(0.01f);
    // The step of 0.1 is longer than the seed's life of 0.05, so one update covers emission,
    // expiry and both handlers. They run in script order: placement first, then the switch that
    // disables the sibling.
    dying->update(0.1f);  // the seed is born and dies in this frame
    EXPECT_EQ(others->getAliveParticleCount(), 2) << "two placed particles";
    for (Particle3D* p : others->getParticlePool().getActiveDataList()) {
        // The script gives the burst emitter no position, so 4 5 6 can only have been taken from
        // the seed that died there.
        EXPECT_EQ(static_cast<PUParticle3D*>(p)->originalPosition, Vec3(4, 5, 6));
    }
    EXPECT_FALSE(others->isEnabled()) << "the enable handler switched the sibling off";

    auto* place = static_cast<PUDoPlacementParticleEventHandler*>(
        dying->getObservers().at(0)->getEventHandlers().at(0));
    // The handler remembers the technique in which it found the emitter, here the sibling and not
    // the technique that owns the handler.
    EXPECT_EQ(place->getSystem(), others);
    // The handler goes first: the sibling no longer lists it.
    dying->getObservers().at(0)->destroyAllEventHandlers();
    others->setEnabled(true);
    // Emission would notify whoever is still listed with the sibling, so this call shows that the
    // destroyed handler took itself off. One forced particle joins the two placed ones, which
    // makes three.
    others->forceEmission(others->getEmitters().at(0), 1);
    EXPECT_EQ(others->getAliveParticleCount(), 3);
}

// Every expiry places a particle that expires in the same pass: without a bound the slots
// recycle and the pass never ends.
const char* const kObserverKindsChainScript =
    "system s\n{\n"
    " technique chain\n {\n  visual_particle_quota 4\n"
    "  emitter Point seed\n  {\n   emission_rate 3\n   force_emission true\n   time_to_live 0.15\n  }\n"
    "  emitter Point burst\n  {\n   emission_rate 0\n   time_to_live 0.05\n  }\n"
    "  observer OnExpire\n  {\n   handler DoPlacementParticle\n   {\n    force_emitter burst\n"
    "    number_of_particles 1\n   }\n  }\n }\n}\n";

TEST(PUEventHandlerKindsTest, PlacementOnExpiryInTheSameTechniqueEndsThePass) {
    // The capture has to be open before the updates run, since the message is logged in the middle
    // of one.
    testing::LogCapture log;
    TranslatedSystem s(kObserverKindsChainScript);
    PUParticleSystem3D* chain = s.technique(0);
    ASSERT_NE(chain, nullptr);
    s.system->startParticleSystem();
    chain->update(0.1f);
    // The three seeds live 0.15, so the first step leaves them 0.05 and this one expires them.
    // Each expiry places a particle with a life of 0.05, which a step of 0.1 also uses up, and so
    // the chain feeds itself until the limit cuts it off.
    chain->update(0.1f);
    // Placed particles count against the technique's quota of 4 like any others.
    EXPECT_LE(chain->getAliveParticleCount(), 4);
    EXPECT_TRUE(log.contains("emissions during one update stopped"));
}

TEST(PUEventHandlerKindsTest, ExpireAndEnableComponentKinds) {
    AutoreleasePool pool("enable");
    PUParticle3D particle;
    particle.timeToLive = 5.f;
    PUEventHandler* expire = PUEventHandlerManager::getInstance()->createEventHandler("DoExpire");
    // A null particle is ignored, and neither call passes a system because this handler does not
    // need one.
    expire->handle(nullptr, nullptr, 0.1f);
    expire->handle(nullptr, &particle, 0.1f);
    // Expiring means setting the remaining life to 0. The handler does not remove the particle
    // itself.
    EXPECT_EQ(particle.timeToLive, 0.f);

    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    PUParticleSystem3D* sibling = PUParticleSystem3D::create();
    top->addChild(technique);
    top->addChild(sibling);
    top->startParticleSystem();
    PUOnExpireObserver* watcher = PUOnExpireObserver::create();
    watcher->setName("watcher");
    // The observer belongs to the sibling alone, so the handler must search beyond the technique
    // it is given in order to find it.
    sibling->addObserver(watcher);
    RecordingAffector* push = RecordingAffector::create();
    push->setName("push");
    technique->addAffector(push);
    auto* enable = static_cast<PUDoEnableComponentEventHandler*>(
        PUEventHandlerManager::getInstance()->createEventHandler("DoEnableComponent"));
    // A new handler enables components. The observer and the affector start out enabled, so only a
    // false here gives a visible change.
    enable->setComponentEnabled(false);
    enable->setComponentType(PUDoEnableComponentEventHandler::CT_OBSERVER);
    enable->setComponentName("watcher");
    enable->handle(technique, nullptr, 0.1f);
    EXPECT_FALSE(watcher->isEnabled()) << "found in the sibling";
    // The type selects which kind of component the name is looked up in, so type and name are
    // changed together. This time the target sits in the technique passed to handle.
    enable->setComponentType(PUDoEnableComponentEventHandler::CT_AFFECTOR);
    enable->setComponentName("push");
    enable->handle(technique, nullptr, 0.1f);
    EXPECT_FALSE(push->isEnabled());
}

} // namespace
} // namespace testing
} // namespace tessera
