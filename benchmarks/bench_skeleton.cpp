// 100 skeletal animations of 20 slots each (10 regions on one atlas page, then 10 meshes
// on another), each playing a looping rotate animation on its 10 bones: CPU time per frame
// to update them (state, pose, world transforms), to visit them (world vertices into the
// polygon batch) and to submit them (headless renderer), and the draw calls per frame.
// Compare with bench_sprites (10,000 sprites of one texture).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/spine/TSSkeletonAnimation.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace {

// Writes a small atlas and skeleton to a temporary directory, loads them once per skeleton into a
// running scene, and then plays frames by hand instead of through the director's loop. Each frame
// passes through update, visit and render in that order, with a clock reading between the phases,
// and the sums become per-frame counters at the end. The director needs one pass before the loop
// to bring the scene up and one after end() to tear everything down.
constexpr float kSkeletonBenchWidth = 480;
constexpr float kSkeletonBenchHeight = 320;

// Writes the atlas (the sample bundle's two pages) and a skeleton of 10 bones and 20 slots.
std::string skeletonBenchFiles(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::string pages = std::string(TESSERA_SOURCE_DIR) + "/samples/bundle/skeleton/";
    fs::create_directories(dir);
    for (const char* page : {"skeleton-a.png", "skeleton-b.png"}) {
        // Overwriting lets a run succeed when an earlier one left its directory behind; without it
        // copy_file would throw.
        fs::copy_file(pages + page, dir + "/" + page, fs::copy_options::overwrite_existing);
    }
    // Each region sits on its own page, so going from the red regions to the yellow meshes means
    // changing texture. The unnamed stream closes the file at the end of the statement.
    std::ofstream(dir + "/bench.atlas") << "page skeleton-a.png\nregion red 0 0 8 8\npage skeleton-b.png\n"
                                           "region yellow 0 0 8 8\n";
    std::ostringstream json;
    json << "{\"bones\": [{\"name\": \"b0\"}";
    // The bones form one chain: b0 has no parent and each later bone hangs 6 units along x from
    // the one before, so a rotation of b0 carries through to b9.
    for (int i = 1; i < 10; ++i) json << ", {\"name\": \"b" << i << "\", \"parent\": \"b" << i - 1 << "\", \"x\": 6}";
    json << "], \"slots\": [";
    for (int i = 0; i < 20; ++i) {
        // Slots 0 to 9 and 10 to 19 share the ten bones: s3 and s13 both hang on b3. The
        // attachment name, "r" or "m", must match the key that the skin below gives the same slot.
        json << (i ? ", " : "") << "{\"name\": \"s" << i << "\", \"bone\": \"b" << i % 10 << "\", \"attachment\": \""
             << (i < 10 ? "r" : "m") << "\"}";
    }
    json << "], \"skins\": {\"default\": {";
    for (int i = 0; i < 20; ++i) {
        json << (i ? ", " : "") << "\"s" << i << "\": {";
        if (i < 10) {
            json << "\"r\": {\"region\": \"red\", \"x\": 2}}";
        } else {
            // A 6 by 6 square from (0, -3) to (6, 3), cut into the triangles 0-1-2 and 2-3-0. The
            // v coordinate runs against y: the bottom corners have v = 1.
            json << "\"m\": {\"type\": 2, \"region\": \"yellow\", \"vertices\": [0, -3, 6, -3, 6, 3, 0, 3],"
                    " \"uvs\": [0, 1, 1, 1, 1, 0, 0, 0], \"triangles\": [0, 1, 2, 2, 3, 0]}}";
        }
    }
    json << "}}, \"animations\": {\"swing\": {\"rotate\": {";
    // Each key is a time and an angle. The first and last angles are equal, so the loop restarts
    // without a jump.
    for (int i = 0; i < 10; ++i) json << (i ? ", " : "") << "\"b" << i << "\": [[0, -10], [0.5, 10], [1, -10]]";
    json << "}}}}";
    std::ofstream(dir + "/bench.json") << json.str();
    return dir;
}

void BM_SkeletonsUpdatedAndDrawn(benchmark::State& st) {
    tessera::AutoreleasePool pool("bench skeleton");
    auto* view = tessera::GLViewImpl::createWithRect("bench skeleton",
                                                     tessera::Rect(0, 0, kSkeletonBenchWidth, kSkeletonBenchHeight));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(kSkeletonBenchWidth, kSkeletonBenchHeight, tessera::ResolutionPolicy::EXACT_FIT);
    tessera::Director* director = tessera::Director::getInstance();
    director->setOpenGLView(view);
    tessera::Renderer* renderer = director->getRenderer();

    const std::string dir = skeletonBenchFiles(std::filesystem::temp_directory_path().string() + "/bench-skeleton");
    // The number of skeletons comes from the Arg on the registration below.
    const int count = static_cast<int>(st.range(0));
    tessera::Scene* scene = tessera::Scene::create();
    std::vector<spine::SkeletonAnimation*> skeletons;
    for (int i = 0; i < count; ++i) {
        spine::SkeletonAnimation* node = spine::SkeletonAnimation::createWithFile(dir + "/bench.json", dir + "/bench.atlas");
        if (node == nullptr) {
            st.SkipWithError("skeleton files not readable");
            return;
        }
        // Ten columns, 45 apart, and rows 30 apart: skeleton 37 goes to (335, 110). With 100
        // skeletons the last origin is (425, 290), still inside the 480 by 320 view.
        node->setPosition(tessera::Vec2(float(20 + (i % 10) * 45), float(20 + (i / 10) * 30)));
        node->setAnimation(0, "swing", true);
        scene->addChild(node);
        skeletons.push_back(node);
    }
    director->runWithScene(scene);
    // Run before the timing starts, so that the work of entering the scene is not counted.
    director->mainLoop();

    double updateSeconds = 0, visitSeconds = 0, renderSeconds = 0, drawCalls = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        // A fixed step makes runs repeatable: the one-second swing comes round every 60 frames.
        for (spine::SkeletonAnimation* node : skeletons) node->update(1.0f / 60);
        const auto updated = std::chrono::steady_clock::now();
        // Cleared in each frame, so that the batches read below belong to that frame alone. This
        // and the camera call count towards the visit time.
        renderer->clearDrawStats();
        // The scene is visited directly here, so the camera has to be set by hand and taken away
        // again after rendering.
        tessera::Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, tessera::Mat4::IDENTITY, 0);
        const auto visited = std::chrono::steady_clock::now();
        renderer->render();
        const auto rendered = std::chrono::steady_clock::now();
        tessera::Camera::setVisitingCamera(nullptr);
        updateSeconds += std::chrono::duration<double>(updated - start).count();
        visitSeconds += std::chrono::duration<double>(visited - updated).count();
        renderSeconds += std::chrono::duration<double>(rendered - visited).count();
        // Overwritten each time: the counter reports the last frame, not a mean.
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
    }
    glFinish();
    const double iterations = static_cast<double>(st.iterations());
    st.counters["skeletons"] = count;
    st.counters["draw_calls_per_frame"] = drawCalls;
    // Seconds over all frames to microseconds per frame: 0.5 s in 1,000 iterations gives 500.
    st.counters["update_us_per_frame"] = updateSeconds * 1e6 / iterations;
    st.counters["visit_us_per_frame"] = visitSeconds * 1e6 / iterations;
    // World vertices, batching and the GL calls of every skeleton's draw command.
    st.counters["render_us_per_frame"] = renderSeconds * 1e6 / iterations;

    // end() takes effect in the next pass, hence the extra mainLoop.
    director->end();
    director->mainLoop();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_SkeletonsUpdatedAndDrawn)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
