#pragma once
// GL frame buffer objects with their clear values and render targets, and the
// viewport rectangle cameras draw into.

#include <cstdint>
#include <set>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class GLView;
class Texture2D;

namespace experimental {

// A viewport in fractions of the frame buffer (0..1 each).
class Viewport {
public:
    Viewport() : _left(0.0f), _bottom(0.0f), _width(1.0f), _height(1.0f) {}
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height) {}

    float _left;
    float _bottom;
    float _width;
    float _height;
};

// What a frame buffer attaches: a texture or a renderbuffer of a fixed pixel size.
class RenderTargetBase : public Ref {
public:
    enum class Type {
        RenderBuffer = 0,
        Texture2D = 1,
    };

    ~RenderTargetBase() override;

    Type getType() const { return _type; }
    // The texture of a texture target, null otherwise.
    virtual tessera::Texture2D* getTexture() const { return nullptr; }
    // The renderbuffer name of a renderbuffer target, 0 otherwise.
    virtual GLuint getBuffer() const { return 0; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

protected:
    RenderTargetBase();
    bool init(unsigned int width, unsigned int height);

    Type _type;
    unsigned int _width;   // pixels
    unsigned int _height;  // pixels
};

// A colour target whose pixels land in an RGBA8888 texture, so they can be drawn later.
class RenderTarget : public RenderTargetBase {
public:
    // Null when the texture cannot be made.
    static RenderTarget* create(unsigned int width, unsigned int height);

    ~RenderTarget() override;

    tessera::Texture2D* getTexture() const override { return _texture; }

protected:
    RenderTarget();
    bool init(unsigned int width, unsigned int height);

    tessera::Texture2D* _texture;  // retained
};

// A colour target in a renderbuffer (RGBA8 when the context offers it, else RGBA4).
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height);

    ~RenderTargetRenderBuffer() override;

    GLuint getBuffer() const override { return _colorBuffer; }

protected:
    RenderTargetRenderBuffer();
    bool init(unsigned int width, unsigned int height);

    GLuint _colorBuffer;  // owned
};

// A packed 24-bit depth and 8-bit stencil renderbuffer, attached to both the depth
// and the stencil attachment points.
class RenderTargetDepthStencil : public RenderTargetBase {
public:
    // Null when the context has no packed depth-stencil format.
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);

    ~RenderTargetDepthStencil() override;

    GLuint getBuffer() const override { return _depthStencilBuffer; }

protected:
    RenderTargetDepthStencil();
    bool init(unsigned int width, unsigned int height);

    GLuint _depthStencilBuffer;  // owned
};

// One GL frame buffer object and the values it is cleared with. The default frame
// buffer wraps the one the GL view renders into; the director clears every live
// frame buffer at the start of each frame. GL thread only.
class FrameBuffer : public Ref {
public:
    // An offscreen frame buffer of the given pixel size with a new GL frame buffer
    // object and no targets yet; `fid` is the identifier cameras order by.
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);

    // The default frame buffer, made on first call from the frame buffer bound now.
    // Null without a view. The result is autoreleased: the caller keeps it alive.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);
    // Binds the default frame buffer; nothing when there is none.
    static void applyDefaultFBO();
    // clearFBO on every live frame buffer, in address order.
    static void clearAllFBOs();

    ~FrameBuffer() override;

    // Binds this frame buffer, attaching its targets first when they changed.
    void applyFBO();
    // Clears colour, depth and stencil with the stored values, then binds the default.
    void clearFBO();

    void setClearColor(const Color4F& color) { _clearColor = color; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    void setClearStencil(int8_t stencil) { _clearStencil = stencil; }
    const Color4F& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    int8_t getClearStencil() const { return _clearStencil; }

    // Ignored on the default frame buffer: the view owns what it renders into.
    void attachRenderTarget(RenderTargetBase* renderTarget);
    RenderTargetBase* getRenderTarget() const { return _rt; }
    void attachDepthStencilTarget(RenderTargetDepthStencil* depthStencilTarget);
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _rtDepthStencil; }

    bool isDefaultFBO() const { return _isDefault; }
    GLuint getFBO() const { return _fbo; }
    uint8_t getFID() const { return _fid; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

    // Every live frame buffer, ordered by address.
    static const std::set<FrameBuffer*>& getAllFrameBuffers();

protected:
    FrameBuffer();
    bool init(uint8_t fid, unsigned int width, unsigned int height);

    GLuint _fbo;
    bool _fboBindingDirty;
    uint8_t _fid;
    Color4F _clearColor;
    float _clearDepth;
    int8_t _clearStencil;
    unsigned int _width;   // pixels
    unsigned int _height;  // pixels
    RenderTargetBase* _rt;                      // retained
    RenderTargetDepthStencil* _rtDepthStencil;  // retained
    bool _isDefault;

    static FrameBuffer* _defaultFBO;
    static std::set<FrameBuffer*> _frameBuffers;
};

} // namespace experimental
} // namespace tessera
