#pragma once
// What an observer does when its condition holds. The manager maps the seven handler
// type words to their translators from the start and creates the handlers that exist
// so far: stop the system, freeze or rescale the particle, run an affector once.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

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

// The type translators, in the manager's order. Those of the handlers still to come
// read no property yet.
class PUDoAffectorEventHandlerTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUDoEnableComponentEventHandlerTranslator : public PUScriptTranslator {};
class PUDoExpireEventHandlerTranslator : public PUScriptTranslator {};
class PUDoFreezeEventHandlerTranslator : public PUScriptTranslator {};
class PUDoPlacementParticleEventHandlerTranslator : public PUScriptTranslator {};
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
