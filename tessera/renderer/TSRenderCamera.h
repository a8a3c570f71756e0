#pragma once
// The camera whose view is being visited, as the renderer sees it. The scene graph's camera
// registers itself while it visits (Camera::setVisitingCamera): 3D commands sort by their
// depth in its view, and the running scene's default camera culls what lies off screen.
// None outside a visit. Main thread only.

#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

class RenderCamera {
public:
    static const RenderCamera* getVisiting() { return s_visiting; }
    static void setVisiting(const RenderCamera* camera) { s_visiting = camera; }

    // Distance along the view direction of the transform's origin.
    virtual float getDepthInView(const Mat4& transform) const = 0;
    // A world point to GL screen coordinates.
    virtual Vec2 projectGL(const Vec3& src) const = 0;
    // True for the running scene's default camera, the one view that culls.
    virtual bool culls() const = 0;

protected:
    ~RenderCamera() = default;

private:
    static const RenderCamera* s_visiting;
};

} // namespace tessera
