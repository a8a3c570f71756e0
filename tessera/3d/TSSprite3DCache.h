#pragma once
// Per model path, the records a model was built from, so further sprites of the model
// skip the file: they rebuild their nodes from the records, share the vertex data and
// clone the program states. Main thread only; nothing is evicted automatically.

#include <memory>
#include <string>
#include <unordered_map>

#include "tessera/3d/TSBundle3DData.h"
#include "tessera/3d/TSMeshVertexIndexData.h"
#include "tessera/core/TSVector.h"
#include "tessera/renderer/TSGLProgramState.h"

namespace tessera {

class Sprite3DCache {
public:
    struct Sprite3DData {
        Sprite3DData() = default;
        Sprite3DData(const Sprite3DData&) = delete;
        Sprite3DData& operator=(const Sprite3DData&) = delete;
        ~Sprite3DData();

        Vector<MeshVertexData*> meshVertexDatas;
        Vector<GLProgramState*> glProgramStates;  // one per mesh of the first sprite
        NodeDatas* nodedatas = nullptr;           // owned
        RawMaterialDatas* materialdatas = nullptr;  // owned
    };

    static Sprite3DCache* getInstance();
    static void destroyInstance();

    // False, storing nothing, when the key is present; else the cache owns the record.
    bool addSprite3DData(const std::string& key, Sprite3DData* spritedata);
    Sprite3DData* getSpriteData(const std::string& key) const;
    void removeSprite3DData(const std::string& key);
    void removeAllSprite3DData();

protected:
    Sprite3DCache();
    ~Sprite3DCache();

    std::unordered_map<std::string, Sprite3DData*> _spriteDatas;  // owned records
    static Sprite3DCache* s_cacheInstance;
};

} // namespace tessera
