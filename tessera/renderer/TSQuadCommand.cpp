/*
 * Carries a run of quads with the material they need, and works out an id by which neighbouring
 * commands that draw alike can be recognised. init refreshes the id, and useMaterial sets the GL
 * state for the run but draws nothing itself.
 */
#include "tessera/renderer/TSQuadCommand.h"

#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTrianglesCommand.h"

namespace tessera {

QuadCommand::QuadCommand()
    : _materialID(0),
      _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _quads(nullptr),
      _quadsCount(0) {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() {}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                       const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _quadsCount = quadCount;
    _quads = quads;
    _mv = modelViewTransform;
    // A first init with texture 0, no program state and BlendFunc::DISABLE equals the
    // constructor's values, so nothing is hashed and the id stays 0.
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void QuadCommand::generateMaterialID() {
    // Cleared first, since the previous program state may have set it.
    _skipBatching = false;
    _materialID = computeMaterialID(_glProgramState, _textureID, _blendType);
    // Its own uniform values make the quad draw alone.
    if (_glProgramState != nullptr && _glProgramState->getUniformCount() != 0) _skipBatching = true;
}

void QuadCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) {
        _glProgramState->applyGLProgram(_mv);
        _glProgramState->applyUniforms();
    }
}

} // namespace tessera
