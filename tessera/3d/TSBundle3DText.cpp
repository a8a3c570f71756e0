// The ".c3t" branches of Bundle3D: the same records read from the JSON document.
// A member missing or of the wrong JSON type fails the operation (a null node for a
// node) instead of being read as a default.
#include <cstring>
#include <new>

#include <rapidjson/error/en.h>

#include "tessera/3d/TSBundle3D.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {

// Bounds the recursion of readNodeText and readBoneTree. The parser is iterative and accepts
// deeper nesting, so these walks need their own limit. A root has depth 0; depth 256 is still read
// and 257 is refused.
constexpr int kBundle3DTextMaxDepth = 256;

using JsonValue = rapidjson::Value;

// The object test comes first because FindMember requires an object, and callers pass array
// elements of whatever type the file holds. The pointer refers into the document and is valid only
// as long as that is kept.
const JsonValue* jsonMember(const JsonValue& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const JsonValue* jsonArray(const JsonValue& object, const char* key) {
    const JsonValue* value = jsonMember(object, key);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// Assigning with the length keeps a string that contains an escaped null character whole. On
// failure the output is left as it was.
bool jsonString(const JsonValue& object, const char* key, std::string* out) {
    const JsonValue* value = jsonMember(object, key);
    if (value == nullptr || !value->IsString()) return false;
    out->assign(value->GetString(), value->GetStringLength());
    return true;
}

// A number written with a fraction, such as 3.0, is parsed as a double and therefore refused here.
bool jsonInt(const JsonValue& object, const char* key, int* out) {
    const JsonValue* value = jsonMember(object, key);
    if (value == nullptr || !value->IsInt()) return false;
    *out = value->GetInt();
    return true;
}

// Takes the value itself rather than a key, so it also serves array elements. Integers pass too,
// as GetDouble converts them.
bool jsonFloat(const JsonValue& value, float* out) {
    if (!value.IsNumber()) return false;
    *out = static_cast<float>(value.GetDouble());
    return true;
}

// Up to 16 numbers over an identity matrix, in storage order.
bool jsonMatrix(const JsonValue& object, const char* key, Mat4* out) {
    const JsonValue* array = jsonArray(object, key);
    *out = Mat4::IDENTITY;
    // A shorter array is accepted: 12 numbers fill m[0] to m[11], and the last four stay 0, 0, 0,
    // 1 from the identity. A wrong element fails after the ones before it were already written, so
    // callers must drop the matrix on false.
    if (array == nullptr || array->Size() > 16) return false;
    for (rapidjson::SizeType i = 0; i < array->Size(); ++i) {
        if (!jsonFloat((*array)[i], &out->m[i])) return false;
    }
    return true;
}

// Unlike the matrix reader, this demands exactly count numbers. The output needs room for that
// many floats and may be partly overwritten when the call fails.
bool jsonFloats(const JsonValue& object, const char* key, float* out, rapidjson::SizeType count) {
    const JsonValue* array = jsonArray(object, key);
    if (array == nullptr || array->Size() != count) return false;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!jsonFloat((*array)[i], &out[i])) return false;
    }
    return true;
}

// Indices are 16-bit: a value that does not fit would name another vertex silently.
bool jsonIndices(const JsonValue& array, rapidjson::SizeType count, std::vector<uint16_t>* out) {
    // The list has count entries from the start, so positions the array does not reach stay 0: a
    // count of 6 with 3 numbers gives those three followed by three references to vertex 0. After
    // a false the list is incomplete, and both callers discard it.
    out->assign(count, 0);
    for (rapidjson::SizeType i = 0; i < count && i < array.Size(); ++i) {
        const JsonValue& v = array[i];
        if (!v.IsInt() || v.GetInt() < 0 || v.GetInt() > 0xFFFF) return false;
        (*out)[i] = static_cast<uint16_t>(v.GetInt());
    }
    return true;
}

