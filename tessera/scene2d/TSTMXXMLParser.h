#pragma once
// Reads a TMX tile-map document (map header, tilesets, tile layers, object groups,
// properties) into a description that the tile-map nodes are built from. The SAX
// parser calls the handler for each element; external tileset documents are read by
// the same handler into the same description, nested inside the referencing element.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/platform/TSSAXParser.h"
#include "tessera/scene2d/TSTMXObjectGroup.h"

namespace tessera {

// Tile GIDs: 32 bits, the three high ones flags.
//   31: flipped horizontally  30: flipped vertically  29: flipped diagonally
//   28..0: the id (0 = no tile)
enum TMXTileFlags_ : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000,
    kTMXTileVerticalFlag = 0x40000000,
    kTMXTileDiagonalFlag = 0x20000000,
    kTMXTileAllFlags = 0xE0000000,
    kTMXTileIdMask = 0x1FFFFFFF,
};
using TMXTileFlags = uint32_t;

enum {
    TMXLayerAttribNone = 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
    TMXLayerAttribPlainXML = 1 << 0,
};

enum {
    TMXPropertyNone = 0,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo();
    ~TMXLayerInfo() override;

    void setProperties(ValueMap properties);
    ValueMap& getProperties() { return _properties; }
    // A malloc'd copy of the tiles for a tile layer to own (null without tiles or memory):
    // layers made from one description never share, or free, its array.
    uint32_t* copyTiles() const;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;        // cells
    uint32_t* _tiles;       // malloc'd, width x height GIDs, rows from the top; null until data arrives
    bool _visible;
    unsigned char _opacity;
    bool _ownTiles;         // frees _tiles when it dies
    Vec2 _offset;           // cells
};

class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo();
    ~TMXTilesetInfo() override;

    // Pixels of the tile image inside the tileset image. The index wraps (unsigned)
    // for a GID below the first GID.
    Rect getRectForGID(uint32_t gid);

    std::string _name;
    int _firstGid;
    Size _tileSize;        // pixels
    int _spacing;          // pixels between tiles
    int _margin;           // pixels at the image border
    std::string _sourceImage;        // resolved path
    Size _imageSize;                 // pixels; set by the tile layer from its texture
    std::string _originSourceImage;  // as written in the document
};

class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Autoreleased, or null when the document cannot be read.
    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    // The union of the data kinds of every layer read so far (plain XML after set-up).
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& currentString) { _currentString = currentString; }
    const std::string& getExternalTilesetFileName() const { return _externalTilesetFilename; }

    // SAX callbacks.
    void onStartElement(void* ctx, const char* name, const char** atts) override;
    void onEndElement(void* ctx, const char* name) override;
    void onText(void* ctx, const char* ch, size_t len) override;

    // External tilesets nest at most this deep.
    static constexpr int kMaxTilesetDepth = 8;
    // A layer of more cells than this is refused before anything is allocated.
    static constexpr double kMaxLayerCells = 16777216.0;

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // The document-relative path of a tileset or image source.
    std::string relativeToDocument(const std::string& source) const;
    // Whether a resolved file lies inside a search path, the map's own directory or
    // the resource directory the caller gave; logs a refusal.
    bool isInsideAllowedRoots(const std::string& fullPath, const char* what) const;
    void startObject(const ValueMap& attributes);
    void startPointList(const ValueMap& attributes, const char* key);
    void startData(const ValueMap& attributes);
    void endData();

    int _orientation;
    Size _mapSize;   // cells
    Size _tileSize;  // pixels
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement;
    int _parentGID;
    int _layerAttribs;
    bool _storingCharacters;
    ValueMap _properties;
    int _xmlTileIndex;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID;
    bool _recordFirstGID;
    std::string _externalTilesetFilename;

    // The data kind of the "data" element being read; the union above is only reported.
    int _dataAttribs;
    TMXLayerInfo* _dataLayer;  // the layer whose "data" element is open; owned by _layers
    // Full paths of the documents being read, outermost first.
    std::vector<std::string> _openDocuments;
    int _tilesetDepth;  // external tileset documents open inside the map
};

} // namespace tessera
