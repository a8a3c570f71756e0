#pragma once
// A headless scene with a perspective camera over the terrain and skybox fixtures, and
// the Python model of tests/3d/terrain_model.py.

#include <cstdio>
#include <string>
#include <vector>

#include "3d/Sprite3DTestSupport.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {

// Lines printed by the model for `args`.
inline std::vector<std::string> terrainModelLines(const std::string& args) {
    const std::string command = "/usr/bin/python3 " TESSERA_TEST_FIXTURES "/../terrain_model.py " + args;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string line;
    for (int c; (c = fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    pclose(pipe);
    return lines;
}

class Terrain3DFrame : public Sprite3DFrame {
protected:
    void SetUp() override {
        Sprite3DFrame::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) + "/terrain/", true);
    }

    // A scene whose user camera at `eye` looks at `target`; nodes added with addSeen are
    // drawn by it alone.
    Scene* sceneLookingAt(const Vec3& eye, const Vec3& target) {
        Scene* scene = Scene::create();
        _camera = Camera::createPerspective(60.0f, float(kWidth) / kHeight, 0.1f, 1000.0f);
        _camera->setCameraFlag(static_cast<unsigned short>(CameraFlag::USER1));
        _camera->setPosition3D(eye);
        _camera->lookAt(target);
        // After the default camera, so that what a visit leaves behind is this camera's.
        _camera->setDepth(1);
        scene->addChild(_camera);
        return scene;
    }
    void addSeen(Scene* scene, Node* node) {
        node->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
        scene->addChild(node);
    }

    Camera* _camera = nullptr;
};

} // namespace testing
} // namespace tessera
