/*
 * Batches textured quads that share one texture, so that a whole run is drawn with a single
 * glDrawElements call. The quads live in a CPU array with a parallel index array, and edits work
 * on that array alone. Operations such as inserting or removing a quad also set a dirty flag, and
 * the next draw with something to show uploads the quads in use before drawing. Initialisation
 * must come before drawing, because it creates the GL buffers and settles whether a vertex array
 * object records the vertex layout. Resizing reallocates both arrays and gives the same GL buffers
 * new storage.
 */
#include "tessera/renderer/TSTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);

// True when quads [index, index + amount) lie within [0, limit); written so that no sum overflows.
bool runWithin(ssize_t index, ssize_t amount, ssize_t limit) {
    // With a limit of 10, index 8 and amount 2 pass because 2 <= 10 - 8, while amount 3 fails. An
    // empty run at index 10 passes too.
    return index >= 0 && amount >= 0 && index <= limit && amount <= limit - index;
}

// Scripts reach every edit: a run outside the atlas is refused, not written.
void refused(const char* operation, ssize_t index, ssize_t amount, ssize_t limit) {
    log("TextureAtlas: %s(%ld, %ld) is outside the atlas (%ld quads); nothing done", operation,
        static_cast<long>(index), static_cast<long>(amount), static_cast<long>(limit));
}

// A capacity whose arrays the sizes can express: the quads' bytes must not wrap.
bool capacityUsable(ssize_t capacity) {
    // Checking the quads covers the indices as well, since 12 bytes of indices per quad are fewer
    // than the bytes of its four vertices.
    if (capacity >= 0 && static_cast<size_t>(capacity) <= SIZE_MAX / kQuadBytes) return true;
    log("TextureAtlas: a capacity of %ld quads is refused", static_cast<long>(capacity));
    return false;
}

// The offsets are relative to whatever buffer is bound to GL_ARRAY_BUFFER, so the quad buffer must
// be bound before this call. The stride is one vertex, not one quad.
void setVertexLayout() {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

} // namespace

// Returns null when the capacity is refused or memory runs out. The result is autoreleased, so a
// caller that keeps it must retain it.
TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    TextureAtlas* atlas = new TextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

TextureAtlas::TextureAtlas()
    : _indices(nullptr),
      _VAOname(0),
      _buffersVBO{0, 0},
      _dirty(false),
      _totalQuads(0),
      _capacity(0),
      _texture(nullptr),
      _quads(nullptr) {}

// Works for an atlas that was never initialised too: freeing null does nothing, and zero GL names
// skip the delete calls.
TextureAtlas::~TextureAtlas() {
    std::free(_quads);
    std::free(_indices);
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    if (_VAOname != 0 && Renderer::getGLFunctions().deleteVertexArrays != nullptr) {
        Renderer::getGLFunctions().deleteVertexArrays(1, &_VAOname);
        GL::bindVAO(0);
    }
    TS_SAFE_RELEASE(_texture);
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

// VAOs need the configuration's word and the entry points to make and bind them.
bool TextureAtlas::usesVAO() const {
    return Renderer::supportsVAO();
}

// Expects a freshly constructed atlas, since it overwrites the texture, arrays and buffer names.
// The arrays and indices must be ready before the buffer setup, which uploads them. On failure the
// texture reference is given back and false is returned.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!capacityUsable(capacity)) return false;
    _totalQuads = 0;
    _capacity = capacity;
    _texture = texture;
    TS_SAFE_RETAIN(_texture);

    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(static_cast<size_t>(_capacity) * kQuadBytes));
    _indices = static_cast<GLushort*>(std::malloc(static_cast<size_t>(_capacity) * kIndexBytesPerQuad));
    // malloc may return null for zero bytes, so a null array counts as a failure only when the
    // capacity is above zero.
    if ((_quads == nullptr || _indices == nullptr) && _capacity > 0) {
        log("TextureAtlas: not enough memory for %ld quads\n", static_cast<long>(_capacity));
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        TS_SAFE_RELEASE_NULL(_texture);
        return false;
    }
    if (_quads != nullptr) std::memset(static_cast<void*>(_quads), 0, static_cast<size_t>(_capacity) * kQuadBytes);
    if (_indices != nullptr) std::memset(_indices, 0, static_cast<size_t>(_capacity) * kIndexBytesPerQuad);

    setupIndices();
    if (usesVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    _dirty = true;
    return true;
}

