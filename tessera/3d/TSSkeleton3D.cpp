/*
 * Builds bone trees from model node records and turns posted animation values into model-space
 * matrices. Creation recurses through the records, fills a flat bone list beside the list of roots
 * and puts the bones in their rest pose. Animations then post values on bones, and
 * updateBoneMatrix marks the trees dirty and walks them from the roots, each bone blending its
 * values into a local matrix and multiplying that onto its parent's world matrix. Posting does not
 * mark a bone dirty, so new values show only after that marking.
 */
#include "tessera/3d/TSSkeleton3D.h"

#include <new>

#include "tessera/core/TSLog.h"

namespace tessera {

// --- Bone3D ------------------------------------------------------------------------------

Bone3D::Bone3D(const std::string& id) : _name(id), _parent(nullptr), _worldDirty(true) {}

// A child can outlive this bone, for instance through the skeleton's flat list, and its parent
// pointer is not retained, so the pointer is cleared here.
Bone3D::~Bone3D() { removeAllChildBone(); }

Bone3D* Bone3D::create(const std::string& id) { return autoreleased(new (std::nothrow) Bone3D(id)); }

void Bone3D::setAnimationValue(float* trans, float* rot, float* scale, void* tag, float weight) {
    // A null tag matches like any other, so callers that leave the default share one state and the
    // latest values win.
    for (BoneBlendState& state : _blendStates) {
        if (state.tag != tag) continue;
        if (trans) state.localTranslate.set(trans[0], trans[1], trans[2]);
        if (rot) state.localRot.set(rot[0], rot[1], rot[2], rot[3]);
        if (scale) state.localScale.set(scale[0], scale[1], scale[2]);
        state.weight = weight;
        return;
    }
    BoneBlendState state;
    if (trans) state.localTranslate.set(trans[0], trans[1], trans[2]);
    if (rot) state.localRot.set(rot[0], rot[1], rot[2], rot[3]);
    if (scale) state.localScale.set(scale[0], scale[1], scale[2]);
    state.weight = weight;
    state.tag = tag;
    _blendStates.push_back(state);
}

void Bone3D::resetPose() {
    _local = _oriPose;
    for (Bone3D* child : _children) child->resetPose();
}

// Descendants take the flag too, because getWorldMat tests only the bone's own flag: a child left
// clean would keep a matrix made from the parent's old one.
void Bone3D::setWorldMatDirty(bool dirty) {
    _worldDirty = dirty;
    for (Bone3D* child : _children) child->setWorldMatDirty(dirty);
}

void Bone3D::updateWorldMat() {
    getWorldMat();
    for (Bone3D* child : _children) child->updateWorldMat();
}

const Mat4& Bone3D::getWorldMat() {
    if (_worldDirty) {
        updateLocalMat();
        _world = _parent != nullptr ? _parent->getWorldMat() * _local : _local;
        _worldDirty = false;
    }
    return _world;
}

void Bone3D::updateLocalMat() {
    // With nothing posted, the local matrix stays as the last blend or resetPose left it.
    if (_blendStates.empty()) return;
    float total = 0.0f;
    for (const BoneBlendState& state : _blendStates) total += state.weight;
    Vec3 translate;
    Vec3 scale;
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    if (total != 0.0f) {
        if (_blendStates.size() == 1) {
            translate = _blendStates[0].localTranslate;
            scale = _blendStates[0].localScale;
            rotation = _blendStates[0].localRot;
        } else {
            for (const BoneBlendState& state : _blendStates) {
                // Weights count relative to their sum: weights 1 and 3 become 0.25 and 0.75, so x
                // translations of 4 and 8 blend to 1 + 6 = 7.
                float w = state.weight / total;
                translate += state.localTranslate * w;
                scale += state.localScale * w;
                // Blend along the shorter arc: a rotation pointing away from what is
                // accumulated so far (q and -q are the same turn) joins with its sign flipped.
                const Quaternion& q = state.localRot;
                // The flip comes after translation and scale have used w, so it touches the
                // rotation alone. With (0, 0, 0, 0.5) accumulated, q = (0, 0, 0, -1) and w = 0.5,
                // the dot product is -0.5, w turns to -0.5 and the sum reaches 1 instead of
                // cancelling to 0.
                if (!rotation.isZero() && q.x * rotation.x + q.y * rotation.y + q.z * rotation.z + q.w * rotation.w < 0) {
                    w = -w;
                }
                rotation.set(rotation.x + q.x * w, rotation.y + q.y * w, rotation.z + q.z * w, rotation.w + q.w * w);
            }
            rotation.normalize();
        }
    }
    Mat4 local;
    Mat4::createTranslation(translate, &local);
    local.rotate(rotation);
    local.scale(scale);
    _local = local;
    _blendStates.clear();
}

void Bone3D::addChildBone(Bone3D* bone) {
    if (_children.getIndex(bone) < 0) _children.pushBack(bone);
}

void Bone3D::removeChildBoneByIndex(int index) {
    if (index < 0 || index >= _children.size()) return;
    // The link is cut before the erase, which may drop the last reference to the child.
    _children.at(index)->_parent = nullptr;
    _children.erase(index);
}

void Bone3D::removeChildBone(Bone3D* bone) {
    const ssize_t index = _children.getIndex(bone);
    if (index >= 0) removeChildBoneByIndex(static_cast<int>(index));
}

void Bone3D::removeAllChildBone() {
    for (Bone3D* child : _children) child->_parent = nullptr;
    _children.clear();
}

// --- Skeleton3D --------------------------------------------------------------------------

namespace {
// Roots have depth 0, so a tree may hold 257 levels; a node below that is left out together with
// its subtree.
constexpr int kSkeleton3DMaxDepth = 256;
}

Skeleton3D::~Skeleton3D() { removeAllBones(); }

Skeleton3D* Skeleton3D::create(const std::vector<NodeData*>& skeletondata) {
    auto* skeleton = new (std::nothrow) Skeleton3D();
    if (skeleton == nullptr) return nullptr;
    for (const NodeData* root : skeletondata) {
        if (root == nullptr) continue;
        Bone3D* bone = skeleton->createBone3D(*root, 0);
        if (bone == nullptr) continue;
        bone->resetPose();
        skeleton->_rootBones.pushBack(bone);
    }
    return autoreleased(skeleton);
}

Bone3D* Skeleton3D::createBone3D(const NodeData& nodedata, int depth) {
    if (depth > kSkeleton3DMaxDepth) return nullptr;
    Bone3D* bone = Bone3D::create(nodedata.id);
    if (bone == nullptr) return nullptr;
    for (const NodeData* child : nodedata.children) {
        if (child == nullptr) continue;
        Bone3D* childBone = createBone3D(*child, depth + 1);
        if (childBone == nullptr) continue;
        bone->addChildBone(childBone);
        childBone->setParentBone(bone);
    }
    // Added after the recursion, which fixes the bone indices: a root A with children B and C
    // yields B = 0, C = 1, A = 2.
    _bones.pushBack(bone);
    bone->setOriPose(nodedata.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    return index < static_cast<size_t>(_bones.size()) ? _bones.at(index) : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& id) const {
    for (Bone3D* bone : _bones) {
        // When names repeat, the first in list order wins, so a created descendant is found before
        // its ancestor.
        if (bone->getName() == id) return bone;
    }
    return nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const { return static_cast<int>(_bones.getIndex(bone)); }

void Skeleton3D::updateBoneMatrix() {
    for (Bone3D* root : _rootBones) {
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

void Skeleton3D::addBone(Bone3D* bone) {
    // The bone joins the flat list only; updateBoneMatrix reaches it only if it also hangs below a
    // root.
    if (bone != nullptr) _bones.pushBack(bone);
}

void Skeleton3D::removeAllBones() {
    _bones.clear();
    _rootBones.clear();
}

} // namespace tessera
