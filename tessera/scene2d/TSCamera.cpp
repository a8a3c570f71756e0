#include "tessera/scene2d/TSCamera.h"

#include <new>

namespace tessera {

Camera* Camera::s_visitingCamera = nullptr;

Camera::Camera() : _cameraFlag(1) {}

Camera::~Camera() {}

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (camera && camera->init()) {
        camera->autorelease();
        return camera;
    }
    delete camera;
    return nullptr;
}

} // namespace tessera
