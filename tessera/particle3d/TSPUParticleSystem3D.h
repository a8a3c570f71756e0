#pragma once
// The scripted particle system. A system created from a script stands for its "system"
// block; every "technique" block becomes a child PUParticleSystem3D with its own
// emitters, affectors, observers, behaviour templates, render and particle pools.
// Techniques may emit whole emitters or techniques: those are clones kept in pools
// of their own, keyed by name.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSParticleSystem3D.h"

namespace tessera {

class PUAffector;

class PUParticleSystem3D : public ParticleSystem3D {
public:
    using ParticlePoolMap = std::map<std::string, ParticlePool>;

    static constexpr unsigned int DEFAULT_POOL_CEILING = 100000;

    static PUParticleSystem3D* create();
    // Null when the script cannot be compiled or gives no nodes.
    static PUParticleSystem3D* create(const std::string& filePath);
    static PUParticleSystem3D* create(const std::string& filePath, const std::string& materialPath);

    // Every pool fills to at most this many particles, whatever a quota asks; a
    // clamped fill says so in the log. Process-wide; 100,000 unless set.
    static void setPoolCeiling(unsigned int ceiling);
    static unsigned int getPoolCeiling();

    ~PUParticleSystem3D() override;

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    int getAliveParticleCount() const override;
    // create, copyAttributesTo, then a clone of every child technique.
    virtual PUParticleSystem3D* clone();
    virtual void copyAttributesTo(PUParticleSystem3D* system);

    // Loads the materials folder beside the script's folder once per process, then the
    // script.
    bool initWithFilePath(const std::string& filePath);
    // Loads one material file, no folder, then the script.
    bool initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath);
    bool initSystem(const std::string& filePath);

    // Ignores null and an emitter already held.
    void addEmitter(PUEmitter* emitter);
    PUEmitter* getEmitterByName(const std::string& name) const;
    void removeAllEmitter();
    const Vector<PUEmitter*>& getEmitters() const { return _emitters; }
    PUAffector* getAffectorByName(const std::string& name) const;
    // Null is refused with a log line; an observer already held is ignored.
    void addObserver(PUObserver* observer);
    PUObserver* getObserverByName(const std::string& name) const;
    void removerAllObserver();
    const Vector<PUObserver*>& getObservers() const { return _observers; }
    void addBehaviourTemplate(PUBehaviour* behaviour);
    void removeAllBehaviourTemplate();
    const Vector<PUBehaviour*>& getBehaviourTemplates() const { return _behaviourTemplates; }
    void addListener(PUListener* listener);
    void removeListener(PUListener* listener);
    void removeAllListener();
    // Tells every listener the system unprepares or goes.
    void notifyListenersUnprepared();

    float getDefaultWidth() const { return _defaultWidth; }
    void setDefaultWidth(float width) { _defaultWidth = width; }
    float getDefaultHeight() const { return _defaultHeight; }
    void setDefaultHeight(float height) { _defaultHeight = height; }
    float getDefaultDepth() const { return _defaultDepth; }
    void setDefaultDepth(float depth) { _defaultDepth = depth; }
    float getMaxVelocity() const { return _maxVelocity; }
    // Also turns the limit on.
    void setMaxVelocity(float maxVelocity);
    bool isMaxVelocitySet() const { return _maxVelocitySet; }
    float getParticleSystemScaleVelocity() const { return _particleSystemScaleVelocity; }
    void setParticleSystemScaleVelocity(float scaleVelocity) { _particleSystemScaleVelocity = scaleVelocity; }
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }
    const std::string& getMaterialName() const { return _matName; }
    void setMaterialName(const std::string& name) { _matName = name; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    void setMarkedForEmission(bool isMarked) { _isMarkedForEmission = isMarked; }
    unsigned int getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedEmitterQuota(unsigned int quota) { _emittedEmitterQuota = quota; }
    unsigned int getEmittedSystemQuota() const { return _emittedSystemQuota; }
    void setEmittedSystemQuota(unsigned int quota) { _emittedSystemQuota = quota; }
    PUParticleSystem3D* getParentParticleSystem() const { return _parentParticleSystem; }
    bool isPrepared() const { return _prepared; }
    bool isPoolPrepared() const { return _poolPrepared; }
    ParticlePoolMap& getEmittedEmitterParticlePool() { return _emittedEmitterParticlePool; }
    ParticlePoolMap& getEmittedSystemParticlePool() { return _emittedSystemParticlePool; }

    // Marked for emission: the node's own local values; otherwise taken from the
    // node-to-world transform.
    Vec3 getDerivedPosition();
    Quaternion getDerivedOrientation();
    Vec3 getDerivedScale();
    // The turn of the system since the last frame, about its (or, marked, its
    // parent's) derived position.
    void calulateRotationOffset();
    // Turns `pos` in place by that turn.
    void rotationOffset(Vec3& pos);
    // True for null; with keep-local on, moves the particle by the system's last move.
    bool makeParticleLocal(PUParticle3D* particle);

    // While enabled, emits `count` particles from `emitter` at once.
    void forceEmission(PUEmitter* emitter, unsigned int count);
    // Every active particle of every pool becomes inactive.
    void clearAllParticles();
    // One frame of work without the state checks of update.
    void forceUpdate(float delta);
    // Tells every component the system stopped, unschedules it and unprepares it.
    void haltParticleSystem();

protected:
    PUParticleSystem3D();

    void prepared();
    void unPrepared();
    void preparePools();
    void notifyRescaled(const Vec3& scale);
    void emitParticles(float elapsedTime);
    void preUpdator(float elapsedTime);
    void updator(float elapsedTime);
    void postUpdator(float elapsedTime);
    void executeEmitParticles(PUEmitter* emitter, unsigned int requested, float elapsedTime);
    void emitParticlesInPool(ParticlePool& pool, PUEmitter* emitter, unsigned int requested, float elapsedTime);
    void processParticlePool(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle, float elapsedTime);
    void initParticleForExpiration(PUParticle3D* particle, float timeElapsed);
    void processMotion(PUParticle3D* particle, float timeElapsed, const Vec3& scale);
    void deleteEmittedPools();
    // How many particles a pool of `quota` may hold, with a log line when clamped.
    unsigned int poolSize(unsigned int quota, const char* poolKind) const;

    Vector<PUEmitter*> _emitters;
    Vector<PUObserver*> _observers;
    ParticlePoolMap _emittedEmitterParticlePool;
    ParticlePoolMap _emittedSystemParticlePool;
    unsigned int _emittedEmitterQuota = 50;
    unsigned int _emittedSystemQuota = 10;
    Vector<PUBehaviour*> _behaviourTemplates;
    std::vector<PUListener*> _listeners;
    bool _prepared = false;
    bool _poolPrepared = false;
    bool _loggedEmissionChain = false;  // the per-pass emission bound was logged
    float _particleSystemScaleVelocity = 1.f;
    float _timeElapsedSinceStart = 0.f;
    Quaternion _rotationOffset;
    Vec3 _rotationCentre;
    float _defaultWidth = 50.f;
    float _defaultHeight = 50.f;
    float _defaultDepth = 50.f;
    float _maxVelocity = 9999.f;
    bool _maxVelocitySet = false;
    std::string _matName;
    bool _isMarkedForEmission = false;
    Vec3 _latestPositionDiff;
    Vec3 _latestPosition;
    Quaternion _latestOrientation;
    PUParticleSystem3D* _parentParticleSystem = nullptr;
};

} // namespace tessera
