#include "NavMeshBuilder.h"

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshTileCheck.h"

namespace tessera {
namespace navbuild {
namespace {

constexpr float kCellSize = 0.3f;
constexpr float kCellHeight = 0.2f;
constexpr float kAgentHeight = 2.0f;
constexpr float kAgentRadius = 0.6f;
constexpr float kAgentClimb = 0.9f;
constexpr float kMaxError = 1.3f;
constexpr int kLayersPerTile = 4;
constexpr int kMaxObstacles = 128;
// After the asked size, the multiples of this below it are tried, down to this itself, then
// each smaller size down to kMinTileSize.
constexpr int kTileSizeStep = 8;

template <typename T, void (*Release)(T*)>
struct Releaser {
    void operator()(T* p) const { Release(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Releaser<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, Releaser<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using LayerSet = std::unique_ptr<rcHeightfieldLayerSet, Releaser<rcHeightfieldLayerSet, rcFreeHeightfieldLayerSet>>;
using NavMeshPtr = std::unique_ptr<dtNavMesh, Releaser<dtNavMesh, dtFreeNavMesh>>;
using TileCachePtr = std::unique_ptr<dtTileCache, Releaser<dtTileCache, dtFreeTileCache>>;

// ---- OBJ text

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, its "#" comment cut off.
void splitWords(const char* begin, const char* end, std::vector<std::string>& words) {
    words.clear();
    const char* comment = static_cast<const char*>(std::memchr(begin, '#', static_cast<size_t>(end - begin)));
    if (comment != nullptr) end = comment;
    while (begin < end) {
        while (begin < end && isBlank(*begin)) ++begin;
        const char* word = begin;
        while (begin < end && !isBlank(*begin)) ++begin;
        if (begin > word) words.emplace_back(word, begin);
    }
}

bool parseCoordinate(const std::string& word, float& value, std::string& error) {
    char* end = nullptr;
    const double number = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size()) {
        error = "coordinate \"" + word + "\" is not a number";
        return false;
    }
    if (!std::isfinite(number)) {
        error = "coordinate " + word + " is not finite";
        return false;
    }
    if (std::fabs(number) > kMaxCoordinate) {
        error = "coordinate " + word + " is past 1048576 m from the origin, where floats are too coarse for 0.3 m cells";
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

// A whole decimal integer, with its sign; past the long long range it reads as the range's end.
bool parseInteger(const std::string& text, long long& value) {
    if (text.empty()) return false;
    size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (digits == text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// The vertex index of i, i/t, i//n or i/t/n, and its text; the texture and normal indices are
// not used, but must be integers where they are written.
bool parseFaceVertex(const std::string& word, long long& index, std::string& text) {
    const size_t first = word.find('/');
    text = word.substr(0, first);
    if (!parseInteger(text, index)) return false;
    if (first == std::string::npos) return true;
    const size_t second = word.find('/', first + 1);
    long long unused = 0;
    const std::string texture = word.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second == std::string::npos) return parseInteger(texture, unused);
    return (texture.empty() || parseInteger(texture, unused)) && parseInteger(word.substr(second + 1), unused);
}

// A face vertex written before the vertex it names, checked once every vertex is read.
struct ForwardIndex {
    long long index;
    int line;
    std::string text;
};

bool readObjLine(const std::vector<std::string>& words, int line, Geometry& geometry, std::vector<int>& face,
                 std::vector<ForwardIndex>& forward, std::string& error) {
    if (words[0] == "v") {
        if (words.size() < 4) {
            error = "a vertex of " + std::to_string(words.size() - 1) + " coordinates, where x, y and z are needed";
            return false;
        }
        // A w, or the colour some tools write after x, y and z, is not used.
        float xyz[3];
        for (int i = 0; i < 3; ++i) {
            if (!parseCoordinate(words[static_cast<size_t>(i) + 1], xyz[i], error)) return false;
        }
        geometry.verts.insert(geometry.verts.end(), xyz, xyz + 3);
        return true;
    }
    if (words[0] != "f") return true;
    if (words.size() < 4) {
        error = "a face of " + std::to_string(words.size() - 1) + " vertices, where at least 3 are needed";
        return false;
    }
    const long long read = static_cast<long long>(geometry.verts.size() / 3);
    face.clear();
    for (size_t i = 1; i < words.size(); ++i) {
        long long index = 0;
        std::string text;
        if (!parseFaceVertex(words[i], index, text)) {
            error = "face vertex \"" + words[i] + "\" is not one of i, i/t, i//n and i/t/n";
            return false;
        }
        if (index == 0) {
            error = "face index 0, where indices count from 1 (or back from -1)";
            return false;
        }
        if (index < 0) {
            if (index < -read) {
                error = "face index " + text + " reaches before the first of the " +
                        std::to_string(read) + " vertices read so far";
                return false;
            }
            index += read;
        } else {
            // Vertices may follow the faces that name them.
            if (index > read) forward.push_back({index, line, text});
            index = index > INT_MAX ? 0 : index - 1;
        }
        face.push_back(static_cast<int>(index));
    }
    for (size_t i = 2; i < face.size(); ++i) geometry.tris.insert(geometry.tris.end(), {face[0], face[i - 1], face[i]});
    return true;
}

// ---- Tiles

rcConfig tileConfig(const Geometry& geometry, int tileSize) {
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = kCellSize;
    cfg.ch = kCellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = static_cast<int>(std::ceil(kAgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(kAgentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(kAgentRadius / cfg.cs));
    cfg.maxSimplificationError = kMaxError;
    cfg.tileSize = tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    rcCalcBounds(geometry.verts.data(), static_cast<int>(geometry.verts.size() / 3), cfg.bmin, cfg.bmax);
    return cfg;
}

// Recast's layer pass numbers the runs of walkable spans along each row of a tile's inner
// cells, one byte each, in a table as long as a row with its border: a row that crosses more
// runs (floors stacked higher than the tile is wide) writes past it. A run starts at a
// walkable span without a walkable span joined to it on its -x side within the inner cells.
// Answers the most runs in a row.
int mostRunsInARow(const rcCompactHeightfield& chf, int borderSize) {
    int most = 0;
    for (int y = borderSize; y < chf.height - borderSize; ++y) {
        int runs = 0;
        for (int x = borderSize; x < chf.width - borderSize; ++x) {
            const rcCompactCell& cell = chf.cells[x + y * chf.width];
            for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
                if (chf.areas[i] == RC_NULL_AREA) continue;
                const rcCompactSpan& span = chf.spans[i];
                bool joined = false;
                if (x > borderSize && rcGetCon(span, 0) != RC_NOT_CONNECTED) {
                    const int ax = x + rcGetDirOffsetX(0);
                    const int ay = y + rcGetDirOffsetY(0);
                    const unsigned ai = chf.cells[ax + ay * chf.width].index + rcGetCon(span, 0);
                    joined = chf.areas[ai] != RC_NULL_AREA;
                }
                if (!joined) ++runs;
            }
        }
        most = std::max(most, runs);
    }
    return most;
}

// Recast's compact height field counts the walkable spans of a column in a byte: a 256th
// (floors stacked that deep) wraps the count, and the column loses its lowest floors. Answers
// the most walkable spans in a column.
int mostWalkableSpans(const rcHeightfield& solid) {
    int most = 0;
    for (int i = 0; i < solid.width * solid.height; ++i) {
        int count = 0;
        for (const rcSpan* span = solid.spans[i]; span != nullptr; span = span->next) {
            if (span->area != RC_NULL_AREA) ++count;
        }
        most = std::max(most, count);
    }
    return most;
}

// Rasterises tile tx,ty (with its border) and appends its layers to the set.
// Where it fails, `longerRows` tells whether longer rows may mend it.
bool buildTile(rcContext& ctx, const Geometry& geometry, const rcConfig& cfg, int tx, int ty, TileSet& set,
               const Notes& note, std::string& error, bool& longerRows) {
    const int nverts = static_cast<int>(geometry.verts.size() / 3);
    const int ntris = static_cast<int>(geometry.tris.size() / 3);
    rcConfig tcfg = cfg;
    const float tcs = cfg.tileSize * cfg.cs;
    tcfg.bmin[0] = cfg.bmin[0] + tx * tcs - cfg.borderSize * cfg.cs;
    tcfg.bmin[2] = cfg.bmin[2] + ty * tcs - cfg.borderSize * cfg.cs;
    tcfg.bmax[0] = cfg.bmin[0] + (tx + 1) * tcs + cfg.borderSize * cfg.cs;
    tcfg.bmax[2] = cfg.bmin[2] + (ty + 1) * tcs + cfg.borderSize * cfg.cs;
    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, tcfg.width, tcfg.height, tcfg.bmin, tcfg.bmax, tcfg.cs, tcfg.ch)) {
        error = "no memory for the height field";
        return false;
    }
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, tcfg.walkableSlopeAngle, geometry.verts.data(), nverts, geometry.tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), nverts, geometry.tris.data(), areas.data(), ntris, *solid,
                              tcfg.walkableClimb)) {
        error = "the triangles could not be rasterised";
        return false;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, tcfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, tcfg.walkableHeight, tcfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, tcfg.walkableHeight, *solid);
    const int spans = mostWalkableSpans(*solid);
    if (spans > 255) {
        error = "a column of its cells holds " + std::to_string(spans) +
                " walkable spans, more than the 255 Recast's compact height field counts";
        return false;
    }
    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, tcfg.walkableHeight, tcfg.walkableClimb, *solid, *chf)) {
        error = "no compact height field";
        return false;
    }
    solid.reset();
    rcErodeWalkableArea(&ctx, tcfg.walkableRadius, *chf);
    // The run numbers are bytes, 0xff meaning none.
    const int runsHeld = std::min(chf->width, 255);
    const int runs = mostRunsInARow(*chf, tcfg.borderSize);
    if (runs > runsHeld) {
        longerRows = true;
        error = "a row of its cells crosses " + std::to_string(runs) + " pieces of floor, more than the " +
                std::to_string(runsHeld) + " Recast's layer pass holds at this size";
        return false;
    }
    LayerSet lset(rcAllocHeightfieldLayerSet());
    if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, tcfg.borderSize, tcfg.walkableHeight, *lset)) {
        error = "its height-field layers could not be built";
        return false;
    }
    if (lset->nlayers > kLayersPerTile) {
        note("tile " + std::to_string(tx) + "," + std::to_string(ty) + " has " + std::to_string(lset->nlayers) +
             " layers; the lowest " + std::to_string(kLayersPerTile) + " are kept");
    }
    FastLZCompressor compressor;
    for (int i = 0; i < lset->nlayers && i < kLayersPerTile; ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
        std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int size = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data,
                                                 &size))) {
            error = "layer " + std::to_string(i) + " could not be packed";
            return false;
        }
        set.layers.emplace_back(data, data + size);
        dtFree(data);
    }
    return true;
}

