// Lists: one frame of an inertia scroll in a list of 10,000 rows (the scroll step, the
// visit and the render queue), against the same list of 100 rows; and the closest-item
// search over 10,000 items, against a linear scan of the same items.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSListView.h"

namespace {

using namespace tessera;

ui::ListView* listBenchMake(int rows) {
    ui::ListView* list = ui::ListView::create();
    list->setContentSize(Size(200, 300));
    list->setClippingType(ui::Layout::ClippingType::SCISSOR);
    list->setItemsMargin(2);
    for (int i = 0; i < rows; ++i) {
        ui::Layout* row = ui::Layout::create();
        row->setContentSize(Size(200, 30));
        row->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        row->setBackGroundColor(Color3B(static_cast<uint8_t>(i * 7), 120, 200));
        list->pushBackCustomItem(row);
    }
    list->doLayout();
    return list;
}

void BM_ListInertiaFrame(benchmark::State& st) {
    GLViewImpl* view = GLViewImpl::createWithRect("bench lists", Rect(0, 0, 480, 320));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Renderer* renderer = director->getRenderer();
    Scene* scene = Scene::create();
    ui::ListView* list = listBenchMake(static_cast<int>(st.range(0)));
    scene->addChild(list);
    director->runWithScene(scene);
    director->mainLoop();

    double frameSeconds = 0;
    for (auto _ : st) {
        // A long eased scroll stands for the inertia after a flick; restart it at the ends.
        if (!list->isAutoScrolling()) {
            if (list->getInnerContainerPosition().y >= 0) {
                list->jumpToTop();
            }
            list->scrollToBottom(600.0f, true);
        }
        const auto start = std::chrono::steady_clock::now();
        list->update(1.0f / 60.0f);
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        Camera::setVisitingCamera(nullptr);
        frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    glFinish();
    st.counters["frame_us"] = frameSeconds * 1e6 / static_cast<double>(st.iterations());
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_ListInertiaFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Item centres as the linear layout places them; the searches look for the middle of the view.
void BM_ClosestItemSearch(benchmark::State& st) {
    ui::ListView* list = listBenchMake(10000);
    list->retain();
    const Vec2 anchor(0.5f, 0.5f);
    float y = 0;
    for (auto _ : st) {
        y = std::fmod(y + 997.0f, 320000.0f);
        benchmark::DoNotOptimize(list->getClosestItemToPosition(Vec2(100, y), anchor));
    }
    list->release();
}
BENCHMARK(BM_ClosestItemSearch);

void BM_ClosestItemLinearScan(benchmark::State& st) {
    ui::ListView* list = listBenchMake(10000);
    list->retain();
    float y = 0;
    for (auto _ : st) {
        y = std::fmod(y + 997.0f, 320000.0f);
        ui::Widget* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (ui::Widget* item : list->getItems()) {
            const Vec2 centre(item->getLeftBoundary() + item->getContentSize().width / 2,
                              item->getBottomBoundary() + item->getContentSize().height / 2);
            const float d = (centre - Vec2(100, y)).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = item;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    list->release();
}
BENCHMARK(BM_ClosestItemLinearScan);

} // namespace
