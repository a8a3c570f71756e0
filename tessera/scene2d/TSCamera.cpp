/*
 * Implements the camera node, its view volume and the adapter through which the renderer queries
 * the camera being drawn. World points go through the view matrix, the inverse of the node's world
 * transform, and then the projection; the conversions and the culling test both use that product.
 * The matrices and the frustum are cached behind dirty flags, and a move is discovered only when
 * getViewMatrix compares transforms, so code that uses cached state has to go through it first. A
 * camera is also listed in at most one scene, which it tells when its drawing order may have
 * changed. For a pass, the frame buffer and viewport are applied before the background is cleared.
 */
#include "tessera/scene2d/TSCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/renderer/TSRenderCamera.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

Camera* Camera::s_visitingCamera = nullptr;
experimental::Viewport Camera::s_defaultViewport;

namespace {

// The visiting camera as the renderer asks after it.
class VisitingRenderCamera final : public RenderCamera {
public:
    // Not owned. setVisitingCamera fills it before handing the adapter to the renderer, and the
    // two forwarding methods dereference it without a check.
    Camera* camera = nullptr;

    float getDepthInView(const Mat4& transform) const override { return camera->getDepthInView(transform); }
    Vec2 projectGL(const Vec3& src) const override { return camera->projectGL(src); }
    // Culling applies only while the running scene's default camera is being visited; for other
    // cameras, or with no running scene, the answer is false.
    bool culls() const override {
        Scene* scene = EngineServices::getInstance()->getRunningScene();
        return scene != nullptr && scene->getDefaultCamera() == camera;
    }
};

VisitingRenderCamera s_renderCamera;

} // namespace

// One static adapter serves every pass. For a null camera the renderer is given null instead of an
// adapter that has no camera behind it.
void Camera::setVisitingCamera(Camera* camera) {
    s_visitingCamera = camera;
    s_renderCamera.camera = camera;
    RenderCamera::setVisiting(camera != nullptr ? &s_renderCamera : nullptr);
}

// --- Frustum -------------------------------------------------------------------------

bool Frustum::initFromCamera(const Camera* camera) {
    _initialized = true;
    buildPlanes(camera);
    return true;
}

void Frustum::buildPlanes(const Camera* camera) {
    // Rows of the view-projection matrix (column-major storage). A point p is inside
    // a clip plane when (row3 ± rowN) · (p, 1) >= 0; the stored normals point outward.
    const Mat4& vp = camera->getViewProjectionMatrix();
    Vec4 rows[4];
    for (int r = 0; r < 4; ++r) rows[r] = Vec4(vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]);
    const Vec4 inward[6] = {
        rows[3] + rows[0], rows[3] - rows[0],  // left, right
        rows[3] + rows[1], rows[3] - rows[1],  // bottom, top
        rows[3] + rows[2], rows[3] - rows[2],  // near, far
    };
    // The inside test p.xyz · x + p.w >= 0 is the same as -p.xyz · x <= p.w, so negating the
    // normal and passing p.w as the distance turns the inward plane into an outward one.
    for (int i = 0; i < 6; ++i) {
        const Vec4& p = inward[i];
        const Vec3 normal(-p.x, -p.y, -p.z);
        // A degenerate matrix leaves a zero normal, which the plane cannot normalise.
        if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) {
            // Overwrites whatever an earlier build left in this slot.
            _plane[i] = Plane();
            continue;
        }
        _plane[i].initPlane(normal, p.w);
    }
}

bool Frustum::isAABBOutside(const AABB& aabb) const {
    if (!_initialized) return false;
    // The near and far planes are the last two in the array, so stopping at four leaves them out.
    const int planes = _clipZ ? 6 : 4;
    for (int i = 0; i < planes; ++i) {
        const Vec3& n = _plane[i].getNormal();
        // The corner furthest inside along this plane.
        const Vec3 corner(n.x < 0 ? aabb._max.x : aabb._min.x, n.y < 0 ? aabb._max.y : aabb._min.y,
                          n.z < 0 ? aabb._max.z : aabb._min.z);
        // If even the corner furthest inside is in front of a plane, the whole box is. The test is
        // conservative: a box that is outside the volume but not wholly in front of a single plane
        // is still reported as not outside.
        if (_plane[i].getSide(corner) == 1) return true;
    }
    return false;
}

