#pragma once
// Observers watch a technique's particles frame by frame and run their event handlers
// whenever their condition holds. The base carries the sampling interval, the particle
// type filter, observe-until-event and the handler list; each kind adds its condition.

#include <cstdint>
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUEventHandler;
class PUParticleSystem3D;

class PUObserver : public Ref {
public:
    static constexpr float DEFAULT_INTERVAL = 0.05f;  // seconds

    ~PUObserver() override;

    virtual bool isEnabled() const { return _enabled; }
    // The first call also fixes the value every start restores.
    virtual void setEnabled(bool enabled);
    virtual void onSystemStarted();
    virtual void onSystemStopped() {}
    virtual void onSystemRescaled(const Vec3& scale);
    // Counts the sampling interval down; only gates the condition.
    virtual void preUpdate(float deltaTime);
    virtual void observeParticle(PUParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void postUpdate(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    // The condition of the concrete observer; the particle may be null.
    virtual bool observe(PUParticle3D* particle, float timeElapsed) = 0;
    virtual void copyAttributesTo(PUObserver* observer);
    virtual void handleObserve(PUParticle3D* particle, float timeElapsed);
    // Runs every handler in order; marks them executed when there is one.
    virtual void handleEvent(PUParticle3D* particle, float timeElapsed);

    void setObserverInterval(float observerInterval);
    float getObserverInterval() const { return _observerInterval; }
    bool isObserverIntervalSet() const { return _observerIntervalSet; }
    void setObserveUntilEvent(bool observeUntilEvent) { _observeUntilEvent = observeUntilEvent; }
    bool isObserveUntilEvent() const { return _observeUntilEvent; }
    void setParticleTypeToObserve(PUParticle3D::ParticleType type);
    PUParticle3D::ParticleType getParticleTypeToObserve() const { return _particleTypeToObserve; }
    bool isParticleTypeToObserveSet() const { return _particleTypeToObserveSet; }
    bool getEventHandlersExecuted() const { return _eventHandlersExecuted; }
    // Retained; null is refused with a log line.
    void addEventHandler(PUEventHandler* eventHandler);
    void destroyAllEventHandlers();
    const Vector<PUEventHandler*>& getEventHandlers() const { return _eventHandlers; }
    ssize_t getNumEventHandlers() const { return _eventHandlers.size(); }

    const std::string& getObserverType() const { return _observerType; }
    void setObserverType(const std::string& type) { _observerType = type; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    PUParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    // Not retained: the technique owns the observer.
    void setParticleSystem(PUParticleSystem3D* system) { _particleSystem = system; }
    const Vec3& getObserverScale() const { return _observerScale; }

protected:
    PUObserver() = default;

    PUParticleSystem3D* _particleSystem = nullptr;
    std::string _observerType;
    std::string _name;
    bool _enabled = true;
    bool _originalEnabled = true;
    bool _originalEnabledSet = false;
    bool _observe = true;
    bool _observeUntilEvent = false;
    bool _eventHandlersExecuted = false;
    Vec3 _observerScale{1.f, 1.f, 1.f};
    PUParticle3D::ParticleType _particleTypeToObserve = PUParticle3D::PT_VISUAL;
    bool _particleTypeToObserveSet = false;
    Vector<PUEventHandler*> _eventHandlers;
    float _observerInterval = DEFAULT_INTERVAL;
    float _observerIntervalRemainder = 0.f;
    bool _observerIntervalSet = false;
};

// An "observer" block: the observer of the named type, added to the technique, with
// the properties every observer shares; the rest goes to the type's translator.
class PUObserverTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    PUObserver* _observer = nullptr;  // built last, not owned
};

} // namespace tessera
