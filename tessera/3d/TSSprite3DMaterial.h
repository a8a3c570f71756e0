#pragma once
// The built-in materials a 3D sprite gives its meshes: one prototype per shading kind
// and skinning variant over the renderer's built-in 3D programs. A sprite always gets a
// clone, never a prototype.

#include "tessera/renderer/TSMaterial.h"

namespace tessera {

class Sprite3DMaterial : public Material {
public:
    enum class MaterialType {
        UNLIT = 0,            // textured, no lighting
        UNLIT_NOTEX = 1,      // untextured, no lighting
        VERTEX_LIT = 2,       // no built-in material
        DIFFUSE = 3,          // textured, lit
        DIFFUSE_NOTEX = 4,    // untextured, lit
        BUMPED_DIFFUSE = 5,   // textured, lit, normal-mapped
    };

    // Rebuilds all eight prototypes.
    static void createBuiltInMaterial();
    // A clone of the matching prototype, building them first when needed. Null for a
    // type without a prototype, or when its program is not in the program cache.
    static Sprite3DMaterial* createBuiltInMaterial(MaterialType type, bool skinned);
    static void releaseBuiltInMaterial();

    MaterialType getMaterialType() const { return _type; }
    Material* clone() const override;

protected:
    Sprite3DMaterial();
    ~Sprite3DMaterial() override;

    MaterialType _type;
};

} // namespace tessera
