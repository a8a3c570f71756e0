/*
 * Turns a renderer block of a particle script into a render object and hands it to the enclosing
 * technique. translate finds the technique through the parent node, works out the texture from the
 * technique's material, then picks a builder by the block's type name. The builders for
 * billboards, beams and ribbon trails create the render first and then apply the block's
 * properties one by one, while the entity builder needs a mesh name before it can create anything.
 * The result is kept in _render and set as the block's context, null included.
 */
#include "tessera/particle3d/TSPURendererTranslator.h"

#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUBeamRender.h"
#include "tessera/particle3d/TSPUMaterial.h"
#include "tessera/particle3d/TSPUParticle3DBoxRender.h"
#include "tessera/particle3d/TSPUParticle3DModelRender.h"
#include "tessera/particle3d/TSPUParticle3DQuadRender.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURibbonTrailRender.h"

namespace tessera {

namespace {
// A property can have two accepted spellings. The null check keeps a missing synonym out of the
// comparison, since comparing a std::string with a null char pointer is undefined.
bool puRendererIs(const std::string& name, const char* word, const char* synonym = nullptr) {
    return name == word || (synonym != nullptr && name == synonym);
}

// The word's index in `words`, or -1.
template <size_t N>
int puRendererWordIndex(const std::string& word, const char* const (&words)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (word == words[i]) return static_cast<int>(i);
    }
    // Callers treat -1 as an unknown word and leave the render's setting alone.
    return -1;
}
} // namespace

// The first rfind drops the file name and the second the script's own folder. "scripts/fire.pu"
// leaves "scripts", which has no slash, so the result is plain "textures/", while "a/b/c/x.pu"
// gives "a/b/textures/". Only forward slashes count as separators.
std::string PURendererTranslator::textureFolder(const std::string& scriptFile) {
    std::string folder = "textures/";
    const size_t slash = scriptFile.rfind('/');
    if (slash == std::string::npos) return folder;
    const std::string directory = scriptFile.substr(0, slash);
    const size_t parentSlash = directory.rfind('/');
    if (parentSlash == std::string::npos) return folder;
    return directory.substr(0, parentSlash + 1) + folder;
}

void PURendererTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Cleared first so that getRender does not return the render of an earlier block when this one
    // fails.
    _render = nullptr;
    const std::string& type = object->name;
    // The technique comes from the parent's context, so the parent has to be given its context
    // before this block is translated. With no technique the block's own context is set to null
    // and nothing is built.
    auto* technique = object->parent != nullptr ? contextOf<PUParticleSystem3D>(object->parent) : nullptr;
    if (technique == nullptr) {
        setContext(object, nullptr);
        return;
    }
    // The material name is read at this point, so a material given to the technique after this
    // block is not seen by this translation.
    PUMaterial* material = PUMaterialCache::getInstance()->getMaterial(technique->getMaterialName());
    std::string texFile;
    if (material != nullptr && !material->textureFile.empty()) {
        // The name is tested before the folder is put in front: once prefixed, a leading slash
        // would no longer be the first character and the test would miss it.
        if (PURender::isSafeResourceName(material->textureFile)) {
            texFile = textureFolder(object->file) + material->textureFile;
        } else {
            log("PURendererTranslator: texture \"%s\" leaves the search paths; drawn without it",
                material->textureFile.c_str());
        }
    }

    // Type names are matched exactly, case included. An unknown type leaves _render null, and then
    // setRender is not called, so a render the technique already has is not replaced here.
    if (type == "Billboard") {
        _render = translateBillboard(compiler, object, texFile);
    } else if (type == "Box") {
        _render = PUParticle3DBoxRender::create(texFile);
    } else if (type == "Sphere") {
        _render = PUSphereRender::create(texFile);
    } else if (type == "RibbonTrail") {
        _render = translateRibbonTrail(compiler, object, texFile);
    } else if (type == "Beam") {
        _render = translateBeam(compiler, object, texFile);
    } else if (type == "Entity") {
        _render = translateEntity(compiler, object, texFile);
    }
    if (_render != nullptr) {
        if (material != nullptr) {
            _render->setDepthTest(material->depthTest);
            _render->setDepthWrite(material->depthWrite);
            _render->setBlendFunc(material->blendFunc);
            _render->setRenderType(type);
        }
        technique->setRender(_render);
    }
    setContext(object, _render);
}

