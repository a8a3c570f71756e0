/*
 * Keeps one heap-allocated record per key in a lazily created singleton and deletes the records on
 * removal or when the cache is destroyed. Lookups hand out the stored pointer itself, so it is
 * valid only until its entry is removed.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/3d/TSSprite3DCache.h"

#include <new>

namespace tessera {

Sprite3DCache* Sprite3DCache::s_cacheInstance = nullptr;

Sprite3DCache::Sprite3DData::~Sprite3DData() {
    delete nodedatas;
    delete materialdatas;
    meshVertexDatas.clear();
    glProgramStates.clear();
}

Sprite3DCache::Sprite3DCache() { _spriteDatas.max_load_factor(1.0f); }

Sprite3DCache::~Sprite3DCache() {
    removeAllSprite3DData();
    ScriptEngineManager::removePlainObject(this);
}

Sprite3DCache* Sprite3DCache::getInstance() {
    if (s_cacheInstance == nullptr) s_cacheInstance = new (std::nothrow) Sprite3DCache();
    return s_cacheInstance;
}

void Sprite3DCache::destroyInstance() {
    if (s_cacheInstance == nullptr) return;
    delete s_cacheInstance;
    s_cacheInstance = nullptr;
}

bool Sprite3DCache::addSprite3DData(const std::string& key, Sprite3DData* spritedata) {
    // A present key is left untouched rather than replaced, and on false the caller still owns the
    // record it passed.
    if (_spriteDatas.count(key) != 0) return false;
    _spriteDatas[key] = spritedata;
    return true;
}

Sprite3DCache::Sprite3DData* Sprite3DCache::getSpriteData(const std::string& key) const {
    auto it = _spriteDatas.find(key);
    return it != _spriteDatas.end() ? it->second : nullptr;
}

void Sprite3DCache::removeSprite3DData(const std::string& key) {
    auto it = _spriteDatas.find(key);
    if (it == _spriteDatas.end()) return;
    delete it->second;
    _spriteDatas.erase(it);
}

void Sprite3DCache::removeAllSprite3DData() {
    // The map holds plain pointers, so clearing it alone would leak the records.
    for (auto& entry : _spriteDatas) delete entry.second;
    _spriteDatas.clear();
}

} // namespace tessera