// Why the engine would refuse a set, or skip one of its layers: a tile cache and mesh made from
// the set's header as the engine makes them, which take the layers one by one.
class EngineReader {
public:
    // Why the engine would refuse the header, or an empty text.
    std::string open(const TileSetHeader& header) {
        const std::string problem = checkTileSetParams(header);
        if (!problem.empty()) return "the set's parameters: " + problem;
        _mesh.reset(dtAllocNavMesh());
        if (!_mesh || dtStatusFailed(_mesh->init(&header.meshParams))) return "Detour refuses the mesh parameters";
        _cache.reset(dtAllocTileCache());
        if (!_cache || dtStatusFailed(_cache->init(&header.cacheParams, &_allocator, &_compressor, &_process))) {
            return "Detour refuses the tile-cache parameters";
        }
        return std::string();
    }

    // Why the engine would skip the layer, or an empty text; `place` is where it belongs.
    std::string add(const std::vector<unsigned char>& layer, TileLayerPlace& place) {
        bool outOfMemory = false;
        return addCheckedTile(*_cache, *_mesh, layer.data(), static_cast<int>(layer.size()), &place, &outOfMemory);
    }

    // The polygons of a tile built, 0 for none.
    int polygons(const TileLayerPlace& place) const {
        const dtNavMesh& mesh = *_mesh;
        const dtMeshTile* tile = mesh.getTileAt(place.tx, place.ty, place.tlayer);
        return tile != nullptr && tile->header != nullptr ? tile->header->polyCount : 0;
    }

