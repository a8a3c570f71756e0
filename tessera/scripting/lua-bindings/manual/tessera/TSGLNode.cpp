#include "tessera/scripting/lua-bindings/manual/tessera/TSGLNode.h"

#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

using tessera::Mat4;

namespace {

// What the handler may have bound with "gl" that the engine does not track itself:
// restored after the call so that the next engine draw starts where it left off.
struct GLNodeUntrackedState {
    GLint activeTexture = GL_TEXTURE0;
    GLint arrayBuffer = 0;
    GLint elementBuffer = 0;
    GLint framebuffer = 0;

    void save() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    }

    void restore() const {
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    }
};

// The cache forgets program, textures, blend, attribute arrays and VAO; the matrix
// stacks the handler may be using through kmGL stay as they are.
void glNodeForgetCachedState() {
    const tessera::GL::StateCacheHooks saved = tessera::GL::getStateCacheHooks();
    tessera::GL::StateCacheHooks withoutMatrices = saved;
    withoutMatrices.resetMatrixStack = nullptr;
    tessera::GL::setStateCacheHooks(withoutMatrices);
    tessera::GL::resetStateCache();
    tessera::GL::setStateCacheHooks(saved);
    // The cache now believes no array is enabled: make that true.
    for (GLuint i = 0; i < static_cast<GLuint>(tessera::GL::MAX_VERTEX_ATTRIBS); ++i) glDisableVertexAttribArray(i);
}

} // namespace

GLNode::~GLNode() = default;

void GLNode::draw(tessera::Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A renderer without a view (a director made anew after an end, before its view) runs no
    // command.
    if (!renderer->runsCommands()) return;
    _customCommand.init(getGlobalZOrder());
    // The command is this node's member: the node lives until the frame is drawn, and goes
    // then even when the command was dropped unrun (a restart drops what the old game queued).
    holdUntilFrameEnd(this);
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void GLNode::holdDrawnNodesUntilFrameEnd() {
    std::vector<tessera::Node*> roots;
    if (tessera::EngineServices* services = tessera::EngineServices::find()) {
        if (tessera::Scene* running = services->getRunningScene()) roots.push_back(running);
    }
    tessera::Node* root = this;
    while (root->getParent() != nullptr) root = root->getParent();
    roots.push_back(root);
    holdDrawnTreesUntilFrameEnd(roots);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags) {
    using tessera::ScriptHandlerMgr;
    const int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(
        this, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    if (handler == 0) return;
    holdDrawnNodesUntilFrameEnd();
    tessera::LuaStack* stack = tessera::LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();

    GLNodeUntrackedState untracked;
    untracked.save();

    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        stack->pushFloat(transform.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
    stack->pushInt(static_cast<int>(flags));
    stack->executeHandler(handler, 2);
    stack->clearStack();

    glNodeForgetCachedState();
    untracked.restore();
}
