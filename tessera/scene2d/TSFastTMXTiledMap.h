/*
 * Keeps copies of a parsed map's sizes, object groups and property tables beside the layers, which
 * are held as children. The create functions run an initialiser, which passes the parsed map to
 * buildWithMapInfo; the accessors and lookups then work on what that step stored.
 */
#pragma once
// A TMX map as a node whose layers are fast tile layers (own vertex and index
// buffers); otherwise as the sprite-batch kind.

#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSTMXObjectGroup.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

namespace tessera {
namespace experimental {

// Declared inside experimental so that getLayer returns this namespace's layer type and not one of
// the same name outside it.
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

    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    Value getPropertiesForGID(int GID) const;

    const Size& getMapSize() const { return _mapSize; }
    // The setters in this group only replace the stored value; they do not touch layers that are
    // already built.
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    // Returned by reference, so a caller's changes alter the map's own list.
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;

protected:
    void buildWithMapInfo(TMXMapInfo* mapInfo);

    Size _mapSize;   // cells
    Size _tileSize;  // pixels
    int _mapOrientation;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

} // namespace experimental
} // namespace tessera
