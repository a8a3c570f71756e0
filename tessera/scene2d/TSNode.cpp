// Node: construction, placement, the local matrix and its inverse, space
// conversions, and the colour and opacity cascade. Children, life cycle and the
// visit are in TSNodeTree.cpp.
#include "tessera/scene2d/TSNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSMaterialHooks.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSComponentContainer.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {
// Single-precision conversion factors; the exact constants keep matrices bit-stable.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

GLProgramState* programStateOfNode(Node* node) { return node->getGLProgramState(); }

// A material may target a node: its passes read the node's program state through this,
// registered before main so that it is there before any node is.
struct RegisterMaterialTarget {
    RegisterMaterialTarget() {
        MaterialTargetHooks hooks;
        hooks.programStateOf = &programStateOfNode;
        setMaterialTargetHooks(hooks);
    }
} s_registerMaterialTarget;
}  // namespace

int Node::s_globalOrderOfArrival = 1;
int Node::s_keepers = 0;

// The node retains the scheduler, action manager and event dispatcher because the destructor still
// calls them to remove its own entries. The matrix flags start dirty, so the first query builds
// the matrices.
Node::Node()
    : _rotationX(0.0f),
      _rotationY(0.0f),
      _rotationSkewX(0.0f),
      _rotationSkewY(0.0f),
      _rotationQuat(0.0f, 0.0f, 0.0f, 1.0f),
      _scaleX(1.0f),
      _scaleY(1.0f),
      _scaleZ(1.0f),
      _positionZ(0.0f),
      _usingNormalizedPosition(false),
      _normalizedPositionDirty(false),
      _transformDirty(true),
      _inverseDirty(true),
      _transformUpdated(true),
      _skewX(0.0f),
      _skewY(0.0f),
      _contentSizeDirty(true),
      _useAdditionalTransform(false),
      _localZOrder(0),
      _globalZOrder(0.0f),
      _parent(nullptr),
      _director(EngineServices::getInstance()),
      _tag(INVALID_TAG),
      _hashOfName(0),
      _userData(nullptr),
      _userObject(nullptr),
      _glProgramState(nullptr),
      _orderOfArrival(0),
      _scheduler(nullptr),
      _actionManager(nullptr),
      _eventDispatcher(nullptr),
      _running(false),
      _visible(true),
      _ignoreAnchorPointForPosition(false),
      _reorderChildDirty(false),
      _isTransitionFinished(false),
      _updateScriptHandler(0),
      _scriptType(0),
      _componentContainer(nullptr),
      _displayedOpacity(255),
      _realOpacity(255),
      _displayedColor(Color3B::WHITE),
      _realColor(Color3B::WHITE),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false),
      _cameraMask(1),
      _physicsBody(nullptr) {
    _scheduler = _director->getScheduler();
    TS_SAFE_RETAIN(_scheduler);
    _actionManager = _director->getActionManager();
    TS_SAFE_RETAIN(_actionManager);
    _eventDispatcher = _director->getEventDispatcher();
    TS_SAFE_RETAIN(_eventDispatcher);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        _scriptType = engine->getScriptType();
    }
}

// Tear-down order matters: the managers are released only after the node's actions, scheduled
// calls and listeners have been removed through them. The components go while the scheduler is
// still held, since removing them can unschedule the update.
Node::~Node() {
    if (_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
            engine->removeScriptHandler(_updateScriptHandler);
        }
        // Removing the components unschedules the update again; the handler is gone.
        _updateScriptHandler = 0;
    }
    TS_SAFE_RELEASE_NULL(_userObject);
    for (auto& kept : _keptAlongside) kept.second->release();
    _keptAlongside.clear();
    TS_SAFE_RELEASE_NULL(_glProgramState);

    // Children can outlive this node when something else retains them, so their back pointer is
    // cleared here.
    for (Node* child : _children) child->_parent = nullptr;

    removeAllComponents();
    TS_SAFE_DELETE(_componentContainer);

    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    TS_SAFE_RELEASE_NULL(_actionManager);
    TS_SAFE_RELEASE_NULL(_scheduler);

    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    TS_SAFE_RELEASE_NULL(_eventDispatcher);
}

// Two-step construction: a node whose init fails is deleted and null comes back. On success the
// node is autoreleased, so a caller that wants to keep it must retain it.
Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

std::string Node::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// --- order keys ----------------------------------------------------------------------

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher) _eventDispatcher->markNodeListenersDirty(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->markNodeListenersDirty(this);
}

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = std::hash<std::string>()(name);
}

// Retaining before releasing keeps an object alive when it is passed in again and this node holds
// its last reference.
void Node::setUserObject(Ref* userObject) {
    TS_SAFE_RETAIN(userObject);
    TS_SAFE_RELEASE(_userObject);
    _userObject = userObject;
}

