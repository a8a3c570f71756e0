/*
 * Gives a command its sort keys and its 2D or 3D kind, and lets the owner of queued commands
 * outlive its last other reference until the frame is drawn.
 */
#include "tessera/renderer/TSRenderCommand.h"

#include "tessera/core/TSRef.h"
#include "tessera/renderer/TSRenderCamera.h"

namespace tessera {

const RenderCamera* RenderCamera::s_visiting = nullptr;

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
        // With no camera visiting, the depth from the constructor or an earlier init stays.
        if (const RenderCamera* camera = RenderCamera::getVisiting()) _depth = camera->getDepthInView(modelViewTransform);
        set3D(true);
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

void holdUntilFrameEnd(Ref* owner) {
    if (owner == nullptr || owner->getReferenceCount() == 0) return;
    owner->retain();
    owner->autorelease();
}

} // namespace tessera
