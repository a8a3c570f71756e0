/*
 * Builds a particle system from a script, copies it, starts and stops it, and supplies the
 * transform helpers its particles need. Loading resolves a path, loads materials, compiles the
 * script to nodes and hands them to a translator that fills the system in. Starting always passes
 * through a stop and a full halt of the components before they are told to start, and the call
 * then runs down through child systems. Particles live in the system's own pool and in two maps of
 * pools for emitted emitters and emitted systems. The pool ceiling and the list of searched
 * material folders are shared by the whole process.
 */
#include "tessera/particle3d/TSPUParticleSystem3D.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorManager.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUEmitterManager.h"
#include "tessera/particle3d/TSPUMaterial.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUObserverManager.h"
#include "tessera/particle3d/TSPURender.h"
#include "tessera/particle3d/TSPUScriptCompiler.h"
#include "tessera/particle3d/TSPUTranslateManager.h"

namespace tessera {

namespace {
// One value for the whole process, stored by setPoolCeiling without a range check, so zero is
// accepted.
unsigned int s_puPoolCeiling = PUParticleSystem3D::DEFAULT_POOL_CEILING;

// Material folders walked so far in this process.
std::vector<std::string>& puLoadedMaterialFolders() {
    // Built on the first call and returned by reference, so what a caller appends is seen by later
    // loads.
    static std::vector<std::string> folders;
    return folders;
}
} // namespace

// ---- PUParticle3D ----

PUParticle3D::PUParticle3D() = default;

PUParticle3D::~PUParticle3D() = default;

// Scales the starting speed by how much the direction vector has grown since emission: speed 10
// with an original length of 2 and a current length of 3 gives 15. An original length of zero
// would divide by zero, so the current length alone is the factor then, giving 30.
float PUParticle3D::calculateVelocity() const {
    if (originalScaledDirectionLength != 0.f) {
        return originalVelocity * (direction.length() / originalScaledDirectionLength);
    }
    return originalVelocity * direction.length();
}

// Zero means "keep this side", so (0, 5, 0) on a 2 by 2 by 2 particle gives 2 by 5 by 2 and a
// radius of 2.5. The ownDimensions flag is raised even when all three are zero.
void PUParticle3D::setOwnDimensions(float newWidth, float newHeight, float newDepth) {
    ownDimensions = true;
    if (newWidth != 0.f) width = newWidth;
    if (newHeight != 0.f) height = newHeight;
    if (newDepth != 0.f) depth = newDepth;
    calculateBoundingRadius();
}

// Half the longest side: 2 by 4 by 6 gives 3. It is not kept in step by itself, so code that
// writes width, height or depth directly must call this afterwards.
void PUParticle3D::calculateBoundingRadius() { radius = 0.5f * std::max(depth, std::max(width, height)); }

void PUParticle3D::processBehaviours(float timeElapsed) {
    // The share of life already spent, 0 at birth and 1 at the end: 3 seconds left of 4 gives
    // 0.25. It is set before the loop so that behaviours see this frame's value, and it needs a
    // nonzero totalTimeToLive.
    timeFraction = (totalTimeToLive - timeToLive) / totalTimeToLive;
    for (PUBehaviour* behaviour : behaviours) behaviour->updateParticle(this, timeElapsed);
}

// Gives the particle its own clones, so a behaviour can keep state per particle. Clones are added
// to what is already there, so a second call would leave the particle with two sets.
void PUParticle3D::copyBehaviours(const Vector<PUBehaviour*>& templates) {
    for (PUBehaviour* behaviour : templates) {
        PUBehaviour* copy = behaviour->clone();
        if (copy != nullptr) behaviours.pushBack(copy);
    }
}

// ---- creation and loading ----

PUParticleSystem3D::PUParticleSystem3D() { _particleQuota = 500; }

PUParticleSystem3D* PUParticleSystem3D::create() {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (system != nullptr && system->init()) return autoreleased(system);
    // Reached when allocation or init failed; deleting a null pointer does nothing, so both cases
    // share this line.
    delete system;
    return nullptr;
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    // The checks run left to right and stop at the first failure, so a script that yields no nodes
    // deletes the system and the caller gets null.
    if (system != nullptr && system->init() && system->initWithFilePath(filePath)) return autoreleased(system);
    delete system;
    return nullptr;
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath) {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (system != nullptr && system->init() && system->initWithFilePathAndMaterialPath(filePath, materialPath)) {
        return autoreleased(system);
    }
    delete system;
    return nullptr;
}

void PUParticleSystem3D::setPoolCeiling(unsigned int ceiling) { s_puPoolCeiling = ceiling; }

unsigned int PUParticleSystem3D::getPoolCeiling() { return s_puPoolCeiling; }

bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    // A script in A/B takes its materials from A/materials.
    std::string materialFolder = "materials";
    // Drops the file name, then the script's own folder: "res/scripts/a.pu" gives "res/materials".
    // With "scripts/a.pu" there is no second slash, so the plain "materials" stays.
    const size_t slash = fullPath.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = fullPath.substr(0, slash);
        const size_t parentSlash = folder.rfind('/');
        if (parentSlash != std::string::npos) materialFolder = folder.substr(0, parentSlash + 1) + "materials";
    }
    std::vector<std::string>& loaded = puLoadedMaterialFolders();
    // Folders are compared as text, so a second script from the same folder skips the search,
    // while another spelling of that folder is searched again.
    if (std::find(loaded.begin(), loaded.end(), materialFolder) == loaded.end()) {
        PUMaterialCache::getInstance()->loadMaterialsFromSearchPaths(materialFolder);
        loaded.push_back(materialFolder);
    }
    return initSystem(fullPath);
}

bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath,
                                                         const std::string& materialPath) {
    // The named material file is loaded on each call; the list of folders already walked is
    // neither read nor extended here.
    PUMaterialCache::getInstance()->loadMaterials(FileUtils::getInstance()->fullPathForFilename(materialPath));
    return initSystem(FileUtils::getInstance()->fullPathForFilename(filePath));
}

bool PUParticleSystem3D::initSystem(const std::string& filePath) {
    bool isFirstCompile = true;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(filePath, isFirstCompile);
    // A null list and an empty one both count as failure, which makes the create functions return
    // null.
    if (nodes == nullptr || nodes->empty()) return false;
    PUTranslateManager::getInstance()->translateSystem(this, nodes);
    return true;
}

// ---- destruction and copying ----

PUParticleSystem3D::~PUParticleSystem3D() {
    // The order matters: listeners are told after the system is unprepared but while its pools,
    // emitters and observers still exist, so a listener can still look at them.
    stopParticleSystem();
    unPrepared();
    notifyListenersUnprepared();
    _particlePool.deleteAll();
    deleteEmittedPools();
    removeAllEmitter();
    removerAllObserver();
    removeAllBehaviourTemplate();
}

// Frees the carrier particles of both maps along with the emitter or system each one carries. The
// map entries themselves stay, with emptied pools.
void PUParticleSystem3D::deleteEmittedPools() {
    for (ParticlePoolMap* pools : {&_emittedEmitterParticlePool, &_emittedSystemParticlePool}) {
        for (auto& entry : *pools) {
            ParticlePool& pool = entry.second;
            // The loop below walks the inactive list, so live carriers must be moved there first
            // or their entities would never be released.
            pool.deactivateAll();
            for (Particle3D* particle : pool.getInactiveDataList()) {
                auto* carrier = static_cast<PUParticle3D*>(particle);
                // Each carrier holds a reference to its entity, which must be given back before
                // the pool deletes the carrier and the pointer is lost.
                if (carrier->entity != nullptr) carrier->entity->release();
                carrier->entity = nullptr;
            }
            pool.deleteAll();
        }
    }
}

