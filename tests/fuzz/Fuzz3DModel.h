#pragma once
// Shared by the model fuzz targets: the input written to a file in memory-backed storage,
// since the model readers take paths, and every loading operation run over it. A file that
// cannot be written stops the run (see FuzzSetUp.h).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSetUp.h"
#include "tessera/3d/TSBundle3D.h"

namespace tessera {
namespace fuzz {

// A folder of this process for the target's files, made once.
inline const std::string& modelScratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/dev/shm/tessera-fuzz-model-XXXXXX";
        if (mkdtemp(pattern) != nullptr) return std::string(pattern);
        char fallback[] = "/tmp/tessera-fuzz-model-XXXXXX";
        if (mkdtemp(fallback) == nullptr) fuzzSetUpFailedErrno("scratch folder in /dev/shm or /tmp");
        return std::string(fallback);
    }();
    return folder;
}

inline std::string writeModelInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = modelScratchFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        fuzzSetUpFailedErrno("writing the input to " + path);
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
