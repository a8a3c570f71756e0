// The generic 3D particle frame: the pool and its cursor, the base system's states and
// components, and the render's state block.

#include <gtest/gtest.h>

#include <vector>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSParticleSystem3D.h"
#include "tessera/particle3d/TSPUPointEmitter.h"

namespace tessera {
namespace testing {
namespace {

// Five particles wait in the inactive list in creation order. The vector keeps their addresses for
// comparison, while the pool disposes of them through deleteAll() in the destructor.
struct PoolFixture : ::testing::Test {
    PoolFixture() {
        for (int i = 0; i < 5; ++i) {
            particles.push_back(new Particle3D());
            pool.addInactive(particles.back());
        }
    }
    ~PoolFixture() override { pool.deleteAll(); }
    // Moves the pool's one cursor from the first active particle to the end, so calling it in the
    // middle of another pass would lose that pass's place.
    std::vector<Particle3D*> visit() {
        std::vector<Particle3D*> seen;
        for (Particle3D* p = pool.firstActive(); p != nullptr; p = pool.nextActive()) seen.push_back(p);
        return seen;
    }
    ParticlePool pool;
    std::vector<Particle3D*> particles;
};

TEST_F(PoolFixture, ActivationAndTheCursorAfterDeactivation) {
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.firstActive(), nullptr);
    EXPECT_EQ(pool.nextActive(), nullptr);
    // Particles leave the inactive list from the front, so the result is particles[0] to
    // particles[3] in order and particles[4] stays behind.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.activateOne(), particles[i]);
    EXPECT_EQ(pool.getInactiveDataList().size(), 1u);

    // Removing in the middle: the next particle is the one that followed.
    EXPECT_EQ(pool.firstActive(), particles[0]);
    EXPECT_EQ(pool.nextActive(), particles[1]);
    // The cursor stands on particles[1] here. A loop may therefore deactivate the particle it is
    // looking at and go on with nextActive(), which gives particles[2].
    pool.deactivateCurrent();
    EXPECT_EQ(pool.nextActive(), particles[2]);
    EXPECT_EQ(pool.getInactiveDataList().back(), particles[1]);

    // Removing the first: the new first is skipped in that pass.
    EXPECT_EQ(pool.firstActive(), particles[0]);
    // The active list shrinks from 0, 2, 3 to 2, 3, and nextActive() then steps past the new head.
    // particles[2] misses this pass but stays active, as the visit() below shows.
    pool.deactivateCurrent();
    EXPECT_EQ(pool.nextActive(), particles[3]);
    EXPECT_EQ(visit(), (std::vector<Particle3D*>{particles[2], particles[3]}));

    // Removing the last ends the pass.
    pool.firstActive();
    // This puts the cursor on particles[3], the tail of the two that are left.
    pool.nextActive();
    pool.deactivateCurrent();
    EXPECT_EQ(pool.nextActive(), nullptr);

    // Only particles[2] is still active. It goes behind 4, 1, 0 and 3, which makes it the back of
    // the inactive list.
    pool.deactivateAll();
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(pool.getInactiveDataList().size(), 5u) << "the lists only exchange particles";
    EXPECT_EQ(pool.getInactiveDataList().back(), particles[2]);
}

// Counts calls per particle, not per update: two live particles in one update add 2.
class CountingAffector : public Particle3DAffector {
public:
    void affectParticle(Particle3D*, float) override { ++calls; }
    int calls = 0;
};

class CountingEmitter : public Particle3DEmitter {
public:
    void updateEmitter(Particle3D*, float) override { ++calls; }
    int calls = 0;
};

TEST(ParticleSystem3DTest, DefaultsStatesAndComponents) {
    // Objects from create() are left to this pool. The test releases by hand just what it made
    // with new or retained itself.
    AutoreleasePool pool("base system");
    ParticleSystem3D* system = ParticleSystem3D::create();
    EXPECT_EQ(system->getState(), ParticleSystemState::STOPPED);
    EXPECT_EQ(system->getParticleQuota(), 0u);
    EXPECT_FALSE(system->isKeepLocal());
    EXPECT_TRUE(system->isEnabled());
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{0x302, 0x303}));
    EXPECT_EQ(system->getEmitter(), nullptr);
    EXPECT_EQ(system->getRender(), nullptr);
    EXPECT_EQ(system->getAffectorCount(), 0);
    EXPECT_TRUE(system->getParticlePool().empty());
    EXPECT_EQ(system->getAliveParticleCount(), 0);

