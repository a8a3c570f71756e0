// 10,000 quad commands of one material per frame: CPU time to queue, sort and batch
// them, and the draw calls it takes (the floor is one per full 16384-quad batch).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"

namespace {

using namespace tessera;

// Drives a bare Renderer on a small headless screen, with no director or scene. It lays out the
// quads once, then on each iteration initialises and queues one command per quad and has the
// renderer draw them. The commands point into the quad array and the renderer is handed pointers
// to the commands, so both vectors get their full size first and must not grow. The inner block
// ends before the screen is released, so the GL objects go while their context is still there.
void BM_TenThousandQuadsOneMaterial(benchmark::State& st) {
    host::HostScreen::Settings settings;
    settings.width = 64;
    settings.height = 64;
    host::HostScreen* screen = host::HostScreen::create(settings);
    if (screen == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    screen->retain();
    {
        AutoreleasePool pool("bench");
        // A new context has none of the bindings the cache may remember from an earlier one.
        GL::resetStateCache();
        RenderState::initialize();
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        GL::bindTexture2D(texture);
        const uint8_t texel[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

        const int count = int(st.range(0));
        std::vector<V3F_C4B_T2F_Quad> quads(count);
        for (int i = 0; i < count; ++i) {
            // A 100 by 100 grid over clip space, from -1 to 1 in steps of 0.02: quad 250 is in
            // column 50, row 2, at (0, -0.96). Rows wrap after 10,000 quads, so later ones lie on
            // top of the first.
            const float x = -1.0f + (i % 100) * 0.02f;
            const float y = -1.0f + (i / 100 % 100) * 0.02f;
            quads[i].tl.vertices = Vec3(x, y + 0.01f, 0);
            quads[i].bl.vertices = Vec3(x, y, 0);
            quads[i].tr.vertices = Vec3(x + 0.01f, y + 0.01f, 0);
            quads[i].br.vertices = Vec3(x + 0.01f, y, 0);
        }
        std::vector<QuadCommand> commands(count);
        auto renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        double drawCalls = 0;
        double queueSeconds = 0;
        for (auto _ : st) {
            renderer->clearDrawStats();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                // Texture, program state, blend function and order are the same for every command,
                // which is what allows them to be merged.
                commands[i].init(0, texture, state, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1, Mat4::IDENTITY, 0);
                renderer->addCommand(&commands[i]);
            }
            queueSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Empties the queue, so the same command objects can be used again on the next pass.
            renderer->render();
            drawCalls = double(renderer->getDrawnBatches());
        }
        // Let the driver finish outside the timed loop.
        glFinish();
        st.counters["draw_calls_per_frame"] = drawCalls;
        st.counters["quads_per_frame"] = count;
        // init + addCommand alone, per frame; the rest of the time is render().
        st.counters["queue_us_per_frame"] = queueSeconds * 1e6 / double(st.iterations());
        // The renderer goes first, then the texture and the shared caches it drew with, all before
        // the screen is released.
        renderer.reset();
        GL::deleteTexture(texture);
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        RenderState::finalize();
    }
    screen->release();
}
// The two counts lie on either side of a full batch: 10,000 quads fit in one, 20,000 need at least
// two.
BENCHMARK(BM_TenThousandQuadsOneMaterial)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
