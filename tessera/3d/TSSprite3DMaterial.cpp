/*
 * Serves 3D sprite materials by cloning shared prototypes. The prototypes live in one static
 * array, built together on the first request or by an explicit call to the overload without
 * arguments. A request turns the material type and the skinning flag into a slot and clones what
 * that slot holds. The builder wraps a cached program in a new program state, while clone copies
 * the render state and techniques of an existing material without going back to the cache.
 */
#include "tessera/3d/TSSprite3DMaterial.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"

namespace tessera {

namespace {

// The prototypes, in their build order; main thread only.
enum Sprite3DMaterialSlot {
    kUnlitSkinned,
    kDiffuseSkinned,
    kDiffuse,
    kUnlit,
    kUnlitNoTex,
    kDiffuseNoTex,
    kBumpedDiffuse,
    kBumpedDiffuseSkinned,
    kSprite3DMaterialSlotCount,
};

// Each non-null entry owns one reference, dropped by releaseBuiltInMaterial. Null means either not
// built yet or that the build of this slot failed.
Sprite3DMaterial* s_sprite3DPrototypes[kSprite3DMaterialSlotCount] = {};

struct Sprite3DPrototypeInfo {
    const char* programKey;
    Sprite3DMaterial::MaterialType type;
};

// The rows must stand in enum order, because the same slot number indexes this table and the
// prototype array. The assertion below compares only the counts, so two swapped rows would still
// compile and pair a slot with the wrong program.
const Sprite3DPrototypeInfo kSprite3DPrototypeInfo[] = {
    {GLProgram::SHADER_NAME_3D_SKINPOSITION_TEXTURE, Sprite3DMaterial::MaterialType::UNLIT},
    {GLProgram::SHADER_NAME_3D_SKINPOSITION_NORMAL_TEXTURE, Sprite3DMaterial::MaterialType::DIFFUSE},
    {GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE, Sprite3DMaterial::MaterialType::DIFFUSE},
    {GLProgram::SHADER_NAME_3D_POSITION_TEXTURE, Sprite3DMaterial::MaterialType::UNLIT},
    {GLProgram::SHADER_NAME_3D_POSITION, Sprite3DMaterial::MaterialType::UNLIT_NOTEX},
    {GLProgram::SHADER_NAME_3D_POSITION_NORMAL, Sprite3DMaterial::MaterialType::DIFFUSE_NOTEX},
    {GLProgram::SHADER_NAME_3D_POSITION_BUMPEDNORMAL_TEXTURE, Sprite3DMaterial::MaterialType::BUMPED_DIFFUSE},
    {GLProgram::SHADER_NAME_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, Sprite3DMaterial::MaterialType::BUMPED_DIFFUSE},
};
static_assert(sizeof(kSprite3DPrototypeInfo) / sizeof(kSprite3DPrototypeInfo[0]) == kSprite3DMaterialSlotCount,
              "one program per prototype slot");

}  // namespace

// Exists to get past the protected constructor of the base: its implicit public constructor makes
// the object. It adds no fields, so the result serves as a plain Sprite3DMaterial.
class Sprite3DMaterialBuilder : public Sprite3DMaterial {
public:
    // A prototype over the program of the key, or null when the cache lacks it.
    static Sprite3DMaterial* build(const Sprite3DPrototypeInfo& info) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(info.programKey);
        if (program == nullptr) {
            log("Sprite3DMaterial: no program \"%s\"; no built-in material over it", info.programKey);
            return nullptr;
        }
        GLProgramState* state = GLProgramState::create(program);
        auto* material = new (std::nothrow) Sprite3DMaterialBuilder();
        if (material == nullptr) return nullptr;
        // The null test comes first, so the init call never receives a null state. On either
        // failure the release gives up the reference that new created.
        if (state == nullptr || !material->initWithGLProgramState(state)) {
            material->release();
            return nullptr;
        }
        material->_type = info.type;
        // Handed over with the reference from new and not autoreleased, since the prototype array
        // keeps it across frames.
        return material;
    }
};

Sprite3DMaterial::Sprite3DMaterial() : _type(MaterialType::UNLIT) {}

Sprite3DMaterial::~Sprite3DMaterial() = default;

void Sprite3DMaterial::createBuiltInMaterial() {
    // Drops the old set first, so a second call does not leak the prototypes it overwrites.
    releaseBuiltInMaterial();
    for (int slot = 0; slot < kSprite3DMaterialSlotCount; ++slot) {
        s_sprite3DPrototypes[slot] = Sprite3DMaterialBuilder::build(kSprite3DPrototypeInfo[slot]);
    }
}

void Sprite3DMaterial::releaseBuiltInMaterial() {
    for (Sprite3DMaterial*& prototype : s_sprite3DPrototypes) TS_SAFE_RELEASE_NULL(prototype);
}

Sprite3DMaterial* Sprite3DMaterial::createBuiltInMaterial(MaterialType type, bool skinned) {
    // One slot stands for the whole set, because a build fills the slots in one pass and a release
    // nulls them all.
    if (s_sprite3DPrototypes[kDiffuse] == nullptr) createBuiltInMaterial();
    int slot = -1;
    switch (type) {
    case MaterialType::UNLIT: slot = skinned ? kUnlitSkinned : kUnlit; break;
    // Untextured kinds have a single slot, so the skinning flag is ignored here. DIFFUSE, by
    // contrast, gives slot 1 when skinned and slot 2 when not.
    case MaterialType::UNLIT_NOTEX: slot = kUnlitNoTex; break;
    case MaterialType::DIFFUSE: slot = skinned ? kDiffuseSkinned : kDiffuse; break;
    case MaterialType::DIFFUSE_NOTEX: slot = kDiffuseNoTex; break;
    case MaterialType::BUMPED_DIFFUSE: slot = skinned ? kBumpedDiffuseSkinned : kBumpedDiffuse; break;
    default: return nullptr;
    }
    Sprite3DMaterial* prototype = s_sprite3DPrototypes[slot];
    return prototype != nullptr ? static_cast<Sprite3DMaterial*>(prototype->clone()) : nullptr;
}

Material* Sprite3DMaterial::clone() const {
    auto* material = new (std::nothrow) Sprite3DMaterialBuilder();
    if (material == nullptr) return nullptr;
    RenderState::cloneInto(material);
    for (Technique* technique : _techniques) {
        Technique* copy = technique->clone();
        if (copy == nullptr) continue;
        // Parents are set anew so that the chain runs from copied pass to copied technique to the
        // new material, not back into the source.
        copy->setParent(material);
        for (Pass* pass : copy->getPasses()) pass->setParent(copy);
        material->_techniques.pushBack(copy);
    }
    if (_currentTechnique != nullptr) {
        // Looked up by name after the loop, because the source's pointer refers to its own
        // technique and the clone needs its copy of it.
        material->_currentTechnique = material->getTechniqueByName(_currentTechnique->getName());
    }
    material->_type = _type;
    // The caller gets an autoreleased object and must retain it to keep it.
    return autoreleased(material);
}

} // namespace tessera