// Fills the index array for the full capacity. The pattern depends only on a quad's position in
// the array, so moving or editing quads never requires new indices.
void TextureAtlas::setupIndices() {
    if (_capacity == 0) return;
    for (ssize_t i = 0; i < _capacity; ++i) {
        const GLushort base = static_cast<GLushort>(i * 4);
        GLushort* index = _indices + i * 6;
        // Two triangles share the edge between vertices 1 and 2. The second one runs along it
        // backwards, which gives both the same winding. Quad 2 has base 8 and gets 8, 9, 10, 11,
        // 10, 9.
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
}

void TextureAtlas::setupVBOandVAO() {
    Renderer::getGLFunctions().genVertexArrays(1, &_VAOname);
    // From here until the unbind, the VAO records the enabled attributes, their pointers and the
    // element buffer, so a later draw only has to bind it.
    GL::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexLayout();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, _capacity * kIndexBytesPerQuad, _indices, GL_STATIC_DRAW);

    // The VAO must go before the element binding, which belongs to it.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

// Gives both buffers storage for the current capacity and uploads the arrays. The buffer names
// stay the same, so a VAO that refers to them remains valid after a resize.
void TextureAtlas::mapBuffers() {
    // Element buffer bindings are stored in the bound VAO. Without this, the final unbind below
    // would strip the indices from whichever VAO was active.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, _capacity * kIndexBytesPerQuad, _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setTexture(Texture2D* texture) {
    // Retaining first keeps the texture alive when the same one is set again and the atlas holds
    // its last reference.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
}

// Marks the atlas dirty because the caller may write through the pointer. Writes made after a
// later draw need another call to be noticed, and a resize can move the array and leave the
// pointer dangling.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

void TextureAtlas::updateQuad(V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || !(index >= 0 && index < _capacity)) {
        refused("updateQuad", index, 1, _capacity);
        return;
    }
    // Writing past the end extends the count. With 3 quads in use, updating index 7 makes it 8,
    // and quads 3 to 6 are drawn with whatever the array holds there.
    if (index + 1 > _totalQuads) _totalQuads = index + 1;
    _quads[index] = *quad;
    _dirty = true;
}

// An index equal to the total appends. A full atlas refuses the quad rather than growing, so the
// caller has to resize first.
void TextureAtlas::insertQuad(V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || !(index >= 0 && index <= _totalQuads && _totalQuads < _capacity)) {
        refused("insertQuad", index, 1, _totalQuads);
        return;
    }
    const ssize_t remaining = _totalQuads - index;
    ++_totalQuads;
    // memmove is needed because the ranges overlap. Inserting at 2 among 5 quads shifts quads 2 to
    // 4 up to 3 to 5.
    if (remaining > 0) std::memmove(&_quads[index + 1], &_quads[index], remaining * kQuadBytes);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (!(index >= 0 && index < _totalQuads)) {
        refused("removeQuadAtIndex", index, 1, _totalQuads);
        return;
    }
    const ssize_t remaining = _totalQuads - 1 - index;
    // Closes the gap and keeps the drawing order: removing index 1 of 5 moves quads 2 to 4 down to
    // 1 to 3.
    if (remaining > 0) std::memmove(&_quads[index], &_quads[index + 1], remaining * kQuadBytes);
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
    if (!runWithin(index, amount, _totalQuads)) {
        refused("removeQuadsAtIndex", index, amount, _totalQuads);
        return;
    }
    const ssize_t oldTotal = _totalQuads;
    _totalQuads -= amount;
    // A run that reaches the end needs no move. Otherwise the tail slides down: removing 3 quads
    // at index 2 of 10 moves the five from index 5 to index 2.
    if (index + amount != oldTotal) {
        std::memmove(&_quads[index], &_quads[index + amount], (oldTotal - index - amount) * kQuadBytes);
    }
    _dirty = true;
}

// Only the count is reset; the arrays and the capacity stay for reuse.
void TextureAtlas::removeAllQuads() { _totalQuads = 0; }

// Shrinking drops the quads beyond the new capacity, and growing adds zeroed ones. If memory runs
// out, the atlas ends up empty with capacity 0, so its former quads are lost and later edits are
// refused.
bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (newCapacity == _capacity) return true;
    if (!capacityUsable(newCapacity)) return false;
    const ssize_t oldCapacity = _capacity;
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    const size_t quadBytes = static_cast<size_t>(_capacity) * kQuadBytes;
    const size_t indexBytes = static_cast<size_t>(_capacity) * kIndexBytesPerQuad;
    V3F_C4B_T2F_Quad* newQuads;
    GLushort* newIndices;
    if (_quads == nullptr) {
        newQuads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(1, quadBytes == 0 ? 1 : quadBytes));
    } else {
        // A request for zero bytes could free the block and return null, which would look like a
        // failure, so at least one byte is asked for.
        newQuads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, quadBytes == 0 ? 1 : quadBytes));
        if (newQuads != nullptr && _capacity > oldCapacity) {
            std::memset(static_cast<void*>(newQuads + oldCapacity), 0, (_capacity - oldCapacity) * kQuadBytes);
        }
    }
    // No quads, no use growing the indices: a failure touches no more memory than needed.
    if (newQuads == nullptr) {
        newIndices = nullptr;
    } else if (_indices == nullptr) {
        newIndices = static_cast<GLushort*>(std::calloc(1, indexBytes == 0 ? 1 : indexBytes));
    } else {
        newIndices = static_cast<GLushort*>(std::realloc(_indices, indexBytes == 0 ? 1 : indexBytes));
        if (newIndices != nullptr && _capacity > oldCapacity) {
            std::memset(newIndices + oldCapacity * 6, 0, (_capacity - oldCapacity) * kIndexBytesPerQuad);
        }
    }

    // A failed realloc leaves the old block alive: it is still ours to free.
    if (newQuads == nullptr || newIndices == nullptr) {
        log("TextureAtlas: not enough memory to resize to %ld quads\n", static_cast<long>(newCapacity));
        // A successful realloc has already invalidated the old pointer, so the new one must be
        // freed in that case. Each array is decided separately because one may have succeeded and
        // the other failed.
        std::free(newQuads != nullptr ? newQuads : _quads);
        std::free(newIndices != nullptr ? newIndices : _indices);
        _quads = nullptr;
        _indices = nullptr;
        _totalQuads = 0;
        _capacity = 0;
        return false;
    }
    _quads = newQuads;
    _indices = newIndices;

    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

