#pragma once
#include <cstdint>

#include "tessera/core/math/TSMat4.h"

namespace tessera {

class Ref;

// Added to a node's visit flags by 3D drawing: the command goes to the 3D lists of
// its queue and takes its depth from the visiting camera.
constexpr uint32_t FLAGS_RENDER_AS_3D = 1u << 3;

// Material id 0: the command never joins the run of the command before it.
constexpr uint32_t MATERIAL_ID_DO_NOT_BATCH = 0;

// One unit of drawing handed to the renderer during the visit. The owner keeps the
// command (and everything it points at) alive until the renderer has drawn the frame.
// Nothing but the destructor is virtual: the renderer dispatches on the type code.
// An owner that queues commands a handler may let go of before the frame is drawn (a
// render texture a script draws into, then lets go) holds itself with holdUntilFrameEnd.
class RenderCommand {
public:
    enum class Type : int32_t {
        UNDEFINED_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    RenderCommand();
    virtual ~RenderCommand();

    // With FLAGS_RENDER_AS_3D the command is 3D and, while a camera visits, takes its
    // depth in that camera's view; without it the command is 2D at depth 0.
    void init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    // Distance in the visiting camera's view space; sort key of transparent 3D commands.
    float getDepth() const { return _depth; }

protected:
    Type _type;
    float _globalOrder;
    bool _isTransparent;
    bool _skipBatching;
    bool _is3D;
    float _depth;
};

// One reference on `owner` that the frame's autorelease pool gives back once the frame is
// drawn: what a queued command points at outlives the handlers that run before the render.
// Null, and an object already being deleted, are not held.
void holdUntilFrameEnd(Ref* owner);

} // namespace tessera
