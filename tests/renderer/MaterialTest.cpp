/*
 * Loads material files from the fixtures directory and checks the object tree they give, then
 * draws with it in a real GL context. A material holds techniques, a technique holds passes, and
 * binding a pass applies the render state collected along that chain together with the pass's
 * program and uniforms. The fixture sets GL to the values a fresh default state block records, so
 * a bind or unbind can be judged by reading GL back. Tests look at the tree first, then at GL
 * flags and the centre pixel. Caches filled during a test are emptied before its context is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSProperties.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "support/GLQueries.h"

using tessera::GLProgramState;
using tessera::Mat4;
using tessera::Material;
using tessera::Pass;
using tessera::RenderState;
using tessera::Technique;
using tessera::testing::colorNear;
using tessera::testing::rgba;
using tessera::testing::depthMask;
namespace GL = tessera::GL;

namespace {

class MaterialTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        RenderState::initialize();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES, true);
        // GL holds what the default block records.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
    }
    // The base TearDown must come last: textures, programs and the default state block are let go
    // while the context that owns their GL names still exists. A cached program or texture that
    // outlived it would hand the next test a name its new context does not know.
    void TearDown() override {
        drainPool();
        // Cached textures are names in this test's context, which goes now.
        tessera::Director::getInstance()->getTextureCache()->removeAllTextures();
        // Programs built from this test's context go with it.
        tessera::GLProgramCache::destroyInstance();
        RenderState::finalize();
        GLTestContext::TearDown();
    }

    // EXPECT_NE records a failure but lets the test run on, so each caller still needs its own
    // ASSERT_NE before it dereferences the result.
    Material* loadBox() {
        Material* material = Material::createWithFilename("materials/box.material");
        EXPECT_NE(material, nullptr);
        return material;
    }

    // Binds the pass, draws a full-screen quad through attribute 0, unbinds.
    void drawWith(Pass* pass) {
        static const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        pass->bind(Mat4::IDENTITY);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        // With buffer 0 bound, the pointer in the next call is read as an address in client
        // memory. With another buffer bound it would be taken as an offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
        // Four strip vertices make two triangles that cover clip space from -1 to 1 on both axes,
        // so the centre pixel is hit whatever the size of the surface.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    uint32_t centre() const { return pixel(kWidth / 2, kHeight / 2); }
};

TEST_F(MaterialTest, FileGivesNamedTechniquesWithTheFirstCurrent) {
    Material* material = loadBox();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "box");
    // The third technique is "broken", which ShaderWithoutBothFilesLeavesThePassWithoutAProgram
    // looks up by name.
    ASSERT_EQ(material->getTechniqueCount(), 3);
    EXPECT_EQ(material->getTechniqueByIndex(0)->getName(), "bright");
    EXPECT_EQ(material->getTechniqueByIndex(1)->getName(), "dim");
    EXPECT_EQ(material->getTechnique(), material->getTechniqueByIndex(0));
    EXPECT_EQ(material->getTechniqueByName("nope"), nullptr);

    material->setTechnique("dim");
    EXPECT_EQ(material->getTechnique()->getName(), "dim");
    // An unknown name is ignored: the current technique stays "dim" and does not become null or
    // fall back to the first.
    material->setTechnique("nope");
    EXPECT_EQ(material->getTechnique()->getName(), "dim");

    // Parents form the chain pass -> technique -> material.
    Technique* bright = material->getTechniqueByName("bright");
    ASSERT_EQ(bright->getPassCount(), 1);
    EXPECT_EQ(bright->getParent(), material);
    EXPECT_EQ(bright->getPassByIndex(0)->getParent(), bright);
}

TEST_F(MaterialTest, RenderStateNamespacesLandWhereTheyBelong) {
    Material* material = loadBox();
    ASSERT_NE(material, nullptr);
    using StateBlock = RenderState::StateBlock;
    // The technique's block goes to the material, so every technique sees it.
    EXPECT_EQ(material->getStateBlock()->getBits(), StateBlock::RS_DEPTH_WRITE | StateBlock::RS_CULL_FACE);
    EXPECT_EQ(material->getTechniqueByName("dim")->getStateBlock()->getBits(), 0);
    Pass* bright = material->getTechniqueByName("bright")->getPassByIndex(0);
    EXPECT_EQ(bright->getStateBlock()->getBits(), StateBlock::RS_BLEND);
    // A foreign namespace ends the pass: the renderState after it is dropped, the shader before it kept.
    Pass* dim = material->getTechniqueByName("dim")->getPassByIndex(0);
    EXPECT_EQ(dim->getStateBlock()->getBits(), 0);
    EXPECT_NE(dim->getGLProgramState(), nullptr);
}

TEST_F(MaterialTest, ShaderWithoutBothFilesLeavesThePassWithoutAProgram) {
    // The capture has to exist before the file is loaded, because the message is logged while the
    // pass is being built.
    tessera::testing::LogCapture capture;
    Material* material = loadBox();
    ASSERT_NE(material, nullptr);
    Pass* broken = material->getTechniqueByName("broken")->getPassByIndex(0);
    // A pass with a faulty shader entry stays in the tree without a program state, so code that
    // walks passes must allow for null here, as the clone test does.
    EXPECT_EQ(broken->getGLProgramState(), nullptr);
    EXPECT_TRUE(capture.contains("vertexShader and fragmentShader"));
}

TEST_F(MaterialTest, PassesDrawWithTheirUniformsAndChainState) {
    Material* material = loadBox();
    ASSERT_NE(material, nullptr);
    Pass* bright = material->getTechnique()->getPassByIndex(0);

    // The material's depth write and the pass's blend-off apply, and the cull face from
    // the dim technique's block too (it sits on the material).
    drawWith(bright);
    EXPECT_TRUE(colorNear(centre(), rgba(255, 0, 0)));
    EXPECT_TRUE(depthMask());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // Up to this call the pass's state is still in GL, which is what the checks above read.
    // Unbinding puts back the defaults set in SetUp: depth writes off, blending on, culling off,
    // and no bits left in the record.
    bright->unbind();
    EXPECT_FALSE(depthMask());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(RenderState::StateBlock::getDefaultStateBlock()->getBits(), 0);

    material->setTechnique("dim");
    // Clearing depth needs the write mask the unbind just turned off.
    glDepthMask(GL_TRUE);
    // The bright pass drew the same quad with depth writes on. Its depth would still be in the
    // buffer, and under GL_LESS an equal depth fails, so without this clear the dim quad would be
    // rejected.
    glClear(GL_DEPTH_BUFFER_BIT);
    // Turns the mask off again by hand, because the default block still records depth writes as
    // off and GL has to agree with it before the next bind.
    glDepthMask(GL_FALSE);
    drawWith(material->getTechnique()->getPassByIndex(0));
    material->getTechnique()->getPassByIndex(0)->unbind();
    // Half of 255 is 127.5, which may round either way, so this comparison is given a wider
    // tolerance than the one for pure red.
    EXPECT_TRUE(colorNear(centre(), rgba(0, 128, 0), 3));
}

TEST_F(MaterialTest, HashCombinesProgramAndTexture) {
    Material* material = loadBox();
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    const GLuint program = pass->getGLProgramState()->getGLProgram()->getProgram();
    // The values are joined by exclusive or, so their order does not matter. For program 1 the
    // result would be 1 ^ 0xFFFFFFFF ^ 0x12345678 = 0xEDCBA986.
    EXPECT_EQ(pass->getHash(), program ^ 0xFFFFFFFFu ^ 0x12345678u);
}

TEST_F(MaterialTest, CloneCopiesTechniquesAndPassesWithOwnProgramStates) {
    Material* material = loadBox();
    ASSERT_NE(material, nullptr);
    // Picks a technique other than the first, so that a clone which merely fell back to its first
    // technique would be noticed.
    material->setTechnique("dim");
    Material* copy = material->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "");
    ASSERT_EQ(copy->getTechniqueCount(), material->getTechniqueCount());
    // Compares pointers: the current technique must be the copy's own "dim", not the one that
    // belongs to the source.
    EXPECT_EQ(copy->getTechnique(), copy->getTechniqueByName("dim"));
    EXPECT_EQ(copy->getStateBlock()->getBits(), material->getStateBlock()->getBits());
    EXPECT_NE(copy->getStateBlock(), material->getStateBlock());

    for (ssize_t t = 0; t < copy->getTechniqueCount(); ++t) {
        Technique* original = material->getTechniqueByIndex(t);
        Technique* cloned = copy->getTechniqueByIndex(t);
        EXPECT_EQ(cloned->getName(), original->getName());
        EXPECT_EQ(cloned->getParent(), copy);
        ASSERT_EQ(cloned->getPassCount(), original->getPassCount());
        for (ssize_t p = 0; p < cloned->getPassCount(); ++p) {
            Pass* a = original->getPassByIndex(p);
            Pass* b = cloned->getPassByIndex(p);
            EXPECT_EQ(b->getParent(), cloned);
            // The "broken" technique's pass has no program state. Its clone must have none either,
            // and the checks below would dereference null.
            if (a->getGLProgramState() == nullptr) {
                EXPECT_EQ(b->getGLProgramState(), nullptr);
                continue;
            }
            ASSERT_NE(b->getGLProgramState(), nullptr);
            // Uniform values are set on the program state, so each pass gets a state of its own,
            // while the linked GL program behind both is the same object.
            EXPECT_NE(b->getGLProgramState(), a->getGLProgramState());
            EXPECT_EQ(b->getGLProgramState()->getGLProgram(), a->getGLProgramState()->getGLProgram());
        }
    }

    // The copy draws like the source.
    drawWith(copy->getTechnique()->getPassByIndex(0));
    copy->getTechnique()->getPassByIndex(0)->unbind();
    EXPECT_TRUE(colorNear(centre(), rgba(0, 128, 0), 3));
}

TEST_F(MaterialTest, MissingAndEmptyFilesGiveNoMaterial) {
    EXPECT_EQ(Material::createWithFilename("materials/no-such.material"), nullptr);
    EXPECT_EQ(Material::createWithFilename("materials/empty.material"), nullptr);
}

TEST_F(MaterialTest, NamespacePathPicksAMaterialFromATreeTheCallerKeeps) {
    const std::string path = tessera::FileUtils::getInstance()->fullPathForFilename("materials/box.material");
    // The tree made here belongs to the test, which deletes the root at the end. The "later"
    // namespace is reached through the root and is not deleted separately.
    tessera::Properties* root = tessera::Properties::createNonRefCounted(path);
    ASSERT_NE(root, nullptr);
    tessera::Properties* later = root->getNamespace("later");
    ASSERT_NE(later, nullptr);
    Material* material = Material::createWithProperties(later);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "later");
    EXPECT_EQ(material->getTechniqueCount(), 1);
    EXPECT_EQ(material->getTechnique()->getPassCount(), 0);
    delete root;
}

TEST_F(MaterialTest, ProgramStateMaterialHasOneTechniqueOfOnePass) {
    GLProgramState* state = GLProgramState::getOrCreateWithShaders("materials/solid.vert", "materials/solid.frag", "");
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_color", tessera::Vec4(0, 0, 1, 1));
    state->setUniformFloat("u_gain", 1.0f);
    Material* material = Material::createWithGLStateProgram(state);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getTechniqueCount(), 1);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    // The material uses the very state it was given, not a copy, so the blue colour and the gain
    // set above are what the draw uses.
    EXPECT_EQ(pass->getGLProgramState(), state);
    drawWith(pass);
    pass->unbind();
    EXPECT_TRUE(colorNear(centre(), rgba(0, 0, 255)));
}

TEST_F(MaterialTest, SamplersLoadThroughTheTextureCache) {
    if (tessera::Director::getInstance()->getTextureCache() == nullptr) {
        GTEST_SKIP() << "the director has no texture cache in this build";
    }
    Material* material = Material::createWithFilename("materials/sampled.material");
    ASSERT_NE(material, nullptr);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass->getGLProgramState(), nullptr);

    // Asks the cache for the image the material's sampler names, so the parameters read below are
    // those the material load left on that texture.
    tessera::Texture2D* texture = tessera::Director::getInstance()->getTextureCache()->addImage("materials/checker.png");
    ASSERT_NE(texture, nullptr);
    // glGetTexParameteriv reports on the texture bound to the active unit, so it must be bound
    // before the queries.
    GL::bindTexture2D(texture->getName());
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    // The two filters differ, and so do the two wrap modes, so a mix-up of min with mag or of S
    // with T would show.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);

    drawWith(pass);
    pass->unbind();
    EXPECT_NE(centre(), rgba(0, 0, 0, 0));
}

} // namespace
