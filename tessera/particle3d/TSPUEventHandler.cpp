#include "tessera/particle3d/TSPUEventHandler.h"

#include <new>

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
const char* const kPUEventHandlerTypes[] = {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze",
                                            "DoPlacementParticle", "DoScale", "DoStopSystem"};
static_assert(sizeof(kPUEventHandlerTypes) / sizeof(kPUEventHandlerTypes[0]) == 7, "one word per handler type");

// The affector of that name in the technique, else in the first sibling technique
// that has one.
PUAffector* puHandlerFindAffector(PUParticleSystem3D* technique, const std::string& name) {
    if (technique == nullptr) return nullptr;
    if (PUAffector* affector = technique->getAffectorByName(name)) return affector;
    PUParticleSystem3D* parent = technique->getParentParticleSystem();
    if (parent == nullptr) return nullptr;
    const Vector<Node*> children = parent->getChildren();
    for (Node* child : children) {
        auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
        if (sibling == nullptr) continue;
        if (PUAffector* affector = sibling->getAffectorByName(name)) return affector;
    }
    return nullptr;
}

} // namespace

void PUEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    if (eventHandler == nullptr) return;
    eventHandler->_name = _name;
    eventHandler->_eventHandlerType = _eventHandlerType;
    eventHandler->_parentObserver = _parentObserver;
    eventHandler->_eventHandlerScale = _eventHandlerScale;
}

// ---- handlers ----

PUDoStopSystemEventHandler* PUDoStopSystemEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoStopSystemEventHandler());
}

void PUDoStopSystemEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* /*particle*/,
                                        float /*timeElapsed*/) {
    if (particleSystem == nullptr) return;
    PUParticleSystem3D* parent = particleSystem->getParentParticleSystem();
    if (parent != nullptr) parent->stopParticleSystem();
}

PUDoFreezeEventHandler* PUDoFreezeEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoFreezeEventHandler());
}

void PUDoFreezeEventHandler::handle(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle,
                                    float /*timeElapsed*/) {
    if (particle != nullptr) particle->freezed = true;
}

PUDoScaleEventHandler* PUDoScaleEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoScaleEventHandler());
}

void PUDoScaleEventHandler::handle(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle,
                                   float timeElapsed) {
    if (particle == nullptr) return;
    const float share = _scaleFraction * timeElapsed;
    if (_scaleType == ST_TIME_TO_LIVE) {
        particle->timeToLive -= share * particle->timeToLive;
    } else if (_scaleType == ST_VELOCITY) {
        particle->direction += particle->direction * share;
    }
}

void PUDoScaleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* other = dynamic_cast<PUDoScaleEventHandler*>(eventHandler);
    if (other == nullptr) return;
    other->_scaleFraction = _scaleFraction;
    other->_scaleType = _scaleType;
}

PUDoAffectorEventHandler* PUDoAffectorEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoAffectorEventHandler());
}

void PUDoAffectorEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle,
                                      float timeElapsed) {
    PUAffector* affector = puHandlerFindAffector(particleSystem, _affectorName);
    if (affector == nullptr) return;
    if (_prePost) affector->preUpdate(timeElapsed);
    // Observers that fire once per frame pass no particle: there is nothing to apply.
    if (particle != nullptr) affector->applyToParticle(particle, timeElapsed);
    if (_prePost) affector->postUpdate(timeElapsed);
}

void PUDoAffectorEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* other = dynamic_cast<PUDoAffectorEventHandler*>(eventHandler);
    if (other == nullptr) return;
    other->_affectorName = _affectorName;
    other->_prePost = _prePost;
}

// ---- type translators ----

bool PUDoAffectorEventHandlerTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* handler = contextOf<PUDoAffectorEventHandler>(node->parent);
    if (handler == nullptr) return false;
    if (property->name == puKeyword(PU_KW_FORCE_AFFECTOR)) {
        std::string name;
        if (!validateProperty(compiler, property, VAL_STRING) || !getString(*property->values.front(), &name)) {
            return false;
        }
        handler->setAffectorName(name);
        return true;
    }
    if (property->name == puKeyword(PU_KW_PRE_POST)) {
        bool prePost = false;
        if (!validateProperty(compiler, property, VAL_BOOL) || !getBoolean(*property->values.front(), &prePost)) {
            return false;
        }
        handler->setPrePost(prePost);
        return true;
    }
    return false;
}

bool PUDoScaleEventHandlerTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* handler = contextOf<PUDoScaleEventHandler>(node->parent);
    if (handler == nullptr) return false;
    if (property->name == puKeyword(PU_KW_SCALE_FRACTION)) {
        float fraction = 0.f;
        if (!validateProperty(compiler, property, VAL_REAL) || !getFloat(*property->values.front(), &fraction)) {
            return false;
        }
        handler->setScaleFraction(fraction);
        return true;
    }
    if (property->name == puKeyword(PU_KW_SCALE_TYPE)) {
        std::string word;
        if (!validateProperty(compiler, property, VAL_STRING) || !getString(*property->values.front(), &word)) {
            return false;
        }
        if (word == puKeyword(PU_KW_TIME_TO_LIVE) || word == puKeyword(PU_KW_ST_TIME_TO_LIVE)) {
            handler->setScaleType(PUDoScaleEventHandler::ST_TIME_TO_LIVE);
            return true;
        }
        if (word == puKeyword(PU_KW_VELOCITY) || word == puKeyword(PU_KW_ST_VELOCITY)) {
            handler->setScaleType(PUDoScaleEventHandler::ST_VELOCITY);
            return true;
        }
    }
    return false;
}

// ---- manager ----

PUEventHandlerManager* PUEventHandlerManager::getInstance() {
    static PUEventHandlerManager instance;
    return &instance;
}

PUEventHandlerManager::PUEventHandlerManager()
    : _translators{new PUDoAffectorEventHandlerTranslator(), new PUDoEnableComponentEventHandlerTranslator(),
                   new PUDoExpireEventHandlerTranslator(),   new PUDoFreezeEventHandlerTranslator(),
                   new PUDoPlacementParticleEventHandlerTranslator(), new PUDoScaleEventHandlerTranslator(),
                   new PUDoStopSystemEventHandlerTranslator()} {}

PUEventHandlerManager::~PUEventHandlerManager() {
    for (int i = TYPE_COUNT - 1; i >= 0; --i) delete _translators[i];
}

PUScriptTranslator* PUEventHandlerManager::getTranslator(const std::string& type) {
    for (int i = 0; i < TYPE_COUNT; ++i) {
        if (type == kPUEventHandlerTypes[i]) return _translators[i];
    }
    return nullptr;
}

PUEventHandler* PUEventHandlerManager::createEventHandler(const std::string& type) {
    if (type == "DoAffector") return PUDoAffectorEventHandler::create();
    if (type == "DoFreeze") return PUDoFreezeEventHandler::create();
    if (type == "DoScale") return PUDoScaleEventHandler::create();
    if (type == "DoStopSystem") return PUDoStopSystemEventHandler::create();
    return nullptr;
}

// ---- general translator ----

void PUEventHandlerTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    if (type.empty()) return;
    PUScriptTranslator* typeTranslator = PUEventHandlerManager::getInstance()->getTranslator(type);
    if (typeTranslator == nullptr) return;
    _handler = PUEventHandlerManager::getInstance()->createEventHandler(type);
    if (_handler == nullptr) return;
    PUEventHandler* handler = _handler;
    handler->setEventHandlerType(type);
    if (auto* owner = contextOf<PUObserver>(object->parent)) owner->addEventHandler(handler);
    if (!object->values.empty()) {
        std::string name;
        getString(*object->values.front(), &name);
        handler->setName(name);
    }
    setContext(object, handler);
    for (PUAbstractNode* child : object->children) {
        _handler = handler;
        offerToTypeTranslator(compiler, child, typeTranslator);
    }
    _handler = handler;
}

} // namespace tessera
