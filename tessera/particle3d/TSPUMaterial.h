#pragma once
// Materials of the particle scripts, read from ".material" files, and the process-wide
// cache that keeps them by name.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec4.h"

namespace tessera {

class PUMaterial : public Ref {
public:
    static PUMaterial* create();
    PUMaterial() = default;
    ~PUMaterial() override = default;

    std::string fileName;
    std::string name;  // the cache's key
    bool isEnabledLight = true;
    Vec4 ambientColor{1.f, 1.f, 1.f, 1.f};
    Vec4 diffuseColor{1.f, 1.f, 1.f, 1.f};
    Vec4 specularColor{0.f, 0.f, 0.f, 0.f};
    Vec4 emissiveColor{0.f, 0.f, 0.f, 0.f};
    float shininess = 0.f;
    BlendFunc blendFunc{1, 0};  // one, zero
    bool depthTest = true;
    bool depthWrite = true;
    std::string textureFile;
    uint32_t wrapMode = 0x812F;  // GL_CLAMP_TO_EDGE
};

class PUMaterialCache {
public:
    static PUMaterialCache* getInstance();
    ~PUMaterialCache();

    // The first material of that exact name, or null. The cache keeps it.
    PUMaterial* getMaterial(const std::string& name);
    // A name already held keeps its material: the new one is neither kept nor retained.
    void addMaterial(PUMaterial* material);
    // Compiles one file; translates it only the first time that path is compiled.
    // False when the file cannot be read or gives no nodes.
    bool loadMaterials(const std::string& file);
    // Loads every ".material" file (extension in any case) below the folder. Symbolic
    // links are not followed. Always false; callers ignore it.
    bool loadMaterialsFromSearchPaths(const std::string& fileFolder);
    const Vector<PUMaterial*>& getMaterials() const { return _materialMap; }

private:
    PUMaterialCache() = default;

    Vector<PUMaterial*> _materialMap;
};

} // namespace tessera