    // Takes the layers at tx,ty out of the cache and the mesh, which then have room for the
    // next tile's.
    void clear(int tx, int ty) {
        dtCompressedTileRef refs[kLayersPerTile];
        const int count = _cache->getTilesAt(tx, ty, refs, kLayersPerTile);
        for (int i = 0; i < count; ++i) _cache->removeTile(refs[i], nullptr, nullptr);
        for (int layer = 0; layer < kLayersPerTile; ++layer) {
            const dtMeshTile* tile = static_cast<const dtNavMesh&>(*_mesh).getTileAt(tx, ty, layer);
            if (tile != nullptr) _mesh->removeTile(_mesh->getTileRef(tile), nullptr, nullptr);
        }
    }

private:
    LinearAllocator _allocator{NavMesh::kArenaBytes};
    FastLZCompressor _compressor;
    std::unique_ptr<OffMeshLinkSet> _links = std::make_unique<OffMeshLinkSet>();
    MeshProcess _process{_links.get()};
    NavMeshPtr _mesh;
    TileCachePtr _cache;  // released first
};

// A polygon's id holds its tile's number and its own in 22 bits: the more tiles a set has room
// for, the fewer polygons a tile may number.
int polygonsForRoom(int tiles) {
    int tileBits = 1;
    while (tileBits < 22 && (1 << tileBits) < tiles) ++tileBits;
    return 1 << (22 - tileBits);
}

