// libFuzzer entry: an OBJ model and its material library from one input, split at the
// first line "#mtl"; the OBJ names the library "input.mtl" when it wants it.
#include <cstring>

#include "Fuzz3DModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n#mtl\n");
    const std::string obj = input.substr(0, split);
    const std::string mtl = split == std::string::npos ? std::string() : input.substr(split + 6);
    fuzz::writeModelInput("input.mtl", reinterpret_cast<const uint8_t*>(mtl.data()), mtl.size());
    const std::string path = fuzz::writeModelInput("input.obj", reinterpret_cast<const uint8_t*>(obj.data()), obj.size());
    RawMeshDatas meshes;
    RawMaterialDatas materials;
    NodeDatas nodes;
    Bundle3D::loadObjModel(meshes, materials, nodes, path);
    Bundle3D::getTrianglesList(path);
    return 0;
}
