#pragma once
// A headless scene for the widget tests: one frame of the real main loop, touches
// dispatched in GL window coordinates, fixture paths.

#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "support/TouchLog.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSGLView.h"

namespace tessera {
namespace testing {

inline std::string uiFixture(const std::string& name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

class UIScene : public SceneFrame {
protected:
    void SetUp() override {
        // The surface the shell asks for: 24 depth and 8 stencil bits, so layouts can clip.
        _savedAttrs = GLView::getGLContextAttrs();
        GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
        GLView::setGLContextAttrs(attrs);
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    }
    void TearDown() override {
        SceneFrame::TearDown();
        GLView::setGLContextAttrs(_savedAttrs);
    }

    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // (x, y) in GL coordinates of the 64x48 window.
    void touch(EventTouch::EventCode code, float x, float y) {
        _touch.setTouchInfo(0, x, kHeight - y);
        dispatchTouches(dispatcher(), code, {&_touch});
    }
    void tap(float x, float y) {
        touch(EventTouch::EventCode::BEGAN, x, y);
        touch(EventTouch::EventCode::ENDED, x, y);
    }

    Touch _touch;
    GLContextAttrs _savedAttrs{};
};

} // namespace testing
} // namespace tessera
