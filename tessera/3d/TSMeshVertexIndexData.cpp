/*
 * Turns one raw mesh record into GL buffers and lets callers look up its parts.
 * MeshVertexData::create derives the vertex count from the float array, uploads the vertices,
 * describes the attributes as streams over that one buffer, then makes a MeshIndexData for each
 * part whose indices fit. Each part points back to the vertex data that made it and reaches the
 * shared vertex buffer through that pointer.
 */
#include "tessera/3d/TSMeshVertexIndexData.h"

#include <new>

#include "tessera/3d/TSBundle3D.h"
#include "tessera/core/TSLog.h"

namespace tessera {

MeshIndexData::MeshIndexData() : _indexBuffer(nullptr), _vertexData(nullptr), _primitiveType(GL_TRIANGLES) {}

MeshIndexData::~MeshIndexData() { TS_SAFE_RELEASE(_indexBuffer); }

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                     const AABB& aabb) {
    auto* data = new (std::nothrow) MeshIndexData();
    if (data == nullptr) return nullptr;
    data->_id = id;
    // A plain pointer: retaining the owner here would make a cycle in which neither is freed. It
    // is valid only while the vertex data lives.
    data->_vertexData = vertexData;
    data->_indexBuffer = indexbuffer;
    TS_SAFE_RETAIN(indexbuffer);
    data->_aabb = aabb;
    return autoreleased(data);
}

VertexBuffer* MeshIndexData::getVertexBuffer() const {
    return _vertexData != nullptr ? _vertexData->getVertexBuffer() : nullptr;
}

MeshVertexData::MeshVertexData() : _vertexData(nullptr), _vertexBuffer(nullptr) {}

MeshVertexData::~MeshVertexData() {
    TS_SAFE_RELEASE(_vertexData);
    TS_SAFE_RELEASE(_vertexBuffer);
    _indexs.clear();
}

MeshVertexData* MeshVertexData::create(const RawMeshData& meshdata) {
    auto* result = new (std::nothrow) MeshVertexData();
    if (result == nullptr) return nullptr;
    const int perVertex = meshdata.getPerVertexSize();
    // The vertex size is in bytes and is counted in 4-byte floats: 32 bytes give 8 floats, so 800
    // floats make 100 vertices. A size under 4 gives a count of 0 instead of a division by zero.
    const int floatsPerVertex = perVertex / 4;
    const int vertexCount = floatsPerVertex > 0 ? static_cast<int>(meshdata.vertices.size() / floatsPerVertex) : 0;

    result->_vertexData = VertexData::create();
    TS_SAFE_RETAIN(result->_vertexData);
    if (perVertex > 0 && vertexCount > 0) {
        result->_vertexBuffer = VertexBuffer::create(perVertex, vertexCount, GL_STATIC_DRAW);
        TS_SAFE_RETAIN(result->_vertexBuffer);
    }
    result->_attribs = meshdata.attributes;
    if (result->_vertexBuffer != nullptr && result->_vertexData != nullptr) {
        int offset = 0;
        // Offsets add up in list order, so the attributes must be listed as they are interleaved:
        // sizes of 12, 12 and 8 bytes start at 0, 12 and 24.
        for (const MeshVertexAttribute& attrib : meshdata.attributes) {
            result->_vertexData->setStream(result->_vertexBuffer,
                                           VertexStreamAttribute(offset, attrib.vertexAttrib, attrib.type, attrib.size));
            offset += attrib.attribSizeBytes;
        }
        result->_vertexBuffer->updateVertices(meshdata.vertices.data(),
                                              static_cast<int>(meshdata.vertices.size() * sizeof(float) / perVertex), 0);
    }

    // Given boxes are used only when there is one for each part; otherwise every box is computed
    // from the part's own indices.
    const bool boxesGiven = meshdata.partAabbs.size() == meshdata.partIndices.size();
    for (size_t i = 0; i < meshdata.partIndices.size(); ++i) {
        const std::vector<uint16_t>& indices = meshdata.partIndices[i];
        const std::string id = i < meshdata.partIds.size() ? meshdata.partIds[i] : std::string();
        if (indices.empty()) {
            log("MeshVertexData: part \"%s\" has no indices; skipped", id.c_str());
            continue;
        }
        // An index past the vertices would make GL read outside the buffer.
        bool inRange = true;
        for (uint16_t index : indices) inRange = inRange && index < vertexCount;
        if (!inRange) {
            log("MeshVertexData: part \"%s\" names vertices the mesh lacks (%d vertices); skipped", id.c_str(),
                vertexCount);
            continue;
        }
        IndexBuffer* indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                                       static_cast<int>(indices.size()), GL_STATIC_DRAW);
        if (indexBuffer == nullptr) continue;
        indexBuffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        const AABB box = boxesGiven ? meshdata.partAabbs[i] : Bundle3D::computePartAabb(meshdata, perVertex, indices);
        // Skipped parts leave no gap, so a position in _indexs can differ from the part's position
        // in the record: with part 0 skipped, part 1 sits at 0.
        result->_indexs.pushBack(MeshIndexData::create(id, result, indexBuffer, box));
    }
    return autoreleased(result);
}

MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const {
    for (MeshIndexData* data : _indexs) {
        if (data->getId() == id) return data;
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const {
    for (const MeshVertexAttribute& a : _attribs) {
        // Looks at the mesh record's attributes, which are stored even when no vertex buffer was
        // made.
        if (a.vertexAttrib == attrib) return true;
    }
    return false;
}

} // namespace tessera
