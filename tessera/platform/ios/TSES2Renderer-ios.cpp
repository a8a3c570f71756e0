/*
 * Builds the GL objects a view renders into and keeps their size matched to its host surface.
 * Creation makes the surface's context current and generates a frame buffer and colour render
 * buffer without storage, so resizeFromLayer has to run before they can be drawn into. A surface
 * with its own frame buffer takes a shorter path: no names are generated, and a resize records the
 * size and binds frame buffer 0. The resize does not make the context current itself, so its
 * caller must have done so.
 */
#include "tessera/platform/ios/TSES2Renderer-ios.h"

#include <algorithm>
#include <cstdio>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostWindow.h"

namespace tessera {

namespace {
void logPendingGLError(const char* where, int line) {
    // glGetError clears the flag it returns, and that flag may stem from an earlier GL call than
    // the ones just above the caller. The result is only logged and does not change what the
    // caller returns.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %d\n", error, where, line);
}
} // namespace

TSES2Renderer* TSES2Renderer::create(host::HostSurface* layer, GLuint depthFormat, GLuint pixelFormat,
                                     bool multiSampling, unsigned int requestedSamples) {
    auto* renderer = new TSES2Renderer();
    // A failed init can leave a retained surface and some GL names behind; the destructor tests
    // each member, so deleting the half-built object cleans up exactly what was made.
    if (!renderer->init(layer, depthFormat, pixelFormat, multiSampling, requestedSamples)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

bool TSES2Renderer::init(host::HostSurface* layer, GLuint depthFormat, GLuint pixelFormat, bool multiSampling,
                         unsigned int requestedSamples) {
    if (layer == nullptr || !layer->makeCurrent()) return false;
    _context = layer;
    _context->retain();
    _depthFormat = depthFormat;
    _pixelFormat = pixelFormat;
    // ES 2 on the host has no multisample render buffers; the view draws single-sampled.
    _multiSampling = false;
    (void)multiSampling;
    (void)requestedSamples;

    if (!_context->hasOwnFramebuffer()) {
        glGenFramebuffers(1, &_defaultFramebuffer);
        TSASSERT(_defaultFramebuffer, "Can't create default frame buffer");
        glGenRenderbuffers(1, &_colorRenderbuffer);
        TSASSERT(_colorRenderbuffer, "Can't create default render buffer");
        if (_defaultFramebuffer == 0 || _colorRenderbuffer == 0) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
        // The attachment is by name and lasts, so resizeFromLayer can give this render buffer new
        // storage without attaching it again.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRenderbuffer);
    }
    logPendingGLError(__func__, __LINE__);
    return true;
}

TSES2Renderer::~TSES2Renderer() {
    // GL names belong to a context, so it must be current before the deletes and may be released
    // only after them.
    if (_context) _context->makeCurrent();
    if (_defaultFramebuffer) glDeleteFramebuffers(1, &_defaultFramebuffer);
    if (_colorRenderbuffer) glDeleteRenderbuffers(1, &_colorRenderbuffer);
    if (_depthBuffer) glDeleteRenderbuffers(1, &_depthBuffer);
    if (_msaaColorbuffer) glDeleteRenderbuffers(1, &_msaaColorbuffer);
    if (_msaaFramebuffer) glDeleteFramebuffers(1, &_msaaFramebuffer);
    TS_SAFE_RELEASE(_context);
}

bool TSES2Renderer::resizeFromLayer(host::HostSurface* layer) {
    _backingWidth = layer->getWidth();
    _backingHeight = layer->getHeight();
    if (_context->hasOwnFramebuffer()) {
        // The window's frame buffer (name 0) already has the size and formats asked for.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        logPendingGLError(__func__, __LINE__);
        return true;
    }

    // The host's stand-in for storage from the layer: a render buffer of the layer's size.
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _pixelFormat, _backingWidth, _backingHeight);
    logPendingGLError(__func__, __LINE__);

    // A depth format of 0 means no depth buffer. Otherwise the name is generated on the first
    // resize and reused later, with only its storage replaced.
    if (_depthFormat) {
        if (!_depthBuffer) {
            glGenRenderbuffers(1, &_depthBuffer);
            TSASSERT(_depthBuffer, "Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // The packed format holds depth and stencil in one render buffer, so the same name goes to
        // both attachment points.
        if (_depthFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
        // Leaves the colour buffer bound, as on the path without depth.
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }
    logPendingGLError(__func__, __LINE__);
    // Checked only now because completeness depends on the storage set above; a width or height of
    // 0, for example, makes the frame buffer incomplete and the resize fail.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Failed to make complete framebuffer object 0x%X", status);
        return false;
    }
    return true;
}

std::string TSES2Renderer::description() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<TSES2Renderer = %08X | size = %ix%i>",
                  unsigned(reinterpret_cast<uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}

} // namespace tessera
