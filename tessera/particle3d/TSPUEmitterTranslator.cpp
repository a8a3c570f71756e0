/*
 * Builds an emitter from its script block. The block's name selects both the emitter class and a
 * type-specific translator; the new emitter is then attached to its owning system and filled in
 * from the child nodes. Each child is tried against the settings common to emitters first, and
 * what is not recognised there goes to the type translator. The emitter being filled is held in
 * _emitter, which the helper methods read, so it has to be right before each child is handled.
 */
#include "tessera/particle3d/TSPUEmitterTranslator.h"

#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUEmitterManager.h"
#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
using PUEmitterAttributeSetter = void (PUEmitter::*)(PUDynamicAttribute*);

// Ties a script word to the emitter setter that takes its attribute, so that the block form and
// the plain number form share one table and cannot drift apart.
struct PUEmitterAttributeWord {
    PUKeyword keyword;
    PUEmitterAttributeSetter setter;
};

// The eleven time-varying settings, as blocks or as plain numbers.
const PUEmitterAttributeWord kPUEmitterAttributes[] = {
    {PU_KW_EMISSION_RATE, &PUEmitter::setDynEmissionRate},
    {PU_KW_TIME_TO_LIVE, &PUEmitter::setDynTotalTimeToLive},
    {PU_KW_MASS, &PUEmitter::setDynParticleMass},
    {PU_KW_VELOCITY, &PUEmitter::setDynVelocity},
    {PU_KW_DURATION, &PUEmitter::setDynDuration},
    {PU_KW_REPEAT_DELAY, &PUEmitter::setDynRepeatDelay},
    {PU_KW_ANGLE, &PUEmitter::setDynAngle},
    {PU_KW_ALL_PARTICLE_DIMENSIONS, &PUEmitter::setDynParticleAllDimensions},
    {PU_KW_PARTICLE_WIDTH, &PUEmitter::setDynParticleWidth},
    {PU_KW_PARTICLE_HEIGHT, &PUEmitter::setDynParticleHeight},
    {PU_KW_PARTICLE_DEPTH, &PUEmitter::setDynParticleDepth},
};

// The result points into the static table, so it stays valid and must not be freed; null means
// that the word is not a time-varying setting.
const PUEmitterAttributeWord* puEmitterAttributeFor(const std::string& word) {
    for (const PUEmitterAttributeWord& entry : kPUEmitterAttributes) {
        if (word == puKeyword(entry.keyword)) return &entry;
    }
    return nullptr;
}

// An unknown word gives back the current kind, so a misspelt one leaves the emitter's setting
// unchanged.
PUParticle3D::ParticleType puEmitterEmitsKind(const std::string& word, PUParticle3D::ParticleType current) {
    if (word == puKeyword(PU_KW_VISUAL_PARTICLE)) return PUParticle3D::PT_VISUAL;
    if (word == puKeyword(PU_KW_TECHNIQUE_PARTICLE)) return PUParticle3D::PT_TECHNIQUE;
    if (word == puKeyword(PU_KW_EMITTER_PARTICLE)) return PUParticle3D::PT_EMITTER;
    if (word == puKeyword(PU_KW_AFFECTOR_PARTICLE)) return PUParticle3D::PT_AFFECTOR;
    if (word == puKeyword(PU_KW_SYSTEM_PARTICLE)) return PUParticle3D::PT_SYSTEM;
    return current;
}
} // namespace