PURender* PURendererTranslator::translateBillboard(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                                   const std::string& texFile) {
    // The index of the matched word is passed straight to setType, so the order here has to agree
    // with that setter's numbering: "oriented_self" is 2 and "perpendicular_self" is 5.
    static const char* const kTypes[] = {"point",           "oriented_common",      "oriented_self",
                                         "oriented_shape",  "perpendicular_common", "perpendicular_self"};
    // The same holds for setOrigin, counted row by row from the top left: "center" is 4 and
    // "bottom_right" is 8.
    static const char* const kOrigins[] = {"top_left",    "top_center",  "top_right",
                                           "center_left", "center",      "center_right",
                                           "bottom_left", "bottom_center", "bottom_right"};
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create(texFile);
    if (render == nullptr) return nullptr;
    // Children that are not properties are passed over, and so are properties whose name is not
    // listed below. A value that fails validation or conversion does not reach its setter, so the
    // render keeps what it had.
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        // Null for a property without values. It is dereferenced only after validateProperty has
        // accepted the property, so that call must stay first in each condition and must refuse an
        // empty value list.
        const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
        std::string word;
        unsigned int count = 0;
        Vec3 vector;
        if (name == "billboard_type") {
            if (validateProperty(compiler, property, VAL_STRING) && getString(*first, &word)) {
                const int index = puRendererWordIndex(word, kTypes);
                if (index >= 0) render->setType(index);
            }
        } else if (name == "billboard_origin") {
            if (validateProperty(compiler, property, VAL_STRING) && getString(*first, &word)) {
                const int index = puRendererWordIndex(word, kOrigins);
                if (index >= 0) render->setOrigin(index);
            }
        } else if (name == "billboard_rotation_type") {
            if (validateProperty(compiler, property, VAL_STRING) && getString(*first, &word)) {
                if (word == "vertex") render->setRotateType(PUParticle3DQuadRender::VERTEX);
                if (word == "texcoord") render->setRotateType(PUParticle3DQuadRender::TEXTURE_COORDS);
            }
        } else if (name == "common_direction") {
            if (validateProperty(compiler, property, VAL_VECTOR3) &&
                getVector3(property->values.begin(), property->values.end(), &vector)) {
                render->setCommonDirection(vector);
            }
        } else if (name == "common_up_vector") {
            if (validateProperty(compiler, property, VAL_VECTOR3) &&
                getVector3(property->values.begin(), property->values.end(), &vector)) {
                render->setCommonUpVector(vector);
            }
        } else if (name == "texture_coords_rows") {
            if (validateProperty(compiler, property, VAL_UINT) && getUInt(*first, &count)) {
                render->setTextureCoordsRows(static_cast<uint16_t>(count));
            }
        } else if (name == "texture_coords_columns") {
            if (validateProperty(compiler, property, VAL_UINT) && getUInt(*first, &count)) {
                render->setTextureCoordsColumns(static_cast<uint16_t>(count));
            }
        }
    }
    return render;
}

// Cuts after the last dot, so "ship.mesh" becomes "ship.c3b" and "ship.low.mesh" becomes
// "ship.low.c3b".
std::string PURendererTranslator::modelFileFor(const std::string& meshName) {
    const size_t dot = meshName.rfind('.');
    return (dot == std::string::npos ? std::string() : meshName.substr(0, dot + 1)) + "c3b";
}

PURender* PURendererTranslator::translateEntity(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                                const std::string& texFile) {
    // Stays null when no mesh name gives a model, and translate then sets no render on the
    // technique.
    PURender* render = nullptr;
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        std::string meshName;
        // The order of the tests matters: values.front() is reached only after validateProperty
        // has passed, since front() on an empty list is undefined.
        if (property->name != "mesh_name" || !validateProperty(compiler, property, VAL_STRING) ||
            !getString(*property->values.front(), &meshName)) {
            continue;
        }
        // A refused name is skipped without ending the loop, so a model from an earlier or later
        // mesh_name can still be used.
        if (!PURender::isSafeResourceName(meshName)) {
            log("PURendererTranslator: model \"%s\" leaves the search paths; not loaded", meshName.c_str());
            continue;
        }
        // The last mesh name wins.
        if (PURender* model = PUParticle3DModelRender::create(modelFileFor(meshName), texFile)) render = model;
    }
    return render;
}