// The set's header with room for one tile's layers, each of which may number the most
// polygons: the builder reads each tile so and counts its polygons against the room the
// whole set leaves them, which is known once every tile is built.
TileSetHeader roomForOneTile(const TileSetHeader& header) {
    TileSetHeader one = header;
    one.meshParams.maxTiles = kLayersPerTile;
    one.meshParams.maxPolys = polygonsForRoom(kLayersPerTile);
    one.cacheParams.maxTiles = kLayersPerTile;
    return one;
}

// Gives the header room for `layers` layers, and at least one a tile of its grid, as the
// tile count checked before the tiles are built.
void setRoom(TileSetHeader& header, long long layers) {
    const int room = static_cast<int>(std::min<long long>(std::max<long long>(layers, 1), INT_MAX));
    header.cacheParams.maxTiles = room;
    header.meshParams.maxTiles = room;
    header.meshParams.maxPolys = polygonsForRoom(room);
}

// An area on the ground, in x and z.
struct Spot {
    float x0, z0, x1, z1;
    bool overlaps(const Spot& other) const {
        return x0 < other.x1 && other.x0 < x1 && z0 < other.z1 && other.z0 < z1;
    }
};

// Why a size failed, and whether larger tiles may mend it: fewer tiles may pass the header
// and leave each more polygons, and their rows are longer.
struct SizeFailure {
    std::string text;
    bool headerRefused = false;
    bool largerMayMend = false;
    bool atTile = false;
    Spot tile{};
};

