#pragma once
#include <cstdint>
#include <sys/types.h>

#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

class GLProgramState;
class Material;

// One indexed draw of a 3D mesh from its own GL buffers, either through a material's
// passes or through a program state and a state block. Always 3D. Consecutive mesh
// commands with equal material ids share one vertex binding.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    // Material form; the material is not retained.
    void init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& modelViewTransform, uint32_t flags);
    // Program-state form; the material stays as it was. Nothing is retained.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& modelViewTransform, uint32_t flags);

    // XXH32 (seed 0) over texture, program-state address, both buffers and the blend pair.
    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }
    GLuint getVertexArrayObject() const { return _vao; }

    // Batched drawing: pre once per run of equal ids, batch per command, post at the end.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    // Drawing on its own: binds and unbinds the buffers itself.
    void execute();

protected:
    void initGeometry(float globalOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                      GLenum indexFormat, ssize_t indexCount, const Mat4& modelViewTransform, uint32_t flags);
    void buildVAO();
    void releaseVAO();
    void drawElements() const;

    uint32_t _materialID;
    GLuint _vao;
    GLuint _vertexBuffer;
    GLuint _indexBuffer;
    GLenum _primitive;
    GLenum _indexFormat;
    ssize_t _indexCount;
    Mat4 _mv;
    Material* _material;               // not retained
    GLProgramState* _glProgramState;   // not retained
    RenderState::StateBlock* _stateBlock;  // not retained
    GLuint _textureID;
};

} // namespace tessera
