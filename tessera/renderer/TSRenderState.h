#pragma once
// Fixed-function GL state (blending, face culling, depth) carried by materials,
// techniques and passes, and the process-wide record of what GL holds now.

#include <cstdint>
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class Texture2D;
class Pass;

// One link of the chain pass -> technique -> material. Binding a pass puts GL into
// exactly the state its chain asks for: every setting some block of the chain changes
// is applied from the top down, every other setting is put back to its default.
class RenderState : public Ref {
public:
    class StateBlock : public Ref {
    public:
        // A bit is set exactly when the block's value for that setting differs from
        // its default. Bits 0x80..0x400 are kept free for stencil settings.
        enum StateBits : int64_t {
            RS_BLEND = 0x1,           // blending off
            RS_BLEND_FUNC = 0x2,      // factors other than (GL_ONE, GL_ZERO)
            RS_CULL_FACE = 0x4,       // culling on
            RS_DEPTH_TEST = 0x8,      // depth test off
            RS_DEPTH_WRITE = 0x10,    // depth writing on
            RS_DEPTH_FUNC = 0x20,     // function other than GL_LESS
            RS_CULL_FACE_SIDE = 0x40, // side other than GL_BACK
            RS_FRONT_FACE = 0x800,    // front face other than GL_CCW
            RS_ALL_ONES = 0x7FFFFFFFFFFFFFFF,
        };

        // A new autoreleased block holding the defaults.
        static StateBlock* create();

        // The one block recording GL's current blend, cull and depth settings; null
        // outside RenderState::initialize .. finalize. Code that changes these
        // settings with direct GL calls records the change here through the setters.
        static StateBlock* getDefaultStateBlock();

        // Puts back to default every setting the default block marks as changed and
        // `overrideBits` does not name, with one GL call each.
        static void restore(int64_t overrideBits);

        ~StateBlock() override;

        // restore() with this block's bits, then applies this block's own settings.
        void bind();

        // Sets one setting from a material file's renderState key and value text.
        // Unknown keys are ignored; unknown value words fall back to the default.
        void setState(const std::string& key, const std::string& value);

        void setBlend(bool enabled);
        void setBlendSrc(GLenum src);
        void setBlendFunc(GLenum src, GLenum dst);
        void setBlendFunc(const BlendFunc& blendFunc) { setBlendFunc(blendFunc.src, blendFunc.dst); }
        void setCullFace(bool enabled);
        void setCullFaceSide(GLenum side);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum func);

        bool isBlendEnabled() const { return _blendEnabled; }
        GLenum getBlendSrc() const { return _blendSrc; }
        GLenum getBlendDst() const { return _blendDst; }
        bool isCullFaceEnabled() const { return _cullFaceEnabled; }
        GLenum getCullFaceSide() const { return _cullFaceSide; }
        GLenum getFrontFace() const { return _frontFace; }
        bool isDepthTestEnabled() const { return _depthTestEnabled; }
        bool isDepthWriteEnabled() const { return _depthWriteEnabled; }
        GLenum getDepthFunction() const { return _depthFunction; }
        int64_t getBits() const { return _bits; }

        // A block is always treated as changed, and every block hashes alike: batching
        // keys therefore never depend on block contents.
        bool isDirty() const { return true; }
        uint32_t getHash() const { return 0x12345678; }

        // Copies every field, the bits included.
        void cloneInto(StateBlock* other) const;

    protected:
        friend class RenderState;

        StateBlock();

        // Applies this block's settings that differ from the default block, without
        // restoring anything.
        void bindNoRestore();
        void setFrontFace(GLenum face);

        bool _cullFaceEnabled;
        bool _depthTestEnabled;
        bool _depthWriteEnabled;
        GLenum _depthFunction;
        bool _blendEnabled;
        GLenum _blendSrc;
        GLenum _blendDst;
        GLenum _cullFaceSide;
        GLenum _frontFace;
        // Carried and copied with the block; nothing sets or applies them yet.
        bool _stencilTestEnabled;
        uint32_t _stencilWrite;
        GLenum _stencilFunction;
        int32_t _stencilFunctionRef;
        uint32_t _stencilFunctionMask;
        GLenum _stencilOpSfail;
        GLenum _stencilOpDpfail;
        GLenum _stencilOpDppass;
        int64_t _bits;
    };

    // Creates the default state block; nothing when it exists. The director calls it
    // at start-up and after a restart. Also routes the GL state cache's blend changes
    // into the default block.
    static void initialize();
    // Releases the default state block and unhooks the GL state cache.
    static void finalize();

    ~RenderState() override;

    // Retains the texture; bound on unit 0 when this render state is bound.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }

    StateBlock* getStateBlock() const { return _state; }
    void setStateBlock(StateBlock* state);

    std::string getName() const { return _name; }

    // Not retained: the parent owns this object.
    void setParent(RenderState* parent) { _parent = parent; }
    RenderState* getParent() const { return _parent; }

    // Walking up from this object, the last render state before `below` (or before
    // the end of the chain); null when `below` is this object.
    RenderState* getTopmost(RenderState* below);

    // Applies this chain: its own texture on unit 0, then every setting of the chain's
    // blocks from the top down, everything else at its default.
    void bind(Pass* pass);

    // Copies the block's values, the name, the texture (retained) and the parent.
    void cloneInto(RenderState* other) const;

protected:
    RenderState();

    uint32_t _hash;
    bool _hashDirty;
    StateBlock* _state;     // retained, never null
    RenderState* _parent;   // not retained
    std::string _name;
    Texture2D* _texture;    // retained
};

} // namespace tessera
