#pragma once
// What both tile-map kinds and both layer kinds do alike: pick a layer's tileset, add
// one layer child of the map's kind per visible layer, check cell coordinates, read the
// vertex-z properties and turn tile sprites. Internal to the scene library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSTMXObjectGroup.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

namespace tessera {

class Sprite;

namespace tmxbuild {

// The cell index of a coordinate inside a layer of `tiles` (`tileCount` of them), or -1
// with a log line naming `what` (no tiles, or a cell outside the layer or its array).
int cellIndex(const uint32_t* tiles, size_t tileCount, const Size& layerSize, const Vec2& pos, const char* what);

// The whole cell of a coordinate that cellIndex accepted.
inline Vec2 wholeCell(const Vec2& pos) {
    return Vec2(static_cast<float>(static_cast<int>(pos.x)), static_cast<float>(static_cast<int>(pos.y)));
}

// "ts_vertexz": "automatic" sets *automatic and gives `layer` the alpha-test program
// with "ts_alpha_func" as its threshold; any other value is the fixed vertex z.
void applyVertexZProperties(Node* layer, const ValueMap& properties, bool* automatic, int* vertexZ);

// Places a tile sprite at a cell's lower-left corner and turns it by the GID's flags.
void orientTileSprite(Sprite* sprite, const Vec2& corner, float vertexZ, uint8_t opacity, uint32_t gid);

// The tileset of the highest GID range that the layer uses, or null.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// The first group of that name, or null.
TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName);

// A copy of the entry, or an empty value.
template <class Key, class Table>
Value valueOrEmpty(const Table& table, const Key& key) {
    auto it = table.find(key);
    return it != table.end() ? it->second : Value();
}

// The first child of kind `Layer` with that layer name, or null.
template <class Layer>
Layer* findLayer(const Vector<Node*>& children, const std::string& layerName) {
    for (Node* child : children) {
        auto* layer = dynamic_cast<Layer*>(child);
        if (layer != nullptr && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

// Builds a child of `Layer` for each visible layer with a tileset, with local z-order
// and tag the layer's index among the visible layers; the map's content size grows to
// the largest layer. Returns the number of visible layers.
template <class Layer>
int addLayers(Node* map, TMXMapInfo* mapInfo) {
    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->_visible) continue;
        TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
        Layer* layer = tileset != nullptr ? Layer::create(tileset, layerInfo, mapInfo) : nullptr;
        if (layer != nullptr) {
            layer->setupTiles();
            map->addChild(layer, idx, idx);
            const Size& childSize = layer->getContentSize();
            const Size& currentSize = map->getContentSize();
            map->setContentSize(Size(std::max(currentSize.width, childSize.width),
                                     std::max(currentSize.height, childSize.height)));
        }
        ++idx;
    }
    return idx;
}

} // namespace tmxbuild
} // namespace tessera
