/*
 * Collects triangles that share a texture into two fixed arrays and sends them to OpenGL in one
 * call. Adding copies an attachment behind what is queued and draws the queue first when the
 * texture changes or space runs out. The caller must flush before changing blend state, and once
 * more at the end, or queued triangles are drawn with the wrong state or left waiting.
 */
#include "tessera/editor-support/spine/TSPolygonBatch.h"

#include <cstddef>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"

namespace spine {

PolygonBatch* PolygonBatch::create(int capacity) {
    PolygonBatch* batch = new (std::nothrow) PolygonBatch();
    if (batch != nullptr && batch->initWithCapacity(capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

bool PolygonBatch::initWithCapacity(int capacity) {
    // Indices are 16 bits wide: with 65536 vertices the highest index is 65535, the largest that
    // fits.
    if (capacity <= 0 || capacity > 65536) return false;
    _capacity = capacity;
    _vertices = static_cast<Vertex*>(TS_SKELETAL_MALLOC(sizeof(Vertex) * size_t(capacity)));
    _triangles = static_cast<uint16_t*>(TS_SKELETAL_MALLOC(sizeof(uint16_t) * size_t(capacity) * 3));
    // If one allocation fails, the other is freed by the destructor when create deletes the batch.
    return _vertices != nullptr && _triangles != nullptr;
}

PolygonBatch::~PolygonBatch() {
    tessera::skeletal::runtimeFree(_vertices);
    tessera::skeletal::runtimeFree(_triangles);
}

bool PolygonBatch::add(const tessera::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                       const uint16_t* triangles, int trianglesCount, const tessera::Color4B& color) {
    // The count is of floats, two per vertex: 8 coordinates make 4 vertices.
    const int count = verticesCount / 2;
    if (count > _capacity || trianglesCount > _capacity * 3) {
        // Once per batch: the same attachment comes back every frame.
        if (_refusedLogged) return false;
        _refusedLogged = true;
        tessera::log("spine: an attachment of %d vertices and %d indices exceeds the batch (%d vertices); skipped",
              count, trianglesCount, _capacity);
        return false;
    }
    // Either array can fill first, so both are tested. The flush must come before the texture is
    // replaced, since it binds the old one for the triangles already queued.
    if (texture != _texture || _verticesCount + count > _capacity || _trianglesCount + trianglesCount > _capacity * 3) {
        flush();
        _texture = texture;
    }
    for (int i = 0; i < trianglesCount; ++i) {
        // Indices are relative to their own attachment and are shifted past the queued vertices:
        // with 4 queued, 0, 1, 2, 2, 3, 0 becomes 4, 5, 6, 6, 7, 4. The vertex count must
        // therefore still hold its old value here.
        _triangles[_trianglesCount + i] = static_cast<uint16_t>(triangles[i] + _verticesCount);
    }
    _trianglesCount += trianglesCount;
    for (int i = 0; i < count; ++i) {
        Vertex& v = _vertices[_verticesCount + i];
        v.x = vertices[i * 2];
        v.y = vertices[i * 2 + 1];
        v.r = color.r;
        v.g = color.g;
        v.b = color.b;
        v.a = color.a;
        v.u = uvs[i * 2];
        v.v = uvs[i * 2 + 1];
    }
    _verticesCount += count;
    return true;
}

void PolygonBatch::flush() {
    if (_verticesCount == 0) return;
    tessera::GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);
    // Attribute pointers are recorded in the bound vertex array object; binding 0 keeps these
    // client pointers out of another object's state.
    if (tessera::Renderer::supportsVAO()) tessera::GL::bindVAO(0);
    // Client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    tessera::GL::enableVertexAttribs(tessera::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const char* base = reinterpret_cast<const char*>(_vertices);
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, x));
    // Normalised, so bytes 0 to 255 reach the shader as 0.0 to 1.0.
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          base + offsetof(Vertex, r));
    glVertexAttribPointer(tessera::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, u));
    glDrawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles);
    tessera::Renderer* renderer = tessera::EngineServices::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_verticesCount);
    // The draw call has already read the client arrays, so they can be refilled from the start.
    // The texture stays set, letting the next attachment with it continue without a flush.
    _verticesCount = 0;
    _trianglesCount = 0;
}

} // namespace spine
