#pragma once
// The GPU form of one model mesh: one interleaved vertex buffer with its stream
// description, and one MeshIndexData per mesh part (16-bit triangle indices with the
// part's id and box). Main thread only: creation makes GL buffers.

#include <string>
#include <vector>

#include "tessera/3d/TSBundle3DData.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSAABB.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSVertexIndexBuffer.h"
#include "tessera/renderer/TSVertexIndexData.h"

namespace tessera {

class MeshVertexData;

class MeshIndexData : public Ref {
public:
    // Stores all four; only the index buffer is retained (the vertex data owns this).
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                 const AABB& aabb);
    ~MeshIndexData() override;

    // The owning vertex data's buffer.
    VertexBuffer* getVertexBuffer() const;
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _aabb; }
    const std::string& getId() const { return _id; }
    GLenum getPrimitiveType() const { return _primitiveType; }
    void setPrimitiveType(GLenum primitive) { _primitiveType = primitive; }

protected:
    MeshIndexData();

    IndexBuffer* _indexBuffer;     // retained
    MeshVertexData* _vertexData;   // not retained: it owns this
    AABB _aabb;                    // model space
    std::string _id;
    GLenum _primitiveType;
};

class MeshVertexData : public Ref {
public:
    // Buffers and streams from the mesh record. A part with no indices, or with an index
    // past the mesh's vertices, gets no index data (logged).
    static MeshVertexData* create(const RawMeshData& meshdata);
    ~MeshVertexData() override;

    // The first part of that id, or null.
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;
    bool hasVertexAttrib(int attrib) const;

    ssize_t getMeshIndexDataCount() const { return _indexs.size(); }
    MeshIndexData* getMeshIndexDataByIndex(int index) const { return _indexs.at(index); }
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attribs.size()); }
    const MeshVertexAttribute& getMeshVertexAttrib(int index) const { return _attribs[index]; }
    const std::vector<MeshVertexAttribute>& getMeshVertexAttribs() const { return _attribs; }
    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _vertexData; }
    int getSizePerVertex() const { return _vertexBuffer != nullptr ? _vertexBuffer->getSizePerVertex() : 0; }

protected:
    MeshVertexData();

    VertexData* _vertexData;      // retained
    VertexBuffer* _vertexBuffer;  // retained; null for a mesh without vertices
    Vector<MeshIndexData*> _indexs;
    std::vector<MeshVertexAttribute> _attribs;
};

} // namespace tessera