    // Pausing acts on a running system; a stopped one stays STOPPED and does not become PAUSED.
    system->pauseParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystemState::STOPPED);
    RecordingRender* render = RecordingRender::create();
    system->setRender(render);
    EXPECT_EQ(render->getParticleSystem(), system);
    system->startParticleSystem();
    // A second start on a running system must not reach the render again, hence one "started"
    // below. The doubled stop further down checks the same for "stopped".
    system->startParticleSystem();
    EXPECT_EQ(render->count("started"), 1);
    system->resumeParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystemState::RUNNING);
    system->pauseParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystemState::PAUSED);
    system->startParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystemState::RUNNING) << "start restarts a paused system";
    system->draw(nullptr, Mat4(), 0);
    EXPECT_EQ(render->count("render"), 0) << "the base's live count is always 0";
    system->stopParticleSystem();
    system->stopParticleSystem();
    EXPECT_EQ(render->count("stopped"), 1);

    auto* affector = new CountingAffector();
    // Taken before the affector is added, so the checks measure the change and not an absolute
    // count. Adding it twice and then adding null must still raise it by exactly one.
    const unsigned int references = affector->getReferenceCount();
    system->addAffector(affector);
    system->addAffector(affector);
    system->addAffector(nullptr);
    EXPECT_EQ(system->getAffectorCount(), 1);
    EXPECT_EQ(affector->getReferenceCount(), references + 1);
    EXPECT_EQ(affector->getParticleSystem(), system);

    // Every live particle goes to the emitter and to every affector, enabled or not.
    auto* emitter = new CountingEmitter();
    system->setEmitter(emitter);
    // The system holds its own reference after setEmitter(), so the one from new is given up. The
    // pointer stays usable until setEmitter(nullptr) at the end of the test.
    emitter->release();
    affector->setEnabled(false);
    // The particles go straight into the pool, so the expected call counts depend on two live
    // particles and not on any emission.
    for (int i = 0; i < 2; ++i) system->getParticlePool().addInactive(new Particle3D());
    system->getParticlePool().activateOne();
    system->getParticlePool().activateOne();
    system->update(0.1f);
    EXPECT_EQ(affector->calls, 0) << "only a running system updates";
    system->startParticleSystem();
    system->update(0.1f);
    EXPECT_EQ(affector->calls, 2);
    EXPECT_EQ(emitter->calls, 2);
    system->getParticlePool().deleteAll();

    LogCapture log;
    // With one affector in the list, index 3 is out of range: it is logged and the list stays as
    // it was.
    system->removeAffector(3);
    EXPECT_TRUE(log.contains("no affector at index 3"));
    EXPECT_EQ(system->getAffectorCount(), 1);
    // Dropping the affector gives back the system's reference, so the count returns to its
    // starting value and the test's own reference is still there to release.
    system->removeAffector(0);
    EXPECT_EQ(system->getAffectorCount(), 0);
    EXPECT_EQ(affector->getReferenceCount(), references);
    affector->release();

    // Null releases and clears.
    render->retain();
    const unsigned int renderReferences = render->getReferenceCount();
    system->setRender(nullptr);
    EXPECT_EQ(system->getRender(), nullptr);
    EXPECT_EQ(render->getReferenceCount(), renderReferences - 1);
    render->release();
    system->setEmitter(nullptr);
    EXPECT_EQ(system->getEmitter(), nullptr);
}

TEST(Particle3DRenderTest, StateBlockAndSharing) {
    AutoreleasePool pool("render");
    RecordingRender* a = RecordingRender::create();
    RenderState::StateBlock* block = a->getStateBlock();
    EXPECT_FALSE(block->isCullFaceEnabled());
    EXPECT_EQ(block->getCullFaceSide(), static_cast<GLenum>(0x405));
    EXPECT_FALSE(block->isDepthTestEnabled());
    EXPECT_FALSE(block->isDepthWriteEnabled());
    EXPECT_TRUE(block->isBlendEnabled());
    EXPECT_TRUE(a->isDepthTest()) << "the field starts true while the block's test is off";
    EXPECT_FALSE(a->isDepthWrite());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getRendererScale(), Vec3(1, 1, 1));
    // Scale and visibility leave their defaults before the copy; otherwise b's own starting values
    // would pass the checks.
    a->onSystemRescaled(Vec3(2, 3, 4));
    a->setVisible(false);

    RecordingRender* b = RecordingRender::create();
    // The copy hands over the block's pointer, not a duplicate. A later state change through
    // either render therefore shows in the other, which the last two checks try in both
    // directions.
    a->copyAttributesTo(b);
    EXPECT_EQ(b->getStateBlock(), block);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->getRendererScale(), Vec3(2, 3, 4));
    b->setDepthTest(true);
    EXPECT_TRUE(a->getStateBlock()->isDepthTestEnabled()) << "one block for both";
    a->setBlendFunc({1, 1});
    EXPECT_EQ(b->getStateBlock()->getBlendSrc(), 1u);
}

} // namespace
} // namespace testing
} // namespace tessera
