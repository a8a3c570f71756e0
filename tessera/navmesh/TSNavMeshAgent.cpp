/*
 * Ties a scene node to one agent slot of a Detour crowd and keeps the two in step. As _syncFlag
 * allows, preStep runs the move callback, copies the node's position and changed settings to the
 * agent and sends a pending destination; after the crowd's update, postStep copies position and
 * state back and turns the node. Setters, move, pause and resume just record values and flags for
 * the next step. While a script carries the node over an off-mesh link, the agent is out of the
 * crowd but keeps its old _agentID, so _offCrowdForLink must be tested before any lookup.
 */
#include "tessera/navmesh/TSNavMeshAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <new>

#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

// Crowd positions are in world space, but a node's position is relative to its parent, so results
// pass through the parent's inverse transform. A node with no parent needs no conversion and gets
// the identity.
Mat4 navMeshAgentParentWorldToNode(const Node* owner) {
    if (owner == nullptr || owner->getParent() == nullptr) return Mat4::IDENTITY;
    return owner->getParent()->getWorldToNodeTransform();
}

Vec3 navMeshAgentWorldPosition(const Node* owner) {
    if (owner == nullptr) return Vec3();
    const Mat4 world = owner->getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

} // namespace

NavMeshAgent::NavMeshAgent()
    : _syncFlag(NODE_AND_NODE),
      _rotRefAxes(0.0f, 0.0f, 1.0f),
      _state(DT_CROWDAGENT_STATE_WALKING),
      _needAutoOrientation(true),
      _agentID(-1),
      _needUpdateAgent(true),
      _needMove(false),
      _totalTimeAfterMove(0.0f),
      _userData(nullptr),
      _crowd(nullptr),
      _navMeshQuery(nullptr),
      _offCrowdForLink(false) {}

NavMeshAgent::~NavMeshAgent() = default;

const std::string& NavMeshAgent::getNavMeshAgentComponentName() {
    static const std::string name = "___NavMeshAgentComponent___";
    return name;
}

NavMeshAgent* NavMeshAgent::create(const NavAgentParams& param) {
    auto* agent = new (std::nothrow) NavMeshAgent();
    if (agent == nullptr) return nullptr;
    agent->_param = param;
    agent->setName(getNavMeshAgentComponentName());
    agent->autorelease();
    return agent;
}

void NavMeshAgent::convertTodtAgentParam(const NavAgentParams& inParam, dtCrowdAgentParams& outParam) const {
    outParam = dtCrowdAgentParams();
    outParam.radius = inParam.radius;
    outParam.height = inParam.height;
    outParam.maxAcceleration = inParam.maxAcceleration;
    outParam.maxSpeed = inParam.maxSpeed;
    outParam.collisionQueryRange = inParam.collisionQueryRange;
    outParam.pathOptimizationRange = inParam.pathOptimizationRange;
    outParam.separationWeight = inParam.separationWeight;
    outParam.updateFlags = inParam.updateFlags;
    outParam.obstacleAvoidanceType = inParam.obstacleAvoidanceType;
    outParam.queryFilterType = inParam.queryFilterType;
    outParam.userData = nullptr;
}

void NavMeshAgent::onEnter() {
    if (_agentID != -1) return;
    Component::onEnter();
    Scene* scene = _owner != nullptr ? _owner->getScene() : nullptr;
    if (scene != nullptr && scene->getNavMesh() != nullptr) scene->getNavMesh()->addNavMeshAgent(this);
}

void NavMeshAgent::onExit() {
    if (_agentID == -1) return;
    Component::onExit();
    leaveNavMesh();
}

void NavMeshAgent::onRemove() {
    Component::onRemove();
    leaveNavMesh();
}

// The mesh it is in, whether its scene's or one a script added it to: the scene's mesh may
// have been replaced since.
void NavMeshAgent::leaveNavMesh() {
    if (_navMesh != nullptr) _navMesh->removeNavMeshAgent(this);
}

void NavMeshAgent::attachToCrowd(dtCrowd* crowd) {
    _crowd = crowd;
    if (_crowd == nullptr) return;
    dtCrowdAgentParams params;
    convertTodtAgentParam(_param, params);
    const Vec3 position = navMeshAgentWorldPosition(_owner);
    // addAgent reads three floats from &position.x, so x, y and z must lie side by side in Vec3.
    // It answers -1 when the crowd has no free slot, and methods that reach the crowd test for
    // that value first.
    _agentID = _crowd->addAgent(&position.x, &params);
}

void NavMeshAgent::detachFromCrowd(dtCrowd* crowd) {
    // During a scripted link crossing the slot has already been given back and may belong to
    // another agent, so removing it again could evict that one.
    if (crowd != nullptr && _agentID != -1 && !_offCrowdForLink) crowd->removeAgent(_agentID);
    _crowd = nullptr;
    _agentID = -1;
    _offCrowdForLink = false;
}

