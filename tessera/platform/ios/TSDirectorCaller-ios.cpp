/*
 * Runs the frame clock: a display link calls doCaller, which makes the view's GL context current
 * and then runs the director's main loop. A change of interval replaces the link, so the clock has
 * at most one.
 */
#include "tessera/platform/ios/TSDirectorCaller-ios.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"

namespace tessera {

namespace {
TSDirectorCaller* s_sharedDirectorCaller = nullptr;

GLView* g_fallbackView = nullptr;
} // namespace

GLView* platformOpenGLView() {
    // The director's own view wins; the fallback serves just while there is none.
    if (GLView* view = EngineServices::getInstance()->getOpenGLView()) return view;
    return g_fallbackView;
}

void setPlatformFallbackView(GLView* view) { g_fallbackView = view; }

TSDirectorCaller* TSDirectorCaller::sharedDirectorCaller() {
    if (s_sharedDirectorCaller == nullptr) s_sharedDirectorCaller = new TSDirectorCaller();
    return s_sharedDirectorCaller;
}

void TSDirectorCaller::destroy() {
    if (s_sharedDirectorCaller == nullptr) return;
    s_sharedDirectorCaller->stopMainLoop();
    s_sharedDirectorCaller->release();
    s_sharedDirectorCaller = nullptr;
}

TSDirectorCaller::~TSDirectorCaller() { stopMainLoop(); }

void TSDirectorCaller::startMainLoop() {
    stopMainLoop();
    _displayLink = host::HostDisplayLink::create([this] { doCaller(); });
    // Retained here and released in stopMainLoop. The link's callback holds a raw this, so the
    // link is invalidated before the caller goes away.
    _displayLink->retain();
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop();
}

void TSDirectorCaller::stopMainLoop() {
    // Makes repeated stops harmless: destroy stops the loop, and the destructor may stop it again.
    if (_displayLink == nullptr) return;
    _displayLink->invalidate();
    _displayLink->release();
    _displayLink = nullptr;
}

void TSDirectorCaller::setAnimationInterval(double interval) {
    // 1/60 as a float times 60 is slightly above 1, so this truncates to 1. A script may ask
    // for NaN or 1e308 seconds: clamped (NaN as 0, which the display link takes as 1).
    _interval = utils::clampToInt(interval * 60.0);
    // The interval reaches a link when it is created, hence the restart: 0.5 s gives 30 refreshes
    // per frame.
    startMainLoop();
}

void TSDirectorCaller::doCaller() {
    EngineServices* director = EngineServices::getInstance();
    if (GLView* view = platformOpenGLView()) {
        // The cast is unchecked: getEAGLView must hand out a TSEAGLView or null. Without a view or
        // context the main loop still runs.
        if (auto* eaglView = static_cast<TSEAGLView*>(view->getEAGLView())) {
            if (eaglView->context()) eaglView->context()->makeCurrent();
        }
    }
    director->mainLoop();
}

} // namespace tessera
