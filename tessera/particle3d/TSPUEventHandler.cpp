/*
 * Builds event handlers from script blocks and carries out their actions when an observer fires.
 * While a script loads, the general translator asks the manager for a type translator and a new
 * handler, attaches the handler to its observer, stores it as the block's context and offers each
 * child node to the type translator, which finds the handler through that context. At run time
 * handle() either changes the triggering particle or looks up a component by name, in the
 * technique first and then among its siblings. The placement handler also keeps state between
 * events: the emitter it found and its listener registration.
 */
#include "tessera/particle3d/TSPUEventHandler.h"

#include <new>

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// The position of a word is also the index of its translator in the manager's _translators, so
// both lists must keep the same order: "DoExpire" is at index 2, and so is
// PUDoExpireEventHandlerTranslator. A new type also needs a branch in createEventHandler(), which
// compares its own literals.
const char* const kPUEventHandlerTypes[] = {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze",
                                            "DoPlacementParticle", "DoScale", "DoStopSystem"};
// This checks the number of words only. Two swapped words would still compile and pair each with
// the other's translator.
static_assert(sizeof(kPUEventHandlerTypes) / sizeof(kPUEventHandlerTypes[0]) == 7, "one word per handler type");

// The component of that name in the technique, else in the first sibling technique
// that has one; `where` is the technique it was found in.
template <class T>
T* puHandlerFind(PUParticleSystem3D* technique, const std::string& name,
                 T* (PUParticleSystem3D::*lookup)(const std::string&) const, PUParticleSystem3D** where = nullptr) {
    // A null technique counts as not found, so handlers can pass on their particleSystem argument
    // without a check of their own.
    if (technique == nullptr) return nullptr;
    // The technique's own components come first, so a name used in several techniques means the
    // one closest to the handler.
    if (T* found = (technique->*lookup)(name)) {
        if (where != nullptr) *where = technique;
        return found;
    }
    // Siblings are reached through the parent, whose own components are not searched. A technique
    // without a parent can only find what it holds itself.
    PUParticleSystem3D* parent = technique->getParentParticleSystem();
    if (parent == nullptr) return nullptr;
    const Vector<Node*> children = parent->getChildren();
    for (Node* child : children) {
        // Children that are not techniques are skipped. The starting technique can turn up here
        // again, which changes nothing, since it has already failed the lookup.
        auto* sibling = dynamic_cast<PUParticleSystem3D*>(child);
        if (sibling == nullptr) continue;
        if (T* found = (sibling->*lookup)(name)) {
            // Written only on success, so a caller should start with null. The placement handler
            // needs this because it must listen to the technique that holds the emitter, which may
            // not be the one the event came from.
            if (where != nullptr) *where = sibling;
            return found;
        }
    }
    return nullptr;
}

PUAffector* puHandlerFindAffector(PUParticleSystem3D* technique, const std::string& name) {
    return puHandlerFind<PUAffector>(technique, name, &PUParticleSystem3D::getAffectorByName);
}

} // namespace

// The shared part of every copy. Overrides call it first and then add their own fields; the
// expire, freeze and stop handlers have no settings and rely on it alone.
void PUEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    if (eventHandler == nullptr) return;
    eventHandler->_name = _name;
    eventHandler->_eventHandlerType = _eventHandlerType;
    // Copied as a plain pointer, so the copy names the source's observer until setParentObserver()
    // is called on it.
    eventHandler->_parentObserver = _parentObserver;
    eventHandler->_eventHandlerScale = _eventHandlerScale;
}

// ---- handlers ----

PUDoStopSystemEventHandler* PUDoStopSystemEventHandler::create() {
    // With std::nothrow a failed allocation gives null instead of an exception. The handler comes
    // back autoreleased, so whoever keeps it must retain it.
    return autoreleased(new (std::nothrow) PUDoStopSystemEventHandler());
}

