/*
 * Fills a particle system from the top object of a parsed script. The system is handed over
 * beforehand through setParticleSystem3D, and until then translate returns without doing anything.
 * It records the system as the object's context, names it after the object and walks the children
 * in script order: nested objects go to dispatchObject, while scale, scale velocity and keep-local
 * are written straight to the system.
 */
#include "tessera/particle3d/TSPUParticleSystem3DTranslator.h"

#include <typeinfo>

#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

void PUParticleSystem3DTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // Compares the exact type, so a class derived from PUObjectAbstractNode is turned away too;
    // the static_cast below rests on this test.
    if (node == nullptr || typeid(*node) != typeid(PUObjectAbstractNode) || _system == nullptr) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->name.empty()) return;
    setContext(object, _system);
    _system->setName(object->name);
    for (PUAbstractNode* child : object->children) {
        if (child->type == ANT_OBJECT) {
            dispatchObject(compiler, child);
        } else if (child->type == ANT_PROPERTY) {
            auto* property = static_cast<PUPropertyAbstractNode*>(child);
            // A value that fails validation or conversion leaves the system's setting as it was.
            if (property->name == puKeyword(PU_KW_SCALE)) {
                Vec3 scale;
                if (validateProperty(compiler, property, VAL_VECTOR3) &&
                    getVector3(property->values.begin(), property->values.end(), &scale)) {
                    _system->setScaleX(scale.x);
                    _system->setScaleY(scale.y);
                    _system->setScaleZ(scale.z);
                }
            } else if (property->name == puKeyword(PU_KW_SCALE_VELOCITY)) {
                float value = 0.f;
                if (validateProperty(compiler, property, VAL_REAL) && getFloat(*property->values.front(), &value)) {
                    _system->setParticleSystemScaleVelocity(value);
                }
            } else if (property->name == puKeyword(PU_KW_KEEP_LOCAL)) {
                bool value = false;
                if (validateProperty(compiler, property, VAL_BOOL) &&
                    getBoolean(*property->values.front(), &value)) {
                    _system->setKeepLocal(value);
                }
            }
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

} // namespace tessera
