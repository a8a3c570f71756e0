// The frame of a scripted technique: preparing components and filling pools once,
// emission spread over the frame, ageing, moving and expiring particles, the
// observers' and components' passes, and drawing.

#include <cmath>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURender.h"

namespace tessera {

namespace {
// Emitted techniques are cloned and prepared while their carrier prepares; a technique
// that emits itself, or a ring of them, would do so without end.
constexpr int kPUMaxEmittedTechniqueNesting = 4;
// Counts how many prepared calls on emitted clones are on the stack, across all systems. The
// outermost system fills its pools at 0 and clones fill theirs at 1, 2 and 3; at 4 the technique
// pools stay empty. With a quota of 10 at every level, a technique that emits itself thus ends
// after 10 + 100 + 1000 + 10000 clones.
int s_puEmittedTechniqueNesting = 0;

PUAffector* puUpdateAffector(Particle3DAffector* affector) { return static_cast<PUAffector*>(affector); }
// Valid only for particles of type PT_TECHNIQUE, since entity also holds emitters and the cast
// checks nothing. The result is null when cloning failed while the pool was filled.
PUParticleSystem3D* puUpdateCarriedSystem(Particle3D* particle) {
    return static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(particle)->entity);
}
PUEmitter* puUpdateCarriedEmitter(Particle3D* particle) {
    return static_cast<PUEmitter*>(static_cast<PUParticle3D*>(particle)->entity);
}

// Calls `fn` with the emitter carried by every live particle of the pools.
template <class Fn>
void puUpdateEachCarriedEmitter(PUParticleSystem3D::ParticlePoolMap& pools, Fn fn) {
    // Walks the active lists in place, so `fn` must not activate or deactivate particles of these
    // same pools.
    for (auto& entry : pools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (PUEmitter* carried = puUpdateCarriedEmitter(particle)) fn(carried);
        }
    }
}

// Calls `fn` with the technique carried by every live particle of the pools.
template <class Fn>
void puUpdateEachCarriedSystem(PUParticleSystem3D::ParticlePoolMap& pools, Fn fn) {
    for (auto& entry : pools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (PUParticleSystem3D* carried = puUpdateCarriedSystem(particle)) fn(carried);
        }
    }
}
} // namespace

void PUParticleSystem3D::update(float delta) {
    // Emitted systems are driven by the particle that carries them.
    if (!_isEnabled || _isMarkedForEmission) return;
    // Returning before forceUpdate freezes the elapsed time along with the particles, so a resumed
    // system goes on from where it stood.
    if (_state == ParticleSystemState::PAUSED) return;
    // A stopped system lets its particles finish, then halts.
    if (_state == ParticleSystemState::STOPPED && getAliveParticleCount() <= 0) {
        haltParticleSystem();
        return;
    }
    forceUpdate(delta);
}

// Also the entry point for techniques carried by a particle, which update turns away;
// processParticlePool calls it on them directly.
void PUParticleSystem3D::forceUpdate(float delta) {
    // Has to run while _latestPosition and _latestOrientation still hold last frame's values; both
    // are overwritten a few lines down.
    if (!_emitters.empty()) calulateRotationOffset();
    // On the first frame this sets _latestPosition to the current position, so the difference
    // taken next is zero. Without it, a system placed at x = 10 would seem to have jumped 10
    // units, and particles kept local would be shifted by that.
    prepared();
    const Vec3 current = getDerivedPosition();
    _latestPositionDiff = current - _latestPosition;
    _latestPosition = current;
    _latestOrientation = getDerivedOrientation();
    if (!_emitters.empty()) {
        // Emission comes first so that new particles go through this frame's passes with
        // PEF_EMITTED still set, which processMotion relies on to avoid moving them twice.
        emitParticles(delta);
        preUpdator(delta);
        updator(delta);
        postUpdator(delta);
    }
    _timeElapsedSinceStart += delta;
}

// ---- preparing ----

unsigned int PUParticleSystem3D::poolSize(unsigned int quota, const char* poolKind) const {
    // With the ceiling at 100000, a quota of 250000 gives 100000 and a log line; a quota equal to
    // the ceiling passes silently.
    if (quota <= getPoolCeiling()) return quota;
    log("PUParticleSystem3D: %s pool of \"%s\" filled to %u particles, not the %u asked", poolKind,
        getName().c_str(), getPoolCeiling(), quota);
    return getPoolCeiling();
}

