#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "tessera/core/math/TSVec3.h"
#include "tessera/scene2d/TSComponent.h"

class dtCrowd;
class dtNavMeshQuery;
struct dtCrowdAgentParams;

namespace tessera {

class NavMesh;

struct NavAgentParams {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 12.0f * 0.6f;
    float pathOptimizationRange = 30.0f * 0.6f;
    float separationWeight = 2.0f;
    unsigned char updateFlags = 27;
    unsigned char obstacleAvoidanceType = 3;
    unsigned char queryFilterType = 0;
};

struct OffMeshLinkInfo {
    Vec3 startPosition;
    Vec3 endPosition;
};

// Makes its owner walk on the navigation mesh of the owner's scene through one crowd agent.
class NavMeshAgent : public Component {
public:
    enum NavMeshAgentSyncFlag { NONE = 0, NODE_TO_AGENT = 1, AGENT_TO_NODE = 2, NODE_AND_NODE = 3 };
    using MoveCallback = std::function<void(NavMeshAgent* agent, float totalTimeAfterMove)>;

    static NavMeshAgent* create(const NavAgentParams& param);
    static const std::string& getNavMeshAgentComponentName();

    void setRadius(float radius);
    float getRadius() const { return _param.radius; }
    void setHeight(float height);
    float getHeight() const { return _param.height; }
    void setMaxAcceleration(float maxAcceleration);
    float getMaxAcceleration() const { return _param.maxAcceleration; }
    void setMaxSpeed(float maxSpeed);
    float getMaxSpeed() const { return _param.maxSpeed; }
    void setSeparationWeight(float weight);
    float getSeparationWeight() const { return _param.separationWeight; }
    void setObstacleAvoidanceType(unsigned char type);
    unsigned char getObstacleAvoidanceType() const { return _param.obstacleAvoidanceType; }
    const NavAgentParams& getParam() const { return _param; }

    Vec3 getCurrentVelocity() const;
    Vec3 getVelocity() const;
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    void pause();
    void resume();
    void stop();
    void setOrientationRefAxes(const Vec3& rotRefAxes) { _rotRefAxes = rotRefAxes; }
    void setAutoOrientation(bool isAuto) { _needAutoOrientation = isAuto; }
    void setAutoTraverseOffMeshLink(bool isAuto);
    bool isOnOffMeshLink() const { return _state == 2; }
    void completeOffMeshLink();
    OffMeshLinkInfo getCurrentOffMeshLinkData() const;
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setSyncFlag(int flag) { _syncFlag = flag; }
    int getSyncFlag() const { return _syncFlag; }
    void syncToAgent();
    void syncToNode();
    const Vec3& getDestination() const { return _destination; }
    int getAgentID() const { return _agentID; }
    unsigned char getState() const { return _state; }

    void onEnter() override;
    // Leaving the tree, or its node, the agent leaves its mesh: it stops.
    void onExit() override;
    void onRemove() override;

    // Used by the navigation mesh.
    void attachToCrowd(dtCrowd* crowd);
    void detachFromCrowd(dtCrowd* crowd);
    void setNavQuery(dtNavMeshQuery* query) { _navMeshQuery = query; }
    // Calls the move callback, then asks the crowd to move. The caller holds the agent: the
    // callback may let go of it.
    void preStep(float delta);
    void postStep(float delta);

    ~NavMeshAgent() override;

protected:
    friend class NavMesh;

    NavMeshAgent();
    void leaveNavMesh();
    void convertTodtAgentParam(const NavAgentParams& inParam, dtCrowdAgentParams& outParam) const;

    MoveCallback _moveCallback;
    NavAgentParams _param;
    int _syncFlag;
    Vec3 _destination;
    Vec3 _rotRefAxes;
    unsigned char _state;
    bool _needAutoOrientation;
    int _agentID;
    bool _needUpdateAgent;
    bool _needMove;
    float _totalTimeAfterMove;
    void* _userData;
    dtCrowd* _crowd;
    dtNavMeshQuery* _navMeshQuery;
    NavMesh* _navMesh = nullptr;  // the mesh that holds it; not retained (the mesh retains the agent)
    // Off the crowd while a script carries the node over a link.
    bool _offCrowdForLink;
    Vec3 _linkEntry;
    OffMeshLinkInfo _linkWhileOffCrowd;
};

} // namespace tessera
