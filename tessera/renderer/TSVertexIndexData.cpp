/*
 * Keeps one vertex buffer per attribute location and points GL's attribute arrays at them.
 * setStream() fills the map and holds a reference to each buffer, and use() has to run before the
 * draw call that reads the arrays. The last buffer stays bound afterwards.
 */
#include "tessera/renderer/TSVertexIndexData.h"

#include <new>

#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSVertexIndexBuffer.h"

namespace tessera {

VertexData* VertexData::create() {
    VertexData* result = new (std::nothrow) VertexData();
    if (result) result->autorelease();
    return result;
}

VertexData::VertexData() {}

VertexData::~VertexData() {
    for (auto& entry : _vertexStreams) entry.second._buffer->release();
    _vertexStreams.clear();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
    if (buffer == nullptr) return false;
    // Retained before the old buffer is released, so setting the same buffer again cannot destroy
    // it.
    buffer->retain();
    auto it = _vertexStreams.find(stream._semantic);
    if (it == _vertexStreams.end()) {
        _vertexStreams[stream._semantic] = BufferAttribute{buffer, stream};
    } else {
        it->second._buffer->release();
        it->second._buffer = buffer;
        it->second._stream = stream;
    }
    return true;
}

void VertexData::use() {
    uint32_t flags = 0;
    // Semantics 0, 1 and 2 give 1 + 2 + 4 = 7; a semantic must lie in 0 to 31 to fit the mask.
    for (const auto& entry : _vertexStreams) flags |= 1u << entry.first;
    GL::enableVertexAttribs(flags);
    const VertexBuffer* lastBuffer = nullptr;
    for (const auto& entry : _vertexStreams) {
        const BufferAttribute& attribute = entry.second;
        // glVertexAttribPointer records the buffer bound at that moment, so neighbouring streams
        // in one interleaved buffer need a single bind.
        if (attribute._buffer != lastBuffer) {
            TS_GL(glBindBuffer(GL_ARRAY_BUFFER, attribute._buffer->getVBO()));
            lastBuffer = attribute._buffer;
        }
        const VertexStreamAttribute& stream = attribute._stream;
        TS_GL(glVertexAttribPointer(GLuint(stream._semantic), stream._size, stream._type,
                                    stream._normalize ? GL_TRUE : GL_FALSE, attribute._buffer->getSizePerVertex(),
                                    reinterpret_cast<GLvoid*>(static_cast<intptr_t>(stream._offset))));
    }
}

} // namespace tessera
