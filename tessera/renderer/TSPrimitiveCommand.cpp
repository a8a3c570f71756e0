/*
 * Carries one primitive with its texture, blending, program state and matrix from init to execute,
 * which sets the GL state, draws and then counts. The pointers are only stored, so the primitive
 * and the program state must live until execute has run.
 */
#include "tessera/renderer/TSPrimitiveCommand.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSPrimitive.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

PrimitiveCommand::PrimitiveCommand()
    : _materialID(0),
      _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _primitive(nullptr) {
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() {}

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, Primitive* primitive, const Mat4& modelViewTransform,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _primitive = primitive;
    _mv = modelViewTransform;
    _textureID = textureID;
    _blendType = blendType;
    _glProgramState = glProgramState;
}

void PrimitiveCommand::execute() const {
    // Without either of them nothing is bound, drawn or counted.
    if (_primitive == nullptr || _glProgramState == nullptr) return;
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->apply(_mv);
    _primitive->draw();
    Renderer* renderer = EngineServices::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // For indexed data this is the number of indices, not of distinct vertices: a quad of two
    // triangles adds 6, not 4.
    renderer->addDrawnVertices(_primitive->getCount());
}

} // namespace tessera
