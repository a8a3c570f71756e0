#pragma once
// Binds a mesh to the bones of its sprite's skeleton. Each draw uploads the palette: three
// Vec4 rows of (bone world matrix × inverse bind pose) per skin bone.

#include <string>
#include <vector>

#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec4.h"

namespace tessera {

class MeshSkin : public Ref {
public:
    // The joints the built-in skinned programs declare.
    static constexpr int kMaxSkinBones = 60;

    // The skin bones in the order of `boneNames`, which blend indices refer to. Null when
    // a name is not a bone of the skeleton or the poses do not match the names one to one:
    // a skin missing a bone would shift every later index.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);
    ~MeshSkin() override;

    ssize_t getSkinBoneCount() const { return _skinBones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    int getBoneIndex(Bone3D* bone) const;
    // The pose at the bone's place among the skin bones; identity for another bone.
    const Mat4& getInvBindPose(const Bone3D* bone);

    // Recomputed on every call, in a buffer kept from the first call on.
    Vec4* getMatrixPalette();
    ssize_t getMatrixPaletteSize() const { return _skinBones.size() * 3; }
    void removeAllBones();

protected:
    MeshSkin();

    Vector<Bone3D*> _skinBones;
    std::vector<Mat4> _invBindPoses;
    Skeleton3D* _skeleton;       // retained
    std::vector<Vec4> _matrixPalette;
};

} // namespace tessera
