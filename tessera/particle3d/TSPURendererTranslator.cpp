#include "tessera/particle3d/TSPURendererTranslator.h"

#include "tessera/particle3d/TSPUMaterial.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURibbonTrailRender.h"

namespace tessera {

namespace {
bool puRendererIs(const std::string& name, const char* word, const char* synonym) {
    return name == word || name == synonym;
}
} // namespace

void PURendererTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    if (type != "RibbonTrail") return;
    auto* technique = contextOf<PUParticleSystem3D>(object->parent);
    std::string texFile;
    if (technique != nullptr) {
        if (PUMaterial* material = PUMaterialCache::getInstance()->getMaterial(technique->getMaterialName())) {
            texFile = material->textureFile;
        }
    }
    PURibbonTrailRender* render = PURibbonTrailRender::create(texFile);
    if (render == nullptr) return;
    _render = render;
    if (technique != nullptr) technique->setRender(render);
    setContext(object, render);
    for (PUAbstractNode* child : object->children) {
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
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
    _render = render;
}

} // namespace tessera
