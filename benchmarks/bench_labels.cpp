// Labels and font atlases.
// BM_LabelSetString: 200 labels of 40 characters get new texts, then one frame is visited
// and rendered: CPU time per frame, TrueType labels with a warm atlas (arg 0) against the
// same texts as system-font labels, each rendered whole by the host (arg 1).
// BM_AtlasFill: a fresh atlas of DejaVu Sans at 32 px pre-renders the Latin set (189
// glyphs), plain (arg 0), outlined by 2 (arg 1) or as distance fields (arg 2): glyphs per
// millisecond, against BM_FreeTypeFloor, a bare FreeType loop rendering the same glyphs.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontFreeType.h"
#include "tessera/text/TSLabel.h"

namespace {

using namespace tessera;

constexpr float kLabelWidth = 480;
constexpr float kLabelHeight = 320;
const char* const kLabelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A director with a headless view; ended (and the view with it) when it goes.
struct BenchLabelView {
    explicit BenchLabelView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench labels", Rect(0, 0, kLabelWidth, kLabelHeight));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();  // given back when the director purges
        view->setDesignResolutionSize(kLabelWidth, kLabelHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    ~BenchLabelView() {
        if (view == nullptr) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

// 40 characters: a counter and letters that change with it.
std::string benchLabelText(int label, int round) {
    std::string text = "Player " + std::to_string(label) + " scored " + std::to_string(round * 7 + label);
    while (text.size() < 40) text += static_cast<char>('a' + (text.size() + round) % 26);
    return text.substr(0, 40);
}

void BM_LabelSetString(benchmark::State& st) {
    AutoreleasePool pool("bench labels");
    BenchLabelView screen(st);
    if (screen.view == nullptr) return;
    const bool systemFont = st.range(0) == 1;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scene* scene = Scene::create();
    std::vector<Label*> labels;
    for (int i = 0; i < 200; ++i) {
        Label* label = systemFont ? Label::createWithSystemFont(benchLabelText(i, 0), "Sans", 14)
                                  : Label::createWithTTF(benchLabelText(i, 0), kLabelFont, 14);
        label->setPosition(kLabelWidth / 2, static_cast<float>(i % 20) * 16 + 8);
        scene->addChild(label);
        labels.push_back(label);
    }
    director->runWithScene(scene);
    director->mainLoop();  // the atlas holds every glyph from here on

    int round = 1;
    double seconds = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < labels.size(); ++i) labels[i]->setString(benchLabelText(static_cast<int>(i), round));
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, Mat4::IDENTITY, 0);
        Camera::setVisitingCamera(nullptr);
        renderer->render();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        round = round % 50 + 1;
    }
    glFinish();
    st.counters["cpu_us_per_frame"] = seconds * 1e6 / static_cast<double>(st.iterations());
}

std::u16string benchLatinSet() {
    FontFreeType* font = FontFreeType::create(kLabelFont, 32, GlyphCollection::LATIN, nullptr);
    std::u16string glyphs;
    StringUtils::UTF8ToUTF16(font->getGlyphCollectionText(), glyphs);
    font->release();
    return glyphs;
}

void BM_AtlasFill(benchmark::State& st) {
    AutoreleasePool pool("bench atlas fill");
    BenchLabelView screen(st);
    if (screen.view == nullptr) return;
    const int mode = static_cast<int>(st.range(0));
    // Kept alive so that the file's bytes stay read: only rendering is timed.
    FontFreeType* keeper = FontFreeType::create(kLabelFont, 12, GlyphCollection::DYNAMIC, nullptr);
    const size_t glyphCount = benchLatinSet().size();
    double seconds = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        FontFreeType* font =
            FontFreeType::create(kLabelFont, 32, GlyphCollection::LATIN, nullptr, mode == 2, mode == 1 ? 2 : 0);
        FontAtlas* atlas = font->createFontAtlas();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        atlas->release();
    }
    keeper->release();
    glFinish();
    st.counters["glyphs_per_ms"] = static_cast<double>(glyphCount * st.iterations()) / (seconds * 1e3);
}

void BM_FreeTypeFloor(benchmark::State& st) {
    const std::u16string glyphs = benchLatinSet();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kLabelFont, 0, &face) != 0) {
        st.SkipWithError("FreeType cannot open the font");
        return;
    }
    FT_Set_Char_Size(face, 32 * 64, 32 * 64, 72, 72);
    double seconds = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        for (char16_t unit : glyphs) {
            FT_Load_Char(face, unit, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    st.counters["glyphs_per_ms"] = static_cast<double>(glyphs.size() * st.iterations()) / (seconds * 1e3);
}

BENCHMARK(BM_LabelSetString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtlasFill)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeFloor)->Unit(benchmark::kMicrosecond);

} // namespace