// The node must be an object node, since the cast is unchecked. An unknown type word returns
// before an emitter is created or a context set, and the children are then not visited.
void PUEmitterTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    PUScriptTranslator* typeTranslator = PUEmitterManager::getInstance()->findTranslator(type);
    if (typeTranslator == nullptr) return;
    _emitter = PUEmitterManager::getInstance()->createEmitter(type);
    if (_emitter == nullptr) return;
    PUEmitter* emitter = _emitter;
    emitter->setEmitterType(type);
    // The emitter is attached only if the parent node carries a particle system as its context.
    // Otherwise it is still translated and reachable through this node's context, but this method
    // adds it to no system.
    if (auto* owner = contextOf<PUParticleSystem3D>(object->parent)) owner->addEmitter(emitter);
    if (!object->values.empty()) {
        std::string name;
        if (getString(*object->values.front(), &name)) emitter->setName(name);
    }
    // Must come before the loop: nested translators find their owner through the parent node's
    // context, as this method does for its own parent.
    setContext(object, emitter);
    for (PUAbstractNode* child : object->children) {
        // Nested blocks may translate other emitters: this block's emitter comes back.
        _emitter = emitter;
        // An object child is matched by its class word. Attribute blocks are consumed here, a
        // camera dependency block goes no further, and other blocks fall through to the type
        // translator, as do unrecognised properties.
        if (child->type == ANT_OBJECT) {
            auto* childObject = static_cast<PUObjectAbstractNode*>(child);
            if (translateAttributeObject(compiler, childObject)) continue;
            if (childObject->cls == puKeyword(PU_KW_CAMERA_DEPENDENCY)) continue;
        } else if (child->type == ANT_PROPERTY) {
            if (translateCommonProperty(compiler, static_cast<PUPropertyAbstractNode*>(child))) continue;
        }
        offerToTypeTranslator(compiler, child, typeTranslator);
    }
    // The reset at the top of the loop does not cover the last child, which may itself have
    // translated another emitter.
    _emitter = emitter;
}

// Returns false only when the class word is not in the table, which lets the caller offer the
// block elsewhere. The attribute translator leaves its result as the child's context, where it is
// picked up.
bool PUEmitterTranslator::translateAttributeObject(PUScriptCompiler* compiler, PUObjectAbstractNode* child) {
    const PUEmitterAttributeWord* entry = puEmitterAttributeFor(child->cls);
    if (entry == nullptr) return false;
    PUDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, child);
    auto* attribute = contextOf<PUDynamicAttribute>(child);
    // The emitter is about to own the attribute and deletes it when it is replaced, so the node
    // must not keep a pointer to it.
    child->context = nullptr;
    (_emitter->*(entry->setter))(attribute);
    return true;
}

