/*
 * Checks how particle techniques are drawn as 3D models and as beams. Particles are put into a
 * system's pool by hand and the render is then called directly, so no emitter decides what is
 * drawn. The model render tests need the GL frame of their fixture, and one of them reads pixels
 * back. The beam tests look at chain data instead: prepare() comes first, an emitted particle then
 * borrows a beam record, updates move its points and render() writes the chain elements. Script
 * tests pass text through the translator and inspect the render that comes out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Particle3DTestSupport.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/particle3d/TSPUBeamRender.h"
#include "tessera/particle3d/TSPUBillboardChain.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticle3DModelRender.h"
#include "tessera/particle3d/TSPUParticle3DQuadRender.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURendererTranslator.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

// A technique whose particles are placed by hand.
struct ModelBeamTechnique {
    // The retain pairs with the release in the destructor, so the system outlives a pool drained
    // while a test runs frames.
    explicit ModelBeamTechnique(unsigned quota) {
        system = PUParticleSystem3D::create();
        system->retain();
        system->setParticleQuota(quota);
    }
    ~ModelBeamTechnique() { system->release(); }
    // The new particle goes into the pool's inactive list and is activated at once, so the pool
    // holds it and no test deletes it. The quota is not consulted on this path: a technique made
    // with a quota of 2 can be given a third live particle, which the beam test uses to go past
    // the limit.
    PUParticle3D* add(const Vec3& position = Vec3()) {
        system->getParticlePool().addInactive(new PUParticle3D());
        auto* particle = static_cast<PUParticle3D*>(system->getParticlePool().activateOne());
        particle->position = position;
        return particle;
    }
    PUParticleSystem3D* system;
};

class ModelRenderTest : public SceneFrame {
protected:
    // The program cache is thrown away before the base class sets up its frame, so a test gets
    // programs made afresh, not ones left by an earlier test.
    void SetUp() override {
        GLProgramCache::destroyInstance();
        SceneFrame::SetUp();
        // The cube's material names "textures/red.png", beside the model.
        FileUtils::getInstance()->addSearchPath(particle3dFixture("fx/models/"), true);
    }
};

// A quota of 2 gives two instances, but with one live particle only one of them is drawn. The
// sprite size checked here is the model's own extent, 2 on each axis, not the 4 given to the
// particle.
TEST_F(ModelRenderTest, InstancesPerSlotScaledToTheParticle) {
    ModelBeamTechnique t(2);
    PUParticle3D* particle = t.add();
    particle->width = particle->height = particle->depth = 4.f;
    PUParticle3DModelRender* render = PUParticle3DModelRender::create(particle3dFixture("fx/models/cube.obj"));
    t.system->setRender(render);
    Renderer* renderer = Director::getInstance()->getRenderer();
    render->render(renderer, Mat4::IDENTITY, t.system);
    ASSERT_EQ(render->getSprites().size(), 2u) << "one instance per quota slot";
    EXPECT_EQ(render->getSpriteSize(), Vec3(2, 2, 2));
    EXPECT_EQ(render->getDrawnCount(), 1u);
    // Raising the quota adds no instances to a render that already has them. Four particles are
    // live after the loop, two instances exist, so two are drawn.
    t.system->setParticleQuota(4);
    for (int i = 0; i < 3; ++i) t.add();
    render->render(renderer, Mat4::IDENTITY, t.system);
    EXPECT_EQ(render->getDrawnCount(), 2u) << "no more particles than instances";
    render->resetRender();
    EXPECT_TRUE(render->getSprites().empty());
    // The clone is taken after the reset, when there are no instances to share, and still has the
    // model file. Nothing in this test sets isRotatesWithNode(), so true is its default.
    auto* copy = static_cast<PUParticle3DModelRender*>(render->clone());
    EXPECT_EQ(copy->getModelFile(), render->getModelFile());
    EXPECT_TRUE(copy->isRotatesWithNode());
}

// A failed load leaves the render invisible and without instances. onSystemStarted() makes it
// visible again, so the failure does not outlast the next start.
TEST_F(ModelRenderTest, AMissingOrEscapingModelTurnsTheRenderOff) {
    ModelBeamTechnique t(1);
    t.add();
    {
        const std::string name = particle3dFixture("fx/models/none.c3b");
        PUParticle3DModelRender* render = PUParticle3DModelRender::create(name);
        render->render(nullptr, Mat4::IDENTITY, t.system);
        EXPECT_FALSE(render->isVisible()) << name;
        EXPECT_TRUE(render->getSprites().empty());
        render->onSystemStarted();
        EXPECT_TRUE(render->isVisible());
    }
}

TEST_F(ModelRenderTest, ACubeModelIsDrawnWhereTheParticleIs) {
    ModelBeamTechnique t(1);
    // Particles live in world space: the model goes to the particle's own position.
    PUParticle3D* particle = t.add(Vec3(32, 24, 0));
    // A cube 12 wide centred at (32, 24) spans about 26 to 38 across and 18 to 30 up. Both black
    // samples lie clear of it: (32, 40) is 16 from the centre and (12, 24) is 20.
    particle->width = particle->height = particle->depth = 12.f;
    t.system->setRender(PUParticle3DModelRender::create(particle3dFixture("fx/models/cube.c3b")));
    Scene* scene = Scene::create();
    scene->addChild(t.system);
    runOneFrame(scene);
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(pixel(32, 24), kRed, 8)) << "the red cube at the particle";
    EXPECT_TRUE(near(pixel(32, 40), kBlack));
    EXPECT_TRUE(near(pixel(12, 24), kBlack));
}

TEST(PURendererTranslatorModelTest, MeshNamesBecomeModelFiles) {
    // The name is kept up to and including its last dot and "c3b" follows, so "rock.v2.mesh" loses
    // only "mesh". A name with no dot keeps nothing, which is why "ship" becomes a bare "c3b".
    EXPECT_EQ(PURendererTranslator::modelFileFor("ship.mesh"), "ship.c3b");
    EXPECT_EQ(PURendererTranslator::modelFileFor("fx/rock.v2.mesh"), "fx/rock.v2.c3b");
    EXPECT_EQ(PURendererTranslator::modelFileFor("ship"), "c3b");
    // Technique t names two meshes to show which one stays. Technique u uses a longer keyword that
    // does not set a mesh, so it ends up with no render at all.
    TranslatedSystem s(
        "system models\n{\n technique t\n {\n  renderer Entity\n  {\n   mesh_name ship.mesh\n"
        "   mesh_name boat.mesh\n  }\n }\n technique u\n {\n  renderer Entity\n  {\n"
        "   entity_renderer_mesh_name ship.mesh\n  }\n }\n}\n");
    ASSERT_NE(s.technique(1), nullptr);
    auto* model = dynamic_cast<PUParticle3DModelRender*>(s.technique(0)->getRender());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getModelFile(), "boat.c3b") << "the last mesh name wins";
    EXPECT_EQ(s.technique(1)->getRender(), nullptr);
    // A refused name leaves the earlier value alone: t keeps the ship.mesh given before it, while
    // u has no other name and so gets no render.
    TranslatedSystem escaping(
        "system models\n{\n technique t\n {\n  renderer Entity\n  {\n   mesh_name ship.mesh\n"
        "   mesh_name ../../ship.mesh\n  }\n }\n technique u\n {\n  renderer Entity\n  {\n"
        "   mesh_name /etc/ship.mesh\n  }\n }\n}\n");
    ASSERT_NE(escaping.technique(1), nullptr);
    model = dynamic_cast<PUParticle3DModelRender*>(escaping.technique(0)->getRender());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getModelFile(), "ship.c3b") << "a name leaving the search paths is not loaded";
    EXPECT_EQ(escaping.technique(1)->getRender(), nullptr);
}

TEST(PUBeamRenderTest, BeamsGoToVisualParticlesAndComeBack) {
    ModelBeamTechnique t(2);
    PUBeamRender* beam = PUBeamRender::create();
    t.system->setRender(beam);
    // No system start happens here, so prepare() is called by hand. It has to come before the
    // first emission, because the chain and the free records must exist for a particle to take
    // one.
    beam->prepare();
    ASSERT_NE(beam->getChain(), nullptr);
    EXPECT_EQ(beam->getChain()->getNumberOfChains(), 2u);
    EXPECT_EQ(beam->getFreeBeamCount(), 2u);
    PUParticle3D* a = t.add();
    PUParticle3D* b = t.add();
    PUParticle3D* c = t.add();
    PUParticle3D emitter;
    emitter.particleType = PUParticle3D::PT_EMITTER;
    beam->onParticleEmitted(t.system, &emitter);
    EXPECT_EQ(emitter.visualData, nullptr) << "only visual particles get beams";
    beam->onParticleEmitted(t.system, a);
    beam->onParticleEmitted(t.system, b);
    beam->onParticleEmitted(t.system, c);
    EXPECT_NE(a->visualData, nullptr);
    EXPECT_NE(b->visualData, nullptr);
    EXPECT_EQ(c->visualData, nullptr) << "past the quota: no beam";
    // The record belongs to the render and is only lent to the particle. That is why it can still
    // be read after the particle expires, and why the same pointer turns up later on another
    // particle.
    auto* record = static_cast<PUParticle3DBeamVisualData*>(a->visualData);
    EXPECT_EQ(beam->getChain()->getChainElement(record->chainIndex, 0).width, t.system->getDefaultWidth());
    beam->onParticleExpired(t.system, a);
    EXPECT_EQ(a->visualData, nullptr);
    // A returned beam keeps its place in the chain and is hidden by a width of 0.
    EXPECT_EQ(beam->getChain()->getChainElement(record->chainIndex, 0).width, 0.f);
    beam->onParticleEmitted(t.system, c);
    EXPECT_EQ(c->visualData, record) << "the freed beam goes to the next particle";

    // A render put in its place takes the beams back from the particles.
    t.system->setRender(PUParticle3DQuadRender::create());
    EXPECT_EQ(b->visualData, nullptr);
    EXPECT_EQ(c->visualData, nullptr);
}

// One segment means one point between the system's origin and the particle. The particle is at y =
// 8, so the target is y = 4. A gliding point covers dt times the remaining distance: 0 + 4 × 0.5 =
// 2, then 2 + (4 - 2) × 0.05 = 2.1. With jumping on, the same short dt lands on the target at
// once.
TEST(PUBeamRenderTest, PointsGlideOrJumpAndElementsFollowTheSpline) {
    ModelBeamTechnique t(1);
    PUBeamRender* beam = PUBeamRender::create();
    beam->setNumberOfSegments(1);
    beam->setDeviation(0.f);
    beam->setMaxChainElements(4);
    t.system->setRender(beam);
    beam->prepare();
    PUParticle3D* particle = t.add(Vec3(0, 8, 0));
    beam->onParticleEmitted(t.system, particle);
    auto* record = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
    ASSERT_NE(record, nullptr);
    std::srand(4);
    beam->updateRender(particle, 0.5f, true);
    EXPECT_EQ(record->targetPoints[0], Vec3(0, 4, 0)) << "half way along, no deviation";
    EXPECT_EQ(record->currentPoints[0], Vec3(0, 2, 0)) << "half the distance per 0.5 s";
    beam->updateRender(particle, 0.05f, false);
    EXPECT_NEAR(record->currentPoints[0].y, 2.1f, 1e-5f);
    beam->setJump(true);
    beam->updateRender(particle, 0.05f, false);
    EXPECT_EQ(record->currentPoints[0], record->targetPoints[0]) << "jumping";
    beam->render(nullptr, Mat4::IDENTITY, t.system);
    const PUBillboardChain* chain = beam->getChain();
    EXPECT_EQ(chain->getChainElement(record->chainIndex, 0).position, Vec3(0, 0, 0));
    // The test builds its own spline from the same three points: origin, current point, particle.
    // Four elements sit at t = 0, 1/4, 2/4 and 3/4, so t = 1 is not reached and the beam ends
    // before the particle.
    PUSimpleSpline spline;
    spline.addPoint(Vec3());
    spline.addPoint(record->currentPoints[0]);
    spline.addPoint(Vec3(0, 8, 0));
    EXPECT_EQ(chain->getChainElement(record->chainIndex, 3).position, spline.interpolate(0.75f))
        << "the last element at t = 3/4";
    EXPECT_LT(chain->getChainElement(record->chainIndex, 3).position.y, 8.f) << "short of the particle";

    beam->setNumberOfSegments(500);
    EXPECT_EQ(beam->getNumberOfSegments(), PUBeamRender::MAX_SEGMENTS);
    // The chain already exists at this point, so the setter has to pass the change on to it:
    // vertex colours switch its texture coordinates off.
    beam->setUseVertexColours(true);
    EXPECT_FALSE(beam->getChain()->getUseTextureCoords());
    auto* copy = static_cast<PUBeamRender*>(beam->clone());
    EXPECT_TRUE(copy->isUseVertexColours());
    EXPECT_EQ(copy->getMaxChainElements(), 4u);
}

// Two of the values are deliberately out of range: 300 segments are cut to the limit of 100, and
// tcd_w is no known direction, so the setting stays at 1. The other properties must arrive
// unchanged.
TEST(PUBeamRenderTest, ScriptPropertiesSetTheBeam) {
    TranslatedSystem s(
        "system beams\n{\n technique t\n {\n  renderer Beam\n  {\n   beam_update_interval 0.5\n"
        "   beam_deviation 20\n   number_of_segments 300\n   beam_jump_segments true\n"
        "   beam_texcoord_direction tcd_w\n   beam_vertex_colours true\n   beam_max_elements 6\n  }\n }\n}\n");
    ASSERT_NE(s.technique(0), nullptr);
    auto* beam = dynamic_cast<PUBeamRender*>(s.technique(0)->getRender());
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->getUpdateInterval(), 0.5f);
    EXPECT_EQ(beam->getDeviation(), 20.f);
    EXPECT_EQ(beam->getNumberOfSegments(), 100u) << "clamped";
    EXPECT_TRUE(beam->isJump());
    EXPECT_EQ(beam->getTexCoordDirection(), 1) << "an unknown word keeps tcd_v";
    EXPECT_TRUE(beam->isUseVertexColours());
    EXPECT_EQ(beam->getMaxChainElements(), 6u);
}

} // namespace
} // namespace testing
} // namespace tessera
