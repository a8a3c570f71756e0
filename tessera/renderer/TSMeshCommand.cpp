/*
 * Draws one indexed mesh in one of two forms: through the passes of a material's current
 * technique, or through a program state with a texture and an optional state block. The init
 * methods store the values, and drawing follows by one of two routes. The batched route is
 * preBatchDraw, then batchDraw for each command of the run, then postBatchDraw, with the vertex
 * binding shared in between. The other is execute, which binds the buffers itself. Where both
 * forms are set, the material wins. The pointers are not kept alive here, so they must outlast the
 * drawing.
 */
#include "tessera/renderer/TSMeshCommand.h"

#include "tessera/core/TSEngineServices.h"

#include <cstring>
#include <xxhash.h>

#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSPass.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTechnique.h"

namespace tessera {

MeshCommand::MeshCommand()
    : _materialID(0),
      _vao(0),
      _vertexBuffer(0),
      _indexBuffer(0),
      _primitive(0),
      _indexFormat(0),
      _indexCount(0),
      _material(nullptr),
      _glProgramState(nullptr),
      _stateBlock(nullptr),
      _textureID(0) {
    _type = Type::MESH_COMMAND;
    _is3D = true;
}

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& modelViewTransform,
                       uint32_t flags) {
    initGeometry(globalOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelViewTransform,
                 flags);
    _material = material;
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& modelViewTransform,
                       uint32_t flags) {
    initGeometry(globalOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelViewTransform,
                 flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _stateBlock = stateBlock;
}

// What both forms share; a mesh is always drawn as 3D.
void MeshCommand::initGeometry(float globalOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                               GLenum indexFormat, ssize_t indexCount, const Mat4& modelViewTransform,
                               uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _globalOrder = globalOrder;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = modelViewTransform;
    // Set after the base init, so the command is 3D whatever flags the caller passed.
    _is3D = true;
}

void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                                const BlendFunc& blend) {
    // 28 bytes: texture, state address, vertex buffer, index buffer, blend pair.
    uint8_t key[28];
    // Widened to 64 bits so the address fills 8 bytes and the offsets hold on 32-bit platforms
    // too. Copying field by field leaves no padding in the key, whose undefined bytes could give
    // equal inputs different hashes.
    const uint64_t state = reinterpret_cast<uintptr_t>(glProgramState);
    std::memcpy(key + 0, &texID, 4);
    std::memcpy(key + 4, &state, 8);
    std::memcpy(key + 12, &vertexBuffer, 4);
    std::memcpy(key + 16, &indexBuffer, 4);
    std::memcpy(key + 20, &blend.src, 4);
    std::memcpy(key + 24, &blend.dst, 4);
    _materialID = XXH32(key, sizeof(key), 0);
}

void MeshCommand::drawElements() const {
    // The null pointer is a byte offset of 0 into the bound index buffer, so the caller must have
    // bound it, directly or through the vertex array. A material with two passes and 36 indices
    // counts as 2 batches and 72 vertices.
    TS_GL(glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr));
    // Each indexed draw is one call in the frame statistics.
    Renderer* renderer = EngineServices::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_indexCount);
}

void MeshCommand::buildVAO() {
    releaseVAO();
    Renderer::getGLFunctions().genVertexArrays(1, &_vao);
    GL::bindVAO(_vao);
    // Attribute pointers take the buffer that is bound when they are set, so this has to come
    // before applyAttributes.
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    for (int i = 0; i < 32; ++i) {
        // Each set bit is an attribute index: flags 0b101 enables arrays 0 and 2.
        if (flags & (1u << i)) TS_GL(glEnableVertexAttribArray(i));
    }
    _glProgramState->applyAttributes(false);
    // The vertex array records the index buffer binding, so this must happen while it is bound,
    // and the unbinding below only after bindVAO(0). Otherwise it would record 0 and the draw
    // would find no indices.
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    GL::bindVAO(0);
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void MeshCommand::releaseVAO() {
    if (_vao != 0) {
        if (Renderer::getGLFunctions().deleteVertexArrays != nullptr) {
            Renderer::getGLFunctions().deleteVertexArrays(1, &_vao);
        }
        // Zero means no vertex array, so a second release does nothing and preBatchDraw can build
        // a new one.
        _vao = 0;
        GL::bindVAO(0);
    }
}

void MeshCommand::preBatchDraw() {
    // With a material, each pass binds its own attributes in batchDraw, so there is nothing to
    // share here.
    if (_material != nullptr || _glProgramState == nullptr) return;
    if (Renderer::supportsVAO() && _vao == 0) buildVAO();
    if (_vao != 0) {
        GL::bindVAO(_vao);
    } else {
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
        _glProgramState->applyAttributes(true);
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    }
}

void MeshCommand::batchDraw() {
    if (_material != nullptr) {
        Technique* technique = _material->getTechnique();
        if (technique == nullptr) return;
        // Each pass draws the whole mesh again, and unbinds before the next so that its render
        // state does not carry over.
        for (Pass* pass : technique->getPasses()) {
            pass->bind(_mv);
            drawElements();
            pass->unbind();
        }
        return;
    }
    if (_glProgramState == nullptr) return;
    _glProgramState->applyGLProgram(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock != nullptr) _stateBlock->bind();
    drawElements();
}

void MeshCommand::postBatchDraw() {
    if (_material != nullptr) return;
    // The choice follows this command's own _vao, so call it on the command whose preBatchDraw
    // opened the run.
    if (_vao != 0) {
        GL::bindVAO(0);
    } else {
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    }
    if (RenderState::StateBlock::getDefaultStateBlock() != nullptr) RenderState::StateBlock::restore(0);
}

void MeshCommand::execute() {
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    if (_material != nullptr) {
        if (Technique* technique = _material->getTechnique()) {
            for (Pass* pass : technique->getPasses()) {
                pass->bind(_mv, true);
                drawElements();
                pass->unbind();
            }
        }
    } else if (_glProgramState != nullptr) {
        _glProgramState->apply(_mv);
        GL::bindTexture2D(_textureID);
        if (_stateBlock != nullptr) _stateBlock->bind();
        drawElements();
    }
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

} // namespace tessera
