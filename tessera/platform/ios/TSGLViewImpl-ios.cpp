/*
 * Connects the engine's GL view interface to a TSEAGLView, which it retains and forwards
 * presenting, keyboard and event calls to. The factories other than createWithEAGLView go through
 * initWithRect, which turns the context attributes into buffer formats, makes the native view and
 * hands it to initWithEAGLView. The chosen formats are shared by the whole process rather than
 * kept per view, so they carry over to the next view created. Shut down through end, which gives
 * up a reference to this object.
 */
#include "tessera/platform/ios/TSGLViewImpl-ios.h"

#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSES2Renderer-ios.h"

namespace tessera {

namespace {
std::string& pixelFormatChoice() {
    // Being local to the function, the string is built on first use and does not depend on the
    // order in which globals are initialised.
    static std::string s_format = kEAGLColorFormatRGB565;
    return s_format;
}
GLuint g_depthFormat = GL_DEPTH_COMPONENT16;
} // namespace

const std::string& GLViewImpl::getPixelFormat() { return pixelFormatChoice(); }
GLuint GLViewImpl::getDepthFormat() { return g_depthFormat; }

// Only exact combinations are recognised: 8/8/8/8 selects RGBA8, 5/6/5/0 selects RGB565, and depth
// 24 with stencil 8 selects the packed format. Anything else, such as 8/8/8/0, keeps the value
// already in force. Colour and depth are decided independently.
void GLViewImpl::convertAttrs() {
    const GLContextAttrs& a = _glContextAttrs;
    if (a.redBits == 8 && a.greenBits == 8 && a.blueBits == 8 && a.alphaBits == 8) {
        pixelFormatChoice() = kEAGLColorFormatRGBA8;
    } else if (a.redBits == 5 && a.greenBits == 6 && a.blueBits == 5 && a.alphaBits == 0) {
        pixelFormatChoice() = kEAGLColorFormatRGB565;
    }
    if (a.depthBits == 24 && a.stencilBits == 8) {
        g_depthFormat = GL_DEPTH24_STENCIL8_OES;
    } else if (a.depthBits == 0 && a.stencilBits == 0) {
        g_depthFormat = 0;
    }
}

GLViewImpl* GLViewImpl::createWithEAGLView(TSEAGLView* eaGLView) {
    auto* view = new GLViewImpl();
    if (view->initWithEAGLView(eaGLView)) {
        // The reference from new passes to the autorelease pool, so a caller that wants to keep
        // the view must retain it.
        view->autorelease();
        return view;
    }
    view->release();
    return nullptr;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    auto* view = new GLViewImpl();
    if (view->initWithFullScreen(viewName)) {
        view->autorelease();
        return view;
    }
    view->release();
    return nullptr;
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor) {
    auto* view = new GLViewImpl();
    if (view->initWithRect(viewName, rect, frameZoomFactor)) {
        view->autorelease();
        return view;
    }
    view->release();
    return nullptr;
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) {
    return create(viewName);
}

GLViewImpl::~GLViewImpl() {
    // A view torn down without end still must not stay the input target.
    if (_eaglview) _eaglview->removeFromSuperview();
    // Balances the retain in initWithEAGLView.
    TS_SAFE_RELEASE(_eaglview);
}

bool GLViewImpl::initWithEAGLView(TSEAGLView* eaGLView) {
    if (eaGLView == nullptr) return false;
    _eaglview = eaGLView;
    _eaglview->retain();
    // Both sizes start out in surface pixels, not points: a 320 x 480 frame at content scale 2
    // gives 640 x 960.
    _designResolutionSize = _screenSize = Size(float(_eaglview->getWidth()), float(_eaglview->getHeight()));
    setPlatformFallbackView(this);
    return true;
}

bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor) {
    (void)viewName;  // the name is not stored
    (void)frameZoomFactor;
    // Must come before the view is created, since the formats it picks are passed to viewWithFrame
    // below.
    convertAttrs();
    TSEAGLView* eaglview =
        TSEAGLView::viewWithFrame(rect, pixelFormatChoice(), g_depthFormat, false, nullptr, false, 0);
    if (eaglview == nullptr) return false;
    eaglview->setMultipleTouchEnabled(true);
    return initWithEAGLView(eaglview);
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    const auto& device = host::deviceSettings();
    return initWithRect(viewName, Rect(0, 0, device.screenWidth, device.screenHeight), 1.0f);
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview) _eaglview->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return _eaglview ? _eaglview->getContentScaleFactor() : 1.0f;
}

void GLViewImpl::end() {
    TSDirectorCaller::destroy();
    if (_eaglview) _eaglview->removeFromSuperview();
    setPlatformFallbackView(nullptr);
    // Comes last because it may delete this object; the fallback pointer is cleared first, and no
    // member may be used afterwards.
    release();
}

void GLViewImpl::swapBuffers() {
    if (_eaglview) _eaglview->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    // Without a native view the request is dropped, not remembered.
    if (_eaglview == nullptr) return;
    if (open) {
        _eaglview->becomeFirstResponder();
    } else {
        _eaglview->resignFirstResponder();
    }
}

void GLViewImpl::pollEvents() {
    if (_eaglview && _eaglview->context()) _eaglview->context()->pumpEvents();
}

bool GLViewImpl::windowShouldClose() {
    // With no view or no context this answers false, so a loop that tests it does not stop for
    // that reason.
    return _eaglview && _eaglview->context() && _eaglview->context()->shouldClose();
}

} // namespace tessera
