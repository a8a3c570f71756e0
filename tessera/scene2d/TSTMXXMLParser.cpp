/*
 * Reads a TMX document, and the tileset documents it names, into lists of tilesets, layers and
 * object groups plus property tables. The SAX parser calls back while it reads: onStartElement
 * adds or extends an entry, onText gathers encoded tile data, and onEndElement decodes it and
 * closes the element. State between callbacks sits in members: _parentElement tells which owner a
 * property goes to, and the last entry of a list is the one being filled. An external tileset is
 * parsed inside its own start callback with the same delegate, so its entries join the same lists.
 */
#include "tessera/scene2d/TSTMXXMLParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSUtils.h"
#include "tessera/core/TSZipUtils.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

// --- layer and tileset descriptions -----------------------------------------------------------

TMXLayerInfo::TMXLayerInfo()
    : _name(""), _tiles(nullptr), _visible(true), _opacity(255), _ownTiles(true) {}

// The array is freed only while _ownTiles is set, so code that takes over _tiles must clear that
// flag or the array is freed twice. It must come from malloc, calloc or realloc to match free.
TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles && _tiles != nullptr) {
        free(_tiles);
        _tiles = nullptr;
    }
}

// Returns a malloc'd array that the caller must free or hand on, or null when there are no tiles
// or no memory. _tiles must hold at least as many GIDs as _layerSize has cells, since the size
// alone decides how much is read.
uint32_t* TMXLayerInfo::copyTiles() const {
    if (_tiles == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(_layerSize.width * _layerSize.height) * sizeof(uint32_t);
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is asked for.
    auto* copy = static_cast<uint32_t*>(malloc(bytes > 0 ? bytes : 1));
    if (copy != nullptr) memcpy(copy, _tiles, bytes);
    return copy;
}

void TMXLayerInfo::setProperties(ValueMap properties) {
    _properties = std::move(properties);
}

TMXTilesetInfo::TMXTilesetInfo() : _firstGid(0), _tileSize(Size::ZERO), _spacing(0), _margin(0) {}

TMXTilesetInfo::~TMXTilesetInfo() {}

// Finds a tile's pixel rectangle in the tileset image, counting rows from the top. Take 32x32
// tiles, margin 1, spacing 2 and an image 136 wide: (136 - 1 + 2) / 34 gives 4 columns. With
// _firstGid 1, GID 6 has id 5, so column 1, row 1 and origin (35, 35). The GID must not be below
// _firstGid, because the unsigned subtraction would wrap to a huge id.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) {
    Rect rect;
    rect.size = _tileSize;
    const uint32_t id = (gid & kTMXTileIdMask) - static_cast<uint32_t>(_firstGid);
    // The last column has no spacing after it, so one spacing is added to the width to make each
    // column count as tile plus spacing.
    const float columnsF = (_imageSize.width - _margin + _spacing) / (_tileSize.width + _spacing);
    // A NaN or out-of-range quotient (a zero-sized tileset) counts as no column.
    const int columns = (columnsF >= 1.0f && columnsF < 2147483648.0f) ? static_cast<int>(columnsF) : 0;
    // Without a usable column count the tiles are taken as one long row, which also avoids
    // dividing by zero below.
    uint32_t column = id;
    uint32_t row = 0;
    if (columns > 0) {
        column = id % static_cast<uint32_t>(columns);
        row = id / static_cast<uint32_t>(columns);
    }
    rect.origin.x = static_cast<float>(_margin) + static_cast<float>(column) * (_tileSize.width + _spacing);
    rect.origin.y = static_cast<float>(_margin) + static_cast<float>(row) * (_tileSize.height + _spacing);
    return rect;
}

// --- map description --------------------------------------------------------------------------

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    // The result is autoreleased, so a caller that keeps it must retain it. A failed parse drops
    // the only reference, and nothing half-filled is returned.
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info != nullptr && info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    TS_SAFE_RELEASE(info);
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info != nullptr && info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    TS_SAFE_RELEASE(info);
    return nullptr;
}

