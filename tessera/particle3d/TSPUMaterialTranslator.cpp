/*
 * Turns the node tree of a material script into PUMaterial objects. The top translator creates the
 * material, offers it to the cache and sets it as the context of its node; technique and pass each
 * copy the context from their parent, and the texture unit reads it from the pass. Nested
 * translators therefore work only when called from the top down. Techniques, passes and texture
 * units are not kept apart: they all write to the same material, so a later setting replaces an
 * earlier one.
 */
#include "tessera/particle3d/TSPUMaterialTranslator.h"

#include <new>

#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUMaterial.h"

namespace tessera {

namespace {
// OpenGL's own enum values, stored unchanged in the material's blendFunc and wrapMode.
constexpr uint32_t kPUMatZero = 0;
constexpr uint32_t kPUMatOne = 1;
constexpr uint32_t kPUMatSrcColor = 0x0300;
constexpr uint32_t kPUMatOneMinusSrcColor = 0x0301;
constexpr uint32_t kPUMatSrcAlpha = 0x0302;
constexpr uint32_t kPUMatOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kPUMatDstColor = 0x0306;
constexpr uint32_t kPUMatClampToEdge = 0x812F;
constexpr uint32_t kPUMatRepeat = 0x2901;
constexpr uint32_t kPUMatMirroredRepeat = 0x8370;

bool puMatIs(const std::string& word, PUMaterialKeyword keyword) { return word == puMaterialKeyword(keyword); }

// Returns a reference, so a node that is not an atom needs the static string: a local one would be
// gone by the time the caller read it.
const std::string& puMatAtomText(const PUAbstractNode* node) {
    static const std::string empty;
    return node->type == ANT_ATOM ? static_cast<const PUAtomAbstractNode*>(node)->value : empty;
}

// "on" and "off"; any other word leaves the flag.
void puMatOnOff(const std::string& word, bool* flag) {
    if (puMatIs(word, PU_MAT_ON)) *flag = true;
    if (puMatIs(word, PU_MAT_OFF)) *flag = false;
}

// One word picks a ready pair or only the source factor; a second word then sets the destination
// factor. PU_MAT_DEST_COLOUR followed by PU_MAT_ZERO gives {0x0306, 0}, the same pair as
// PU_MAT_MODULATE alone. A word that matches nothing leaves its factor as it was.
void puMatSceneBlend(PUMaterial* material, PUPropertyAbstractNode* property) {
    // Needs at least one value; the pass translator checks hasValues before calling.
    const std::string& first = puMatAtomText(property->values.front());
    BlendFunc& blend = material->blendFunc;
    if (puMatIs(first, PU_MAT_ADD)) {
        blend = {kPUMatOne, kPUMatOne};
    } else if (puMatIs(first, PU_MAT_ALPHA_BLEND)) {
        blend = {kPUMatSrcAlpha, kPUMatOneMinusSrcAlpha};
    } else if (puMatIs(first, PU_MAT_COLOUR_BLEND)) {
        blend = {kPUMatSrcColor, kPUMatOneMinusSrcColor};
    } else if (puMatIs(first, PU_MAT_MODULATE)) {
        blend = {kPUMatDstColor, kPUMatZero};
    } else if (puMatIs(first, PU_MAT_REPLACE)) {
        blend = {kPUMatOne, kPUMatZero};
    } else if (puMatIs(first, PU_MAT_SRC_COLOUR)) {
        blend.src = kPUMatSrcColor;
    } else if (puMatIs(first, PU_MAT_DEST_COLOUR)) {
        blend.src = kPUMatDstColor;
    }
    // With any count other than two, the destination stays as the first word left it.
    if (property->values.size() != 2) return;
    const std::string& second = puMatAtomText(property->values.back());
    if (puMatIs(second, PU_MAT_ONE)) blend.dst = kPUMatOne;
    if (puMatIs(second, PU_MAT_ZERO)) blend.dst = kPUMatZero;
    if (puMatIs(second, PU_MAT_SRC_COLOUR)) blend.dst = kPUMatSrcColor;
    if (puMatIs(second, PU_MAT_DEST_COLOUR)) blend.dst = kPUMatDstColor;
}

// Red, green, blue, alpha, then the shininess; a value that does not read counts as 0.
void puMatSpecular(PUMaterial* material, PUPropertyAbstractNode* property) {
    float values[5] = {0.f, 0.f, 0.f, 0.f, 0.f};
    size_t index = 0;
    for (PUAbstractNode* value : property->values) {
        float number = 0.f;
        const bool read = PUScriptTranslator::getFloat(*value, &number);
        if (index < 5 && read) values[index] = number;
        // Counts unread values too, so the ones after them keep their places: 1, a bad word, 0.5,
        // 1, 20 gives the colour (1, 0, 0.5, 1) and shininess 20. Values past the fifth are
        // ignored.
        ++index;
    }
    material->specularColor = Vec4(values[0], values[1], values[2], values[3]);
    material->shininess = values[4];
}
} // namespace

void TSPUMaterialTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // A stray top-level property or word is no material.
    if (node == nullptr || node->type != ANT_OBJECT) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    _material = new (std::nothrow) PUMaterial();
    if (_material == nullptr) return;
    _material->fileName = object->file;
    // The name has to be set before addMaterial, which uses it to look for a duplicate.
    _material->name = object->name;
    _material->autorelease();
    // Added before its children are read; the cache holds the same object, so the settings made
    // below reach it. When the name is already taken, this material is still filled in but the
    // cache does not keep it.
    if (_materialCache != nullptr) _materialCache->addMaterial(_material);
    setContext(object, _material);
    for (PUAbstractNode* child : object->children) {
        // The type has to be tested before the cast, which does no check of its own.
        if (child->type != ANT_OBJECT) continue;
        if (static_cast<PUObjectAbstractNode*>(child)->cls == puMaterialKeyword(PU_MAT_TECHNIQUE)) {
            PUMaterialTechniqueTranslator technique;
            technique.translate(compiler, child);
        }
    }
}

void PUMaterialTechniqueTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Passes the material one level down; the pass translator takes its context from this node in
    // turn.
    if (object->parent != nullptr) object->context = object->parent->context;
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_OBJECT) continue;
        if (static_cast<PUObjectAbstractNode*>(child)->cls == puMaterialKeyword(PU_MAT_PASS)) {
            PUMaterialPassTranslator pass;
            pass.translate(compiler, child);
        }
    }
}

void PUMaterialPassTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->parent != nullptr) object->context = object->parent->context;
    auto* material = contextOf<PUMaterial>(object);
    // Without a material in the context there is nothing to write to, so the whole pass is
    // skipped, texture units included.
    if (material == nullptr) return;
    for (PUAbstractNode* child : object->children) {
        if (child->type == ANT_OBJECT) {
            if (static_cast<PUObjectAbstractNode*>(child)->cls == puMaterialKeyword(PU_MAT_TEXTURE_UNIT)) {
                PUMaterialTextureUnitTranslator unit;
                unit.translate(compiler, child);
            }
            // Nested objects end here, whether or not they were texture units; the code below
            // handles properties only.
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        if (puMatIs(name, PU_MAT_LIGHTING)) {
            if (validateProperty(compiler, property, VAL_STRING)) {
                puMatOnOff(puMatAtomText(property->values.front()), &material->isEnabledLight);
            }
        } else if (puMatIs(name, PU_MAT_AMBIENT) || puMatIs(name, PU_MAT_DIFFUSE) ||
                   puMatIs(name, PU_MAT_EMISSIVE)) {
            // The three colours share one reading step. If it fails, the material keeps the colour
            // it had and the loop moves on to the next child.
            Vec4 colour;
            if (!validateProperty(compiler, property, VAL_VECTOR4) ||
                !getVector4(property->values.begin(), property->values.end(), &colour)) {
                continue;
            }
            if (puMatIs(name, PU_MAT_AMBIENT)) material->ambientColor = colour;
            if (puMatIs(name, PU_MAT_DIFFUSE)) material->diffuseColor = colour;
            if (puMatIs(name, PU_MAT_EMISSIVE)) material->emissiveColor = colour;
        } else if (puMatIs(name, PU_MAT_SPECULAR)) {
            // Not validated as the other colours are: missing or unreadable numbers become 0 and
            // the property still takes effect.
            puMatSpecular(material, property);
        } else if (puMatIs(name, PU_MAT_SCENE_BLEND)) {
            if (hasValues(compiler, property)) puMatSceneBlend(material, property);
        } else if (puMatIs(name, PU_MAT_DEPTH_CHECK)) {
            if (validateProperty(compiler, property, VAL_STRING)) {
                // A word other than on or off leaves the flag at its earlier value, which is true
                // on a new material.
                puMatOnOff(puMatAtomText(property->values.front()), &material->depthTest);
            }
        } else if (puMatIs(name, PU_MAT_DEPTH_WRITE)) {
            if (validateProperty(compiler, property, VAL_STRING)) {
                puMatOnOff(puMatAtomText(property->values.front()), &material->depthWrite);
            }
        }
    }
}

void PUMaterialTextureUnitTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->parent == nullptr) return;
    // Reads the pass's context, not its own, so the pass must have copied the material into its
    // node before this call.
    auto* material = contextOf<PUMaterial>(object->parent);
    if (material == nullptr) return;
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        if (puMatIs(property->name, PU_MAT_TEXTURE)) {
            // The material has one texture name, so the last texture read is the one that stays.
            if (!property->values.empty()) material->textureFile = puMatAtomText(property->values.front());
        } else if (puMatIs(property->name, PU_MAT_TEX_ADDRESS_MODE)) {
            if (!validateProperty(compiler, property, VAL_STRING)) continue;
            const std::string& word = puMatAtomText(property->values.front());
            // An unknown word matches none of the three and keeps the present mode, clamp to edge
            // on a new material.
            if (puMatIs(word, PU_MAT_CLAMP)) material->wrapMode = kPUMatClampToEdge;
            if (puMatIs(word, PU_MAT_REPEAT)) material->wrapMode = kPUMatRepeat;
            if (puMatIs(word, PU_MAT_MIRROR)) material->wrapMode = kPUMatMirroredRepeat;
        }
    }
}

} // namespace tessera