// Allocates the particles up front, so that emission only has to activate inactive ones. The
// technique branch recurses through prepared, since a clone fills its own pools there.
void PUParticleSystem3D::preparePools() {
    for (PUEmitter* emitter : _emitters) {
        if (emitter->getEmitsType() == PUParticle3D::PT_TECHNIQUE) {
            auto* emitted = static_cast<PUParticleSystem3D*>(emitter->getEmitsEntity());
            if (emitted == nullptr) continue;
            if (s_puEmittedTechniqueNesting >= kPUMaxEmittedTechniqueNesting) {
                log("PUParticleSystem3D: \"%s\" emits techniques nested deeper than %d; its pool of \"%s\" stays "
                    "empty", getName().c_str(), kPUMaxEmittedTechniqueNesting, emitted->getName().c_str());
                continue;
            }
            // The key must equal what getEmitsName returns for the emitter, because
            // executeEmitParticles looks the pool up by that name; a mismatch would find an empty
            // pool and emit nothing.
            ParticlePool& pool = _emittedSystemParticlePool[emitted->getName()];
            const unsigned int count = poolSize(_emittedSystemQuota, "emitted technique");
            for (unsigned int i = 0; i < count; ++i) {
                auto* particle = new (std::nothrow) PUParticle3D();
                // The allocation yields null when memory runs out, and the pool then simply stays
                // smaller than asked.
                if (particle == nullptr) break;
                particle->particleType = PUParticle3D::PT_TECHNIQUE;
                PUParticleSystem3D* clone = emitted->clone();
                if (clone != nullptr) {
                    // This reference keeps the clone alive for as long as the particle points at
                    // it, through any number of activations and expiries.
                    clone->retain();
                    particle->entity = clone;
                }
                particle->copyBehaviours(_behaviourTemplates);
                pool.addInactive(particle);
                if (clone != nullptr) {
                    // Preparing the clone now spares its first emission the cost of filling pools.
                    // The counter is raised only around this call, so sibling clones are all
                    // measured at the same depth.
                    ++s_puEmittedTechniqueNesting;
                    clone->prepared();
                    --s_puEmittedTechniqueNesting;
                }
            }
        } else if (emitter->getEmitsType() == PUParticle3D::PT_EMITTER) {
            auto* emitted = static_cast<PUEmitter*>(emitter->getEmitsEntity());
            if (emitted == nullptr) continue;
            ParticlePool& pool = _emittedEmitterParticlePool[emitted->getName()];
            // Nothing here prepares the emitter clone, so this branch cannot recurse and needs no
            // nesting limit.
            const unsigned int count = poolSize(_emittedEmitterQuota, "emitted emitter");
            for (unsigned int i = 0; i < count; ++i) {
                auto* particle = new (std::nothrow) PUParticle3D();
                if (particle == nullptr) break;
                particle->particleType = PUParticle3D::PT_EMITTER;
                PUEmitter* clone = emitted->clone();
                if (clone != nullptr) {
                    clone->retain();
                    particle->entity = clone;
                }
                particle->copyBehaviours(_behaviourTemplates);
                pool.addInactive(particle);
            }
        }
    }
    // The visual pool is filled even when no emitter emits visual particles directly, since
    // emitters carried by particles draw on it as well.
    const unsigned int count = poolSize(_particleQuota, "visual particle");
    for (unsigned int i = 0; i < count; ++i) {
        auto* particle = new (std::nothrow) PUParticle3D();
        if (particle == nullptr) break;
        particle->copyBehaviours(_behaviourTemplates);
        _particlePool.addInactive(particle);
    }
    _poolPrepared = true;
}

