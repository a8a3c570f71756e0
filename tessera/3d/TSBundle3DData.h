#pragma once
// Plain records that the model readers fill and the 3D sprite loading consumes. They
// hold no engine objects and touch no singletons, so the asynchronous loading can fill
// them on its worker thread and hand them to the main thread whole. Lists of owning
// pointers may hold null entries (a node that failed to read); every consumer skips them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// One attribute of an interleaved vertex. Model vertex data are always 32-bit floats,
// so attribSizeBytes is size × 4 whatever type says.
struct MeshVertexAttribute {
    int32_t size = 0;          // components
    uint32_t type = 0;         // GL component type; 0 for a name the readers do not know
    int32_t vertexAttrib = 0;  // attribute slot: 0 position, 1 colour, 2 tex coord, 6 normal, ...; -1 unknown
    int32_t attribSizeBytes = 0;
};
// The name the script conversions use.
using MeshVertexAttrib = MeshVertexAttribute;

// One mesh as read from a file.
struct RawMeshData {
    std::vector<float> vertices;                 // interleaved, attributes in `attributes` order
    int32_t vertexSize = 0;                      // floats the file declared (or read); not the stride
    std::vector<std::vector<uint16_t>> partIndices;  // one triangle list per part
    std::vector<std::string> partIds;            // may be shorter than partIndices
    std::vector<AABB> partAabbs;
    int32_t partCount = 0;                       // index lists after the last part added
    std::vector<MeshVertexAttribute> attributes;
    int32_t attributeCount = 0;

    // Bytes per vertex: the sum of the attributes' sizes.
    int getPerVertexSize() const;
};

struct RawMeshDatas {
    RawMeshDatas() = default;
    RawMeshDatas(const RawMeshDatas&) = delete;
    RawMeshDatas& operator=(const RawMeshDatas&) = delete;
    ~RawMeshDatas() { reset(); }

    // Deletes every mesh.
    void reset();

    std::vector<RawMeshData*> meshes;  // owned, file order
};

// Usage numbers of material textures, as the files name them.
enum class TextureUsage : int32_t {
    UNKNOWN = 0,
    NONE = 1,
    DIFFUSE = 2,
    EMISSIVE = 3,
    AMBIENT = 4,
    SPECULAR = 5,
    SHININESS = 6,
    NORMAL = 7,
    BUMP = 8,
    TRANSPARENCY = 9,
    REFLECTION = 10,
};

struct MaterialTextureData {
    std::string id;
    std::string filename;  // already joined with the model's folder; empty when the file gives none
    TextureUsage usage = TextureUsage::UNKNOWN;
    uint32_t wrapS = 0;    // GL_REPEAT, GL_CLAMP_TO_EDGE or 0
    uint32_t wrapT = 0;
};

struct RawMaterialData {
    std::vector<MaterialTextureData> textures;
    std::string id;

    // The first texture of that usage, or null.
    const MaterialTextureData* findTexture(TextureUsage usage) const;
};

struct RawMaterialDatas {
    void reset() { materials.clear(); }
    // The first material of that id, or null.
    const RawMaterialData* findMaterial(const std::string& id) const;

    std::vector<RawMaterialData> materials;
};

// A skin as read from a file. Bone indices span both name lists: a skin bone has its
// position in skinBones, a node bone the number of skin bones plus its position.
struct RawSkinData {
    RawSkinData() { reset(); }

    void reset();
    // Append the name unless it is already there.
    void addSkinBone(const std::string& name);
    void addNodeBone(const std::string& name);
    int skinBoneIndex(const std::string& name) const;
    // The skin-bone index, else the node-bone index, else -1.
    int boneIndex(const std::string& name) const;

    std::vector<std::string> skinBones;
    std::vector<std::string> nodeBones;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneTransforms;   // aligned with skinBones
    std::vector<Mat4> nodeBoneTransforms;   // aligned with nodeBones
    std::map<int, std::vector<int>> boneChildren;
    int rootBone = -1;
};

struct Vec3KeyFrame {
    Vec3KeyFrame() = default;
    Vec3KeyFrame(float time, const Vec3& value) : _time(time), _key(value) {}
    float _time = 0.0f;  // fraction of the animation's length
    Vec3 _key;
};

struct QuaternionKeyFrame {
    QuaternionKeyFrame() = default;
    QuaternionKeyFrame(float time, const Quaternion& value) : _time(time), _key(value) {}
    float _time = 0.0f;
    Quaternion _key;
};

struct RawAnimationData {
    void reset();

    std::map<std::string, std::vector<Vec3KeyFrame>> translationKeys;
    std::map<std::string, std::vector<QuaternionKeyFrame>> rotationKeys;
    std::map<std::string, std::vector<Vec3KeyFrame>> scaleKeys;
    float length = 0.0f;  // seconds
};

// One drawable part of a node.
class ModelData {
public:
    ModelData() = default;
    ModelData(const ModelData&) = delete;
    ModelData& operator=(const ModelData&) = delete;
    virtual ~ModelData() { reset(); }
    // Empties the bones; the ids stay.
    virtual void reset();

    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;      // palette order
    std::vector<Mat4> inverseBindPoses;  // one per bone
};

// One node of a model; owns its subtree and its models.
class NodeData {
public:
    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData() { reset(); }
    virtual void reset();

    std::string id;
    Mat4 transform;                    // local
    std::vector<ModelData*> models;    // owned
    std::vector<NodeData*> children;   // owned, may hold nulls
};

class NodeDatas {
public:
    NodeDatas() = default;
    NodeDatas(const NodeDatas&) = delete;
    NodeDatas& operator=(const NodeDatas&) = delete;
    virtual ~NodeDatas() { reset(); }
    void reset();

    std::vector<NodeData*> skeleton;  // roots of skeleton trees, owned
    std::vector<NodeData*> nodes;     // roots of the other trees, owned
};

} // namespace tessera
