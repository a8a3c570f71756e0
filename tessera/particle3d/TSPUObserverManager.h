#pragma once
// The observer factory: one type-specific translator per observer type word from the
// start, and the observer classes that exist so far. The quota, time and event-flag
// observers live here; a type word without a class creates nothing.

#include <string>

#include "tessera/particle3d/TSPUObserver.h"

namespace tessera {

// Fires once the technique's live count reaches the quota of the observed type (all
// three pool quotas together when no type is set).
class PUOnQuotaObserver : public PUObserver {
public:
    static PUOnQuotaObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void postUpdate(float deltaTime) override;

private:
    PUOnQuotaObserver() = default;
    bool _result = false;
};

// Compares a particle's age (or the technique's time since start) with a threshold.
class PUOnTimeObserver : public PUObserver {
public:
    enum ComparisionOperator : int32_t { CO_LESS_THAN = 0, CO_EQUALS = 1, CO_GREATER_THAN = 2 };

    static PUOnTimeObserver* create();
    // The sampling gate, then, while the technique holds no particle, one test without one.
    void preUpdate(float deltaTime) override;
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }
    void setCompare(ComparisionOperator op) { _compare = op; }
    ComparisionOperator getCompare() const { return _compare; }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

private:
    PUOnTimeObserver() = default;
    float _threshold = 0.f;
    ComparisionOperator _compare = CO_GREATER_THAN;
    bool _sinceStartSystem = false;
};

// Fires for a particle whose event flags share a bit with the mask.
class PUOnEventFlagObserver : public PUObserver {
public:
    static PUOnEventFlagObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUObserver* observer) override;

    void setEventFlag(uint32_t eventFlag) { _eventFlag = eventFlag; }
    uint32_t getEventFlag() const { return _eventFlag; }

private:
    PUOnEventFlagObserver() = default;
    uint32_t _eventFlag = 0;
};

// The type translators; those of clear, collision, emission, expire and quota read no
// property of their own.
class PUOnClearObserverTranslator : public PUScriptTranslator {};
class PUOnCollisionObserverTranslator : public PUScriptTranslator {};
class PUOnCountObserverTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUOnEmissionObserverTranslator : public PUScriptTranslator {};
class PUOnEventFlagObserverTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUOnExpireObserverTranslator : public PUScriptTranslator {};
class PUOnPositionObserverTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUOnQuotaObserverTranslator : public PUScriptTranslator {};
class PUOnRandomObserverTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUOnTimeObserverTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUOnVelocityObserverTranslator : public PUScriptTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUObserverManager {
public:
    static PUObserverManager* getInstance();
    ~PUObserverManager();

    // The type's translator; the word is compared exactly.
    PUScriptTranslator* findTranslator(const std::string& type);
    // A new autoreleased observer of the type, without its type word; null when the
    // type has no class.
    PUObserver* createObserver(const std::string& type);

private:
    PUObserverManager();

    static constexpr int TYPE_COUNT = 11;
    PUScriptTranslator* _translators[TYPE_COUNT];
};

} // namespace tessera
