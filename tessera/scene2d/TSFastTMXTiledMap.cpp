/*
 * Turns a TMX document, from a file or a string, into a node whose layers are its children. Both
 * initialisers parse into a TMXMapInfo and hand it to buildWithMapInfo, which copies the map's
 * data into members and then adds the layers. The lookups search those copies or the child list
 * and do not go back to the document.
 */
#include "tessera/scene2d/TSFastTMXTiledMap.h"

#include <cstdio>

#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSFastTMXLayer.h"
#include "tessera/scene2d/TSTMXMapBuild.h"

namespace tessera {
namespace experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    auto* map = new (std::nothrow) TMXTiledMap();
    // A failed allocation and a failed parse both end at the release below, so the caller gets
    // null, not a half-built map.
    if (map != nullptr && map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    TS_SAFE_RELEASE(map);
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map != nullptr && map->initWithXML(tmxString, resourcePath)) {
        map->autorelease();
        return map;
    }
    TS_SAFE_RELEASE(map);
    return nullptr;
}

TMXTiledMap::TMXTiledMap() : _mapSize(Size::ZERO), _tileSize(Size::ZERO), _mapOrientation(0) {}

TMXTiledMap::~TMXTiledMap() {}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    // An empty name is refused before the content size is touched; a failed parse returns with the
    // size already zero.
    if (tmxFile.empty()) return false;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (mapInfo == nullptr) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (mapInfo == nullptr) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

// mapInfo must not be null: it is read at once, and both callers check it first.
void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();
    tmxbuild::addLayers<TMXLayer>(this, mapInfo);
}

// Layers are looked up among the child nodes, as the map keeps no separate list of them.
TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    return tmxbuild::findLayer<TMXLayer>(_children, layerName);
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    return tmxbuild::findObjectGroup(_objectGroups, groupName);
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const {
    return tmxbuild::valueOrEmpty(_properties, propertyName);
}

Value TMXTiledMap::getPropertiesForGID(int GID) const {
    return tmxbuild::valueOrEmpty(_tileProperties, GID);
}

std::string TMXTiledMap::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<FastTMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

} // namespace experimental
} // namespace tessera
