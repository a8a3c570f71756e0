// ".obj" models into the records of TSBundle3DData.h, and the triangle list of any model.
#include <cstdio>
#include <map>

#include "tessera/3d/TSBundle3D.h"
#include "tessera/3d/TSObjLoader.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {

constexpr uint32_t kBundle3DObjGLFloat = 5126;
constexpr uint32_t kBundle3DObjClampToEdge = 33071;
// 16-bit indices reach this many vertices.
constexpr size_t kBundle3DObjMaxVertices = 65536;

std::string bundleObjDecimal(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

}  // namespace

// Resets the three outputs first, so a file that cannot be read or parsed leaves them empty. Each
// shape then becomes one mesh and one node, and each material group within it one index list with
// a matching model. The result is true even when shapes were skipped for their size.
bool Bundle3D::loadObjModel(RawMeshDatas& meshdatas, RawMaterialDatas& materialdatas, NodeDatas& nodedatas,
                            const std::string& fullPath, const char* mtlBasePath) {
    meshdatas.reset();
    materialdatas.reset();
    nodedatas.reset();

    std::string materialFolder;
    if (mtlBasePath != nullptr) {
        materialFolder = mtlBasePath;
    } else {
        // Without a given base, the folder is the model's own. The slash is kept, so
        // models/a/b.obj gives models/a/, and a bare file name leaves the folder empty.
        const size_t slash = fullPath.find_last_of("/\\");
        if (slash != std::string::npos) materialFolder = fullPath.substr(0, slash + 1);
    }
    std::vector<objloader::ObjShape> shapes;
    std::vector<objloader::ObjMaterial> materials;
    const std::string text = FileUtils::getInstance()->getStringFromFile(fullPath);
    if (text.empty()) return false;
    const std::string err = objloader::loadObj(text, materialFolder, &shapes, &materials);
    if (!err.empty()) {
        log("Bundle3D: %s: %s", fullPath.c_str(), err.c_str());
        return false;
    }

    const size_t slash = fullPath.rfind('/');
    // Textures join the model's folder even when mtlBasePath sent the material lookup elsewhere.
    const std::string textureFolder = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    for (size_t i = 0; i < materials.size(); ++i) {
        RawMaterialData material;
        material.id = bundleObjDecimal(static_cast<int>(i));
        MaterialTextureData texture;
        if (!materials[i].diffuseTextureName.empty()) texture.filename = textureFolder + materials[i].diffuseTextureName;
        texture.usage = TextureUsage::DIFFUSE;
        texture.wrapS = kBundle3DObjClampToEdge;
        texture.wrapT = kBundle3DObjClampToEdge;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(material);
        // The position replaces the name from the file, so the models built below, which copy this
        // field, carry the same id as the material record.
        materials[i].name = material.id;
    }

    int partCounter = 0;
    for (const objloader::ObjShape& shape : shapes) {
        const size_t vertexCount = shape.positions.size() / 3;
        // Exactly 65536 vertices still pass, since the last index is then 65535. The test comes
        // before the allocations and leaves partCounter alone, so part ids stay consecutive.
        if (vertexCount > kBundle3DObjMaxVertices) {
            log("Bundle3D: %s: shape %s has %zu vertices, more than 16-bit indices reach; skipped", fullPath.c_str(),
                shape.name.c_str(), vertexCount);
            continue;
        }
        auto* mesh = new RawMeshData();
        const bool hasNormals = !shape.normals.empty();
        const bool hasTexcoords = !shape.texcoords.empty();
        // The fields are component count, GL type, attribute slot and bytes. Their order must
        // match the order in which the loop below appends floats; with all three the stride is 12
        // + 12 + 8 = 32 bytes, or 8 floats.
        if (!shape.positions.empty()) mesh->attributes.push_back(MeshVertexAttribute{3, kBundle3DObjGLFloat, 0, 12});
        if (hasNormals) mesh->attributes.push_back(MeshVertexAttribute{3, kBundle3DObjGLFloat, 6, 12});
        if (hasTexcoords) mesh->attributes.push_back(MeshVertexAttribute{2, kBundle3DObjGLFloat, 2, 8});
        for (size_t k = 0; k < vertexCount; ++k) {
            mesh->vertices.insert(mesh->vertices.end(), &shape.positions[3 * k], &shape.positions[3 * k] + 3);
            if (hasNormals) mesh->vertices.insert(mesh->vertices.end(), &shape.normals[3 * k], &shape.normals[3 * k] + 3);
            if (hasTexcoords) {
                mesh->vertices.insert(mesh->vertices.end(), &shape.texcoords[2 * k], &shape.texcoords[2 * k] + 2);
            }
        }
        // Faces grouped by material, ascending, so the faces without one come first.
        std::map<int, std::vector<uint16_t>> groups;
        // Stops at the shorter list: 3 material ids with 7 indices give two faces, as face 2 would
        // need index 8.
        for (size_t face = 0; face < shape.materialIds.size() && 3 * face + 2 < shape.indices.size(); ++face) {
            std::vector<uint16_t>& group = groups[shape.materialIds[face]];
            for (size_t c = 0; c < 3; ++c) group.push_back(static_cast<uint16_t>(shape.indices[3 * face + c]));
        }
        auto* node = new NodeData();
        node->id = shape.name;
        const int perVertex = mesh->getPerVertexSize();
        for (auto& group : groups) {
            // The box must be computed before the index list is moved away.
            mesh->partAabbs.push_back(computePartAabb(*mesh, perVertex, group.second));
            mesh->partIndices.push_back(std::move(group.second));
            // The counter runs on across shapes, which keeps part ids unique within the file: two
            // groups in the first shape take 0 and 1, and the next shape starts at 2.
            const std::string partId = bundleObjDecimal(partCounter++);
            mesh->partIds.push_back(partId);
            auto* model = new ModelData();
            model->meshPartId = partId;
            const int materialId = group.first;
            if (materialId >= 0 && static_cast<size_t>(materialId) < materials.size()) {
                model->materialId = materials[materialId].name;
            }
            node->models.push_back(model);
        }
        nodedatas.nodes.push_back(node);
        meshdatas.meshes.push_back(mesh);
    }
    return true;
}