// Stores one retained object per key: a new key adds an entry, a known key replaces its object,
// and null removes the entry.
void Node::keepAlongside(const char* key, Ref* object) {
    auto it = std::find_if(_keptAlongside.begin(), _keptAlongside.end(),
                           [key](const auto& kept) { return kept.first == key; });
    TS_SAFE_RETAIN(object);
    Ref* old = nullptr;
    if (it != _keptAlongside.end()) {
        old = it->second;
        if (object != nullptr) {
            it->second = object;
        } else {
            _keptAlongside.erase(it);
        }
    } else if (object != nullptr) {
        _keptAlongside.emplace_back(key, object);
    }
    // Released last, once the list no longer refers to it, so that code run by its destruction
    // does not meet a dangling entry.
    TS_SAFE_RELEASE(old);
}

Ref* Node::keptAlongside(const char* key) const {
    for (const auto& kept : _keptAlongside) {
        if (kept.first == key) return kept.second;
    }
    return nullptr;
}

// The equality test must stay ahead of the release: otherwise passing the current state could
// destroy it before it is retained again. Null just drops the state.
void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) return;
    TS_SAFE_RELEASE(_glProgramState);
    _glProgramState = glProgramState;
    if (_glProgramState != nullptr) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

// A node whose state already uses this program keeps that state object. Otherwise a state is
// looked up or created from the program, and the node takes its own reference.
void Node::setGLProgram(GLProgram* glProgram) {
    if (_glProgramState != nullptr && _glProgramState->getGLProgram() == glProgram) return;
    TS_SAFE_RELEASE_NULL(_glProgramState);
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(glProgram);
    if (_glProgramState != nullptr) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// --- placement -------------------------------------------------------------------------

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    setTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    setTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    setTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    setTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    setTransformDirty();
}

void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

// The Vec2, X, Y and 3D setters end up here, so an override of this method sees their changes too.
// A changed position also ends normalized positioning.
void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) return;
    _position.x = x;
    _position.y = y;
    setTransformDirty();
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPosition(x, _position.y); }

void Node::setPositionY(float y) { setPosition(_position.x, y); }

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) return;
    _positionZ = positionZ;
    setTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    setTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    setTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    setTransformDirty();
}

// The anchor is a fraction of the content size, and its value in points is cached: a 200 by 100
// node with anchor (0.5, 0.5) gets (100, 50). setContentSize has to refresh the same cache.
void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(_anchorPoint)) return;
    _anchorPoint = anchorPoint;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x,
                             _contentSize.height * _anchorPoint.y);
    setTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x,
                             _contentSize.height * _anchorPoint.y);
    setTransformDirty();
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // A hidden node's matrices went stale while it was skipped.
    if (_visible) setTransformDirty();
}

// When set, getNodeToParentTransform adds the anchor offset back to the position, so the origin of
// an unscaled, unrotated node, not its anchor, lands on the position.
void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    _ignoreAnchorPointForPosition = ignore;
    setTransformDirty();
}

void Node::setParent(Node* parent) {
    // The count has to move while _parent still names the old parent: it is taken off the old
    // chain and then added to the new one. An unchanged parent skips this, as the two calls would
    // cancel out.
    if (_keepersBelow != 0 && parent != _parent) {
        addKeepersUp(_parent, -_keepersBelow, this);
        addKeepersUp(parent, _keepersBelow, this);
    }
    _parent = parent;
    setTransformDirty();
}

// --- rotation --------------------------------------------------------------------------

void Node::setRotation(float rotation) {
    if (_rotationSkewX == rotation) return;
    _rotationSkewX = _rotationSkewY = rotation;
    setTransformDirty();
    updateRotationQuat();
}

// Once the two angles differ, the quaternion loses its Z part and getNodeToParentTransform applies
// them to the matrix instead.
void Node::setRotationSkewX(float rotationX) {
    if (_rotationSkewX == rotationX) return;
    _rotationSkewX = rotationX;
    setTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationSkewY == rotationY) return;
    _rotationSkewY = rotationY;
    setTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationSkewX == rotation.z) return;
    setTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationSkewX = _rotationSkewY = rotation.z;
    updateRotationQuat();
}

// The quaternion is stored as given and the angles are derived from it, so both forms agree. A
// later angle setter that makes a change rebuilds the quaternion from those angles.
void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    updateRotation3D();
    setTransformDirty();
}

