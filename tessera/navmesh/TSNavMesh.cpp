/*
 * Loads a tiled navigation mesh from a set file plus a geometry file, and steps the agents and
 * obstacles that join it. Loading checks the header, builds the Detour objects and adds the tiles
 * record by record; a load that is refused frees whatever it had built. Agents and obstacles sit
 * in fixed slot lists, retained while there, and are tied to the crowd, query and tile cache, so
 * they are detached before those objects go. update runs pre-steps, the Detour updates and
 * post-steps in that order, and the debug methods record the current state for drawing.
 */
#include "tessera/navmesh/TSNavMesh.h"

#include <DebugDraw.h>
#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourDebugDraw.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "tessera/core/TSData.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/navmesh/TSNavMeshAgent.h"
#include "tessera/navmesh/TSNavMeshObstacle.h"
#include "tessera/navmesh/TSNavMeshTileCheck.h"
#include "tessera/navmesh/TSNavMeshUtils.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

NavMesh::NavMesh()
    : _navMesh(nullptr),
      _navMeshQuery(nullptr),
      _crowd(nullptr),
      _tileCache(nullptr),
      _allocator(nullptr),
      _compressor(nullptr),
      _meshProcess(nullptr),
      _geomData(nullptr),
      _isDebugDrawEnabled(false) {}

NavMesh::~NavMesh() {
    // Agents and obstacles may outlive the mesh: they must not keep its Detour objects.
    for (NavMeshAgent*& agent : _agentList) {
        if (agent == nullptr) continue;
        agent->detachFromCrowd(nullptr);
        agent->setNavQuery(nullptr);
        // The back pointer is cleared before the release, which may destroy the agent.
        agent->_navMesh = nullptr;
        agent->release();
        agent = nullptr;
    }
    for (NavMeshObstacle*& obstacle : _obstacleList) {
        if (obstacle == nullptr) continue;
        obstacle->detachFromTileCache(nullptr);
        obstacle->_navMesh = nullptr;
        obstacle->release();
        obstacle = nullptr;
    }
    _agentList.clear();
    _obstacleList.clear();
    freeMeshObjects();
}

void NavMesh::freeMeshObjects() {
    // The tile cache was given the allocator, compressor and mesh process, and the mesh process
    // the link set, so users go before what they use. Detour's free functions and delete accept
    // null, so a half-built mesh can be freed too.
    dtFreeTileCache(_tileCache);
    dtFreeCrowd(_crowd);
    dtFreeNavMesh(_navMesh);
    dtFreeNavMeshQuery(_navMeshQuery);
    delete _allocator;
    delete _compressor;
    delete _meshProcess;
    delete _geomData;
    // Nulled so that the destructor can call this again after a failed load, and so that
    // initWithFilePath sees an empty mesh.
    _tileCache = nullptr;
    _crowd = nullptr;
    _navMesh = nullptr;
    _navMeshQuery = nullptr;
    _allocator = nullptr;
    _compressor = nullptr;
    _meshProcess = nullptr;
    _geomData = nullptr;
}

// The caller gets an autoreleased mesh and must retain it to keep it; a failed load answers null.
NavMesh* NavMesh::create(const std::string& navFilePath, const std::string& geomFilePath) {
    auto* mesh = new (std::nothrow) NavMesh();
    if (mesh != nullptr && mesh->initWithFilePath(navFilePath, geomFilePath)) {
        mesh->autorelease();
        return mesh;
    }
    delete mesh;
    return nullptr;
}

bool NavMesh::initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath) {
    // Its agents and obstacles keep the crowd and the tile cache they joined: a mesh is made
    // once.
    if (_navMesh != nullptr) {
        log("NavMesh: initWithFilePath(%s) on a mesh made from %s is ignored", navFilePath.c_str(),
            _navFilePath.c_str());
        return false;
    }
    // Geometry first: readTileCacheFile hands the link set to the mesh process it makes.
    if (!readGeometryFile(geomFilePath) || !readTileCacheFile(navFilePath)) {
        // What the failed read made goes: the mesh is empty, as new made it.
        freeMeshObjects();
        return false;
    }
    _navFilePath = navFilePath;
    _geomFilePath = geomFilePath;
    return true;
}