// The stop goes to the parent, not to the technique that was passed in. Without a parent nothing
// is stopped.
void PUDoStopSystemEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* /*particle*/,
                                        float /*timeElapsed*/) {
    if (particleSystem == nullptr) return;
    PUParticleSystem3D* parent = particleSystem->getParentParticleSystem();
    if (parent != nullptr) parent->stopParticleSystem();
}

PUDoFreezeEventHandler* PUDoFreezeEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoFreezeEventHandler());
}

// Only sets the flag, and nothing in this handler clears it again. An event without a particle is
// ignored.
void PUDoFreezeEventHandler::handle(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle,
                                    float /*timeElapsed*/) {
    if (particle != nullptr) particle->freezed = true;
}

PUDoScaleEventHandler* PUDoScaleEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoScaleEventHandler());
}

// The change is a fraction of the current value per second, so repeated events compound. With a
// fraction of 0.2 and 0.5 seconds elapsed the share is 0.1: a time to live of 4 becomes 3.6, and
// 3.24 after a second such event.
void PUDoScaleEventHandler::handle(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle,
                                   float timeElapsed) {
    if (particle == nullptr) return;
    const float share = _scaleFraction * timeElapsed;
    if (_scaleType == ST_TIME_TO_LIVE) {
        // A share of 1 takes the remaining life to 0 and a negative fraction lengthens it.
        // totalTimeToLive is left alone.
        particle->timeToLive -= share * particle->timeToLive;
    } else if (_scaleType == ST_VELOCITY) {
        // The length of direction carries the speed, so adding a share of the vector to itself
        // changes the speed and keeps the heading: (10, 0, 0) with a share of 0.1 becomes (11, 0,
        // 0).
        particle->direction += particle->direction * share;
    }
}

void PUDoScaleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    // A target of another class, or null, stops here; a non-null one has already received the base
    // fields.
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
    // Observers that fire once per frame pass no particle: the event is ignored, as the
    // other particle handlers do.
    if (particle == nullptr) return;
    // Searched for on every event instead of being cached, so no affector pointer is held that
    // could outlive its technique. A name that is not found makes the event do nothing.
    PUAffector* affector = puHandlerFindAffector(particleSystem, _affectorName);
    if (affector == nullptr) return;
    // With _prePost set, the affector gets its pre-update, one application and its post-update for
    // this particle alone; otherwise only the application. The pair runs once per event, so
    // several events in a frame repeat it.
    if (_prePost) affector->preUpdate(timeElapsed);
    affector->applyToParticle(particle, timeElapsed);
    if (_prePost) affector->postUpdate(timeElapsed);
}

void PUDoAffectorEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* other = dynamic_cast<PUDoAffectorEventHandler*>(eventHandler);
    if (other == nullptr) return;
    other->_affectorName = _affectorName;
    other->_prePost = _prePost;
}

PUDoExpireEventHandler* PUDoExpireEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoExpireEventHandler());
}

// The particle is not removed here, only left with no time to live.
void PUDoExpireEventHandler::handle(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle,
                                    float /*timeElapsed*/) {
    if (particle != nullptr) particle->timeToLive = 0.f;
}

PUDoEnableComponentEventHandler* PUDoEnableComponentEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoEnableComponentEventHandler());
}

