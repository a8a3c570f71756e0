#pragma once
// One tile layer of a TMX map drawn from its own vertex and index buffers: every cell
// is a quad of one vertex buffer written when a GID changes; each frame that the view
// or the layer changed, only the indices of the visible cells are rewritten, grouped by
// vertex z, and drawn with one primitive command per vertex z.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessera/core/TSTypes.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

namespace tessera {

class IndexBuffer;
class Primitive;
class PrimitiveCommand;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexData;

namespace experimental {

class TMXLayer : public Node {
public:
    // Autoreleased, or null when the tileset image cannot be loaded.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    std::string getDescription() const override;
    using Node::removeChild;
    void removeChild(Node* child, bool cleanup = true) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    // Cell coordinates: x to the right, y down from the top-left cell, whole parts used.
    // Cells outside the layer are refused with a log line (GID 0, no change).
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The cell through the tile-to-node transform, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    // Places and turns a sprite for a cell and a GID with flags.
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    TMXTilesetInfo* getTileSet() const { return _tileset; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _orientation; }
    void setLayerOrientation(int orientation) { _orientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // What the last draw queued: one command per vertex z (per block of quads when
    // 16-bit indices must be used), for tests and tools.
    size_t getQueuedCommandCount() const { return _queuedCommands; }
    // Whether indices are 32-bit (the GL reports element-index-uint), and a switch that
    // forces 16-bit blocks of quads for layers made afterwards.
    bool usesWideIndices() const { return _wideIndices; }
    static void setWideIndicesAllowed(bool allowed);

    // Quads that 16-bit indices can address: 65,536 vertices of 4 per quad.
    static constexpr int kQuadsPer16BitBlock = 16384;

protected:
    // A drawing group: vertex z and, with 16-bit indices, the block of quads.
    using GroupKey = std::pair<int, int>;

    void cullCells(const Rect& culledRect);
    Vec2 layerOffsetInPixels(const Vec2& offset);
    void rebuildQuads();
    void uploadVertices();
    void uploadIndices();
    void updateGroups();
    void applyLayerProperties();
    int vertexZAt(const Vec2& pos);
    void storeCellGID(int index, uint32_t gid);
    int cellIndexAt(const Vec2& tileCoordinate, const char* what) const;
    // The tileset rectangle of a GID, in points.
    Rect tileRectInPoints(uint32_t gid) const;

    std::string _layerName;
    Size _layerSize;    // cells
    Size _mapTileSize;  // pixels
    uint32_t* _tiles;   // owned (malloc)
    size_t _tileCount;  // GIDs in _tiles
    TMXTilesetInfo* _tileset;  // retained
    int _orientation;
    ValueMap _properties;
    Texture2D* _texture;  // retained
    // Cells turned into sprites: cell index -> (sprite, GID). The child list holds the sprites.
    std::map<int, std::pair<Sprite*, uint32_t>> _tileSprites;
    int _vertexZ;
    bool _automaticVertexZ;
    Mat4 _cellToNode;  // cell (x, y, 0) -> node space, points
    bool _quadsDirty;
    std::vector<int> _cellQuad;  // -1 for an empty cell
    std::vector<V3F_C4B_T2F_Quad> _quads;
    std::vector<uint32_t> _indices;    // 6 per cell, relative to the group's block
    std::vector<uint16_t> _indices16;  // the narrow copy uploaded with 16-bit indices
    // Per group: the number of quads, then, once the quads are built, the first slot.
    std::map<GroupKey, int> _groupStarts;
    std::map<GroupKey, int> _groupVisible;  // visible quads per group
    std::vector<std::unique_ptr<PrimitiveCommand>> _commands;
    bool _dirty;
    VertexBuffer* _vertexBuffer;       // retained
    std::vector<VertexData*> _vertexData;   // retained, one per block of quads
    IndexBuffer* _indexBuffer;         // retained
    std::map<GroupKey, Primitive*> _primitives;  // retained
    bool _wideIndices;
    size_t _queuedCommands;
};

} // namespace experimental
} // namespace tessera
