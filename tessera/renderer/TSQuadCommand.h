#pragma once
#include <sys/types.h>

#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderCommand.h"

namespace tessera {

class GLProgramState;

// A run of textured quads drawn through the renderer's quad batch. Commands with the
// same non-zero material id that follow each other are drawn in one call.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    // The quads and the program state are not owned. The material id is hashed again
    // only when texture, program state or blend changed since the last init.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelViewTransform, uint32_t flags);

    // Binds texture, blend, program and uniforms; the renderer owns the attributes.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;  // not retained
    BlendFunc _blendType;
    V3F_C4B_T2F_Quad* _quads;  // not owned
    ssize_t _quadsCount;
    Mat4 _mv;
};

} // namespace tessera
