/*
 * Holds vertex data, optional indices and a range, and issues the matching GL draw call. The count
 * starts at 0, so nothing shows until setCount has been called. Program, texture and blending are
 * not touched by draw and must already be set.
 */
#include "tessera/renderer/TSPrimitive.h"

#include <new>

#include "tessera/renderer/TSVertexIndexBuffer.h"
#include "tessera/renderer/TSVertexIndexData.h"

namespace tessera {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type) {
    Primitive* result = new (std::nothrow) Primitive();
    if (result && result->init(verts, indices, type)) {
        result->autorelease();
        return result;
    }
    delete result;
    return nullptr;
}

Primitive::Primitive() : _verts(nullptr), _indices(nullptr), _start(0), _count(0), _type(GL_POINTS) {}

Primitive::~Primitive() {
    TS_SAFE_RELEASE(_verts);
    TS_SAFE_RELEASE(_indices);
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type) {
    // Checked before anything changes, so a failed call on a live object keeps its old data.
    if (verts == nullptr) return false;
    if (verts != _verts) {
        verts->retain();
        TS_SAFE_RELEASE(_verts);
        _verts = verts;
    }
    if (indices != _indices) {
        if (indices != nullptr) indices->retain();
        TS_SAFE_RELEASE(_indices);
        _indices = indices;
    }
    _type = type;
    return true;
}

void Primitive::draw() {
    if (_verts == nullptr) return;
    _verts->use();
    if (_indices != nullptr) {
        const GLenum type =
            _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_UINT_32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO()));
        // glDrawElements wants a byte offset: start 6 with 2-byte indices gives 12, with 4-byte
        // ones 24. glDrawArrays below takes the start as a vertex number.
        const intptr_t offset = static_cast<intptr_t>(_start) * _indices->getSizePerIndex();
        TS_GL(glDrawElements(GLenum(_type), _count, type, reinterpret_cast<GLvoid*>(offset)));
    } else {
        TS_GL(glDrawArrays(GLenum(_type), _start, _count));
    }
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

} // namespace tessera
