/*
 * Clips a node's children to the shape drawn by another node, using one stencil bit per nesting
 * level. The visit method queues the work: begin the mask, draw the stencil node, begin the test,
 * draw the children, restore. GL changes when the renderer runs those commands, and each begin
 * needs its restore because the level is a static counter shared by all clipping nodes. The other
 * half handles running state: a stencil without a parent is entered and left along with the
 * clipping nodes that use it, counted in a shared map so that several can share one.
 */
#include "tessera/scene2d/TSClippingNode.h"

#include <new>
#include <unordered_map>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

// --- StencilStateManager ----------------------------------------------------------------------

GLint StencilStateManager::s_layer = -1;
// -1 means not known yet; once GL reports a positive number it is kept for all managers.
GLint StencilStateManager::s_stencilBits = -1;

// The saved state starts at GL's initial values and is overwritten by beginStencilMask. An alpha
// threshold of 1 turns the alpha test off, as visit swaps programs below 1.
StencilStateManager::StencilStateManager()
    : _alphaThreshold(1.0f),
      _inverted(false),
      _currentStencilEnabled(GL_FALSE),
      _currentStencilWriteMask(~0u),
      _currentStencilFunc(GL_ALWAYS),
      _currentStencilRef(0),
      _currentStencilValueMask(~0u),
      _currentStencilFail(GL_KEEP),
      _currentStencilPassDepthFail(GL_KEEP),
      _currentStencilPassDepthPass(GL_KEEP),
      _currentDepthWriteMask(GL_TRUE),
      _mask_layer_le(0),
      _overflow(false) {
    if (s_stencilBits < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        // Without a context GL reports nothing; read again next time.
        if (bits > 0) s_stencilBits = bits;
    }
}

namespace {

// Direct glDepthMask calls bypass the default state block, so each one here is paired with this to
// keep the record in step.
void recordDepthWrite(bool enabled) {
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefaultStateBlock()) {
        block->setDepthWrite(enabled);
    }
}

} // namespace