// The particle is not used, so this handler also works for observers that fire once per frame and
// pass null.
void PUDoEnableComponentEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* /*particle*/,
                                             float /*timeElapsed*/) {
    if (particleSystem == nullptr) return;
    switch (_componentType) {
        // A technique is matched by its node name among the parent's children, and the first match
        // wins. The handler's own technique is among the candidates, so it can switch itself off.
        // Without a parent nothing is searched.
        case CT_TECHNIQUE: {
            PUParticleSystem3D* parent = particleSystem->getParentParticleSystem();
            if (parent == nullptr) return;
            const Vector<Node*> children = parent->getChildren();
            for (Node* child : children) {
                auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
                if (technique == nullptr || technique->getName() != _componentName) continue;
                technique->setEnabled(_enableComponent);
                return;
            }
            return;
        }
        // Emitters, affectors and observers share puHandlerFind(), so the handler's own technique
        // has priority over its siblings. An unknown name leaves everything as it was.
        case CT_EMITTER:
            if (PUEmitter* emitter =
                    puHandlerFind<PUEmitter>(particleSystem, _componentName, &PUParticleSystem3D::getEmitterByName)) {
                emitter->setEnabled(_enableComponent);
            }
            return;
        case CT_AFFECTOR:
            if (PUAffector* affector = puHandlerFindAffector(particleSystem, _componentName)) {
                affector->setEnabled(_enableComponent);
            }
            return;
        case CT_OBSERVER:
            if (PUObserver* observer = puHandlerFind<PUObserver>(particleSystem, _componentName,
                                                                 &PUParticleSystem3D::getObserverByName)) {
                observer->setEnabled(_enableComponent);
            }
            return;
    }
}

void PUDoEnableComponentEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* other = dynamic_cast<PUDoEnableComponentEventHandler*>(eventHandler);
    if (other == nullptr) return;
    other->_componentName = _componentName;
    other->_componentType = _componentType;
    other->_enableComponent = _enableComponent;
}

PUDoPlacementParticleEventHandler* PUDoPlacementParticleEventHandler::create() {
    return autoreleased(new (std::nothrow) PUDoPlacementParticleEventHandler());
}

// The technique keeps a pointer to this listener while it is registered, so the handler must leave
// the list before its memory goes. _system is null when no emitter was ever found or after
// forgetSystem().
PUDoPlacementParticleEventHandler::~PUDoPlacementParticleEventHandler() {
    if (_system != nullptr) _system->removeListener(this);
}

// Returns to the state before the first search. The three fields change together: while _found is
// true, _system and _emitter belong to each other and this handler is registered with _system. The
// listener is removed first because that call still needs the pointer.
void PUDoPlacementParticleEventHandler::forgetSystem() {
    if (_system != nullptr) _system->removeListener(this);
    _system = nullptr;
    _emitter = nullptr;
    _found = false;
}

// The technique compared is the one that holds the emitter, which can be a sibling of the one that
// fires the events. Notices about other techniques are ignored.
void PUDoPlacementParticleEventHandler::onSystemUnprepared(PUParticleSystem3D* particleSystem) {
    // The emitter is searched for again on the next event, so a destroyed technique is
    // never reached through this handler.
    if (particleSystem == _system) forgetSystem();
}

void PUDoPlacementParticleEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle,
                                               float /*timeElapsed*/) {
    if (particle == nullptr) return;
    // The search runs until it succeeds once, then its result is reused. A failed search leaves
    // _found false, so the next event tries again. The emitter name is read only here, so a
    // changed name has no effect while a result is held.
    if (!_found) {
        PUParticleSystem3D* where = nullptr;
        PUEmitter* emitter = puHandlerFind<PUEmitter>(particleSystem, _forceEmitterName,
                                                      &PUParticleSystem3D::getEmitterByName, &where);
        if (emitter == nullptr) return;
        _system = where;
        _emitter = emitter;
        // Done once per successful search, since _found guards it; forgetSystem() or the
        // destructor undoes it.
        _system->addListener(this);
        _found = true;
    }
    if (_system == nullptr) return;
    // onParticleEmitted() takes its source from this field while the forced emission runs. It is
    // cleared straight afterwards, so the emitter's ordinary emissions find null and keep their
    // own attributes, and no pointer to a particle stays behind.
    _baseParticle = particle;
    _system->forceEmission(_emitter, _numberOfParticles);
    _baseParticle = nullptr;
}

