/*
 * Sets up and undoes what one drawing pass needs around a draw call. bind applies the mesh's
 * attribute binding, then the program with matrix and uniforms, then the render state; the caller
 * draws; unbind must follow to put the state back and undo the attributes. The program state is
 * the pass's own or, failing that, the one of the target node of the material two levels up. Calls
 * into the node and binding types go through two tables of function pointers shared by all passes,
 * which must be registered before such objects arrive here.
 */
#include "tessera/renderer/TSPass.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSMaterialHooks.h"
#include "tessera/renderer/TSTechnique.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

namespace {

MaterialTargetHooks s_targetHooks;
VertexAttribBindingHooks s_bindingHooks;

// A binding reaches a pass only from VertexAttribBinding::create, which registered these.
Ref* bindingRef(VertexAttribBinding* binding) {
    // VertexAttribBinding is only declared here, so the compiler cannot convert it to Ref and the
    // hook does it. Null needs no hook, which lets a pass without a binding work before
    // registration.
    return binding != nullptr ? s_bindingHooks.asRef(binding) : nullptr;
}

} // namespace

void setMaterialTargetHooks(const MaterialTargetHooks& hooks) { s_targetHooks = hooks; }

void setVertexAttribBindingHooks(const VertexAttribBindingHooks& hooks) { s_bindingHooks = hooks; }

Pass* Pass::create(Technique* technique) {
    Pass* pass = new (std::nothrow) Pass();
    if (pass != nullptr && pass->init(technique)) {
        pass->autorelease();
        return pass;
    }
    // Deleting null does nothing, so this also covers a failed allocation.
    delete pass;
    return nullptr;
}

Pass* Pass::createWithGLProgramState(Technique* technique, GLProgramState* programState) {
    Pass* pass = new (std::nothrow) Pass();
    if (pass != nullptr && pass->initWithGLProgramState(technique, programState)) {
        pass->autorelease();
        return pass;
    }
    delete pass;
    return nullptr;
}

Pass::Pass() : _glProgramState(nullptr), _vertexAttribBinding(nullptr) {}

Pass::~Pass() {
    TS_SAFE_RELEASE(_glProgramState);
    if (Ref* binding = bindingRef(_vertexAttribBinding)) binding->release();
}

bool Pass::init(Technique* technique) {
    _parent = technique;
    return true;
}

bool Pass::initWithGLProgramState(Technique* technique, GLProgramState* glProgramState) {
    _parent = technique;
    setGLProgramState(glProgramState);
    return true;
}

void Pass::setGLProgramState(GLProgramState* glProgramState) {
    if (_glProgramState == glProgramState) return;
    // Retaining first keeps the new state alive should releasing the old one drop its last
    // reference.
    TS_SAFE_RETAIN(glProgramState);
    TS_SAFE_RELEASE(_glProgramState);
    _glProgramState = glProgramState;
    _hashDirty = true;
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) {
    if (_vertexAttribBinding == binding) return;
    if (Ref* ref = bindingRef(binding)) ref->retain();
    if (Ref* ref = bindingRef(_vertexAttribBinding)) ref->release();
    _vertexAttribBinding = binding;
}

GLProgramState* Pass::getEffectiveProgramState() const {
    if (_glProgramState != nullptr) return _glProgramState;
    RenderState* technique = _parent;
    // A technique's parent is a plain RenderState, hence the cast. No technique, no material above
    // it or no target node all end in a null result.
    auto* material = dynamic_cast<Material*>(technique != nullptr ? technique->getParent() : nullptr);
    Node* target = material != nullptr ? material->getTarget() : nullptr;
    // A target node exists only once the scene graph registered its hook.
    return target != nullptr ? s_targetHooks.programStateOf(target) : nullptr;
}

void Pass::bind(const Mat4& modelView) { bind(modelView, true); }

void Pass::bind(const Mat4& modelView, bool bindAttributes) {
    if (bindAttributes && _vertexAttribBinding != nullptr) s_bindingHooks.bind(_vertexAttribBinding);
    GLProgramState* state = getEffectiveProgramState();
    if (state != nullptr) {
        // Attributes come from the vertex attribute binding, not from the state.
        state->applyGLProgram(modelView);
        state->applyUniforms();
    } else {
        log("Pass: bound without a program state");
    }
    RenderState::bind(this);
}

void Pass::unbind() {
    RenderState::StateBlock::restore(0);
    if (_vertexAttribBinding != nullptr) s_bindingHooks.unbind(_vertexAttribBinding);
}

// Only the pass's own program state counts, not one taken from the target node. With program 3, no
// texture and no block the result is 3 ^ 0xFFFFFFFF ^ 0 = 0xFFFFFFFC.
uint32_t Pass::getHash() const {
    Pass* self = const_cast<Pass*>(this);
    // A block always reports itself changed, so the hash is never reused.
    const uint32_t program = (_glProgramState != nullptr && _glProgramState->getGLProgram() != nullptr)
                                 ? _glProgramState->getGLProgram()->getProgram()
                                 : 0;
    const uint32_t texture = _texture != nullptr ? _texture->getName() : 0xFFFFFFFFu;
    const uint32_t block = _state != nullptr ? _state->getHash() : 0;
    self->_hash = program ^ texture ^ block;
    self->_hashDirty = false;
    return _hash;
}

Pass* Pass::clone() const {
    Pass* pass = new (std::nothrow) Pass();
    if (pass == nullptr) return nullptr;
    RenderState::cloneInto(pass);
    // A pass without a program state clones to one without.
    if (_glProgramState != nullptr) pass->setGLProgramState(_glProgramState->clone());
    // Shared rather than copied: the setter retains the binding once more for the new pass.
    pass->setVertexAttribBinding(_vertexAttribBinding);
    pass->autorelease();
    return pass;
}

} // namespace tessera
