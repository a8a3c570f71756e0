#pragma once
#include <map>

#include "tessera/core/TSRef.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class VertexBuffer;

// Where one attribute lies inside a vertex of a stream.
struct VertexStreamAttribute {
    VertexStreamAttribute() = default;
    VertexStreamAttribute(int offset, int semantic, GLenum type, int size, bool normalize = false)
        : _normalize(normalize), _offset(offset), _semantic(semantic), _type(type), _size(size) {}

    bool _normalize = false;
    int _offset = 0;    // bytes from the start of a vertex
    int _semantic = 0;  // the attribute location: 0 position, 1 colour, 2 texture coordinates, ...
    GLenum _type = 0;
    int _size = 0;      // components
};

// The vertex streams of a primitive, one per attribute semantic.
class VertexData : public Ref {
public:
    static VertexData* create();

    ~VertexData() override;

    // Retains the buffer; replaces (and releases) the stream of the same semantic.
    // False for a null buffer.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);

    // Enables the arrays of every semantic present and points them at their buffers.
    void use();

protected:
    VertexData();

    struct BufferAttribute {
        VertexBuffer* _buffer;  // retained
        VertexStreamAttribute _stream;
    };
    std::map<int, BufferAttribute> _vertexStreams;  // ordered by semantic
};

} // namespace tessera
