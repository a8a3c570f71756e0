#pragma once
// One drawable part of a 3D sprite: an index range of shared vertex data, a material,
// textures by usage, an optional skin and a blend function. Each draw fills one mesh
// command and the uniforms of the material's current technique (colour, palette, lights).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tessera/3d/TSBundle3DData.h"
#include "tessera/3d/TSMeshSkin.h"
#include "tessera/3d/TSMeshVertexIndexData.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/renderer/TSMeshCommand.h"

namespace tessera {

class GLProgramState;
class Material;
class Pass;
class Renderer;
class Texture2D;

class Mesh : public Ref {
public:
    using TextureUsage = tessera::TextureUsage;

    // Key under which the texture cache keeps the 1 × 1 transparent stand-in texture.
    static const char* const kDummyTextureKey;

    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);
    ~Mesh() override;

    // Loads the file through the texture cache and makes it the diffuse texture; a file
    // that cannot be loaded gives the dummy texture.
    void setTexture(const std::string& texPath);
    void setTexture(Texture2D* tex);
    // A null texture stands for the shared dummy texture.
    void setTexture(Texture2D* tex, TextureUsage usage, bool cacheFileName = true);
    void setTexture(const std::string& texPath, TextureUsage usage);
    // The diffuse texture, null when none was set.
    Texture2D* getTexture() const;
    Texture2D* getTexture(TextureUsage usage) const;
    const std::string& getTextureFileName() const { return _texFile; }

    void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    ssize_t getMeshVertexAttribCount() const;
    // Outside the attributes (or without mesh data): an empty attribute, slot -1 (unknown).
    const MeshVertexAttribute& getMeshVertexAttribute(int idx);
    int getVertexSizeInBytes() const;

    // Binds the material to this mesh's buffers and re-applies textures and blend; also
    // when it is the current material already.
    void setMaterial(Material* material);
    Material* getMaterial() const { return _material; }
    // A one-pass material over the state, keeping the current material's state block.
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }

    GLenum getPrimitiveType() const;
    ssize_t getIndexCount() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }
    GLuint getIndexBuffer() const;

    MeshSkin* getSkin() const { return _skin; }
    void setSkin(MeshSkin* skin);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }
    void setMeshIndexData(MeshIndexData* indexdata);

    // The model-space box of the index data, moved by the skin's root bone when skinned.
    const AABB& getAABB() const { return _aabb; }
    void calculateAABB();

    void setForce2DQueue(bool force2D) { _force2DQueue = force2D; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }

    // Called when visibility changes; the owning sprite installs one.
    void setVisibleChangedCallback(const std::function<void()>& callback) { _visibleChanged = callback; }

    // Queues one mesh command. Nothing happens without a material or index data.
    void draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, unsigned int lightMask,
              const Vec4& color, bool forceDepthWrite);

    MeshCommand& getMeshCommand() { return _meshCommand; }

protected:
    Mesh();
    void resetLightUniformValues();
    void setLightUniforms(Pass* pass, unsigned int lightMask, const Vec4& color);
    void bindMeshCommand();
    static Texture2D* getDummyTexture();

    std::map<TextureUsage, Texture2D*> _textures;  // retained, ascending usage
    MeshSkin* _skin;                                // retained
    bool _visible;
    bool _isTransparent;
    bool _force2DQueue;
    std::string _name;
    MeshCommand _meshCommand;
    MeshIndexData* _meshIndexData;  // retained
    BlendFunc _blend;
    bool _blendDirty;
    Material* _material;            // retained
    AABB _aabb;
    std::function<void()> _visibleChanged;

    // Scratch for the light uniforms, sized to the configured maxima; the program
    // states read them at every apply, so they are never reallocated after sizing.
    std::vector<Vec3> _dirLightUniformColorValues;
    std::vector<Vec3> _dirLightUniformDirValues;
    std::vector<Vec3> _pointLightUniformColorValues;
    std::vector<Vec3> _pointLightUniformPositionValues;
    std::vector<float> _pointLightUniformRangeInverseValues;
    std::vector<Vec3> _spotLightUniformColorValues;
    std::vector<Vec3> _spotLightUniformPositionValues;
    std::vector<Vec3> _spotLightUniformDirValues;
    std::vector<float> _spotLightUniformInnerAngleCosValues;
    std::vector<float> _spotLightUniformOuterAngleCosValues;
    std::vector<float> _spotLightUniformRangeInverseValues;
    std::string _texFile;
};

} // namespace tessera