// Builds the set of tiles of `size` cells tile by tile, reading each tile's layers the
// engine's way once it is built, up to the first failure. Given spots, builds only the tiles
// over them: a set is loaded whole or not at all, so a size that fails there fails, found at
// the cost of a few tiles.
bool buildSize(const Geometry& geometry, int size, const std::vector<Spot>* spots, TileSet& set, const Notes& note,
               SizeFailure& failure) {
    planTileSet(geometry, size, set);
    EngineReader reader;
    failure.text = reader.open(set.header);
    if (failure.text.empty()) failure.text = reader.open(roomForOneTile(set.header));
    if (!failure.text.empty()) {
        failure.text += " (" + std::to_string(set.tilesX) + " x " + std::to_string(set.tilesY) + " tiles)";
        failure.headerRefused = true;
        failure.largerMayMend = true;
        return false;
    }
    const long long gridTiles = static_cast<long long>(set.tilesX) * set.tilesY;
    // The set's room is known once every tile is built: a tile with more polygons than the
    // room for the layers built so far leaves them fails at once, the most polygons of any
    // tile are checked against the whole set's room at the end.
    const auto tooManyPolygons = [&](const TileLayerPlace& place, int polygons) {
        TileSetHeader room = set.header;
        setRoom(room, std::max<long long>(gridTiles, static_cast<long long>(set.layers.size())));
        if (polygons <= room.meshParams.maxPolys) return false;
        failure.text = "tile " + std::to_string(place.tx) + "," + std::to_string(place.ty) + " layer " +
                       std::to_string(place.tlayer) + ": its " + std::to_string(polygons) +
                       " polygons are more than the " + std::to_string(room.meshParams.maxPolys) +
                       " a tile may number in a set of room for " + std::to_string(room.meshParams.maxTiles) +
                       " tiles";
        failure.atTile = true;
        failure.largerMayMend = true;
        return true;
    };
    const rcConfig cfg = tileConfig(geometry, size);
    const float width = size * cfg.cs;
    rcContext ctx(false);
    int mostPolygons = 0;
    TileLayerPlace mostAt;
    Spot mostTile{};
    for (int ty = 0; ty < set.tilesY; ++ty) {
        for (int tx = 0; tx < set.tilesX; ++tx) {
            const Spot tile{cfg.bmin[0] + tx * width, cfg.bmin[2] + ty * width, cfg.bmin[0] + (tx + 1) * width,
                            cfg.bmin[2] + (ty + 1) * width};
            if (spots != nullptr &&
                std::none_of(spots->begin(), spots->end(), [&tile](const Spot& s) { return s.overlaps(tile); })) {
                continue;
            }
            failure.tile = tile;
            const size_t first = set.layers.size();
            std::string error;
            if (!buildTile(ctx, geometry, cfg, tx, ty, set, note, error, failure.largerMayMend)) {
                failure.text = "tile " + std::to_string(tx) + "," + std::to_string(ty) + ": " + error;
                failure.atTile = true;
                return false;
            }
            for (size_t i = first; i < set.layers.size(); ++i) {
                TileLayerPlace place;
                const std::string problem = reader.add(set.layers[i], place);
                if (!problem.empty()) {
                    failure.text = "tile " + std::to_string(place.tx) + "," + std::to_string(place.ty) + " layer " +
                                   std::to_string(place.tlayer) + ": " + problem;
                    failure.atTile = true;
                    return false;
                }
                const int polygons = reader.polygons(place);
                if (tooManyPolygons(place, polygons)) return false;
                if (polygons > mostPolygons) {
                    mostPolygons = polygons;
                    mostAt = place;
                    mostTile = tile;
                }
            }
            reader.clear(tx, ty);
        }
    }
    failure.tile = mostTile;
    if (tooManyPolygons(mostAt, mostPolygons)) return false;
    setRoom(set.header, std::max<long long>(gridTiles, static_cast<long long>(set.layers.size())));
    set.header.numTiles = static_cast<int32_t>(set.layers.size());
    return true;
}

std::string sizeNote(int size, const std::string& text) {
    return "tiles of " + std::to_string(size) + " cells: " + text;
}

enum class Outcome { Built, Refused, HeaderRefused };

// The sizes tried for one geometry, and the places where they failed: a later size is built
// whole only once the tiles over those places pass, so that sizes that fail where an earlier
// one did cost a few tiles each and not a whole set.
class SizeSearch {
public:
    SizeSearch(const Geometry& geometry, const Notes& note) : _geometry(geometry), _note(note) {}

    // Builds the set of `size`, or tells why not (a refused header only where `sayHeader`).
    Outcome attempt(int size, TileSet& set, bool sayHeader = true) {
        _tried.push_back(size);
        SizeFailure failure;
        const Notes quiet = [](const std::string&) {};
        const Notes loud = [this](const std::string& line) {
            flush();
            _note(line);
        };
        bool built = false;
        if (_spots.empty() || buildSize(_geometry, size, &_spots, set, quiet, failure)) {
            failure = SizeFailure();
            built = buildSize(_geometry, size, nullptr, set, loud, failure);
            if (!built && failure.atTile) _spots.push_back(failure.tile);
        }
        if (built) {
            flush();
            return Outcome::Built;
        }
        if (failure.headerRefused && !sayHeader) return Outcome::HeaderRefused;
        tell(size, failure.text);
        (failure.largerMayMend ? _mendable : _unmendable).push_back(size);
        return failure.headerRefused ? Outcome::HeaderRefused : Outcome::Refused;
    }

    bool tried(int size) const { return std::find(_tried.begin(), _tried.end(), size) != _tried.end(); }

    // The sizes above the smallest one refused for what larger tiles may mend, up to the first
    // refused for what they do not (more regions, more memory, deeper columns: larger tiles
    // fare no better); from > to where there are none.
    void largerSizes(int& from, int& to) const {
        from = kMaxTileSize + 1;
        to = kMaxTileSize;
        if (_mendable.empty()) return;
        const int mendable = *std::min_element(_mendable.begin(), _mendable.end());
        from = std::max(mendable + 1, kMinTileSize);
        for (const int size : _unmendable) {
            if (size > mendable) to = std::min(to, size - 1);
        }
    }

