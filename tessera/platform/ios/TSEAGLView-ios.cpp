/*
 * Joins a host surface and an ES 2 renderer into the view the engine draws to, and passes the
 * host's input on to the GL view and the IME dispatcher. The factory builds surface and renderer
 * first and registers the view for input last. The frame and incoming touches are in points and
 * become pixels through the content scale factor. Keyboard rectangles are converted further, into
 * the GL view's design coordinates, before they are dispatched.
 */
#include "tessera/platform/ios/TSEAGLView-ios.h"

#include <algorithm>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/events/TSIMEDispatcher.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/platform/ios/TSES2Renderer-ios.h"

namespace tessera {

// These names are compared by value; a format other than RGB565 is treated as RGBA8.
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormatRGB565";
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace {
// Touch arrays of one platform event hold this many entries; more are dropped.
constexpr int kMaxTouchesPerEvent = 10;
// The system's small font size, in points (the caret's clearance above the keyboard).
constexpr float kSmallSystemFontSize = 12.0f;

} // namespace

TSEAGLView::TSEAGLView() {}

TSEAGLView* TSEAGLView::viewWithFrame(const Rect& frame) {
    // The short forms end in the longest one with no depth buffer, no retained backing and no
    // multisampling; this one also picks RGB565.
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

TSEAGLView* TSEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat) {
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

TSEAGLView* TSEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLuint depthFormat) {
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

TSEAGLView* TSEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLuint depthFormat,
                                      bool retainedBacking, void* sharegroup, bool multisampling,
                                      unsigned int samples) {
    auto* view = new TSEAGLView();
    // Releasing a half-built view runs the destructor, which therefore has to cope with a missing
    // renderer and a view that was not registered for input.
    if (!view->initWithFrame(frame, pixelFormat, depthFormat, retainedBacking, sharegroup, multisampling, samples)) {
        view->release();
        return nullptr;
    }
    // The caller must retain the view to keep it beyond the current pool.
    view->autorelease();
    return view;
}

bool TSEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, GLuint depthFormat,
                               bool retainedBacking, void* sharegroup, bool multisampling, unsigned int samples) {
    _frame = frame;
    _isUseUITextField = true;
    _pixelformat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multisampling;
    _requestedSamples = samples;
    _preserveBackbuffer = retainedBacking;
    _hasMarkedText = false;
    _markedText.clear();
    // The view's scale is the main screen's.
    _contentScaleFactor = host::deviceSettings().screenScale;
    // Needs the frame, formats and scale factor set above: the surface's size is computed from
    // them.
    if (!setupSurfaceWithSharegroup(sharegroup)) return false;
    // The resting place from which keyboard moves are measured.
    _originalRect = _frame;
    _keyboardShowNotification = KeyboardNotificationRecord();
    // The view is in the window from now on: it takes the platform's input.
    _inWindow = true;
    // Comes after the setup, so a view that failed to initialise gets no input.
    host::setInputResponder(this);
    return true;
}

TSEAGLView::~TSEAGLView() {
    // Another view may have taken over the input since; its registration must stay.
    if (host::getInputResponder() == this) host::setInputResponder(nullptr);
    delete _renderer;
}

GLenum TSEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

bool TSEAGLView::setupSurfaceWithSharegroup(void* sharegroup) {
    (void)sharegroup;  // one context per view on the host
    host::SurfaceSettings settings;
    settings.width = getWidth();
    settings.height = getHeight();
    const GLenum glPixelFormat = convertPixelFormat(_pixelformat);
    if (glPixelFormat == GL_RGB565) {
        settings.redBits = 5, settings.greenBits = 6, settings.blueBits = 5, settings.alphaBits = 0;
    }
    // No depth format gives 0 bits, the packed depth-stencil format 24 with 8 for stencil, and
    // another format 16 without stencil.
    settings.depthBits = _depthFormat == 0 ? 0 : (_depthFormat == GL_DEPTH24_STENCIL8_OES ? 24 : 16);
    settings.stencilBits = _depthFormat == GL_DEPTH24_STENCIL8_OES ? 8 : 0;
    host::HostSurface* layer = host::HostSurface::create(settings);
    if (layer != nullptr) {
        _renderer = TSES2Renderer::create(layer, _depthFormat, glPixelFormat, _multiSampling, _requestedSamples);
    }
    // A missing surface and a failed renderer both end here, and the factory then returns null.
    if (_renderer == nullptr) {
        TSASSERT(false, "OpenGL ES 2.O is required.");
        log("TSEAGLView: OpenGL ES 2.O is required.");
        return false;
    }
    _context = _renderer->context();
    _discardFramebufferSupported = true;
    // The first layout sizes the buffers.
    _renderer->resizeFromLayer(_context);
    // Read after the resize, which is what settles the backing size.
    _size = _renderer->backingSize();
    // A GL error during setup is logged but does not fail the view.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %d\n", error, __func__, __LINE__);
    return true;
}