// Appends the attributes in file order, which is also the order of the floats within a vertex, so
// the stride and the offsets follow from it. A failure can leave some attributes appended; the
// callers then give up the whole mesh.
bool jsonAttributes(const JsonValue& mesh, RawMeshData* out) {
    const JsonValue* attributes = jsonArray(mesh, "attributes");
    if (attributes == nullptr) return false;
    out->attributeCount = static_cast<int32_t>(attributes->Size());
    for (const JsonValue& a : attributes->GetArray()) {
        MeshVertexAttribute attrib;
        std::string type;
        std::string name;
        if (!jsonInt(a, "size", &attrib.size) || !jsonString(a, "type", &type) ||
            !jsonString(a, "attribute", &name) || attrib.size < 0 || attrib.size > 4) {
            return false;
        }
        // An unknown type or attribute name does not fail the mesh. The entry still counts its
        // bytes, so the stride and the position of the attributes after it remain right.
        attrib.type = Bundle3D::parseGLTypeName(type);
        attrib.vertexAttrib = Bundle3D::parseAttributeName(name);
        attrib.attribSizeBytes = attrib.size * 4;
        out->attributes.push_back(attrib);
    }
    return true;
}

}  // namespace

// Loads and parses the document that the other JSON readers walk. Parsing in place rewrites
// _jsonText, and the strings of _jsonReader point into it, so the buffer must live as long as the
// document. A file that does not parse, is not an object or has no usable version is cleared again
// before false is returned.
bool Bundle3D::loadTextFile(const std::string& path) {
    clear();
    Data data = FileUtils::getInstance()->loadFileData(path);
    if (data.isNull()) return false;
    const size_t size = static_cast<size_t>(data.getSize());
    // The nothrow form turns a failed allocation into a false result instead of an exception. The
    // extra byte is for the terminator, which the in-place parser needs to find the end of the
    // text.
    _jsonText.reset(new (std::nothrow) char[size + 1]);
    if (!_jsonText) return false;
    std::memcpy(_jsonText.get(), data.getBytes(), size);
    _jsonText[size] = '\0';
    _jsonTextSize = size;
    // Iterative parsing: nesting in a file cannot exhaust the stack.
    if (_jsonReader.ParseInsitu<rapidjson::kParseIterativeFlag>(_jsonText.get()).HasParseError() ||
        !_jsonReader.IsObject()) {
        log("Bundle3D: %s is not a JSON object", path.c_str());
        clear();
        return false;
    }
    const JsonValue* version = jsonMember(_jsonReader, "version");
    // An array in this place stands for layout 1.2; a string is taken as written. The material and
    // animation readers choose their branch by the result.
    if (version != nullptr && version->IsArray()) {
        _version = "1.2";
    } else if (version != nullptr && version->IsString()) {
        _version = version->GetString();
    } else {
        log("Bundle3D: %s has no version", path.c_str());
        clear();
        return false;
    }
    return true;
}

// Reads just the first mesh and its first body. An absent or empty list counts as success and adds
// nothing. The unique_ptr frees the mesh on each early return, and ownership passes to meshdatas
// only once everything has been read.
bool Bundle3D::loadMeshDataJsonOldest(RawMeshDatas& meshdatas) {
    const JsonValue* meshes = jsonArray(_jsonReader, "mesh");
    if (meshes == nullptr || meshes->Empty()) return true;
    const JsonValue& first = (*meshes)[0];
    auto mesh = std::make_unique<RawMeshData>();
    const JsonValue* body = jsonArray(first, "body");
    if (!jsonAttributes(first, mesh.get()) || body == nullptr || body->Empty()) {
        log("Bundle3D: %s: the mesh lacks its attributes or body", _path.c_str());
        return false;
    }
    const JsonValue& b = (*body)[0];
    int vertexSize = 0;
    int indexNum = 0;
    const JsonValue* vertices = jsonArray(b, "vertices");
    const JsonValue* indices = jsonArray(b, "indices");
    // The declared counts size the arrays: they must not exceed what the text can hold,
    // nor be shorter than the arrays written into them.
    const size_t textSize = _jsonTextSize;
    // The null tests stand before the Size calls, and evaluation stops at the first failure. With
    // a vertexsize of 32, an array of 24 numbers is accepted and the last 8 floats stay zero,
    // while an array of 40 is refused because the copy loop would run past the end.
    if (!jsonInt(b, "vertexsize", &vertexSize) || !jsonInt(b, "indexnum", &indexNum) || vertices == nullptr ||
        indices == nullptr || vertexSize < 0 || indexNum < 0 || static_cast<size_t>(vertexSize) > textSize ||
        static_cast<size_t>(indexNum) > textSize || vertices->Size() > static_cast<rapidjson::SizeType>(vertexSize) ||
        indices->Size() > static_cast<rapidjson::SizeType>(indexNum)) {
        log("Bundle3D: %s: the mesh body does not match its declared sizes", _path.c_str());
        return false;
    }
    mesh->vertexSize = vertexSize;
    mesh->vertices.assign(vertexSize, 0.0f);
    for (rapidjson::SizeType i = 0; i < vertices->Size(); ++i) {
        if (!jsonFloat((*vertices)[i], &mesh->vertices[i])) return false;
    }
    std::vector<uint16_t> list;
    if (!jsonIndices(*indices, static_cast<rapidjson::SizeType>(indexNum), &list)) {
        log("Bundle3D: %s: an index is not a 16-bit vertex number", _path.c_str());
        return false;
    }
    mesh->partAabbs.push_back(computePartAabb(*mesh, mesh->getPerVertexSize(), list));
    mesh->partIndices.push_back(std::move(list));
    meshdatas.meshes.push_back(mesh.release());
    return true;
}

