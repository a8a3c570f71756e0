/*
 * Replays a captured draw: init stores the program, blend function, matrix and texture name, and
 * execute sets them as GL state before the atlas draws its quads. Shader and atlas are plain
 * pointers, so both must stay alive until execute has run.
 */
#include "tessera/renderer/TSBatchCommand.h"

#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"

namespace tessera {

BatchCommand::BatchCommand()
    : _textureID(0), _shader(nullptr), _blendType(BlendFunc::DISABLE), _textureAtlas(nullptr) {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() {}

void BatchCommand::init(float globalOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags) {
    TSASSERT(shader != nullptr && textureAtlas != nullptr, "a batch needs a shader and an atlas");
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    // Read once here, so execute binds this name even if the atlas is given another texture after
    // init.
    _textureID = texture != nullptr ? texture->getName() : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    if (_shader == nullptr || _textureAtlas == nullptr) return;
    // Uniform uploads act on the current program, so this must come first.
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

} // namespace tessera
