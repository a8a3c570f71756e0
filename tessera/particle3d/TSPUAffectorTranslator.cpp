/*
 * Turns an affector block of a parsed script into an affector and fills in its properties. The
 * type word selects both the new affector and the translator for its special properties; each
 * child node is first tried as a shared property and otherwise offered to that translator. The
 * block's context carries the affector to the type translators, which find it through the parent
 * of the node they are given. The value readers that follow serve those type translators and
 * report failure by false or null.
 */
#include "tessera/particle3d/TSPUAffectorTranslator.h"

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorManager.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

void PUAffectorTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    PUScriptTranslator* typeTranslator = PUAffectorManager::getInstance()->getTranslator(type);
    // An unknown type word ends the work before anything is created, and the children of the block
    // are not visited.
    if (typeTranslator == nullptr) return;
    PUAffector* affector = PUAffectorManager::getInstance()->createAffector(type);
    // A word can have a translator and still create nothing, so this needs its own test.
    if (affector == nullptr) return;
    _affector = affector;
    affector->setAffectorType(type);
    // The affector joins a system only when the parent block's context is one. Joining comes
    // before the properties are read, so the system already holds it while they are set.
    if (auto* owner = contextOf<PUParticleSystem3D>(object->parent)) owner->addAffector(affector);
    if (!object->values.empty()) {
        std::string name;
        // The first value after the type word is the optional name; without a readable one the
        // name stays as it was.
        if (getString(*object->values.front(), &name)) affector->setName(name);
    }
    // This must come before the loop, because ownerOf looks up the parent block's context to find
    // the affector.
    setContext(object, affector);
    for (PUAbstractNode* child : object->children) {
        // translateCommonProperty writes through the member, so it is set again for each child,
        // whatever the translation of the child before did to it.
        _affector = affector;
        if (child->type == ANT_PROPERTY && translateCommonProperty(compiler, static_cast<PUPropertyAbstractNode*>(child))) {
            continue;
        }
        offerToTypeTranslator(compiler, child, typeTranslator);
    }
    _affector = affector;
}

// Returns true when the name is a shared one, even if its value fails to validate. The affector
// then keeps its former setting and the type translator is not offered the property.
bool PUAffectorTranslator::translateCommonProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) {
    const std::string& name = property->name;
    // The pointer is null for a property without values; it is dereferenced only after
    // validateProperty has accepted the property.
    const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
    if (name == "enabled") {
        bool flag = false;
        if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) _affector->setEnabled(flag);
    } else if (name == "position") {
        Vec3 position;
        if (validateProperty(compiler, property, VAL_VECTOR3) &&
            getVector3(property->values.begin(), property->values.end(), &position, 3)) {
            _affector->setLocalPosition(position);
        }
    } else if (name == "mass_affector") {
        float mass = 0.f;
        if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &mass)) _affector->setMass(mass);
    } else if (name == "affect_specialisation") {
        std::string word;
        if (validateProperty(compiler, property, VAL_STRING) && getString(*first, &word)) {
            // A word that matches none of the three leaves the specialisation unchanged.
            if (word == "special_default") _affector->setAffectSpecialisation(PUAffector::AFSP_DEFAULT);
            if (word == "special_ttl_increase") _affector->setAffectSpecialisation(PUAffector::AFSP_TTL_INCREASE);
            if (word == "special_ttl_decrease") _affector->setAffectSpecialisation(PUAffector::AFSP_TTL_DECREASE);
        }
    } else if (name == "exclude_emitter") {
        // One property may list several emitters, and the property may be repeated;
        // addEmitterToExclude drops names already present.
        for (const PUAbstractNode* value : property->values) {
            std::string emitterName;
            if (getString(*value, &emitterName)) _affector->addEmitterToExclude(emitterName);
        }
    } else {
        return false;
    }
    return true;
}

bool PUTypePropertyTranslator::readReal(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                        float* value) const {
    // Validation has to stay on the left: front() on an empty value list is undefined, and &&
    // skips it when validation fails.
    return validateProperty(compiler, property, VAL_REAL) && getFloat(*property->values.front(), value);
}

bool PUTypePropertyTranslator::readBool(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                        bool* value) const {
    return validateProperty(compiler, property, VAL_BOOL) && getBoolean(*property->values.front(), value);
}

bool PUTypePropertyTranslator::readUInt(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                        unsigned int* value) const {
    return validateProperty(compiler, property, VAL_UINT) && getUInt(*property->values.front(), value);
}

bool PUTypePropertyTranslator::readVector3(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                           Vec3* value) const {
    return validateProperty(compiler, property, VAL_VECTOR3) &&
           getVector3(property->values.begin(), property->values.end(), value, 3);
}

bool PUTypePropertyTranslator::readWord(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                        std::string* value) const {
    return validateProperty(compiler, property, VAL_STRING) && getString(*property->values.front(), value);
}

PUDynamicAttribute* PUTypePropertyTranslator::readFixedAttribute(PUScriptCompiler* compiler,
                                                                 PUPropertyAbstractNode* property) const {
    float value = 0.f;
    if (!readReal(compiler, property, &value)) return nullptr;
    // Created only after the value has been read, so the failing path has nothing to delete.
    auto* fixed = new PUDynamicAttributeFixed();
    fixed->setValue(value);
    return fixed;
}

PUDynamicAttribute* PUTypePropertyTranslator::translateAttributeBlock(PUScriptCompiler* compiler,
                                                                      PUObjectAbstractNode* block) {
    PUDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, block);
    // The attribute translator leaves its result as the block's context, from where it is picked
    // up.
    auto* attribute = contextOf<PUDynamicAttribute>(block);
    // The caller now owns the attribute and may delete it, so the block must not go on pointing to
    // it.
    block->context = nullptr;
    return attribute;
}

} // namespace tessera