void NavMeshAgent::setRadius(float radius) {
    _param.radius = radius;
    _needUpdateAgent = true;
}
void NavMeshAgent::setHeight(float height) {
    _param.height = height;
    _needUpdateAgent = true;
}
void NavMeshAgent::setMaxAcceleration(float maxAcceleration) {
    _param.maxAcceleration = maxAcceleration;
    _needUpdateAgent = true;
}
void NavMeshAgent::setMaxSpeed(float maxSpeed) {
    _param.maxSpeed = maxSpeed;
    _needUpdateAgent = true;
}
void NavMeshAgent::setSeparationWeight(float weight) {
    _param.separationWeight = weight;
    _needUpdateAgent = true;
}
void NavMeshAgent::setObstacleAvoidanceType(unsigned char type) {
    _param.obstacleAvoidanceType = type;
    _needUpdateAgent = true;
}

Vec3 NavMeshAgent::getCurrentVelocity() const {
    if (_crowd == nullptr || _agentID == -1 || _offCrowdForLink) return Vec3();
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    if (agent == nullptr || !agent->active) return Vec3();
    return Vec3(agent->vel[0], agent->vel[1], agent->vel[2]);
}

Vec3 NavMeshAgent::getVelocity() const { return getCurrentVelocity(); }

void NavMeshAgent::move(const Vec3& destination, const MoveCallback& callback) {
    _destination = destination;
    _moveCallback = callback;
    _needMove = true;
    _needUpdateAgent = true;
}

// The crowd leaves an agent in the invalid state out of its steering once syncToAgent has written
// it there, and preStep halts the callback and its clock. The target is not cleared, so resume
// only has to restore the walking state.
void NavMeshAgent::pause() {
    if (_state == DT_CROWDAGENT_STATE_INVALID) return;
    _state = DT_CROWDAGENT_STATE_INVALID;
    _needUpdateAgent = true;
}

void NavMeshAgent::stop() { pause(); }

void NavMeshAgent::resume() {
    if (_state != DT_CROWDAGENT_STATE_INVALID) return;
    _state = DT_CROWDAGENT_STATE_WALKING;
    _needUpdateAgent = true;
}

void NavMeshAgent::setAutoTraverseOffMeshLink(bool isAuto) {
    if (_crowd == nullptr || _agentID == -1 || _state != DT_CROWDAGENT_STATE_OFFMESH) return;
    if (!isAuto && !_offCrowdForLink) {
        // The crowd's own crossing cannot be paused here: leave the crowd until the link is done.
        _crowd->removeAgent(_agentID);
        // _agentID is left as it was and syncToNode no longer touches _state, so the guards here
        // and in completeOffMeshLink still let the script finish the link.
        _offCrowdForLink = true;
    } else if (isAuto && _offCrowdForLink) {
        completeOffMeshLink();
    }
}

void NavMeshAgent::completeOffMeshLink() {
    if (_crowd == nullptr || _agentID == -1 || _state != DT_CROWDAGENT_STATE_OFFMESH) return;
    _state = DT_CROWDAGENT_STATE_WALKING;
    _needUpdateAgent = true;
    // A new slot starts at the node's present world position and has no target, so the saved
    // destination has to be requested again. If the crowd is full, _agentID becomes -1 and the
    // request is not raised.
    if (_offCrowdForLink) {
        _offCrowdForLink = false;
        attachToCrowd(_crowd);
        if (_agentID != -1) _needMove = true;
    }
}

// Finds the link by squared distance and answers in the space of the owner's parent, so the points
// can be given to setPosition3D.
OffMeshLinkInfo NavMeshAgent::getCurrentOffMeshLinkData() const {
    OffMeshLinkInfo info;
    if (_crowd == nullptr || _agentID == -1 || _state != DT_CROWDAGENT_STATE_OFFMESH) return info;
    if (_offCrowdForLink) return _linkWhileOffCrowd;
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    const dtNavMesh* mesh = _crowd->getNavMeshQuery() != nullptr ? _crowd->getNavMeshQuery()->getAttachedNavMesh() : nullptr;
    if (agent == nullptr || !agent->active || mesh == nullptr) return info;
    // The crowd has moved the corridor past the link: the link is the off-mesh connection
    // whose ends the agent is crossing between; its start is the end nearer the entry point.
    const float* p = _linkEntry.x == 0.0f && _linkEntry.y == 0.0f && _linkEntry.z == 0.0f ? agent->npos : &_linkEntry.x;
    float best = -1.0f;
    Vec3 start;
    Vec3 end;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (tile == nullptr || tile->header == nullptr) continue;
        for (int i = 0; i < tile->header->offMeshConCount; ++i) {
            const dtOffMeshConnection& con = tile->offMeshCons[i];
            const Vec3 a(con.pos[0], con.pos[1], con.pos[2]);
            const Vec3 b(con.pos[3], con.pos[4], con.pos[5]);
            const Vec3 entry(p[0], p[1], p[2]);
            const float da = (a - entry).dot(a - entry);
            const float db = (b - entry).dot(b - entry);
            // A link can be entered from either end. With a = (0,0,0), b = (5,0,0) and entry
            // (4,0,0), da is 16 and db is 1, so the link scores 1 and is reported as running from
            // b to a.
            const float d = da < db ? da : db;
            if (best < 0.0f || d < best) {
                best = d;
                start = da <= db ? a : b;
                end = da <= db ? b : a;
            }
        }
    }
    if (best < 0.0f) return info;
    const Mat4 m = navMeshAgentParentWorldToNode(_owner);
    m.transformPoint(start, &info.startPosition);
    m.transformPoint(end, &info.endPosition);
    return info;
}

