// 3D animation and terrain. 100 skinned sprites of 30 bones each running an animation,
// 20 of them cross-fading into a second one: CPU per frame of the action step, the bone
// blend and the palettes, at quality LOW and HIGH, beside the floor of the same curves
// evaluated in a plain loop. Then a 513 x 513 terrain of 32 x 32 chunks: creation time,
// CPU per frame of its drawing with the camera still and moving, with the draw calls per
// frame, against one index buffer of the whole grid at full detail (the naive draw).
//
// The model is written at start by tools/make_terrain_fixtures.py --bench, the height
// map by ImageMagick.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tessera/3d/TSAnimate3D.h"
#include "tessera/3d/TSAnimation3D.h"
#include "tessera/3d/TSMeshSkin.h"
#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/3d/TSTerrain.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;

// The folder holding bones30.c3t and heights513.png, written once per run.
const std::string& benchAnimFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessera-bench-anim-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) return std::string();
        const std::string model = std::string("/usr/bin/python3 ") + TESSERA_SOURCE_DIR +
                                  "/tools/make_terrain_fixtures.py --bench " + made;
        const std::string map = std::string("/usr/bin/convert -size 513x513 plasma:fractal -seed 3 -colorspace Gray "
                                            "-define png:color-type=0 -depth 8 ") + made + "/heights513.png";
        if (std::system(model.c_str()) != 0 || std::system(map.c_str()) != 0) return std::string();
        return std::string(made);
    }();
    return folder;
}