// Changes only the count, and a negative amount lowers it. With capacity 10 and 6 quads in use,
// amounts from -6 to 4 are accepted.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    if (amount > _capacity - _totalQuads || amount < -_totalQuads) {
        refused("increaseTotalQuadsWith", _totalQuads, amount, _capacity);
        return;
    }
    _totalQuads += amount;
}

// Moves a run to a new place and shifts the quads in between to fill the space it left. Both
// ranges are checked against the capacity, not the number of quads in use.
void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex) {
    if (!runWithin(oldIndex, amount, _capacity) || !runWithin(newIndex, amount, _capacity)) {
        refused("moveQuadsFromIndex", oldIndex, amount, _capacity);
        return;
    }
    if (oldIndex == newIndex || amount == 0) return;
    const size_t runBytes = static_cast<size_t>(amount) * kQuadBytes;
    V3F_C4B_T2F_Quad* tmp = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(runBytes));
    if (tmp == nullptr) {
        log("TextureAtlas: not enough memory to move %ld quads\n", static_cast<long>(amount));
        return;
    }
    std::memcpy(tmp, &_quads[oldIndex], runBytes);
    // Moving 2 quads from 5 to 1 shifts quads 1 to 4 up to 3 to 6, then the saved pair goes into 1
    // and 2. The other branch mirrors this by shifting the quads in between down.
    if (newIndex < oldIndex) {
        std::memmove(&_quads[newIndex + amount], &_quads[newIndex], (oldIndex - newIndex) * kQuadBytes);
    } else {
        std::memmove(&_quads[oldIndex], &_quads[oldIndex + amount], (newIndex - oldIndex) * kQuadBytes);
    }
    std::memcpy(&_quads[newIndex], tmp, runBytes);
    std::free(tmp);
    _dirty = true;
}

// Shifts everything from index to the end of the used quads, leaving the count unchanged. With 6
// quads, moving index 2 to 5 puts quads 2 to 5 at 5 to 8, which needs a capacity of at least 9.
void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex) {
    const ssize_t amount = _totalQuads - index;
    if (!(index >= 0 && index <= _totalQuads) || !runWithin(newIndex, amount, _capacity)) {
        refused("moveQuadsFromIndex", index, amount, _totalQuads);
        return;
    }
    if (amount > 0) std::memmove(&_quads[newIndex], &_quads[index], amount * kQuadBytes);
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount) {
    if (!runWithin(index, amount, _capacity)) {
        refused("fillWithEmptyQuadsFromIndex", index, amount, _capacity);
        return;
    }
    // Zeroed quads have all corners at one point, so their triangles have no area and draw
    // nothing.
    if (amount > 0) std::memset(static_cast<void*>(&_quads[index]), 0, amount * kQuadBytes);
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads == 0) return;
    if (!runWithin(start, numberOfQuads, _capacity)) {
        refused("drawNumberOfQuads", start, numberOfQuads, _capacity);
        return;
    }
    // Made by the constructor alone: no buffers to draw from.
    if (_buffersVBO[0] == 0) return;
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    // With an element buffer bound, this argument is a byte offset rather than an address.
    // Starting at quad 3 gives 3 * 12 = 36.
    const GLvoid* firstIndex = reinterpret_cast<const GLvoid*>(start * kIndexBytesPerQuad);
    const GLsizei indexCount = static_cast<GLsizei>(numberOfQuads * 6);
    if (_VAOname != 0) {
        if (_dirty) {
            const RendererGLFunctions& ext = Renderer::getGLFunctions();
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // Orphaning first: the draw never waits for the previous frame's use of the buffer.
            glBufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, nullptr, GL_DYNAMIC_DRAW);
            void* target = ext.mapBuffer != nullptr ? ext.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
            if (target != nullptr) {
                std::memcpy(target, _quads, _totalQuads * kQuadBytes);
                ext.unmapBuffer(GL_ARRAY_BUFFER);
            } else {
                // Fallback when mapping is unavailable or fails; it copies the same bytes into the
                // new storage.
                glBufferSubData(GL_ARRAY_BUFFER, 0, _totalQuads * kQuadBytes, _quads);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, _totalQuads * kQuadBytes, _quads);
            _dirty = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // Without a VAO nothing remembers the layout, so it is set again for each draw while the
        // quad buffer is still bound.
        setVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (Renderer* renderer = EngineServices::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts the six indices of each quad, not its four stored vertices.
        renderer->addDrawnVertices(numberOfQuads * 6);
    }
}

} // namespace tessera