// Copies this system and, by recursion, its child systems. Children of other node types are left
// out, and a child that fails to clone is skipped without failing the whole copy.
PUParticleSystem3D* PUParticleSystem3D::clone() {
    PUParticleSystem3D* system = create();
    if (system == nullptr) return nullptr;
    copyAttributesTo(system);
    for (Node* child : _children) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique == nullptr) continue;
        PUParticleSystem3D* copy = technique->clone();
        if (copy != nullptr) system->addChild(copy);
    }
    return system;
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {
    // Copying onto itself must be refused, because the clearing below would wipe the source before
    // it is read.
    if (system == nullptr || system == this) return;
    // The target may have been used before, so its components, listeners and particles go first.
    // Listeners are not copied from the source afterwards, and neither are live particles.
    system->removeAllEmitter();
    system->removeAllAffector();
    system->removerAllObserver();
    system->removeAllBehaviourTemplate();
    system->removeAllListener();
    system->unPrepared();
    system->_particlePool.deleteAll();
    system->deleteEmittedPools();
    // Emptied pools must be filled again before the copy can emit.
    system->_poolPrepared = false;

    system->setName(getName());
    system->_state = _state;
    // A render that is not a PURender casts to null, and the copy then has no render.
    auto* render = dynamic_cast<PURender*>(_render);
    system->setRender(render != nullptr ? render->clone() : nullptr);
    system->_particleQuota = _particleQuota;
    system->_blendFunc = _blendFunc;
    system->_keepLocal = _keepLocal;
    system->_isEnabled = _isEnabled;

    for (Particle3DAffector* base : _affectors) {
        auto* affector = static_cast<PUAffector*>(base);
        // The manager makes an empty affector of the same type and the source fills it in. A type
        // the manager can't make is skipped, so the copy may end up with fewer components.
        PUAffector* copy = PUAffectorManager::getInstance()->createAffector(affector->getAffectorType());
        if (copy == nullptr) continue;
        affector->copyAttributesTo(copy);
        system->addAffector(copy);
    }
    for (PUEmitter* emitter : _emitters) {
        PUEmitter* copy = PUEmitterManager::getInstance()->createEmitter(emitter->getEmitterType());
        if (copy == nullptr) continue;
        emitter->copyAttributesTo(copy);
        // Adding comes after the attribute copy, so the emitter's system pointer ends up on the
        // new system whatever the copy wrote.
        system->addEmitter(copy);
    }
    for (PUObserver* observer : _observers) {
        PUObserver* copy = PUObserverManager::getInstance()->createObserver(observer->getObserverType());
        if (copy == nullptr) continue;
        observer->copyAttributesTo(copy);
        system->addObserver(copy);
    }
    for (PUBehaviour* behaviour : _behaviourTemplates) {
        PUBehaviour* copy = behaviour->clone();
        if (copy != nullptr) system->addBehaviourTemplate(copy);
    }

    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    // The source may be prepared, but the copy's pools were just emptied, so it has to prepare for
    // itself.
    system->_prepared = false;
    system->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    // Travels with the value, since a maximum of 0 that was set differs from one never set.
    system->_maxVelocitySet = _maxVelocitySet;
    system->_matName = _matName;
    system->_isMarkedForEmission = _isMarkedForEmission;
    // Copied as it stands; when the copy is started through a parent, startParticleSystem points
    // it at that parent.
    system->_parentParticleSystem = _parentParticleSystem;
}

// ---- components ----

void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    // A null or repeated emitter is dropped without a log line, and a repeat keeps its place in
    // the list.
    if (emitter == nullptr || _emitters.contains(emitter)) return;
    emitter->setParticleSystem(this);
    _emitters.pushBack(emitter);
}

PUEmitter* PUParticleSystem3D::getEmitterByName(const std::string& name) const {
    // Names need not be unique: the first match in order of adding wins, and null means no match.
    for (PUEmitter* emitter : _emitters) {
        if (emitter->getName() == name) return emitter;
    }
    return nullptr;
}

void PUParticleSystem3D::removeAllEmitter() { _emitters.clear(); }

PUAffector* PUParticleSystem3D::getAffectorByName(const std::string& name) const {
    for (Particle3DAffector* affector : _affectors) {
        // The cast is unchecked here and in the state functions, so each affector added to this
        // system must be a PUAffector.
        auto* scripted = static_cast<PUAffector*>(affector);
        if (scripted->getName() == name) return scripted;
    }
    return nullptr;
}

void PUParticleSystem3D::addObserver(PUObserver* observer) {
    if (observer == nullptr) {
        log("PUParticleSystem3D: a null observer is refused");
        return;
    }
    if (_observers.contains(observer)) return;
    _observers.pushBack(observer);
    observer->setParticleSystem(this);
}

