// 3D layout loading: a csb scene of 200 3D sprites of one model (the 3D sprite cache holds it
// after the first), 8 lights and 2 cameras under a scene root, through CsbLoader::createNode,
// against the same tree built by direct C++ calls with the same properties (the floor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tessera/3d/TSSprite3D.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSLight.h"

namespace {

// Builds one 3D scene in two ways and times each: from a csb file made out of a generated JSON
// description, and by direct calls. Both take names, positions, light kinds and flags from the
// same index formulas, so an edit to one side has to be made on the other. The csb file and the GL
// view are prepared before the timed loops and reused by later runs. Each iteration builds a whole
// tree while the clock runs, then clears the autorelease pool with the clock stopped.
constexpr int kLayout3DBenchSprites = 200;
constexpr int kLayout3DBenchLights = 8;
constexpr int kLayout3DBenchCameras = 2;
constexpr int kLayout3DBenchChildren = kLayout3DBenchSprites + kLayout3DBenchLights + kLayout3DBenchCameras;

tessera::Vec3 layout3DBenchPosition(int i)
{
    // Fills a grid 20 wide and 10 high, with x from -10 to 9, y from -5 to 4 and z from -6 to 0.
    // Index 45 gives x = 5 - 10 = -5, y = 2 - 5 = -3 and z = -3. The 200 sprites each get their
    // own x, y cell.
    return tessera::Vec3(static_cast<float>(i % 20) - 10, static_cast<float>((i / 20) % 10) - 5,
                         -static_cast<float>(i % 7));
}

std::string layout3DBenchNode(const std::string& name, const tessera::Vec3& p, int mask)
{
    std::ostringstream out;
    // x and y are written twice, in the 2D position and in position3D; only the latter carries z.
    out << "\"node3DOptions\": {\"nodeOptions\": {\"name\": \"" << name << "\", \"position\": [" << p.x << ", " << p.y
        << "], \"scale\": [1, 1], \"anchorPoint\": [0, 0], \"color\": [255, 255, 255, 255], \"size\": [0, 0]}, "
        << "\"position3D\": [" << p.x << ", " << p.y << ", " << p.z << "], \"rotation3D\": [0, 30, 0], "
        << "\"scale3D\": [1, 1, 1], \"cameraMask\": " << mask << "}";
    return out.str();
}

std::string layout3DBenchDescription(const std::string& model)
{
    std::ostringstream out;
    out << "{\"nodeTree\": {\"classname\": \"GameNode3D\", \"options\": {\"name\": \"scene\"}, \"children\": [";
    // The cameras come first, so only this loop leaves out the comma before its first entry. The
    // later loops start each entry with a comma and rely on at least one camera being there.
    for (int i = 0; i < kLayout3DBenchCameras; ++i)
        out << (i ? "," : "") << "{\"classname\": \"UserCamera\", \"options\": {"
            << layout3DBenchNode("camera" + std::to_string(i), tessera::Vec3(0, 0, 20.0f + i), 2)
            << ", \"fov\": 60, \"nearClip\": 1, \"farClip\": 200, \"cameraFlag\": 2}}";
    // Light i takes the single bit 1 << i, from 1 to 128. Together the eight bits make 255, the
    // lightFlag given to every sprite. The step of 25 puts the last light at grid index 175, still
    // within the sprites' range.
    for (int i = 0; i < kLayout3DBenchLights; ++i)
        out << ",{\"classname\": \"Light3D\", \"options\": {"
            << layout3DBenchNode("light" + std::to_string(i), layout3DBenchPosition(i * 25), 2)
            << ", \"enabled\": true, \"type\": " << i % 4 << ", \"flag\": " << (1 << i)
            << ", \"intensity\": 1, \"range\": 30, \"outerAngle\": 40}}";
    for (int i = 0; i < kLayout3DBenchSprites; ++i)
        out << ",{\"classname\": \"Sprite3D\", \"options\": {"
            << layout3DBenchNode("sprite" + std::to_string(i), layout3DBenchPosition(i), 2)
            << ", \"fileData\": {\"path\": \"" << model << "\"}, \"lightFlag\": 255}}";
    out << "]}}";
    return out.str();
}

struct Layout3DBenchFiles {
    std::string model;
    std::string csbPath;

