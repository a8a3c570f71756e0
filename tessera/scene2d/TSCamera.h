#pragma once
// Minimal version for now: the camera flag and the visiting camera; projection, view
// and conversions come with the camera itself.

#include "tessera/scene2d/TSNode.h"

namespace tessera {

// Bit sets matched against the nodes' camera masks.
enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Camera : public Node {
public:
    static Camera* create();

    // The camera whose pass is running, or null outside any camera pass.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    // Set around each camera pass by the scene's render and the event dispatcher's
    // walk over cameras; cleared when they finish.
    static void setVisitingCamera(Camera* camera) { s_visitingCamera = camera; }

    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

protected:
    Camera();
    ~Camera() override;

    unsigned short _cameraFlag;

    static Camera* s_visitingCamera;
};

} // namespace tessera
