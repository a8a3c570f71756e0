/*
 * Redirects drawing into a texture through a framebuffer object and shows that texture with a
 * sprite. Nothing between begin and end is drawn at once: begin opens a command group and queues
 * onBegin, later drawing lands in that group, and end queues onEnd and closes it. When the
 * renderer runs the group, onBegin switches framebuffer, viewport and matrices, and onEnd puts
 * them back, so each begin needs its end. The commands are members and the values they use are
 * read when they run. newImage reads the pixels back at once, while saveToFile queues that work.
 */
#include "tessera/scene2d/TSRenderTexture.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSSprite.h"

#ifndef GL_DEPTH24_STENCIL8_OES
// Supplied for GL headers that lack the name. initWithWidthAndHeight compares the requested format
// with it to decide whether to attach a stencil buffer too.
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace tessera {

namespace {

// When true, initWithWidthAndHeight makes a second texture of the same size, which onBegin and
// newImage attach for a moment.
bool hasQcomExtension() { return Configuration::getInstance()->checkForGLExtension("GL_QCOM"); }

// A name that stays inside the writable directory: relative, no ".." component.
bool isSafeRelativeName(const std::string& fileName) {
    if (fileName.empty() || fileName[0] == '/' || fileName[0] == '\\') return false;
    // A name such as C:x.png has no leading slash and would pass the test above.
    if (fileName.size() >= 2 && fileName[1] == ':') return false;  // a drive letter
    size_t start = 0;
    // Walks the components between slashes of either kind. In shots/../x.png the second one is
    // exactly ".." and the name is refused; a..b.png is a single component and passes. When no
    // separator is left, end becomes the length, so start moves past it and the loop ends.
    while (start <= fileName.size()) {
        size_t end = fileName.find_first_of("/\\", start);
        if (end == std::string::npos) end = fileName.size();
        if (fileName.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    // A trailing slash would name a directory and not a file. The string is known not to be empty
    // here, as back() requires.
    const char last = fileName.back();
    return last != '/' && last != '\\';
}

// The caller owns the reference returned and also remains the owner of data, which it must free
// whether or not this succeeds. Returns null on failure, with the half-made texture released.
Texture2D* newZeroTexture(const void* data, ssize_t dataLen, Texture2D::PixelFormat format, int powW, int powH,
                          const Size& contentSize) {
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return nullptr;
    if (!texture->initWithData(data, dataLen, format, powW, powH, contentSize)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

} // namespace

RenderTexture::RenderTexture() : _pixelFormat(Texture2D::PixelFormat::RGBA8888), _clearColor(0, 0, 0, 0) {}

RenderTexture::~RenderTexture() {
    // Takes back the count that setSprite added when the node went from no sprite to having one.
    if (_sprite != nullptr) countKeepers(-1);
    TS_SAFE_RELEASE(_sprite);
    TS_SAFE_RELEASE(_textureCopy);
    // GL names are 0 until they are created, so this also works for a node whose init stopped
    // early, which create deletes.
    if (_FBO != 0) glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBuffer != 0) glDeleteRenderbuffers(1, &_depthRenderBuffer);
}

RenderTexture* RenderTexture::create(int w, int h) {
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) { return create(w, h, format, 0); }

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    RenderTexture* node = new (std::nothrow) RenderTexture();
    if (node != nullptr && node->initWithWidthAndHeight(w, h, format, depthStencilFormat)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    if (w <= 0 || h <= 0) {
        log("RenderTexture: invalid size %d x %d", w, h);
        return false;
    }
    // Judged in pixels before anything is allocated: no texture holds more than the GPU's largest
    // side, and a size near the end of the int range, scaled, is past int.
    const float scale = _director->getContentScaleFactor();
    const double pixelsWide = double(w) * scale;
    const double pixelsHigh = double(h) * scale;
    // A reported maximum of 0 or less is taken as unknown, and the int range is the limit instead.
    const int maxSide = Configuration::getInstance()->getMaxTextureSize();
    const double largest = maxSide > 0 ? maxSide : INT_MAX;
    // Written as a negated test so that a NaN size is refused as well. For a width of 2000000000
    // at scale 2 the double holds 4000000000, which the later cast to int could not.
    if (!(pixelsWide <= largest && pixelsHigh <= largest)) {
        log("RenderTexture: %d x %d points (%.0f x %.0f pixels) is past the largest texture side, %.0f", w, h,
            pixelsWide, pixelsHigh, largest);
        return false;
    }
    // Kept in points, so it has to be set before w and h are turned into pixels. A 100 x 50
    // texture at scale 2 has this rectangle at 100 x 50 and its viewport at 200 x 100.
    _rtTextureRect = Rect(0, 0, float(w), float(h));
    _fullRect = _rtTextureRect;
    w = int(pixelsWide);
    h = int(pixelsHigh);
    _fullviewPort = Rect(0, 0, float(w), float(h));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    // Without support for other sizes the storage grows to powers of two, 200 x 100 becoming 256 x
    // 128, while the content size passed on stays 200 x 100.
    int powW = w, powH = h;
    if (!Configuration::getInstance()->supportsNPOT()) {
        powW = tsNextPOT(w);
        powH = tsNextPOT(h);
    }
    // Four bytes for each pixel of the enlarged size, 131072 for 256 x 128. The cast comes first
    // so that the product is not computed in int.
    const ssize_t dataLen = ssize_t(powW) * powH * 4;
    void* data = std::calloc(size_t(dataLen), 1);
    if (data == nullptr) return false;

    _pixelFormat = format;
    _texture = newZeroTexture(data, dataLen, format, powW, powH, Size(float(w), float(h)));
    if (_texture == nullptr) {
        std::free(data);
        return false;
    }

    // The bindings for renderbuffer and framebuffer are both remembered, because the setup below
    // changes them and the rest of the engine draws with the old ones.
    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    if (hasQcomExtension()) {
        _textureCopy = newZeroTexture(data, dataLen, format, powW, powH, Size(float(w), float(h)));
        if (_textureCopy == nullptr) {
            std::free(data);
            return false;
        }
    }

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        // Sized like the texture's storage and not like its content, since attachments of
        // differing sizes make the framebuffer incomplete in OpenGL ES 2.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, powW, powH);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        // A packed format holds depth and stencil in one renderbuffer, so the same one is attached
        // at both points. With other formats there is depth but no stencil.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        }
    }

    _texture->setAliasTexParameters();

    setSprite(Sprite::createWithTexture(_texture));
    _texture->release();  // the sprite keeps it
    if (_sprite != nullptr) {
        // GL puts the first row of a framebuffer at the bottom, while image textures start at the
        // top, so an unflipped sprite would show the picture upside down.
        _sprite->setFlippedY(true);
        // Colours blended into a transparent texture are already multiplied by their alpha;
        // ordinary alpha blending would multiply them a second time and darken soft edges.
        _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    }

    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_oldFBO));

    _autoDraw = false;
    // As a child the sprite has this node as its parent. visit and draw then treat it apart from
    // the other children.
    if (_sprite != nullptr) addChild(_sprite);
    std::free(data);
    return _sprite != nullptr;
}

void RenderTexture::appendKeptNodes(std::vector<Node*>& kept) const {
    if (_sprite != nullptr) kept.push_back(_sprite);
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    // The sprite is visited from this node's visit: one that holds this node would visit
    // itself without end.
    if (sprite != nullptr && !mayKeepNode(sprite, "RenderTexture::setSprite")) return;
    // Counts the change between having a sprite and having none. Replacing one sprite with another
    // leaves the count alone, which keeps the destructor's single decrement right.
    if ((sprite != nullptr) != (_sprite != nullptr)) countKeepers(sprite != nullptr ? 1 : -1);
    // The retain comes before the release, in case the old sprite holds the last other reference
    // to the new one.
    TS_SAFE_RETAIN(sprite);
    TS_SAFE_RELEASE(_sprite);
    _sprite = sprite;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    // Only the origin changes; the size stays the one init set. onBegin turns these three values
    // into the GL viewport.
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// --- the pass --------------------------------------------------------------------------------

void RenderTexture::applyTextureProjection() {
    _director->setProjection(_director->getProjection());
    const Size& winSize = _director->getWinSize();
    const Size texSize = _texture->getContentSizeInPixels();
    const float scale = _director->getContentScaleFactor();
    // Window size over texture size, both in pixels. For a 960 wide window and a 480 wide texture
    // the ratio is 2, the orthographic range is -0.5 to 0.5, and the matrix enlarges by 2, which
    // makes up for the window being squeezed into a viewport half as wide.
    const float widthRatio = (winSize.width * scale) / texSize.width;
    const float heightRatio = (winSize.height * scale) / texSize.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    _director->multiplyMatrix(MatrixStackType::PROJECTION, orthoMatrix);
}

void RenderTexture::queueCommand(RenderCommand* command) {
    // The commands are this node's members: a script that draws into the texture and lets
    // go of it in the same frame (or whose scene is replaced) must not free them before the
    // frame is drawn.
    holdUntilFrameEnd(this);
    _director->getRenderer()->addCommand(command);
}

void RenderTexture::begin() {
    Renderer* renderer = _director->getRenderer();
    // Begun again before its end: a second pass would save this texture as the target to go
    // back to and queue its group inside itself. A begin left open by an earlier frame (a
    // script error before the end) was closed with that frame.
    if (_beginDepth > 0 && renderer->isGroupOpen(_groupCommand.getRenderQueueID())) {
        ++_beginDepth;
        log("RenderTexture: begin again before its end: ignored, the drawing goes on where it was");
        return;
    }
    // Set to 1 and not incremented, so a count left over from a begin whose group is already
    // closed does not carry on.
    _beginDepth = 1;
    // begin and end still pair up on a texture made by new() (no init): the matrices and the
    // group are pushed, but there is no target to switch to or clear.
    if (_texture == nullptr) log("RenderTexture: begin without a texture (init not called): nothing is redirected");
    _director->pushMatrix(MatrixStackType::PROJECTION);
    // Copied before the texture's projection is applied. onBegin loads this copy when the commands
    // run and applies the projection then, so taking it later would apply the ratio twice.
    _projectionMatrix = _director->getMatrix(MatrixStackType::PROJECTION);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _transformMatrix = _director->getMatrix(MatrixStackType::MODELVIEW);

    if (!_keepMatrix && _texture != nullptr) applyTextureProjection();

    // The group command must go into the current queue before pushGroup makes the group's own
    // queue the current one; the other way round the group would contain itself. All that is
    // queued from here to popGroup belongs to the pass, starting with the begin command.
    _groupCommand.init(_globalZOrder);
    queueCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this]() { onBegin(); };
    queueCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The zeros are stored too, but without the depth and stencil flags onClear leaves those
    // buffers alone.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    // Stored in members because onClear reads them when the command runs, not now.
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    // Opens the group first, so that the clear queued below runs inside the pass, after onBegin
    // has bound the texture's framebuffer.
    begin();
    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this]() { onClear(); };
    queueCommand(&_beginWithClearCommand);
}

