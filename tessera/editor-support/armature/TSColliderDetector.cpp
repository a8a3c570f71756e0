/*
 * Keeps a second vertex list for each collision contour, which updateTransform fills from the
 * contour's own points and a given matrix. The source points stay unchanged, so repeated updates
 * do not build on each other.
 */
#include "tessera/editor-support/armature/TSColliderDetector.h"

#include "tessera/core/math/TSAffineTransform.h"

namespace studio {

// The contour must not be null, as its vertex list is read at once. The vertices are zero until
// the first active update.
ColliderBody::ColliderBody(ContourData* contourData)
    : _transformedVertices(contourData->vertexList.size(), tessera::Vec2(0, 0)), _contourData(contourData)
{
    _contourData->retain();
}

ColliderBody::~ColliderBody() { _contourData->release(); }

ColliderDetector* ColliderDetector::create(Bone* bone)
{
    auto* detector = new ColliderDetector();
    detector->init(bone);
    return tessera::autoreleased(detector);
}

bool ColliderDetector::init()
{
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone)
{
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData)
{
    auto* body = new ColliderBody(contourData);
    _colliderBodyList.pushBack(body);
    // The list holds its own reference, so the one from new is given up.
    body->release();
}

void ColliderDetector::addContourDataList(const tessera::Vector<ContourData*>& contourDataList)
{
    for (ContourData* contour : contourDataList) addContourData(contour);
}

void ColliderDetector::updateTransform(const tessera::Mat4& transform)
{
    // While inactive, the bodies keep the vertices of their last update.
    if (!_active) return;
    for (ColliderBody* body : _colliderBodyList) {
        const std::vector<tessera::Vec2>& vertices = body->_contourData->vertexList;
        // The contour is shared and may have grown or shrunk since the body was made.
        body->_transformedVertices.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            body->_transformedVertices[i] = tessera::PointApplyTransform(vertices[i], transform);
        }
    }
}

} // namespace studio
