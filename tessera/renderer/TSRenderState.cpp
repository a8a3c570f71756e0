/*
 * Moves GL from the settings one render state left to those the next one asks for, skipping calls
 * that would change nothing. The shared record s_defaultState mirrors GL's blend, cull and depth
 * values, and a bit mask beside the values marks those that differ from the defaults. Binding a
 * chain merges the masks of its blocks, lets restore() reset marked settings outside that merge,
 * then applies the blocks from the top down. The setters keep value and bit in step, for blocks
 * and record alike. RenderState::initialize has to come first, because without the record a bind
 * applies no block and only logs.
 */
#include "tessera/renderer/TSRenderState.h"

#include <algorithm>
#include <cctype>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

namespace {

// Created by initialize and released by finalize. bindNoRestore() skips a GL call when this record
// already holds the wanted value, so a GL change that is not recorded here can leave a later bind
// without effect.
RenderState::StateBlock* s_defaultState = nullptr;

// Source times one plus destination times zero overwrites the target, the same picture as no
// blending. The constructor, setBlendFunc and restore() share this pair, so a change here moves
// the meaning of RS_BLEND_FUNC.
constexpr GLenum kDefaultBlendSrc = GL_ONE;
constexpr GLenum kDefaultBlendDst = GL_ZERO;

struct NamedEnum {
    const char* name;
    GLenum value;
};

constexpr NamedEnum kBlendFactors[] = {
    {"ZERO", GL_ZERO},
    {"ONE", GL_ONE},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"DST_COLOR", GL_DST_COLOR},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
    {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
    {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
};

constexpr NamedEnum kCullFaceSides[] = {
    {"BACK", GL_BACK},
    {"FRONT", GL_FRONT},
    {"FRONT_AND_BACK", GL_FRONT_AND_BACK},
};

constexpr NamedEnum kFrontFaces[] = {
    {"CCW", GL_CCW},
    {"CW", GL_CW},
};

constexpr NamedEnum kDepthFunctions[] = {
    {"NEVER", GL_NEVER},   {"LESS", GL_LESS},       {"EQUAL", GL_EQUAL},   {"LEQUAL", GL_LEQUAL},
    {"GREATER", GL_GREATER}, {"NOTEQUAL", GL_NOTEQUAL}, {"GEQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS},
};

// Names are matched in any letter case; an unknown name gives the fallback.
template <size_t N>
GLenum lookupEnum(const NamedEnum (&table)[N], const std::string& value, GLenum fallback) {
    // The upper-case copy makes "src_alpha" match "SRC_ALPHA". Surrounding blanks are not trimmed,
    // so " one" is an unknown name.
    std::string upper(value);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const NamedEnum& entry : table) {
        if (upper == entry.name) return entry.value;
    }
    return fallback;
}

// The GL state cache reports every blend change it makes here.
void recordBlendInDefaultState(bool enabled, GLenum src, GLenum dst) {
    if (s_defaultState == nullptr) return;
    s_defaultState->setBlend(enabled);
    // When blending is switched off the recorded factors stay, as GL keeps its own pair too and a
    // later enable would use it.
    if (enabled) s_defaultState->setBlendFunc(src, dst);
}

void setCapability(GLenum capability, bool enabled) {
    if (enabled) {
        TS_GL(glEnable(capability));
    } else {
        TS_GL(glDisable(capability));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// StateBlock

RenderState::StateBlock* RenderState::StateBlock::create() {
    StateBlock* block = new (std::nothrow) StateBlock();
    if (block == nullptr) return nullptr;
    block->autorelease();
    return block;
}

RenderState::StateBlock* RenderState::StateBlock::getDefaultStateBlock() { return s_defaultState; }

// These defaults are the zero point of _bits. The bit tests in the setters and the values written
// by restore() repeat them, so all three places change together.
RenderState::StateBlock::StateBlock()
    : _cullFaceEnabled(false),
      _depthTestEnabled(true),
      _depthWriteEnabled(false),
      _depthFunction(GL_LESS),
      _blendEnabled(true),
      _blendSrc(kDefaultBlendSrc),
      _blendDst(kDefaultBlendDst),
      _cullFaceSide(GL_BACK),
      _frontFace(GL_CCW),
      _stencilTestEnabled(false),
      _stencilWrite(0xFFFFFFFF),
      _stencilFunction(GL_ALWAYS),
      _stencilFunctionRef(0),
      _stencilFunctionMask(0xFFFFFFFF),
      _stencilOpSfail(GL_KEEP),
      _stencilOpDpfail(GL_KEEP),
      _stencilOpDppass(GL_KEEP),
      _bits(0) {}

RenderState::StateBlock::~StateBlock() {}

void RenderState::StateBlock::bind() {
    restore(_bits);
    bindNoRestore();
}

// A setting left at its default is skipped here, since bringing defaults back is the job of
// restore(). For the rest the record decides: with GL_LESS recorded and GL_LEQUAL in the block,
// glDepthFunc is called once, and binding the same block again calls nothing.
void RenderState::StateBlock::bindNoRestore() {
    StateBlock* record = s_defaultState;
    if (record == nullptr) {
        log("RenderState: bind without RenderState::initialize");
        return;
    }
    // The blend function goes before the blend switch: GL::blendFunc turns blending
    // on for any pair but (ONE, ZERO), which would undo a block's "blend off".
    if ((_bits & RS_BLEND_FUNC) != 0 && (_blendSrc != record->_blendSrc || _blendDst != record->_blendDst)) {
        GL::blendFunc(_blendSrc, _blendDst);
        record->setBlendFunc(_blendSrc, _blendDst);
    }
    if ((_bits & RS_BLEND) != 0 && _blendEnabled != record->_blendEnabled) {
        setCapability(GL_BLEND, _blendEnabled);
        record->setBlend(_blendEnabled);
    }
    if ((_bits & RS_CULL_FACE) != 0 && _cullFaceEnabled != record->_cullFaceEnabled) {
        setCapability(GL_CULL_FACE, _cullFaceEnabled);
        record->setCullFace(_cullFaceEnabled);
    }
    if ((_bits & RS_CULL_FACE_SIDE) != 0 && _cullFaceSide != record->_cullFaceSide) {
        TS_GL(glCullFace(_cullFaceSide));
        record->setCullFaceSide(_cullFaceSide);
    }
    if ((_bits & RS_FRONT_FACE) != 0 && _frontFace != record->_frontFace) {
        TS_GL(glFrontFace(_frontFace));
        record->setFrontFace(_frontFace);
    }
    if ((_bits & RS_DEPTH_TEST) != 0 && _depthTestEnabled != record->_depthTestEnabled) {
        setCapability(GL_DEPTH_TEST, _depthTestEnabled);
        record->setDepthTest(_depthTestEnabled);
    }
    if ((_bits & RS_DEPTH_WRITE) != 0 && _depthWriteEnabled != record->_depthWriteEnabled) {
        TS_GL(glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE));
        record->setDepthWrite(_depthWriteEnabled);
    }
    if ((_bits & RS_DEPTH_FUNC) != 0 && _depthFunction != record->_depthFunction) {
        TS_GL(glDepthFunc(_depthFunction));
        record->setDepthFunction(_depthFunction);
    }
    record->_bits |= _bits;
}

void RenderState::StateBlock::restore(int64_t overrideBits) {
    StateBlock* record = s_defaultState;
    if (record == nullptr) {
        log("RenderState: restore without RenderState::initialize");
        return;
    }
    // Leaves when no marked setting lies outside the override. With 0x22 recorded (blend factors
    // and depth function) an override of 0x22 returns here, while 0x20 goes on and resets the
    // factors.
    if ((record->_bits | overrideBits) == overrideBits) return;

    // Each test reads the record afresh: GL::blendFunc reports back into it.
    auto pending = [record, overrideBits](int64_t bit) {
        return (record->_bits & bit) != 0 && (overrideBits & bit) == 0;
    };
    if (pending(RS_BLEND_FUNC)) {
        // The cache only switches blending off for (ONE, ZERO) and leaves GL's pair
        // alone; set the pair too, or re-enabling blending below would bring back the
        // old factors.
        GL::blendFunc(kDefaultBlendSrc, kDefaultBlendDst);
        TS_GL(glBlendFunc(kDefaultBlendSrc, kDefaultBlendDst));
        record->setBlendFunc(kDefaultBlendSrc, kDefaultBlendDst);
    }
    // Has to follow the factor step: setting (GL_ONE, GL_ZERO) makes the cache switch blending
    // off, the hook records that, and this step then turns it on again unless the override claims
    // RS_BLEND.
    if (pending(RS_BLEND)) {
        TS_GL(glEnable(GL_BLEND));
        record->setBlend(true);
    }
    if (pending(RS_CULL_FACE)) {
        TS_GL(glDisable(GL_CULL_FACE));
        record->setCullFace(false);
    }
    if (pending(RS_CULL_FACE_SIDE)) {
        TS_GL(glCullFace(GL_BACK));
        record->setCullFaceSide(GL_BACK);
    }
    if (pending(RS_FRONT_FACE)) {
        TS_GL(glFrontFace(GL_CCW));
        record->setFrontFace(GL_CCW);
    }
    if (pending(RS_DEPTH_TEST)) {
        TS_GL(glEnable(GL_DEPTH_TEST));
        record->setDepthTest(true);
    }
    if (pending(RS_DEPTH_WRITE)) {
        TS_GL(glDepthMask(GL_FALSE));
        record->setDepthWrite(false);
    }
    if (pending(RS_DEPTH_FUNC)) {
        TS_GL(glDepthFunc(GL_LESS));
        record->setDepthFunction(GL_LESS);
    }
}

void RenderState::StateBlock::setState(const std::string& key, const std::string& value) {
    if (key == "blend") {
        setBlend(value == "true");
    } else if (key == "blendSrc") {
        setBlendSrc(lookupEnum(kBlendFactors, value, GL_ONE));
    } else if (key == "blendDst") {
        setBlendFunc(_blendSrc, lookupEnum(kBlendFactors, value, GL_ONE));
    } else if (key == "cullFace") {
        setCullFace(value == "true");
    } else if (key == "cullFaceSide") {
        setCullFaceSide(lookupEnum(kCullFaceSides, value, GL_BACK));
    } else if (key == "frontFace") {
        setFrontFace(lookupEnum(kFrontFaces, value, GL_CCW));
    } else if (key == "depthTest") {
        setDepthTest(value == "true");
    } else if (key == "depthWrite") {
        setDepthWrite(value == "true");
    } else if (key == "depthFunc") {
        setDepthFunction(lookupEnum(kDepthFunctions, value, GL_LESS));
    }
}

namespace {
// restore() relies on the clearing: once a setting of the record is back at its default the bit is
// gone, and the next call can leave early.
inline void setBit(int64_t* bits, int64_t bit, bool on) {
    if (on) {
        *bits |= bit;
    } else {
        *bits &= ~bit;
    }
}
} // namespace

// Blending on is the default, so the bit marks off; setDepthTest inverts in the same way.
void RenderState::StateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    setBit(&_bits, RS_BLEND, !enabled);
}

void RenderState::StateBlock::setBlendSrc(GLenum src) { setBlendFunc(src, _blendDst); }

void RenderState::StateBlock::setBlendFunc(GLenum src, GLenum dst) {
    _blendSrc = src;
    _blendDst = dst;
    // One bit covers both factors: (GL_ONE, GL_ONE) marks the pair as changed although its source
    // is the default.
    setBit(&_bits, RS_BLEND_FUNC, !(src == kDefaultBlendSrc && dst == kDefaultBlendDst));
}

void RenderState::StateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    setBit(&_bits, RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(GLenum side) {
    _cullFaceSide = side;
    setBit(&_bits, RS_CULL_FACE_SIDE, side != GL_BACK);
}

void RenderState::StateBlock::setFrontFace(GLenum face) {
    _frontFace = face;
    setBit(&_bits, RS_FRONT_FACE, face != GL_CCW);
}

void RenderState::StateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    setBit(&_bits, RS_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    setBit(&_bits, RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(GLenum func) {
    _depthFunction = func;
    setBit(&_bits, RS_DEPTH_FUNC, func != GL_LESS);
}

// Values and bits travel together, as a copy with only one of them would break the rule that a bit
// marks a non-default value. A field added to the block has to be added here too. Null and self do
// nothing.
void RenderState::StateBlock::cloneInto(StateBlock* other) const {
    if (other == nullptr || other == this) return;
    other->_cullFaceEnabled = _cullFaceEnabled;
    other->_depthTestEnabled = _depthTestEnabled;
    other->_depthWriteEnabled = _depthWriteEnabled;
    other->_depthFunction = _depthFunction;
    other->_blendEnabled = _blendEnabled;
    other->_blendSrc = _blendSrc;
    other->_blendDst = _blendDst;
    other->_cullFaceSide = _cullFaceSide;
    other->_frontFace = _frontFace;
    other->_stencilTestEnabled = _stencilTestEnabled;
    other->_stencilWrite = _stencilWrite;
    other->_stencilFunction = _stencilFunction;
    other->_stencilFunctionRef = _stencilFunctionRef;
    other->_stencilFunctionMask = _stencilFunctionMask;
    other->_stencilOpSfail = _stencilOpSfail;
    other->_stencilOpDpfail = _stencilOpDpfail;
    other->_stencilOpDppass = _stencilOpDppass;
    other->_bits = _bits;
}

// ---------------------------------------------------------------------------
// RenderState

void RenderState::initialize() {
    if (s_defaultState != nullptr) return;
    s_defaultState = new (std::nothrow) StateBlock();
    GL::StateCacheHooks hooks = GL::getStateCacheHooks();
    hooks.recordBlend = &recordBlendInDefaultState;
    GL::setStateCacheHooks(hooks);
}

void RenderState::finalize() {
    GL::StateCacheHooks hooks = GL::getStateCacheHooks();
    // Removes the hook only when it is still this one, leaving a hook installed by other code in
    // place.
    if (hooks.recordBlend == &recordBlendInDefaultState) {
        hooks.recordBlend = nullptr;
        GL::setStateCacheHooks(hooks);
    }
    TS_SAFE_RELEASE_NULL(s_defaultState);
}

RenderState::RenderState()
    : _hash(0), _hashDirty(true), _state(new (std::nothrow) StateBlock()), _parent(nullptr), _texture(nullptr) {}

RenderState::~RenderState() {
    TS_SAFE_RELEASE(_state);
    TS_SAFE_RELEASE(_texture);
}

void RenderState::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
}

void RenderState::setStateBlock(StateBlock* state) {
    // There is no test for the same block, so retaining first is what keeps it alive: with one
    // reference the count goes 1, 2, 1, whereas releasing first would delete it.
    TS_SAFE_RETAIN(state);
    TS_SAFE_RELEASE(_state);
    _state = state;
}

// Parents link upward only, so walking down means asking again from the bottom. For pass,
// technique, material, calls on the pass with null, material and technique return material,
// technique and pass; with the pass itself the result is null. The argument has to be on this
// chain, or the top is returned.
RenderState* RenderState::getTopmost(RenderState* below) {
    if (this == below) return nullptr;
    RenderState* rs = this;
    while (rs->_parent != nullptr && rs->_parent != below) rs = rs->_parent;
    return rs;
}

void RenderState::bind(Pass* /*pass*/) {
    if (_texture != nullptr) GL::bindTexture2D(_texture->getName());

    // The masks of the whole chain are merged before anything is reset, so a setting changed by a
    // parent alone is not put to default and then set again.
    int64_t overrideBits = 0;
    for (RenderState* rs = this; rs != nullptr; rs = rs->_parent) {
        if (rs->_state != nullptr) overrideBits |= rs->_state->_bits;
    }
    StateBlock::restore(overrideBits);

    // Top of the chain first, so the nearest block has the last word.
    RenderState* rs = nullptr;
    do {
        rs = getTopmost(rs);
        if (rs->_state != nullptr) rs->_state->bindNoRestore();
    } while (rs != this);
}

void RenderState::cloneInto(RenderState* other) const {
    if (other == nullptr || other == this) return;
    if (_state != nullptr) {
        // The target gets a copy of the values in its own block, so later changes to one state do
        // not show in the other.
        if (other->_state == nullptr) other->_state = new (std::nothrow) StateBlock();
        _state->cloneInto(other->_state);
    }
    other->_name = _name;
    other->setTexture(_texture);
    other->_parent = _parent;
}

} // namespace tessera