// Called from forceUpdate on every frame. The block runs once until unPrepared clears the flag,
// while the rescale notice at the end goes out each time, so a change of the node's scale reaches
// the components on the next frame.
void PUParticleSystem3D::prepared() {
    if (!_prepared) {
        if (auto* render = dynamic_cast<PURender*>(_render)) render->prepare();
        for (PUBehaviour* behaviour : _behaviourTemplates) behaviour->prepare();
        for (PUEmitter* emitter : _emitters) emitter->prepare();
        for (Particle3DAffector* affector : _affectors) puUpdateAffector(affector)->prepare();
        // unPrepared leaves _poolPrepared set, so a system that is prepared again reuses its
        // particles and clones instead of allocating a second lot.
        if (!_poolPrepared) preparePools();
        _prepared = true;
        _timeElapsedSinceStart = 0.f;
        _latestPosition = getDerivedPosition();
        // The parent's velocity scale is copied only here and replaces the technique's own; a
        // later change on the parent is not seen until the technique is prepared again.
        if (_parentParticleSystem != nullptr) {
            _particleSystemScaleVelocity = _parentParticleSystem->getParticleSystemScaleVelocity();
        }
    }
    if (!_emitters.empty()) notifyRescaled(getDerivedScale());
}

void PUParticleSystem3D::unPrepared() {
    // Makes a repeated call do nothing, so listeners hear of it once per preparation.
    if (!_prepared) return;
    notifyListenersUnprepared();
    if (auto* render = dynamic_cast<PURender*>(_render)) render->unprepare();
    for (PUBehaviour* behaviour : _behaviourTemplates) behaviour->unprepare();
    for (PUEmitter* emitter : _emitters) {
        if (emitter->isEnabled()) emitter->unprepare();
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) puUpdateAffector(affector)->unprepare();
    }
    _particlePool.deactivateAll();
    // Carried emitters and techniques must be unprepared before the pools are deactivated below:
    // the helpers visit active particles only and would find none afterwards.
    puUpdateEachCarriedEmitter(_emittedEmitterParticlePool, [](PUEmitter* carried) {
        carried->unprepare();
    });
    puUpdateEachCarriedSystem(_emittedSystemParticlePool, [](PUParticleSystem3D* carried) {
        carried->unPrepared();
    });
    for (auto& entry : _emittedEmitterParticlePool) entry.second.deactivateAll();
    for (auto& entry : _emittedSystemParticlePool) entry.second.deactivateAll();
    _prepared = false;
}

void PUParticleSystem3D::notifyRescaled(const Vec3& scale) {
    if (_render != nullptr) _render->onSystemRescaled(scale);
    for (PUEmitter* emitter : _emitters) emitter->onSystemRescaled(scale);
    for (Particle3DAffector* affector : _affectors) puUpdateAffector(affector)->onSystemRescaled(scale);
    for (PUObserver* observer : _observers) observer->onSystemRescaled(scale);
    // Carried emitters and techniques are handed this system's scale; inactive clones are not
    // reached and get a scale only once they are live.
    puUpdateEachCarriedEmitter(_emittedEmitterParticlePool, [&](PUEmitter* carried) {
        carried->onSystemRescaled(scale);
    });
    puUpdateEachCarriedSystem(_emittedSystemParticlePool, [&](PUParticleSystem3D* carried) {
        carried->notifyRescaled(scale);
    });
}

// ---- emission ----

void PUParticleSystem3D::emitParticles(float elapsedTime) {
    for (PUEmitter* emitter : _emitters) {
        // A marked emitter serves as the model for the clones in the emitted pool. Those clones
        // emit from processParticlePool, at the position of the particle that carries them.
        if (emitter->isMarkedForEmission()) continue;
        executeEmitParticles(emitter, emitter->requestedParticleCount(elapsedTime), elapsedTime);
    }
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int count) {
    // With no elapsed time the step between births is zero, so the particles all start where the
    // emitter puts them instead of being spread along their paths.
    if (_isEnabled && emitter != nullptr) executeEmitParticles(emitter, count, 0.f);
}

void PUParticleSystem3D::executeEmitParticles(PUEmitter* emitter, unsigned int requested, float elapsedTime) {
    // Planned, forced and carried emission all pass through here, so this one test ends them when
    // the system stops, while live particles run on.
    if (_state == ParticleSystemState::STOPPED) return;
    switch (emitter->getEmitsType()) {
    case PUParticle3D::PT_VISUAL:
        emitParticlesInPool(_particlePool, emitter, requested, elapsedTime);
        break;
    case PUParticle3D::PT_EMITTER:
        // The lookup adds an empty pool for an unknown name. That may happen while updator is
        // looping over this very map, which is allowed because inserting into a std::map leaves
        // its iterators and references valid.
        emitParticlesInPool(_emittedEmitterParticlePool[emitter->getEmitsName()], emitter, requested, elapsedTime);
        break;
    case PUParticle3D::PT_TECHNIQUE:
        emitParticlesInPool(_emittedSystemParticlePool[emitter->getEmitsName()], emitter, requested, elapsedTime);
        break;
    default:
        break;
    }
}

