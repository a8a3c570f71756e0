/*
 * Draws a textured node that is turned to the visiting camera on each visit. visit first updates
 * the model-view matrix through processParentFlags, then calculateBillboardTransform replaces its
 * rotation but keeps the anchor's position and the axis lengths. The result serves as parent
 * matrix for the children and as the matrix of the draw command. That order matters, since draw
 * ignores its matrix argument and reads _billboardTransform.
 */
#include "tessera/3d/TSBillBoard.h"

#include <cmath>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {

namespace {

// Shared tail of the factories: takes a new object holding one reference, drops it when init fails
// and autoreleases it on success. The mode is set after init, so nothing init does can replace it.
template <typename Init>
BillBoard* billBoardMake(BillBoard* billboard, BillBoard::Mode mode, Init init) {
    if (billboard == nullptr) return nullptr;
    if (!init(billboard)) {
        billboard->release();
        return nullptr;
    }
    billboard->setMode(mode);
    billboard->autorelease();
    return billboard;
}

} // namespace

BillBoard::BillBoard() : _mode(Mode::TOWARD_VIEW_POINT), _modeDirty(false) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

BillBoard::~BillBoard() = default;

BillBoard* BillBoard::create(Mode mode) {
    return billBoardMake(new (std::nothrow) BillBoard(), mode, [](BillBoard* b) { return b->init(); });
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    return billBoardMake(new (std::nothrow) BillBoard(), mode,
                         [&filename](BillBoard* b) { return b->initWithFile(filename); });
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    return billBoardMake(new (std::nothrow) BillBoard(), mode,
                         [&filename, &rect](BillBoard* b) { return b->initWithFile(filename, rect); });
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    return billBoardMake(new (std::nothrow) BillBoard(), mode,
                         [texture](BillBoard* b) { return b->initWithTexture(texture); });
}

void BillBoard::setMode(Mode mode) {
    _mode = mode;
    _modeDirty = true;
}

bool BillBoard::calculateBillboardTransform() {
    Camera* camera = Camera::getVisitingCamera();
    if (camera == nullptr) return true;
    const Mat4 camWorld = camera->getNodeToWorldTransform();
    const Vec3 anchor(_anchorPointInPoints.x, _anchorPointInPoints.y, 0.0f);
    Mat4 local = _modelViewTransform;
    // Moves the origin to the anchor, so that m[12] to m[14] give the anchor's position; the
    // opposite shift at the end puts the content back around it.
    local.translate(anchor);

    Vec3 dir;
    if (_mode == Mode::TOWARD_VIEW_POINT) {
        // Points from the camera to the anchor. A camera at (0, 0, 10) and an anchor at the origin
        // give (0, 0, -10), so the billboard's z axis, -dir, becomes (0, 0, 1), back toward the
        // camera.
        dir = Vec3(local.m[12] - camWorld.m[12], local.m[13] - camWorld.m[13], local.m[14] - camWorld.m[14]);
    } else {
        // The camera's position plays no part here, so billboards in this mode share one facing
        // wherever they stand.
        camWorld.transformVector(Vec3(0.0f, 0.0f, -1.0f), &dir);
    }
    _modeDirty = false;
    // An anchor at the camera's own position gives no direction; a camera axis takes its place so
    // that normalize has a length to divide by.
    if (dir.length() < 2e-37f) dir = Vec3(camWorld.m[8], camWorld.m[9], camWorld.m[10]);
    dir.normalize();

    Vec3 up;
    camWorld.transformVector(Vec3(0.0f, 1.0f, 0.0f), &up);
    Vec3 x;
    Vec3::cross(dir, up, &x);
    x.normalize();
    Vec3 y;
    Vec3::cross(x, dir, &y);
    y.normalize();

    // The old axis lengths carry the accumulated scale, which the new unit axes would otherwise
    // lose. A first column of (0, 3, 4) gives xlen = 5.
    const float xlen = std::sqrt(local.m[0] * local.m[0] + local.m[1] * local.m[1] + local.m[2] * local.m[2]);
    const float ylen = std::sqrt(local.m[4] * local.m[4] + local.m[5] * local.m[5] + local.m[6] * local.m[6]);
    const float zlen = std::sqrt(local.m[8] * local.m[8] + local.m[9] * local.m[9] + local.m[10] * local.m[10]);

    Mat4 billboard;
    billboard.m[0] = x.x * xlen;
    billboard.m[1] = x.y * xlen;
    billboard.m[2] = x.z * xlen;
    billboard.m[4] = y.x * ylen;
    billboard.m[5] = y.y * ylen;
    billboard.m[6] = y.z * ylen;
    billboard.m[8] = -dir.x * zlen;
    billboard.m[9] = -dir.y * zlen;
    billboard.m[10] = -dir.z * zlen;
    billboard.m[12] = local.m[12];
    billboard.m[13] = local.m[13];
    billboard.m[14] = local.m[14];
    billboard.translate(-anchor);

    _modelViewTransform = billboard;
    _billboardTransform = billboard;
    _camWorldMat = camWorld;
    return true;
}

void BillBoard::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const bool visibleByCamera = isVisitableByVisitingCamera();
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The facing depends on the camera, so children must recompute their transforms even when no
    // node has moved.
    flags |= FLAGS_RENDER_AS_3D | FLAGS_TRANSFORM_DIRTY;
    if (Camera::getVisitingCamera() != nullptr) {
        calculateBillboardTransform();
    } else {
        _billboardTransform = _modelViewTransform;
    }

    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child == nullptr || child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _billboardTransform, flags);
        }
        // visibleByCamera holds back the billboard's own drawing only; its children are visited
        // either way, those with negative local z order before this point.
        if (visibleByCamera) draw(renderer, _billboardTransform, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _billboardTransform, flags);
    } else if (visibleByCamera) {
        draw(renderer, _billboardTransform, flags);
    }
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void BillBoard::draw(Renderer* renderer, const Mat4&, uint32_t flags) {
    if (_texture == nullptr || renderer == nullptr) return;
    _trianglesCommand.init(0, _texture->getName(), getGLProgramState(), _blendFunc, _polyInfo.triangles,
                           _billboardTransform, flags | FLAGS_RENDER_AS_3D);
    _trianglesCommand.setTransparent(true);
    _trianglesCommand.set3D(true);
    renderer->addCommand(&_trianglesCommand);
}

} // namespace tessera
