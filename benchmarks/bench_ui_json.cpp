// UI JSON through the UI file loader: a 1,000-widget tree (9 panels of 110 images, texts and
// buttons under one root panel) read from a file per iteration, against the same tree built
// by direct calls (the floor). The csb half of the comparison reads the same shape.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSText.h"

namespace {

using namespace tessera;

constexpr int kUIJsonPanels = 9;
constexpr int kUIJsonPerPanel = 110; // 1 + 9 + 9 * 110 = 1,000 widgets

// A director with a headless view; ended (and the view with it) when it goes.
struct BenchUIJsonView {
    // On failure the benchmark is marked as skipped and `view` stays null. A constructor can't
    // stop its caller, so each benchmark has to test `view` and return.
    explicit BenchUIJsonView(benchmark::State& st)
    {
        view = GLViewImpl::createWithRect("bench ui json", Rect(0, 0, 480, 320));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain(); // given back when the director purges
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    // Without a view the director was never set up here, so there is nothing to end. Otherwise the
    // main loop is turned once after end(), so that the director can finish before the next
    // benchmark sets its own view.
    ~BenchUIJsonView()
    {
        if (view == nullptr) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

// Gives the JSON of one leaf. Name, tag, position and kind follow from the two indices by the same
// rules as in the direct-call benchmark, and a change to one must be made in the other. Leaf 45 of
// panel 2 is an ImageView (45 % 3 = 0) named w2_45 at x = 5 * 10 = 50, y = 1 * 20 = 20.
std::string benchUIJsonLeaf(int panel, int index)
{
    const std::string common = "\"name\":\"w" + std::to_string(panel) + "_" + std::to_string(index) +
                               "\",\"tag\":" + std::to_string(index) + ",\"x\":" + std::to_string(index % 40 * 10) +
                               ",\"y\":" + std::to_string(index / 40 * 20);
    // The 110 leaves of a panel come out as 37 images, 37 texts and 36 buttons.
    switch (index % 3) {
    case 0:
        return "{\"classname\":\"ImageView\",\"options\":{" + common + ",\"width\":8,\"height\":8}}";
    case 1:
        return "{\"classname\":\"Text\",\"options\":{" + common + ",\"text\":\"Score " + std::to_string(index) +
               "\",\"fontSize\":12}}";
    default:
        return "{\"classname\":\"Button\",\"options\":{" + common + ",\"text\":\"OK\"}}";
    }
}

std::string benchUIJsonDocument()
{
    std::string text = "{\"version\":\"1.6.0.0\",\"designWidth\":480,\"designHeight\":320,\"widgetTree\":"
                       "{\"classname\":\"Panel\",\"options\":{\"name\":\"root\",\"width\":480,\"height\":320},"
                       "\"children\":[";
    for (int p = 0; p < kUIJsonPanels; ++p) {
        // The comma goes before each element but the first, because JSON allows none after the
        // last.
        if (p > 0) text += ",";
        text += "{\"classname\":\"Panel\",\"options\":{\"name\":\"panel" + std::to_string(p) +
                "\",\"width\":480,\"height\":320},\"children\":[";
        for (int i = 0; i < kUIJsonPerPanel; ++i) {
            if (i > 0) text += ",";
            text += benchUIJsonLeaf(p, i);
        }
        text += "]}";
    }
    // Closes, in this order, the root's children, the root panel and the document.
    return text + "]}}";
}

void BM_UIJson1000WidgetsThroughGUIReader(benchmark::State& state)
{
    BenchUIJsonView view(state);
    if (view.view == nullptr) return;
    // The process id keeps two runs at the same time from writing to each other's file.
    const std::string path = "/tmp/bench_ui_json_" + std::to_string(getpid()) + ".json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the first read.
    std::ofstream(path) << benchUIJsonDocument();
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    for (auto _ : state) {
        // The widgets are autoreleased and nobody retains the root, so each iteration's tree is
        // freed when this pool ends. That teardown is inside the timed region, here and in the
        // direct-call benchmark alike.
        AutoreleasePool pool("bench ui json");
        ui::Widget* root = reader->widgetFromJsonFile(path.c_str());
        if (root == nullptr) {
            state.SkipWithError("the UI file gave no widget");
            break;
        }
        // Keeps the otherwise unused tree from being treated as a result that may be dropped.
        benchmark::DoNotOptimize(root);
    }
    // Runs while `view` is still in scope, so the action manager is gone before the director is
    // ended.
    studio::ActionManagerEx::destroyInstance();
    std::filesystem::remove(path);
}

// Builds the tree that benchUIJsonDocument() describes, with no file and no parsing. The gap
// between the two benchmarks is then the price of the loader.
void BM_UIJson1000WidgetsByDirectCalls(benchmark::State& state)
{
    BenchUIJsonView view(state);
    if (view.view == nullptr) return;
    for (auto _ : state) {
        AutoreleasePool pool("bench ui direct");
        ui::Layout* root = ui::Layout::create();
        root->setName("root");
        root->setContentSize(Size(480, 320));
        for (int p = 0; p < kUIJsonPanels; ++p) {
            ui::Layout* panel = ui::Layout::create();
            panel->setName("panel" + std::to_string(p));
            panel->setContentSize(Size(480, 320));
            for (int i = 0; i < kUIJsonPerPanel; ++i) {
                ui::Widget* leaf = nullptr;
                // The order of kinds must match benchUIJsonLeaf(): remainder 0 is an image, 1 a
                // text, 2 a button.
                switch (i % 3) {
                case 0:
                    leaf = ui::ImageView::create();
                    leaf->setContentSize(Size(8, 8));
                    break;
                case 1:
                    leaf = ui::Text::create("Score " + std::to_string(i), "", 12);
                    break;
                default:
                    leaf = ui::Button::create();
                    // The cast is needed because `leaf` is a plain Widget pointer, and it holds
                    // because the line above has just made a Button.
                    static_cast<ui::Button*>(leaf)->setTitleText("OK");
                    break;
                }
                leaf->setName("w" + std::to_string(p) + "_" + std::to_string(i));
                leaf->setTag(i);
                leaf->setPosition(Vec2(static_cast<float>(i % 40 * 10), static_cast<float>(i / 40 * 20)));
                panel->addChild(leaf);
            }
            root->addChild(panel);
        }
        benchmark::DoNotOptimize(root);
    }
}

} // namespace

BENCHMARK(BM_UIJson1000WidgetsThroughGUIReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UIJson1000WidgetsByDirectCalls)->Unit(benchmark::kMillisecond);