// --- Camera: creation ----------------------------------------------------------------

Camera::Camera()
    : _scene(nullptr),
      _type(Type::PERSPECTIVE),
      _fieldOfView(0.0f),
      _zoom{0.0f, 0.0f},
      _aspectRatio(0.0f),
      _nearPlane(0.0f),
      _farPlane(0.0f),
      _viewProjectionDirty(true),
      _viewProjectionUpdated(false),
      _cameraFlag(1),
      _frustumDirty(true),
      _depth(-1),
      _clearBrush(nullptr),
      _fbo(nullptr) {
    // A new camera clears depth only, to 1.0, until another brush is set. The reference taken here
    // is the one the destructor or setBackgroundBrush gives up.
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.0f);
    TS_SAFE_RETAIN(_clearBrush);
}

Camera::~Camera() {
    // A camera joined by hand (not through the tree) must not stay listed once gone.
    setScene(nullptr);
    TS_SAFE_RELEASE_NULL(_fbo);
    TS_SAFE_RELEASE_NULL(_clearBrush);
}

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (camera == nullptr) return nullptr;
    camera->initDefault();
    camera->autorelease();
    // The constructor leaves the depth at -1. The camera is in no scene yet, so this just stores
    // the value.
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    Camera* camera = new (std::nothrow) Camera();
    if (camera == nullptr) return nullptr;
    camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    Camera* camera = new (std::nothrow) Camera();
    if (camera == nullptr) return nullptr;
    camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

bool Camera::initDefault() {
    EngineServices* director = EngineServices::getInstance();
    const Size& size = director->getWinSize();
    const EngineServices::Projection projection = director->getProjection();
    if (projection == EngineServices::Projection::_3D) {
        const float zEye = director->getZEye();
        // The far plane lies half a window height beyond the z = 0 plane the camera faces: with an
        // eye distance of 550 and a height of 640 it is at 870.
        initPerspective(60.0f, size.width / size.height, 10.0f, zEye + size.height / 2.0f);
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zEye));
        // Has to follow setPosition3D, since lookAt measures the direction from the current
        // position.
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
    } else if (projection == EngineServices::Projection::_2D) {
        // With the camera at the origin and unrotated, world x and y equal window points measured
        // from the bottom-left corner, and z from -1024 to 1024 is in view.
        initOrthographic(size.width, size.height, -1024.0f, 1024.0f);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
    }
    // A custom projection is the caller's to set up.
    return true;
}

// Replaces the projection, including anything setAdditionalProjection multiplied in, and marks
// both caches that depend on it. The position and rotation are untouched.
bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
    _type = Type::PERSPECTIVE;
    _viewProjectionDirty = true;
    _frustumDirty = true;
    return true;
}

// The visible area starts at the camera's own position and extends right and up; it is not centred
// on the camera.
bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0, _zoom[0], 0, _zoom[1], _nearPlane, _farPlane, &_projection);
    _type = Type::ORTHOGRAPHIC;
    _viewProjectionDirty = true;
    _frustumDirty = true;
    return true;
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = EngineServices::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

// --- Camera: view and projection -----------------------------------------------------

