/*
 * Reads material files into a cache that is searched by name. A folder walk hands each matching
 * file to loadMaterials, which compiles it and passes the nodes to the translate manager, and the
 * resulting materials are added back here.
 */
#include "tessera/particle3d/TSPUMaterial.h"

#include <ftw.h>

#include <new>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/particle3d/TSPUScriptCompiler.h"
#include "tessera/particle3d/TSPUTranslateManager.h"

namespace tessera {

PUMaterial* PUMaterial::create() { return autoreleased(new (std::nothrow) PUMaterial()); }

PUMaterialCache* PUMaterialCache::getInstance() {
    static PUMaterialCache instance;
    return &instance;
}

PUMaterialCache::~PUMaterialCache() { _materialMap.clear(); }

PUMaterial* PUMaterialCache::getMaterial(const std::string& name) {
    for (PUMaterial* material : _materialMap) {
        if (material->name == name) return material;
    }
    return nullptr;
}

void PUMaterialCache::addMaterial(PUMaterial* material) {
    // The first material added under a name wins, so the order in which files are loaded decides
    // between duplicates.
    if (material == nullptr || getMaterial(material->name) != nullptr) return;
    _materialMap.pushBack(material);
}

bool PUMaterialCache::loadMaterials(const std::string& file) {
    bool isFirstCompile = true;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(file, isFirstCompile);
    if (nodes == nullptr || nodes->empty()) return false;
    // A repeat compile still returns true, but its nodes are not turned into materials again.
    if (isFirstCompile) PUTranslateManager::getInstance()->translateMaterials(this, nodes);
    return true;
}

namespace {
// The walk's callback takes no context: the cache being filled, main thread only.
PUMaterialCache* s_puMaterialWalkCache = nullptr;

int puMaterialWalkEntry(const char* path, const struct stat* /*info*/, int flag, struct FTW* /*walk*/) {
    if (flag == FTW_F && FileUtils::getInstance()->getFileExtension(path) == ".material") {
        s_puMaterialWalkCache->loadMaterials(path);
    }
    // Zero tells nftw to go on, so a file that fails to load does not end the walk.
    return 0;
}
} // namespace

bool PUMaterialCache::loadMaterialsFromSearchPaths(const std::string& fileFolder) {
    // Saved and put back so that a walk started inside another one leaves the outer walk its own
    // cache.
    PUMaterialCache* outer = s_puMaterialWalkCache;
    s_puMaterialWalkCache = this;
    // Physical walk: a link to a folder elsewhere, or back up the tree, is not entered.
    nftw(fileFolder.c_str(), puMaterialWalkEntry, 500, FTW_PHYS);
    s_puMaterialWalkCache = outer;
    return false;
}

} // namespace tessera