void RenderTexture::end() {
    Renderer* renderer = _director->getRenderer();
    // Closes an inner begin that was counted and otherwise ignored. For begin, begin, end, end the
    // depth goes 1, 2, 1, 0, and the last end does the work.
    if (_beginDepth > 1) {
        --_beginDepth;
        return;
    }
    // Without its begin, the pop would close some other group.
    if (_beginDepth == 0 || !renderer->isGroupOpen(_groupCommand.getRenderQueueID())) {
        _beginDepth = 0;
        log("RenderTexture: end without its begin: ignored");
        return;
    }
    _beginDepth = 0;
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this]() { onEnd(); };
    // Queued before popGroup so that it is still part of the group; after it, the restore would
    // land in the outer queue. The two pops match the pushes in begin, which is why the refused
    // cases above return before them.
    queueCommand(&_endCommand);
    renderer->popGroup();
    _director->popMatrix(MatrixStackType::PROJECTION);
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // An empty pass: the clear is the only thing between begin and end.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    setClearDepth(depthValue);
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this]() { onClearDepth(); };
    queueCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    // The clear value is global GL state, so the old one is read first and put back for whoever
    // clears next.
    GLint oldStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
}

void RenderTexture::onBegin() {
    // These are the matrices at the time the queue runs, which can differ from those at the time
    // of begin. onEnd loads them again.
    _oldProjMatrix = _director->getMatrix(MatrixStackType::PROJECTION);
    _director->loadMatrix(MatrixStackType::PROJECTION, _projectionMatrix);
    _oldTransMatrix = _director->getMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _transformMatrix);

    if (!_keepMatrix && _texture != nullptr) applyTextureProjection();

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    // Returns after the matrices have been saved and replaced, since onEnd restores them with or
    // without a texture.
    if (_texture == nullptr) return;

    const float viewportWidth = _fullviewPort.size.width;
    const float viewportHeight = _fullviewPort.size.height;
    // Offset of the full view from the part this texture shows, scaled to viewport pixels. With
    // the part starting at 100, a full width of 400 and a viewport width of 800, x is (0 - 100) *
    // 2 = -200, so the view slides left and point 100 falls on the texture's left edge. By default
    // both origins are 0 and the viewport covers the texture.
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * (viewportWidth / _fullRect.size.width);
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * (viewportHeight / _fullRect.size.height);
    glViewport(GLint(x), GLint(y), GLsizei(viewportWidth), GLsizei(viewportHeight));

    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);

    // Some drivers need the attachment cleared through a copy before reuse.
    if (_textureCopy != nullptr) {
        // The colour clear hits the copy while it is attached, so the picture in _texture
        // survives. The real texture must be attached again before anything is drawn.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    }
}

