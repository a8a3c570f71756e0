/*
 * Maps observer type words to the translator for their script properties and to a new observer
 * object, and implements the quota, time and event-flag conditions. The manager is one shared
 * instance that owns its translators until it is destroyed, while the observers it creates are
 * autoreleased and must be retained by whoever keeps them. A condition answers through observe:
 * the quota one hands out what its last postUpdate computed, whereas the time and flag ones decide
 * on the spot.
 */
#include "tessera/particle3d/TSPUObserverManager.h"

#include <cmath>
#include <new>

#include "tessera/particle3d/TSPUConditionObserver.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// A word's position here is its index into _translators, so the constructor must list the
// translators in this same order; the assertion below guards the count, not the order.
const char* const kPUObserverTypes[] = {"OnClear", "OnCollision", "OnCount", "OnEmission", "OnEventFlag", "OnExpire",
                                        "OnPosition", "OnQuota", "OnRandom", "OnTime", "OnVelocity"};
static_assert(sizeof(kPUObserverTypes) / sizeof(kPUObserverTypes[0]) == 11, "one word per observer type");
} // namespace

// ---- observers ----

PUOnQuotaObserver* PUOnQuotaObserver::create() { return autoreleased(new (std::nothrow) PUOnQuotaObserver()); }

bool PUOnQuotaObserver::observe(PUParticle3D* /*particle*/, float /*timeElapsed*/) { return _result; }

// The verdict is taken once here and then holds for the particles observed until the next call.
// With quotas of 10 visual, 2 technique and 3 emitter particles and no type set, 14 alive gives
// false and 15 gives true; 64-bit sums keep large quotas from wrapping.
void PUOnQuotaObserver::postUpdate(float /*deltaTime*/) {
    _result = false;
    if (_particleSystem == nullptr) return;
    long long quota = 0;
    const long long visual = _particleSystem->getParticleQuota();
    const long long technique = _particleSystem->getEmittedSystemQuota();
    const long long emitter = _particleSystem->getEmittedEmitterQuota();
    if (_particleTypeToObserveSet) {
        if (_particleTypeToObserve == PUParticle3D::PT_VISUAL) quota = visual;
        if (_particleTypeToObserve == PUParticle3D::PT_TECHNIQUE) quota = technique;
        if (_particleTypeToObserve == PUParticle3D::PT_EMITTER) quota = emitter;
    } else {
        quota = visual + technique + emitter;
    }
    _result = static_cast<long long>(_particleSystem->getAliveParticleCount()) >= quota;
}

PUOnTimeObserver* PUOnTimeObserver::create() { return autoreleased(new (std::nothrow) PUOnTimeObserver()); }

void PUOnTimeObserver::preUpdate(float deltaTime) {
    PUObserver::preUpdate(deltaTime);
    // With nothing alive there is no particle to observe, so a start-time condition gets its test
    // here with null; observe answers false to null when it measures age.
    if (_particleSystem != nullptr && _particleSystem->getAliveParticleCount() < 1) {
        handleObserve(nullptr, deltaTime);
    }
}

bool PUOnTimeObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    float t = 0.f;
    if (_sinceStartSystem) {
        if (_particleSystem == nullptr) return false;
        t = _particleSystem->getTimeElapsedSinceStart();
    } else {
        if (particle == nullptr) return false;
        // Age is the lifetime used up: a total of 10 with 7 left gives 3.
        t = particle->totalTimeToLive - particle->timeToLive;
    }
    if (_compare == CO_GREATER_THAN) return t > _threshold;
    if (_compare == CO_LESS_THAN) return t < _threshold;
    // Equality allows 1% of the larger magnitude, since frame times seldom hit a threshold
    // exactly: against 2, 1.99 passes and 2.05 fails. Against 0, just an exact 0 passes.
    return std::fabs(t - _threshold) <= 0.01f * std::fmax(std::fabs(t), std::fabs(_threshold));
}

void PUOnTimeObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    // A target of another class keeps just the base attributes copied above.
    auto* other = dynamic_cast<PUOnTimeObserver*>(observer);
    if (other == nullptr || other == this) return;
    other->_threshold = _threshold;
    other->_compare = _compare;
    other->_sinceStartSystem = _sinceStartSystem;
}

PUOnEventFlagObserver* PUOnEventFlagObserver::create() {
    return autoreleased(new (std::nothrow) PUOnEventFlagObserver());
}

bool PUOnEventFlagObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    // A mask of 0 matches no particle; a mask of 6 matches one flagged as emitted (2) or collided
    // (4).
    return particle != nullptr && (particle->eventFlags & _eventFlag) != 0;
}

void PUOnEventFlagObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* other = dynamic_cast<PUOnEventFlagObserver*>(observer);
    if (other != nullptr) other->_eventFlag = _eventFlag;
}

// ---- manager ----

PUObserverManager* PUObserverManager::getInstance() {
    static PUObserverManager instance;
    return &instance;
}

PUObserverManager::PUObserverManager()
    : _translators{new PUOnClearObserverTranslator(),    new PUOnCollisionObserverTranslator(),
                   new PUOnCountObserverTranslator(),    new PUOnEmissionObserverTranslator(),
                   new PUOnEventFlagObserverTranslator(), new PUOnExpireObserverTranslator(),
                   new PUOnPositionObserverTranslator(), new PUOnQuotaObserverTranslator(),
                   new PUOnRandomObserverTranslator(),   new PUOnTimeObserverTranslator(),
                   new PUOnVelocityObserverTranslator()} {}

PUObserverManager::~PUObserverManager() {
    for (int i = TYPE_COUNT - 1; i >= 0; --i) delete _translators[i];
}

PUScriptTranslator* PUObserverManager::findTranslator(const std::string& type) {
    for (int i = 0; i < TYPE_COUNT; ++i) {
        if (type == kPUObserverTypes[i]) return _translators[i];
    }
    return nullptr;
}

// A new type needs an entry here as well as in the word table, the translator list and TYPE_COUNT.
PUObserver* PUObserverManager::createObserver(const std::string& type) {
    if (type == "OnClear") return PUOnClearObserver::create();
    if (type == "OnCollision") return PUOnCollisionObserver::create();
    if (type == "OnCount") return PUOnCountObserver::create();
    if (type == "OnEmission") return PUOnEmissionObserver::create();
    if (type == "OnEventFlag") return PUOnEventFlagObserver::create();
    if (type == "OnExpire") return PUOnExpireObserver::create();
    if (type == "OnPosition") return PUOnPositionObserver::create();
    if (type == "OnQuota") return PUOnQuotaObserver::create();
    if (type == "OnRandom") return PUOnRandomObserver::create();
    if (type == "OnTime") return PUOnTimeObserver::create();
    if (type == "OnVelocity") return PUOnVelocityObserver::create();
    return nullptr;
}

} // namespace tessera