// With both matrices at identity the corners at -1 and 1 are already clip-space coordinates, so
// the quad fills the viewport wherever the camera is.
void StencilStateManager::drawFullViewportQuad() {
    EngineServices* director = EngineServices::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadIdentityMatrix(MatrixStackType::MODELVIEW);
    director->pushMatrix(MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(MatrixStackType::PROJECTION);

    static const Vec2 vertices[] = {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)};
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program != nullptr) {
        const GLint colorLocation = program->getUniformLocation("u_color");
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        program->setUniformLocationWith4f(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);
        // With a buffer bound, GL would take the vertices pointer as an offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    // Popped in reverse order of the pushes, also when no program was found, so both stacks end as
    // they began.
    director->popMatrix(MatrixStackType::PROJECTION);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

void StencilStateManager::beginStencilMask() {
    ++s_layer;
    // If GL reports no stencil bits the count stays -1, so even level 0 overflows, since 0 >= -1.
    if (s_stencilBits < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        if (bits > 0) s_stencilBits = bits;
    }
    // One bit per level: a level past the buffer's bits (or past an int's) has none.
    _overflow = s_layer >= s_stencilBits || s_layer >= 31;
    if (_overflow) {
        log("Nesting more than %d stencils is not supported. Everything will be drawn without stencil for this "
            "node and its children.",
            s_stencilBits < 0 ? 0 : s_stencilBits);
        // The stencil node still draws next: keep it off the colour and depth buffers.
        glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
        // beginStencilTest undoes this: it writes back the depth mask just read and reopens the
        // colour channels.
        glDepthMask(GL_FALSE);
        recordDepthWrite(false);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        return;
    }

    // Level 2 gives mask 4 and _mask_layer_le 4 | 3 = 7: its own bit plus those of the two levels
    // around it. The limit of 31 above keeps the shift out of the sign bit.
    const GLint mask = GLint(1u << s_layer);
    _mask_layer_le = mask | (mask - 1);

    // Read before the first change below. In a nested node these are the enclosing node's test
    // settings, which the rest of its children still need.
    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = GLuint(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = GLenum(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = GLuint(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = GLenum(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = GLenum(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = GLenum(value);

    glEnable(GL_STENCIL_TEST);
    // Confines writes to this level's bit, so the enclosing levels' bits survive both the clear
    // and the mask drawing.
    glStencilMask(GLuint(mask));

    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);
    recordDepthWrite(false);

    // Every fragment fails: clear this level's bit everywhere (set it when inverted) ...
    glStencilFunc(GL_NEVER, mask, GLuint(mask));
    // A failing fragment runs the first operation. GL_REPLACE writes the reference value through
    // the write mask, so at level 1 it sets the bit worth 2 and leaves the bit worth 1 alone.
    glStencilOp(!_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    drawFullViewportQuad();

    // ... then the stencil node's fragments set it (clear it when inverted), writing no colour.
    glStencilFunc(GL_NEVER, mask, GLuint(mask));
    glStencilOp(!_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
}

void StencilStateManager::beginStencilTest() {
    glDepthMask(_currentDepthWriteMask);
    recordDepthWrite(_currentDepthWriteMask == GL_TRUE);
    if (_overflow) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return;
    }
    // Passes where this level and those around it have their bits set. At level 1 the low two bits
    // must equal 3: a pixel holding 1 lies inside the outer shape alone and fails. Inversion needs
    // no other test, as it was applied when the bits were written.
    glStencilFunc(GL_EQUAL, _mask_layer_le, GLuint(_mask_layer_le));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// An overflowing level changed no stencil state, so none is put back, but it did raise s_layer and
// has to lower it too.
void StencilStateManager::restoreStencilState() {
    if (!_overflow) {
        glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
        glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
        glStencilMask(_currentStencilWriteMask);
        if (!_currentStencilEnabled) glDisable(GL_STENCIL_TEST);
    }
    _overflow = false;
    --s_layer;
}

// --- ClippingNode -----------------------------------------------------------------------------

namespace {
// Each stencil without a parent that running clipping nodes use: how many, and whether they
// entered it. It runs while one of them does; one that ran already (a scene that runs
// elsewhere) is left as it is.
struct StencilUse {
    int clippers = 0;
    bool entered = false;
};
// Keys are plain pointers and hold no reference; the clipping nodes counted in an entry retain the
// stencil.
std::unordered_map<Node*, StencilUse> s_stencilUse;
}  // namespace

ClippingNode::ClippingNode() : _stencil(nullptr), _stencilStateManager(new StencilStateManager()) {}

ClippingNode::~ClippingNode() {
    // The entry has to go before the release below, or the map could keep the address of a freed
    // node.
    if (_stencilJoined) {
        auto it = s_stencilUse.find(_stencil);
        if (it != s_stencilUse.end() && --it->second.clippers <= 0) s_stencilUse.erase(it);
    }
    if (_stencil != nullptr) {
        countKeepers(-1);
        _stencil->stopAllActions();
        _stencil->release();
    }
    delete _stencilStateManager;
}

ClippingNode* ClippingNode::create() {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    // Also reached when allocation failed: deleting null does nothing.
    delete node;
    return nullptr;
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (node != nullptr && node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool ClippingNode::init() { return init(nullptr); }

// setStencil returns nothing, so a refused stencil shows as _stencil differing from the argument,
// and create(stencil) then returns null.
bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    return stencil == nullptr || _stencil == stencil;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil) return;
    // The stencil is visited from this node's visit: one that holds this node would visit
    // itself without end.
    if (stencil != nullptr && !mayKeepNode(stencil, "ClippingNode::setStencil")) return;
    // Counts whether a stencil is held, not which one: none to one adds 1, one to none takes 1
    // away, and a swap changes nothing.
    if ((stencil != nullptr) != (_stencil != nullptr)) countKeepers(stencil != nullptr ? 1 : -1);
    Node* old = _stencil;
    TS_SAFE_RETAIN(stencil);
    _stencil = stencil;
    // The stencil runs while this node does: the one let go leaves, the new one enters. One
    // in a tree of its own runs with that tree.
    retain();  // their handlers may let this node go
    if (old != nullptr) {
        // Passed as an argument because _stencil already names the new one. The release comes
        // after, so the old stencil is alive through its exit handlers.
        leaveStencil(old);
        old->release();
    }
    // Tested again because those handlers may have set another stencil or stopped this node.
    if (stencil != nullptr && _stencil == stencil && _running) joinStencil();
    release();
}

// If A and B share a stencil, A's join makes the count 1 and enters it; B's makes it 2 and finds
// it running. When A leaves, the count drops to 1 and nothing else happens; when B leaves, it
// reaches 0 and the stencil exits.
void ClippingNode::joinStencil() {
    if (_stencilJoined || _stencil == nullptr || _stencil->getParent() != nullptr) return;
    _stencilJoined = true;
    StencilUse& use = s_stencilUse[_stencil];
    ++use.clippers;
    if (_stencil->_running || _stencil->_entering) return;
    // Set before entering: an enter handler may let the stencil go, which erases the entry that
    // use refers to.
    use.entered = true;
    enterKeptNode(_stencil);
}

void ClippingNode::leaveStencil(Node* stencil) {
    if (!_stencilJoined) return;
    _stencilJoined = false;
    auto it = s_stencilUse.find(stencil);
    if (it == s_stencilUse.end()) return;
    const bool entered = it->second.entered;
    if (--it->second.clippers > 0) return;
    s_stencilUse.erase(it);
    // One still entering (its own enter handler let it go) leaves once it has entered.
    if (entered) leaveKeptNode(stencil);
}

// Lets the users take over a stencil that is running but that they did not enter, once it has no
// parent. After true, the last of them to leave makes it exit.
bool ClippingNode::keepRunningAsStencil(Node* stencil) {
    auto it = s_stencilUse.find(stencil);
    if (it == s_stencilUse.end() || it->second.entered || it->second.clippers <= 0) return false;
    if (stencil->getParent() != nullptr || !stencil->_running) return false;
    it->second.entered = true;
    return true;
}

// The reverse: the users stay counted, but the last to leave no longer makes the stencil exit. The
// stencil itself is not stopped here.
bool ClippingNode::stopRunningAsStencil(Node* stencil) {
    auto it = s_stencilUse.find(stencil);
    if (it == s_stencilUse.end() || !it->second.entered) return false;
    it->second.entered = false;
    return true;
}

// True for the sole remaining user of a stencil that its users entered. While two share it neither
// leads, so it gets no exit notice from one while the other still needs it.
bool ClippingNode::leadsStencil() const {
    if (!_stencilJoined) return false;
    auto it = s_stencilUse.find(_stencil);
    return it != s_stencilUse.end() && it->second.clippers == 1 && it->second.entered &&
           _stencil->getParent() == nullptr && _stencil->_running;
}

bool ClippingNode::hasContent() const { return !_children.empty(); }

float ClippingNode::getAlphaThreshold() const { return _stencilStateManager->getAlphaThreshold(); }
void ClippingNode::setAlphaThreshold(float alphaThreshold) { _stencilStateManager->setAlphaThreshold(alphaThreshold); }
bool ClippingNode::isInverted() const { return _stencilStateManager->isInverted(); }
void ClippingNode::setInverted(bool inverted) { _stencilStateManager->setInverted(inverted); }

// Node's own handlers send the script events (and stop when a script handled them);
// the stencil follows only when this node really entered, and leaves before it.
void ClippingNode::onEnter() {
    Node::onEnter();
    if (_running) joinStencil();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (!_running || !_stencilJoined) return;
    auto it = s_stencilUse.find(_stencil);
    // The transition flag keeps a stencil shared by several nodes from being told again by the
    // next one to finish.
    if (it != s_stencilUse.end() && it->second.entered && _stencil->_running && !_stencil->_isTransitionFinished) {
        _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExitTransitionDidStart() {
    if (leadsStencil() && !_stencil->_exitStarted) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil != nullptr) leaveStencil(_stencil);
    Node::onExit();
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    // The stencil is held apart from _children, so the mask has to be handed to it separately.
    if (_stencil != nullptr) _stencil->setCameraMask(mask, applyChildren);
}

namespace {

// Repeated on each visit with a threshold below 1, so nodes added under the stencil later are
// covered too.
void setProgramRecursively(Node* node, GLProgram* program) {
    node->setGLProgram(program);
    for (Node* child : node->getChildren()) setProgramRecursively(child, program);
}

} // namespace

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Without children there is nothing to clip, so the stencil is not visited and no level is
    // taken.
    if (!_visible || !hasContent()) return;
    // Without a stencil there is nothing to clip with: draw the subtree as it is.
    if (_stencil == nullptr) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    // The group gives these commands a queue of their own, so that other nodes' drawing does not
    // land between mask, test and restore.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    // Runs when the queue is executed, after visit has returned. The node must live until then, as
    // it must for the two callbacks below.
    _beforeVisitCmd.func = [this]() { _stencilStateManager->beginStencilMask(); };
    renderer->addCommand(&_beforeVisitCmd);

    const float alphaThreshold = _stencilStateManager->getAlphaThreshold();
    // The stencil operation works per fragment whatever its alpha, so a textured quad would mark
    // its whole rectangle. Below 1 the stencil's nodes get the alpha-test program with this
    // threshold.
    if (alphaThreshold < 1.0f) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program != nullptr) {
            const GLint alphaValueLocation = program->getUniformLocation("TS_alpha_value");
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, alphaThreshold);
            setProgramRecursively(_stencil, program);
        }
    }
    _stencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { _stencilStateManager->beginStencilTest(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    ssize_t i = 0;
    // Relies on the sort above. With local orders -1, 0 and 2, this loop visits the first and
    // stops at index 1; the node draws itself, then the second loop visits the other two.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    // Queued after the last child, since it ends the test and gives back the level taken by
    // _beforeVisitCmd.
    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [this]() { _stencilStateManager->restoreStencilState(); };
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

} // namespace tessera