void RenderTexture::onEnd() {
    if (_texture != nullptr) {
        // Goes back to the framebuffer that was bound when onBegin ran, which need not be the
        // screen when passes are nested.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_oldFBO));
        _director->setViewport();
        const experimental::Viewport& vp = Camera::getDefaultViewport();
        glViewport(GLint(vp._left), GLint(vp._bottom), GLsizei(vp._width), GLsizei(vp._height));
    }
    _director->loadMatrix(MatrixStackType::PROJECTION, _oldProjMatrix);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear() {
    if (_texture == nullptr) return;  // not the current target's to clear
    GLfloat oldClearColor[4] = {0, 0, 0, 0};
    GLfloat oldDepthClearValue = 0;
    GLint oldStencilClearValue = 0;
    // For each flagged buffer the current clear value is saved, replaced and later restored.
    // Values for buffers that are not flagged are neither read nor changed.
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClearColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
        glClearDepthf(_clearDepth);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClearValue);
        glClearStencil(_clearStencil);
    }
    glClear(_clearFlags);
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glClearColor(oldClearColor[0], oldClearColor[1], oldClearColor[2], oldClearColor[3]);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) glClearDepthf(oldDepthClearValue);
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) glClearStencil(oldStencilClearValue);
}

// Clears depth whatever _clearFlags says, and like onClear restores the old clear value.
void RenderTexture::onClearDepth() {
    if (_texture == nullptr) return;
    GLfloat oldDepthClearValue = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepthClearValue);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepthClearValue);
}