void PUParticleSystem3D::emitParticlesInPool(ParticlePool& pool, PUEmitter* emitter, unsigned int requested,
                                             float elapsedTime) {
    const Vec3 scale = getDerivedScale();
    Mat4 rotation;
    Mat4::createRotation(getDerivedOrientation(), &rotation);
    // Keeps the division below from dividing by zero.
    if (requested == 0) return;
    // For 4 particles in a frame of 0.02 s the step is 0.005 and t runs 0, 0.005, 0.010, 0.015. At
    // 100 units per second and unit scales, the last one starts 1.5 units along its path.
    const float timeStep = elapsedTime / static_cast<float>(requested);
    float t = 0.f;
    for (unsigned int i = 0; i < requested; ++i) {
        auto* particle = static_cast<PUParticle3D*>(pool.activateOne());
        if (particle == nullptr) return;  // the pool is exhausted
        particle->timeFraction = 0.f;
        particle->eventFlags = PUParticle3D::PEF_EMITTED;
        particle->freezed = false;
        // Order matters: the behaviours and the emitter set the particle up first, and the
        // directions are then turned by the system's orientation, so what the emitter writes is in
        // the system's own frame.
        for (PUBehaviour* behaviour : particle->behaviours) behaviour->initEmittedParticle(particle);
        emitter->initEmittedParticle(particle);
        rotation.transformVector(particle->direction.x, particle->direction.y, particle->direction.z, 0.f,
                                 &particle->direction);
        rotation.transformVector(particle->originalDirection.x, particle->originalDirection.y,
                                 particle->originalDirection.z, 0.f, &particle->originalDirection);
        // Affectors and listeners run after the turn and see the final direction. A direction they
        // change also counts in the offset below, which is read afterwards.
        for (Particle3DAffector* affector : _affectors) {
            if (affector->isEnabled()) puUpdateAffector(affector)->initEmittedParticle(particle);
        }
        for (PUListener* listener : _listeners) listener->onParticleEmitted(this, particle);
        // Spread the frame's particles along their paths as if born at even intervals.
        const Vec3& d = particle->direction;
        particle->position +=
            Vec3(d.x * scale.x, d.y * scale.y, d.z * scale.z) * (t * _particleSystemScaleVelocity);
        t += timeStep;
    }
}

// ---- the passes ----

void PUParticleSystem3D::preUpdator(float elapsedTime) {
    for (PUEmitter* emitter : _emitters) {
        if (!emitter->isEmitterDone()) emitter->preUpdate(elapsedTime);
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) puUpdateAffector(affector)->preUpdate(elapsedTime);
    }
    for (PUObserver* observer : _observers) {
        if (observer->isEnabled()) observer->preUpdate(elapsedTime);
    }
    puUpdateEachCarriedEmitter(_emittedEmitterParticlePool, [&](PUEmitter* carried) {
        carried->preUpdate(elapsedTime);
    });
    puUpdateEachCarriedSystem(_emittedSystemParticlePool, [&](PUParticleSystem3D* carried) {
        carried->preUpdator(elapsedTime);
    });
}

void PUParticleSystem3D::updator(float elapsedTime) {
    // Both flags are shared by all the pools, so they mark the first particle of the whole
    // system's pass, not the first of a pool. An expired particle clears firstParticle but not
    // firstActiveParticle.
    bool firstActiveParticle = true;
    bool firstParticle = true;
    processParticlePool(_particlePool, firstActiveParticle, firstParticle, elapsedTime);
    for (auto& entry : _emittedEmitterParticlePool) {
        processParticlePool(entry.second, firstActiveParticle, firstParticle, elapsedTime);
    }
    for (auto& entry : _emittedSystemParticlePool) {
        processParticlePool(entry.second, firstActiveParticle, firstParticle, elapsedTime);
    }
}