const Mat4& Camera::getViewMatrix() const {
    Mat4 world = getNodeToWorldTransform();
    // Compares the raw bytes with the transform the cached view was made from. Any difference
    // refreshes the view and marks the product and the frustum; this is how a move of the camera
    // or of one of its ancestors is noticed.
    if (std::memcmp(world.m, _viewInv.m, sizeof(world.m)) != 0) {
        _viewProjectionDirty = true;
        _frustumDirty = true;
        _viewInv = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it may set the dirty flag tested next. Without it, a camera that
    // moved would keep returning the old product.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& matrix) {
    // Multiplying on the left makes the extra matrix act after the existing projection. Repeated
    // calls accumulate until an initialiser sets a new projection.
    _projection = matrix * _projection;
    _viewProjectionDirty = true;
    _frustumDirty = true;
    getViewProjectionMatrix();
}

// Builds an orthonormal basis and stores it as a rotation. The camera looks along its negative z
// axis, so z points from the target back to the camera. From (0, 0, 10) towards the origin with up
// (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0) and y is (0, 1, 0), which is no rotation. The target
// must differ from the position and up must not be parallel to the viewing direction, or the cross
// product gives no axis.
void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upv = up;
    upv.normalize();
    Vec3 zaxis = getPosition3D() - target;
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // Column-major storage: each axis fills one column.
    Mat4 rotation;
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0;

    Quaternion quat;
    Quaternion::createFromRotationMatrix(rotation, &quat);
    quat.normalize();
    setRotationQuat(quat);
}

// --- Camera: conversions -------------------------------------------------------------

Vec2 Camera::project(const Vec3& src) const {
    const Size& size = EngineServices::getInstance()->getWinSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clip);
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    // Maps -1..1 to the window and flips y. In a window 640 high, a normalised y of 0.5 gives 640
    // × (1 - 0.75) = 160 here and 480 in projectGL.
    return Vec2(size.width * (ndcX + 1.0f) / 2.0f, size.height * (1.0f - (ndcY + 1.0f) / 2.0f));
}

Vec2 Camera::projectGL(const Vec3& src) const {
    const Size& size = EngineServices::getInstance()->getWinSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clip);
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    return Vec2(size.width * (ndcX + 1.0f) / 2.0f, size.height * (ndcY + 1.0f) / 2.0f);
}

namespace {

// Window coordinates in [0, 1] (x, y, z) back through the inverse view-projection.
Vec3 unprojectNormalized(const Mat4& viewProjection, float x, float y, float z) {
    // Maps 0..1 to the -1..1 clip cube, the reverse of the scaling in project: 0.75 becomes 0.5,
    // and a z of 0 becomes -1, the near plane.
    Vec4 v(2.0f * x - 1.0f, 2.0f * y - 1.0f, 2.0f * z - 1.0f, 1.0f);
    // A singular matrix comes back unchanged from getInversed and is used as is.
    viewProjection.getInversed().transformVector(&v);
    // The inverse of a perspective projection yields homogeneous coordinates, so the division is
    // needed to get a world point. A zero w has no finite point and the values stay undivided.
    if (v.w != 0.0f) {
        v.x /= v.w;
        v.y /= v.w;
        v.z /= v.w;
    }
    return Vec3(v.x, v.y, v.z);
}

} // namespace

Vec3 Camera::unproject(const Vec3& src) const {
    Vec3 dst;
    unproject(EngineServices::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

// Flips y before normalising: with a height of 640, y = 160 becomes 480 / 640 = 0.75, which undoes
// the result of project.
void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
    *dst = unprojectNormalized(getViewProjectionMatrix(), src->x / viewport.width,
                               (viewport.height - src->y) / viewport.height, src->z);
}

Vec3 Camera::unprojectGL(const Vec3& src) const {
    Vec3 dst;
    unprojectGL(EngineServices::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const {
    *dst = unprojectNormalized(getViewProjectionMatrix(), src->x / viewport.width, src->y / viewport.height,
                               src->z);
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const {
    // A move is noticed only by comparing the world transform, so compare first: a
    // frustum kept from before the move would cull the wrong boxes.
    getViewMatrix();
    // Planes are rebuilt on the first query after a change, so several boxes tested in one pass
    // share a single build.
    if (_frustumDirty) {
        _frustum.initFromCamera(this);
        _frustumDirty = false;
    }
    return !_frustum.isAABBOutside(*aabb);
}

float Camera::getDepthInView(const Mat4& transform) const {
    const Mat4 view = getNodeToWorldTransform().getInversed();
    const float tx = transform.m[12];
    const float ty = transform.m[13];
    const float tz = transform.m[14];
    // Only the third row of the view matrix is needed, applied to the translation of the
    // transform. The sign flips because the camera looks along negative z: an unrotated camera at
    // z = 500 sees an origin at z = 100 at view z -400, hence depth 400.
    return -(view.m[2] * tx + view.m[6] * ty + view.m[10] * tz + view.m[14]);
}

// --- Camera: scene membership and drawing --------------------------------------------

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) return;
    _depth = depth;
    if (_scene != nullptr) _scene->setCameraOrderDirty();
}

// Keeps _scene and the scene's camera list in step: the old list is left before the new one is
// joined. Neither side retains the other. Removing an entry does not disturb the order of the
// rest, so only joining marks the order dirty.
void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene != nullptr) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) cameras.erase(it);
        _scene = nullptr;
    }
    if (scene != nullptr) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

