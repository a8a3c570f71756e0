#pragma once
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/editor-support/armature/TSDatas.h"

namespace studio {

class Bone;

// One collision contour and its vertices after the last transform update.
class ColliderBody : public tessera::Ref {
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;
    ColliderBody(const ColliderBody&) = delete;
    ColliderBody& operator=(const ColliderBody&) = delete;

    virtual const std::vector<tessera::Vec2>& getTransformedVertices() const { return _transformedVertices; }
    ContourData* getContourData() const { return _contourData; }

private:
    friend class ColliderDetector;
    std::vector<tessera::Vec2> _transformedVertices;
    ContourData* _contourData; // retained
};

// The contours of an image display, kept in the armature's parent space while the display is
// current. Outlines only: no physics.
class ColliderDetector : public tessera::Ref {
public:
    static ColliderDetector* create(Bone* bone);
    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    void addContourData(ContourData* contourData);
    void addContourDataList(const tessera::Vector<ContourData*>& contourDataList);
    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }
    const tessera::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }
    // Nothing while inactive.
    void updateTransform(const tessera::Mat4& transform);

private:
    tessera::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr; // not retained
    bool _active = false;
};

} // namespace studio
