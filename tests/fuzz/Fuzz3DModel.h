#pragma once
// Shared by the model fuzz targets: the input written to a file in memory-backed storage,
// since the model readers take paths, and every loading operation run over it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tessera/3d/TSBundle3D.h"

namespace tessera {
namespace fuzz {

// A folder of this process for the target's files, made once.
inline const std::string& modelScratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/dev/shm/tessera-fuzz-model-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) {
            char fallback[] = "/tmp/tessera-fuzz-model-XXXXXX";
            made = mkdtemp(fallback);
            return std::string(made != nullptr ? made : "/tmp");
        }
        return std::string(made);
    }();
    return folder;
}

inline std::string writeModelInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = modelScratchFolder() + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Loads the file and reads everything a sprite and an animation would.
inline void readWholeModel(const std::string& path) {
    Bundle3D* bundle = Bundle3D::createBundle();
    if (bundle != nullptr && bundle->load(path)) {
        RawMeshDatas meshes;
        RawMaterialDatas materials;
        NodeDatas nodes;
        RawSkinData skin;
        RawAnimationData animation;
        bundle->loadMeshes(meshes);
        bundle->loadMaterials(materials);
        bundle->loadNodes(nodes);
        bundle->loadSkinData("", &skin);
        bundle->loadAnimationData("", &animation);
        bundle->loadAnimationData("walk", &animation);
    }
    Bundle3D::destroyBundle(bundle);
    Bundle3D::getTrianglesList(path);
}

} // namespace fuzz
} // namespace tessera