void PUParticleSystem3D::postUpdator(float elapsedTime) {
    for (PUEmitter* emitter : _emitters) {
        if (emitter->isEnabled()) emitter->postUpdate(elapsedTime);
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) puUpdateAffector(affector)->postUpdate(elapsedTime);
    }
    for (PUObserver* observer : _observers) {
        if (observer->isEnabled()) observer->postUpdate(elapsedTime);
    }
    puUpdateEachCarriedEmitter(_emittedEmitterParticlePool, [&](PUEmitter* carried) {
        carried->postUpdate(elapsedTime);
    });
    puUpdateEachCarriedSystem(_emittedSystemParticlePool, [&](PUParticleSystem3D* carried) {
        carried->postUpdator(elapsedTime);
    });
}

void PUParticleSystem3D::processParticlePool(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle,
                                             float elapsedTime) {
    const Vec3 scale = getDerivedScale();
    auto* render = dynamic_cast<PURender*>(_render);
    // Particles emitted during the pass join it. An observer that emits for every expiry can
    // recycle slots without end (each expiry frees the slot its emission takes), so a pass
    // visits the particles active at its start plus at most one emission per slot.
    const size_t visitLimit = 2 * pool.getActiveDataList().size() + pool.getInactiveDataList().size();
    // With 30 active and 70 inactive particles the limit is 2 * 30 + 70 = 130: the 30 present at
    // the start plus one emission for each of the 100 slots. The 131st visit ends the pass.
    size_t visits = 0;
    for (auto* particle = static_cast<PUParticle3D*>(pool.firstActive()); particle != nullptr;
         particle = static_cast<PUParticle3D*>(pool.nextActive())) {
        if (++visits > visitLimit) {
            if (!_loggedEmissionChain) {
                log("PUParticleSystem3D \"%s\": emissions during one update stopped at %zu particles",
                    getName().c_str(), visitLimit);
            }
            _loggedEmissionChain = true;
            break;
        }
        // The test is strict, so a particle with exactly one frame left still gets it. With 0.5 s
        // to live and frames of 0.25 s, it is processed twice and expires in the third frame.
        if (particle->timeToLive < elapsedTime) {
            particle->eventFlags |= PUParticle3D::PEF_EXPIRED;
            // Runs before the slot is given back, so behaviours and listeners still see the
            // particle in place. The particle object itself remains, which lets the observers
            // below react to PEF_EXPIRED.
            initParticleForExpiration(particle, elapsedTime);
            pool.deactivateCurrent();
        } else {
            particle->processBehaviours(elapsedTime);
            for (PUEmitter* emitter : _emitters) {
                if (emitter->isEnabled() && !emitter->isMarkedForEmission()) {
                    emitter->updateEmitter(particle, elapsedTime);
                }
            }
            for (Particle3DAffector* affector : _affectors) {
                if (affector->isEnabled()) {
                    puUpdateAffector(affector)->processParticle(particle, elapsedTime, firstActiveParticle);
                }
            }
            if (render != nullptr) render->updateRender(particle, elapsedTime, firstActiveParticle);
            if (_isEnabled && particle->particleType == PUParticle3D::PT_TECHNIQUE) {
                if (PUParticleSystem3D* carried = puUpdateCarriedSystem(particle)) {
                    // Position and rotation go in before forceUpdate, because a marked system
                    // takes its derived values from them. They are the values from before this
                    // frame's motion, as processMotion runs further down.
                    carried->setPosition3D(particle->position);
                    carried->setRotationQuat(particle->orientation);
                    carried->forceUpdate(elapsedTime);
                }
            } else if (_isEnabled && particle->particleType == PUParticle3D::PT_EMITTER) {
                if (PUEmitter* carried = puUpdateCarriedEmitter(particle)) {
                    carried->setLocalPosition(particle->position);
                    // The particles go into this system's pools, as an emitter has none of its
                    // own. updator has already walked the visual pool by now, so visual particles
                    // emitted here are first visited next frame, still flagged as emitted.
                    executeEmitParticles(carried, carried->requestedParticleCount(elapsedTime), elapsedTime);
                }
            }
            firstActiveParticle = false;
            // Stored before processMotion, so latestPosition holds where the particle stood before
            // this frame's movement.
            particle->latestPosition = particle->position;
            processMotion(particle, elapsedTime, scale);
        }
        for (PUObserver* observer : _observers) {
            if (observer->isEnabled()) observer->observeParticle(particle, elapsedTime, firstParticle);
        }
        // Only "expired" outlives the pass: "emitted" and "collided" last one frame.
        particle->eventFlags &= PUParticle3D::PEF_EXPIRED;
        particle->timeToLive -= elapsedTime;
        firstParticle = false;
    }
}

