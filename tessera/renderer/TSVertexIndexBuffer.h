#pragma once
#include <cstdint>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

// One GL array buffer of a fixed vertex count and size. GL thread only.
class VertexBuffer : public Ref {
public:
    // Null when either count is 0.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

    // Class-wide: every buffer made afterwards keeps a client copy of its content.
    static void enableShadowCopy(bool enabled);
    static bool isShadowCopyEnabled();

    ~VertexBuffer() override;

    bool init(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

    // Writes `count` vertices from vertex `begin` on; a negative begin is 0 and the
    // count is cut at the buffer's end. False for null data, count < 1 or a begin
    // past the end.
    bool updateVertices(const void* verts, int count, int begin);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    GLuint getVBO() const { return _vbo; }
    // Empty unless the shadow copy was on when the buffer was made.
    const std::vector<uint8_t>& getShadowCopy() const { return _shadowCopy; }

protected:
    VertexBuffer();

    GLuint _vbo;
    int _sizePerVertex;  // bytes
    int _vertexNumber;
    std::vector<uint8_t> _shadowCopy;
    GLenum _usage;

    static bool s_enableShadowCopy;
};

// One GL element array buffer of 16- or 32-bit indices. GL thread only.
class IndexBuffer : public Ref {
public:
    enum class IndexType {
        INDEX_TYPE_SHORT_16 = 0,  // GL_UNSIGNED_SHORT
        INDEX_TYPE_UINT_32 = 1,   // GL_UNSIGNED_INT
    };

    // Null when number < 1.
    static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

    static void enableShadowCopy(bool enabled);
    static bool isShadowCopyEnabled();

    ~IndexBuffer() override;

    bool init(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

    // Clamped as VertexBuffer::updateVertices.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_UINT_32 ? 4 : 2; }
    int getIndexNumber() const { return _indexNumber; }
    GLuint getVBO() const { return _vbo; }
    const std::vector<uint8_t>& getShadowCopy() const { return _shadowCopy; }

protected:
    IndexBuffer();

    GLuint _vbo;
    IndexType _type;
    int _indexNumber;
    std::vector<uint8_t> _shadowCopy;
    GLenum _usage;

    static bool s_enableShadowCopy;
};

} // namespace tessera