PUObserver* PUParticleSystem3D::getObserverByName(const std::string& name) const {
    for (PUObserver* observer : _observers) {
        if (observer->getName() == name) return observer;
    }
    return nullptr;
}

void PUParticleSystem3D::removerAllObserver() { _observers.clear(); }

void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {
    if (behaviour == nullptr) {
        log("PUParticleSystem3D: a null behaviour is refused");
        return;
    }
    if (_behaviourTemplates.contains(behaviour)) return;
    _behaviourTemplates.pushBack(behaviour);
    behaviour->setParticleSystem(this);
}

void PUParticleSystem3D::removeAllBehaviourTemplate() { _behaviourTemplates.clear(); }

void PUParticleSystem3D::addListener(PUListener* listener) {
    if (listener == nullptr) return;
    // The list holds plain pointers and takes no reference, so a listener must be removed before
    // it is destroyed.
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it != _listeners.end()) _listeners.erase(it);
}

void PUParticleSystem3D::removeAllListener() { _listeners.clear(); }

void PUParticleSystem3D::notifyListenersUnprepared() {
    // A listener may remove itself while told.
    const std::vector<PUListener*> listeners = _listeners;
    // A listener removed by another during this round is still told, because the round walks the
    // copy, so it has to outlive the round.
    for (PUListener* listener : listeners) listener->onSystemUnprepared(this);
}

void PUParticleSystem3D::setMaxVelocity(float maxVelocity) {
    _maxVelocity = maxVelocity;
    _maxVelocitySet = true;
}

// ---- state machine ----

void PUParticleSystem3D::startParticleSystem() {
    // Puts the state at STOPPED, so the block below runs on a restart too, and also on a copy that
    // took over RUNNING from its source.
    stopParticleSystem();
    if (_state != ParticleSystemState::RUNNING) {
        // Components get their stop call and the update is unscheduled before anything starts, so
        // a restart doesn't build on leftovers of the last run.
        haltParticleSystem();
        if (_render != nullptr) _render->onSystemStarted();
        for (PUObserver* observer : _observers) observer->onSystemStarted();
        for (PUEmitter* emitter : _emitters) emitter->onSystemStarted();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemStarted();
        scheduleUpdate();
        // Set after the components are told, so they still read STOPPED inside onSystemStarted.
        _state = ParticleSystemState::RUNNING;
    }
    for (Node* child : _children) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique == nullptr) continue;
        // Must be set before the child starts, as a marked child takes its rotation centre from
        // this pointer.
        technique->_parentParticleSystem = this;
        technique->startParticleSystem();
    }
}

void PUParticleSystem3D::stopParticleSystem() {
    // Changes the state alone: components are not told, and the update stays scheduled until
    // haltParticleSystem runs.
    if (_state != ParticleSystemState::STOPPED) _state = ParticleSystemState::STOPPED;
    for (Node* child : _children) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique != nullptr) technique->stopParticleSystem();
    }
}

void PUParticleSystem3D::haltParticleSystem() {
    if (_render != nullptr) _render->onSystemStopped();
    for (PUObserver* observer : _observers) observer->onSystemStopped();
    for (PUEmitter* emitter : _emitters) emitter->onSystemStopped();
    for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemStopped();
    unscheduleUpdate();
    unPrepared();
}

void PUParticleSystem3D::pauseParticleSystem() {
    // A stopped system stays stopped, but its children are still walked, so a running child under
    // a stopped parent is paused. The render and the observers are not told.
    if (_state == ParticleSystemState::RUNNING) {
        for (PUEmitter* emitter : _emitters) emitter->onSystemPaused();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemPaused();
        _state = ParticleSystemState::PAUSED;
    }
    for (Node* child : _children) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique != nullptr) technique->pauseParticleSystem();
    }
}

void PUParticleSystem3D::resumeParticleSystem() {
    // Resuming works from PAUSED alone, so it can't start a system that was stopped.
    if (_state == ParticleSystemState::PAUSED) {
        for (PUEmitter* emitter : _emitters) emitter->onSystemResumed();
        for (Particle3DAffector* affector : _affectors) static_cast<PUAffector*>(affector)->onSystemResumed();
        _state = ParticleSystemState::RUNNING;
    }
    for (Node* child : _children) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique != nullptr) technique->resumeParticleSystem();
    }
}

