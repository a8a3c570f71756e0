/*
 * Wraps GL vertex and index buffers whose size is fixed when they are made and whose content
 * arrives later through range updates. In both classes create() allocates the object, init()
 * checks the counts and reserves GL storage, and the update method clamps the range before
 * uploading it. A switch per class, read in init(), decides whether a client-side copy is kept
 * beside the GL one. Each bind is followed by a bind of 0, so a buffer the caller had bound to
 * that target does not stay bound.
 */
#include "tessera/renderer/TSVertexIndexBuffer.h"

#include <cstring>
#include <new>

namespace tessera {

namespace {

// Cuts [begin, begin + count) to [0, number); false when nothing is left.
bool clampRange(int number, int* count, int* begin) {
    // Only the start moves: begin -3 with count 5 writes elements 0 to 4, taken from the start of
    // the source data.
    if (*begin < 0) *begin = 0;
    if (*begin >= number) return false;
    // Comparing with the room left avoids the overflow that begin + count could reach. With number
    // 10, begin 8 and count 5, the count becomes 2.
    if (*count > number - *begin) *count = number - *begin;
    return *count > 0;
}

void deleteBuffer(GLuint* vbo) {
    // The name is still 0 when init() refused its arguments, and then there is nothing to delete.
    if (*vbo != 0 && glIsBuffer(*vbo)) {
        TS_GL(glDeleteBuffers(1, vbo));
        *vbo = 0;
    }
}

} // namespace

bool VertexBuffer::s_enableShadowCopy = false;
bool IndexBuffer::s_enableShadowCopy = false;

// ---- VertexBuffer --------------------------------------------------------------------

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage) {
    VertexBuffer* result = new (std::nothrow) VertexBuffer();
    if (result && result->init(sizePerVertex, vertexNumber, usage)) {
        result->autorelease();
        return result;
    }
    delete result;
    return nullptr;
}

void VertexBuffer::enableShadowCopy(bool enabled) { s_enableShadowCopy = enabled; }

bool VertexBuffer::isShadowCopyEnabled() { return s_enableShadowCopy; }

VertexBuffer::VertexBuffer() : _vbo(0), _sizePerVertex(0), _vertexNumber(0), _usage(0) {}

VertexBuffer::~VertexBuffer() { deleteBuffer(&_vbo); }

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage) {
    if (sizePerVertex <= 0 || vertexNumber <= 0) return false;
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    // Widened before the multiplication, so on 64-bit targets the product is not bound to the
    // range of int.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizePerVertex) * vertexNumber;
    // The copy starts as zeros, while the GL storage made from a null pointer is undefined until
    // it is updated.
    if (s_enableShadowCopy) _shadowCopy.assign(bytes, 0);
    TS_GL(glGenBuffers(1, &_vbo));
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, _vbo));
    TS_GL(glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, _usage));
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
    if (verts == nullptr || count < 1) return false;
    if (!clampRange(_vertexNumber, &count, &begin)) return false;
    const size_t offset = static_cast<size_t>(begin) * _sizePerVertex;
    const size_t bytes = static_cast<size_t>(count) * _sizePerVertex;
    // A non-empty copy is the test, not the switch, so turning the switch later does not affect
    // this buffer.
    if (!_shadowCopy.empty()) std::memcpy(_shadowCopy.data() + offset, verts, bytes);
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, _vbo));
    TS_GL(glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, verts));
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    return true;
}

// ---- IndexBuffer ---------------------------------------------------------------------

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage) {
    IndexBuffer* result = new (std::nothrow) IndexBuffer();
    if (result && result->init(type, number, usage)) {
        result->autorelease();
        return result;
    }
    delete result;
    return nullptr;
}

void IndexBuffer::enableShadowCopy(bool enabled) { s_enableShadowCopy = enabled; }

bool IndexBuffer::isShadowCopyEnabled() { return s_enableShadowCopy; }

IndexBuffer::IndexBuffer() : _vbo(0), _type(IndexType::INDEX_TYPE_SHORT_16), _indexNumber(0), _usage(0) {}

IndexBuffer::~IndexBuffer() { deleteBuffer(&_vbo); }

bool IndexBuffer::init(IndexType type, int number, GLenum usage) {
    if (number < 1) return false;
    _type = type;
    _indexNumber = number;
    _usage = usage;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(getSizePerIndex()) * number;
    TS_GL(glGenBuffers(1, &_vbo));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo));
    TS_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, _usage));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    if (s_enableShadowCopy) _shadowCopy.assign(bytes, 0);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (indices == nullptr || count < 1) return false;
    if (!clampRange(_indexNumber, &count, &begin)) return false;
    // Both values are in bytes: with 16-bit indices, begin 6 and count 3 give offset 12 and length
    // 6.
    const size_t offset = static_cast<size_t>(begin) * getSizePerIndex();
    const size_t bytes = static_cast<size_t>(count) * getSizePerIndex();
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo));
    TS_GL(glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, bytes, indices));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    if (!_shadowCopy.empty()) std::memcpy(_shadowCopy.data() + offset, indices, bytes);
    return true;
}

} // namespace tessera
