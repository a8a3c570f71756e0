#pragma once
#include <string>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/navmesh/TSNavMeshDebugDraw.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtTileCache;

namespace tessera {

class NavMeshAgent;
class NavMeshObstacle;
class LinearAllocator;
class FastLZCompressor;
class MeshProcess;
struct OffMeshLinkSet;
class Renderer;

// The navigation world: a tiled mesh loaded from a tile-cache set and a geometry set, its
// crowd, query and tile cache, and the agents and obstacles attached to it.
class NavMesh : public Ref {
public:
    static constexpr int kMaxAgents = 128;
    static constexpr int kMaxSearchNodes = 2048;
    // The tile arena's first size: it grows to the largest tile built (see LinearAllocator).
    static constexpr int kArenaBytes = 32000;

    static NavMesh* create(const std::string& navFilePath, const std::string& geomFilePath);
    // Refused, with a log line, on a mesh already made: its agents and obstacles are in it.
    // A mesh whose files are refused is left empty.
    bool initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath);

    void setDebugDrawEnable(bool enable) { _isDebugDrawEnabled = enable; }
    bool isDebugDrawEnabled() const { return _isDebugDrawEnabled; }

    void addNavMeshAgent(NavMeshAgent* agent);
    void removeNavMeshAgent(NavMeshAgent* agent);
    void addNavMeshObstacle(NavMeshObstacle* obstacle);
    void removeNavMeshObstacle(NavMeshObstacle* obstacle);

    // dt in seconds. Ignored, with a log line, inside an update of this mesh (from a move
    // callback).
    void update(float dt);
    void debugDraw(Renderer* renderer);

    dtNavMesh* getNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getNavMeshQuery() const { return _navMeshQuery; }
    dtCrowd* getCrowd() const { return _crowd; }
    dtTileCache* getTileCache() const { return _tileCache; }
    const OffMeshLinkSet* getLinkSet() const { return _geomData; }
    const std::vector<NavMeshAgent*>& getAgentSlots() const { return _agentList; }
    const std::vector<NavMeshObstacle*>& getObstacleSlots() const { return _obstacleList; }
    NavMeshDebugDraw& getDebugDrawer() { return _debugDraw; }
    int getTileCount() const;

protected:
    NavMesh();
    ~NavMesh() override;

    // Frees the Detour objects, the tile arena and the geometry, and forgets them.
    void freeMeshObjects();
    bool readTileCacheFile(const std::string& path);
    bool readGeometryFile(const std::string& path);
    // Checks one tile record and hands it to the tile cache and the mesh, or logs why not
    // and answers false.
    bool addTileRecord(const std::string& path, int index, const unsigned char* bytes, int size, bool* outOfMemory);
    void recordDebugContent();
    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    dtNavMesh* _navMesh;
    dtNavMeshQuery* _navMeshQuery;
    dtCrowd* _crowd;
    dtTileCache* _tileCache;
    LinearAllocator* _allocator;
    FastLZCompressor* _compressor;
    MeshProcess* _meshProcess;
    OffMeshLinkSet* _geomData;
    std::vector<NavMeshAgent*> _agentList;
    std::vector<NavMeshObstacle*> _obstacleList;
    NavMeshDebugDraw _debugDraw;
    std::string _navFilePath;
    std::string _geomFilePath;
    bool _isDebugDrawEnabled;
    bool _stepping = false;  // inside update
};

} // namespace tessera