// Moves the particle in up to three steps: following a moving emitter or system, turning with the
// parent, then travelling along its direction. A newly emitted particle takes only the turn.
void PUParticleSystem3D::processMotion(PUParticle3D* particle, float timeElapsed, const Vec3& scale) {
    if (particle->freezed) return;
    if ((particle->eventFlags & PUParticle3D::PEF_EMITTED) == 0) {
        // A technique built and started alone has no parent: its own steps only.
        PUEmitter* emitter = particle->parentEmitter;
        // The chain stops at the first taker: emitter, then this system, then the parent. Shifting
        // by more than one of them would move the particle several times for a single move.
        const bool local = (emitter != nullptr && emitter->makeParticleLocal(particle)) || makeParticleLocal(particle);
        if (!local && _parentParticleSystem != nullptr) _parentParticleSystem->makeParticleLocal(particle);
    }
    // Applies when the parent keeps its particles local but this technique does not, and the
    // renderer does not itself turn with the node; the positions then have to be turned here.
    if (_parentParticleSystem != nullptr && _parentParticleSystem->isKeepLocal() && !_keepLocal) {
        auto* render = dynamic_cast<PURender*>(_render);
        if (render != nullptr && !render->isRotatesWithNode()) {
            _parentParticleSystem->rotationOffset(particle->position);
        }
    }
    // The emission already spread the particle along its first frame.
    if ((particle->eventFlags & PUParticle3D::PEF_EMITTED) != 0) return;
    // The length of direction carries the speed, so shortening it slows the particle for good: a
    // limit of 100 and a length of 250 multiply it by 0.4. The system's scale is applied
    // afterwards and is not part of the limit.
    if (_maxVelocitySet && particle->calculateVelocity() > _maxVelocity) {
        const float length = particle->direction.length();
        if (length > 0.f) particle->direction *= _maxVelocity / length;
    }
    const Vec3& d = particle->direction;
    // A direction of (0, 100, 0) with a y scale of 2, a velocity scale of 1 and 0.02 s moves the
    // particle 4 units up.
    particle->position +=
        Vec3(d.x * scale.x, d.y * scale.y, d.z * scale.z) * (_particleSystemScaleVelocity * timeElapsed);
}

void PUParticleSystem3D::initParticleForExpiration(PUParticle3D* particle, float timeElapsed) {
    if (particle->particleType == PUParticle3D::PT_TECHNIQUE) {
        // Unpreparing empties the carried technique's pools, so its live particles vanish together
        // with their carrier. The next activation finds it unprepared and starts it afresh from
        // the pools it kept.
        if (PUParticleSystem3D* carried = puUpdateCarriedSystem(particle)) carried->unPrepared();
    } else if (particle->particleType == PUParticle3D::PT_EMITTER) {
        if (PUEmitter* carried = puUpdateCarriedEmitter(particle)) carried->unprepare();
    }
    for (PUBehaviour* behaviour : particle->behaviours) behaviour->initExpiredParticle(particle, timeElapsed);
    for (PUListener* listener : _listeners) listener->onParticleExpired(this, particle);
}

// ---- drawing ----

void PUParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_isEnabled || getAliveParticleCount() <= 0) return;
    if (_render != nullptr) _render->render(renderer, transform, this);
    // Carried techniques are given this system's transform, not one built from their particle.
    // Each draw call tests the technique's own enabled flag and particle count, and goes on down
    // to the techniques it carries itself.
    puUpdateEachCarriedSystem(_emittedSystemParticlePool, [&](PUParticleSystem3D* carried) {
        carried->draw(renderer, transform, flags);
    });
}

} // namespace tessera
