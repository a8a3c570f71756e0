#pragma once
// The bone tree of a skinned 3D sprite. Animations post weighted blend states on the
// bones; a bone blends them into its local matrix when its world matrix is next brought
// up to date, and the states are consumed by that update.

#include <string>
#include <vector>

#include "tessera/3d/TSBundle3DData.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

class Bone3D : public Ref {
public:
    // One animation's contribution to a bone for the next update.
    struct BoneBlendState {
        Vec3 localTranslate;
        Quaternion localRot;
        Vec3 localScale{1.0f, 1.0f, 1.0f};
        float weight = 1.0f;
        void* tag = nullptr;  // the animation that posted it
    };

    static Bone3D* create(const std::string& id);
    ~Bone3D() override;

    // Replaces the state of the same tag, else appends one; a null part keeps the
    // previous (or default) value.
    void setAnimationValue(float* trans, float* rot, float* scale, void* tag = nullptr, float weight = 1.0f);
    void clearBoneBlendState() { _blendStates.clear(); }

    // Local matrix back to the rest pose, for this bone and its descendants.
    void resetPose();
    void setWorldMatDirty(bool dirty = true);
    // This bone's world matrix, then each child's, recursively.
    void updateWorldMat();
    // The model-space matrix, brought up to date when dirty.
    const Mat4& getWorldMat();

    const std::string& getName() const { return _name; }
    void setOriPose(const Mat4& m) { _oriPose = m; }
    const Mat4& getOriPose() const { return _oriPose; }
    void setParentBone(Bone3D* parent) { _parent = parent; }
    Bone3D* getParentBone() { return _parent; }
    ssize_t getChildBoneCount() const { return _children.size(); }
    // Null when the index is not below the count.
    Bone3D* getChildBoneByIndex(int index) const {
        return index >= 0 && index < _children.size() ? _children.at(index) : nullptr;
    }
    // Appended (retained) unless it is a child already.
    void addChildBone(Bone3D* bone);
    void removeChildBoneByIndex(int index);
    void removeChildBone(Bone3D* bone);
    void removeAllChildBone();
    const std::vector<BoneBlendState>& getBlendStates() const { return _blendStates; }

protected:
    explicit Bone3D(const std::string& id);
    void updateLocalMat();

    std::string _name;
    Mat4 _oriPose;            // rest pose, relative to the parent
    Bone3D* _parent;          // not retained
    Vector<Bone3D*> _children;
    bool _worldDirty;
    Mat4 _world;              // model space
    Mat4 _local;              // relative to the parent
    std::vector<BoneBlendState> _blendStates;
};

class Skeleton3D : public Ref {
public:
    // Bones from the skeleton trees of a model, in post-order (every bone after its
    // descendants), each in its rest pose.
    static Skeleton3D* create(const std::vector<NodeData*>& skeletondata);
    ~Skeleton3D() override;

    ssize_t getBoneCount() const { return _bones.size(); }
    // Null when the index is not below the count.
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    ssize_t getRootCount() const { return _rootBones.size(); }
    // Null when the index is not below the root count.
    Bone3D* getRootBone(int index) const {
        return index >= 0 && index < _rootBones.size() ? _rootBones.at(index) : nullptr;
    }
    int getBoneIndex(Bone3D* bone) const;
    // Every root made dirty, then brought up to date with its subtree.
    void updateBoneMatrix();
    void addBone(Bone3D* bone);
    void removeAllBones();

protected:
    Skeleton3D() = default;
    Bone3D* createBone3D(const NodeData& nodedata, int depth);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
};

} // namespace tessera