void PUDoPlacementParticleEventHandler::onParticleEmitted(PUParticleSystem3D* /*particleSystem*/,
                                                          PUParticle3D* particle) {
    // A listener hears about emissions of the whole technique. Only particles from the chosen
    // emitter, emitted during this handler's own forced emission, are changed.
    if (particle == nullptr || _baseParticle == nullptr || particle->parentEmitter != _emitter) return;
    const PUParticle3D* base = _baseParticle;
    // Orientation, texture, colour and size are passed on only between two visual particles. For
    // other kinds the flags for position, direction, time to live and mass still apply.
    const bool bothVisual =
        base->particleType == PUParticle3D::PT_VISUAL && particle->particleType == PUParticle3D::PT_VISUAL;
    // The original position is the base's current position, not its original one, because the new
    // particle starts from here.
    if (inheritPosition) {
        particle->position = base->position;
        particle->originalPosition = base->position;
    }
    // The original direction is again the base's current one, while the original lengths and
    // velocity are taken over from the base's stored originals.
    if (inheritDirection) {
        particle->direction = base->direction;
        particle->originalDirection = base->direction;
        particle->originalDirectionLength = base->originalDirectionLength;
        particle->originalScaledDirectionLength = base->originalScaledDirectionLength;
        particle->originalVelocity = base->originalVelocity;
    }
    if (inheritOrientation && bothVisual) {
        particle->orientation = base->orientation;
        particle->originalOrientation = base->originalOrientation;
    }
    // The three values are copied together so that they stay consistent. A base with 2 of 5
    // seconds left gives a particle with 2 left of 5, not a fresh life of 5.
    if (inheritTimeToLive) {
        particle->timeToLive = base->timeToLive;
        particle->totalTimeToLive = base->totalTimeToLive;
        particle->timeFraction = base->timeFraction;
    }
    if (inheritMass) particle->mass = base->mass;
    if (inheritTextureCoordinate && bothVisual) {
        particle->textureAnimationTimeStep = base->textureAnimationTimeStep;
        particle->textureAnimationTimeStepCount = base->textureAnimationTimeStepCount;
        particle->textureCoordsCurrent = base->textureCoordsCurrent;
        particle->textureAnimationDirectionUp = base->textureAnimationDirectionUp;
    }
    if (inheritColour && bothVisual) {
        particle->color = base->color;
        particle->originalColor = base->originalColor;
    }
    // Each step replaces one dimension and passes on the other two as the particle has them at
    // that point, so the flags combine. A 1 x 1 x 1 particle with width and depth inherited from a
    // 4 x 5 x 6 base becomes 4 x 1 x 1, then 4 x 1 x 6.
    if (inheritParticleWidth && bothVisual) particle->setOwnDimensions(base->width, particle->height, particle->depth);
    if (inheritParticleHeight && bothVisual) particle->setOwnDimensions(particle->width, base->height, particle->depth);
    if (inheritParticleDepth && bothVisual) particle->setOwnDimensions(particle->width, particle->height, base->depth);
}

// Only settings are copied. The found emitter, its technique and the listener registration stay
// out, so a new copy makes its own search on its first event and registers itself.
void PUDoPlacementParticleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* other = dynamic_cast<PUDoPlacementParticleEventHandler*>(eventHandler);
    if (other == nullptr) return;
    other->_forceEmitterName = _forceEmitterName;
    other->_numberOfParticles = _numberOfParticles;
    other->inheritPosition = inheritPosition;
    other->inheritDirection = inheritDirection;
    other->inheritOrientation = inheritOrientation;
    other->inheritTimeToLive = inheritTimeToLive;
    other->inheritMass = inheritMass;
    other->inheritTextureCoordinate = inheritTextureCoordinate;
    other->inheritColour = inheritColour;
    other->inheritParticleWidth = inheritParticleWidth;
    other->inheritParticleHeight = inheritParticleHeight;
    other->inheritParticleDepth = inheritParticleDepth;
}

// ---- type translators ----