namespace {

// A whole set refused: one line with the reason, in the shape of a skipped tile's line.
bool refuseSet(const std::string& path, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool refuseSet(const std::string& path, const char* format, ...) {
    char reason[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    log("NavMesh: %s: %s", path.c_str(), reason);
    // The answer is always false, so a loader can log and give up in one return.
    return false;
}

} // namespace

bool NavMesh::readGeometryFile(const std::string& path) {
    const Data data = FileUtils::getInstance()->loadFileData(path);
    if (data.isNull()) return refuseSet(path, "cannot be read, or is empty");
    _geomData = new OffMeshLinkSet();
    _geomData->parse(data.getBytes(), static_cast<size_t>(data.getSize()));
    return true;
}

bool NavMesh::readTileCacheFile(const std::string& path) {
    const Data data = FileUtils::getInstance()->loadFileData(path);
    if (data.isNull()) return refuseSet(path, "cannot be read, or is empty");
    const unsigned char* bytes = data.getBytes();
    const size_t size = static_cast<size_t>(data.getSize());
    // Files also arrive by hot update: nothing is read past the end.
    if (size < sizeof(TileSetHeader)) {
        return refuseSet(path, "%zu bytes, shorter than a tile-cache set header", size);
    }
    TileSetHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    if (header.magic != kTileSetMagic) return refuseSet(path, "not a tile-cache set");
    if (header.version != kTileSetVersion) {
        return refuseSet(path, "version %d, where %d is read", header.version, kTileSetVersion);
    }
    const std::string unusable = checkTileSetParams(header);
    // The reason goes through %s so that a percent sign in it is not taken for a format.
    if (!unusable.empty()) return refuseSet(path, "%s", unusable.c_str());
    if (header.numTiles < 0) return refuseSet(path, "a tile count of %d", header.numTiles);

    // From here on each object is stored in its member at once, so an early return leaves it for
    // initWithFilePath to free.
    _navMesh = dtAllocNavMesh();
    if (_navMesh == nullptr) return refuseSet(path, "no memory for the mesh");
    const dtStatus meshInit = _navMesh->init(&header.meshParams);
    if (dtStatusFailed(meshInit)) return refuseSet(path, "mesh parameters refused (Detour status 0x%x)", meshInit);
    _tileCache = dtAllocTileCache();
    if (_tileCache == nullptr) return refuseSet(path, "no memory for the tile cache");
    _allocator = new LinearAllocator(kArenaBytes);
    _compressor = new FastLZCompressor();
    _meshProcess = new MeshProcess(_geomData);
    const dtStatus cacheInit = _tileCache->init(&header.cacheParams, _allocator, _compressor, _meshProcess);
    if (dtStatusFailed(cacheInit)) {
        return refuseSet(path, "tile-cache parameters refused (Detour status 0x%x)", cacheInit);
    }

    // A set without tiles is a mesh without tiles; one whose every tile is damaged is refused.
    int damaged = 0;
    size_t pos = sizeof(TileSetHeader);
    for (int i = 0; i < header.numTiles; ++i) {
        // pos never passes size, so this unsigned subtraction cannot wrap.
        if (size - pos < sizeof(TileRecordHeader)) {
            log("NavMesh: %s: the file ends before tile record %d", path.c_str(), i);
            ++damaged;
            break;
        }
        TileRecordHeader record;
        std::memcpy(&record, bytes + pos, sizeof(record));
        pos += sizeof(record);
        // An empty record ends the list early and does not count as damage.
        if (record.tileRef == 0 || record.dataSize <= 0) break;
        // With 500 bytes left, a record claiming 600 stops the loop, because the next record could
        // not be found. The size is known to be positive here, so the cast keeps its value.
        if (static_cast<size_t>(record.dataSize) > size - pos) {
            log("NavMesh: %s: tile record %d claims %d bytes, %zu remain", path.c_str(), i, record.dataSize,
                size - pos);
            ++damaged;
            break;
        }
        bool outOfMemory = false;
        if (!addTileRecord(path, i, bytes + pos, record.dataSize, &outOfMemory)) ++damaged;
        if (outOfMemory) break;
        pos += static_cast<size_t>(record.dataSize);
    }
    // Three records of which one is damaged still load as two tiles; if all three are damaged the
    // set is refused. A set that lists no tiles passes, since damaged stays 0.
    if (damaged > 0 && getTileCount() == 0) return refuseSet(path, "no usable tile");

    _crowd = dtAllocCrowd();
    if (_crowd == nullptr || !_crowd->init(kMaxAgents, header.cacheParams.walkableRadius, _navMesh)) {
        return refuseSet(path, "no crowd could be made");
    }
    _navMeshQuery = dtAllocNavMeshQuery();
    if (_navMeshQuery == nullptr || dtStatusFailed(_navMeshQuery->init(_navMesh, kMaxSearchNodes))) {
        return refuseSet(path, "no path query could be made");
    }
    // The lists get their full length here. Entries are later nulled, not erased, so adding or
    // removing during update does not move a slot.
    _agentList.assign(kMaxAgents, nullptr);
    _obstacleList.assign(static_cast<size_t>(std::max(0, header.cacheParams.maxObstacles)), nullptr);
    return true;
}

bool NavMesh::addTileRecord(const std::string& path, int index, const unsigned char* bytes, int size,
                            bool* outOfMemory) {
    TileLayerPlace place;
    const std::string problem = addCheckedTile(*_tileCache, *_navMesh, bytes, size, &place, outOfMemory);
    if (problem.empty()) return true;
    if (place.known) {
        log("NavMesh: %s: tile %d,%d layer %d (record %d) skipped: %s", path.c_str(), place.tx, place.ty,
            place.tlayer, index, problem.c_str());
    } else {
        log("NavMesh: %s: tile record %d skipped: %s", path.c_str(), index, problem.c_str());
    }
    return false;
}

int NavMesh::getTileCount() const {
    if (_navMesh == nullptr) return 0;
    int count = 0;
    for (int i = 0; i < _navMesh->getMaxTiles(); ++i) {
        // The cast picks the const overload of getTile; through the plain pointer the non-const
        // one, private in Detour, would be chosen.
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(_navMesh)->getTile(i);
        if (tile != nullptr && tile->header != nullptr) ++count;
    }
    return count;
}

void NavMesh::addNavMeshAgent(NavMeshAgent* agent) {
    if (agent == nullptr) return;
    // A null entry is a free slot. With none left, or before a successful load when the list is
    // empty, the agent is ignored without a log line.
    auto slot = std::find(_agentList.begin(), _agentList.end(), nullptr);
    if (slot == _agentList.end()) return;
    agent->attachToCrowd(_crowd);
    if (agent->getAgentID() == -1) {
        // Refused by the crowd: it takes no slot.
        agent->detachFromCrowd(nullptr);
        return;
    }
    agent->setNavQuery(_navMeshQuery);
    agent->_navMesh = this;
    // The list's own reference, given back in removeNavMeshAgent or in the destructor.
    agent->retain();
    *slot = agent;
}

void NavMesh::removeNavMeshAgent(NavMeshAgent* agent) {
    auto slot = std::find(_agentList.begin(), _agentList.end(), agent);
    // The null test matters because searching for null would find a free slot.
    if (agent == nullptr || slot == _agentList.end()) return;
    agent->detachFromCrowd(_crowd);
    agent->setNavQuery(nullptr);
    agent->_navMesh = nullptr;
    *slot = nullptr;
    agent->release();
}

// Takes the same steps as for an agent, with the slots limited by the set's maxObstacles. An
// obstacle whose reference is 0xFFFFFFFF after attaching was refused, so it is detached and not
// retained.
void NavMesh::addNavMeshObstacle(NavMeshObstacle* obstacle) {
    if (obstacle == nullptr) return;
    auto slot = std::find(_obstacleList.begin(), _obstacleList.end(), nullptr);
    if (slot == _obstacleList.end()) return;
    obstacle->attachToTileCache(_tileCache);
    if (obstacle->getObstacleRef() == 0xFFFFFFFFu) {
        obstacle->detachFromTileCache(nullptr);
        return;
    }
    obstacle->_navMesh = this;
    obstacle->retain();
    *slot = obstacle;
}

void NavMesh::removeNavMeshObstacle(NavMeshObstacle* obstacle) {
    auto slot = std::find(_obstacleList.begin(), _obstacleList.end(), obstacle);
    if (obstacle == nullptr || slot == _obstacleList.end()) return;
    obstacle->detachFromTileCache(_tileCache);
    obstacle->_navMesh = nullptr;
    *slot = nullptr;
    obstacle->release();
}

void NavMesh::update(float dt) {
    // A move callback may replace the scene's mesh, let go of agents or take their nodes out.
    const StepGuard step(this, _stepping, "NavMesh: update");
    if (!step.entered()) return;
    // Each slot is read again after every callback; a mesh that everything else let go of
    // meanwhile steps no further (it goes when the step ends).
    for (size_t i = 0; i < _agentList.size(); ++i) {
        const RefHold<NavMeshAgent> agent(_agentList[i]);
        if (agent.get() == nullptr) continue;
        agent->preStep(dt);
        if (step.isLastHold()) return;
    }
    for (NavMeshObstacle* obstacle : _obstacleList) {
        if (obstacle != nullptr) obstacle->preStep(dt);
    }
    // The crowd moves first, on the mesh as the last step left it. The tile cache then applies
    // obstacle changes, rebuilding at most one tile a call, so a large change spreads over several
    // steps.
    if (_crowd != nullptr) _crowd->update(dt, nullptr);
    if (_tileCache != nullptr) _tileCache->update(dt, _navMesh);
    for (NavMeshAgent* agent : _agentList) {
        if (agent != nullptr) agent->postStep(dt);
    }
    for (NavMeshObstacle* obstacle : _obstacleList) {
        if (obstacle != nullptr) obstacle->postStep(dt);
    }
}

void NavMesh::debugDraw(Renderer* renderer) {
    if (!_isDebugDrawEnabled) return;
    // Cleared first, or the shapes of earlier frames would pile up.
    _debugDraw.clear();
    recordDebugContent();
    _debugDraw.draw(renderer);
}

void NavMesh::recordDebugContent() {
    drawObstacles();
    // Obstacles are recorded before depth writes go off. The overlays that follow leave no depth
    // behind, and writes are switched on again at the end.
    _debugDraw.depthMask(false);
    if (_navMesh != nullptr && _navMeshQuery != nullptr) {
        duDebugDrawNavMeshWithClosedList(&_debugDraw, *_navMesh, *_navMeshQuery,
                                         DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    }
    drawAgents();
    drawOffMeshConnections();
    _debugDraw.depthMask(true);
}

void NavMesh::drawObstacles() {
    if (_tileCache == nullptr) return;
    for (NavMeshObstacle* component : _obstacleList) {
        if (component == nullptr) continue;
        const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(component->getObstacleRef());
        if (obstacle == nullptr || obstacle->state == DT_OBSTACLE_EMPTY) continue;
        unsigned int colour = 0;
        switch (obstacle->state) {
        // Yellow while being worked into the mesh, orange once in place, red while being removed.
        case DT_OBSTACLE_PROCESSING: colour = duRGBA(255, 255, 0, 128); break;
        case DT_OBSTACLE_PROCESSED: colour = duRGBA(255, 192, 0, 192); break;
        case DT_OBSTACLE_REMOVING: colour = duRGBA(220, 0, 0, 128); break;
        default: colour = 0; break;
        }
        float bmin[3];
        float bmax[3];
        _tileCache->getObstacleBounds(obstacle, bmin, bmax);
        duDebugDrawCylinder(&_debugDraw, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], colour);
        duDebugDrawCylinderWire(&_debugDraw, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2],
                                duDarkenCol(colour), 2.0f);
    }
}

void NavMesh::drawAgents() {
    if (_crowd == nullptr) return;
    // Requesting and waiting for the queue share a colour; no target and a valid target both fall
    // to the default grey.
    auto stateColour = [](unsigned char targetState, int alpha) {
        switch (targetState) {
        case DT_CROWDAGENT_TARGET_FAILED: return duRGBA(255, 32, 16, alpha);
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE: return duRGBA(208, 192, 224, alpha);
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH: return duRGBA(173, 109, 237, alpha);
        case DT_CROWDAGENT_TARGET_VELOCITY: return duRGBA(141, 237, 109, alpha);
        default: return duRGBA(220, 220, 220, alpha);
        }
    };
    // The first pass draws a ground ring and a body from the component's own radius and height.
    for (NavMeshAgent* component : _agentList) {
        if (component == nullptr || component->getAgentID() == -1) continue;
        const dtCrowdAgent* agent = _crowd->getAgent(component->getAgentID());
        if (agent == nullptr || !agent->active) continue;
        const float* p = agent->npos;
        const float r = component->getRadius();
        const float h = component->getHeight();
        duDebugDrawCircle(&_debugDraw, p[0], p[1], p[2], r, duRGBA(0, 0, 0, 32), 2.0f);
        // The base is lifted by a tenth of the radius, 0.06 for a radius of 0.6, to keep it clear
        // of the floor.
        duDebugDrawCylinder(&_debugDraw, p[0] - r, p[1] + r * 0.1f, p[2] - r, p[0] + r, p[1] + h, p[2] + r,
                            stateColour(agent->targetState, 128));
    }
    // The second pass uses the crowd's radius and height, so a mismatch with the component shows
    // up as a ring that does not fit its body.
    for (NavMeshAgent* component : _agentList) {
        if (component == nullptr || component->getAgentID() == -1) continue;
        const dtCrowdAgent* agent = _crowd->getAgent(component->getAgentID());
        if (agent == nullptr || !agent->active) continue;
        const float* p = agent->npos;
        const float r = agent->params.radius;
        const float h = agent->params.height;
        const float* v = agent->vel;
        const unsigned int colour = stateColour(agent->targetState, 192);
        duDebugDrawCircle(&_debugDraw, p[0], p[1] + h, p[2], r, colour, 2.0f);
        // The arrow spans one second of travel: a velocity of (3, 0, 4) makes it 5 units long.
        // Only the tip gets a head.
        duDebugDrawArrow(&_debugDraw, p[0], p[1] + h, p[2], p[0] + v[0], p[1] + h + v[1], p[2] + v[2], 0.0f, 0.4f,
                         duRGBA(0, 0, 0, 160), 2.0f);
    }
}

void NavMesh::drawOffMeshConnections() {
    if (_geomData == nullptr) return;
    const unsigned int base = duRGBA(0, 0, 0, 64);
    // One line batch holds everything: the duAppend calls only add vertices and have to sit
    // between begin and end.
    _debugDraw.begin(DU_DRAW_LINES, 2.0f);
    for (int i = 0; i < _geomData->offMeshConCount; ++i) {
        // Six floats a link, start then end, so link 2 begins at float 12.
        const float* v = &_geomData->offMeshConVerts[i * 6];
        const float rad = _geomData->offMeshConRads[i];
        _debugDraw.vertex(v[0], v[1], v[2], base);
        _debugDraw.vertex(v[0], v[1] + 0.2f, v[2], base);
        _debugDraw.vertex(v[3], v[4], v[5], base);
        _debugDraw.vertex(v[3], v[4] + 0.2f, v[5], base);
        duAppendCircle(&_debugDraw, v[0], v[1] + 0.1f, v[2], rad, base);
        duAppendCircle(&_debugDraw, v[3], v[4] + 0.1f, v[5], rad, base);
        // The arc rises by a quarter of the link's length, 2 units for one of 8. The end has an
        // arrowhead in either case; the start gets one only when bit 0 marks a two-way link.
        duAppendArc(&_debugDraw, v[0], v[1], v[2], v[3], v[4], v[5], 0.25f,
                    (_geomData->offMeshConDirs[i] & 1) ? 0.6f : 0.0f, 0.6f, duRGBA(192, 0, 128, 192));
    }
    _debugDraw.end();
}

} // namespace tessera
