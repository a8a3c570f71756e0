#pragma once
// Textured triangles of one texture queued in client memory and drawn with one call.

#include <cstdint>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"

namespace tessera {
class Texture2D;
}

namespace spine {

class PolygonBatch : public tessera::Ref {
public:
    // 20 bytes, the layout the position/colour/texture program reads.
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20, "packed vertex of the batch");

    // `capacity` vertices and capacity * 3 indices; null when the arrays cannot be had.
    static PolygonBatch* create(int capacity);

    ~PolygonBatch() override;
    bool initWithCapacity(int capacity);

    // Queues `verticesCount` coordinates (x, y pairs, with their uvs) and `trianglesCount`
    // indices into them, flushing first when the texture changes or they would not fit.
    // An attachment larger than the whole batch is refused (false); the first refusal logs.
    bool add(const tessera::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
             const uint16_t* triangles, int trianglesCount, const tessera::Color4B& color);
    // Draws what is queued (one draw call) and empties the batch.
    void flush();

    int getCapacity() const { return _capacity; }
    int getVerticesCount() const { return _verticesCount; }
    int getTrianglesCount() const { return _trianglesCount; }

private:
    int _capacity = 0;
    Vertex* _vertices = nullptr;
    int _verticesCount = 0;
    uint16_t* _triangles = nullptr;
    int _trianglesCount = 0;
    const tessera::Texture2D* _texture = nullptr;  // not retained
    bool _refusedLogged = false;
};

} // namespace spine