    // From now on, sizes refused in a row alike (the same text but for its numbers) are told
    // in one line.
    void mergeNotes() { _merge = true; }

    void flush() {
        if (_pendingTo == 0) return;
        if (_pendingFrom == _pendingTo) {
            _note(sizeNote(_pendingTo, _pendingLast));
        } else {
            const std::string sizes = std::to_string(_pendingFrom) + " to " + std::to_string(_pendingTo);
            _note("tiles of " + sizes + " cells" +
                  (_pendingFirst == _pendingLast ? ": " : ", each refused alike; at " + std::to_string(_pendingTo) +
                                                              " cells: ") +
                  _pendingLast);
        }
        _pendingTo = 0;
    }

private:
    static std::string withoutNumbers(const std::string& text) {
        std::string kind;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                kind += c;
            } else if (kind.empty() || kind.back() != '#') {
                kind += '#';
            }
        }
        return kind;
    }

    void tell(int size, const std::string& text) {
        if (!_merge) {
            _note(sizeNote(size, text));
            return;
        }
        if (_pendingTo != 0 && withoutNumbers(text) == withoutNumbers(_pendingLast)) {
            _pendingTo = size;
            _pendingLast = text;
            return;
        }
        flush();
        _pendingFrom = _pendingTo = size;
        _pendingFirst = _pendingLast = text;
    }

    const Geometry& _geometry;
    const Notes& _note;
    std::vector<Spot> _spots;
    std::vector<int> _tried;
    std::vector<int> _mendable;
    std::vector<int> _unmendable;
    bool _merge = false;
    int _pendingFrom = 0;
    int _pendingTo = 0;
    std::string _pendingFirst;
    std::string _pendingLast;
};

} // namespace

bool readObj(const char* text, std::size_t size, Geometry& geometry, std::string& error) {
    geometry.verts.clear();
    geometry.tris.clear();
    std::vector<std::string> words;
    std::vector<int> face;
    std::vector<ForwardIndex> forward;
    const char* end = text + size;
    // Editors that save UTF-8 may start the text with a byte-order mark: it is not a statement.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    int line = 0;
    for (const char* begin = text; begin < end;) {
        ++line;
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
        const char* stop = newline != nullptr ? newline : end;
        splitWords(begin, stop, words);
        if (!words.empty() && !readObjLine(words, line, geometry, face, forward, error)) {
            error = "line " + std::to_string(line) + ": " + error;
            return false;
        }
        begin = stop + 1;
    }
    const long long count = static_cast<long long>(geometry.verts.size() / 3);
    for (const ForwardIndex& f : forward) {
        if (f.index > count) {
            error = "line " + std::to_string(f.line) + ": face index " + f.text + " is past the " +
                    std::to_string(count) + " vertices";
            return false;
        }
    }
    if (geometry.tris.empty()) {
        error = "no faces";
        return false;
    }
    return true;
}

void planTileSet(const Geometry& geometry, int tileSize, TileSet& set) {
    const rcConfig cfg = tileConfig(geometry, tileSize);
    int gw = 0;
    int gh = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gw, &gh);
    // Geometry flat in x or z still makes one tile: a set without tiles has no parameters.
    set.tilesX = std::max(1, (gw + tileSize - 1) / tileSize);
    set.tilesY = std::max(1, (gh + tileSize - 1) / tileSize);
    set.layers.clear();

    TileSetHeader& header = set.header;
    std::memset(&header, 0, sizeof(header));
    header.magic = kTileSetMagic;
    header.version = kTileSetVersion;
    dtTileCacheParams& tcparams = header.cacheParams;
    std::memcpy(tcparams.orig, cfg.bmin, sizeof(tcparams.orig));
    tcparams.cs = cfg.cs;
    tcparams.ch = cfg.ch;
    tcparams.width = tileSize;
    tcparams.height = tileSize;
    tcparams.walkableHeight = kAgentHeight;
    tcparams.walkableRadius = kAgentRadius;
    tcparams.walkableClimb = kAgentClimb;
    tcparams.maxSimplificationError = kMaxError;
    tcparams.maxObstacles = kMaxObstacles;
    dtNavMeshParams& params = header.meshParams;
    std::memcpy(params.orig, cfg.bmin, sizeof(params.orig));
    params.tileWidth = tileSize * cfg.cs;
    params.tileHeight = tileSize * cfg.cs;
    // A layer a tile, as a floor has, until the tiles are built and their layers counted;
    // past the int range the most an int holds, which the engine's own check refuses.
    setRoom(header, static_cast<long long>(set.tilesX) * set.tilesY);
}

