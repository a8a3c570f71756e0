/*
 * Judges material passes by the pixel they leave in the middle of the frame, so uniforms,
 * textures, blending and cloning are tested through a real draw. Selecting a technique gives its
 * first pass; the pass is bound, a quad is drawn, the pass is unbound and the centre is read. The
 * caches involved are singletons that outlive a test while the GL names in them do not, so the
 * fixture empties them before its context goes.
 */
#include <gtest/gtest.h>

#include "support/GLTestContext.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace {

using testing::colorNear;
using testing::rgba;

// Draws passes of "drawn.material" over a full-screen quad and reads the result back.
class MaterialDrawTest : public testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        RenderState::initialize();
        FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES, true);
        // GL as the default block records it.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        _material = Material::createWithFilename("materials/drawn.material");
        ASSERT_NE(_material, nullptr);
    }
    void TearDown() override {
        // The test holds no reference of its own, so the pointer is dropped before the pool drain
        // that may free the material.
        _material = nullptr;
        drainPool();
        // Cached textures are names in this test's context, which goes now.
        Director::getInstance()->getTextureCache()->removeAllTextures();
        GLProgramCache::destroyInstance();
        RenderState::finalize();
        GLTestContext::TearDown();
    }

    Pass* pass(const char* technique) {
        _material->setTechnique(technique);
        // Guards against drawing another technique unnoticed. It is an EXPECT because gtest's
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        EXPECT_EQ(_material->getTechnique()->getName(), technique);
        return _material->getTechnique()->getPassByIndex(0);
    }

    void drawWith(Pass* pass) {
        // With an identity matrix these are clip-space corners: bottom left, bottom right, top
        // left, top right, the order in which a strip forms two triangles.
        static const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        pass->bind(Mat4::IDENTITY);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        // With no buffer bound, GL takes the last argument below as a memory address; with one
        // bound it would be an offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        pass->unbind();
    }

    uint32_t centre() const { return pixel(kWidth / 2, kHeight / 2); }

    Material* _material = nullptr;
};

TEST_F(MaterialDrawTest, IntegerUniformsGetTheirNumbers) {
    drawWith(pass("modes"));
    EXPECT_TRUE(colorNear(centre(), rgba(0, 255, 0)));
}

TEST_F(MaterialDrawTest, SamplerBindsTheCachedTextureWithTheFilesParameters) {
    Pass* sampled = pass("sampled");
    drawWith(sampled);
    EXPECT_TRUE(colorNear(centre(), rgba(0, 255, 0)));

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("green4.png");
    ASSERT_NE(texture, nullptr);
    // GL reads texture parameters only from a bound texture, so it is bound again before the
    // queries.
    GL::bindTexture2D(texture->getName());
    GLint minFilter = 0, wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
}

TEST_F(MaterialDrawTest, PassWithoutAProgramDrawsWithTheTargetNodesAndRestoresTheBlendAfter) {
    GLProgramState* state = GLProgramState::getOrCreateWithShaders("materials/solid.vert", "materials/solid.frag", "");
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_color", Vec4(0, 0, 1, 1));
    state->setUniformFloat("u_gain", 1.0f);
    Node* node = Node::create();
    node->setGLProgramState(state);
    EXPECT_EQ(node->getGLProgramState(), state);
    EXPECT_EQ(node->getGLProgram(), state->getGLProgram());
    _material->setTarget(node);

    // The red background tells adding from overwriting: without the pass's blend the centre would
    // be plain blue.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Pass* additive = pass("fromTarget");
    // Precondition of the test: the pass has no program state of its own, so what it draws with
    // has to come from the target node.
    ASSERT_EQ(additive->getGLProgramState(), nullptr);
    drawWith(additive);
    // Blue added onto the red: the pass's blend (ONE, ONE) with the node's program.
    EXPECT_TRUE(colorNear(centre(), rgba(255, 0, 255)));

    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    // No bits left in the default block means that unbind() has undone the pass's changes, in the
    // record as well as in GL.
    EXPECT_EQ(RenderState::StateBlock::getDefaultStateBlock()->getBits(), 0);
}

TEST_F(MaterialDrawTest, ClonedMaterialDrawsLikeItsSource) {
    Material* copy = _material->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "");
    EXPECT_EQ(copy->getTechniqueCount(), 3);
    copy->setTechnique("modes");
    Pass* copied = copy->getTechnique()->getPassByIndex(0);
    // The clone has its own program state, so uniforms set on one material do not reach the other.
    // The call to pass() also switches the source to the same technique, which makes the
    // comparison like for like.
    EXPECT_NE(copied->getGLProgramState(), pass("modes")->getGLProgramState());
    drawWith(copied);
    EXPECT_TRUE(colorNear(centre(), rgba(0, 255, 0)));
}

} // namespace
} // namespace tessera
