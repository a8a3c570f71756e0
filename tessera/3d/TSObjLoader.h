#pragma once
// The OBJ adapter: tinyobjloader parses an OBJ file and its MTL libraries (all text read
// through the file utilities, so search paths apply) into per-shape arrays in which
// positions, normals and texture coordinates share one index per vertex, as the model
// loading wants them.

#include <string>
#include <vector>

namespace tessera {
namespace objloader {

struct ObjMaterial {
    std::string name;
    std::string diffuseTextureName;
};

struct ObjShape {
    std::string name;
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3 per vertex, or empty
    std::vector<float> texcoords;  // 2 per vertex, or empty
    std::vector<unsigned int> indices;  // 3 per face
    std::vector<int> materialIds;       // per face; -1 for none
};

// Parses OBJ text; material libraries are read from `materialFolder` + the name. The
// result is an error text, empty on success. A library that cannot be read is an error.
std::string loadObj(const std::string& objText, const std::string& materialFolder, std::vector<ObjShape>* shapes,
                    std::vector<ObjMaterial>* materials);

} // namespace objloader
} // namespace tessera
