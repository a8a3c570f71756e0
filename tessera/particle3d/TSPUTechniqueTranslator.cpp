/*
 * Builds one particle system per block and fills it from the block's children in script order.
 * translate links the new system to its parent and publishes it as the block's context, then sends
 * nested objects to their own translators and properties to translateProperty. The system under
 * construction is shared through _system, which a nested run of this same translator overwrites,
 * so translate keeps a local copy to restore it from.
 */
#include "tessera/particle3d/TSPUTechniqueTranslator.h"

#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUMaterial.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

void PUTechniqueTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    _system = PUParticleSystem3D::create();
    if (_system == nullptr) return;
    // Without a particle system as the enclosing context, the technique is still built but is
    // attached to no parent.
    if (auto* parent = contextOf<PUParticleSystem3D>(object->parent)) parent->addChild(_system);
    _system->setName(object->name);
    // Must come before the loop: nested translators look up their owner through the parent's
    // context, as this method does for its own parent.
    setContext(object, _system);
    PUParticleSystem3D* system = _system;
    for (PUAbstractNode* child : object->children) {
        if (child->type == ANT_OBJECT) {
            dispatchObject(compiler, child);
        } else if (child->type == ANT_PROPERTY) {
            // Nested blocks reuse this translator: put back the technique they replaced.
            _system = system;
            translateProperty(compiler, static_cast<PUPropertyAbstractNode*>(child));
        }
    }
    // Needed when the last child was a nested block, since no property followed it to trigger the
    // restore in the loop.
    _system = system;
}

// The number is parsed first and the original text is then searched for a minus sign, because the
// wrapped value alone looks like a valid large quota. On refusal quota may already have been
// written, so callers use it only after a true result.
bool PUTechniqueTranslator::readQuota(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                      unsigned int* quota) {
    if (!validateProperty(compiler, property, VAL_UINT) || !getUInt(*property->values.front(), quota)) return false;
    const std::string& text = static_cast<PUAtomAbstractNode*>(property->values.front())->value;
    if (text.find('-') != std::string::npos) {
        log("PUTechniqueTranslator: %s %s at %s:%u refused: a quota cannot be negative", property->name.c_str(),
            text.c_str(), property->file.c_str(), property->line);
        return false;
    }
    return true;
}

// Each known property follows one pattern: check the type, convert the value, then call the
// setter. If either step fails the setter is skipped and the system keeps the value it had.
void PUTechniqueTranslator::translateProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) {
    const std::string& name = property->name;
    // Null for a property without values, so the branches below dereference it only after
    // validateProperty has accepted the property.
    const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
    if (name == puKeyword(PU_KW_ENABLED)) {
        bool value = false;
        if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &value)) _system->setEnabled(value);
    } else if (name == puKeyword(PU_KW_POSITION)) {
        Vec3 value;
        if (validateProperty(compiler, property, VAL_VECTOR3) &&
            getVector3(property->values.begin(), property->values.end(), &value)) {
            _system->setPosition3D(value);
        }
    } else if (name == puKeyword(PU_KW_KEEP_LOCAL)) {
        bool value = false;
        if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &value)) _system->setKeepLocal(value);
    } else if (name == puKeyword(PU_KW_VISUAL_PARTICLE_QUOTA)) {
        unsigned int value = 0;
        if (readQuota(compiler, property, &value)) _system->setParticleQuota(value);
    } else if (name == puKeyword(PU_KW_EMITTED_EMITTER_QUOTA)) {
        unsigned int value = 0;
        if (readQuota(compiler, property, &value)) _system->setEmittedEmitterQuota(value);
    } else if (name == puKeyword(PU_KW_EMITTED_TECHNIQUE_QUOTA)) {
        unsigned int value = 0;
        if (readQuota(compiler, property, &value)) _system->setEmittedSystemQuota(value);
    } else if (name == puKeyword(PU_KW_MATERIAL)) {
        std::string value;
        if (validateProperty(compiler, property, VAL_STRING) && getString(*first, &value)) {
            // The name is stored even if the cache has no such material; only the blend function
            // then stays as it was. A material must be in the cache before this line runs for its
            // blending to be picked up.
            _system->setMaterialName(value);
            PUMaterial* material = PUMaterialCache::getInstance()->getMaterial(value);
            if (material != nullptr) _system->setBlendFunc(material->blendFunc);
        }
    } else if (name == puKeyword(PU_KW_DEFAULT_PARTICLE_WIDTH)) {
        float value = 0.f;
        if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) _system->setDefaultWidth(value);
    } else if (name == puKeyword(PU_KW_DEFAULT_PARTICLE_HEIGHT)) {
        float value = 0.f;
        if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) {
            _system->setDefaultHeight(value);
        }
    } else if (name == puKeyword(PU_KW_DEFAULT_PARTICLE_DEPTH)) {
        float value = 0.f;
        if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) _system->setDefaultDepth(value);
    } else if (name == puKeyword(PU_KW_MAX_VELOCITY)) {
        float value = 0.f;
        if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) _system->setMaxVelocity(value);
    }
    // "emitted_affector_quota", "emitted_system_quota", "lod_index", the spatial hashing
    // words and "use_alias" are accepted and ignored, like any other name.
}

} // namespace tessera
