#pragma once
// A TMX map as a node: one sprite-batch tile layer child per visible layer that has a
// tileset, plus the map-wide sizes, object groups and properties for look-ups.

#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSTMXObjectGroup.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

namespace tessera {

class TMXLayer;

class TMXTiledMap : public Node {
public:
    // Autoreleased, or null when the document cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap();
    ~TMXTiledMap() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The first layer child of that name, or null.
    TMXLayer* getLayer(const std::string& layerName) const;
    // The first object group of that name, or null.
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    // A value holding the tile's property map, or an empty value.
    Value getPropertiesForGID(int GID) const;

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // Visible layers of the document, including those that made no child.
    int getLayerNum() const { return _layerCount; }
    // The file name or the map text the map was made from.
    const std::string& getResourceFile() const { return _tmxFile; }

    std::string getDescription() const override;

protected:
    void buildWithMapInfo(TMXMapInfo* mapInfo);

    Size _mapSize;   // cells
    Size _tileSize;  // pixels
    int _mapOrientation;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
    std::string _tmxFile;
    int _layerCount;
};

} // namespace tessera