std::string paramsRefusal(const TileSetHeader& header) {
    EngineReader reader;
    return reader.open(header);
}

bool checkHeights(const Geometry& geometry, std::string& error) {
    const rcConfig cfg = tileConfig(geometry, kDefaultTileSize);
    // As Recast rasterises: whole cells above the lowest vertex, below its last.
    const float cells = (cfg.bmax[1] - cfg.bmin[1]) * (1.0f / cfg.ch);
    if (std::floor(cells) < RC_SPAN_MAX_HEIGHT) return true;
    char text[256];
    std::snprintf(text, sizeof(text),
                  "heights from %g to %g m, %g m apart, where Recast's spans hold less than %g m (%d cells of %g m)",
                  cfg.bmin[1], cfg.bmax[1], cfg.bmax[1] - cfg.bmin[1], RC_SPAN_MAX_HEIGHT * cfg.ch, RC_SPAN_MAX_HEIGHT,
                  cfg.ch);
    error = text;
    return false;
}

std::vector<int> tileSizesFrom(int asked) {
    std::vector<int> sizes = {asked};
    for (int size = (asked - 1) / kTileSizeStep * kTileSizeStep; size >= kTileSizeStep; size -= kTileSizeStep) {
        sizes.push_back(size);
    }
    for (int size = std::min(asked, kTileSizeStep) - 1; size >= kMinTileSize; --size) sizes.push_back(size);
    return sizes;
}

bool buildLoadableSet(const Geometry& geometry, int asked, TileSet& set, int& size, const Notes& note,
                      SizeRange* larger) {
    if (larger != nullptr) *larger = SizeRange();
    std::string error;
    if (!checkHeights(geometry, error)) {
        note(error);
        return false;
    }
    SizeSearch search(geometry, note);
    bool askedRefused = false;
    for (const int tried : tileSizesFrom(asked)) {
        const Outcome outcome = search.attempt(tried, set);
        if (outcome == Outcome::Built) {
            size = tried;
            return true;
        }
        // Smaller tiles are more of them, and the rest of the header does not depend on
        // their size: no smaller size passes.
        if (outcome == Outcome::HeaderRefused) {
            askedRefused = tried == asked;
            break;
        }
    }
    // Each of those sizes in order; those whose header is refused are passed over unsaid.
    int from = 0;
    int to = 0;
    search.largerSizes(from, to);
    if (larger != nullptr && from <= to) *larger = SizeRange{from, to};
    search.mergeNotes();
    bool anyHeaderTaken = false;
    for (int tried = from; tried <= to; ++tried) {
        if (search.tried(tried)) continue;
        const Outcome outcome = search.attempt(tried, set, false);
        if (outcome == Outcome::Built) {
            size = tried;
            return true;
        }
        anyHeaderTaken = anyHeaderTaken || outcome != Outcome::HeaderRefused;
    }
    search.flush();
    if (askedRefused && !anyHeaderTaken) {
        note("no tiles up to " + std::to_string(kMaxTileSize) + " cells make a set whose parameters the engine takes");
    }
    return false;
}

bool writeTileSet(const std::string& path, const TileSet& set, std::string& error) {
    const std::string part = path + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) {
        error = part + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(&set.header, sizeof(set.header), 1, out) == 1;
    uint32_t ref = 0;
    for (const std::vector<unsigned char>& layer : set.layers) {
        if (!written) break;
        const TileRecordHeader record{++ref, static_cast<int32_t>(layer.size())};
        written = std::fwrite(&record, sizeof(record), 1, out) == 1 &&
                  std::fwrite(layer.data(), layer.size(), 1, out) == 1;
    }
    if (!written) error = part + ": " + std::strerror(errno);
    if (std::fclose(out) != 0 && written) {
        error = part + ": " + std::strerror(errno);
        written = false;
    }
    if (written && std::rename(part.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (!written) std::remove(part.c_str());
    return written;
}

} // namespace navbuild
} // namespace tessera
