/*
 * Redirects drawing into a texture through a frame buffer it owns. Each beginCapture must be
 * paired with an endCapture before the next, because the previous binding and clear colour sit in
 * single members that a nested begin would overwrite.
 */
#include "tessera/scene2d/TSGrabber.h"

#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

Grabber::Grabber() { glGenFramebuffers(1, &_FBO); }

Grabber::~Grabber() {
    if (_FBO != 0) glDeleteFramebuffers(1, &_FBO);
}

void Grabber::attachTexture(Texture2D* texture) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // A null texture gives name 0, which detaches the colour buffer.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           texture != nullptr ? texture->getName() : 0, 0);
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_oldFBO));
}

void Grabber::beginCapture(Texture2D*) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::endCapture(Texture2D*) {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_oldFBO));
    glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

} // namespace tessera
