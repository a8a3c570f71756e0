/*
 * Turns a game map element of the editor's XML into csb options, and builds a node from those
 * options at load time. The writing half stores the common node options and a file path. The
 * loading half parses the map at that path once to check its layers, then creates the tiled map
 * from the same path. When the file is missing, cannot be parsed or fails the check, a plain node
 * with the same node options takes the map's place, so the layout keeps its structure.
 */
#include "tessera/editor-support/studio/reader/TSGameMapReader.h"

#include <cstdio>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/scene2d/TSTMXXMLParser.h"
#include "tessera/text/TSLabel.h"

namespace studio {

namespace {
GameMapReader* gameMapReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry gameMapReaderTypeEntry("GameMapReader", &GameMapReader::createInstance);

// A visible layer is valid when some cell holds a tile number that a tileset covers. Only
// cells inside the layer's own array are read; a layer without one is not valid.
bool gameMapReaderLayerIsValid(tessera::TMXMapInfo* mapInfo, tessera::TMXLayerInfo* layer)
{
    // Hidden layers pass untested, so a bad tile number in one does not reject the map.
    if (!layer->_visible) return true;
    auto& tilesets = mapInfo->getTilesets();
    if (tilesets.empty() || layer->_tiles == nullptr) return false;
    const float width = layer->_layerSize.width;
    const float height = layer->_layerSize.height;
    // One matching cell against one tileset is enough, so the scan stops at the first hit and
    // reads the whole layer once per tileset only when nothing matches.
    for (ssize_t t = tilesets.size() - 1; t >= 0; --t) {
        tessera::TMXTilesetInfo* tileset = tilesets.at(t);
        if (tileset == nullptr) continue;
        for (int y = 0; static_cast<float>(y) < height; ++y) {
            for (int x = 0; static_cast<float>(x) < width; ++x) {
                // Cells are stored row by row: in a layer 10 wide, x 3 and y 2 give index 23.
                const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
                const uint32_t gid = layer->_tiles[index];
                // Zero is an empty cell. The mask clears the top three bits, where TMX keeps its
                // flip flags: 0x80000005 becomes 5, which passes for a tileset whose first number
                // is 1. The compare is done in 64 bits so that signed and unsigned values do not
                // mix.
                if (gid != 0 && static_cast<int64_t>(gid & 0x1FFFFFFFu) >= tileset->_firstGid) return true;
            }
        }
    }
    return false;
}
} // namespace

GameMapReader* GameMapReader::getInstance()
{
    if (gameMapReaderInstance == nullptr) gameMapReaderInstance = new GameMapReader();
    return gameMapReaderInstance;
}

tessera::Ref* GameMapReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string path, plistFile;
    if (objectData != nullptr) {
        // With several FileData elements the last one wins, and an attribute it lacks becomes an
        // empty string rather than keeping the earlier value.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("FileData"); child != nullptr;
             child = child->NextSiblingElement("FileData")) {
            const char* pathText = child->Attribute("Path");
            const char* plistText = child->Attribute("Plist");
            path = pathText != nullptr ? pathText : "";
            plistFile = plistText != nullptr ? plistText : "";
        }
    }
    // FlatBuffers cannot build a string while a table is open, so both strings are finished before
    // the resource table, and that before the options table.
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plistFile);
    auto fileNameData = csb::CreateResourceData(*builder, pathOffset, plistOffset, 0);
    auto options =
        csb::CreateGameMapOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), fileNameData);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void GameMapReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options)
{
    if (options == nullptr) return;
    const auto* mapOptions = reinterpret_cast<const csb::GameMapOptions*>(options);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(mapOptions->nodeOptions()));
}

tessera::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    // Null options leave the path empty, which leads to the plain node below.
    const auto* mapOptions = reinterpret_cast<const csb::GameMapOptions*>(options);
    const csb::ResourceData* fileNameData = mapOptions != nullptr ? mapOptions->fileNameData() : nullptr;
    const std::string path =
        fileNameData != nullptr && fileNameData->path() != nullptr ? fileNameData->path()->str() : "";
    const int resourceType = fileNameData != nullptr ? fileNameData->resourceType() : 0;
    // The converter writes resource type 0 for maps, so another type is treated like a missing
    // file.
    if (resourceType != 0 || path.empty() || !tessera::FileUtils::getInstance()->isFileExist(path)) {
        auto* node = tessera::Node::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }

    // Stays false for a map without layers, which then gets the label with an empty layer name.
    // Otherwise the loop ends at the first invalid layer and keeps its name for the message.
    bool valid = false;
    std::string layerName;
    tessera::TMXMapInfo* mapInfo = tessera::TMXMapInfo::create(path);
    if (mapInfo != nullptr) {
        for (tessera::TMXLayerInfo* layer : mapInfo->getLayers()) {
            valid = gameMapReaderLayerIsValid(mapInfo, layer);
            if (!valid) {
                layerName = layer->_name;
                break;
            }
        }
    }
    if (mapInfo == nullptr) {
        tessera::log("GameMapReader: \"%s\" is not a readable map; a plain node takes its place", path.c_str());
        auto* node = tessera::Node::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
    if (!valid) {
        auto* node = tessera::Node::create();
        setPropsWithFlatBuffers(node, options);
        auto* label = tessera::Label::create();
        char message[512];
        // A long layer name is cut so that the message fits in 511 characters plus the terminator.
        std::snprintf(message, sizeof(message), "Some error of gid are in TMX Layer '%s'", layerName.c_str());
        label->setString(message);
        node->setScale(1.0f);
        node->addChild(label);
        return node;
    }
    tessera::TMXTiledMap* map = tessera::TMXTiledMap::create(path);
    if (map != nullptr) {
        // The map's own size is saved and put back, so a size set from the node options cannot
        // replace the one that comes from the file.
        const tessera::Size fileSize = map->getContentSize();
        setPropsWithFlatBuffers(map, options);
        map->setContentSize(fileSize);
    }
    return map;
}

} // namespace studio
