// 3D models. Reading a skinned model of about 20,000 vertices into its records (meshes,
// materials, nodes) as ".c3b", ".c3t" and ".obj", each beside the floor of reading the
// same bytes into memory, and the OBJ also beside tinyobjloader's bare parse. Then 500
// sprites of one cached model, half of them outside the frustum: CPU per frame for the
// visit and the queueing with the draw calls per frame, against culling switched off;
// and Sprite3D::create of a cached path against an uncached one.
//
// The model is written at start by tools/make_model_fixtures.py --large.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <tiny_obj_loader.h>

#include "tessera/3d/TSSprite3D.h"
#include "tessera/3d/TSSprite3DCache.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;

constexpr float kBench3DWidth = 480;
constexpr float kBench3DHeight = 320;

// The folder holding large.c3b, large.c3t and large.obj, written once per run.
const std::string& bench3DModelFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessera-bench3d-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) return std::string();
        const std::string command = std::string("/usr/bin/python3 ") + TESSERA_SOURCE_DIR +
                                    "/tools/make_model_fixtures.py --large 20000 " + made;
        if (std::system(command.c_str()) != 0) return std::string();
        return std::string(made);
    }();
    return folder;
}

struct Bench3DView {
    explicit Bench3DView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench 3d", Rect(0, 0, kBench3DWidth, kBench3DHeight));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();  // given back when the director purges
        view->setDesignResolutionSize(kBench3DWidth, kBench3DHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    ~Bench3DView() {
        if (view == nullptr) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

const char* const kBench3DFormats[] = {"large.c3b", "large.c3t", "large.obj"};

void BM_ModelLoad(benchmark::State& st) {
    if (bench3DModelFolder().empty()) {
        st.SkipWithError("no model: tools/make_model_fixtures.py failed");
        return;
    }
    const std::string path = bench3DModelFolder() + "/" + kBench3DFormats[st.range(0)];
    size_t vertices = 0;
    for (auto _ : st) {
        NodeDatas nodes;
        RawMeshDatas meshes;
        RawMaterialDatas materials;
        if (!Sprite3D::loadFromFile(path, &nodes, &meshes, &materials)) {
            st.SkipWithError("the model did not load");
            return;
        }
        vertices = meshes.meshes[0]->vertices.size() / (meshes.meshes[0]->getPerVertexSize() / 4);
        benchmark::DoNotOptimize(nodes.nodes.data());
    }
    st.SetLabel(kBench3DFormats[st.range(0)]);
    st.counters["vertices"] = static_cast<double>(vertices);
}

// The floor: the file's bytes read and copied once, as every reader must at least.
void BM_ModelBytesFloor(benchmark::State& st) {
    if (bench3DModelFolder().empty()) {
        st.SkipWithError("no model");
        return;
    }
    const std::string path = bench3DModelFolder() + "/" + kBench3DFormats[st.range(0)];
    size_t bytes = 0;
    for (auto _ : st) {
        Data data = FileUtils::getInstance()->loadFileData(path);
        std::string copy(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
        bytes = copy.size();
        benchmark::DoNotOptimize(copy.data());
    }
    st.SetLabel(kBench3DFormats[st.range(0)]);
    st.counters["bytes"] = static_cast<double>(bytes);
}

void BM_TinyObjBareParse(benchmark::State& st) {
    if (bench3DModelFolder().empty()) {
        st.SkipWithError("no model");
        return;
    }
    const std::string text = FileUtils::getInstance()->getStringFromFile(bench3DModelFolder() + "/large.obj");
    for (auto _ : st) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn;
        std::string err;
        std::istringstream stream(text);
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, nullptr, true);
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
}

// 500 sprites of one cached model on a grid twice the screen's width: the right half
// lies outside the frustum. Argument: 1 culls against the camera, 0 visits without one.
void BM_Sprite3DFrame(benchmark::State& st) {
    AutoreleasePool pool("bench 3d frame");
    Bench3DView screen(st);
    if (screen.view == nullptr || bench3DModelFolder().empty()) return;
    const bool culling = st.range(0) != 0;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scene* scene = Scene::create();
    const std::string path = bench3DModelFolder() + "/large.c3b";
    for (int i = 0; i < 500; ++i) {
        Sprite3D* sprite = Sprite3D::create(path);
        if (sprite == nullptr) {
            st.SkipWithError("the model did not load");
            return;
        }
        sprite->setScale(2);
        sprite->setPosition3D(Vec3(20.0f + 38.0f * static_cast<float>(i % 25), 20.0f + 16.0f * static_cast<float>(i / 25),
                                   -50.0f));
        scene->addChild(sprite);
    }
    director->runWithScene(scene);
    director->mainLoop();

    double visitSeconds = 0;
    double drawCalls = 0;
    for (auto _ : st) {
        renderer->clearDrawStats();
        const auto start = std::chrono::steady_clock::now();
        Camera::setVisitingCamera(culling ? scene->getDefaultCamera() : nullptr);
        scene->visit(renderer, Mat4::IDENTITY, 0);
        Camera::setVisitingCamera(nullptr);
        visitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        renderer->render();
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
    }
    glFinish();
    st.SetLabel(culling ? "culled against the frustum" : "culling off");
    st.counters["draw_calls_per_frame"] = drawCalls;
    st.counters["visit_and_queue_us_per_frame"] = visitSeconds * 1e6 / static_cast<double>(st.iterations());
}

// Argument: 1 keeps the cache record, 0 drops it before every create.
void BM_Sprite3DCreate(benchmark::State& st) {
    AutoreleasePool pool("bench 3d create");
    Bench3DView screen(st);
    if (screen.view == nullptr || bench3DModelFolder().empty()) return;
    const bool cached = st.range(0) != 0;
    const std::string path = bench3DModelFolder() + "/large.c3b";
    Sprite3D::create(path);
    for (auto _ : st) {
        if (!cached) Sprite3DCache::getInstance()->removeSprite3DData(path);
        benchmark::DoNotOptimize(Sprite3D::create(path));
        st.PauseTiming();
        pool.clear();
        st.ResumeTiming();
    }
    st.SetLabel(cached ? "cached path" : "uncached path");
}

BENCHMARK(BM_ModelLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelBytesFloor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyObjBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprite3DFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sprite3DCreate)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
