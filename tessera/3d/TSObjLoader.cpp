/*
 * Parses OBJ text with tinyobjloader and rebuilds each shape as flat vertex arrays with one index
 * list, as a GPU mesh needs. OBJ corners index positions, normals and texture coordinates
 * separately, so loadObj maps each combination to a single vertex. Material libraries named in the
 * text are read through ObjMaterialReader. The returned string is empty on success and otherwise
 * holds the error; both output lists are cleared first.
 */
#include "tessera/3d/TSObjLoader.h"

#include <map>
#include <sstream>
#include <tuple>

#include <tiny_obj_loader.h>

#include "tessera/platform/TSFileUtils.h"

namespace tessera {
namespace objloader {

namespace {

// Reads MTL text through the file utilities; a library that cannot be read fails the load.
class ObjMaterialReader : public tinyobj::MaterialReader {
public:
    explicit ObjMaterialReader(std::string folder) : _folder(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* materialMap, std::string* warn, std::string* err) override {
        // Joined as they stand, so the folder must end with its separator.
        const std::string path = _folder + name;
        const std::string text = FileUtils::getInstance()->getStringFromFile(path);
        if (text.empty()) {
            // This text is what fails the load, since loadObj returns on any non-empty err; an
            // empty library counts as unreadable too.
            if (err != nullptr) *err += "material library " + path + " cannot be read\n";
            return false;
        }
        std::istringstream stream(text);
        tinyobj::LoadMtl(materialMap, materials, &stream, warn, err);
        return true;
    }

private:
    std::string _folder;
};

}  // namespace

std::string loadObj(const std::string& objText, const std::string& materialFolder, std::vector<ObjShape>* shapes,
                    std::vector<ObjMaterial>* materials) {
    shapes->clear();
    materials->clear();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> objShapes;
    std::vector<tinyobj::material_t> objMaterials;
    std::string warn;
    std::string err;
    std::istringstream stream(objText);
    ObjMaterialReader reader(materialFolder);
    // The last argument asks for polygons to be split into triangles, so every three indices form
    // a face.
    const bool ok = tinyobj::LoadObj(&attrib, &objShapes, &objMaterials, &warn, &err, &stream, &reader, true);
    if (!ok && err.empty()) err = "the OBJ text cannot be parsed";
    if (!err.empty()) return err;

    for (const tinyobj::material_t& m : objMaterials) materials->push_back(ObjMaterial{m.name, m.diffuse_texname});

    const size_t positionCount = attrib.vertices.size() / 3;
    const size_t normalCount = attrib.normals.size() / 3;
    const size_t texcoordCount = attrib.texcoords.size() / 2;
    for (const tinyobj::shape_t& s : objShapes) {
        ObjShape shape;
        shape.name = s.name;
        // Each distinct (position, normal, texture coordinate) triple becomes one vertex.
        std::map<std::tuple<int, int, int>, unsigned int> vertexOf;
        bool hasNormals = !s.mesh.indices.empty();
        bool hasTexcoords = !s.mesh.indices.empty();
        for (const tinyobj::index_t& i : s.mesh.indices) {
            // One corner without a valid normal drops the normals of the whole shape, which keeps
            // the array parallel to the positions; texture coordinates follow the same rule.
            hasNormals = hasNormals && i.normal_index >= 0 && static_cast<size_t>(i.normal_index) < normalCount;
            hasTexcoords =
                hasTexcoords && i.texcoord_index >= 0 && static_cast<size_t>(i.texcoord_index) < texcoordCount;
        }
        bool valid = true;
        for (const tinyobj::index_t& i : s.mesh.indices) {
            if (i.vertex_index < 0 || static_cast<size_t>(i.vertex_index) >= positionCount) {
                valid = false;
                break;
            }
            // A dropped attribute enters the key as -1, so corners that differ only in it share a
            // vertex.
            const auto key = std::make_tuple(i.vertex_index, hasNormals ? i.normal_index : -1,
                                             hasTexcoords ? i.texcoord_index : -1);
            auto found = vertexOf.find(key);
            if (found == vertexOf.end()) {
                // The map's size before the insert is the next free index: corners A, B, C, A, C,
                // D give 0, 1, 2, 0, 2, 3 and four vertices.
                const auto index = static_cast<unsigned int>(vertexOf.size());
                found = vertexOf.emplace(key, index).first;
                for (int c = 0; c < 3; ++c) shape.positions.push_back(attrib.vertices[3 * i.vertex_index + c]);
                if (hasNormals) {
                    for (int c = 0; c < 3; ++c) shape.normals.push_back(attrib.normals[3 * i.normal_index + c]);
                }
                if (hasTexcoords) {
                    for (int c = 0; c < 2; ++c) shape.texcoords.push_back(attrib.texcoords[2 * i.texcoord_index + c]);
                }
            }
            shape.indices.push_back(found->second);
        }
        // Shapes finished before this one stay in the list, so callers must go by the returned
        // string.
        if (!valid) return "shape " + s.name + " names a vertex the file lacks";
        shape.materialIds = s.mesh.material_ids;
        shapes->push_back(std::move(shape));
    }
    return std::string();
}

} // namespace objloader
} // namespace tessera