// --- node behaviour --------------------------------------------------------------------------

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Leaving before the matrix push keeps push and pop in balance. A hidden node also skips its
    // automatic pass, so its texture keeps the last picture.
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    // Only the sprite shows here; other children reach the screen through the texture.
    if (_sprite != nullptr) _sprite->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);

    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Off after init. Without it the other children are not drawn by this node, and the texture
    // changes only through explicit begin and end calls.
    if (!_autoDraw) return;
    begin();
    // A separate command member from the one in beginWithClear, so that both can be in the queue
    // in the same frame.
    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this]() { onClear(); };
    queueCommand(&_clearCommand);

    sortAllChildren();
    for (Node* child : _children) {
        // The sprite samples this very texture, and reading a texture while rendering into it has
        // undefined results in GL.
        if (child != _sprite) child->visit(renderer, transform, flags);
    }
    end();
}

// --- reading back and saving -------------------------------------------------------------------

Image* RenderTexture::newImage(bool flipImage) {
    // Reads the framebuffer immediately, so drawing that is still queued is not in the result. The
    // caller owns the image and must release it. With an empty size or no memory for the buffers,
    // the image comes back without pixels; null means there is no texture or no image object.
    if (_texture == nullptr) return nullptr;
    const Size& size = _texture->getContentSizeInPixels();
    const int width = int(size.width);
    const int height = int(size.height);
    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    if (width <= 0 || height <= 0) return image;

    const size_t rowBytes = size_t(width) * 4;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(rowBytes * size_t(height)));
    unsigned char* read = static_cast<unsigned char*>(std::malloc(rowBytes * size_t(height)));
    if (buffer == nullptr || read == nullptr) {
        std::free(buffer);
        std::free(read);
        return image;
    }

    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // The same detour through the copy as in onBegin; the real texture is attached again before
    // the pixels are read.
    if (_textureCopy != nullptr) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    }
    // Rows have to follow each other without padding, because the flip below steps by rowBytes. A
    // width of 3 gives 12 bytes, which an alignment of 8 left by other code would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));

    const ssize_t dataLen = ssize_t(rowBytes) * height;
    if (flipImage) {
        for (int i = 0; i < height; ++i) {
            // glReadPixels delivers the bottom row first. With a height of 3, output row 0 comes
            // from read row 2, row 1 stays in place and row 2 comes from row 0.
            std::memcpy(buffer + size_t(i) * rowBytes, read + size_t(height - 1 - i) * rowBytes, rowBytes);
        }
        image->initWithRawData(buffer, dataLen, width, height, 8);
    } else {
        image->initWithRawData(read, dataLen, width, height, 8);
    }
    std::free(buffer);
    std::free(read);
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, const SaveCallback& callback) {
    std::string lower = fileName;
    // Lower-cased so that SHOT.PNG is recognised too. The unsigned char parameter matters because
    // tolower is undefined for negative values, which bytes outside ASCII can be where char is
    // signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos) return saveToFile(fileName, ImageFormat::PNG, isRGBA, callback);
    // Any other name gets JPEG data, which has no alpha.
    return saveToFile(fileName, ImageFormat::JPEG, false, callback);
}

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat format, bool isRGBA,
                               const SaveCallback& callback) {
    (void)format;  // the name's extension decides what Image writes
    if (!isSafeRelativeName(fileName)) {
        log("RenderTexture: refusing to save '%s': the name must stay inside the writable directory",
            fileName.c_str());
        return false;
    }
    // True from this method means the save was queued. Whether the file was written is known later
    // and reported through this callback.
    _saveFileCallback = callback;
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    _saveToFileCommand.init(_globalZOrder);
    // The path is captured by value, as the command runs after this call's strings are gone. Queue
    // it after end, so that the pass has been drawn when the pixels are read.
    _saveToFileCommand.func = [this, fullPath, isRGBA]() { onSaveToFile(fullPath, isRGBA); };
    queueCommand(&_saveToFileCommand);
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA) {
    // Flipped, because image files start with the top row.
    Image* image = newImage(true);
    bool written = false;
    if (image != nullptr) {
        // The second argument is the inverse of isRGBA: it asks for the alpha to be dropped.
        written = image->saveToFile(fullPath, !isRGBA);
        image->release();
    }
    if (!written) log("RenderTexture: could not write %s", fullPath.c_str());
    // The callback learns the outcome: the full path once written, an empty path otherwise.
    if (_saveFileCallback) _saveFileCallback(this, written ? fullPath : std::string());
}

} // namespace tessera