    Layout3DBenchFiles()
    {
        model = std::string(TESSERA_SOURCE_DIR) + "/samples/bundle/models/cube.c3b";
        // An array and not a literal pointer, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/bench-layouts-3d-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        const std::string descriptionPath = dir + "/scene.json";
        csbPath = dir + "/scene.csb";
        // The stream closes at the end of the statement, so the description is complete on disk
        // before the tool starts.
        std::ofstream(descriptionPath) << layout3DBenchDescription(model);
        const std::string command =
            std::string(TESSERA_SOURCE_DIR) + "/tools/make_layout.py " + descriptionPath + " " + csbPath;
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench: cannot write %s\n", csbPath.c_str());
    }
};

const Layout3DBenchFiles& layout3DBenchFiles()
{
    // Constructed on first use and then kept, so the conversion tool is not run again for the
    // second benchmark.
    static const Layout3DBenchFiles files;
    return files;
}

bool layout3DBenchView(benchmark::State& state)
{
    if (tessera::Director::getInstance()->getOpenGLView() != nullptr) return true;
    auto* view = tessera::GLViewImpl::createWithRect("bench 3D layouts", tessera::Rect(0, 0, 480, 320));
    if (view == nullptr) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    // Holds a reference of its own to the view; neither benchmark here ends the director, so the
    // next one finds the view still set.
    view->retain();
    view->setDesignResolutionSize(480, 320, tessera::ResolutionPolicy::EXACT_FIT);
    tessera::Director::getInstance()->setOpenGLView(view);
    return true;
}

void BM_Layout3DCsbCreateNode(benchmark::State& state)
{
    if (!layout3DBenchView(state)) return;
    const Layout3DBenchFiles& files = layout3DBenchFiles();
    tessera::AutoreleasePool pool("bench 3D layouts");
    for (auto _ : state) {
        tessera::Node* root = tessera::CsbLoader::createNode(files.csbPath);
        benchmark::DoNotOptimize(root);
        // Expects 200 + 8 + 2 = 210 direct children under the scene root.
        if (root == nullptr || root->getChildrenCount() != kLayout3DBenchChildren)
            state.SkipWithError("layout not loaded");
        state.PauseTiming();
        pool.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kLayout3DBenchChildren + 1));
}

// The floor: the same nodes with the same properties, made and set by hand.
void BM_Layout3DDirectCalls(benchmark::State& state)
{
    if (!layout3DBenchView(state)) return;
    const std::string model = layout3DBenchFiles().model;
    tessera::AutoreleasePool pool("bench 3D layouts direct");
    // Read after the view is set up, since the cameras' aspect ratio comes from it: 480 / 320 =
    // 1.5 with the design size above.
    const tessera::Size size = tessera::Director::getInstance()->getWinSize();
    // Applies what the description puts in node3DOptions for cameras, lights and sprites alike.
    // Mask 2 is the same bit as the cameras' flag.
    const auto place = [](tessera::Node* node, const std::string& name, const tessera::Vec3& p) {
        node->setName(name);
        node->setPosition3D(p);
        node->setRotation3D(tessera::Vec3(0, 30, 0));
        node->setCameraMask(2);
    };
    for (auto _ : state) {
        auto* root = tessera::Node::create();
        root->setName("scene");
        for (int i = 0; i < kLayout3DBenchCameras; ++i) {
            auto* camera = tessera::Camera::createPerspective(60, size.width / size.height, 1, 200);
            camera->setCameraFlag(2);
            place(camera, "camera" + std::to_string(i), tessera::Vec3(0, 0, 20.0f + i));
            root->addChild(camera);
        }
        for (int i = 0; i < kLayout3DBenchLights; ++i) {
            const tessera::Vec3 forward(0, 0, 1), origin(0, 0, 0);
            tessera::BaseLight* light = nullptr;
            // The cases follow the description's type number, i % 4, so eight lights give two of
            // each kind.
            switch (i % 4) {
            case 0: light = tessera::DirectionLight::create(forward, tessera::Color3B::WHITE); break;
            case 1: light = tessera::PointLight::create(origin, tessera::Color3B::WHITE, 30); break;
            case 2:
                // The angle is in radians: 0.349 is about 20 degrees, half of the outerAngle of 40
                // in the description.
                light = tessera::SpotLight::create(forward, origin, tessera::Color3B::WHITE, 0, 0.349f, 30);
                break;
            default: light = tessera::AmbientLight::create(tessera::Color3B::WHITE); break;
            }
            light->setLightFlag(1u << i);
            // The light hangs under a plain node that carries the name, position and rotation, so
            // the root still gets one child per light.
            auto* holder = tessera::Node::create();
            holder->addChild(light);
            place(holder, "light" + std::to_string(i), layout3DBenchPosition(i * 25));
            root->addChild(holder);
        }
        for (int i = 0; i < kLayout3DBenchSprites; ++i) {
            auto* sprite = tessera::Sprite3D::create(model);
            sprite->setLightMask(255);
            place(sprite, "sprite" + std::to_string(i), layout3DBenchPosition(i));
            root->addChild(sprite);
        }
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        pool.clear();
        state.ResumeTiming();
    }
    // Counts 211 items per iteration, the root included; the lights inside their holders are not
    // added, which keeps the rate comparable with the csb benchmark.
    state.SetItemsProcessed(state.iterations() * (kLayout3DBenchChildren + 1));
}

} // namespace

BENCHMARK(BM_Layout3DCsbCreateNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout3DDirectCalls)->Unit(benchmark::kMillisecond);
