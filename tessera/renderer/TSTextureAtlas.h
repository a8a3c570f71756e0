#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class Texture2D;

// A growable array of quads sharing one texture, with the GL buffers to draw any run of
// them in one indexed call. The owner decides the capacity; nothing grows by itself.
// An edit or a draw outside the quads in use (or the capacity) is refused with a log line.
// GL thread only.
class TextureAtlas : public Ref {
public:
    // Null on failure; the atlas retains the texture.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas();
    ~TextureAtlas() override;
    virtual std::string getDescription() const;

    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    void updateQuad(V3F_C4B_T2F_Quad* quad, ssize_t index);
    void insertQuad(V3F_C4B_T2F_Quad* quad, ssize_t index);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads();
    // Total quads are cut to the new capacity; false (and an empty atlas) when out of memory.
    bool resizeCapacity(ssize_t capacity);
    // These three leave the dirty flag alone: the caller marks the atlas dirty.
    void increaseTotalQuadsWith(ssize_t amount);
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);

    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // Marks the atlas dirty: the caller may write the quads.
    V3F_C4B_T2F_Quad* getQuads();
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

private:
    void setupIndices();
    void mapBuffers();
    void setupVBOandVAO();
    void setupVBO();
    bool usesVAO() const;

    GLushort* _indices;  // malloc'ed, 6 per quad of capacity
    GLuint _VAOname;
    GLuint _buffersVBO[2];  // [0] vertices, [1] indices
    bool _dirty;
    ssize_t _totalQuads;
    ssize_t _capacity;
    Texture2D* _texture;       // retained
    V3F_C4B_T2F_Quad* _quads;  // malloc'ed, capacity long
};

} // namespace tessera
