#pragma once
// A node that carries a projection and derives its view from its own world transform.
// A scene renders its tree once per visible camera; the camera being rendered is the
// visiting camera, and a node draws only when its camera mask shares a bit with the
// visiting camera's flag.

#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSPlane.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Camera;
class CameraBackgroundBrush;
class Scene;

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

// Six planes of a camera's view volume, normals pointing out of it. With clip-z off
// the near and far planes are skipped.
class Frustum {
public:
    Frustum() = default;

    // Marks the frustum initialised and builds its planes; true.
    bool initFromCamera(const Camera* camera);
    // The six planes from the camera's view-projection matrix.
    void buildPlanes(const Camera* camera);
    // False while not initialised; true when some plane has the whole box in front.
    bool isAABBOutside(const AABB& aabb) const;

    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }
    bool isInitialized() const { return _initialized; }
    // 0 left, 1 right, 2 bottom, 3 top, 4 near, 5 far.
    const Plane& getPlane(int index) const { return _plane[index]; }

protected:
    Plane _plane[6];
    bool _clipZ = true;
    bool _initialized = false;
};

class Camera : public Node {
public:
    // The codes getType reports; a camera no initialiser set up reports PERSPECTIVE.
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // Follows the director's projection kind; depth 0. Null on allocation failure.
    static Camera* create();
    // fieldOfView in degrees; depth -1, so it is drawn before a default camera.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // Projection over (0, zoomX) × (0, zoomY); depth -1.
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The running scene's default camera; null when no scene runs.
    static Camera* getDefaultCamera();
    // The camera whose pass is running, or null outside any camera pass.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    // Set around each camera pass by the scene's render and the event dispatcher's
    // walk over cameras; cleared when they finish. The renderer sees it too.
    static void setVisitingCamera(Camera* camera);
    // In pixels; cameras without a frame buffer draw into it. The GL view writes it.
    static const experimental::Viewport& getDefaultViewport() { return s_defaultViewport; }
    static void setDefaultViewport(const experimental::Viewport& viewport) { s_defaultViewport = viewport; }

    // --- virtual operations added after Node's -----------------------------------
    // Turns the camera to face `target`; the position stays.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.f, 1.f, 0.f));
    // -------------------------------------------------------------------------------

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return _type; }
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    // Order among cameras drawing into the same frame buffer, lower first.
    int8_t getDepth() const { return _depth; }
    void setDepth(int8_t depth);
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }
    // Fractions of the camera's frame buffer; unused without one.
    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }
    const experimental::Viewport& getViewport() const { return _viewport; }

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the world transform, cached until the camera moves.
    const Mat4& getViewMatrix() const;
    // projection × view, recomputed only after a change.
    const Mat4& getViewProjectionMatrix() const;
    // projection = matrix × projection, taking effect at once.
    void setAdditionalProjection(const Mat4& matrix);
    // Whether the camera's transform changed before its last visit.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // World point to window point in points, y downward.
    Vec2 project(const Vec3& src) const;
    // World point to window point in points, y upward.
    Vec2 projectGL(const Vec3& src) const;
    // Window point (y downward, z 0 the near plane and 1 the far plane) to world.
    Vec3 unproject(const Vec3& src) const;
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    // The same with y upward.
    Vec3 unprojectGL(const Vec3& src) const;
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;

    // Whether any part of the box may be seen.
    bool isVisibleInFrustum(const AABB* aabb) const;
    // Depth of `transform`'s origin in view space, positive in front of the camera.
    float getDepthInView(const Mat4& transform) const;

    // Joins `scene`'s camera list (null: leaves the current one).
    void setScene(Scene* scene);
    // 256 × the frame buffer's identifier (127 for the screen) + depth.
    int getRenderOrder() const;

    void setBackgroundBrush(CameraBackgroundBrush* clearBrush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    bool isBrushValid();
    // Lets the brush draw; call after apply.
    void clearBackground();

    // Null draws to the screen.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    void applyFrameBufferObject();
    void applyViewport();
    // Frame buffer, then viewport.
    void apply();

protected:
    // A scene that goes away unlinks the cameras still listed in it.
    friend class Scene;

    Camera();
    ~Camera() override;

    Scene* _scene;  // not retained; the scene whose camera list holds this camera
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;  // the world transform the cached view was made from
    mutable Mat4 _viewProjection;
    Type _type;
    float _fieldOfView;  // degrees; perspective only
    float _zoom[2];      // orthographic only
    float _aspectRatio;  // perspective only
    float _nearPlane;
    float _farPlane;
    mutable bool _viewProjectionDirty;
    bool _viewProjectionUpdated;
    unsigned short _cameraFlag;
    mutable Frustum _frustum;
    mutable bool _frustumDirty;
    int8_t _depth;
    CameraBackgroundBrush* _clearBrush;  // retained
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _fbo;  // retained

    static Camera* s_visitingCamera;
    static experimental::Viewport s_defaultViewport;
};

} // namespace tessera
