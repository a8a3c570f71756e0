/*
 * Bodies for the model records: the vertex stride, the lookups by usage, id or name, and the
 * resets that free owned trees. Lookups are linear and give the first match, else null or -1.
 * Resetting an owning list deletes its pointers; a deleted node's destructor resets it in turn,
 * which deletes its children and models, so a tree goes from its root. Null entries need no test
 * because delete ignores them.
 */
#include "tessera/3d/TSBundle3DData.h"

namespace tessera {

int RawMeshData::getPerVertexSize() const {
    int size = 0;
    for (const MeshVertexAttribute& attrib : attributes) size += attrib.attribSizeBytes;
    return size;
}

void RawMeshDatas::reset() {
    for (RawMeshData* mesh : meshes) delete mesh;
    meshes.clear();
}

const MaterialTextureData* RawMaterialData::findTexture(TextureUsage usage) const {
    for (const MaterialTextureData& texture : textures) {
        if (texture.usage == usage) return &texture;
    }
    return nullptr;
}

const RawMaterialData* RawMaterialDatas::findMaterial(const std::string& id) const {
    for (const RawMaterialData& material : materials) {
        if (material.id == id) return &material;
    }
    return nullptr;
}

void RawSkinData::reset() {
    skinBones.clear();
    nodeBones.clear();
    inverseBindPoses.clear();
    skinBoneTransforms.clear();
    nodeBoneTransforms.clear();
    boneChildren.clear();
    rootBone = -1;
}

void RawSkinData::addSkinBone(const std::string& name) {
    if (skinBoneIndex(name) < 0) skinBones.push_back(name);
}

void RawSkinData::addNodeBone(const std::string& name) {
    for (const std::string& bone : nodeBones) {
        if (bone == name) return;
    }
    nodeBones.push_back(name);
}

int RawSkinData::skinBoneIndex(const std::string& name) const {
    for (size_t i = 0; i < skinBones.size(); ++i) {
        if (skinBones[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// Skin bones take the first numbers: with 3 of them, the node bone at position 1 has index 4.
// Adding a skin bone shifts the node-bone indices already handed out, so the skin bones must be
// complete before node bones are numbered.
int RawSkinData::boneIndex(const std::string& name) const {
    const int skin = skinBoneIndex(name);
    if (skin >= 0) return skin;
    for (size_t i = 0; i < nodeBones.size(); ++i) {
        if (nodeBones[i] == name) return static_cast<int>(skinBones.size() + i);
    }
    return -1;
}

void RawAnimationData::reset() {
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
    length = 0.0f;
}

void ModelData::reset() {
    bones.clear();
    inverseBindPoses.clear();
}

void NodeData::reset() {
    id.clear();
    transform = Mat4::IDENTITY;
    for (NodeData* child : children) delete child;
    children.clear();
    for (ModelData* model : models) delete model;
    models.clear();
}

void NodeDatas::reset() {
    for (NodeData* node : skeleton) delete node;
    skeleton.clear();
    for (NodeData* node : nodes) delete node;
    nodes.clear();
}

} // namespace tessera
