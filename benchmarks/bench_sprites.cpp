// 10,000 sprites of one texture, each moved every frame: CPU time per frame to visit
// them (transforms, culling, queueing) and to batch and submit them (headless
// renderer), and the draw calls per frame; once drawing themselves, once inside a
// sprite batch node.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"

namespace {

using namespace tessera;

constexpr float kWidth = 480;
constexpr float kHeight = 320;

Texture2D* benchTexture() {
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, true);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "bench_sprites_white");
    image->release();
    return texture;
}

void runSprites(benchmark::State& st, bool batched) {
    AutoreleasePool pool("bench sprites");
    GLViewImpl* view = GLViewImpl::createWithRect("bench sprites", Rect(0, 0, kWidth, kHeight));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Renderer* renderer = director->getRenderer();

    const int count = static_cast<int>(st.range(0));
    Texture2D* texture = benchTexture();
    Scene* scene = Scene::create();
    Node* parent = scene;
    if (batched) {
        parent = SpriteBatchNode::createWithTexture(texture, count);
        scene->addChild(parent);
    }
    std::vector<Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    // A running scene, so that its camera is the default one the sprites cull against.
    director->runWithScene(scene);
    director->mainLoop();

    double visitSeconds = 0;
    double renderSeconds = 0;
    double drawCalls = 0;
    unsigned frame = 0;
    for (auto _ : st) {
        ++frame;
        for (int i = 0; i < count; ++i) {
            sprites[static_cast<size_t>(i)]->setPosition(static_cast<float>((i * 7 + frame) % 470) + 5,
                                                         static_cast<float>((i * 13 + frame) % 310) + 5);
        }
        renderer->clearDrawStats();
        Camera::setVisitingCamera(scene->getDefaultCamera());
        const auto start = std::chrono::steady_clock::now();
        scene->visit(renderer, Mat4::IDENTITY, 0);
        const auto visited = std::chrono::steady_clock::now();
        renderer->render();
        const auto rendered = std::chrono::steady_clock::now();
        Camera::setVisitingCamera(nullptr);
        visitSeconds += std::chrono::duration<double>(visited - start).count();
        renderSeconds += std::chrono::duration<double>(rendered - visited).count();
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
    }
    glFinish();
    const double iterations = static_cast<double>(st.iterations());
    st.counters["sprites"] = count;
    st.counters["draw_calls_per_frame"] = drawCalls;
    // Transforms, culling and queueing of the commands.
    st.counters["visit_us_per_frame"] = visitSeconds * 1e6 / iterations;
    // Sorting, batching and submitting to GL.
    st.counters["render_us_per_frame"] = renderSeconds * 1e6 / iterations;

    director->end();
    director->mainLoop();  // the purge runs at the next pass and ends the view
}

void BM_SpritesDrawingThemselves(benchmark::State& st) { runSprites(st, false); }
void BM_SpritesInABatchNode(benchmark::State& st) { runSprites(st, true); }

BENCHMARK(BM_SpritesDrawingThemselves)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesInABatchNode)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
