#pragma once
// One tile layer of a TMX map drawn as a sprite batch: every non-empty cell is a quad
// of the batch's atlas, stamped from one reused sprite. A cell becomes a child sprite
// only when asked for (getTileAt); from then on that sprite owns the cell's quad.

#include <cstdint>
#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

namespace tessera {

class Sprite;
struct tsCArray;

class TMXLayer : public SpriteBatchNode {
public:
    // Autoreleased, or null when the tileset image cannot be loaded.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    std::string getDescription() const override;
    using SpriteBatchNode::addChild;
    // Does nothing: the layer's children are only the sprites made by getTileAt.
    void addChild(Node* child, int zOrder, int tag) override;
    // Empties the cell of a tile sprite.
    void removeChild(Node* child, bool cleanup) override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Stamps every cell; the map node calls it once the layer owns the tiles.
    void setupTiles();
    // Frees the tile and atlas index arrays; the tile operations must not be used afterwards.
    void releaseMap();

    // Cell coordinates: x to the right, y down from the top-left cell, whole parts used.
    // Cells outside the layer are refused with a log line (GID 0, no change).
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The cell's lower-left corner in the layer, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    // Takes ownership of a malloc'd array of width x height GIDs (the old one is freed).
    void setTiles(uint32_t* tiles);
    uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileset; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _orientation; }
    void setLayerOrientation(int orientation) { _orientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // The number of quads in the atlas, for tests and tools.
    ssize_t getAtlasIndexCount() const;
    int getVertexZValue() const { return _vertexZ; }
    bool isUsingAutomaticVertexZ() const { return _automaticVertexZ; }

protected:
    Vec2 isoPositionAt(const Vec2& pos);
    Vec2 orthoPositionAt(const Vec2& pos);
    Vec2 hexPositionAt(const Vec2& pos);
    Vec2 staggeredPositionAt(const Vec2& pos);
    Vec2 layerOffsetInPixels(const Vec2& offset);

    // The tileset rectangle of a GID, in points of the layer's content scale factor.
    Rect tileRectInPoints(uint32_t gid) const;
    Sprite* appendTile(uint32_t gid, const Vec2& pos);
    Sprite* insertTile(uint32_t gid, const Vec2& pos);
    // Stamps the cell's quad at atlas index `index`; null for a GID without a quad.
    Sprite* insertTileAt(uint32_t gid, const Vec2& pos, ssize_t index);
    Sprite* updateTile(uint32_t gid, const Vec2& pos);
    void applyLayerProperties();
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    Sprite* stampWithRect(const Rect& rect);
    int vertexZAt(const Vec2& pos);

    // The position of cell index z in the atlas index array, or -1 when the cell has no quad.
    ssize_t quadIndexOfCell(int z);
    ssize_t quadIndexForNewCell(int z);
    // The cell index of a coordinate inside the layer, or -1 (logged with `what`).
    int cellIndexAt(const Vec2& tileCoordinate, const char* what) const;
    // Whether the cell's stored GID has a quad (a GID below the tileset's range has none).
    bool isStamped(uint32_t gid) const;

    std::string _layerName;
    unsigned char _opacity;  // what tile sprites get
    int _vertexZ;
    bool _automaticVertexZ;
    Sprite* _stamp;         // retained
    tsCArray* _quadCells;  // cell index of each quad, in atlas order (ascending)
    float _contentScaleFactor;
    Size _layerSize;    // cells
    Size _mapTileSize;  // pixels
    uint32_t* _tiles;   // owned (malloc)
    size_t _tileCount;  // GIDs in _tiles
    TMXTilesetInfo* _tileset;  // retained
    int _orientation;
    ValueMap _properties;
};

} // namespace tessera
