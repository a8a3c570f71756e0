// Tile maps.
// - Parsing a 256 x 256 map whose layer is zlib-compressed Base64 data. The map is
//   written to $TMPDIR/tessera_bench_map256.tmx (or the path in TESSERA_BENCH_TMX);
//   benchmarks/tmx_reference.py times a reference reader in Python on the same file.
// - A 128 x 128 orthogonal map of 32-pixel tiles scrolled by one pixel each frame: CPU
//   time per frame (visit, then render) and draw calls, with the sprite-batch layer and
//   with the fast layer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSFastTMXTiledMap.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

namespace {

using namespace tessera;

// Generates its own TMX maps and measures two things on them: reading a map, and drawing one while
// it scrolls. A map goes from tile numbers to little-endian bytes, through zlib and Base64, into
// the XML text, and the ground picture is copied to the same directory because the XML names it
// without a path. The parse benchmark needs no GL view. The scroll benchmark is one template run
// with two map classes, so both layers are measured by the same steps.
std::string benchBase64(const std::vector<unsigned char>& in) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Packs three bytes into 24 bits, with zeros for those past the end, and cuts them into
        // four 6-bit indices. A lone byte 1 gives the indices 0 and 16 and then padding: "AQ==".
        const unsigned v = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// A side x side orthogonal map of 32-pixel tiles, every cell one of 8 tiles of the
// sample ground picture, its one layer zlib-compressed.
std::string writeMap(const std::string& path, int side, const std::string& image) {
    std::vector<unsigned char> raw;
    for (int i = 0; i < side * side; ++i) {
        // For an even side this is a checkerboard of tiles 1 and 2: with side 256, cell 0 gets 1,
        // cell 1 gets 2, and cell 256, the start of the second row, gets 2 again. The number 0
        // would mean an empty cell, so it does not occur.
        const uint32_t gid = 1 + static_cast<uint32_t>((i * 7 + i / side) % 2);
        // TMX stores each cell as four bytes, lowest first; shifting gives that order on any host.
        // Tile 2 becomes 2, 0, 0, 0.
        for (int b = 0; b < 4; ++b) raw.push_back(static_cast<unsigned char>(gid >> (8 * b)));
    }
    // packedSize first holds the worst-case size, which compress2 takes as the room it has; the
    // call replaces it with the length written, and the buffer is then cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);
    FILE* file = std::fopen(path.c_str(), "w");
    // An empty path tells the caller that the map could not be written.
    if (file == nullptr) return "";
    // The picture is 64 by 32 pixels, which makes two 32-pixel tiles, numbered from firstgid: 1
    // and 2.
    std::fprintf(file,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<map version=\"1.0\" orientation=\"orthogonal\" width=\"%d\" height=\"%d\" tilewidth=\"32\" "
                 "tileheight=\"32\">\n"
                 " <tileset firstgid=\"1\" name=\"ground\" tilewidth=\"32\" tileheight=\"32\">\n"
                 "  <image source=\"%s\" width=\"64\" height=\"32\"/>\n"
                 " </tileset>\n"
                 " <layer name=\"ground\" width=\"%d\" height=\"%d\">\n"
                 "  <data encoding=\"base64\" compression=\"zlib\">\n   %s\n  </data>\n"
                 " </layer>\n</map>\n",
                 side, side, image.c_str(), side, side, benchBase64(packed).c_str());
    std::fclose(file);
    return path;
}

std::string tempDir() {
    const char* dir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// The sample bundle's ground picture, copied beside the maps (images are named relative
// to their map).
std::string groundImage() {
    std::error_code ec;
    // With the error code argument a failed copy does not throw; the name is returned in either
    // case.
    std::filesystem::copy_file(std::string(TESSERA_SOURCE_DIR) + "/samples/bundle/maps/ground.png",
                               tempDir() + "/tessera_bench_ground.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    return "tessera_bench_ground.png";
}

void BM_ParseZlibMap256(benchmark::State& st) {
    AutoreleasePool pool("bench tmx parse");
    const char* given = std::getenv("TESSERA_BENCH_TMX");
    // The map is generated only when the variable is not set; a given path is used as it stands.
    const std::string path =
        given != nullptr ? std::string(given) : writeMap(tempDir() + "/tessera_bench_map256.tmx", 256, groundImage());
    if (path.empty()) {
        st.SkipWithError("cannot write the map");
        return;
    }
    for (auto _ : st) {
        TMXMapInfo* info = TMXMapInfo::create(path);
        if (info == nullptr || info->getLayers().at(0)->_tiles == nullptr) {
            st.SkipWithError("the map did not read");
            return;
        }
        // Reads the last cell of a 256 by 256 layer, 256 * 256 - 1 = 65535. A map given through
        // the environment must have at least that many cells in its first layer.
        benchmark::DoNotOptimize(info->getLayers().at(0)->_tiles[65535]);
        // Lets go of this iteration's map, so that maps do not pile up; the time this takes is
        // part of the result.
        pool.clear();
    }
    st.counters["cells"] = 256 * 256;
}

// Map has to offer a static create(path) and be a node that a scene can hold.
template <class Map>
void runScroll(benchmark::State& st) {
    AutoreleasePool pool("bench tmx scroll");
    GLViewImpl* view = GLViewImpl::createWithRect("bench tilemap", Rect(0, 0, 480, 320));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Renderer* renderer = director->getRenderer();
    const std::string path = writeMap(tempDir() + "/tessera_bench_map128.tmx", 128, groundImage());
    Map* map = Map::create(path);
    if (map == nullptr) {
        st.SkipWithError("the map did not load");
        return;
    }
    Scene* scene = Scene::create();
    scene->addChild(map);
    director->runWithScene(scene);
    // One pass before the timing, so that the scene is running and its default camera can be used
    // below.
    director->mainLoop();

    double visitSeconds = 0;
    double renderSeconds = 0;
    double drawCalls = 0;
    float x = 0;
    for (auto _ : st) {
        x -= 1;
        // The map is 128 * 32 = 4096 pixels wide. At x = -3000 the view shows columns 3000 to
        // 3480, so it stays filled; the next step would give -3001 and starts again from 0. With y
        // at -1000 the rows 1000 to 1320 are in view.
        if (x < -3000) x = 0;
        map->setPosition(x, -1000);
        // Cleared before the clock starts, so unlike in the skeleton benchmark it is not part of
        // the visit time.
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
    // Waits for the outstanding GL work after the loop, outside the summed times.
    glFinish();
    const double iterations = static_cast<double>(st.iterations());
    st.counters["draw_calls_per_frame"] = drawCalls;
    st.counters["visit_us_per_frame"] = visitSeconds * 1e6 / iterations;
    st.counters["render_us_per_frame"] = renderSeconds * 1e6 / iterations;
    // Visit and render together, the one figure to compare between the two layers.
    st.counters["cpu_us_per_frame"] = (visitSeconds + renderSeconds) * 1e6 / iterations;
    director->end();
    // The director ends during this pass, not in end() itself.
    director->mainLoop();
}

void BM_ScrollSpriteBatchLayer(benchmark::State& st) { runScroll<TMXTiledMap>(st); }
void BM_ScrollFastLayer(benchmark::State& st) { runScroll<experimental::TMXTiledMap>(st); }

BENCHMARK(BM_ParseZlibMap256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollSpriteBatchLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollFastLayer)->Unit(benchmark::kMicrosecond);

} // namespace
