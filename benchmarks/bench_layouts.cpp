// Layout loading: a csb layout of 1,000 nodes (plain nodes, sprites, texts and buttons under one
// panel) through CsbLoader::createNode, the buffer check's share of that time, and the same tree
// built by direct C++ calls with the same properties (the floor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSText.h"

namespace {

// Times three jobs on one tree whose kinds, names and positions are computed from the node index.
// A JSON description goes once through tools/make_layout.py to become a csb file, which createNode
// loads by path and the verify benchmark checks from memory; the third benchmark repeats the index
// formulas in C++ calls. The files and the director's GL view are made on first use, before the
// timed loops, and shared by later runs. The two tree benchmarks need the view before they make
// nodes; the verify benchmark needs only the files.
constexpr int kLayoutBenchNodes = 1000; // below the root panel: 250 of each kind

const char* layoutBenchKind(int i)
{
    // Index 0 is a Node, 1 a Sprite, 2 a Text, 3 a Button, then the cycle repeats. Both tree
    // builders compare these strings and treat one they do not list as a Button.
    static const char* kinds[] = {"Node", "Sprite", "Text", "Button"};
    return kinds[i % 4];
}

std::string layoutBenchCommon(int i)
{
    std::ostringstream out;
    // The remainders keep nodes inside the 480x320 root: node 100 lands at 700 % 470 = 230 and
    // 1300 % 310 = 60.
    out << "\"name\": \"n" << i << "\", \"position\": [" << (i * 7) % 470 << ", " << (i * 13) % 310
        << "], \"scale\": [1, 1], \"anchorPoint\": [0.5, 0.5], \"color\": [255, 255, 255, 255], \"tag\": " << i
        << ", \"size\": [20, 10]";
    return out.str();
}

std::string layoutBenchDescription(const std::string& image)
{
    std::ostringstream out;
    out << "{\"nodeTree\": {\"classname\": \"Panel\", \"options\": {\"widgetOptions\": {\"name\": \"root\", "
           "\"size\": [480, 320], \"scale\": [1, 1], \"color\": [255, 255, 255, 255]}, \"colorType\": 1, "
           "\"bgColor\": [255, 20, 40, 60], \"bgStartColor\": [255, 0, 0, 0], \"bgEndColor\": [255, 0, 0, 0], "
           "\"colorVector\": [0, -0.5], \"capInsets\": [0, 0, 0, 0], \"scale9Size\": [0, 0]}, \"children\": [";
    for (int i = 0; i < kLayoutBenchNodes; ++i) {
        const std::string kind = layoutBenchKind(i);
        out << (i ? "," : "") << "{\"classname\": \"" << kind << "\", \"options\": ";
        // The shared properties sit at a different depth for each kind: directly in options for a
        // Node, under nodeOptions for a Sprite and under widgetOptions for a Text or Button.
        if (kind == "Node") out << "{" << layoutBenchCommon(i) << "}";
        else if (kind == "Sprite")
            out << "{\"nodeOptions\": {" << layoutBenchCommon(i) << "}, \"fileNameData\": {\"path\": \"" << image
                << "\", \"resourceType\": 0}, \"blendFunc\": [1, 771]}";
        else if (kind == "Text")
            out << "{\"widgetOptions\": {" << layoutBenchCommon(i) << "}, \"text\": \"t" << i << "\", \"fontSize\": 10}";
        else
            out << "{\"widgetOptions\": {" << layoutBenchCommon(i) << "}, \"normalData\": {\"path\": \"" << image
                << "\", \"resourceType\": 0}, \"text\": \"b\", \"fontSize\": 10, \"textColor\": [255, 255, 255, 255]}";
        out << "}";
    }
    // Closes the children array, nodeTree and the outer object, all opened by the root panel's
    // text above.
    out << "]}}";
    return out.str();
}

struct LayoutBenchFiles {
    std::string image;
    std::string csbPath;
    std::string csb;