// The result says whether the word is known, not whether its value was good. A known word with a
// bad value leaves the emitter as it was and still returns true, so the type translator is not
// offered it.
bool PUEmitterTranslator::translateCommonProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) {
    const std::string& name = property->name;
    const auto begin = property->values.begin();
    const auto end = property->values.end();
    // Null when the property has no values. The readers below dereference it only after
    // validateProperty() has passed, and the emits branch tests it itself.
    const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
    auto is = [&name](PUKeyword keyword) { return name == puKeyword(keyword); };
    auto readBool = [&](bool* value) {
        return validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, value);
    };
    auto readQuaternion = [&](Quaternion* value) {
        return validateProperty(compiler, property, VAL_QUATERNION) && getQuaternion(begin, end, value, 4);
    };
    // Indices belong in 0 to 65535: the cast keeps the low 16 bits, so 65537 would arrive as 1.
    auto readUInt16 = [&](uint16_t* value) {
        unsigned int number = 0;
        if (!validateProperty(compiler, property, VAL_UINT) || !getUInt(*first, &number)) return false;
        *value = static_cast<uint16_t>(number);
        return true;
    };
    auto readColour = [&](Vec4* value) {
        return validateProperty(compiler, property, VAL_COLOURVALUE) && getVector4(begin, end, value, 4);
    };

    bool flag = false;
    Vec3 vector;
    Quaternion orientation;
    uint16_t index = 0;
    Vec4 colour;
    // The first matching branch wins, and the table of time-varying settings is consulted last,
    // after the fixed words.
    if (is(PU_KW_ENABLED)) {
        if (readBool(&flag)) _emitter->setEnabled(flag);
    } else if (is(PU_KW_POSITION)) {
        if (validateProperty(compiler, property, VAL_VECTOR3) && getVector3(begin, end, &vector, 3)) {
            _emitter->setLocalPosition(vector);
        }
    } else if (is(PU_KW_DIRECTION)) {
        if (validateProperty(compiler, property, VAL_VECTOR3) && getVector3(begin, end, &vector, 3)) {
            _emitter->setParticleDirection(vector);
        }
    } else if (is(PU_KW_ORIENTATION)) {
        if (readQuaternion(&orientation)) _emitter->setParticleOrientation(orientation);
    } else if (is(PU_KW_START_ORIENTATION_RANGE) || is(PU_KW_RANGE_START_ORIENTATION)) {
        // Two script words are accepted for the same setting; the texture coordinate ranges below
        // do likewise.
        if (readQuaternion(&orientation)) _emitter->setParticleOrientationRangeStart(orientation);
    } else if (is(PU_KW_END_ORIENTATION_RANGE) || is(PU_KW_RANGE_END_ORIENTATION)) {
        if (readQuaternion(&orientation)) _emitter->setParticleOrientationRangeEnd(orientation);
    } else if (is(PU_KW_START_TEXTURE_COORDS_RANGE) || is(PU_KW_START_TEXTURE_COORDS)) {
        if (readUInt16(&index)) _emitter->setParticleTextureCoordsRangeStart(index);
    } else if (is(PU_KW_END_TEXTURE_COORDS_RANGE) || is(PU_KW_END_TEXTURE_COORDS)) {
        if (readUInt16(&index)) _emitter->setParticleTextureCoordsRangeEnd(index);
    } else if (is(PU_KW_TEXTURE_COORDS)) {
        if (readUInt16(&index)) _emitter->setParticleTextureCoords(index);
    } else if (is(PU_KW_START_COLOUR_RANGE)) {
        if (readColour(&colour)) _emitter->setParticleColorRangeStart(colour);
    } else if (is(PU_KW_END_COLOUR_RANGE)) {
        if (readColour(&colour)) _emitter->setParticleColorRangeEnd(colour);
    } else if (is(PU_KW_COLOUR)) {
        if (readColour(&colour)) _emitter->setParticleColor(colour);
    } else if (is(PU_KW_EMITS)) {
        // The kind from the first value, the name from the second; only what is there
        // is read.
        std::string word;
        // No value, more than two, or an unreadable first one leaves both kind and name alone, yet
        // the word still counts as handled.
        if (!hasAtMostValues(compiler, property, 2) || first == nullptr || !getString(*first, &word)) return true;
        _emitter->setEmitsType(puEmitterEmitsKind(word, _emitter->getEmitsType()));
        std::string emitsName;
        // With a single value only the kind changes and an earlier name stays. With two, the name
        // is set even if the kind word was unknown.
        if (property->values.size() == 2 && getString(*property->values.back(), &emitsName)) {
            _emitter->setEmitsName(emitsName);
        }
    } else if (is(PU_KW_AUTO_DIRECTION)) {
        if (readBool(&flag)) _emitter->setAutoDirection(flag);
    } else if (is(PU_KW_KEEP_LOCAL)) {
        if (readBool(&flag)) _emitter->setKeepLocal(flag);
    } else if (is(PU_KW_FORCE_EMISSION)) {
        if (readBool(&flag)) _emitter->setForceEmission(flag);
    } else if (const PUEmitterAttributeWord* entry = puEmitterAttributeFor(name)) {
        float value = 0.f;
        if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) {
            // Created only once the number has been read, so a failed read leaves nothing to free.
            // The setter takes ownership and deletes the attribute it replaces, so if a script
            // gives mass as 2 and later as 5, the attribute holding 5 remains.
            auto* fixed = new PUDynamicAttributeFixed();
            fixed->setValue(value);
            (_emitter->*(entry->setter))(fixed);
        }
    } else {
        // The one path that hands the property on to the type translator.
        return false;
    }
    return true;
}

} // namespace tessera
