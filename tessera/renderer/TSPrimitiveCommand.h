#pragma once
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderCommand.h"

namespace tessera {

class GLProgramState;
class Primitive;

// Draws one Primitive on its own; never merged.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    // Program state and primitive are not retained.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              Primitive* primitive, const Mat4& modelViewTransform, uint32_t flags);

    // Draws and adds one batch and the primitive's count to the director's renderer.
    void execute() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

protected:
    uint32_t _materialID;  // never computed
    GLuint _textureID;
    GLProgramState* _glProgramState;  // not retained
    BlendFunc _blendType;
    Primitive* _primitive;  // not retained
    Mat4 _mv;
};

} // namespace tessera
