#pragma once
// One drawing pass of a technique: a program with its uniform values, the binding of
// the program's attributes to a mesh's buffers, and render state.

#include <cstdint>

#include "tessera/core/math/TSMat4.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

class GLProgramState;
class Technique;
class VertexAttribBinding;

class Pass : public RenderState {
public:
    // A pass whose parent is `technique`, without a program state.
    static Pass* create(Technique* technique);
    // The same, with the state (retained).
    static Pass* createWithGLProgramState(Technique* technique, GLProgramState* programState);

    ~Pass() override;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* glProgramState);

    // Set by the mesh that draws with this pass.
    void setVertexAttribBinding(VertexAttribBinding* binding);
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }

    // Program with the matrix, uniforms, then the render state of the chain.
    void bind(const Mat4& modelView);
    void bind(const Mat4& modelView, bool bindAttributes);
    // Every setting back to its default, then the attribute binding undone.
    void unbind();

    // (program name) ^ (own texture's name, or 0xFFFFFFFF) ^ (block hash).
    uint32_t getHash() const;

    // Render state copied, program state cloned, attribute binding shared.
    Pass* clone() const;

protected:
    Pass();
    bool init(Technique* technique);
    bool initWithGLProgramState(Technique* technique, GLProgramState* glProgramState);

    // The state to draw with: the pass's own, else that of the material's target node.
    GLProgramState* getEffectiveProgramState() const;

    GLProgramState* _glProgramState;            // retained, may be null
    VertexAttribBinding* _vertexAttribBinding;  // retained, may be null
};

} // namespace tessera
