// Widgets: one tap offered to 1,000 buttons that each sit inside two nested clipping
// layouts (every button's own hit test passes, so each one walks its clipping layouts),
// against 1,000 plain node-owned listeners (bench_events); and one frame of 1,000
// nine-slice sprites resized every frame, against 1,000 plain sprites of the same
// texture (bench_sprites).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSScale9Sprite.h"
#include "tessera/ui/TSWidget.h"

#include "tests/support/RunningScene.h"

namespace {

using namespace tessera;
using tessera::testing::RunningScene;

// Both benchmarks below use this count, so one tap and one frame each deal with the same number of
// objects.
constexpr int kUIBenchCount = 1000;

// Needs no GL view: the scene is made the running one through a test helper and entered by hand,
// and the director's main loop never turns.
void BM_TapOver1000ClippedButtons(benchmark::State& state) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher is shared by the whole process, so its state is set here rather than assumed.
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    scene->addChild(Camera::create());
    std::vector<ui::Widget*> buttons;
    for (int i = 0; i < kUIBenchCount; ++i) {
        // The outer layout lies away from the tap, the inner one around it, the button
        // over the whole screen: the hit test passes and the clipping walk fails at the top.
        ui::Layout* outer = ui::Layout::create();
        outer->setContentSize(Size(30, 30));
        // Positions run from (200, 200) to (200 + 39 * 5, 200 + 24 * 4) = (395, 296) for i = 999,
        // so each outer box stays to the right of the tap at x = 100.
        outer->setPosition(Vec2(static_cast<float>(200 + (i % 40) * 5), static_cast<float>(200 + (i / 40) * 4)));
        outer->setClippingEnabled(true);
        outer->setClippingType(ui::Layout::ClippingType::SCISSOR);
        ui::Layout* inner = ui::Layout::create();
        inner->setContentSize(Size(400, 400));
        // A child is placed relative to its parent; the negated position cancels the outer offset
        // and puts the inner layout back at the scene's origin, where its 400 × 400 box covers the
        // tap.
        inner->setPosition(-outer->getPosition());
        inner->setClippingEnabled(true);
        ui::Widget* button = ui::Widget::create();
        // Without this the widget would size itself by its content and not keep the 480 × 320 set
        // on the next line.
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(480, 320));
        button->setAnchorPoint(Vec2::ZERO);
        button->setTouchEnabled(true);
        inner->addChild(button);
        outer->addChild(inner);
        scene->addChild(outer);
        buttons.push_back(button);
    }
    // The scene has to be in place before the pool below is cleared, or that clearing would take
    // the last reference to an autoreleased scene.
    RunningScene::set(scene);
    scene->onEnter();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // One touch and one event on the stack serve every iteration. Only BEGAN is ever sent, which
    // works because no button claims the touch, so each dispatch starts from the same state.
    Touch touch;
    touch.setTouchInfo(0, 100.0f, 100.0f);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&touch});
    for (auto _ : state) dispatcher->dispatchEvent(&event);
    for (ui::Widget* button : buttons) {
        // Guards what the number means: a highlighted button would show that the clipping walk let
        // the tap through, and a claimed tap is different work from one refused by all buttons.
        if (button->isHighlighted()) state.SkipWithError("a clipped-away button claimed the tap");
    }
    // An item is one button offered the tap, so the time per item compares directly with a plain
    // listener.
    state.SetItemsProcessed(state.iterations() * kUIBenchCount);

    scene->onExit();
    RunningScene::set(nullptr);
    dispatcher->removeAllEventListeners();
}
BENCHMARK(BM_TapOver1000ClippedButtons)->Unit(benchmark::kMicrosecond);

// 8 * 8 * 4 = 256 bytes of 255 make an opaque white square. The image is released once the cache
// has made the texture from it, and the caller gets a pointer it doesn't own.
Texture2D* uiBenchTexture() {
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, true);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "bench_ui_white");
    image->release();
    return texture;
}

// Both variants share this routine, so they differ only in the node type and in how it is resized.
void runFrames(benchmark::State& st, bool nineSlice) {
    AutoreleasePool pool("bench ui");
    GLViewImpl* view = GLViewImpl::createWithRect("bench ui", Rect(0, 0, 480, 320));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Renderer* renderer = director->getRenderer();
    Texture2D* texture = uiBenchTexture();
    Scene* scene = Scene::create();
    std::vector<Node*> nodes;
    for (int i = 0; i < kUIBenchCount; ++i) {
        Node* node = nullptr;
        if (nineSlice) {
            // The middle of the 8 × 8 frame is 4 × 4 starting at (2, 2), which leaves a border of
            // 2 on each side: 2 + 4 + 2 = 8.
            node = ui::Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)),
                                                           Rect(2, 2, 4, 4));
        } else {
            node = Sprite::createWithTexture(texture);
        }
        // The remainders spread the nodes over the view and keep their positions inside it: x is 5
        // to 474, y is 5 to 314. For i = 100 that is 700 % 470 + 5 = 235 and 1300 % 310 + 5 = 65.
        node->setPosition(static_cast<float>((i * 7) % 470) + 5, static_cast<float>((i * 13) % 310) + 5);
        scene->addChild(node);
        nodes.push_back(node);
    }
    director->runWithScene(scene);
    // One frame before timing makes the scene current, so that this one-off work stays out of the
    // loop.
    director->mainLoop();

    double frameSeconds = 0;
    double drawCalls = 0;
    unsigned frame = 0;
    for (auto _ : st) {
        ++frame;
        for (int i = 0; i < kUIBenchCount; ++i) {
            // Sides run from 10 to 29 and change for every node on every frame, so no frame can
            // reuse the last one's geometry: node 0 has 11 on frame 1, 29 on frame 19 and 10 again
            // on frame 20.
            const float side = static_cast<float>(10 + (i + frame) % 20);
            // A plain sprite is scaled to the same size; a nine-slice sprite re-slices.
            if (nineSlice) {
                nodes[static_cast<size_t>(i)]->setContentSize(Size(side, side));
            } else {
                nodes[static_cast<size_t>(i)]->setScale(side / 8);
            }
        }
        renderer->clearDrawStats();
        // The scene is visited directly and not through the director, so the visiting camera is
        // set and cleared by hand.
        Camera::setVisitingCamera(scene->getDefaultCamera());
        // The clock starts after the resizing loop: frame_us covers visit and render only, while
        // the benchmark's own time also includes the setters.
        const auto start = std::chrono::steady_clock::now();
        scene->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        const auto done = std::chrono::steady_clock::now();
        Camera::setVisitingCamera(nullptr);
        frameSeconds += std::chrono::duration<double>(done - start).count();
        // Holds the count of the latest frame only; the statistics were cleared just before it was
        // drawn.
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
    }
    // Waits for the queued GL work once, after the loop, so frame_us holds no wait for drawing to
    // finish.
    glFinish();
    const double iterations = static_cast<double>(st.iterations());
    st.counters["frame_us"] = frameSeconds * 1e6 / iterations;
    st.counters["draw_calls_per_frame"] = drawCalls;
    director->end();
    director->mainLoop();
}

void BM_1000NineSliceSpritesResized(benchmark::State& st) { runFrames(st, true); }
void BM_1000PlainSpritesScaled(benchmark::State& st) { runFrames(st, false); }
BENCHMARK(BM_1000NineSliceSpritesResized)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_1000PlainSpritesScaled)->Unit(benchmark::kMicrosecond);

} // namespace