    LayoutBenchFiles()
    {
        image = std::string(TESSERA_SOURCE_DIR) + "/samples/bundle/images/ui-button.png";
        char pattern[] = "/tmp/bench-layouts-XXXXXX";
        // mkdtemp writes the unique name back into its argument, so the pattern has to be a
        // writable array and not a literal.
        const std::string dir = mkdtemp(pattern);
        const std::string descriptionPath = dir + "/layout.json";
        csbPath = dir + "/layout.csb";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool reads it.
        std::ofstream(descriptionPath) << layoutBenchDescription(image);
        const std::string command =
            std::string(TESSERA_SOURCE_DIR) + "/tools/make_layout.py " + descriptionPath + " " + csbPath;
        // A failed run only prints a message. If no csb file can then be opened, the read below
        // ends at once and leaves csb empty.
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench: cannot write %s\n", csbPath.c_str());
        std::ifstream in(csbPath, std::ios::binary);
        csb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

const LayoutBenchFiles& layoutBenchFiles()
{
    // Built on the first call, so the tool runs once per process however often the library reruns
    // the benchmarks.
    static const LayoutBenchFiles files;
    return files;
}

bool layoutBenchView(benchmark::State& state)
{
    // A view that is already set is kept as it is, whatever its size.
    if (tessera::Director::getInstance()->getOpenGLView() != nullptr) return true;
    auto* view = tessera::GLViewImpl::createWithRect("bench layouts", tessera::Rect(0, 0, 480, 320));
    if (view == nullptr) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    view->retain();
    view->setDesignResolutionSize(480, 320, tessera::ResolutionPolicy::EXACT_FIT);
    tessera::Director::getInstance()->setOpenGLView(view);
    return true;
}

void BM_LayoutCsbCreateNode(benchmark::State& state)
{
    if (!layoutBenchView(state)) return;
    const LayoutBenchFiles& files = layoutBenchFiles();
    tessera::AutoreleasePool pool("bench layouts");
    for (auto _ : state) {
        tessera::Node* root = tessera::CsbLoader::createNode(files.csbPath);
        benchmark::DoNotOptimize(root);
        // Counts only the root's direct children, which is enough because the tree is flat: 1000
        // nodes, all under the panel.
        if (root == nullptr || root->getChildrenCount() != kLayoutBenchNodes) state.SkipWithError("layout not loaded");
        // Clearing the pool between iterations keeps trees from piling up, and the pause keeps
        // that teardown out of the load time.
        state.PauseTiming();
        pool.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kLayoutBenchNodes + 1));
}

void BM_LayoutCsbVerify(benchmark::State& state)
{
    const LayoutBenchFiles& files = layoutBenchFiles();
    for (auto _ : state) {
        // Works on the bytes already in memory, so no file reading is counted.
        const bool valid = studio::verifyCsbBuffer(reinterpret_cast<const uint8_t*>(files.csb.data()), files.csb.size());
        benchmark::DoNotOptimize(valid);
        if (!valid) state.SkipWithError("layout refused");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.csb.size()));
}

// The floor: the same nodes with the same properties, made and set by hand.
void BM_LayoutDirectCalls(benchmark::State& state)
{
    if (!layoutBenchView(state)) return;
    const std::string image = layoutBenchFiles().image;
    tessera::AutoreleasePool pool("bench layouts direct");
    for (auto _ : state) {
        auto* root = tessera::ui::Layout::create();
        root->setContentSize(tessera::Size(480, 320));
        root->setBackGroundColorType(tessera::ui::Layout::BackGroundColorType::SOLID);
        // Matches the last three numbers of the description's bgColor, [255, 20, 40, 60].
        root->setBackGroundColor(tessera::Color3B(20, 40, 60));
        for (int i = 0; i < kLayoutBenchNodes; ++i) {
            const std::string kind = layoutBenchKind(i);
            tessera::Node* node = nullptr;
            if (kind == "Node") node = tessera::Node::create();
            else if (kind == "Sprite") node = tessera::Sprite::create(image);
            else if (kind == "Text") node = tessera::ui::Text::create("t" + std::to_string(i), "", 10);
            else {
                auto* button = tessera::ui::Button::create(image);
                button->setTitleText("b");
                button->setTitleFontSize(10);
                node = button;
            }
            node->setName("n" + std::to_string(i));
            // The same formulas as layoutBenchCommon; change both together or the two trees stop
            // being comparable.
            node->setPosition(static_cast<float>((i * 7) % 470), static_cast<float>((i * 13) % 310));
            node->setAnchorPoint(tessera::Vec2(0.5f, 0.5f));
            node->setTag(i);
            node->setContentSize(tessera::Size(20, 10));
            root->addChild(node);
        }
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        pool.clear();
        state.ResumeTiming();
    }
    // The extra one is the root, giving 1001 items per iteration as in the csb benchmark.
    state.SetItemsProcessed(state.iterations() * (kLayoutBenchNodes + 1));
}

} // namespace

BENCHMARK(BM_LayoutCsbCreateNode)->Unit(benchmark::kMillisecond);
// Reported in microseconds, so divide by 1000 before setting it against the createNode time.
BENCHMARK(BM_LayoutCsbVerify)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutDirectCalls)->Unit(benchmark::kMillisecond);
