// A program of the lower layers alone: it links the core, platform and renderer libraries
// and nothing above them (no scene graph, no frame loop). It encodes a PNG and decodes it
// again, makes a texture of it and draws it with the renderer on a headless GL context,
// then reads the drawn pixels back.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"

using namespace tessera;

namespace {

constexpr int kSize = 16;

int fail(const char* what) {
    std::fprintf(stderr, "renderer-only program: %s\n", what);
    return 1;
}

V3F_C4B_T2F corner(float x, float y, float u, float v) {
    V3F_C4B_T2F out;
    out.vertices = Vec3(x, y, 0.0f);
    out.colors = Color4B(255, 255, 255, 255);
    out.texCoords = Tex2F(u, v);
    return out;
}

} // namespace

int main() {
    host::HostScreen::Settings settings;
    settings.width = kSize;
    settings.height = kSize;
    host::HostScreen* screen = host::HostScreen::create(settings);
    if (screen == nullptr) return fail("no headless GL context");
    screen->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    Configuration::getInstance()->gatherGPUInfo();

    // A 2x2 image, left column red and right column blue, through a PNG file and back.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    Image written;
    if (!written.initWithRawData(texels, sizeof(texels), 2, 2, 8, false)) return fail("raw image refused");
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/tessera_renderer_only.png";
    if (!written.saveToFile(path, false)) return fail("PNG not written");
    Image read;
    if (!read.initWithImageFile(path)) return fail("PNG not decoded");
    std::remove(path.c_str());
    if (read.getWidth() != 2 || read.getHeight() != 2) return fail("decoded image has the wrong size");

    Texture2D* texture = new Texture2D();
    if (!texture->initWithImage(&read)) return fail("texture not made");
    texture->setAliasTexParameters();

    RenderState::initialize();
    Renderer* renderer = new Renderer();
    renderer->initGLView();
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (state == nullptr) return fail("no built-in program");

    // The whole viewport in clip space.
    V3F_C4B_T2F_Quad quad;
    quad.tl = corner(-1, 1, 0, 0);
    quad.bl = corner(-1, -1, 0, 1);
    quad.tr = corner(1, 1, 1, 0);
    quad.br = corner(1, -1, 1, 1);
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    QuadCommand command;
    command.init(0, texture->getName(), state, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();

    unsigned char left[4] = {};
    unsigned char right[4] = {};
    glReadPixels(2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(kSize - 3, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    const bool drawn = left[0] > 200 && left[2] < 50 && right[0] < 50 && right[2] > 200;
    const int drawCalls = static_cast<int>(renderer->getDrawnBatches());

    delete renderer;
    texture->release();
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    RenderState::finalize();
    screen->release();
    if (!drawn) return fail("the texture was not drawn where the quad is");
    if (drawCalls != 1) return fail("one quad should be one draw call");
    std::printf("renderer-only program: drew a decoded PNG with core, platform and renderer alone\n");
    return 0;
}
