/*
 * Describes one set of indexed triangles for the renderer and derives the id that tells whether
 * two commands share a material. init() stores the draw data and hashes a new id only when
 * texture, blend or program state differs from the last call, so a command reused with the same
 * material skips the hash. useMaterial() later applies those same three to GL.
 */
#include "tessera/renderer/TSTrianglesCommand.h"

#include <xxhash.h>

#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace tessera {

uint32_t computeMaterialID(GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blend) {
    // A state with uniform values of its own draws differently from its twins.
    if (glProgramState == nullptr || glProgramState->getUniformCount() != 0) return MATERIAL_ID_DO_NOT_BATCH;
    const GLProgram* program = glProgramState->getGLProgram();
    // Four 32-bit words leave no padding among the 16 hashed bytes, so equal materials give equal
    // keys.
    const uint32_t key[4] = {program != nullptr ? program->getProgram() : 0u, textureID, blend.src, blend.dst};
    return XXH32(key, sizeof(key), 0);
}

TrianglesCommand::TrianglesCommand()
    : _materialID(0), _textureID(0), _glProgramState(nullptr), _blendType(BlendFunc::DISABLE) {
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() {}

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& modelViewTransform,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _triangles = triangles;
    // A count of 8 becomes 6, dropping the two indices that form no whole triangle; the vertex
    // count stays as given.
    if (_triangles.indexCount % 3 != 0) _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = modelViewTransform;
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID() {
    // Unlike quads, a per-state uniform leaves the skip-batching flag alone.
    _materialID = computeMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) _glProgramState->apply(_mv);
}

} // namespace tessera