// Orthogonal is the orientation that remains when the document names none or an unknown one.
TMXMapInfo::TMXMapInfo()
    : _orientation(TMXOrientationOrtho), _mapSize(Size::ZERO), _tileSize(Size::ZERO), _parentElement(0),
      _parentGID(0), _layerAttribs(0), _storingCharacters(false), _xmlTileIndex(0), _currentFirstGID(-1),
      _recordFirstGID(true), _dataAttribs(0), _dataLayer(nullptr), _tilesetDepth(0) {}

TMXMapInfo::~TMXMapInfo() {}

// Resets the parse state before a document is read. Only one of the two arguments is filled by the
// init methods, and relativeToDocument later depends on which: a file name gives it the map's
// directory, a resource path stands in when the map came as text.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty()) _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString = "";
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribPlainXML;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

// Reads one document, the map itself or an external tileset. Each call has its own parser but
// reports to this object, and it can run nested inside a callback of the outer parse.
bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    if (fullPath.empty()) return false;
    // A tileset that names a document already being read would never end.
    if (std::find(_openDocuments.begin(), _openDocuments.end(), fullPath) != _openDocuments.end()) {
        log("TMX: %s is already being read, skipped", fullPath.c_str());
        return false;
    }
    SAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    // Listed before parsing so that a tileset element met during the parse can see it, and taken
    // off afterwards so that two maps or layers of tilesets may name the same document one after
    // the other.
    _openDocuments.push_back(fullPath);
    const bool ok = parser.parse(fullPath);
    _openDocuments.pop_back();
    return ok;
}

// Text has no path, so it adds nothing to _openDocuments; tilesets it names are still tracked by
// parseXMLFile.
bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) return false;
    SAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

// Joins a source to the directory of the map file, or to the resource directory when there is no
// such directory. A map at "/res/maps/a.tmx" with source "tiles.png" gives "/res/maps/tiles.png".
std::string TMXMapInfo::relativeToDocument(const std::string& source) const {
    const size_t slash = _TMXFileName.find_last_of('/');
    if (slash != std::string::npos) return _TMXFileName.substr(0, slash + 1) + source;
    // No "/" before a relative source when there is no resource directory: the
    // source must not become a path from the file system's root.
    return _resources.empty() ? source : _resources + "/" + source;
}

namespace {

// The normalised absolute form of an existing or missing path.
std::string tmxCanonical(const std::string& path) {
    // Links and ".." steps are resolved in the part of the path that exists, so two spellings of
    // one place compare equal as text.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    // When the file system cannot be asked, the path is only tidied as text.
    if (ec) p = std::filesystem::absolute(path, ec).lexically_normal();
    return p.string();
}

// Tells whether a file lies below a root by comparing prefixes. `file` must already have been
// through tmxCanonical; the root is converted here. An empty root contains nothing, otherwise it
// would turn into the working directory.
bool tmxIsInside(const std::string& file, std::string root) {
    if (root.empty()) return false;
    root = tmxCanonical(root);
    if (root.empty()) return false;
    // The closing slash keeps "/res/maps" from matching "/res/maps-old/a.png".
    if (root.back() != '/') root += '/';
    return file.compare(0, root.size(), root) == 0;
}

} // namespace

// Accepts a path below a search path, the map's directory or the resource directory, and logs a
// refusal with `what` as the kind of file. onStartElement asks it before reading an external
// tileset and before keeping an image path.
bool TMXMapInfo::isInsideAllowedRoots(const std::string& fullPath, const char* what) const {
    if (fullPath.empty()) return true;  // nothing will be read
    const std::string file = tmxCanonical(fullPath);
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& root : files->getSearchPaths()) {
        if (tmxIsInside(file, root)) return true;
    }
    // The caller chose the map's own directory and the resource directory.
    const size_t slash = _TMXFileName.find_last_of('/');
    if (slash != std::string::npos && tmxIsInside(file, _TMXFileName.substr(0, slash + 1))) return true;
    // The resource directory is tried both as resolved by FileUtils and as given, since it may be
    // relative to a search path or to the working directory.
    if (!_resources.empty() && tmxIsInside(file, files->fullPathForFilename(_resources))) return true;
    if (!_resources.empty() && tmxIsInside(file, _resources)) return true;
    log("TMX: %s %s lies outside the search paths, refused", what, fullPath.c_str());
    return false;
}

