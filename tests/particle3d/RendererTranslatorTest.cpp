/*
 * Runs small particle scripts through the translator and checks the renderer each technique ends
 * up with. Scripts come either from a text built in the test, wrapped by one helper in a system
 * and a technique, or from a fixture on disk that brings its own materials. The tests then read
 * the result back from the technique's render object: its dynamic type, its properties, its
 * texture and its two state blocks. The texture folder rule is checked on its own, without any
 * script.
 */
#include <gtest/gtest.h>

#include <string>

#include "Particle3DTestSupport.h"
#include "tessera/particle3d/TSPUParticle3DBoxRender.h"
#include "tessera/particle3d/TSPUParticle3DQuadRender.h"
#include "tessera/particle3d/TSPURendererTranslator.h"
#include "tessera/particle3d/TSPURibbonTrailRender.h"

namespace tessera {
namespace testing {
namespace {

// The script's file name and a last folder called scripts are dropped, then textures/ is added:
// fx/scripts/fire.pu gives fx/textures/. With no folder to drop, even for an empty name, the
// result is the relative textures/.
TEST(PURendererTranslatorTest, TexturesLiveBesideTheScriptsFolder) {
    struct Row {
        const char* script;
        const char* folder;
    };
    const Row rows[] = {
        {"fx/scripts/fire.pu", "fx/textures/"},
        {"/game/fx/scripts/fire.pu", "/game/fx/textures/"},
        {"scripts/fire.pu", "textures/"},
        {"fire.pu", "textures/"},
        {"", "textures/"},
    };
    for (const Row& row : rows) EXPECT_EQ(PURendererTranslator::textureFolder(row.script), row.folder) << row.script;
}

// The pieces are joined without separators, so each argument must end in its own newline. The
// material line goes ahead of the renderer blocks, inside the technique.
std::string rendererScript(const std::string& material, const std::string& renderers) {
    return "system r\n{\n technique t\n {\n" + material + renderers + " }\n}\n";
}

TEST(PURendererTranslatorTest, BillboardPropertiesSetTheQuad) {
    // Two properties appear twice on purpose. The second billboard_type is an unknown word and
    // must leave the first in force, while the second texture_coords_columns is valid and must
    // replace 4 with 3.
    TranslatedSystem s(rendererScript("", "  renderer Billboard\n  {\n   billboard_type perpendicular_self\n"
                                          "   billboard_origin bottom_center\n   billboard_rotation_type vertex\n"
                                          "   common_direction 0 2 0\n   common_up_vector 1 0 0\n"
                                          "   texture_coords_rows 2\n   texture_coords_columns 4\n"
                                          "   texture_coords_columns 3\n   billboard_type sideways\n"
                                          "   billboard_origin middle\n   sorting true\n  }\n"));
    ASSERT_NE(s.technique(0), nullptr);
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(s.technique(0)->getRender());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getType(), PUParticle3DQuadRender::PERPENDICULAR_SELF) << "unknown words are ignored";
    EXPECT_FALSE(render->getOwnStateBlock()->isCullFaceEnabled());
    EXPECT_EQ(render->getOrigin(), PUParticle3DQuadRender::BOTTOM_CENTER);
    EXPECT_EQ(render->getRotateType(), PUParticle3DQuadRender::VERTEX);
    EXPECT_EQ(render->getCommonDirection(), Vec3(0, 2, 0)) << "stored without normalising";
    EXPECT_EQ(render->getCommonUpVector(), Vec3(1, 0, 0));
    EXPECT_EQ(render->getTextureCoordsRows(), 2);
    EXPECT_EQ(render->getTextureCoordsColumns(), 3) << "the later value wins";
    EXPECT_EQ(render->getRenderType(), "") << "no material: no type word";
    EXPECT_EQ(render->getTexture(), nullptr);
}

// A later known renderer replaces the earlier one, but an unknown kind such as Light leaves it in
// place. Kind names are case sensitive, so billboard yields no renderer at all.
TEST(PURendererTranslatorTest, KindsAndTheLastRendererWins) {
    struct Row {
        const char* block;
        const std::type_info* kind;  // null: no renderer
    };
    const Row rows[] = {
        {"  renderer Box\n  {\n   billboard_type point\n  }\n", &typeid(PUParticle3DBoxRender)},
        {"  renderer Sphere\n  {\n  }\n", &typeid(PUSphereRender)},
        {"  renderer Billboard\n  {\n  }\n", &typeid(PUParticle3DQuadRender)},
        {"  renderer RibbonTrail\n  {\n  }\n", &typeid(PURibbonTrailRender)},
        {"  renderer Billboard\n  {\n  }\n  renderer Sphere\n  {\n  }\n", &typeid(PUSphereRender)},
        {"  renderer Billboard\n  {\n  }\n  renderer Light\n  {\n  }\n", &typeid(PUParticle3DQuadRender)},
        {"  renderer billboard\n  {\n  }\n", nullptr},
    };
    for (const Row& row : rows) {
        TranslatedSystem s(rendererScript("", row.block));
        ASSERT_NE(s.technique(0), nullptr);
        Particle3DRender* render = s.technique(0)->getRender();
        if (row.kind == nullptr) {
            EXPECT_EQ(render, nullptr) << row.block;
        } else {
            ASSERT_NE(render, nullptr) << row.block;
            // Dereferencing a polymorphic pointer gives typeid the object's dynamic type, so a
            // class derived from the expected one would fail here, which a dynamic_cast would let
            // through.
            EXPECT_EQ(typeid(*render), *row.kind) << row.block;
        }
    }
}

TEST(PURendererTranslatorTest, MaterialSettingsReachTheBaseBlockOnly) {
    PUParticleSystem3D* system = PUParticleSystem3D::create(particle3dFixture("fx/scripts/grid.pu"));
    ASSERT_NE(system, nullptr);
    // Holds the system until the release at the end of the test; technique and render are plain
    // pointers into it.
    system->retain();
    auto* technique = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(technique->getRender());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getRenderType(), "Billboard");
    // The two blocks are expected to hold opposite depth values: test off and write on in the base
    // block, test on and write off in the drawing block. Reading the wrong block therefore fails
    // these checks.
    EXPECT_FALSE(render->isDepthTest());
    EXPECT_TRUE(render->isDepthWrite());
    EXPECT_EQ(render->getStateBlock()->getBlendDst(), static_cast<GLenum>(GL_ONE)) << "scene_blend add";
    EXPECT_TRUE(render->getOwnStateBlock()->isDepthTestEnabled()) << "the drawing block keeps its own";
    EXPECT_FALSE(render->getOwnStateBlock()->isDepthWriteEnabled());
    system->release();
}

TEST(PURendererTranslatorTest, ATextureNameLeavingTheSearchPathsGivesNoTexture) {
    // The fixture's materials are those of the fx folder, loaded with its script.
    PUParticleSystem3D* loader = PUParticleSystem3D::create(particle3dFixture("fx/scripts/grid.pu"));
    ASSERT_NE(loader, nullptr);
    TranslatedSystem again(rendererScript("  material fx_escape\n", "  renderer Billboard\n  {\n  }\n"));
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(again.technique(0)->getRender());
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getTextureFile(), "");
    EXPECT_EQ(render->getTexture(), nullptr);
    EXPECT_EQ(render->getRenderType(), "Billboard") << "the material still applies";
    // The name check works on whole path components: a leading slash or a component equal to two
    // dots is refused, while ..b.png merely begins with dots and passes.
    EXPECT_FALSE(PURender::isSafeResourceName("/etc/passwd"));
    EXPECT_FALSE(PURender::isSafeResourceName("a/../b.png"));
    EXPECT_TRUE(PURender::isSafeResourceName("a/..b.png"));
}

} // namespace
} // namespace testing
} // namespace tessera
