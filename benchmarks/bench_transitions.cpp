// Grid effects and the page-turn transition:
// - one update of Ripple3D on a 100 × 100 grid (10,201 vertices) and of ShuffleTiles on
//   64 × 48 tiles, against the same formulas in a plain loop over float arrays (the cost
//   of the access through getOriginalVertex/setVertex and the tile calls);
// - one frame of a TransitionPageTurn at 960 × 640 on llvmpipe, against one frame of the
//   same two scenes drawn without it (the capture and blit of two grids).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tessera/actions/TSActionGrid3D.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/actions/TSActionTiledGrid.h"
#include "tessera/actions/TSTransitionPageTurn.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;

constexpr float kBenchPi = 3.1415927f;

// A headless view of the given size on the director; null when no GL context.
GLViewImpl* openView(float width, float height) {
    GLViewImpl* view = GLViewImpl::createWithRect("bench transitions", Rect(0, 0, width, height));
    if (view == nullptr) return nullptr;
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view);
    return view;
}

void closeView() {
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActions();
    director->end();
    director->mainLoop();
}

// ---------------------------------------------------------------- Ripple3D

void BM_Ripple3DUpdate(benchmark::State& st) {
    AutoreleasePool pool("bench ripple");
    if (openView(960, 640) == nullptr) return st.SkipWithError("no headless GL context");
    NodeGrid* node = NodeGrid::create();
    node->retain();
    Ripple3D* ripple = Ripple3D::create(1, Size(100, 100), Vec2(480, 320), 400, 4, 30);
    ripple->retain();
    ripple->startWithTarget(node);
    float t = 0;
    for (auto _ : st) {
        ripple->update(t);
        t = t >= 1 ? 0 : t + 0.01f;
    }
    st.counters["vertices"] = 101 * 101;
    ripple->release();
    node->release();
    pool.clear();
    closeView();
}

// The same formula over a plain array of x, y, z floats.
void BM_Ripple3DPlainLoop(benchmark::State& st) {
    const int columns = 100, rows = 100;
    std::vector<float> original(size_t(columns + 1) * (rows + 1) * 3), current(original.size());
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            float* v = &original[size_t(i * (rows + 1) + j) * 3];
            v[0] = 1024.0f / columns * i;
            v[1] = 1024.0f / rows * j;
            v[2] = 0;
        }
    }
    const float px = 480, py = 320, radius = 400, waves = 4, amplitude = 30, rate = 1;
    float t = 0;
    for (auto _ : st) {
        for (int i = 0; i <= columns; ++i) {
            for (int j = 0; j <= rows; ++j) {
                const size_t k = size_t(i * (rows + 1) + j) * 3;
                const float x = original[k], y = original[k + 1];
                float z = original[k + 2];
                const float r = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
                if (r < radius) {
                    const float rest = radius - r;
                    const float f = (rest / radius) * (rest / radius);
                    z += std::sin(t * kBenchPi * waves * 2 + rest * 0.1f) * amplitude * rate * f;
                }
                current[k] = x;
                current[k + 1] = y;
                current[k + 2] = z;
            }
        }
        benchmark::DoNotOptimize(current.data());
        t = t >= 1 ? 0 : t + 0.01f;
    }
    st.counters["vertices"] = 101 * 101;
}

// ---------------------------------------------------------------- ShuffleTiles

void BM_ShuffleTilesUpdate(benchmark::State& st) {
    AutoreleasePool pool("bench shuffle");
    if (openView(960, 640) == nullptr) return st.SkipWithError("no headless GL context");
    NodeGrid* node = NodeGrid::create();
    node->retain();
    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(64, 48), 5);
    shuffle->retain();
    shuffle->startWithTarget(node);
    float t = 0;
    for (auto _ : st) {
        shuffle->update(t);
        t = t >= 1 ? 0 : t + 0.01f;
    }
    st.counters["tiles"] = 64 * 48;
    shuffle->release();
    node->release();
    pool.clear();
    closeView();
}

// The same placement over plain arrays: 12 floats a tile, an offset in tiles per tile.
void BM_ShuffleTilesPlainLoop(benchmark::State& st) {
    const int columns = 64, rows = 48, count = columns * rows;
    const float stepX = 1024.0f / columns, stepY = 1024.0f / rows;
    std::vector<float> original(size_t(count) * 12), current(original.size());
    std::vector<float> deltaX(count), deltaY(count);
    std::srand(5);
    for (int k = 0; k < count; ++k) {
        const int i = k / rows, j = k % rows;
        const float corners[12] = {i * stepX,     j * stepY,     0, (i + 1) * stepX, j * stepY,       0,
                                   i * stepX,     (j + 1) * stepY, 0, (i + 1) * stepX, (j + 1) * stepY, 0};
        std::copy(corners, corners + 12, &original[size_t(k) * 12]);
        const int s = std::rand() % count;
        deltaX[k] = float(s / rows - i);
        deltaY[k] = float(s % rows - j);
    }
    float t = 0;
    for (auto _ : st) {
        for (int k = 0; k < count; ++k) {
            const float dx = float(int(stepX * (deltaX[k] * t)));
            const float dy = float(int(stepY * (deltaY[k] * t)));
            const float* q = &original[size_t(k) * 12];
            float* c = &current[size_t(k) * 12];
            for (int corner = 0; corner < 4; ++corner) {
                c[corner * 3] = q[corner * 3] + dx;
                c[corner * 3 + 1] = q[corner * 3 + 1] + dy;
                c[corner * 3 + 2] = q[corner * 3 + 2];
            }
        }
        benchmark::DoNotOptimize(current.data());
        t = t >= 1 ? 0 : t + 0.01f;
    }
    st.counters["tiles"] = count;
}

// ---------------------------------------------------------------- page turn

// A scene of one colour with a few shapes on it.
Scene* benchScene(const Color4B& colour) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(colour));
    DrawNode* shapes = DrawNode::create();
    for (int i = 0; i < 20; ++i) {
        shapes->drawSolidRect(Vec2(40.0f * i, 20.0f * i), Vec2(40.0f * i + 30, 20.0f * i + 30),
                              Color4F(1, 1, 1, 1));
    }
    scene->addChild(shapes);
    return scene;
}

void runTransitionFrames(benchmark::State& st, bool pageTurn) {
    AutoreleasePool pool("bench page turn");
    if (openView(960, 640) == nullptr) return st.SkipWithError("no headless GL context");
    Director* director = Director::getInstance();
    director->runWithScene(benchScene(Color4B(200, 40, 40, 255)));
    director->mainLoop();
    // A transition that never ends: the page turn mid-way, or the plain base, which draws
    // both scenes as they are.
    Scene* in = benchScene(Color4B(40, 200, 40, 255));
    TransitionScene* transition = pageTurn ? static_cast<TransitionScene*>(TransitionPageTurn::create(1e6f, in, false))
                                           : TransitionScene::create(1e6f, in);
    director->replaceScene(transition);
    for (int i = 0; i < 5; ++i) director->mainLoop();
    for (auto _ : st) {
        director->mainLoop();
        glFinish();
    }
    closeView();
}

void BM_PageTurnFrame960x640(benchmark::State& st) { runTransitionFrames(st, true); }
void BM_TwoScenesFrame960x640(benchmark::State& st) { runTransitionFrames(st, false); }

BENCHMARK(BM_Ripple3DUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ripple3DPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShuffleTilesUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShuffleTilesPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTurnFrame960x640)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoScenesFrame960x640)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
