#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class IndexBuffer;
class VertexData;

// Vertex data, optional indices and a GL primitive type; drawn by a PrimitiveCommand.
class Primitive : public Ref {
public:
    // Null when verts is null. Both are retained; indices may be null.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);

    ~Primitive() override;

    bool init(VertexData* verts, IndexBuffer* indices, int type);

    const VertexData* getVertexData() const { return _verts; }
    const IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }
    // First index (or vertex without indices) and how many to draw.
    void setStart(int start) { _start = start; }
    int getStart() const { return _start; }
    void setCount(int count) { _count = count; }
    int getCount() const { return _count; }

    void draw();

protected:
    Primitive();

    VertexData* _verts;     // retained
    IndexBuffer* _indices;  // retained, may be null
    int _start;
    int _count;
    int _type;  // GL_TRIANGLES, GL_LINES, ...
};

} // namespace tessera
