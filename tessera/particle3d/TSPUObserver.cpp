/*
 * Decides when an observer's condition is tested and runs its event handlers when it holds. In
 * each frame preUpdate opens or closes the sampling gate, then observeParticle filters by particle
 * type and passes on to handleObserve, which calls the concrete observe() and, on success,
 * handleEvent. Starting the system reopens the gate, forgets that handlers have run and restores
 * the original enabled state. The translator builds an observer from a script block, sets the
 * shared properties itself and hands the rest to the translator of the observer's type.
 */
#include "tessera/particle3d/TSPUObserver.h"

#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUObserverManager.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

PUObserver::~PUObserver() { destroyAllEventHandlers(); }

void PUObserver::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!_originalEnabledSet) {
        _originalEnabled = enabled;
        _originalEnabledSet = true;
    }
}

// If setEnabled() was never called before, the call here is the first one and fixes the original
// value at true. From then on, setEnabled(false) lasts only until the next start.
void PUObserver::onSystemStarted() {
    _eventHandlersExecuted = false;
    _observe = true;
    setEnabled(_originalEnabled);
}

void PUObserver::onSystemRescaled(const Vec3& scale) {
    _observerScale = scale;
    for (PUEventHandler* handler : _eventHandlers) handler->notifyRescaled(scale);
}

// Without an interval the gate stays open and the condition is tested in every frame.
void PUObserver::preUpdate(float deltaTime) {
    if (!_enabled || !_observerIntervalSet) return;
    _observerIntervalRemainder -= deltaTime;
    // With an interval of 0.05 and frames of 0.02, the remainder goes from 0 to -0.02, becomes
    // 0.03 and opens the gate; the next frame leaves 0.01 and closes it; the third reaches -0.01
    // and opens it again. Adding the interval instead of resetting keeps the average rate steady.
    if (_observerIntervalRemainder < 0.f) {
        _observerIntervalRemainder += _observerInterval;
        _observe = true;
    } else {
        _observe = false;
    }
}

void PUObserver::observeParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) {
    if (!_enabled) return;
    // Runs ahead of the type filter, so an observer gets its per-frame setup even if the first
    // particle is of another type.
    if (firstParticle) firstParticleUpdate(particle, deltaTime);
    // A null particle passes the filter, so observe() has to accept null.
    if (_particleTypeToObserveSet && particle != nullptr && particle->particleType != _particleTypeToObserve) {
        return;
    }
    handleObserve(particle, deltaTime);
}

void PUObserver::handleObserve(PUParticle3D* particle, float timeElapsed) {
    if (!_enabled || !_observe) return;
    // After the handlers have run once, the observer stays silent until the next start clears the
    // flag. Without handlers the flag is never raised by handleEvent.
    if (_observeUntilEvent && _eventHandlersExecuted) return;
    if (observe(particle, timeElapsed)) handleEvent(particle, timeElapsed);
}

void PUObserver::handleEvent(PUParticle3D* particle, float timeElapsed) {
    if (_eventHandlers.empty()) return;
    for (PUEventHandler* handler : _eventHandlers) handler->handle(_particleSystem, particle, timeElapsed);
    _eventHandlersExecuted = true;
}

// Copies the running state as well as the settings, including the interval remainder and the
// executed flag. Handlers are added to those the target already has.
void PUObserver::copyAttributesTo(PUObserver* observer) {
    if (observer == nullptr || observer == this) return;
    observer->_name = _name;
    observer->_observerType = _observerType;
    observer->_particleTypeToObserve = _particleTypeToObserve;
    observer->_particleTypeToObserveSet = _particleTypeToObserveSet;
    observer->_particleSystem = _particleSystem;
    observer->_observerScale = _observerScale;
    observer->_observerInterval = _observerInterval;
    observer->_observerIntervalRemainder = _observerIntervalRemainder;
    observer->_observerIntervalSet = _observerIntervalSet;
    observer->_observeUntilEvent = _observeUntilEvent;
    observer->_eventHandlersExecuted = _eventHandlersExecuted;
    observer->_enabled = _enabled;
    observer->_originalEnabled = _originalEnabled;
    observer->_originalEnabledSet = _originalEnabledSet;
    for (PUEventHandler* handler : _eventHandlers) {
        // A handler points to one parent observer, so each is made anew by its type name and not
        // shared; types the manager cannot create are skipped.
        PUEventHandler* copy = PUEventHandlerManager::getInstance()->createEventHandler(handler->getEventHandlerType());
        if (copy == nullptr) continue;
        handler->copyAttributesTo(copy);
        // Added after its attributes are copied, so that the parent and scale set here are those
        // of the new observer.
        observer->addEventHandler(copy);
    }
}