// Gives the corners of the parts as one flat list of positions, in index order and without
// applying node transforms here. An .obj file is read straight into local records; other models go
// through a temporary Bundle3D. A failed load gives an empty list.
std::vector<Vec3> Bundle3D::getTrianglesList(const std::string& path) {
    std::vector<Vec3> triangles;
    if (path.length() <= 4) return triangles;
    RawMeshDatas meshes;
    const std::string ext = FileUtils::getInstance()->getFileExtension(path);
    if (ext == ".obj") {
        RawMaterialDatas materials;
        NodeDatas nodes;
        if (!loadObjModel(meshes, materials, nodes, path)) return triangles;
    } else {
        std::unique_ptr<Bundle3D> bundle(createBundle());
        if (!bundle || !bundle->load(path)) return triangles;
        bundle->loadMeshes(meshes);
    }
    for (const RawMeshData* mesh : meshes.meshes) {
        if (mesh == nullptr) continue;
        // Converts bytes to floats: a 32-byte vertex gives 8, so index 5 reads floats 40 to 42.
        // This relies on the position being the first attribute.
        const size_t stride = static_cast<size_t>(mesh->getPerVertexSize() / 4);
        for (const std::vector<uint16_t>& part : mesh->partIndices) {
            for (uint16_t index : part) {
                const size_t at = stride * index;
                // A corner past the vertices has no position to give.
                if (at + 3 > mesh->vertices.size()) continue;
                triangles.emplace_back(mesh->vertices[at], mesh->vertices[at + 1], mesh->vertices[at + 2]);
            }
        }
    }
    return triangles;
}

} // namespace tessera