int Camera::getRenderOrder() const {
    const int fid = _fbo != nullptr ? static_cast<int>(_fbo->getFID()) : 127;
    // A depth fits in -128..127, so each frame buffer has its own band of 256 values and depth
    // orders cameras only within it. Frame buffer 1 at depth 0 gives 256; the screen at depth -1
    // gives 32511.
    return 256 * fid + _depth;
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* clearBrush) {
    // Retaining the new brush before releasing the old one keeps it alive when both are the same
    // object. Null is accepted and turns background clearing off.
    TS_SAFE_RETAIN(clearBrush);
    TS_SAFE_RELEASE(_clearBrush);
    _clearBrush = clearBrush;
}

bool Camera::isBrushValid() { return _clearBrush != nullptr && _clearBrush->isValid(); }

void Camera::clearBackground() {
    if (_clearBrush != nullptr) _clearBrush->drawBackground(this);
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo) {
    TS_SAFE_RETAIN(fbo);
    TS_SAFE_RELEASE(_fbo);
    _fbo = fbo;
    // The render order contains the frame buffer's identifier, so changing the target can move
    // this camera in the scene's list.
    if (_scene != nullptr) _scene->setCameraOrderDirty();
}

void Camera::applyFrameBufferObject() {
    if (_fbo != nullptr) {
        _fbo->applyFBO();
    } else {
        experimental::FrameBuffer::applyDefaultFBO();
    }
}

void Camera::applyViewport() {
    if (_fbo != nullptr) {
        // The camera's viewport holds fractions, so it is scaled by the buffer's size: a left edge
        // of 0.5 in a buffer 1024 wide starts at pixel 512. The default viewport in the other
        // branch is already in pixels.
        const float width = static_cast<float>(_fbo->getWidth());
        const float height = static_cast<float>(_fbo->getHeight());
        glViewport(static_cast<GLint>(_viewport._left * width), static_cast<GLint>(_viewport._bottom * height),
                   static_cast<GLsizei>(width * _viewport._width), static_cast<GLsizei>(height * _viewport._height));
    } else {
        glViewport(static_cast<GLint>(s_defaultViewport._left), static_cast<GLint>(s_defaultViewport._bottom),
                   static_cast<GLsizei>(s_defaultViewport._width), static_cast<GLsizei>(s_defaultViewport._height));
    }
}

void Camera::apply() {
    applyFrameBufferObject();
    applyViewport();
}

void Camera::onEnter() {
    // A camera already given a scene through setScene keeps it; otherwise it joins the scene of
    // the tree it enters, if there is one.
    if (_scene == nullptr) {
        Scene* scene = getScene();
        if (scene != nullptr) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    // Leaves the list even if the camera was joined by hand, so it has to be joined again, by
    // setScene or by entering a tree.
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Copied before Node::visit runs, so it records the state of the flag on entry to this visit.
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace tessera