// Reads a list of meshes, each with several parts. An absent list is a success with nothing added.
// Each mesh enters meshdatas before it is filled, so the list owns it from the start, and the
// reset on failure deletes it along with the meshes read before it.
bool Bundle3D::loadMeshDatasJson(RawMeshDatas& meshdatas) {
    const JsonValue* meshes = jsonArray(_jsonReader, "meshes");
    if (meshes == nullptr) return true;
    for (const JsonValue& m : meshes->GetArray()) {
        auto* mesh = new RawMeshData();
        meshdatas.meshes.push_back(mesh);
        const JsonValue* vertices = jsonArray(m, "vertices");
        const JsonValue* parts = jsonArray(m, "parts");
        bool ok = jsonAttributes(m, mesh) && vertices != nullptr && parts != nullptr;
        if (ok) {
            mesh->vertices.resize(vertices->Size());
            for (rapidjson::SizeType i = 0; ok && i < vertices->Size(); ++i) {
                ok = jsonFloat((*vertices)[i], &mesh->vertices[i]);
            }
            mesh->vertexSize = static_cast<int32_t>(vertices->Size());
        }
        // The member on the mesh only decides whether stored boxes are used; the six numbers come
        // from each part. A part whose own array is missing or malformed gets a box computed from
        // its indices instead.
        const bool meshHasBox = jsonMember(m, "aabb") != nullptr;
        for (rapidjson::SizeType p = 0; ok && p < parts->Size(); ++p) {
            const JsonValue& part = (*parts)[p];
            std::string id;
            const JsonValue* indices = jsonArray(part, "indices");
            std::vector<uint16_t> list;
            if (!jsonString(part, "id", &id) || indices == nullptr) {
                ok = false;
                break;
            }
            // A bad index costs only this part, whereas a missing id or index array fails the
            // whole load. Nothing has been appended for the part yet, so ids, index lists and
            // boxes keep matching positions.
            if (!jsonIndices(*indices, indices->Size(), &list)) {
                log("Bundle3D: %s: part %s has an index that is not a 16-bit vertex number; skipped", _path.c_str(),
                    id.c_str());
                continue;
            }
            AABB box;
            float corners[6];
            if (meshHasBox && jsonFloats(part, "aabb", corners, 6)) {
                box.set(Vec3(corners[0], corners[1], corners[2]), Vec3(corners[3], corners[4], corners[5]));
            } else {
                box = computePartAabb(*mesh, mesh->getPerVertexSize(), list);
            }
            mesh->partIds.push_back(id);
            mesh->partIndices.push_back(std::move(list));
            mesh->partAabbs.push_back(box);
            mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
        }
        if (!ok) {
            log("Bundle3D: %s: a mesh lacks members or has values of the wrong type", _path.c_str());
            meshdatas.reset();
            return false;
        }
    }
    return true;
}