namespace {

// Turns the parser's array of alternating names and values, ended by a null, into a map. A null
// array, as for an element without attributes, gives an empty map.
ValueMap tmxAttributeMap(const char** atts) {
    ValueMap map;
    if (atts == nullptr) return map;
    for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2) {
        map.emplace(atts[i], Value(atts[i + 1]));  // a repeated name keeps its first value
    }
    return map;
}

// The reference points into the map or to the shared Value::Null, so the map must outlive its use.
// An absent attribute reads as the null value; where that must differ from a given one, tmxHasAttr
// is asked first.
const Value& tmxAttr(const ValueMap& map, const char* name) {
    auto it = map.find(name);
    return it != map.end() ? it->second : Value::Null;
}

bool tmxHasAttr(const ValueMap& map, const char* name) {
    return map.find(name) != map.end();
}

} // namespace

// Handles an opening tag according to its name and, for tiles and properties, according to
// _parentElement. It is entered again from within itself while an external tileset is read, so
// members set before that nested parse are what the inner document sees.
void TMXMapInfo::onStartElement(void* /*ctx*/, const char* name, const char** atts) {
    const std::string elementName = name != nullptr ? name : "";
    const ValueMap attributeDict = tmxAttributeMap(atts);
    if (elementName == "map") {
        const std::string orientation = tmxAttr(attributeDict, "orientation").asString();
        if (orientation == "orthogonal") {
            _orientation = TMXOrientationOrtho;
        } else if (orientation == "isometric") {
            _orientation = TMXOrientationIso;
        } else if (orientation == "hexagonal") {
            _orientation = TMXOrientationHex;
        } else if (orientation == "staggered") {
            _orientation = TMXOrientationStaggered;
        }
        // Object groups and objects compute their pixel positions from these two sizes, so the map
        // element has to come before them.
        _mapSize = Size(tmxAttr(attributeDict, "width").asFloat(), tmxAttr(attributeDict, "height").asFloat());
        _tileSize = Size(tmxAttr(attributeDict, "tilewidth").asFloat(), tmxAttr(attributeDict, "tileheight").asFloat());
        _parentElement = TMXPropertyMap;
    } else if (elementName == "tileset") {
        const std::string externalTilesetFilename = tmxAttr(attributeDict, "source").asString();
        if (!externalTilesetFilename.empty()) {
            _externalTilesetFilename = externalTilesetFilename;
            const std::string path = FileUtils::getInstance()->fullPathForFilename(
                relativeToDocument(externalTilesetFilename));
            // The first GID stands in the referring document, not in the tileset's own. It is
            // handed over through _currentFirstGID, and _recordFirstGID tells the inner tileset
            // element to use it. Negative values become 0.
            _currentFirstGID = std::max(tmxAttr(attributeDict, "firstgid").asInt(), 0);
            _recordFirstGID = false;
            if (path.empty()) {
                log("TMX: tileset %s not found", externalTilesetFilename.c_str());
            } else if (_tilesetDepth >= kMaxTilesetDepth) {
                // _openDocuments stops loops, while this limit stops long chains of different
                // documents, each of which would nest another parser on the stack.
                log("TMX: tilesets nest deeper than %d documents, %s skipped", kMaxTilesetDepth, path.c_str());
            } else if (isInsideAllowedRoots(path, "tileset")) {
                ++_tilesetDepth;
                parseXMLFile(path);
                --_tilesetDepth;
            }
        } else {
            auto* tileset = new (std::nothrow) TMXTilesetInfo();
            if (tileset == nullptr) return;
            tileset->_name = tmxAttr(attributeDict, "name").asString();
            if (_recordFirstGID) {
                tileset->_firstGid = std::max(tmxAttr(attributeDict, "firstgid").asInt(), 0);
            } else {
                tileset->_firstGid = _currentFirstGID;
                // The handed-over value is used up, so a further tileset element does not take the
                // same range.
                _currentFirstGID = 0;
            }
            tileset->_spacing = tmxAttr(attributeDict, "spacing").asInt();
            tileset->_margin = tmxAttr(attributeDict, "margin").asInt();
            tileset->_tileSize = Size(tmxAttr(attributeDict, "tilewidth").asFloat(),
                                      tmxAttr(attributeDict, "tileheight").asFloat());
            _tilesets.pushBack(tileset);
            // The list holds its own reference, so the one from new is given up here.
            tileset->release();
        }
    } else if (elementName == "tile") {
        // The same element name has two uses: inside a layer it is one cell's GID, otherwise it
        // describes a tile of the latest tileset.
        if (_parentElement == TMXPropertyLayer) {
            if (_layers.empty()) return;
            TMXLayerInfo* layer = _layers.back();
            // A layer with tiles has a checked size.
            if (layer->_tiles == nullptr) return;
            const uint32_t gid = static_cast<uint32_t>(tmxAttr(attributeDict, "gid").asInt());
            const int cells = static_cast<int>(layer->_layerSize.width * layer->_layerSize.height);
            // Cells are filled row by row in document order. Surplus tile elements are ignored,
            // and missing ones leave the zeros from calloc, which mean empty cells.
            if (_xmlTileIndex < cells) layer->_tiles[_xmlTileIndex++] = gid;
        } else {
            if (_tilesets.empty()) return;
            TMXTilesetInfo* tileset = _tilesets.back();
            // Tile ids count from 0 within their tileset, while the property table is keyed by
            // GID: id 3 in a tileset starting at 101 is stored under 104.
            _parentGID = tileset->_firstGid + tmxAttr(attributeDict, "id").asInt();
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = TMXPropertyTile;
        }
    } else if (elementName == "layer") {
        auto* layer = new (std::nothrow) TMXLayerInfo();
        if (layer == nullptr) return;
        layer->_name = tmxAttr(attributeDict, "name").asString();
        layer->_layerSize = Size(tmxAttr(attributeDict, "width").asFloat(), tmxAttr(attributeDict, "height").asFloat());
        layer->_visible = tmxHasAttr(attributeDict, "visible") ? tmxAttr(attributeDict, "visible").asBool() : true;
        if (tmxHasAttr(attributeDict, "opacity")) {
            const float opacity = tmxAttr(attributeDict, "opacity").asFloat() * 255.0f;
            // Kept in 8 bits as the document's value wraps; out-of-range floats clamp first.
            const int wide = (opacity > -2147483648.0f && opacity < 2147483648.0f) ? static_cast<int>(opacity) : 0;
            // An opacity of 0.5 gives 127. A value of 2 gives 510, of which the low 8 bits are
            // 254. NaN or a value beyond the int range gives 0.
            layer->_opacity = static_cast<unsigned char>(wide & 0xFF);
        } else {
            layer->_opacity = 255;
        }
        layer->_offset = Vec2(tmxAttr(attributeDict, "x").asFloat(), tmxAttr(attributeDict, "y").asFloat());
        _layers.pushBack(layer);
        layer->release();
        _parentElement = TMXPropertyLayer;
    } else if (elementName == "objectgroup") {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (group == nullptr) return;
        group->setGroupName(tmxAttr(attributeDict, "name").asString());
        // The group's offset is given in tiles and kept in pixels: x = 2 with tiles 32 wide
        // becomes 64.
        group->setPositionOffset(Vec2(tmxAttr(attributeDict, "x").asFloat() * _tileSize.width,
                                      tmxAttr(attributeDict, "y").asFloat() * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        _parentElement = TMXPropertyObjectGroup;
    } else if (elementName == "image") {
        if (_tilesets.empty()) return;
        TMXTilesetInfo* tileset = _tilesets.back();
        const std::string imagename = tmxAttr(attributeDict, "source").asString();
        tileset->_originSourceImage = imagename;
        std::string path = relativeToDocument(imagename);
        const std::string resolved = FileUtils::getInstance()->fullPathForFilename(path);
        // Only an image that resolves to a place outside the allowed roots loses its path. One
        // that is not found keeps it, and _originSourceImage holds the document's own text in both
        // cases.
        if (!resolved.empty() && !isInsideAllowedRoots(resolved, "image")) path.clear();
        tileset->_sourceImage = path;
    } else if (elementName == "data") {
        startData(attributeDict);
    } else if (elementName == "object") {
        startObject(attributeDict);
    } else if (elementName == "property") {
        const std::string key = tmxAttr(attributeDict, "name").asString();
        const Value value = tmxAttr(attributeDict, "value");
        // A property goes to the newest entry of the kind that is open. For maps, layers and
        // groups insert keeps the first value of a repeated name; for objects and tiles the last
        // one wins. After the owner has closed, the property is dropped.
        switch (_parentElement) {
        case TMXPropertyMap:
            _properties.insert({key, value});
            break;
        case TMXPropertyLayer:
            if (!_layers.empty()) _layers.back()->getProperties().insert({key, value});
            break;
        case TMXPropertyObjectGroup:
            if (!_objectGroups.empty()) _objectGroups.back()->getProperties().insert({key, value});
            break;
        case TMXPropertyObject:
            if (!_objectGroups.empty() && !_objectGroups.back()->getObjects().empty()) {
                Value& object = _objectGroups.back()->getObjects().back();
                // Objects keep properties and attributes in one map, so a property named "x"
                // replaces the object's position.
                if (object.getType() == Value::Type::MAP) object.asValueMap()[key] = value;
            }
            break;
        case TMXPropertyTile: {
            Value& tile = _tileProperties[_parentGID];
            if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
            tile.asValueMap()[key] = value;
            break;
        }
        default:
            break;
        }
    } else if (elementName == "polygon") {
        startPointList(attributeDict, "points");
    } else if (elementName == "polyline") {
        startPointList(attributeDict, "polylinePoints");
    }
}

// Prepares the newest layer for its tiles. Without an encoding they come as tile elements and the
// array is allocated now; with base64 the text is collected and endData builds the array. Any
// other encoding sets no flags, so endData stores nothing.
void TMXMapInfo::startData(const ValueMap& attributeDict) {
    const std::string encoding = tmxAttr(attributeDict, "encoding").asString();
    const std::string compression = tmxAttr(attributeDict, "compression").asString();
    // These flags describe the current data element alone, unlike _layerAttribs, which gathers
    // bits over the whole document. Cleared first, they make endData do nothing for a refused
    // layer.
    _dataAttribs = TMXLayerAttribNone;
    _dataLayer = nullptr;
    _xmlTileIndex = 0;
    _currentString.clear();
    if (_layers.empty()) return;
    TMXLayerInfo* layer = _layers.back();
    const double width = layer->_layerSize.width;
    const double height = layer->_layerSize.height;
    // Two float sizes multiply exactly in double, so the limit is compared without rounding.
    const double cells = width * height;
    // Sizes come from the document: refuse absurd ones before allocating.
    if (!(width >= 1.0 && height >= 1.0) || width != std::floor(width) || height != std::floor(height) ||
        cells > kMaxLayerCells) {
        log("TMX: layer \"%s\" of %gx%g cells refused", layer->_name.c_str(),
            static_cast<double>(layer->_layerSize.width), static_cast<double>(layer->_layerSize.height));
        return;
    }
    _dataLayer = layer;
    if (encoding.empty()) {
        _layerAttribs |= TMXLayerAttribPlainXML;
        _dataAttribs = TMXLayerAttribPlainXML;
        // A layer may contain a second data element; its tiles replace the earlier array.
        if (layer->_ownTiles && layer->_tiles != nullptr) free(layer->_tiles);
        // If this allocation fails, _tiles stays null and the tile elements that follow are
        // skipped.
        layer->_tiles = static_cast<uint32_t*>(calloc(static_cast<size_t>(cells), sizeof(uint32_t)));
        layer->_ownTiles = true;
    } else if (encoding == "base64") {
        _layerAttribs |= TMXLayerAttribBase64;
        _dataAttribs = TMXLayerAttribBase64;
        _storingCharacters = true;
        if (compression == "gzip") {
            _layerAttribs |= TMXLayerAttribGzip;
            _dataAttribs |= TMXLayerAttribGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= TMXLayerAttribZlib;
            _dataAttribs |= TMXLayerAttribZlib;
        }
    }
}

// Finishes a data element. Plain tiles are already in place, so only the counter is reset. Base64
// text is decoded, inflated if needed, checked for length and turned into GIDs, and the layer is
// changed only once all of that has worked.
void TMXMapInfo::endData() {
    if ((_dataAttribs & TMXLayerAttribBase64) == 0) {
        if (_dataAttribs & TMXLayerAttribPlainXML) _xmlTileIndex = 0;
        _dataAttribs = TMXLayerAttribNone;
        return;
    }
    _storingCharacters = false;
    const int attribs = _dataAttribs;
    _dataAttribs = TMXLayerAttribNone;
    std::string text;
    text.swap(_currentString);  // emptied on success and failure alike
    // The tiles belong to the layer whose data element opened, which a malformed document can
    // have followed with another (possibly refused) layer before the data closes.
    TMXLayerInfo* layer = _dataLayer;
    _dataLayer = nullptr;
    if (_layers.empty() || layer != _layers.back()) return;

    unsigned char* buffer = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &buffer);
    if (buffer == nullptr) {
        log("TMX: layer \"%s\": the Base64 data cannot be decoded", layer->_name.c_str());
        return;
    }
    const size_t cells = static_cast<size_t>(layer->_layerSize.width * layer->_layerSize.height);
    const size_t wanted = cells * sizeof(uint32_t);
    ssize_t length = decodedLength;
    if (attribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        unsigned char* inflated = nullptr;
        // The expected byte count is passed as a size hint. The inflated data arrives in a new
        // buffer, so the decoded one is freed whatever the outcome.
        length = ZipUtils::inflateMemoryWithHint(buffer, decodedLength, &inflated, static_cast<ssize_t>(wanted));
        free(buffer);
        buffer = inflated;
        if (buffer == nullptr) {
            log("TMX: layer \"%s\": the compressed data cannot be inflated", layer->_name.c_str());
            return;
        }
    }
    // Four bytes are needed per cell: a 10x10 layer wants 400, and 396 are refused.
    if (length < 0 || static_cast<size_t>(length) < wanted) {
        // Fewer tiles than cells: the layer stays empty rather than being read past its data.
        log("TMX: layer \"%s\": %zd bytes of tiles for %zu cells, layer left empty", layer->_name.c_str(),
            length, cells);
        free(buffer);
        return;
    }
    if (static_cast<size_t>(length) > wanted) {
        // Surplus bytes are cut off to save memory. If realloc fails the old block is still valid
        // and is kept.
        void* cut = realloc(buffer, wanted);
        if (cut != nullptr) buffer = static_cast<unsigned char*>(cut);
    }
    // 32-bit little-endian GIDs.
    uint32_t* tiles = reinterpret_cast<uint32_t*>(buffer);
    // Built from single bytes, the result does not depend on the machine's byte order. Bytes 05 01
    // 00 00 give 0x105, or 261. Working in place is possible because the four bytes are read
    // before their word is written.
    for (size_t i = 0; i < cells; ++i) {
        const unsigned char* b = buffer + i * 4;
        tiles[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                   static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    // The old array is released only now, so a failure above leaves the layer's earlier tiles
    // untouched. The buffer then belongs to the layer.
    if (layer->_ownTiles && layer->_tiles != nullptr) free(layer->_tiles);
    layer->_tiles = tiles;
    layer->_ownTiles = true;
}

// Adds an object to the newest group as a map of attributes, with position and size converted from
// pixels to points. It becomes the target for the properties and point lists that follow.
void TMXMapInfo::startObject(const ValueMap& attributeDict) {
    if (_objectGroups.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap dict;
    // Absent attributes are stored too, as null values, so these keys can be relied on. Width and
    // height are overwritten below with numbers in points.
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        dict[key] = tmxAttr(attributeDict, key);
    }
    const int x = tmxAttr(attributeDict, "x").asInt();
    const int y = tmxAttr(attributeDict, "y").asInt();
    const int height = tmxAttr(attributeDict, "height").asInt();
    const int width = tmxAttr(attributeDict, "width").asInt();
    const float f = EngineServices::getInstance()->getContentScaleFactor();
    const Vec2 offset = group->getPositionOffset();
    dict["x"] = Value((static_cast<float>(x) + offset.x) / f);
    // The document's y runs down from the top; objects read it up from the map's bottom.
    dict["y"] = Value((_mapSize.height * _tileSize.height - static_cast<float>(y) - offset.y -
                       static_cast<float>(height)) / f);
    dict["width"] = Value(static_cast<float>(width) / f);
    dict["height"] = Value(static_cast<float>(height) / f);
    group->getObjects().push_back(Value(std::move(dict)));
    _parentElement = TMXPropertyObject;
}

// Stores the corners of a polygon or polyline in the newest object under `key`. With a group
// offset of (64, 0), "0,0 32,16" becomes (64, 0) and (96, 16). The points stay in whole pixels
// with the document's y direction, unlike the object's own position.
void TMXMapInfo::startPointList(const ValueMap& attributeDict, const char* key) {
    if (_objectGroups.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    if (group->getObjects().empty()) return;
    Value& object = group->getObjects().back();
    if (object.getType() != Value::Type::MAP) return;
    const std::string value = tmxAttr(attributeDict, "points").asString();
    if (value.empty()) return;
    // Held as double so that adding a point to a large offset cannot overflow an int before the
    // sum is clamped.
    const double ox = utils::clampToInt(group->getPositionOffset().x);
    const double oy = utils::clampToInt(group->getPositionOffset().y);
    ValueVector points;
    points.reserve(10);
    std::stringstream pairs(value);
    std::string pair;
    while (std::getline(pairs, pair, ' ')) {
        ValueMap point;
        std::stringstream parts(pair);
        std::string part;
        // The parts are read in order, so a pair without a comma gives a point that has only "x".
        if (std::getline(parts, part, ',')) point["x"] = Value(utils::clampToInt(std::atoi(part.c_str()) + ox));
        if (std::getline(parts, part, ',')) point["y"] = Value(utils::clampToInt(std::atoi(part.c_str()) + oy));
        points.push_back(Value(std::move(point)));
    }
    object.asValueMap()[key] = Value(std::move(points));
}

// Closes an element. Resetting _parentElement keeps later properties from landing on an entry that
// is already complete.
void TMXMapInfo::onEndElement(void* /*ctx*/, const char* name) {
    const std::string elementName = name != nullptr ? name : "";
    if (elementName == "data") {
        endData();
    } else if (elementName == "map" || elementName == "layer" || elementName == "objectgroup" ||
               elementName == "object") {
        _parentElement = TMXPropertyNone;
    } else if (elementName == "tileset") {
        // Tilesets that follow read their own firstgid again, even when the external document
        // could not be read and the handed-over value was not used.
        _recordFirstGID = true;
    }
}

// The parser may deliver one text in several pieces, so they are appended. Text outside a base64
// data element, such as indentation, is ignored.
void TMXMapInfo::onText(void* /*ctx*/, const char* ch, size_t len) {
    if (_storingCharacters && ch != nullptr) _currentString.append(ch, len);
}

} // namespace tessera