void TSEAGLView::layoutSubviews() {
    _needsLayout = false;
    if (_renderer == nullptr) return;
    _renderer->resizeFromLayer(_context);
    // The coordinate conversions scale by _size, so it has to follow each resize before anything
    // is drawn or converted.
    _size = _renderer->backingSize();
    // A resized surface must never show stale content.
    EngineServices::getInstance()->drawScene();
}

void TSEAGLView::swapBuffers() {
    if (_renderer == nullptr) return;
    // No multisampling and no discard extension on the host: presenting is all there is.
    _context->present();
    // Counts the attempt, whatever present returned.
    ++_presentCount;
}

// Points to whole pixels, fraction dropped: 320.5 points at scale 1.5 are 480.75 and give 480.
int TSEAGLView::getWidth() const { return int(_frame.size.width * _contentScaleFactor); }
int TSEAGLView::getHeight() const { return int(_frame.size.height * _contentScaleFactor); }

// Scales by the ratio of surface to bounds: with bounds of 480x320 and a surface of 960x640, the
// point (120, 80) maps to (240, 160). The bounds divide, so they must not be empty.
Vec2 TSEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    const Rect bounds = getBounds();
    return Vec2(_size.width * (point.x - bounds.origin.x) / bounds.size.width,
                _size.height * (point.y - bounds.origin.y) / bounds.size.height);
}

Rect TSEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const Rect bounds = getBounds();
    // The origin is shifted and scaled; the size is a distance and is just scaled.
    return Rect(_size.width * (rect.origin.x - bounds.origin.x) / bounds.size.width,
                _size.height * (rect.origin.y - bounds.origin.y) / bounds.size.height,
                _size.width * rect.size.width / bounds.size.width,
                _size.height * rect.size.height / bounds.size.height);
}

void TSEAGLView::removeFromSuperview() {
    // Ends the input only; surface and renderer stay until the view is destroyed.
    _inWindow = false;
    if (host::getInputResponder() == this) host::setInputResponder(nullptr);
}

// More than a query: asking also discards a composition in progress.
bool TSEAGLView::canBecomeFirstResponder() {
    _hasMarkedText = false;
    _markedText.clear();
    return !_isUseUITextField;
}

bool TSEAGLView::becomeFirstResponder() {
    // Cleared first, because canBecomeFirstResponder answers with the opposite of this flag.
    _isUseUITextField = false;
    _isFirstResponder = canBecomeFirstResponder();
    return _isFirstResponder;
}

bool TSEAGLView::resignFirstResponder() {
    // Puts the flag back, so canBecomeFirstResponder answers no until becomeFirstResponder is
    // called again.
    _isUseUITextField = true;
    _isFirstResponder = false;
    return true;
}

