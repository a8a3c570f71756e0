#pragma once
// What an observer does when its condition holds: stop the system, freeze, expire or
// rescale the particle, run an affector once, switch a component on or off, or place
// new particles at the particle. The manager maps the seven type words to classes and
// translators.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUEmitter;
class PUObserver;
class PUParticle3D;
class PUParticleSystem3D;

class PUEventHandler : public Ref {
public:
    ~PUEventHandler() override = default;

    virtual void notifyRescaled(const Vec3& scale) { _eventHandlerScale = scale; }
    // The particle is null from observers that fire once per frame.
    virtual void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) = 0;
    // Name, type word, parent observer and scale: a copy can be copied again.
    virtual void copyAttributesTo(PUEventHandler* eventHandler);

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getEventHandlerType() const { return _eventHandlerType; }
    void setEventHandlerType(const std::string& type) { _eventHandlerType = type; }
    PUObserver* getParentObserver() const { return _parentObserver; }
    void setParentObserver(PUObserver* observer) { _parentObserver = observer; }
    const Vec3& getEventHandlerScale() const { return _eventHandlerScale; }

protected:
    PUEventHandler() = default;

    PUObserver* _parentObserver = nullptr;  // not owned
    std::string _eventHandlerType;
    std::string _name;
    Vec3 _eventHandlerScale{1.f, 1.f, 1.f};
};

// Stops the whole scripted system the technique belongs to.
class PUDoStopSystemEventHandler : public PUEventHandler {
public:
    static PUDoStopSystemEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;

private:
    PUDoStopSystemEventHandler() = default;
};

class PUDoFreezeEventHandler : public PUEventHandler {
public:
    static PUDoFreezeEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;

private:
    PUDoFreezeEventHandler() = default;
};

// Shortens the particle's life or speeds it up by a fraction per second.
class PUDoScaleEventHandler : public PUEventHandler {
public:
    enum ScaleType : int32_t { ST_TIME_TO_LIVE = 0, ST_VELOCITY = 1 };

    static PUDoScaleEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;

    void setScaleFraction(float scaleFraction) { _scaleFraction = scaleFraction; }
    float getScaleFraction() const { return _scaleFraction; }
    void setScaleType(ScaleType scaleType) { _scaleType = scaleType; }
    ScaleType getScaleType() const { return _scaleType; }

private:
    PUDoScaleEventHandler() = default;
    float _scaleFraction = 0.2f;
    ScaleType _scaleType = ST_TIME_TO_LIVE;
};

// Runs a named affector of the technique (or a sibling technique) on the particle.
class PUDoAffectorEventHandler : public PUEventHandler {
public:
    static PUDoAffectorEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;

    void setAffectorName(const std::string& name) { _affectorName = name; }
    const std::string& getAffectorName() const { return _affectorName; }
    void setPrePost(bool prePost) { _prePost = prePost; }
    bool getPrePost() const { return _prePost; }

private:
    PUDoAffectorEventHandler() = default;
    std::string _affectorName;
    bool _prePost = false;
};

// Sets the particle's time to live to 0.
class PUDoExpireEventHandler : public PUEventHandler {
public:
    static PUDoExpireEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;

private:
    PUDoExpireEventHandler() = default;
};

// Switches a technique, emitter, affector or observer, found by name, on or off.
class PUDoEnableComponentEventHandler : public PUEventHandler {
public:
    enum ComponentType : int32_t { CT_TECHNIQUE = 2, CT_EMITTER = 3, CT_AFFECTOR = 4, CT_OBSERVER = 5 };

    static PUDoEnableComponentEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;

    void setComponentName(const std::string& name) { _componentName = name; }
    const std::string& getComponentName() const { return _componentName; }
    void setComponentType(ComponentType type) { _componentType = type; }
    ComponentType getComponentType() const { return _componentType; }
    void setComponentEnabled(bool enabled) { _enableComponent = enabled; }
    bool isComponentEnabled() const { return _enableComponent; }

private:
    PUDoEnableComponentEventHandler() = default;
    std::string _componentName;
    ComponentType _componentType = CT_EMITTER;
    bool _enableComponent = true;
};

// Emits particles from a named emitter at the triggering particle, with the attributes
// chosen to inherit from it.
class PUDoPlacementParticleEventHandler : public PUEventHandler, public PUListener {
public:
    static PUDoPlacementParticleEventHandler* create();
    // Leaves the listener list of the technique it registered with.
    ~PUDoPlacementParticleEventHandler() override;

    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;
    void onParticleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* /*particle*/) override {}
    // The technique is going away: it is searched for again on the next event.
    void onSystemUnprepared(PUParticleSystem3D* particleSystem) override;

    void setForceEmitterName(const std::string& name) { _forceEmitterName = name; }
    const std::string& getForceEmitterName() const { return _forceEmitterName; }
    void setNumberOfParticles(unsigned int count) { _numberOfParticles = count; }
    unsigned int getNumberOfParticles() const { return _numberOfParticles; }
    PUParticleSystem3D* getSystem() const { return _system; }

    bool inheritPosition = true;
    bool inheritDirection = false;
    bool inheritOrientation = false;
    bool inheritTimeToLive = false;
    bool inheritMass = false;
    bool inheritTextureCoordinate = false;
    bool inheritColour = false;
    bool inheritParticleWidth = false;
    bool inheritParticleHeight = false;
    bool inheritParticleDepth = false;

private:
    PUDoPlacementParticleEventHandler() = default;
    void forgetSystem();

    std::string _forceEmitterName;
    unsigned int _numberOfParticles = 1;
    PUParticleSystem3D* _system = nullptr;  // not retained; left when it goes
    PUEmitter* _emitter = nullptr;
    bool _found = false;
    PUParticle3D* _baseParticle = nullptr;  // only during the forced emission
};

// The type translators, in the manager's order.
class PUDoAffectorEventHandlerTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUDoEnableComponentEventHandlerTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUDoExpireEventHandlerTranslator : public PUScriptTranslator {};
class PUDoFreezeEventHandlerTranslator : public PUScriptTranslator {};
class PUDoPlacementParticleEventHandlerTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUDoScaleEventHandlerTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUDoStopSystemEventHandlerTranslator : public PUScriptTranslator {};

class PUEventHandlerManager {
public:
    static PUEventHandlerManager* getInstance();
    ~PUEventHandlerManager();

    PUScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased handler of the type, without its type word; null when the type
    // has no class.
    PUEventHandler* createEventHandler(const std::string& type);

private:
    PUEventHandlerManager();

    static constexpr int TYPE_COUNT = 7;
    PUScriptTranslator* _translators[TYPE_COUNT];
};

// A "handler" block of an observer.
class PUEventHandlerTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    PUEventHandler* _handler = nullptr;  // built last, not owned
};

} // namespace tessera