// Setting the interval is what switches sampling on; until then the default interval is reported
// but not applied.
void PUObserver::setObserverInterval(float observerInterval) {
    _observerInterval = observerInterval;
    _observerIntervalSet = true;
}

void PUObserver::setParticleTypeToObserve(PUParticle3D::ParticleType type) {
    _particleTypeToObserve = type;
    _particleTypeToObserveSet = true;
}

void PUObserver::addEventHandler(PUEventHandler* eventHandler) {
    if (eventHandler == nullptr) {
        log("PUObserver: a null event handler is refused");
        return;
    }
    _eventHandlers.pushBack(eventHandler);
    eventHandler->setParentObserver(this);
    // Hands over the current scale, since the handler missed any rescale that came before it was
    // added.
    eventHandler->notifyRescaled(_observerScale);
}

void PUObserver::destroyAllEventHandlers() { _eventHandlers.clear(); }

// ---- translator ----

void PUObserverTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    if (type.empty()) return;
    // The type's translator is looked up before anything is created, so an unknown type adds no
    // observer to the system.
    PUScriptTranslator* typeTranslator = PUObserverManager::getInstance()->findTranslator(type);
    if (typeTranslator == nullptr) return;
    _observer = PUObserverManager::getInstance()->createObserver(type);
    if (_observer == nullptr) return;
    // The local pointer keeps hold of this block's observer; the member is set from it again
    // before each child and at the end, in case translating a child changes it.
    PUObserver* observer = _observer;
    observer->setObserverType(type);
    if (auto* owner = contextOf<PUParticleSystem3D>(object->parent)) owner->addObserver(observer);
    if (!object->values.empty()) {
        std::string name;
        getString(*object->values.front(), &name);
        observer->setName(name);
    }
    // Set before the children are visited, because their translators find the observer through
    // this context.
    setContext(object, observer);
    for (PUAbstractNode* child : object->children) {
        _observer = observer;
        if (child->type != ANT_PROPERTY) {
            offerToTypeTranslator(compiler, child, typeTranslator);
            continue;
        }
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        // Null for a property without values, so it is read only after validateProperty has
        // passed.
        const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
        bool flag = false;
        if (name == puKeyword(PU_KW_ENABLED)) {
            if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) observer->setEnabled(flag);
        } else if (name == puKeyword(PU_KW_OBSERVE_PARTICLE_TYPE)) {
            std::string word;
            if (validateProperty(compiler, property, VAL_BOOL) && getString(*first, &word)) {
                // The index in this list is cast to ParticleType, so its order must match the
                // enum: the third word gives the value 2. An unknown word leaves the filter as it
                // was.
                const PUKeyword words[] = {PU_KW_VISUAL_PARTICLE, PU_KW_TECHNIQUE_PARTICLE, PU_KW_EMITTER_PARTICLE,
                                           PU_KW_AFFECTOR_PARTICLE, PU_KW_SYSTEM_PARTICLE};
                for (int kind = 0; kind < 5; ++kind) {
                    if (word == puKeyword(words[kind])) {
                        observer->setParticleTypeToObserve(static_cast<PUParticle3D::ParticleType>(kind));
                    }
                }
            }
        } else if (name == puKeyword(PU_KW_OBSERVE_INTERVAL)) {
            float interval = 0.f;
            if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &interval)) {
                observer->setObserverInterval(interval);
            }
        } else if (name == puKeyword(PU_KW_OBSERVE_UNTIL_EVENT)) {
            if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) {
                observer->setObserveUntilEvent(flag);
            }
        } else {
            offerToTypeTranslator(compiler, child, typeTranslator);
        }
    }
    _observer = observer;
}

} // namespace tessera
