// Material files: the walk of a materials folder, the cache's first-name-wins rule and
// the material translators' keywords.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUMaterial.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {
namespace testing {
namespace {

TEST(PUMaterialTest, Defaults) {
    AutoreleasePool pool("material defaults");
    PUMaterial* material = PUMaterial::create();
    EXPECT_TRUE(material->isEnabledLight);
    EXPECT_EQ(material->ambientColor, Vec4(1, 1, 1, 1));
    EXPECT_EQ(material->diffuseColor, Vec4(1, 1, 1, 1));
    EXPECT_EQ(material->specularColor, Vec4(0, 0, 0, 0));
    EXPECT_EQ(material->emissiveColor, Vec4(0, 0, 0, 0));
    EXPECT_EQ(material->shininess, 0.f);
    // This is the pair that the keyword replace gives, so a material without a blend line acts
    // like one that asks for replace.
    EXPECT_EQ(material->blendFunc, (BlendFunc{1, 0}));
    EXPECT_TRUE(material->depthTest);
    EXPECT_TRUE(material->depthWrite);
    EXPECT_EQ(material->wrapMode, 0x812Fu);
}

TEST(PUMaterialTest, FixtureFolderWalk) {
    // The cache is one instance for the whole process and keeps what earlier tests loaded. Because
    // the first definition of a name stays, material names must be unique across tests, or the
    // outcome would depend on the order they run in.
    PUMaterialCache* cache = PUMaterialCache::getInstance();
    cache->loadMaterialsFromSearchPaths(particle3dFixture("materials"));
    PUMaterial* glow = cache->getMaterial("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->fileName, particle3dFixture("materials/particles.material"));
    EXPECT_EQ(glow->blendFunc, (BlendFunc{1, 1})) << "the first of two definitions stays";
    EXPECT_FALSE(glow->isEnabledLight);
    EXPECT_EQ(glow->ambientColor, Vec4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(glow->diffuseColor, Vec4(1, 0, 0, 1));
    EXPECT_EQ(glow->specularColor, Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(glow->shininess, 12.f);
    EXPECT_EQ(glow->emissiveColor, Vec4(0, 0, 1, 1));
    EXPECT_FALSE(glow->depthTest);
    EXPECT_FALSE(glow->depthWrite);
    EXPECT_EQ(glow->textureFile, "flare.png");
    EXPECT_EQ(glow->wrapMode, 0x2901u);
    ASSERT_NE(cache->getMaterial("deep"), nullptr) << "a folder below is walked";
    EXPECT_EQ(cache->getMaterial("deep")->blendFunc, (BlendFunc{0x302, 0x303}));
    EXPECT_NE(cache->getMaterial("shout"), nullptr) << ".MATERIAL in capitals is loaded";
    EXPECT_EQ(cache->getMaterial("stale"), nullptr) << ".material.bak is not";
    ASSERT_NE(cache->getMaterial("after_stray"), nullptr) << "stray top-level nodes are skipped";
    EXPECT_EQ(cache->getMaterial("after_stray")->blendFunc, (BlendFunc{0x300, 1}));
    EXPECT_EQ(cache->getMaterial("lonely"), nullptr);
    // Lookup minds the case of a name, unlike the check of the file extension above.
    EXPECT_EQ(cache->getMaterial("Glow"), nullptr);

    const ssize_t count = cache->getMaterials().size();
    // A true result does not mean that something was added: the second load succeeds with the
    // count unchanged, while a missing file or folder gives false.
    EXPECT_TRUE(cache->loadMaterials(particle3dFixture("materials/particles.material")));
    EXPECT_EQ(cache->getMaterials().size(), count) << "a file compiled before adds nothing";
    EXPECT_FALSE(cache->loadMaterials(particle3dFixture("materials/none.material")));
    EXPECT_FALSE(cache->loadMaterialsFromSearchPaths(particle3dFixture("no-such-folder")));
}

TEST(PUMaterialTest, WalkStaysInsideTheFolder) {
    TempDir root("particle3d-walk");
    writeAll(root.path() + "/materials/inside.material", "material walk_inside\n{\n}\n");
    writeAll(root.path() + "/elsewhere/outside.material", "material walk_outside\n{\n}\n");
    // The links lead out of the folder or round in it: one to a directory outside, one back to the
    // folder itself, which a walk that follows links would enter again and again, and one straight
    // to a file outside.
    std::filesystem::create_directory_symlink(root.path() + "/elsewhere", root.path() + "/materials/away");
    std::filesystem::create_directory_symlink(root.path() + "/materials", root.path() + "/materials/loop");
    std::filesystem::create_symlink(root.path() + "/elsewhere/outside.material",
                                    root.path() + "/materials/linked.material");
    PUMaterialCache::getInstance()->loadMaterialsFromSearchPaths(root.path() + "/materials");
    // The plain file has to be found, otherwise the absence of the outside one would prove nothing
    // about links.
    EXPECT_NE(PUMaterialCache::getInstance()->getMaterial("walk_inside"), nullptr);
    EXPECT_EQ(PUMaterialCache::getInstance()->getMaterial("walk_outside"), nullptr) << "links are not followed";
}

// The words written after scene_blend, and the source and destination factors they must give.
struct BlendCase {
    const char* words;
    BlendFunc blend;
};

TEST(PUMaterialTest, PassKeywords) {
    // Two words name the source and the destination factor in that order, while one word stands
    // for a fixed pair. In "add dest_colour", add counts as the single factor 1, giving {1,
    // 0x306}. With the three words "add zero one" the result is the pair of add alone, {1, 1}. The
    // unknown word mix leaves the default {1, 0}.
    const BlendCase cases[] = {
        {"add", {1, 1}},
        {"alpha_blend", {0x302, 0x303}},
        {"colour_blend", {0x300, 0x301}},
        {"modulate", {0x306, 0}},
        {"replace", {1, 0}},
        {"src_colour one", {0x300, 1}},
        {"dest_colour src_colour", {0x306, 0x300}},
        {"one zero", {1, 0}},
        {"add dest_colour", {1, 0x306}},
        {"add zero one", {1, 1}},
        {"mix", {1, 0}},
    };
    int n = 0;
    for (const BlendCase& c : cases) {
        // Each case needs its own material name and file: a name already cached keeps its first
        // definition, and a file compiled before is not read again.
        const std::string name = "blend_case_" + std::to_string(n++);
        ScriptText file("material " + name + "\n{\n technique\n {\n  pass\n  {\n   scene_blend " + c.words +
                            "\n  }\n }\n}\n",
                        name + ".material");
        ASSERT_TRUE(PUMaterialCache::getInstance()->loadMaterials(file.path()));
        PUMaterial* material = PUMaterialCache::getInstance()->getMaterial(name);
        ASSERT_NE(material, nullptr) << c.words;
        EXPECT_EQ(material->blendFunc, c.blend) << c.words;
    }

    // Mixes odd values with good ones over two passes of one technique, then adds a pass directly
    // under the material. The load must still succeed, and an odd value must not keep the lines
    // after it from being read.
    ScriptText other("material odd_pass\n{\n technique\n {\n  pass\n  {\n   lighting true\n   ambient 1 1 1\n"
                     "   specular 1 x 1\n   depth_check maybe\n  }\n  pass\n  {\n   depth_write off\n"
                     "   texture_unit\n   {\n    tex_address_mode mirror\n    texture a.png b.png\n   }\n  }\n }\n"
                     " pass\n {\n  depth_check off\n }\n}\n",
                     "odd.material");
    ASSERT_TRUE(PUMaterialCache::getInstance()->loadMaterials(other.path()));
    PUMaterial* odd = PUMaterialCache::getInstance()->getMaterial("odd_pass");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(odd->isEnabledLight) << "\"true\" is not a lighting word";
    EXPECT_EQ(odd->ambientColor, Vec4(1, 1, 1, 1)) << "three numbers change nothing";
    // The x reads as 0 while the numbers on both sides of it are kept. With no further values
    // given, alpha and shininess are 0, as they are by default.
    EXPECT_EQ(odd->specularColor, Vec4(1, 0, 1, 0));
    EXPECT_EQ(odd->shininess, 0.f);
    // Two lines could have changed this: "depth_check maybe", which is no known word, and
    // "depth_check off" in the misplaced pass.
    EXPECT_TRUE(odd->depthTest) << "a pass outside a technique is skipped";
    EXPECT_FALSE(odd->depthWrite) << "a later pass writes into the same material";
    EXPECT_EQ(odd->wrapMode, 0x8370u);
    // Of the two names after texture, the first is taken.
    EXPECT_EQ(odd->textureFile, "a.png");
}

TEST(PUMaterialTest, ScriptFolderLoadsItsSiblingMaterialsOnce) {
    TempDir root("particle3d-sibling");
    // The layout matters here: both scripts lie in a scripts folder, and their materials are
    // looked for in the materials folder next to it.
    writeAll(root.path() + "/effects/scripts/a.pu", "system a\n{\n technique t\n {\n  material sibling_blend\n }\n}\n");
    writeAll(root.path() + "/effects/scripts/b.pu", "system b\n{\n technique t\n {\n  material sibling_late\n }\n}\n");
    writeAll(root.path() + "/effects/materials/m.material",
             "material sibling_blend\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n  }\n }\n}\n");
    AutoreleasePool pool("sibling materials");
    PUParticleSystem3D* a = PUParticleSystem3D::create(root.path() + "/effects/scripts/a.pu");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getChildren().size(), 1);
    // The technique has the pair of add from m.material, though create was given no material file.
    EXPECT_EQ(static_cast<PUParticleSystem3D*>(a->getChildren().at(0))->getBlendFunc(), (BlendFunc{1, 1}))
        << "materials load before the script is translated";
    // The folder is remembered: a file added now is not found by the next script.
    writeAll(root.path() + "/effects/materials/late.material",
             "material sibling_late\n{\n technique\n {\n  pass\n  {\n   scene_blend modulate\n  }\n }\n}\n");
    PUParticleSystem3D* b = PUParticleSystem3D::create(root.path() + "/effects/scripts/b.pu");
    // A script still loads when the material it names is unknown.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PUMaterialCache::getInstance()->getMaterial("sibling_late"), nullptr);

    // With a material path, only that file is loaded.
    writeAll(root.path() + "/effects/materials/only.material",
             "material sibling_only\n{\n}\n");
    writeAll(root.path() + "/other/scripts/c.pu", "system c\n{\n}\n");
    writeAll(root.path() + "/other/materials/skipped.material", "material sibling_skipped\n{\n}\n");
    // The folder next to this script's own holds skipped.material, which the second argument must
    // keep from being loaded. The file named instead lies in the folder remembered above and is
    // loaded all the same, since being remembered stops a new walk of the folder, not a load by
    // path.
    EXPECT_NE(PUParticleSystem3D::create(root.path() + "/other/scripts/c.pu",
                                         root.path() + "/effects/materials/only.material"),
              nullptr);
    EXPECT_NE(PUMaterialCache::getInstance()->getMaterial("sibling_only"), nullptr);
    EXPECT_EQ(PUMaterialCache::getInstance()->getMaterial("sibling_skipped"), nullptr);
    // A script file that does not exist gives null, not an empty system.
    EXPECT_EQ(PUParticleSystem3D::create(root.path() + "/other/scripts/missing.pu"), nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
