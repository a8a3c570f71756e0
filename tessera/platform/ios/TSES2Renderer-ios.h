#pragma once
// The GL ES 2 context of a view with its frame and render buffers: a default frame
// buffer with a colour render buffer (and optionally depth and multisample buffers),
// sized from the layer on every resize.

#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

namespace host {
class HostSurface;
}

// Depth-and-stencil format of GL_OES_packed_depth_stencil.
#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif
#ifndef GL_RGBA8_OES
#define GL_RGBA8_OES 0x8058
#endif

class TSES2Renderer {
public:
    // Null when the context or a buffer cannot be made (the layer is then untouched).
    // `layer` is retained.
    static TSES2Renderer* create(host::HostSurface* layer, GLuint depthFormat, GLuint pixelFormat,
                                 bool multiSampling, unsigned int requestedSamples);
    ~TSES2Renderer();

    // (Re)allocates the buffers for the layer's current size. False when the frame
    // buffer is not complete.
    bool resizeFromLayer(host::HostSurface* layer);

    Size backingSize() const { return Size(float(_backingWidth), float(_backingHeight)); }
    host::HostSurface* context() const { return _context; }
    GLuint defaultFramebuffer() const { return _defaultFramebuffer; }
    GLuint colorRenderbuffer() const { return _colorRenderbuffer; }
    GLuint msaaFramebuffer() const { return _msaaFramebuffer; }
    GLuint msaaColorbuffer() const { return _msaaColorbuffer; }
    GLuint depthBuffer() const { return _depthBuffer; }
    GLuint depthFormat() const { return _depthFormat; }
    GLuint pixelFormat() const { return _pixelFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    // "<TSES2Renderer = %08X | size = %ix%i>"
    std::string description() const;

private:
    TSES2Renderer() = default;
    bool init(host::HostSurface* layer, GLuint depthFormat, GLuint pixelFormat, bool multiSampling,
              unsigned int requestedSamples);

    int _backingWidth = 0;  // pixels
    int _backingHeight = 0;
    bool _multiSampling = false;
    GLuint _depthFormat = 0;
    GLuint _pixelFormat = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _depthBuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;
    host::HostSurface* _context = nullptr;  // retained
};

} // namespace tessera
