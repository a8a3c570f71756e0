#pragma once
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderCommand.h"

namespace tessera {

class GLProgram;
class TextureAtlas;

// Draws a whole texture atlas with one program; never merged with its neighbours.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    // Shader and atlas are not retained; the texture id is the atlas texture's name.
    void init(float globalOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID;
    GLProgram* _shader;  // not retained
    BlendFunc _blendType;
    TextureAtlas* _textureAtlas;  // not retained
    Mat4 _mv;
};

} // namespace tessera