// Three layouts, chosen by version. 1.2 gives one material with the first base texture, 0.2 gives
// one material holding a texture for each entry, and the others give one material per entry with
// its own id. The two older layouts leave the id empty. A false in the last layout can leave
// earlier materials in the list.
bool Bundle3D::loadMaterialsJson(RawMaterialDatas& materialdatas) {
    // The oldest layouts name no wrap modes; repeat, as for the binary ones.
    auto diffuse = [this](const std::string& file) {
        MaterialTextureData texture;
        texture.filename = file.empty() ? std::string() : _modelFolder + file;
        texture.usage = TextureUsage::DIFFUSE;
        texture.wrapS = 10497;
        texture.wrapT = 10497;
        return texture;
    };
    if (_version == "1.2") {
        const JsonValue* list = jsonArray(_jsonReader, "material");
        if (list == nullptr) return false;
        if (list->Empty()) return true;
        const JsonValue* base = jsonArray((*list)[0], "base");
        // A material without a base array is accepted and adds nothing, but a base array that is
        // empty fails.
        if (base == nullptr) return true;
        std::string file;
        if (base->Empty() || !jsonString((*base)[0], "filename", &file)) return false;
        RawMaterialData material;
        material.textures.push_back(diffuse(file));
        materialdatas.materials.push_back(material);
        return true;
    }
    if (_version == "0.2") {
        const JsonValue* list = jsonArray(_jsonReader, "material");
        if (list == nullptr) return false;
        RawMaterialData material;
        for (const JsonValue& entry : list->GetArray()) {
            std::string file;
            if (!jsonString(entry, "textures", &file)) return false;
            material.textures.push_back(diffuse(file));
        }
        materialdatas.materials.push_back(material);
        return true;
    }
    const JsonValue* list = jsonArray(_jsonReader, "materials");
    if (list == nullptr) return false;
    for (const JsonValue& entry : list->GetArray()) {
        RawMaterialData material;
        if (!jsonString(entry, "id", &material.id)) return false;
        // Textures may be left out, giving a material with an id alone. Once the member is there,
        // it must be an array whose entries have all four strings.
        if (jsonMember(entry, "textures") != nullptr) {
            const JsonValue* textures = jsonArray(entry, "textures");
            if (textures == nullptr) return false;
            for (const JsonValue& t : textures->GetArray()) {
                std::string file;
                std::string usage;
                std::string wrapU;
                std::string wrapV;
                if (!jsonString(t, "filename", &file) || !jsonString(t, "type", &usage) ||
                    !jsonString(t, "wrapModeU", &wrapU) || !jsonString(t, "wrapModeV", &wrapV)) {
                    return false;
                }
                MaterialTextureData texture;
                // An empty name stays empty; joined with the folder it would look like a file to
                // load.
                texture.filename = file.empty() ? std::string() : _modelFolder + file;
                texture.usage = parseTextureUsageName(usage);
                texture.wrapS = parseGLTypeName(wrapU);
                texture.wrapT = parseGLTypeName(wrapV);
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

// Builds a node and, by recursion, its subtree. The unique_ptr owns what has been read so far, so
// each early return frees it and hands null to the caller. The flag single says that the file has
// one root node and is passed down unchanged.
NodeData* Bundle3D::readNodeText(const JsonValue& object, bool single, int depth) {
    if (depth > kBundle3DTextMaxDepth) {
        log("Bundle3D: %s nests nodes deeper than %d", _path.c_str(), kBundle3DTextMaxDepth);
        return nullptr;
    }
    std::unique_ptr<NodeData> node(new NodeData());
    Mat4 transform;
    if (!jsonString(object, "id", &node->id) || !jsonMatrix(object, "transform", &transform)) return nullptr;
    bool skinned = false;
    if (jsonMember(object, "parts") != nullptr) {
        const JsonValue* parts = jsonArray(object, "parts");
        if (parts == nullptr) return nullptr;
        for (const JsonValue& part : parts->GetArray()) {
            std::unique_ptr<ModelData> model(new ModelData());
            if (!jsonString(part, "meshpartid", &model->meshPartId) ||
                !jsonString(part, "materialid", &model->materialId) || model->meshPartId.empty() ||
                model->materialId.empty()) {
                return nullptr;
            }
            if (jsonMember(part, "bones") != nullptr) {
                const JsonValue* bones = jsonArray(part, "bones");
                if (bones == nullptr) return nullptr;
                for (const JsonValue& bone : bones->GetArray()) {
                    std::string name;
                    Mat4 inverseBindPose;
                    if (!jsonString(bone, "node", &name) || !jsonMatrix(bone, "transform", &inverseBindPose)) {
                        return nullptr;
                    }
                    model->bones.push_back(name);
                    model->inverseBindPoses.push_back(inverseBindPose);
                }
            }
            if (!model->bones.empty()) skinned = true;
            node->models.push_back(model.release());
        }
    }
    // In the versions isSkinIdentityVersion accepts, the stored transform gives way to identity
    // for a node with bones. It does so for each node when the file has a single root: a root with
    // two children gets three identity matrices. The matrix must still be readable, or the node
    // has already failed above.
    node->transform = (isSkinIdentityVersion() && (skinned || single)) ? Mat4::IDENTITY : transform;
    if (jsonMember(object, "children") != nullptr) {
        const JsonValue* children = jsonArray(object, "children");
        if (children == nullptr) return nullptr;
        for (const JsonValue& child : children->GetArray()) {
            // A child that fails becomes a null entry, and its siblings are still read.
            node->children.push_back(readNodeText(child, single, depth + 1));
        }
    }
    return node.release();
}

// Fails only when the list is absent or empty. A root that cannot be read is stored as null and
// the result stays true, so callers must test the entries. Skeleton roots count towards single as
// well.
bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    const JsonValue* nodes = jsonArray(_jsonReader, "nodes");
    if (nodes == nullptr || nodes->Empty()) return false;
    const bool single = nodes->Size() == 1;
    for (const JsonValue& element : nodes->GetArray()) {
        NodeData* node = readNodeText(element, single, 0);
        const JsonValue* skeleton = jsonMember(element, "skeleton");
        const bool isSkeleton = skeleton != nullptr && skeleton->IsBool() && skeleton->GetBool();
        (isSkeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

// The first array element holds the skin bones, the second the root of the bone tree. The order
// matters: readBoneTree numbers node bones after the skin bones, so all skin bones must be added
// before it runs. Later failures reset the skin, so no half-read one is handed back.
bool Bundle3D::loadSkinDataJson(RawSkinData* skin) {
    const JsonValue* skinArray = jsonArray(_jsonReader, "skin");
    if (skinArray == nullptr || skinArray->Size() < 2) return false;
    const JsonValue* bones = jsonArray((*skinArray)[0], "bones");
    if (bones == nullptr) return false;
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        Mat4 bindShape;
        if (!jsonString(bone, "node", &name) || !jsonMatrix(bone, "bindshape", &bindShape)) {
            skin->reset();
            return false;
        }
        skin->addSkinBone(name);
        skin->inverseBindPoses.push_back(bindShape);
    }
    // Sized in advance because readBoneTree assigns by index. A skin bone that the tree does not
    // mention keeps the identity.
    skin->skinBoneTransforms.assign(skin->skinBones.size(), Mat4::IDENTITY);
    if (!readBoneTree(skin, (*skinArray)[1], 0)) {
        skin->reset();
        return false;
    }
    return true;
}

// Walks the tree depth first, storing each bone's transform and its child indices. With skin bones
// hip and knee and a tree root named base above hip, base becomes node bone 0 with index 2,
// rootBone is 2, and boneChildren[2] holds 0.
bool Bundle3D::readBoneTree(RawSkinData* skin, const JsonValue& object, int depth) {
    if (depth > kBundle3DTextMaxDepth) return false;
    Mat4 transform;
    std::string name;
    if (!jsonString(object, "id", &name) || !jsonMatrix(object, "tansform", &transform)) return false;
    int index = skin->skinBoneIndex(name);
    if (index < 0) {
        // Must be asked before addNodeBone, after which the name is present in any case.
        const bool known = skin->boneIndex(name) >= 0;
        skin->addNodeBone(name);
        index = skin->boneIndex(name);
        const size_t nodeIndex = static_cast<size_t>(index) - skin->skinBones.size();
        // A bone met first as a child already has its slot; keep the list aligned.
        if (known && nodeIndex < skin->nodeBoneTransforms.size()) {
            skin->nodeBoneTransforms[nodeIndex] = transform;
        } else {
            // A child just registered by its parent is known but has no transform yet: with
            // nodeIndex 3 and 3 transforms stored, the resize changes nothing and push_back fills
            // slot 3. The list is never longer than nodeIndex here, so the resize cannot drop
            // entries.
            skin->nodeBoneTransforms.resize(nodeIndex, Mat4::IDENTITY);
            skin->nodeBoneTransforms.push_back(transform);
        }
    } else {
        skin->skinBoneTransforms[index] = transform;
    }
    // Set before the children are visited, so the first bone reached keeps the role.
    if (skin->rootBone < 0) skin->rootBone = index;
    if (jsonMember(object, "children") == nullptr) return true;
    const JsonValue* children = jsonArray(object, "children");
    if (children == nullptr) return false;
    for (const JsonValue& child : children->GetArray()) {
        std::string childName;
        if (!jsonString(child, "id", &childName)) return false;
        int childIndex = skin->skinBoneIndex(childName);
        if (childIndex < 0) {
            // The child needs its index now, for the link from its parent; its transform follows
            // in the recursive call.
            skin->addNodeBone(childName);
            childIndex = skin->boneIndex(childName);
        }
        skin->boneChildren[index].push_back(childIndex);
        if (!readBoneTree(skin, child, depth + 1)) return false;
    }
    return true;
}

// Fills the key lists of one animation. They are appended to, not cleared first, so the record
// should come in empty. When no animation is found it is left untouched; a malformed one resets
// it.
bool Bundle3D::loadAnimationDataJson(const std::string& id, RawAnimationData* animation) {
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JsonValue* list = jsonArray(_jsonReader, key);
    if (list == nullptr || list->Empty()) return false;
    const JsonValue* chosen = nullptr;
    if (id.empty()) {
        // An empty id selects the first animation. Otherwise the search runs to the end, so among
        // entries with the same id the last is taken.
        chosen = &(*list)[0];
    } else {
        for (const JsonValue& entry : list->GetArray()) {
            std::string entryId;
            if (jsonString(entry, "id", &entryId) && entryId == id) chosen = &entry;
        }
    }
    if (chosen == nullptr) return false;
    const JsonValue* length = jsonMember(*chosen, "length");
    const JsonValue* bones = jsonArray(*chosen, "bones");
    if (length == nullptr || !jsonFloat(*length, &animation->length) || bones == nullptr) {
        animation->reset();
        return false;
    }
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        if (!jsonString(bone, "boneId", &name)) {
            animation->reset();
            return false;
        }
        // A bone without keyframes gets no entry in the maps.
        if (jsonMember(bone, "keyframes") == nullptr) continue;
        const JsonValue* keys = jsonArray(bone, "keyframes");
        if (keys == nullptr) {
            animation->reset();
            return false;
        }
        // Looking the name up creates an entry in all three maps, so a bone that is only rotated
        // still has empty translation and scale lists, and users of the maps must expect that. A
        // bone listed twice adds to the same lists.
        auto& translations = animation->translationKeys[name];
        auto& rotations = animation->rotationKeys[name];
        auto& scales = animation->scaleKeys[name];
        translations.reserve(keys->Size());
        rotations.reserve(keys->Size());
        scales.reserve(keys->Size());
        for (const JsonValue& k : keys->GetArray()) {
            const JsonValue* timeValue = jsonMember(k, "keytime");
            float time = 0.0f;
            if (timeValue == nullptr || !jsonFloat(*timeValue, &time)) {
                animation->reset();
                return false;
            }
            // Each channel is optional in a keyframe, so the three lists may differ in length and
            // each key carries its own time. A keyframe at 0.5 with only a rotation adds one
            // rotation key and nothing else.
            float v[4];
            if (jsonMember(k, "translation") != nullptr) {
                if (!jsonFloats(k, "translation", v, 3)) return animation->reset(), false;
                translations.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
            if (jsonMember(k, "rotation") != nullptr) {
                if (!jsonFloats(k, "rotation", v, 4)) return animation->reset(), false;
                rotations.emplace_back(time, Quaternion(v[0], v[1], v[2], v[3]));
            }
            if (jsonMember(k, "scale") != nullptr) {
                if (!jsonFloats(k, "scale", v, 3)) return animation->reset(), false;
                scales.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
        }
    }
    return true;
}

} // namespace tessera