void NavMeshAgent::preStep(float delta) {
    if (_state != DT_CROWDAGENT_STATE_INVALID) _totalTimeAfterMove += delta;
    if (_moveCallback && _state != DT_CROWDAGENT_STATE_INVALID) {
        // The callback may set another: it runs on a copy. It may also take the agent off its
        // crowd (which the mesh holds it across), after which nothing below reaches the crowd.
        const MoveCallback callback = _moveCallback;
        callback(this, _totalTimeAfterMove);
    }
    // This comes after the callback so that a position or setting changed there reaches the crowd
    // in the same step.
    if ((_syncFlag & NODE_TO_AGENT) != 0) syncToAgent();
    if (_needMove && _crowd != nullptr && _navMeshQuery != nullptr && _agentID != -1 &&
        _state != DT_CROWDAGENT_STATE_OFFMESH) {
        _state = DT_CROWDAGENT_STATE_WALKING;
        _totalTimeAfterMove = 0.0f;
        dtPolyRef polyRef = 0;
        float nearest[3] = {0.0f, 0.0f, 0.0f};
        // The crowd needs a polygon and a point on it, so the destination is snapped to the
        // nearest one within the query extents; polyRef stays 0 if none lies there.
        _navMeshQuery->findNearestPoly(&_destination.x, _crowd->getQueryExtents(), _crowd->getFilter(0), &polyRef,
                                       nearest);
        _crowd->requestMoveTarget(_agentID, polyRef, nearest);
        _needMove = false;
    }
}

void NavMeshAgent::postStep(float /*delta*/) {
    if ((_syncFlag & AGENT_TO_NODE) != 0) syncToNode();
}

void NavMeshAgent::syncToAgent() {
    if (_crowd == nullptr || _agentID == -1 || _offCrowdForLink) return;
    dtCrowdAgent* agent = _crowd->getEditableAgent(_agentID);
    if (agent == nullptr || !agent->active) return;
    const Vec3 position = navMeshAgentWorldPosition(_owner);
    agent->npos[0] = position.x;
    agent->npos[1] = position.y;
    agent->npos[2] = position.z;
    if (_needUpdateAgent) {
        dtCrowdAgentParams params;
        convertTodtAgentParam(_param, params);
        agent->params = params;
        agent->state = _state;
        _needUpdateAgent = false;
    }
}

void NavMeshAgent::syncToNode() {
    if (_crowd == nullptr || _agentID == -1 || _offCrowdForLink || _owner == nullptr) return;
    const dtCrowdAgent* agent = _crowd->getAgent(_agentID);
    if (agent == nullptr || !agent->active) return;
    const Mat4 m = navMeshAgentParentWorldToNode(_owner);
    Vec3 position;
    m.transformPoint(Vec3(agent->npos[0], agent->npos[1], agent->npos[2]), &position);
    _owner->setPosition3D(position);
    // Compares with the state of the previous step, so it must come before _state is overwritten.
    // It catches the step in which the crossing is first seen and keeps that position, because the
    // crowd moves npos along the link afterwards.
    if (agent->state == DT_CROWDAGENT_STATE_OFFMESH && _state != DT_CROWDAGENT_STATE_OFFMESH) {
        _linkEntry = Vec3(agent->npos[0], agent->npos[1], agent->npos[2]);
    }
    _state = agent->state;
    // Saved on each step of the crossing, because the lookup needs a live crowd slot and a script
    // may give that up at any time.
    if (_state == DT_CROWDAGENT_STATE_OFFMESH) _linkWhileOffCrowd = getCurrentOffMeshLinkData();
    // A slow agent keeps its facing, because a tiny velocity gives no steady direction: (0.2, 0,
    // 0.2) turns nothing, (0.4, 0, 0) does.
    if (_needAutoOrientation &&
        (std::fabs(agent->vel[0]) > 0.3f || std::fabs(agent->vel[1]) > 0.3f || std::fabs(agent->vel[2]) > 0.3f)) {
        const Vec3 axis = _rotRefAxes.getNormalized();
        Vec3 velocity;
        m.transformVector(Vec3(agent->vel[0], agent->vel[1], agent->vel[2]), &velocity);
        velocity.normalize();
        float cosine = axis.dot(velocity);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        const float angle = std::acos(cosine);
        Vec3 turn;
        // The cross product is the axis that turns the reference axis onto the velocity. With the
        // default axis (0,0,1) and motion along +x, the cosine is 0, the angle pi/2 and turn
        // (0,1,0): a quarter turn about y.
        Vec3::cross(axis, velocity, &turn);
        _owner->setRotationQuat(Quaternion(turn, angle));
    }
}

} // namespace tessera
