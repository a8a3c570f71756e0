/*
 * Moves particles between a pool's active and inactive lists and drives one emitter, a list of
 * affectors and one render over the active ones. A pass starts with firstActive and goes on with
 * nextActive; both share the pool's single cursor, so a pool supports one pass at a time. While
 * the system is running, update walks the pool, applying the emitter and then the affectors to
 * each particle, and draw passes the system to its render. Starting and stopping also notify the
 * render and switch the scheduled update, while pausing changes only the state.
 */
#include "tessera/particle3d/TSParticleSystem3D.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSParticle3DAffector.h"
#include "tessera/particle3d/TSParticle3DEmitter.h"
#include "tessera/particle3d/TSParticle3DRender.h"

namespace tessera {

// ---- ParticlePool ----

Particle3D* ParticlePool::firstActive() {
    _cursor = _activeList.begin();
    return _cursor == _activeList.end() ? nullptr : *_cursor;
}

Particle3D* ParticlePool::nextActive() {
    // The cursor may already be at the end, for instance after deactivateCurrent took the last
    // particle. Stepping past end() is undefined, so the call keeps returning null.
    if (_cursor == _activeList.end()) return nullptr;
    ++_cursor;
    return _cursor == _activeList.end() ? nullptr : *_cursor;
}

Particle3D* ParticlePool::activateOne() {
    if (_inactiveList.empty()) return nullptr;
    Particle3D* particle = _inactiveList.front();
    // The splice relinks the list node without copying or allocating, so the cursor stays valid. A
    // particle activated during a pass lands at the end, where that pass still reaches it unless
    // the cursor has already run out.
    _activeList.splice(_activeList.end(), _inactiveList, _inactiveList.begin());
    return particle;
}

void ParticlePool::deactivateCurrent() {
    if (_cursor == _activeList.end()) return;
    // The cursor must leave the node before the splice, or it would follow the particle into the
    // inactive list. With A, B, C active and the cursor on B, it steps to C, B is moved away, and
    // the step back to A makes nextActive yield C.
    auto removed = _cursor++;
    _inactiveList.splice(_inactiveList.end(), _activeList, removed);
    if (_cursor != _activeList.begin() && _cursor != _activeList.end()) --_cursor;
}

void ParticlePool::deactivateAll() {
    _inactiveList.splice(_inactiveList.end(), _activeList);
    // After the splice the old cursor could point into the inactive list. The active list is empty
    // now, so begin() equals end() and nextActive returns null.
    _cursor = _activeList.begin();
}

void ParticlePool::deleteAll() {
    // Gathering everything in the inactive list first lets one loop delete each particle once.
    deactivateAll();
    for (Particle3D* particle : _inactiveList) delete particle;
    _inactiveList.clear();
}

// ---- ParticleSystem3D ----

ParticleSystem3D::ParticleSystem3D() = default;

ParticleSystem3D* ParticleSystem3D::create() {
    auto* system = new (std::nothrow) ParticleSystem3D();
    if (system != nullptr && system->init()) return autoreleased(system);
    // Reached when allocation or init fails; deleting null does nothing, so both cases share this
    // path.
    delete system;
    return nullptr;
}

ParticleSystem3D::~ParticleSystem3D() {
    removeAllAffector();
    if (_emitter != nullptr) _emitter->release();
    if (_render != nullptr) _render->release();
}

void ParticleSystem3D::startParticleSystem() {
    // Only a running system is turned away. A paused one goes through the whole start again,
    // including the render's start hook, whereas resumeParticleSystem changes just the state.
    if (_state == ParticleSystemState::RUNNING) return;
    if (_render != nullptr) _render->onSystemStarted();
    scheduleUpdate();
    _state = ParticleSystemState::RUNNING;
}

// Works from the running and the paused state. The pool is left alone here, so active particles
// stay active.
void ParticleSystem3D::stopParticleSystem() {
    if (_state == ParticleSystemState::STOPPED) return;
    if (_render != nullptr) _render->onSystemStopped();
    unscheduleUpdate();
    _state = ParticleSystemState::STOPPED;
}

void ParticleSystem3D::pauseParticleSystem() {
    // The update stays scheduled during a pause; update itself returns early until the state is
    // running again.
    if (_state == ParticleSystemState::RUNNING) _state = ParticleSystemState::PAUSED;
}

void ParticleSystem3D::resumeParticleSystem() {
    if (_state == ParticleSystemState::PAUSED) _state = ParticleSystemState::RUNNING;
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) {
    if (emitter == _emitter) return;
    if (_emitter != nullptr) _emitter->release();
    _emitter = emitter;
    if (_emitter != nullptr) {
        _emitter->setParticleSystem(this);
        _emitter->retain();
    }
}

void ParticleSystem3D::setRender(Particle3DRender* render) {
    if (render == _render) return;
    if (_render != nullptr) {
        // The outgoing render must get this call before the release, which may destroy it.
        _render->onRenderReplaced();
        _render->release();
    }
    _render = render;
    if (_render != nullptr) {
        _render->setParticleSystem(this);
        _render->retain();
    }
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // An affector listed twice would act twice on every particle in each update, so a repeated add
    // changes nothing.
    if (affector == nullptr || _affectors.contains(affector)) return;
    affector->setParticleSystem(this);
    _affectors.pushBack(affector);
}

void ParticleSystem3D::removeAffector(int index) {
    if (index < 0 || index >= _affectors.size()) {
        log("ParticleSystem3D: no affector at index %d (the system has %zd)", index, _affectors.size());
        return;
    }
    _affectors.erase(index);
}

void ParticleSystem3D::removeAllAffector() { _affectors.clear(); }

Particle3DAffector* ParticleSystem3D::getAffector(int index) const {
    if (index < 0 || index >= _affectors.size()) return nullptr;
    return _affectors.at(index);
}

void ParticleSystem3D::update(float delta) {
    if (_state != ParticleSystemState::RUNNING) return;
    for (Particle3D* particle = _particlePool.firstActive(); particle != nullptr;
         particle = _particlePool.nextActive()) {
        // The emitter's step comes before the affectors, which run in list order, so each affector
        // sees what the earlier steps wrote to the particle. None of these calls may restart the
        // pool's iteration, because that would move this loop's cursor too.
        if (_emitter != nullptr) _emitter->updateEmitter(particle, delta);
        for (Particle3DAffector* affector : _affectors) affector->affectParticle(particle, delta);
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    // The count is virtual and 0 in this class, so the render is reached only in a subclass that
    // overrides it.
    if (getAliveParticleCount() != 0 && _render != nullptr) _render->render(renderer, transform, this);
}

// ---- Particle3DEmitter, Particle3DAffector ----

Particle3DEmitter::~Particle3DEmitter() { _particleSystem = nullptr; }

// An empty default, so update can call it on an emitter that has no per-particle work.
void Particle3DEmitter::updateEmitter(Particle3D* /*particle*/, float /*deltaTime*/) {}

void Particle3DEmitter::emit(int /*count*/) {}

void Particle3DAffector::affectParticle(Particle3D* /*particle*/, float /*deltaTime*/) {}

// ---- Particle3DRender ----

Particle3DRender::Particle3DRender() {
    _stateBlock = RenderState::StateBlock::create();
    // This hold is paired with the release in the destructor, or with the one in copyAttributesTo
    // when the block is exchanged for another.
    _stateBlock->retain();
    _stateBlock->setCullFace(false);
    _stateBlock->setCullFaceSide(GL_BACK);
    _stateBlock->setDepthTest(false);
    _stateBlock->setDepthWrite(false);
    _stateBlock->setBlend(true);
}

Particle3DRender::~Particle3DRender() {
    if (_stateBlock != nullptr) _stateBlock->release();
}

void Particle3DRender::setDepthTest(bool isDepthTest) {
    _depthTest = isDepthTest;
    // After copyAttributesTo the block may be shared, so this change reaches the other renders
    // using it, while their own _depthTest fields keep the old value. setDepthWrite works the same
    // way.
    _stateBlock->setDepthTest(isDepthTest);
}

void Particle3DRender::setDepthWrite(bool isDepthWrite) {
    _depthWrite = isDepthWrite;
    _stateBlock->setDepthWrite(isDepthWrite);
}

void Particle3DRender::setBlendFunc(const BlendFunc& blendFunc) { _stateBlock->setBlendFunc(blendFunc); }

void Particle3DRender::copyAttributesTo(Particle3DRender* other) const {
    if (other == nullptr || other == this) return;
    // Retaining before releasing matters when both renders already share this block: a count of 2
    // goes to 3 and back to 2, and the block is never dropped in between.
    _stateBlock->retain();
    if (other->_stateBlock != nullptr) other->_stateBlock->release();
    other->_stateBlock = _stateBlock;
    other->_isVisible = _isVisible;
    other->_rendererScale = _rendererScale;
    other->_depthTest = _depthTest;
    other->_depthWrite = _depthWrite;
}

} // namespace tessera
