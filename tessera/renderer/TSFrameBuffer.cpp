/*
 * Manages GL frame buffer objects and the renderbuffers attached to them. A target allocates its
 * GL storage in init, and its static create hands back an autoreleased object or null. Attaching a
 * target to a FrameBuffer only retains it and marks the binding dirty; the GL attachment itself is
 * made by the next applyFBO. Each FrameBuffer enters a shared static set on construction and
 * leaves it on destruction, which is how clearAllFBOs finds them. The default frame buffer wraps a
 * name that was already bound, so it takes no targets and its GL object is not deleted here.
 */
#include "tessera/renderer/TSFrameBuffer.h"

#include <new>
#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {
namespace experimental {

namespace {

#ifndef GL_DEPTH24_STENCIL8_OES
// Supplies the token where the GL headers lack it. Whether the context accepts the format is
// decided at run time through hasExtension.
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif
#ifndef GL_RGBA8_OES
#define GL_RGBA8_OES 0x8058
#endif

// Matches whole space-separated names only. Looking for GL_OES_rgb8 in a list holding
// GL_OES_rgb8_rgba8 finds the text, sees an underscore after it instead of a space or the end, and
// searches on. Answers false when GL gives no extension string.
bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr) return false;
    const std::string all(extensions);
    const std::string wanted(name);
    size_t pos = 0;
    while ((pos = all.find(wanted, pos)) != std::string::npos) {
        const size_t end = pos + wanted.size();
        if ((pos == 0 || all[pos - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
        pos = end;
    }
    return false;
}

// A renderbuffer of the given storage; 0 when GL refuses it. Leaves no renderbuffer bound.
GLuint makeRenderbuffer(GLenum format, unsigned int width, unsigned int height) {
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    // Errors left by earlier calls are drained, so the check after the allocation reports on
    // glRenderbufferStorage alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    const GLenum error = glGetError();
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (error != GL_NO_ERROR) {
        log("FrameBuffer: renderbuffer %ux%u of format 0x%04X failed with 0x%04X", width, height, format, error);
        // The name exists even though its storage was refused, so it is deleted here. The caller
        // then stores 0, and its destructor has nothing to free.
        glDeleteRenderbuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------
// Render targets

RenderTargetBase::RenderTargetBase() : _type(Type::RenderBuffer), _width(0), _height(0) {}

RenderTargetBase::~RenderTargetBase() {}

// The derived inits call this first, so a zero width or height is refused before any GL object is
// made.
bool RenderTargetBase::init(unsigned int width, unsigned int height) {
    if (width == 0 || height == 0) {
        log("FrameBuffer: render target of size %ux%u", width, height);
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

RenderTarget::RenderTarget() : _texture(nullptr) { _type = Type::Texture2D; }

RenderTarget::~RenderTarget() { TS_SAFE_RELEASE(_texture); }

RenderTarget* RenderTarget::create(unsigned int width, unsigned int height) {
    RenderTarget* target = new (std::nothrow) RenderTarget();
    if (target != nullptr && target->init(width, height)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

bool RenderTarget::init(unsigned int width, unsigned int height) {
    if (!RenderTargetBase::init(width, height)) return false;
    // The texture comes with the texture module; until then no texture target.
    log("FrameBuffer: texture render targets are not available yet");
    return false;
}

RenderTargetRenderBuffer::RenderTargetRenderBuffer() : _colorBuffer(0) { _type = Type::RenderBuffer; }

// Deletes a GL object, so the context must be current when the last reference goes away.
RenderTargetRenderBuffer::~RenderTargetRenderBuffer() {
    if (_colorBuffer != 0) glDeleteRenderbuffers(1, &_colorBuffer);
}

// Autorelease is applied only once init has succeeded. Until then this function is the sole owner
// and deletes a failed target directly; the delete does nothing when the nothrow allocation gave
// null.
RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height) {
    RenderTargetRenderBuffer* target = new (std::nothrow) RenderTargetRenderBuffer();
    if (target != nullptr && target->init(width, height)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

bool RenderTargetRenderBuffer::init(unsigned int width, unsigned int height) {
    if (!RenderTargetBase::init(width, height)) return false;
    // RGBA8 renderbuffers are an extension in OpenGL ES 2.0 while RGBA4 is core, so the fallback
    // gives up colour precision for a format the context has to know.
    const GLenum format = hasExtension("GL_OES_rgb8_rgba8") ? GLenum(GL_RGBA8_OES) : GLenum(GL_RGBA4);
    _colorBuffer = makeRenderbuffer(format, width, height);
    return _colorBuffer != 0;
}

RenderTargetDepthStencil::RenderTargetDepthStencil() : _depthStencilBuffer(0) { _type = Type::RenderBuffer; }

RenderTargetDepthStencil::~RenderTargetDepthStencil() {
    if (_depthStencilBuffer != 0) glDeleteRenderbuffers(1, &_depthStencilBuffer);
}

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height) {
    RenderTargetDepthStencil* target = new (std::nothrow) RenderTargetDepthStencil();
    if (target != nullptr && target->init(width, height)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

bool RenderTargetDepthStencil::init(unsigned int width, unsigned int height) {
    if (!RenderTargetBase::init(width, height)) return false;
    // One buffer serves both attachment points, so it must be the packed format.
    if (!hasExtension("GL_OES_packed_depth_stencil")) {
        log("FrameBuffer: no packed depth-stencil format in this context");
        return false;
    }
    _depthStencilBuffer = makeRenderbuffer(GL_DEPTH24_STENCIL8_OES, width, height);
    return _depthStencilBuffer != 0;
}

// ---------------------------------------------------------------------------
// FrameBuffer

FrameBuffer* FrameBuffer::_defaultFBO = nullptr;
// Holds plain pointers and retains nothing: being listed does not keep a frame buffer alive, so
// the destructor must remove it.
std::set<FrameBuffer*> FrameBuffer::_frameBuffers;

FrameBuffer::FrameBuffer()
    : _fbo(0),
      _fboBindingDirty(true),
      _fid(0),
      _clearColor(0.0f, 0.0f, 0.0f, 1.0f),
      _clearDepth(1.0f),
      _clearStencil(0),
      _width(0),
      _height(0),
      _rt(nullptr),
      _rtDepthStencil(nullptr),
      _isDefault(false) {
    // Registration comes before init, so an object whose init fails is listed for a moment; the
    // delete in create takes it out again.
    _frameBuffers.insert(this);
}

FrameBuffer::~FrameBuffer() {
    TS_SAFE_RELEASE_NULL(_rt);
    TS_SAFE_RELEASE_NULL(_rtDepthStencil);
    // The default frame buffer's object belongs to the view, which still draws into it.
    if (!_isDefault && _fbo != 0) glDeleteFramebuffers(1, &_fbo);
    _fbo = 0;
    _frameBuffers.erase(this);
    // Without this the next getOrCreateDefaultFBO would return a dangling pointer. Once cleared,
    // that call wraps whatever frame buffer is bound at the time.
    if (_defaultFBO == this) _defaultFBO = nullptr;
}

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height) {
    FrameBuffer* fb = new (std::nothrow) FrameBuffer();
    if (fb != nullptr && fb->init(fid, width, height)) {
        fb->autorelease();
        return fb;
    }
    delete fb;
    return nullptr;
}

// Only generates the object name and records the size. Pixel storage comes from the targets
// attached later, and their sizes are not compared with this one.
bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height) {
    _fid = fid;
    _width = width;
    _height = height;
    glGenFramebuffers(1, &_fbo);
    if (_fbo == 0) {
        log("FrameBuffer: glGenFramebuffers gave no name");
        return false;
    }
    return true;
}

// The view's own frame buffer must be bound at the first call, since the name is read from the
// current GL binding. Later calls return the same wrapper and ignore the view argument. The static
// pointer holds no reference of its own.
FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view) {
    if (_defaultFBO != nullptr) return _defaultFBO;
    if (view == nullptr) return nullptr;
    FrameBuffer* fb = new (std::nothrow) FrameBuffer();
    if (fb == nullptr) return nullptr;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    fb->_fbo = static_cast<GLuint>(bound);
    fb->_isDefault = true;
    fb->autorelease();
    _defaultFBO = fb;
    return fb;
}

void FrameBuffer::applyDefaultFBO() {
    if (_defaultFBO != nullptr) _defaultFBO->applyFBO();
}

void FrameBuffer::clearAllFBOs() {
    // A copy: nothing here should change the set, but a clear must not skip anyone if it does.
    const std::vector<FrameBuffer*> all(_frameBuffers.begin(), _frameBuffers.end());
    for (FrameBuffer* fb : all) fb->clearFBO();
}

const std::set<FrameBuffer*>& FrameBuffer::getAllFrameBuffers() { return _frameBuffers; }

void FrameBuffer::applyFBO() {
    // Binding comes first because the attachment calls below act on the bound frame buffer. GL
    // keeps attachments with the frame buffer object, so they are redone only after an attach call
    // has set the dirty flag.
    TS_GL(glBindFramebuffer(GL_FRAMEBUFFER, _fbo));
    if (_fboBindingDirty && !_isDefault) {
        if (_rt != nullptr) {
            if (_rt->getType() == RenderTargetBase::Type::Texture2D) {
                tessera::Texture2D* texture = _rt->getTexture();
                const GLuint name = texture != nullptr ? texture->getName() : 0;
                TS_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0));
            } else {
                TS_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                _rt->getBuffer()));
            }
        } else {
            // Name 0 detaches, so a colour target removed by attaching null does not linger in the
            // GL object.
            TS_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
        }
        // No depth-stencil target gives name 0, which empties both attachment points below.
        const GLuint depthStencil = _rtDepthStencil != nullptr ? _rtDepthStencil->getBuffer() : 0;
        TS_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil));
        TS_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil));
        _fboBindingDirty = false;
    }
    // Incomplete frame buffers are not acted on here; the draws simply do nothing.
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void FrameBuffer::clearFBO() {
    applyFBO();
    // The clear values are context state and not part of a frame buffer, so they are set again
    // before each clear.
    TS_GL(glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    TS_GL(glClearDepthf(_clearDepth));
    TS_GL(glClearStencil(_clearStencil));
    TS_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // When there is no default frame buffer this does nothing, and the one just cleared stays
    // bound.
    applyDefaultFBO();
}

// Null is accepted and detaches the colour target at the next applyFBO. Passing the current target
// again changes nothing and leaves the binding clean.
void FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget) {
    if (_isDefault) {
        log("FrameBuffer: the default frame buffer takes no render target");
        return;
    }
    if (renderTarget == _rt) return;
    TS_SAFE_RETAIN(renderTarget);
    TS_SAFE_RELEASE(_rt);
    _rt = renderTarget;
    _fboBindingDirty = true;
}

// Follows the same steps as attachRenderTarget: the new target is retained, the old one released,
// and GL is not touched until applyFBO sees the dirty flag.
void FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* depthStencilTarget) {
    if (_isDefault) {
        log("FrameBuffer: the default frame buffer takes no depth-stencil target");
        return;
    }
    if (depthStencilTarget == _rtDepthStencil) return;
    TS_SAFE_RETAIN(depthStencilTarget);
    TS_SAFE_RELEASE(_rtDepthStencil);
    _rtDepthStencil = depthStencilTarget;
    _fboBindingDirty = true;
}

} // namespace experimental
} // namespace tessera