void Node::updateRotationQuat() {
    // Half angles in radians; differing Z angles are a rotational skew, applied to the
    // matrix directly rather than through the quaternion.
    float halfRadx = _rotationX * kDegToRad * 0.5f;
    float halfRady = _rotationY * kDegToRad * 0.5f;
    // The minus sign makes positive angles turn clockwise with Y up. Both angles at 90 degrees
    // give a half angle of about -0.785, hence z = -0.707 and w = 0.707 when the X and Y rotations
    // are zero.
    float halfRadz = _rotationSkewX == _rotationSkewY ? -(_rotationSkewX * kDegToRad * 0.5f) : 0.0f;
    float coshalfRadx = std::cos(halfRadx), sinhalfRadx = std::sin(halfRadx);
    float coshalfRady = std::cos(halfRady), sinhalfRady = std::sin(halfRady);
    float coshalfRadz = std::cos(halfRadz), sinhalfRadz = std::sin(halfRadz);
    // Combines the three turns so that X acts first, then Y, then Z; updateRotation3D relies on
    // the same order.
    _rotationQuat.x = sinhalfRadx * coshalfRady * coshalfRadz - coshalfRadx * sinhalfRady * sinhalfRadz;
    _rotationQuat.y = coshalfRadx * sinhalfRady * coshalfRadz + sinhalfRadx * coshalfRady * sinhalfRadz;
    _rotationQuat.z = coshalfRadx * coshalfRady * sinhalfRadz - sinhalfRadx * sinhalfRady * coshalfRadz;
    _rotationQuat.w = coshalfRadx * coshalfRady * coshalfRadz + sinhalfRadx * sinhalfRady * sinhalfRadz;
}

// Inverse of updateRotationQuat for a unit quaternion. With z = -0.707 and w = 0.707 the Z step
// gives atan2(-1, 0), or -90 degrees, and the last line flips it to 90.
void Node::updateRotation3D() {
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y));
    float sy = 2.0f * (y * w - x * z);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    sy = std::clamp(sy, -1.0f, 1.0f);
    _rotationY = std::asin(sy);
    _rotationSkewX = std::atan2(2.0f * (x * y + z * w), 1.0f - 2.0f * (y * y + z * z));

    _rotationX *= kRadToDeg;
    _rotationY *= kRadToDeg;
    _rotationSkewX = _rotationSkewY = -_rotationSkewX * kRadToDeg;
}

// --- matrices ----------------------------------------------------------------------------

const Mat4& Node::getNodeToParentTransform() const {
    // The matrix is cached: setters only mark it dirty, and it is rebuilt on the next query. The
    // returned reference is to the member, so its contents change with later rebuilds.
    if (!_transformDirty) return _transform;

    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const Vec2 anchor = _anchorPointInPoints;
    const Vec2 scaledAnchor(anchor.x * _scaleX, anchor.y * _scaleY);
    // Without skew this cancels the offset added to the translation below, leaving the anchor
    // itself at the position. With position 100, anchor 10 points and scale 2, the scaled anchor
    // is 20: x goes to 80, the translation back to 100, and the final shift puts the node's origin
    // at 80, so local point 10 lands on 100.
    if (!needsSkew && anchor != Vec2::ZERO) {
        x -= scaledAnchor.x;
        y -= scaledAnchor.y;
    }

    Mat4 translation;
    Mat4::createTranslation(x + scaledAnchor.x, y + scaledAnchor.y, z, &translation);
    Mat4::createRotation(_rotationQuat, &_transform);

    if (_rotationSkewX != _rotationSkewY) {
        const float radiansX = _rotationSkewX * kDegToRad;
        const float radiansY = _rotationSkewY * kDegToRad;
        // The X angle turns the Y axis and the Y angle turns the X axis. With 30 and 0 degrees,
        // and no 3D rotation, column 0 stays (1, 0) and column 1 becomes (0.5, 0.866).
        const float cx = std::cos(radiansX), sx = std::sin(-radiansX);
        const float cy = std::cos(radiansY), sy = std::sin(-radiansY);
        float* m = _transform.m;
        for (int column = 0; column < 3; ++column) {
            const float first = m[column * 4];
            const float second = m[column * 4 + 1];
            m[column * 4] = cy * first - sx * second;
            m[column * 4 + 1] = sy * first + cx * second;
        }
    }
    // Read right to left: a point is shifted by the anchor, rotated, then moved into place.
    _transform = translation * _transform;
    _transform.translate(-scaledAnchor.x, -scaledAnchor.y, 0.0f);

    float* m = _transform.m;
    // Scaling a column equals multiplying by the scale on the right, so scale acts before
    // rotation. The translation column is left alone, as the anchor in it was already scaled.
    if (_scaleX != 1.0f) {
        m[0] *= _scaleX, m[1] *= _scaleX, m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        m[4] *= _scaleY, m[5] *= _scaleY, m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        m[8] *= _scaleZ, m[9] *= _scaleZ, m[10] *= _scaleZ;
    }

    if (needsSkew) {
        // Column-major: column 0 is (1, tan(skewY)), column 1 is (tan(skewX), 1).
        float skewMatArray[16] = {1, std::tan(_skewY * kDegToRad), 0, 0,
                                  std::tan(_skewX * kDegToRad), 1, 0, 0,
                                  0, 0, 1, 0,
                                  0, 0, 0, 1};
        Mat4 skewMatrix(skewMatArray);
        // Multiplied on the right, so skew acts on local points before scale and rotation: a skewX
        // of 45 sends (0, 10) to (10, 10).
        _transform = _transform * skewMatrix;
        // The anchor is subtracted through the finished axes, so that it undergoes scale, rotation
        // and skew.
        if (anchor != Vec2::ZERO) {
            m[12] += m[0] * -anchor.x + m[4] * -anchor.y;
            m[13] += m[1] * -anchor.x + m[5] * -anchor.y;
        }
    }

    // Acts first on local points, ahead of the node's own skew, scale and rotation.
    if (_useAdditionalTransform) _transform = _transform * _additionalTransform;

    _transformDirty = false;
    return _transform;
}