bool PUDoEnableComponentEventHandlerTranslator::translateTypeProperty(PUScriptCompiler* compiler,
                                                                      PUAbstractNode* node) {
    // The cast is unchecked, so the node must be a property.
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    // The handler was stored on the enclosing block by PUEventHandlerTranslator::translate().
    // Without it there is nothing to set, and the property is reported as not handled.
    auto* handler = contextOf<PUDoEnableComponentEventHandler>(node->parent);
    if (handler == nullptr || property->name != "enable_component") return false;
    // All three values or nothing: a shorter list is not handled.
    if (!hasAtMostValues(compiler, property, 3) || property->values.size() != 3) return false;
    std::string word;
    std::string name;
    std::string flag;
    auto it = property->values.begin();
    // All three words are read before the first setter runs, so an unreadable value leaves the
    // handler unchanged.
    if (!getString(**it, &word) || !getString(**(it + 1), &name) || !getString(**(it + 2), &flag)) return false;
    // For example, the values emitter_component, Sparks and false switch off the emitter named
    // Sparks. A first word that is none of these four leaves the type as it was, which is
    // CT_EMITTER on a new handler.
    if (word == "emitter_component") handler->setComponentType(PUDoEnableComponentEventHandler::CT_EMITTER);
    if (word == "affector_component") handler->setComponentType(PUDoEnableComponentEventHandler::CT_AFFECTOR);
    if (word == "observer_component") handler->setComponentType(PUDoEnableComponentEventHandler::CT_OBSERVER);
    if (word == "technique_component") handler->setComponentType(PUDoEnableComponentEventHandler::CT_TECHNIQUE);
    handler->setComponentName(name);
    // Only the exact word "true" means on; every other word means off.
    handler->setComponentEnabled(flag == "true");
    return true;
}

bool PUDoPlacementParticleEventHandlerTranslator::translateTypeProperty(PUScriptCompiler* compiler,
                                                                        PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* handler = contextOf<PUDoPlacementParticleEventHandler>(node->parent);
    if (handler == nullptr) return false;
    const std::string& name = property->name;
    if (name == "force_emitter") {
        std::string emitterName;
        // The order matters here and in the similar checks below: front() is read only once
        // validateProperty() has accepted the property.
        if (!validateProperty(compiler, property, VAL_STRING) || !getString(*property->values.front(), &emitterName)) {
            return false;
        }
        handler->setForceEmitterName(emitterName);
        return true;
    }
    if (name == "number_of_particles") {
        unsigned int count = 0;
        if (!validateProperty(compiler, property, VAL_UINT) || !getUInt(*property->values.front(), &count)) {
            return false;
        }
        handler->setNumberOfParticles(count);
        return true;
    }
    // Pairs a script word with the handler flag it sets, as a pointer to member, so one loop
    // serves all the inherit properties.
    struct InheritWord {
        const char* word;
        bool PUDoPlacementParticleEventHandler::*flag;
    };
    // Some words are shorter than their fields: inherit_width sets inheritParticleWidth. A new
    // flag needs a row here, a line in copyAttributesTo() and a branch in onParticleEmitted().
    static const InheritWord kInherits[] = {
        {"inherit_position", &PUDoPlacementParticleEventHandler::inheritPosition},
        {"inherit_direction", &PUDoPlacementParticleEventHandler::inheritDirection},
        {"inherit_orientation", &PUDoPlacementParticleEventHandler::inheritOrientation},
        {"inherit_time_to_live", &PUDoPlacementParticleEventHandler::inheritTimeToLive},
        {"inherit_mass", &PUDoPlacementParticleEventHandler::inheritMass},
        {"inherit_texture_coord", &PUDoPlacementParticleEventHandler::inheritTextureCoordinate},
        {"inherit_colour", &PUDoPlacementParticleEventHandler::inheritColour},
        {"inherit_width", &PUDoPlacementParticleEventHandler::inheritParticleWidth},
        {"inherit_height", &PUDoPlacementParticleEventHandler::inheritParticleHeight},
        {"inherit_depth", &PUDoPlacementParticleEventHandler::inheritParticleDepth},
    };
    for (const InheritWord& entry : kInherits) {
        if (name != entry.word) continue;
        bool flag = false;
        if (!validateProperty(compiler, property, VAL_BOOL) || !getBoolean(*property->values.front(), &flag)) {
            return false;
        }
        handler->*(entry.flag) = flag;
        return true;
    }
    return false;
}