void TSEAGLView::insertText(const std::string& text) {
    // The final text replaces the composition, so the marked text is dropped without being sent.
    // The length passed on counts bytes, not characters.
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void TSEAGLView::deleteBackward() {
    // The composition is dropped, and the delete is still dispatched.
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

void TSEAGLView::setMarkedText(const std::string& text) {
    // Held here while it is being composed; the IME dispatcher hears of it when unmarkText commits
    // it.
    _markedText = text;
    _hasMarkedText = true;
}

void TSEAGLView::unmarkText() {
    if (!_hasMarkedText) return;
    // Copied and cleared before the dispatch, so a handler that calls back into this view finds no
    // marked text and cannot commit it twice.
    const std::string text = _markedText;
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void TSEAGLView::touches(host::TouchPhase phase, const std::vector<host::HostTouch>& touches) {
    GLView* glview = platformOpenGLView();
    // Without a GL view the touches are dropped.
    if (glview == nullptr) return;
    intptr_t ids[kMaxTouchesPerEvent] = {};
    float xs[kMaxTouchesPerEvent] = {};
    float ys[kMaxTouchesPerEvent] = {};
    float fs[kMaxTouchesPerEvent] = {};
    float ms[kMaxTouchesPerEvent] = {};
    // Below system version 9 the force arrays stay zero. They are passed on for moves alone.
    const bool withForce = host::compareVersions(host::deviceSettings().systemVersion, "9") >= 0;
    int count = 0;
    for (const host::HostTouch& touch : touches) {
        if (count == kMaxTouchesPerEvent) break;  // the arrays hold 10 entries
        ids[count] = touch.id;
        // Points to pixels: (100, 50) at scale 2 becomes (200, 100).
        xs[count] = touch.x * _contentScaleFactor;
        ys[count] = touch.y * _contentScaleFactor;
        if (withForce) {
            fs[count] = touch.force;
            ms[count] = touch.maxForce;
        }
        ++count;
    }
    switch (phase) {
    case host::TouchPhase::BEGAN:
        // A touch while the keyboard shows closes the text field that has it.
        glview->handleTouchesBegin(count, ids, xs, ys);
        break;
    case host::TouchPhase::MOVED:
        glview->handleTouchesMove(count, ids, xs, ys, fs, ms);
        break;
    case host::TouchPhase::ENDED:
        glview->handleTouchesEnd(count, ids, xs, ys);
        break;
    case host::TouchPhase::CANCELLED:
        glview->handleTouchesCancel(count, ids, xs, ys);
        break;
    }
}

// Converts both rectangles in stages: into a y axis that grows upwards, then to pixels, then to
// the GL view's design units. The parameters stay unchanged, because WILL_SHOW has to record them
// as they came.
void TSEAGLView::keyboardNotification(host::KeyboardNotification kind, const Rect& beginIn, const Rect& endIn,
                                      float duration) {
    GLView* glview = platformOpenGLView();
    Rect begin = beginIn;
    Rect end = endIn;
    const Size viewSize = _frame.size;
    float referenceHeight = viewSize.height;

    const auto& device = host::deviceSettings();
    // From system version 8 on, screen coordinates turn with the interface, so the portrait case
    // fits any orientation. Older versions need the turn done here.
    const int orientation = host::compareVersions(device.systemVersion, "8.0") >= 0
                                ? int(host::ORIENTATION_PORTRAIT)
                                : device.statusBarOrientation;
    auto swapAxes = [](Rect& r) {
        r = Rect(r.origin.y, r.origin.x, r.size.height, r.size.width);
    };
    switch (orientation) {
    case host::ORIENTATION_PORTRAIT:
        // Flips the origin from the top edge to the bottom: in a view 320 high, a keyboard at y =
        // 200 with height 120 gets 320 - 200 - 120 = 0.
        begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
        end.origin.y = viewSize.height - end.origin.y - end.size.height;
        break;
    case host::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        begin.origin.x = viewSize.width - begin.origin.x - begin.size.width;
        end.origin.x = viewSize.width - end.origin.x - end.size.width;
        break;
    case host::ORIENTATION_LANDSCAPE_RIGHT:
        swapAxes(begin);
        swapAxes(end);
        // With the axes swapped, the view's width plays the part of its height.
        referenceHeight = viewSize.width;
        break;
    case host::ORIENTATION_LANDSCAPE_LEFT: {
        // swapAxes overwrites the rectangles, and the new y needs the old x and width, hence the
        // copies.
        const Rect b = begin, e = end;
        swapAxes(begin);
        swapAxes(end);
        begin.origin.y = viewSize.width - b.origin.x - b.size.width;
        end.origin.y = viewSize.width - e.origin.x - e.size.width;
        referenceHeight = viewSize.width;
        break;
    }
    default:
        break;
    }

    const float scaleFactor = _contentScaleFactor;
    auto scaleRect = [scaleFactor](Rect& r) {
        r = Rect(r.origin.x * scaleFactor, r.origin.y * scaleFactor, r.size.width * scaleFactor,
                 r.size.height * scaleFactor);
    };
    scaleRect(begin);
    scaleRect(end);
    if (glview != nullptr) {
        const float offestY = glview->getViewPortRect().origin.y;
        if (offestY < 0.0f) {
            begin.origin.y += offestY;
            begin.size.height -= offestY;
            end.size.height -= offestY;
        }
        const float sx = glview->getScaleX(), sy = glview->getScaleY();
        auto toDesign = [sx, sy](Rect& r) {
            // Undoes the GL view's scaling: 240 pixels at a scale of 2 are 120 design units.
            // Without a GL view the rectangles stay in pixels.
            r = Rect(r.origin.x / sx, r.origin.y / sy, r.size.width / sx, r.size.height / sy);
        };
        toDesign(begin);
        toDesign(end);
    }

    IMEKeyboardNotificationInfo notiInfo;
    notiInfo.begin = begin;
    notiInfo.end = end;
    notiInfo.duration = duration;
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    switch (kind) {
    case host::KeyboardNotification::WILL_SHOW:
        _keyboardShowNotification.valid = true;
        // The unconverted rectangles are stored, since a replay passes through the conversion
        // again; converted ones would be scaled twice.
        _keyboardShowNotification.begin = beginIn;
        _keyboardShowNotification.end = endIn;
        _keyboardShowNotification.duration = duration;
        dispatcher->dispatchKeyboardWillShow(notiInfo);
        break;
    case host::KeyboardNotification::DID_SHOW:
        dispatcher->dispatchKeyboardDidShow(notiInfo);
        _caretRect = end;
        _caretRect.origin.y = referenceHeight - (end.origin.y + end.size.height + kSmallSystemFontSize);
        _caretRect.size.height = 0;
        // Set after the dispatch, so listeners still find the old state during DID_SHOW; DID_HIDE
        // keeps the same order.
        _isKeyboardShown = true;
        break;
    case host::KeyboardNotification::WILL_HIDE:
        dispatcher->dispatchKeyboardWillHide(notiInfo);
        break;
    case host::KeyboardNotification::DID_HIDE:
        _caretRect = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(notiInfo);
        _isKeyboardShown = false;
        break;
    }
}

void TSEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    (void)duration;  // the host moves the view at once
    GLView* glview = platformOpenGLView();
    const float scaleY = glview ? glview->getScaleY() : 1.0f;
    // Design units to pixels to points: a distance of 100 at scaleY 1.5 and a content scale of 2
    // moves the view 75 points. A negative distance counts as 0.
    const float d = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
    // Starts from the resting place, not the current frame: repeated calls do not add up, and a
    // distance of 0 brings the view back.
    Rect frame = _originalRect;
    const auto& device = host::deviceSettings();
    const int orientation = host::compareVersions(device.systemVersion, "8.0") >= 0
                                ? int(host::ORIENTATION_PORTRAIT)
                                : device.statusBarOrientation;
    switch (orientation) {
    case host::ORIENTATION_PORTRAIT:
        frame.origin.y -= d;
        break;
    case host::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        frame.origin.y += d;
        break;
    case host::ORIENTATION_LANDSCAPE_RIGHT:
        frame.origin.x += d;
        break;
    case host::ORIENTATION_LANDSCAPE_LEFT:
        frame.origin.x -= d;
        break;
    default:
        // An unlisted orientation leaves the view where it is.
        return;
    }
    // The size is left alone, so the move needs no new layout of the buffers.
    _frame.origin = frame.origin;
}

void TSEAGLView::doAnimationWhenAnotherEditBeClicked() {
    // Before the first WILL_SHOW there is nothing to replay. The record stays valid after the
    // keyboard hides.
    if (!_keyboardShowNotification.valid) return;
    // keyboardNotification takes the rectangles by reference and writes this same member, so it is
    // given a copy.
    const KeyboardNotificationRecord record = _keyboardShowNotification;
    keyboardNotification(host::KeyboardNotification::WILL_SHOW, record.begin, record.end, record.duration);
}

} // namespace tessera
