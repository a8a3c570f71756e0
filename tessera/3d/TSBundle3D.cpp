/*
 * Loads a model file into memory and decodes it on request into meshes, materials, nodes, a skin
 * or an animation. A load picks the binary or the text form by extension and records the path only
 * on success; the loading operations test that state first, then branch on format and version. A
 * binary operation moves the one shared reader to its section through the table of contents and
 * from there reads the fields strictly in file order. Operations can therefore follow one another
 * in any order, but two must not run at once on the same object, since both would move that
 * reader.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/3d/TSBundle3D.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {

// The closing NUL is part of the identifier: loadBinaryFile compares all four bytes with memcmp,
// not as a C string.
constexpr char kBundle3DIdentifier[4] = {'C', '3', 'B', '\0'};
// These are the numeric values of GL_REPEAT, GL_CLAMP_TO_EDGE and GL_FLOAT, written out so that no
// GL header is needed here.
constexpr uint32_t kBundle3DGLRepeat = 10497;
constexpr uint32_t kBundle3DGLClampToEdge = 33071;
constexpr uint32_t kBundle3DGLFloat = 5126;
// Model trees nest through recursion: a file cannot make it deeper than this.
constexpr int kBundle3DMaxNodeDepth = 256;
// The least a node record takes: id length, flag, transform, part count and child count.
constexpr uint64_t kBundle3DMinNodeBytes = 4 + 1 + 64 + 4 + 4;
// A GL vertex attribute has one to four components; a larger count from a file would
// overflow the per-vertex size.
constexpr uint32_t kBundle3DMaxAttribComponents = 4;

// Versions are compared as whole strings and never ordered. A version that is in none of a
// caller's lists, such as a newer one, therefore takes the branch for the latest layout.
bool bundleVersionIn(const std::string& version, std::initializer_list<const char*> versions) {
    for (const char* v : versions) {
        if (version == v) return true;
    }
    return false;
}

}  // namespace

// --- life cycle -----------------------------------------------------------------------

Bundle3D* Bundle3D::createBundle() { return new (std::nothrow) Bundle3D(); }

void Bundle3D::destroyBundle(Bundle3D* bundle) { delete bundle; }

Bundle3D::Bundle3D() : _referenceCount(0), _isBinary(false) {}

Bundle3D::~Bundle3D() {
    // clear is virtual, but inside a destructor the call resolves to this class's version, so an
    // override in a subclass does not run here.
    clear();
    ScriptEngineManager::removePlainObject(this);
}

void Bundle3D::clear() {
    // Both forms are freed whatever the last extension was, and the counts and the
    // document with them, so nothing stale can be read afterwards.
    _binaryData.reset();
    // Takes the reader off the bytes that were just freed.
    _binaryReader.init(nullptr, 0);
    _references.clear();
    _referenceCount = 0;
    // The values go before the allocator is cleared, because the document's arrays and objects
    // live in that allocator's memory.
    _jsonReader.SetNull();
    _jsonReader.GetAllocator().Clear();
    // Freed after the document: parsing in place leaves the document's strings pointing into this
    // text.
    _jsonText.reset();
    // A later load of the same path reads the file again.
    _path.clear();
}

// A recorded path alone is not enough: the data of the current format must be there too, and a
// text file's root must be a JSON object, since the text readers look up members on it.
bool Bundle3D::isLoaded() const {
    if (_path.empty()) return false;
    return _isBinary ? _binaryData != nullptr : (_jsonText != nullptr && _jsonReader.IsObject());
}

// Keeps the closing slash so that a texture path can be appended directly: "models/orc.c3b" gives
// "models/", and "orc.c3b" gives an empty folder.
void Bundle3D::setModelFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    _modelFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Paths are compared as text, so another spelling of the same file is read again. Any failure, an
// unsupported extension included, leaves the path empty, and isLoaded then refuses the previously
// loaded file as well.
bool Bundle3D::load(const std::string& path) {
    if (path.empty()) return false;
    if (path == _path) return true;
    setModelFolder(path);
    const std::string ext = FileUtils::getInstance()->getFileExtension(path);
    bool ok = false;
    if (ext == ".c3t") {
        _isBinary = false;
        ok = loadTextFile(path);
    } else if (ext == ".c3b") {
        _isBinary = true;
        ok = loadBinaryFile(path);
    } else {
        log("Bundle3D: %s is neither a .c3b nor a .c3t file", path.c_str());
    }
    // Set only after the format loader has run, because that loader calls clear, which empties the
    // path.
    _path = ok ? path : std::string();
    return ok;
}

bool Bundle3D::isOldestVersion() const { return bundleVersionIn(_version, {"0.1", "1.2", "0.2"}); }

bool Bundle3D::isSkinIdentityVersion() const {
    return bundleVersionIn(_version, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6"});
}

// --- loading operations ---------------------------------------------------------------

bool Bundle3D::loadMeshes(RawMeshDatas& meshdatas) {
    // The record is emptied before the loaded check, so even a refused call leaves no meshes from
    // an earlier one.
    meshdatas.reset();
    if (!isLoaded()) return false;
    if (_isBinary) {
        // The version lists differ by format: the oldest mesh reader serves "0.1" and "0.2" in
        // binary files, but "1.2" and "0.2" in text files.
        return bundleVersionIn(_version, {"0.1", "0.2"}) ? loadMeshDataBinaryOldest(meshdatas)
                                                          : loadMeshDatasBinary(meshdatas);
    }
    return bundleVersionIn(_version, {"1.2", "0.2"}) ? loadMeshDataJsonOldest(meshdatas) : loadMeshDatasJson(meshdatas);
}

bool Bundle3D::loadMaterials(RawMaterialDatas& materialdatas) {
    materialdatas.reset();
    if (!isLoaded()) return false;
    if (_isBinary) {
        return bundleVersionIn(_version, {"0.1", "0.2"}) ? loadMaterialsBinaryOldest(materialdatas)
                                                          : loadMaterialsBinary(materialdatas);
    }
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    if (!isLoaded()) return false;
    // This test comes before the format split because loadNodesFromSkin serves both formats,
    // reading through loadSkinData.
    if (isOldestVersion()) return loadNodesFromSkin(nodedatas);
    if (_isBinary) {
        // The reader's result is dropped on purpose of the contract that any loaded file gives
        // true; a caller learns what was read only from the record.
        loadNodesBinary(nodedatas);
    } else {
        loadNodesJson(nodedatas);
    }
    return true;
}

bool Bundle3D::loadSkinData(const std::string& /*id*/, RawSkinData* skindata) {
    // The record is reset once, at the start. A binary read that fails part way returns false and
    // leaves the bones read so far, so the contents count only when the result is true.
    skindata->reset();
    if (!isLoaded()) return false;
    return _isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimationData(const std::string& id, RawAnimationData* animationdata) {
    animationdata->reset();
    if (!isLoaded()) return false;
    return _isBinary ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
}

// --- binary file ----------------------------------------------------------------------

bool Bundle3D::loadBinaryFile(const std::string& path) {
    clear();
    // With nothrow a failed allocation gives null, which the next line handles in the same way as
    // an empty or missing file.
    _binaryData.reset(new (std::nothrow) Data(FileUtils::getInstance()->loadFileData(path)));
    if (!_binaryData || _binaryData->isNull()) {
        clear();
        return false;
    }
    _binaryReader.init(reinterpret_cast<const char*>(_binaryData->getBytes()), _binaryData->getSize());

    char identifier[4];
    if (_binaryReader.read(identifier, 1, 4) != 4 || std::memcmp(identifier, kBundle3DIdentifier, 4) != 0) {
        clear();
        return false;
    }
    uint8_t version[2];
    if (_binaryReader.read(version, 1, 2) != 2) {
        clear();
        return false;
    }
    char text[16];
    // Version bytes 0 and 3 become "0.3", the form that the version lists use. The longest result,
    // "255.255", takes eight bytes with its NUL, well within the buffer.
    std::snprintf(text, sizeof(text), "%d.%d", version[0], version[1]);
    _version = text;

    uint32_t count = 0;
    // Each entry takes at least a length, a type and an offset.
    if (_binaryReader.read(&count, 4, 1) != 1 || !_binaryReader.fits(count, 12)) {
        clear();
        return false;
    }
    _referenceCount = count;
    _references.resize(count);
    // A damaged entry drops the whole file, so a half-read table is never searched. The offsets
    // are not checked here; seekToSection meets a bad one when it seeks.
    for (SectionReference& ref : _references) {
        if (!_binaryReader.readString(&ref.id) || ref.id.empty() || _binaryReader.read(&ref.type, 4, 1) != 1 ||
            _binaryReader.read(&ref.offset, 4, 1) != 1) {
            clear();
            return false;
        }
    }
    return true;
}

// Leaves the reader at the start of the first section with that type and id; an empty id matches
// any. If the seek to that entry fails the result is null, and later entries are not tried. The
// returned pointer leads into _references, so it ends with the next clear or load.
const Bundle3D::SectionReference* Bundle3D::seekToSection(uint32_t type, const std::string& id) {
    for (const SectionReference& ref : _references) {
        if (ref.type != type || (!id.empty() && ref.id != id)) continue;
        return _binaryReader.seek(ref.offset, 0) ? &ref : nullptr;
    }
    return nullptr;
}

AABB Bundle3D::computePartAabb(const RawMeshData& mesh, int perVertexSizeInBytes,
                               const std::vector<uint16_t>& indices) {
    AABB box;
    // The stride counts floats, not bytes. With 32 bytes per vertex it is 8, so index 3 reads
    // floats 24 to 26 and needs at least 27 floats in the list.
    const size_t stride = static_cast<size_t>(perVertexSizeInBytes / 4);
    for (uint16_t index : indices) {
        const size_t at = stride * index;
        // An index past the vertices names no point; the mesh data refuses such a part.
        if (at + 3 > mesh.vertices.size()) continue;
        const Vec3 point(mesh.vertices[at], mesh.vertices[at + 1], mesh.vertices[at + 2]);
        box.updateMinMax(&point, 1);
    }
    return box;
}

bool Bundle3D::loadMeshDataBinaryOldest(RawMeshDatas& meshdatas) {
    if (seekToSection(kSectionMeshes, "") == nullptr) return false;
    BundleReader& in = _binaryReader;
    // Held by a unique_ptr so that each early return frees the mesh; release hands it to the list
    // only once it is complete.
    auto mesh = std::make_unique<RawMeshData>();
    uint32_t attribCount = 0;
    // Eight bytes is the size of one attribute here: a usage code and a component count.
    if (in.read(&attribCount, 4, 1) != 1 || attribCount == 0 || !in.fits(attribCount, 8)) return false;
    for (uint32_t i = 0; i < attribCount; ++i) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (in.read(&usage, 4, 1) != 1 || in.read(&size, 4, 1) != 1 || size > kBundle3DMaxAttribComponents) {
            return false;
        }
        // The oldest codes 0 to 5 do not match the slots of parseAttributeName, which has three
        // further texture coordinates at 3 to 5. Code 3 thus becomes slot 6, the normal, and codes
        // 4 and 5 become the blend weight and blend index. Codes from 6 up pass unchanged.
        static const int kOldestUsageSlot[6] = {0, 1, 2, 6, 7, 8};
        MeshVertexAttribute attrib;
        attrib.vertexAttrib = usage < 6 ? kOldestUsageSlot[usage] : static_cast<int32_t>(usage);
        attrib.size = static_cast<int32_t>(size);
        attrib.type = kBundle3DGLFloat;
        attrib.attribSizeBytes = static_cast<int32_t>(size * 4);
        mesh->attributes.push_back(attrib);
    }
    uint32_t floatCount = 0;
    if (in.read(&floatCount, 4, 1) != 1 || floatCount == 0 || !in.fits(floatCount, 4)) return false;
    // vertexSize is the number of floats in the whole vertex list, neither a byte size nor a
    // vertex count.
    mesh->vertexSize = static_cast<int32_t>(floatCount);
    mesh->vertices.resize(floatCount);
    if (in.read(mesh->vertices.data(), 4, floatCount) != floatCount) return false;
    uint32_t indexCount = 0;
    if (in.read(&indexCount, 4, 1) != 1 || !in.fits(indexCount, 2)) return false;
    std::vector<uint16_t> indices(indexCount);
    if (indexCount > 0 && in.read(indices.data(), 2, indexCount) != indexCount) return false;
    // The box must be computed before the next line, which moves the indices away and leaves this
    // vector without them.
    mesh->partAabbs.push_back(computePartAabb(*mesh, mesh->getPerVertexSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    meshdatas.meshes.push_back(mesh.release());
    return true;
}

// Reads one mesh at the reader's position: attributes, then the vertex floats, then the parts. It
// returns at the first bad field with the mesh partly filled; loadMeshDatasBinary owns the mesh
// and discards it.
bool Bundle3D::readMeshBinary(RawMeshData* mesh) {
    BundleReader& in = _binaryReader;
    uint32_t attribCount = 0;
    // An attribute takes at least its size and two string lengths.
    if (in.read(&attribCount, 4, 1) != 1 || attribCount == 0 || !in.fits(attribCount, 12)) return false;
    mesh->attributeCount = static_cast<int32_t>(attribCount);
    for (uint32_t i = 0; i < attribCount; ++i) {
        uint32_t size = 0;
        std::string type;
        std::string name;
        if (in.read(&size, 4, 1) != 1 || size > kBundle3DMaxAttribComponents || !in.readString(&type) ||
            !in.readString(&name)) {
            return false;
        }
        MeshVertexAttribute attrib;
        attrib.size = static_cast<int32_t>(size);
        attrib.type = parseGLTypeName(type);
        attrib.vertexAttrib = parseAttributeName(name);
        // Four bytes per component whatever the type name says, because the vertex data below is
        // read as floats: a size of 3 gives 12 bytes.
        attrib.attribSizeBytes = static_cast<int32_t>(size * 4);
        mesh->attributes.push_back(attrib);
    }
    uint32_t floatCount = 0;
    if (in.read(&floatCount, 4, 1) != 1 || floatCount == 0 || !in.fits(floatCount, 4)) return false;
    mesh->vertexSize = static_cast<int32_t>(floatCount);
    mesh->vertices.resize(floatCount);
    if (in.read(mesh->vertices.data(), 4, floatCount) != floatCount) return false;

    uint32_t partCount = 0;
    // A part takes at least eight bytes: the length of its id and its index count.
    if (in.read(&partCount, 4, 1) != 1 || !in.fits(partCount, 8)) return false;
    // Files of these versions store no box after a part's indices. Reading six floats there would
    // take bytes of the next part and shift everything after it.
    const bool computedBoxes = bundleVersionIn(_version, {"0.3", "0.4", "0.5"});
    for (uint32_t p = 0; p < partCount; ++p) {
        std::string id;
        uint32_t indexCount = 0;
        if (!in.readString(&id) || in.read(&indexCount, 4, 1) != 1 || !in.fits(indexCount, 2)) return false;
        std::vector<uint16_t> indices(indexCount);
        if (indexCount > 0 && in.read(indices.data(), 2, indexCount) != indexCount) return false;
        mesh->partIds.push_back(id);
        AABB box;
        if (computedBoxes) {
            box = computePartAabb(*mesh, mesh->getPerVertexSize(), indices);
        } else {
            float corners[6];
            if (in.read(corners, 4, 6) != 6) return false;
            box.set(Vec3(corners[0], corners[1], corners[2]), Vec3(corners[3], corners[4], corners[5]));
        }
        mesh->partIndices.push_back(std::move(indices));
        mesh->partAabbs.push_back(box);
        // Updated with each part, so the count agrees with the index lists even if a later part
        // fails.
        mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
    }
    return true;
}

bool Bundle3D::loadMeshDatasBinary(RawMeshDatas& meshdatas) {
    if (seekToSection(kSectionMeshes, "") == nullptr) return false;
    uint32_t meshCount = 0;
    if (_binaryReader.read(&meshCount, 4, 1) != 1) return false;
    // meshCount sizes no allocation, so it is not checked against the bytes left: a count that is
    // too large ends at the first mesh that cannot be read.
    for (uint32_t i = 0; i < meshCount; ++i) {
        auto* mesh = new RawMeshData();
        // Put in the list before it is read, so that the reset on failure covers this mesh as
        // well.
        meshdatas.meshes.push_back(mesh);
        // Any failure drops the whole list.
        if (!readMeshBinary(mesh)) {
            meshdatas.reset();
            return false;
        }
    }
    return true;
}

bool Bundle3D::loadMaterialsBinaryOldest(RawMaterialDatas& materialdatas) {
    if (seekToSection(kSectionMaterials, "") == nullptr) return false;
    BundleReader& in = _binaryReader;
    // A "0.1" file has no count in front of its single texture path; only "0.2" stores one.
    uint32_t count = 1;
    if (_version == "0.2" && in.read(&count, 4, 1) != 1) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string texturePath;
        if (!in.readString(&texturePath)) return false;
        if (texturePath.empty()) {
            // "0.1" needs its one path; in "0.2" an empty path ends the list.
            return _version != "0.1";
        }
        RawMaterialData material;
        MaterialTextureData texture;
        texture.filename = _modelFolder + texturePath;
        texture.usage = TextureUsage::DIFFUSE;
        // The file gives no wrap modes; repeat is what the texture coordinates of such
        // models were written for.
        texture.wrapS = kBundle3DGLRepeat;
        texture.wrapT = kBundle3DGLRepeat;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(material);
    }
    return true;
}

// The material id may be empty, but each texture needs both an id and a path. On failure, the
// materials completed before the bad one stay in the record, so a caller must go by the result.
bool Bundle3D::loadMaterialsBinary(RawMaterialDatas& materialdatas) {
    if (seekToSection(kSectionMaterials, "") == nullptr) return false;
    BundleReader& in = _binaryReader;
    uint32_t count = 0;
    if (in.read(&count, 4, 1) != 1) return false;
    for (uint32_t i = 0; i < count; ++i) {
        RawMaterialData material;
        // These 14 floats lie between the id and the texture count and are read only to move past
        // them.
        float skipped[14];
        uint32_t textureCount = 0;
        if (!in.readString(&material.id) || in.read(skipped, 4, 14) != 14 || in.read(&textureCount, 4, 1) != 1) {
            return false;
        }
        for (uint32_t t = 0; t < textureCount; ++t) {
            MaterialTextureData texture;
            std::string path;
            std::string usage;
            std::string wrapS;
            std::string wrapT;
            if (!in.readString(&texture.id) || texture.id.empty() || !in.readString(&path) || path.empty()) {
                return false;
            }
            // Also read only to reach the strings that follow; the values are not kept.
            float uvTransform[4];
            if (in.read(uvTransform, 4, 4) != 4 || !in.readString(&usage) || !in.readString(&wrapS) ||
                !in.readString(&wrapT)) {
                return false;
            }
            // Texture paths are relative to the model's folder, so "orc.png" in a model from
            // "models/" becomes "models/orc.png".
            texture.filename = _modelFolder + path;
            texture.usage = parseTextureUsageName(usage);
            texture.wrapS = parseGLTypeName(wrapS);
            texture.wrapT = parseGLTypeName(wrapT);
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadSkinDataBinary(RawSkinData* skin) {
    if (seekToSection(kSectionSkin, "") == nullptr) return false;
    BundleReader& in = _binaryReader;
    std::string skipped;
    Mat4 bindShape;
    uint32_t boneCount = 0;
    // The leading string and the bind shape matrix are read for position only. A bone takes at
    // least 68 bytes: 4 for the length of its name and 64 for a matrix of 16 floats.
    if (!in.readString(&skipped) || !in.readMatrix(bindShape.m) || in.read(&boneCount, 4, 1) != 1 ||
        boneCount == 0 || !in.fits(boneCount, 68)) {
        return false;
    }
    for (uint32_t i = 0; i < boneCount; ++i) {
        std::string name;
        Mat4 inverseBindPose;
        if (!in.readString(&name) || !in.readMatrix(inverseBindPose.m)) return false;
        skin->skinBones.push_back(name);
        skin->inverseBindPoses.push_back(inverseBindPose);
    }
    // Rest transforms arrive later, with the root and the links; a skin bone that neither names
    // keeps the identity.
    skin->skinBoneTransforms.assign(boneCount, Mat4::IDENTITY);

    std::string rootName;
    Mat4 rootTransform;
    uint32_t linkCount = 0;
    if (!in.readString(&rootName) || !in.readMatrix(rootTransform.m) || in.read(&linkCount, 4, 1) != 1) return false;

    // Stores a bone's rest transform, adding it as a node bone when the skin lacks it.
    // The transform list stays aligned with nodeBones even when a bone was first met
    // as a parent.
    auto place = [skin](const std::string& name, const Mat4* transform) {
        const int skinIndex = skin->skinBoneIndex(name);
        if (skinIndex >= 0) {
            if (transform != nullptr) skin->skinBoneTransforms[skinIndex] = *transform;
            return skinIndex;
        }
        skin->addNodeBone(name);
        const int index = skin->boneIndex(name);
        // Bone indices run through the skin bones first and then the node bones. With 3 skin
        // bones, index 3 is the first node bone and so has nodeIndex 0.
        const size_t nodeIndex = static_cast<size_t>(index) - skin->skinBones.size();
        if (skin->nodeBoneTransforms.size() <= nodeIndex) skin->nodeBoneTransforms.resize(nodeIndex + 1, Mat4::IDENTITY);
        if (transform != nullptr) skin->nodeBoneTransforms[nodeIndex] = *transform;
        return index;
    };
    skin->rootBone = place(rootName, &rootTransform);
    for (uint32_t i = 0; i < linkCount; ++i) {
        std::string child;
        std::string parent;
        Mat4 transform;
        if (!in.readString(&child) || !in.readString(&parent) || !in.readMatrix(transform.m)) return false;
        const int childIndex = place(child, &transform);
        // A link carries the child's transform only. The parent is placed with null so that a
        // transform already stored for it is not overwritten; its own comes from the link where it
        // is the child, or from the root record.
        const int parentIndex = place(parent, nullptr);
        skin->boneChildren[parentIndex].push_back(childIndex);
    }
    return true;
}

// Builds two things from the skin: a skeleton tree of its bones and one node whose model carries
// the bone names and inverse bind poses. Without a readable skin the result is a single node with
// an empty model, which still counts as success.
bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    RawSkinData skin;
    if (!loadSkinData("", &skin)) {
        auto* node = new NodeData();
        node->models.push_back(new ModelData());
        nodedatas.nodes.push_back(node);
        return true;
    }
    // Skin bones come first and node bones after them, the same numbering that boneChildren and
    // rootBone use, so their indices apply to this list directly.
    std::vector<NodeData*> bones;
    for (size_t i = 0; i < skin.skinBones.size(); ++i) {
        auto* node = new NodeData();
        node->id = skin.skinBones[i];
        node->transform = skin.skinBoneTransforms[i];
        bones.push_back(node);
    }
    for (size_t i = 0; i < skin.nodeBones.size(); ++i) {
        auto* node = new NodeData();
        node->id = skin.nodeBones[i];
        // The transform list may be shorter than the list of names; the bones beyond its end get
        // the identity.
        node->transform = i < skin.nodeBoneTransforms.size() ? skin.nodeBoneTransforms[i] : Mat4::IDENTITY;
        bones.push_back(node);
    }
    // Marks the bones that have an owner, either a parent or the skeleton list. The last loop
    // frees the unmarked ones, so a bone must be marked whenever it is handed over.
    std::vector<bool> placed(bones.size(), false);
    for (const auto& entry : skin.boneChildren) {
        if (entry.first < 0 || static_cast<size_t>(entry.first) >= bones.size()) continue;
        for (int child : entry.second) {
            // A bone is owned by one parent only: a repeated or cyclic link is dropped.
            if (child < 0 || static_cast<size_t>(child) >= bones.size() || placed[child] || child == skin.rootBone ||
                child == entry.first) {
                continue;
            }
            placed[child] = true;
            bones[entry.first]->children.push_back(bones[child]);
        }
    }
    if (skin.rootBone >= 0 && static_cast<size_t>(skin.rootBone) < bones.size()) {
        nodedatas.skeleton.push_back(bones[skin.rootBone]);
        placed[skin.rootBone] = true;
    }
    // Bones that the links leave out of the tree belong nowhere.
    for (size_t i = 0; i < bones.size(); ++i) {
        if (!placed[i]) delete bones[i];
    }
    auto* node = new NodeData();
    auto* model = new ModelData();
    // Both lists are copied in the skin's order, so a bone and its inverse bind pose share an
    // index.
    model->bones = skin.skinBones;
    model->inverseBindPoses = skin.inverseBindPoses;
    node->models.push_back(model);
    nodedatas.nodes.push_back(node);
    return true;
}

bool Bundle3D::readModelBinary(ModelData* model) {
    BundleReader& in = _binaryReader;
    uint32_t boneCount = 0;
    // Both ids are required, and each bone takes at least 68 bytes: a 4-byte name length and a
    // 64-byte matrix.
    if (!in.readString(&model->meshPartId) || !in.readString(&model->materialId) || model->meshPartId.empty() ||
        model->materialId.empty() || in.read(&boneCount, 4, 1) != 1 || !in.fits(boneCount, 68)) {
        return false;
    }
    for (uint32_t b = 0; b < boneCount; ++b) {
        std::string name;
        Mat4 inverseBindPose;
        if (!in.readString(&name) || !in.readMatrix(inverseBindPose.m)) return false;
        model->bones.push_back(name);
        model->inverseBindPoses.push_back(inverseBindPose);
    }
    uint32_t mappingCount = 0;
    if (in.read(&mappingCount, 4, 1) != 1) return false;
    for (uint32_t m = 0; m < mappingCount; ++m) {
        uint32_t n = 0;
        if (in.read(&n, 4, 1) != 1 || !in.fits(n, 4)) return false;
        // Skips n four-byte values from the current position. The product is formed in 64 bits:
        // with n = 1073741824, a 32-bit product would wrap to 0 and the seek would not move.
        in.seek(static_cast<int64_t>(n) * 4, 1);
    }
    return true;
}

// Reads a node and, by recursion, its whole subtree. The skeleton flag is shared by reference
// across the recursion and is only ever set, so one flagged node at any depth marks the entire
// tree. Top-level nodes have depth 0, and depth 257 is refused.
NodeData* Bundle3D::readNodeBinary(bool& skeleton, bool single, int depth) {
    if (depth > kBundle3DMaxNodeDepth) {
        log("Bundle3D: %s nests nodes deeper than %d", _path.c_str(), kBundle3DMaxNodeDepth);
        return nullptr;
    }
    BundleReader& in = _binaryReader;
    std::string id;
    uint8_t flag = 0;
    Mat4 transform;
    uint32_t partCount = 0;
    if (!in.readString(&id) || in.read(&flag, 1, 1) != 1 || !in.readMatrix(transform.m) ||
        in.read(&partCount, 4, 1) != 1) {
        return nullptr;
    }
    if (flag != 0) skeleton = true;
    std::unique_ptr<NodeData> node(new NodeData());
    node->id = id;
    bool skinned = false;
    for (uint32_t p = 0; p < partCount; ++p) {
        auto* model = new ModelData();
        if (!readModelBinary(model)) {
            // The model belongs to no node yet, so it is freed by hand here; the node itself is
            // freed by its unique_ptr.
            delete model;
            return nullptr;
        }
        if (!model->bones.empty()) skinned = true;
        node->models.push_back(model);
    }
    // single is handed down unchanged. In a "0.5" file with one top-level node, every node below
    // it also gets the identity; in a "0.7" file all keep their stored transforms.
    node->transform = (isSkinIdentityVersion() && (skinned || single)) ? Mat4::IDENTITY : transform;
    uint32_t childCount = 0;
    // A count the bytes left cannot hold is as short as a cut read: a failed child does
    // not move the reader, so it would otherwise be retried that many times.
    if (in.read(&childCount, 4, 1) != 1 || !in.fits(childCount, kBundle3DMinNodeBytes)) return nullptr;
    for (uint32_t c = 0; c < childCount; ++c) {
        // A child cut short ends the list: every later read would fail too.
        if (in.eof()) return nullptr;
        // A child that cannot be read leaves a null entry in the list.
        node->children.push_back(readNodeBinary(skeleton, single, depth + 1));
    }
    return node.release();
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (seekToSection(kSectionNodes, "") == nullptr) return false;
    uint32_t count = 0;
    if (_binaryReader.read(&count, 4, 1) != 1 || !_binaryReader.fits(count, kBundle3DMinNodeBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (_binaryReader.eof()) return false;
        // A fresh flag for each top-level tree, so that a skeleton does not send the trees after
        // it to the skeleton list.
        bool skeleton = false;
        NodeData* node = readNodeBinary(skeleton, count == 1, 0);
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

// Reads one animation at the reader's position and reports its id, which the caller compares. Keys
// are appended, so the caller resets the record before each call.
bool Bundle3D::readAnimationBinary(RawAnimationData* animation, std::string* animationId) {
    BundleReader& in = _binaryReader;
    uint32_t boneCount = 0;
    if (!in.readString(animationId) || in.read(&animation->length, 4, 1) != 1 || in.read(&boneCount, 4, 1) != 1) {
        return false;
    }
    // Versions up to "0.3" have no presence byte, and each key holds all three parts; present then
    // keeps its starting value 0x7, which has all three bits set.
    const bool flagged = !bundleVersionIn(_version, {"0.1", "0.2", "0.3"});
    for (uint32_t b = 0; b < boneCount; ++b) {
        std::string bone;
        uint32_t keyCount = 0;
        // A key takes at least its time.
        if (!in.readString(&bone) || in.read(&keyCount, 4, 1) != 1 || !in.fits(keyCount, 4)) return false;
        // Indexing creates the three lists even for a bone without keys, so such a bone still
        // appears in the record.
        auto& translations = animation->translationKeys[bone];
        auto& rotations = animation->rotationKeys[bone];
        auto& scales = animation->scaleKeys[bone];
        translations.reserve(keyCount);
        rotations.reserve(keyCount);
        scales.reserve(keyCount);
        for (uint32_t k = 0; k < keyCount; ++k) {
            float time = 0.0f;
            uint8_t present = 0x7;
            if (in.read(&time, 4, 1) != 1 || (flagged && in.read(&present, 1, 1) != 1)) return false;
            // The parts follow in the order rotation, scale, translation. A presence byte of 0x5
            // means rotation and translation: 16 + 12 = 28 bytes after it, with no scale key for
            // that time.
            if (present & 0x1) {
                float q[4];
                if (in.read(q, 4, 4) != 4) return false;
                rotations.emplace_back(time, Quaternion(q[0], q[1], q[2], q[3]));
            }
            if (present & 0x2) {
                float s[3];
                if (in.read(s, 4, 3) != 3) return false;
                scales.emplace_back(time, Vec3(s[0], s[1], s[2]));
            }
            if (present & 0x4) {
                float t[3];
                if (in.read(t, 4, 3) != 3) return false;
                translations.emplace_back(time, Vec3(t[0], t[1], t[2]));
            }
        }
    }
    return true;
}

bool Bundle3D::loadAnimationDataBinary(const std::string& id, RawAnimationData* animation) {
    // In "0.3" and "0.4" one section holds several animations behind a count; for other versions
    // one animation is read from the section found.
    const bool counted = bundleVersionIn(_version, {"0.3", "0.4"});
    const bool plainId = bundleVersionIn(_version, {"0.1", "0.2", "0.3", "0.4"}) || id.empty();
    // Later versions have a section per animation, named by its id plus a suffix: "walk" is looked
    // up as "walkanimation". Older ones, and an empty id, take the first animation section.
    if (seekToSection(kSectionAnimations, plainId ? std::string() : id + "animation") == nullptr) return false;
    uint32_t count = 1;
    if (counted && _binaryReader.read(&count, 4, 1) != 1) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries carry no byte length, so an unwanted animation has to be decoded in full to
        // reach the next one. The reset drops its keys before the next is read.
        animation->reset();
        std::string animationId;
        if (!readAnimationBinary(animation, &animationId)) return false;
        if (id.empty() || animationId == id) return true;
    }
    animation->reset();
    return false;
}

// --- name tables ----------------------------------------------------------------------

uint32_t Bundle3D::parseGLTypeName(const std::string& name) {
    static const struct {
        const char* name;
        uint32_t value;
    } kTable[] = {{"GL_BYTE", 5120},  {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122},
                  {"GL_UNSIGNED_SHORT", 5123}, {"GL_INT", 5124}, {"GL_UNSIGNED_INT", 5125},
                  {"GL_FLOAT", kBundle3DGLFloat}, {"REPEAT", kBundle3DGLRepeat}, {"CLAMP", kBundle3DGLClampToEdge}};
    for (const auto& entry : kTable) {
        if (name == entry.name) return entry.value;
    }
    return 0;
}

// The position of a name in the array is the slot returned, so the order must not change, and
// kOldestUsageSlot relies on the same numbers. An unknown name gives -1.
int Bundle3D::parseAttributeName(const std::string& name) {
    static const char* const kNames[] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",        "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2",   "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
        "VERTEX_ATTRIB_TANGENT",    "VERTEX_ATTRIB_BINORMAL"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == 11, "one name per attribute slot 0 to 10");
    for (int slot = 0; slot < 11; ++slot) {
        if (name == kNames[slot]) return slot;
    }
    return -1;
}

TextureUsage Bundle3D::parseTextureUsageName(const std::string& name) {
    static const struct {
        const char* name;
        TextureUsage usage;
    } kTable[] = {{"AMBIENT", TextureUsage::AMBIENT},   {"BUMP", TextureUsage::BUMP},
                  {"DIFFUSE", TextureUsage::DIFFUSE},   {"EMISSIVE", TextureUsage::EMISSIVE},
                  {"NONE", TextureUsage::NONE},         {"NORMAL", TextureUsage::NORMAL},
                  {"REFLECTION", TextureUsage::REFLECTION}, {"SHININESS", TextureUsage::SHININESS},
                  {"SPECULAR", TextureUsage::SPECULAR}, {"TRANSPARENCY", TextureUsage::TRANSPARENCY}};
    for (const auto& entry : kTable) {
        if (name == entry.name) return entry.usage;
    }
    // An unrecognised name is kept apart from "NONE", which is a usage of its own.
    return TextureUsage::UNKNOWN;
}

} // namespace tessera