struct BenchAnimView {
    explicit BenchAnimView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench animate3d", Rect(0, 0, 480, 320));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    ~BenchAnimView() {
        if (view == nullptr) return;
        Director::getInstance()->getActionManager()->removeAllActions();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

// range(0): quality 1 LOW or 2 HIGH.
void BM_Animate3DFrame(benchmark::State& st) {
    if (benchAnimFolder().empty()) {
        st.SkipWithError("no model");
        return;
    }
    BenchAnimView view(st);
    if (view.view == nullptr) return;
    AutoreleasePool pool("bench animate3d");
    const std::string path = benchAnimFolder() + "/bones30.c3t";
    Animation3D* walk = Animation3D::create(path, "walk");
    Animation3D* run = Animation3D::create(path, "run");
    Animate3D::setTransitionTime(1e9f);  // the 20 stay mid-fade for the whole run
    std::vector<Sprite3D*> sprites;
    ActionManager* manager = Director::getInstance()->getActionManager();
    for (int i = 0; i < 100; ++i) {
        Sprite3D* sprite = Sprite3D::create(path);
        if (sprite == nullptr || sprite->getSkeleton()->getBoneCount() != 30) {
            st.SkipWithError("model did not load with 30 bones");
            return;
        }
        sprite->retain();
        sprites.push_back(sprite);
        auto play = [&](Animation3D* animation) {
            Animate3D* action = Animate3D::create(animation);
            action->setQuality(static_cast<Animate3DQuality>(st.range(0)));
            sprite->runAction(RepeatForever::create(action));
        };
        play(walk);
        if (i < 20) play(run);
        manager->resumeTarget(sprite);
    }
    for (auto _ : st) {
        manager->update(1.0f / 60);
        for (Sprite3D* sprite : sprites) {
            sprite->getSkeleton()->updateBoneMatrix();
            for (Mesh* mesh : sprite->getMeshes()) {
                if (MeshSkin* skin = mesh->getSkin()) benchmark::DoNotOptimize(skin->getMatrixPalette());
            }
        }
    }
    Animate3D::setTransitionTime(0.1f);
    manager->removeAllActions();
    for (Sprite3D* sprite : sprites) sprite->release();
}
BENCHMARK(BM_Animate3DFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The floor: the same 120 animations' curves (30 bones x translation and rotation)
// evaluated in a plain loop.
void BM_Animate3DCurvesFloor(benchmark::State& st) {
    if (benchAnimFolder().empty()) {
        st.SkipWithError("no model");
        return;
    }
    AutoreleasePool pool("bench curves");
    Animation3D* walk = Animation3D::create(benchAnimFolder() + "/bones30.c3t", "walk");
    if (walk == nullptr) {
        st.SkipWithError("no animation");
        return;
    }
    std::vector<Animation3D::Curve*> curves;
    for (const auto& entry : walk->getBoneCurves()) curves.push_back(entry.second);
    float t = 0;
    for (auto _ : st) {
        t = std::fmod(t + 1.0f / 60, 1.0f);
        for (int a = 0; a < 120; ++a) {
            for (Animation3D::Curve* curve : curves) {
                float v[4];
                curve->translateCurve->evaluate(t, v, EvaluateMode::LINEAR);
                curve->rotCurve->evaluate(t, v, EvaluateMode::QUAT_SLERP);
                benchmark::DoNotOptimize(v);
            }
        }
    }
}
BENCHMARK(BM_Animate3DCurvesFloor)->Unit(benchmark::kMicrosecond);

Terrain* benchTerrain(Terrain::CrackFix fix = Terrain::CrackFix::STITCH_TO_COARSER) {
    Terrain::TerrainData data(benchAnimFolder() + "/heights513.png", "", Size(32, 32), 20.0f, 1.0f);
    return Terrain::create(data, fix);
}

void BM_TerrainCreate(benchmark::State& st) {
    BenchAnimView view(st);
    if (view.view == nullptr || benchAnimFolder().empty()) return;
    for (auto _ : st) {
        AutoreleasePool pool("bench terrain create");
        benchmark::DoNotOptimize(benchTerrain());
    }
}
BENCHMARK(BM_TerrainCreate)->Unit(benchmark::kMillisecond);

// range(0): 0 camera still, 1 camera moving (LOD, smoothing and index choice each frame).
void BM_TerrainFrame(benchmark::State& st) {
    BenchAnimView view(st);
    if (view.view == nullptr || benchAnimFolder().empty()) return;
    AutoreleasePool pool("bench terrain");
    Scene* scene = Scene::create();
    Camera* camera = Camera::createPerspective(60, 1.5f, 0.5f, 2000);
    camera->setCameraFlag(static_cast<unsigned short>(CameraFlag::USER1));
    camera->setPosition3D(Vec3(0, 60, 200));
    camera->lookAt(Vec3(0, 0, 0));
    scene->addChild(camera);
    Terrain* terrain = benchTerrain();
    terrain->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(terrain);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    director->mainLoop();
    float angle = 0;
    ssize_t draws = 0;
    for (auto _ : st) {
        if (st.range(0) == 1) {
            angle += 0.01f;
            camera->setPosition3D(Vec3(200 * std::sin(angle), 60, 200 * std::cos(angle)));
            camera->lookAt(Vec3(0, 0, 0));
        }
        director->mainLoop();
        draws = director->getRenderer()->getDrawnBatches();
    }
    st.counters["draws_per_frame"] = static_cast<double>(draws);
}
BENCHMARK(BM_TerrainFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The naive draw: every vertex of the map and one index list of the whole grid at full
// detail, drawn with the terrain program in one call (32-bit indices: the grid needs them).
void BM_TerrainNaiveDraw(benchmark::State& st) {
    BenchAnimView view(st);
    if (view.view == nullptr || benchAnimFolder().empty()) return;
    AutoreleasePool pool("bench terrain naive");
    Terrain* terrain = benchTerrain();
    const auto& vertices = terrain->getVertices();
    const int w = static_cast<int>(terrain->getTerrainSize().width);
    const int h = static_cast<int>(terrain->getTerrainSize().height);
    std::vector<GLuint> indices;
    for (int i = 0; i + 1 < h; ++i) {
        for (int j = 0; j + 1 < w; ++j) {
            const GLuint b = i * w + j;
            indices.insert(indices.end(), {b, b + w, b + 1, b + 1, b + w, b + w + 1});
        }
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(TerrainVertex), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLuint), indices.data(), GL_STATIC_DRAW);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_3D_TERRAIN);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    if (Renderer::supportsVAO()) GL::bindVAO(0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD |
                            GL::VERTEX_ATTRIB_FLAG_NORMAL);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(20));
    for (auto _ : st) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
    st.counters["draws_per_frame"] = 1;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
}
BENCHMARK(BM_TerrainNaiveDraw)->Unit(benchmark::kMicrosecond);

} // namespace