PURender* PURendererTranslator::translateBeam(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                              const std::string& texFile) {
    // Created before the properties are read, because they are applied through its setters; a
    // property absent from the script leaves the value the render was created with.
    PUBeamRender* render = PUBeamRender::create(texFile);
    if (render == nullptr) return nullptr;
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
        float value = 0.f;
        unsigned int count = 0;
        bool flag = false;
        std::string word;
        if (puRendererIs(name, "update_interval", "beam_update_interval")) {
            if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) {
                render->setUpdateInterval(value);
            }
        } else if (name == "beam_deviation") {
            if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) render->setDeviation(value);
        } else if (puRendererIs(name, "number_of_segments", "beam_number_segments")) {
            if (validateProperty(compiler, property, VAL_UINT) && getUInt(*first, &count)) {
                render->setNumberOfSegments(count);
            }
        } else if (name == "beam_jump_segments") {
            if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) render->setJump(flag);
        } else if (name == "beam_texcoord_direction") {
            if (validateProperty(compiler, property, VAL_STRING) && getString(*first, &word)) {
                // Any other word matches neither test, and the direction stays as it was.
                if (word == "tcd_u") render->setTexCoordDirection(0);
                if (word == "tcd_v") render->setTexCoordDirection(1);
            }
        } else if (puRendererIs(name, "use_vertex_colours", "beam_vertex_colours")) {
            if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) {
                render->setUseVertexColours(flag);
            }
        } else if (puRendererIs(name, "max_elements", "beam_max_elements")) {
            if (validateProperty(compiler, property, VAL_UINT) && getUInt(*first, &count)) {
                render->setMaxChainElements(count);
            }
        }
    }
    return render;
}

PURender* PURendererTranslator::translateRibbonTrail(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                                     const std::string& texFile) {
    PURibbonTrailRender* render = PURibbonTrailRender::create(texFile);
    if (render == nullptr) return nullptr;
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        // The colour properties are read from the whole range of values; the others use only the
        // first value.
        const auto begin = property->values.begin();
        const auto end = property->values.end();
        const PUAbstractNode* first = property->values.empty() ? nullptr : property->values.front();
        bool flag = false;
        unsigned int count = 0;
        float value = 0.f;
        Vec4 colour;
        if (puRendererIs(name, "use_vertex_colours", "ribbontrail_vertex_colours")) {
            if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) {
                render->setUseVertexColours(flag);
            }
        } else if (puRendererIs(name, "max_elements", "ribbontrail_max_elements")) {
            if (validateProperty(compiler, property, VAL_UINT) && getUInt(*first, &count)) {
                render->setMaxChainElements(count);
            }
        } else if (name == "ribbontrail_length") {
            if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) render->setTrailLength(value);
        } else if (name == "ribbontrail_width") {
            if (validateProperty(compiler, property, VAL_REAL) && getFloat(*first, &value)) render->setTrailWidth(value);
        } else if (puRendererIs(name, "random_initial_colour", "ribbontrail_random_initial_colour")) {
            if (validateProperty(compiler, property, VAL_BOOL) && getBoolean(*first, &flag)) {
                render->setRandomInitialColour(flag);
            }
        } else if (puRendererIs(name, "initial_colour", "ribbontrail_initial_colour")) {
            if (validateProperty(compiler, property, VAL_COLOURVALUE) && getVector4(begin, end, &colour, 4)) {
                render->setInitialColour(colour);
            }
        } else if (puRendererIs(name, "colour_change", "ribbontrail_colour_change")) {
            if (validateProperty(compiler, property, VAL_COLOURVALUE) && getVector4(begin, end, &colour, 4)) {
                render->setColourChange(colour);
            }
        }
    }
    return render;
}

} // namespace tessera
