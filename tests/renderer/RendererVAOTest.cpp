/*
 * Draws a quad batch and a triangle batch through a renderer that uses vertex array objects and
 * mapped buffers, and checks counts, colours and GL errors. The fixture installs the extension
 * entry points in the state cache hooks and the renderer's function table, builds the renderer on
 * top of them, and puts both tables back afterwards. Both are global, so installation has to come
 * before the renderer and restoring has to come after it is gone.
 */
#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSTrianglesCommand.h"

namespace tessera {
namespace {

using testing::colorNear;
using testing::rgba;

// The same drawing with vertex array objects and mapped uploads, as on the device.
class RendererVAOTest : public testing::RendererFixture {
protected:
    // Calls the GL context's SetUp directly and repeats the rest of RendererFixture's, because
    // that one would build the renderer before the extension functions are in place.
    void SetUp() override {
        GLTestContext::SetUp();
        ASSERT_TRUE(screen()->hasExtension("GL_OES_vertex_array_object"));
        savedHooks = GL::getStateCacheHooks();
        RenderState::initialize();
        GL::StateCacheHooks hooks = GL::getStateCacheHooks();
        hooks.supportsShareableVAO = [] { return true; };
        hooks.bindVertexArray = reinterpret_cast<void (*)(GLuint)>(host::HostScreen::getProcAddress("glBindVertexArrayOES"));
        GL::setStateCacheHooks(hooks);
        RendererGLFunctions functions;
        functions.genVertexArrays =
            reinterpret_cast<void (*)(GLsizei, GLuint*)>(host::HostScreen::getProcAddress("glGenVertexArraysOES"));
        functions.deleteVertexArrays = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(
            host::HostScreen::getProcAddress("glDeleteVertexArraysOES"));
        functions.mapBuffer =
            reinterpret_cast<void* (*)(GLenum, GLenum)>(host::HostScreen::getProcAddress("glMapBufferOES"));
        functions.unmapBuffer =
            reinterpret_cast<GLboolean (*)(GLenum)>(host::HostScreen::getProcAddress("glUnmapBufferOES"));
        Renderer::setGLFunctions(functions);
        ASSERT_TRUE(Renderer::supportsVAO());
        renderer.reset(new Renderer());
        renderer->initGLView();
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        white = makeTexture(255, 255, 255);
        otherWhite = makeTexture(255, 255, 255);
    }
    void TearDown() override {
        // The base call destroys the renderer while the extension functions are still installed;
        // only then are the defaults and the saved hooks put back for later tests.
        RendererFixture::TearDown();
        Renderer::setGLFunctions(RendererGLFunctions());
        GL::setStateCacheHooks(savedHooks);
    }
    GL::StateCacheHooks savedHooks;
};

TEST_F(RendererVAOTest, QuadsAndTrianglesDrawThroughVertexArrayObjects) {
    V3F_C4B_T2F_Quad left = quad(0, 0, 32, 64, Color4B(255, 0, 0, 255));
    QuadCommand quads;
    quads.init(0, white, state, BlendFunc::DISABLE, &left, 1, Mat4::IDENTITY, 0);
    V3F_C4B_T2F tri[3] = {vertex(32, 0, Color4B(0, 0, 255, 255), 0, 0), vertex(32, 64, Color4B(0, 0, 255, 255), 0, 1),
                          vertex(64, 64, Color4B(0, 0, 255, 255), 1, 1)};
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand triangles;
    triangles.init(0, white, state, BlendFunc::DISABLE, TrianglesCommand::Triangles{tri, indices, 3, 3},
                   Mat4::IDENTITY, 0);
    // Two frames: the second writes into the orphaned buffers.
    for (int frame = 0; frame < 2; ++frame) {
        renderer->clearDrawStats();
        renderer->addCommand(&quads);
        renderer->addCommand(&triangles);
        renderer->render();
        // The quad counts as 6 vertices and the triangle as 3, so 9 in all; the two command types
        // stay separate batches although they share texture, state and blending.
        EXPECT_EQ(renderer->getDrawnBatches(), 2);
        EXPECT_EQ(renderer->getDrawnVertices(), 9);
    }
    EXPECT_TRUE(colorNear(pixel(10, 30), rgba(255, 0, 0)));
    // The triangle's slanted edge follows y = 2 * (x - 32), so at x = 36 the pixels below row 8
    // are blue.
    EXPECT_TRUE(colorNear(pixel(36, 60), rgba(0, 0, 255)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
} // namespace tessera