int PUParticleSystem3D::getAliveParticleCount() const {
    // Sums in 64 bits so that nested systems can't overflow. With 10 own particles, 3 emitter
    // carriers and 2 system carriers, one carrying 50 particles and one empty, the result is 10 +
    // 3 + 2 + 50 = 65. Child systems are not included.
    long long count = _particlePool.getActiveParticleCount();
    for (const auto& entry : _emittedEmitterParticlePool) count += entry.second.getActiveParticleCount();
    for (const auto& entry : _emittedSystemParticlePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            ++count;
            auto* carried = static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(particle)->entity);
            if (carried != nullptr) count += carried->getAliveParticleCount();
        }
    }
    // Held at the largest int, since a plain cast of a bigger sum could come out negative.
    return count > 2147483647LL ? 2147483647 : static_cast<int>(count);
}

void PUParticleSystem3D::clearAllParticles() {
    // Particles are deactivated rather than deleted, so the pools can hand them out again. Child
    // systems keep theirs.
    _particlePool.deactivateAll();
    for (auto& entry : _emittedEmitterParticlePool) entry.second.deactivateAll();
    for (auto& entry : _emittedSystemParticlePool) entry.second.deactivateAll();
}

// ---- spatial helpers ----

Vec3 PUParticleSystem3D::getDerivedPosition() {
    // A system marked for emission uses its own position directly, leaving out any parent
    // transform; others use the translation part of the world matrix, elements 12 to 14.
    if (_isMarkedForEmission) return Vec3(_position.x, _position.y, _positionZ);
    const Mat4 world = getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

Quaternion PUParticleSystem3D::getDerivedOrientation() {
    if (_isMarkedForEmission) return _rotationQuat;
    Quaternion orientation;
    getNodeToWorldTransform().decompose(nullptr, &orientation, nullptr);
    return orientation;
}

Vec3 PUParticleSystem3D::getDerivedScale() {
    if (_isMarkedForEmission) return Vec3(_scaleX, _scaleY, _scaleZ);
    Vec3 scale;
    getNodeToWorldTransform().decompose(&scale, nullptr, nullptr);
    return scale;
}

// Finds the turn since the last stored orientation, as the current orientation times the inverse
// of the old one: from 30 to 50 degrees about one axis gives 20.
void PUParticleSystem3D::calulateRotationOffset() {
    // A marked system turns about its carrier's centre; one built and started alone has
    // none and turns about its own.
    if (_isMarkedForEmission && _parentParticleSystem != nullptr) {
        _rotationCentre = _parentParticleSystem->getDerivedPosition();
    } else {
        _rotationCentre = getDerivedPosition();
    }
    // Inverted on a local copy, so the stored orientation is left as it was.
    Quaternion latest = _latestOrientation;
    latest.inverse();
    _rotationOffset = getDerivedOrientation();
    _rotationOffset.multiply(latest);
}

// Turns a position about the stored centre, so calulateRotationOffset has to run first. With
// centre (10, 0, 0) and a quarter turn taking x to y, (12, 0, 0) becomes the local (2, 0, 0), then
// (0, 2, 0), and ends at (10, 2, 0).
void PUParticleSystem3D::rotationOffset(Vec3& pos) {
    Mat4 rotation;
    Mat4::createRotation(_rotationOffset, &rotation);
    Vec3 turned;
    const Vec3 local = pos - _rotationCentre;
    // The fourth component is 0, so the offset is treated as a direction and takes no translation.
    rotation.transformVector(local.x, local.y, local.z, 0.f, &turned);
    pos = _rotationCentre + turned;
}

// Returns false when the system doesn't keep particles local, leaving the position alone.
// Otherwise it adds the system's last movement; each call adds it again, so call it once per
// movement. A null particle returns true.
bool PUParticleSystem3D::makeParticleLocal(PUParticle3D* particle) {
    if (particle == nullptr) return true;
    if (!_keepLocal) return false;
    particle->position += _latestPositionDiff;
    return true;
}

} // namespace tessera