// Each property is applied only after its value has been read, so a false result means that the
// handler was not changed.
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
        // Each scale type has two accepted spellings. Any other word falls through to the final
        // false and keeps the type already set.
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
    // Built on the first call and destroyed at program exit. The translators are shared by all
    // handler blocks, so they hold no state of their own and reach the current handler through the
    // node's context.
    static PUEventHandlerManager instance;
    return &instance;
}

// Types without properties get a translator too, because translate() drops a block whose type has
// none.
PUEventHandlerManager::PUEventHandlerManager()
    : _translators{new PUDoAffectorEventHandlerTranslator(), new PUDoEnableComponentEventHandlerTranslator(),
                   new PUDoExpireEventHandlerTranslator(),   new PUDoFreezeEventHandlerTranslator(),
                   new PUDoPlacementParticleEventHandlerTranslator(), new PUDoScaleEventHandlerTranslator(),
                   new PUDoStopSystemEventHandlerTranslator()} {}

// The manager owns the translators. They are deleted through the base pointer, which relies on a
// virtual destructor in PUScriptTranslator.
PUEventHandlerManager::~PUEventHandlerManager() {
    for (int i = TYPE_COUNT - 1; i >= 0; --i) delete _translators[i];
}

// The match is exact and case-sensitive; an unknown word gives null.
PUScriptTranslator* PUEventHandlerManager::getTranslator(const std::string& type) {
    for (int i = 0; i < TYPE_COUNT; ++i) {
        if (type == kPUEventHandlerTypes[i]) return _translators[i];
    }
    return nullptr;
}

// Must know the same words as kPUEventHandlerTypes. A word present only in that table would get a
// translator but no handler, and translate() would drop the block.
PUEventHandler* PUEventHandlerManager::createEventHandler(const std::string& type) {
    if (type == "DoAffector") return PUDoAffectorEventHandler::create();
    if (type == "DoEnableComponent") return PUDoEnableComponentEventHandler::create();
    if (type == "DoExpire") return PUDoExpireEventHandler::create();
    if (type == "DoPlacementParticle") return PUDoPlacementParticleEventHandler::create();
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
    // Looked up before the handler is created, so a block of unknown type builds nothing and its
    // children are not visited.
    PUScriptTranslator* typeTranslator = PUEventHandlerManager::getInstance()->getTranslator(type);
    if (typeTranslator == nullptr) return;
    _handler = PUEventHandlerManager::getInstance()->createEventHandler(type);
    if (_handler == nullptr) return;
    // The local keeps this block's handler, since _handler is a field that translating a child
    // could overwrite. It is restored before each child and once more after the loop.
    PUEventHandler* handler = _handler;
    handler->setEventHandlerType(type);
    // Attached before the name and properties are set; the observer gets the same object, so later
    // settings reach it. Outside an observer, nothing in this method holds the handler beyond its
    // autorelease.
    if (auto* owner = contextOf<PUObserver>(object->parent)) owner->addEventHandler(handler);
    // The name is optional and is the first value after the type word. Without one the handler
    // keeps its empty name.
    if (!object->values.empty()) {
        std::string name;
        getString(*object->values.front(), &name);
        handler->setName(name);
    }
    // Must come before the loop, because the type translators find the handler through the context
    // of the child's parent.
    setContext(object, handler);
    for (PUAbstractNode* child : object->children) {
        _handler = handler;
        offerToTypeTranslator(compiler, child, typeTranslator);
    }
    _handler = handler;
}

} // namespace tessera
