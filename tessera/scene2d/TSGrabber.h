#pragma once
// A frame buffer object that redirects drawing into a grid's texture.

#include "tessera/core/TSRef.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class Texture2D;

class Grabber : public Ref {
public:
    // Generates the frame buffer; the GL context must be current.
    Grabber();
    ~Grabber() override;

    // Attaches the texture as the colour buffer; the bound frame buffer is kept.
    void attachTexture(Texture2D* texture);
    // Binds the frame buffer and clears it to transparent black (colour and depth).
    void beginCapture(Texture2D* texture);
    // Rebinds the frame buffer and the clear colour that were current before.
    void endCapture(Texture2D* texture);

    GLuint getFrameBuffer() const { return _FBO; }

protected:
    GLuint _FBO = 0;
    GLint _oldFBO = 0;
    GLfloat _oldClearColor[4] = {0, 0, 0, 0};
};

} // namespace tessera
