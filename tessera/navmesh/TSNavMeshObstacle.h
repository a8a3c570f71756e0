#pragma once
#include <cstdint>
#include <string>

#include "tessera/scene2d/TSComponent.h"

class dtTileCache;

namespace tessera {

class NavMesh;

// Cuts a vertical cylinder out of the navigation mesh at its owner's position.
class NavMeshObstacle : public Component {
public:
    enum NavMeshObstacleSyncFlag { NONE = 0, NODE_TO_OBSTACLE = 1, OBSTACLE_TO_NODE = 2, NODE_AND_NODE = 3 };

    static NavMeshObstacle* create(float radius, float height);
    static const std::string& getNavMeshObstacleComponentName();
    bool initWith(float radius, float height);

    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    void setSyncFlag(int flag) { _syncFlag = flag; }
    int getSyncFlag() const { return _syncFlag; }
    void syncToObstacle();
    void syncToNode();
    uint32_t getObstacleRef() const { return _obstacleID; }

    void onEnter() override;
    // Leaving the tree, or its node, the obstacle leaves its mesh.
    void onExit() override;
    void onRemove() override;

    // Used by the navigation mesh.
    void attachToTileCache(dtTileCache* tileCache);
    void detachFromTileCache(dtTileCache* tileCache);
    void preStep(float delta);
    void postStep(float delta);

    ~NavMeshObstacle() override;

protected:
    friend class NavMesh;

    NavMeshObstacle();
    void leaveNavMesh();

    float _radius;
    float _height;
    int _syncFlag;
    uint32_t _obstacleID;
    dtTileCache* _tileCache;
    NavMesh* _navMesh = nullptr;  // the mesh that holds it; not retained (the mesh retains the obstacle)
};

} // namespace tessera
