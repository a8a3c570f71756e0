#pragma once
// A child of a 3D sprite that follows one bone of the sprite's skeleton, so that other
// nodes (weapons, effects, the sprites of skeleton nodes) can hang on the bone.

#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class AttachNode : public Node {
public:
    // The bone is not retained: the sprite's skeleton keeps it while the node is a child.
    static AttachNode* create(Bone3D* attachBone);

    // The bone's world matrix (in the sprite's space) times the node's own transform.
    const Mat4& getNodeToParentTransform() const override;
    Mat4 getWorldToNodeTransform() const override;
    Mat4 getNodeToWorldTransform() const override;
    // Marks the transform dirty every frame: the bone may have moved.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    Bone3D* getAttachBone() const { return _attachBone; }

protected:
    AttachNode();
    ~AttachNode() override;

    Bone3D* _attachBone;  // not retained
    mutable Mat4 _transformToParent;
};

} // namespace tessera