// Replaces the cached matrix without touching position, scale or rotation, so the next setter that
// marks the transform dirty discards it and those fields take over again. The old inverse no
// longer matches and is marked for rebuilding.
void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    _inverseDirty = true;
}

// Copies the matrix, so the caller's need not outlive the call; null turns the extra transform
// off.
void Node::setAdditionalTransform(Mat4* additionalTransform) {
    if (additionalTransform == nullptr) {
        _useAdditionalTransform = false;
    } else {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    }
    setTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 tmp;
    affineTransformToGLMatrix(additionalTransform, tmp.m);
    setAdditionalTransform(&tmp);
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform ret;
    glMatrixToAffineTransform(getNodeToParentTransform().m, &ret);
    return ret;
}

// Multiplies each parent's matrix on the left while climbing, stopping before the ancestor, whose
// own transform is left out. Null, or a node that is not above this one, lets the climb run to the
// root and gives the world transform.
Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    Mat4 t(getNodeToParentTransform());
    for (Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent()) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    AffineTransform t(getNodeToParentAffineTransform());
    for (Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent()) {
        // The first argument is applied first here, the reverse of the Mat4 product order.
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        // A singular matrix comes back unchanged, and that copy is what is cached.
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform ret;
    glMatrixToAffineTransform(getParentToNodeTransform().m, &ret);
    return ret;
}

Mat4 Node::getNodeToWorldTransform() const { return getNodeToParentTransform(nullptr); }

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return getNodeToParentAffineTransform(nullptr);
}

// Not cached: each call walks to the root and inverts the product, so code converting many points
// does better to fetch the matrix once.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

// --- conversions -------------------------------------------------------------------------

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Mat4 tmp = getWorldToNodeTransform();
    // The point lies at z = 0 and is given w = 1 below so that translation applies; the resulting
    // z is dropped.
    Vec3 vec3(worldPoint.x, worldPoint.y, 0.0f);
    Vec3 ret;
    tmp.transformVector(vec3.x, vec3.y, vec3.z, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Mat4 tmp = getNodeToWorldTransform();
    Vec3 ret;
    tmp.transformVector(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &ret);
    return Vec2(ret.x, ret.y);
}

// The result is measured from the anchor: with the anchor at (100, 50), node point (120, 60)
// becomes (20, 10).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

// Covers this node's own content size in the parent's space; children that stick out are not
// counted.
Rect Node::getBoundingBox() const {
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// Starts at the parent, so a root node, even a scene, gets null. A tree whose root is not a Scene
// also gives null.
Scene* Node::getScene() const {
    if (_parent == nullptr) return nullptr;
    Node* root = _parent;
    while (root->getParent() != nullptr) root = root->getParent();
    return dynamic_cast<Scene*>(root);
}

// --- opacity and colour ------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The fraction is cut off: 128 under a parent of 128 gives 64.25, stored as 64. It starts from
    // the real opacity, so repeated updates do not add up rounding losses.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    // The pass goes down only as long as nodes cascade; a child that does not cascade still
    // updates itself.
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

// A parent that does not cascade counts as 255, leaving the real opacity unchanged.
void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    // Passing 255 gives each child back its real opacity, and further descendants follow where
    // cascading is on.
    for (Node* child : _children) child->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel works like opacity: red 200 under a parent's 100 gives 78.4, stored as 78.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

// White is the neutral parent colour, since a factor of 255 / 255 leaves the channels as set.
void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
}

// With applyChildren the mask overwrites that of the whole subtree; otherwise children keep
// theirs.
void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) child->setCameraMask(mask, applyChildren);
    }
}

}  // namespace tessera
