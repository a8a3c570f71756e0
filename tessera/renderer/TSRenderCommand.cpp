#include "tessera/renderer/TSRenderCommand.h"

#include "tessera/scene2d/TSCamera.h"

namespace tessera {

namespace {

// Depth of the transform's origin in the camera's view space, positive in front.
float depthInView(Camera* camera, const Mat4& transform) {
    const Mat4 view = camera->getNodeToWorldTransform().getInversed();
    const float* v = view.m;
    const float* t = transform.m;
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

} // namespace

RenderCommand::RenderCommand()
    : _type(Type::UNDEFINED_COMMAND),
      _globalOrder(0.0f),
      _isTransparent(true),
      _skipBatching(false),
      _is3D(false),
      _depth(0.0f) {}

RenderCommand::~RenderCommand() {}

void RenderCommand::init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags) {
    _globalOrder = globalOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        if (Camera* camera = Camera::getVisitingCamera()) _depth = depthInView(camera, modelViewTransform);
        set3D(true);
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

} // namespace tessera
