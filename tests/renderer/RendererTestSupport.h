#pragma once
// Shared pieces of the renderer tests: a renderer on the test's GL context, plain
// textures, quads placed in pixels, and the program that batches use.

#include <vector>

#include "support/GLTestContext.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {
namespace testing {

class RendererFixture : public GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        RenderState::initialize();
        renderer.reset(new Renderer());
        renderer->initGLView();
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
        white = makeTexture(255, 255, 255);
        otherWhite = makeTexture(255, 255, 255);
    }

    void TearDown() override {
        renderer.reset();
        GL::deleteTexture(white);
        GL::deleteTexture(otherWhite);
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        RenderState::finalize();
        GLTestContext::TearDown();
    }

    // A 1x1 RGBA texture of that colour.
    static GLuint makeTexture(uint8_t r, uint8_t g, uint8_t b) {
        GLuint name = 0;
        glGenTextures(1, &name);
        GL::bindTexture2D(name);
        const uint8_t texel[4] = {r, g, b, 255};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        return name;
    }

    // Pixel x to clip space; pixel y counts from the top row.
    static float clipX(float x) { return x / (kWidth / 2.0f) - 1.0f; }
    static float clipY(float y) { return 1.0f - y / (kHeight / 2.0f); }

    static V3F_C4B_T2F vertex(float x, float y, Color4B color, float u, float v) {
        V3F_C4B_T2F out;
        out.vertices = Vec3(clipX(x), clipY(y), 0.0f);
        out.colors = color;
        out.texCoords = Tex2F(u, v);
        return out;
    }

    // The pixel rectangle [x0, x1) x [y0, y1), y downward.
    static V3F_C4B_T2F_Quad quad(float x0, float y0, float x1, float y1, Color4B color) {
        V3F_C4B_T2F_Quad q;
        q.tl = vertex(x0, y0, color, 0, 0);
        q.bl = vertex(x0, y1, color, 0, 1);
        q.tr = vertex(x1, y0, color, 1, 0);
        q.br = vertex(x1, y1, color, 1, 1);
        return q;
    }

    std::unique_ptr<Renderer> renderer;
    GLProgramState* state = nullptr;  // shared, owned by the state cache
    GLuint white = 0;
    GLuint otherWhite = 0;
};

} // namespace testing
} // namespace tessera
