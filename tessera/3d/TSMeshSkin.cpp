/*
 * Pairs a retained skeleton's bones with their inverse bind poses and turns them into the matrix
 * rows a skinned draw reads. create fills both lists in the order of the names, so one index picks
 * a bone, its pose and its three palette rows. getMatrixPalette uses the bones' world matrices as
 * they are at the call, so pose the skeleton first.
 */
#include "tessera/3d/TSMeshSkin.h"

#include <new>

#include "tessera/core/TSLog.h"

namespace tessera {

MeshSkin::MeshSkin() : _skeleton(nullptr) {}

MeshSkin::~MeshSkin() {
    removeAllBones();
    TS_SAFE_RELEASE(_skeleton);
}

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    if (skeleton == nullptr) return nullptr;
    if (invBindPose.size() != boneNames.size()) {
        log("MeshSkin: %zu bones but %zu inverse bind poses", boneNames.size(), invBindPose.size());
        return nullptr;
    }
    auto* skin = new (std::nothrow) MeshSkin();
    if (skin == nullptr) return nullptr;
    skin->_skeleton = skeleton;
    skeleton->retain();
    for (const std::string& name : boneNames) {
        Bone3D* bone = skeleton->getBoneByName(name);
        if (bone == nullptr) {
            log("MeshSkin: the skeleton has no bone %s", name.c_str());
            // The destructor gives back the skeleton retained above; the skin is not autoreleased
            // yet, so it must be deleted here.
            delete skin;
            return nullptr;
        }
        skin->_skinBones.pushBack(bone);
    }
    skin->_invBindPoses = invBindPose;
    return autoreleased(skin);
}

Bone3D* MeshSkin::getBoneByIndex(unsigned int index) const {
    return index < static_cast<size_t>(_skinBones.size()) ? _skinBones.at(index) : nullptr;
}

Bone3D* MeshSkin::getBoneByName(const std::string& id) const {
    for (Bone3D* bone : _skinBones) {
        if (bone->getName() == id) return bone;
    }
    return nullptr;
}

int MeshSkin::getBoneIndex(Bone3D* bone) const { return static_cast<int>(_skinBones.getIndex(bone)); }

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) {
    for (ssize_t i = 0; i < _skinBones.size(); ++i) {
        // Matches by pointer, not by name. The reference points into _invBindPoses, so it lasts
        // only until removeAllBones.
        if (_skinBones.at(i) == bone && static_cast<size_t>(i) < _invBindPoses.size()) return _invBindPoses[i];
    }
    return Mat4::IDENTITY;
}

Vec4* MeshSkin::getMatrixPalette() {
    if (_matrixPalette.empty()) _matrixPalette.resize(static_cast<size_t>(getMatrixPaletteSize()));
    for (ssize_t i = 0; i < _skinBones.size(); ++i) {
        const Mat4 m = _skinBones.at(i)->getWorldMat() * _invBindPoses[i];
        // Elements 0, 4, 8 and 12 form the first row, as the matrix is column-major. Bone 2 fills
        // rows 6 to 8; the fourth row, 0 0 0 1 for an affine matrix, is left out.
        _matrixPalette[3 * i] = Vec4(m.m[0], m.m[4], m.m[8], m.m[12]);
        _matrixPalette[3 * i + 1] = Vec4(m.m[1], m.m[5], m.m[9], m.m[13]);
        _matrixPalette[3 * i + 2] = Vec4(m.m[2], m.m[6], m.m[10], m.m[14]);
    }
    return _matrixPalette.data();
}

void MeshSkin::removeAllBones() {
    _skinBones.clear();
    _invBindPoses.clear();
    _matrixPalette.clear();
}

} // namespace tessera
