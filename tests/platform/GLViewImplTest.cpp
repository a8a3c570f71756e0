/*
 * Drives the iOS view classes on the host platform and checks what comes out at either end: GL
 * objects for the view's surface, and touches, text or keyboard notices for the dispatchers. Each
 * test creates its view inside an autorelease pool that the fixture owns, then injects input
 * through the host functions and reads the result from GL, a listener or a recording delegate.
 * Context attributes, the chosen formats and the host device are process-wide state, so attributes
 * and screen scale are set before the view is created, and the fixture puts the attributes and the
 * device back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSIMEDelegate.h"
#include "tessera/events/TSIMEDispatcher.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSES2Renderer-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"

namespace tessera {
namespace {

class GLViewImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetDevice();
        // Kept so that TearDown can undo whatever attributes the test sets; they are static and
        // would otherwise decide the formats of views in later tests.
        _savedAttrs = GLView::getGLContextAttrs();
        _pool.reset(new AutoreleasePool("glview impl test"));
    }
    // The order matters: emptying the pool first lets objects autoreleased during the test go
    // while the device and attributes are still those they were used with. Only then is the shared
    // state put back.
    void TearDown() override {
        _pool.reset();
        GLView::setGLContextAttrs(_savedAttrs);
        host::resetDevice();
        setPlatformFallbackView(nullptr);
    }
    GLContextAttrs _savedAttrs{};
    std::unique_ptr<AutoreleasePool> _pool;
};

// Needs a current GL context and leaves the renderbuffer bound. If GL rejects the query, nothing
// is written and the result stays 0, which matches none of the formats the callers expect.
GLint renderbufferParam(GLuint name, GLenum param) {
    GLint value = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, param, &value);
    return value;
}

TEST_F(GLViewImplTest, RGBA8AndDepth24Stencil8AttributesPickTheFormats) {
    // The order is red, green, blue, alpha, depth, stencil: 32 bits of colour with a 24-bit depth
    // and 8-bit stencil pair.
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 32, 16));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GLViewImpl::getPixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), GLuint(GL_DEPTH24_STENCIL8_OES));
    TSEAGLView* eagl = view->getTSEAGLView();
    ASSERT_NE(eagl, nullptr);
    EXPECT_EQ(eagl->depthFormat(), GLuint(GL_DEPTH24_STENCIL8_OES));
    TSES2Renderer* renderer = eagl->renderer();
    EXPECT_EQ(renderbufferParam(renderer->colorRenderbuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8_OES);
    EXPECT_EQ(renderbufferParam(renderer->depthBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT), GL_DEPTH24_STENCIL8_OES);
    // The attachment query and the completeness check below both act on whichever framebuffer is
    // bound, so the view's own has to be bound first.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFramebuffer());
    GLint stencil = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencil);
    EXPECT_EQ(GLuint(stencil), renderer->depthBuffer()) << "the depth buffer doubles as stencil";
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // The 32x16 rectangle becomes the frame size, and the design resolution starts out equal to it
    // although none was set.
    EXPECT_EQ(view->getFrameSize().width, 32);
    EXPECT_EQ(view->getDesignResolutionSize().height, 16);
}

TEST_F(GLViewImplTest, DefaultAttributesGiveRGB565AndNoDepthWhenZero) {
    GLContextAttrs attrs = {5, 6, 5, 0, 0, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 8, 8));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GLViewImpl::getPixelFormat(), kEAGLColorFormatRGB565);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), 0u);
    // Name 0 is GL's "no renderbuffer", so a depth of 0 bits leaves the framebuffer without a
    // depth attachment instead of giving it an empty one.
    EXPECT_EQ(view->getTSEAGLView()->renderer()->depthBuffer(), 0u);
    EXPECT_EQ(renderbufferParam(view->getTSEAGLView()->renderer()->colorRenderbuffer(),
                                GL_RENDERBUFFER_INTERNAL_FORMAT),
              GL_RGB565);
    // A combination that names no format keeps the current choice.
    GLContextAttrs odd = {4, 4, 4, 4, 8, 0};
    // The formats are static, so the choice kept here is the one made for the first view: RGB565
    // and no depth, in spite of the 8 depth bits asked for. Creating the view still succeeds.
    GLView::setGLContextAttrs(odd);
    ASSERT_NE(GLViewImpl::createWithRect("u", Rect(0, 0, 8, 8)), nullptr);
    EXPECT_EQ(GLViewImpl::getPixelFormat(), kEAGLColorFormatRGB565);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), 0u);
}

TEST_F(GLViewImplTest, DrawsIntoItsFramebufferAndPresents) {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 16, 16));
    ASSERT_NE(view, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, view->getTSEAGLView()->renderer()->defaultFramebuffer());
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Presenting comes before the read on purpose: the colour has to be readable from the bound
    // framebuffer after swapBuffers returns.
    view->swapBuffers();
    unsigned char px[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    // The pixel array starts as zeros, so a read that did nothing would still pass the red check;
    // only the blue 255 proves that the clear was read back.
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLViewImplTest, RetinaViewReportsPixelsAndScalesTouches) {
    // Set before the view is made, since its size in pixels follows from it: 320x568 points at
    // scale 2 give 640x1136.
    host::deviceSettings().screenScale = 2.0f;
    TSEAGLView* eagl = TSEAGLView::viewWithFrame(Rect(0, 0, 320, 568), kEAGLColorFormatRGBA8, 0);
    ASSERT_NE(eagl, nullptr);
    EXPECT_EQ(eagl->getWidth(), 640);
    EXPECT_EQ(eagl->getHeight(), 1136);
    EXPECT_FLOAT_EQ(eagl->surfaceSize().width, 640);
    const Vec2 surface = eagl->convertPointFromViewToSurface(Vec2(160, 284));
    EXPECT_FLOAT_EQ(surface.x, 320);
    EXPECT_FLOAT_EQ(surface.y, 568);

    GLViewImpl* view = GLViewImpl::createWithEAGLView(eagl);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isRetinaDisplay());
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view->getEAGLView(), eagl);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 1136);

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher belongs to the shared Director, so its enabled state is set here rather than
    // assumed.
    dispatcher->setEnabled(true);
    std::vector<Vec2> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    // The listener holds a reference to a local vector, which is why it must be removed from the
    // shared dispatcher before the test returns.
    listener->onTouchesBegan = [&seen](const std::vector<Touch*>& touches, Event*) {
        for (Touch* t : touches) seen.push_back(t->getLocationInView());
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    host::HostTouch touch;
    touch.id = 77;
    touch.x = 10;
    touch.y = 20;
    ASSERT_TRUE(host::injectTouches(host::TouchPhase::BEGAN, {touch}));
    ASSERT_EQ(seen.size(), 1u);
    // Touches are injected in points and arrive in pixels: (10, 20) times 2 is (20, 40).
    EXPECT_FLOAT_EQ(seen[0].x, 20);
    EXPECT_FLOAT_EQ(seen[0].y, 40);

    // Eleven fingers in one platform event: the arrays hold ten.
    std::vector<host::HostTouch> many(11);
    // Distinct ids make these eleven separate fingers, none of them the finger 77 that is still
    // down.
    for (int i = 0; i < 11; ++i) many[size_t(i)].id = 100 + i;
    seen.clear();
    host::injectTouches(host::TouchPhase::BEGAN, many);
    EXPECT_EQ(seen.size(), 10u);
    // The cancel names all eleven fingers, including the one that was never reported as begun, and
    // finger 77 is ended separately. No touch may be left over after both.
    host::injectTouches(host::TouchPhase::CANCELLED, many);
    host::injectTouches(host::TouchPhase::ENDED, {touch});
    EXPECT_TRUE(view->getAllTouches().empty());
    dispatcher->removeEventListener(listener);

    // Torn down, the view takes no more input.
    view->retain();
    view->end();
    // The same call returned true while the view was taking input, so false means that no view
    // accepted the touch.
    EXPECT_FALSE(host::injectTouches(host::TouchPhase::BEGAN, {touch}));
}

// Agrees to attach and detach whenever asked and keeps one entry per insertText call, so a test
// can count deliveries as well as compare their text.
class RecordingDelegate : public IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // The length decides how much is copied, so the text need not end in a zero byte.
    void insertText(const char* text, size_t len) override { inserted.push_back(std::string(text, len)); }
    void deleteBackward() override { ++deletes; }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { shown = info; }
    std::vector<std::string> inserted;
    int deletes = 0;
    IMEKeyboardNotificationInfo shown{};
};

TEST_F(GLViewImplTest, KeyboardTextReachesTheIMEDispatcher) {
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 100, 200));
    ASSERT_NE(view, nullptr);
    TSEAGLView* eagl = view->getTSEAGLView();
    RecordingDelegate delegate;
    // Attached before any text is injected, because typed text is meant for the attached delegate.
    ASSERT_TRUE(delegate.attachWithIME());

    // The view refuses first responder status until the keyboard is asked for; setIMEKeyboardState
    // is what changes that.
    EXPECT_FALSE(eagl->canBecomeFirstResponder());
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(eagl->isFirstResponder());

    host::injectText("a");
    host::injectMarkedText("ni");
    host::injectMarkedText("\xE4\xBD\xA0");  // the composing text changes
    EXPECT_EQ(delegate.inserted.size(), 1u) << "composing text is not sent yet";
    // Ending the composition sends the latest marked text once. The earlier "ni" was replaced, not
    // added to, so entry 1 is the single three-byte UTF-8 character.
    host::injectUnmarkText();
    host::injectUnmarkText();  // nothing left to send
    host::injectDeleteBackward();
    ASSERT_EQ(delegate.inserted.size(), 2u);
    EXPECT_EQ(delegate.inserted[0], "a");
    EXPECT_EQ(delegate.inserted[1], "\xE4\xBD\xA0");
    EXPECT_EQ(delegate.deletes, 1);

    view->setIMEKeyboardState(false);
    EXPECT_FALSE(eagl->isFirstResponder());
    // The delegate lives on the stack, so it is detached while it still exists.
    delegate.detachWithIME();
}

TEST_F(GLViewImplTest, KeyboardFramesArriveInDesignPointsAndHideClearsCaret) {
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 100, 200));
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(50, 100, ResolutionPolicy::SHOW_ALL);  // scale 2
    TSEAGLView* eagl = view->getTSEAGLView();
    // Never attached in this test: the expectations below need keyboard notices to reach a
    // delegate that merely exists, unlike typed text.
    RecordingDelegate delegate;
    // A keyboard 80 points high at the bottom of a 200-point view (y down).
    const Rect frame(0, 120, 100, 80);
    host::injectKeyboardNotification(host::KeyboardNotification::WILL_SHOW, frame, frame, 0.25f);
    // The delegate records only this second notice, as it overrides keyboardDidShow and no handler
    // for the notice before it.
    host::injectKeyboardNotification(host::KeyboardNotification::DID_SHOW, frame, frame, 0.25f);
    EXPECT_TRUE(eagl->isKeyboardShown());
    // Flipped to y up (0), then pixels to design points (/ 2).
    EXPECT_FLOAT_EQ(delegate.shown.end.origin.y, 0);
    // At scale 2 the 100x80 keyboard becomes 50x40. Its bottom edge is at 120 + 80 = 200, the
    // bottom of the view, hence the flipped origin of 0.
    EXPECT_FLOAT_EQ(delegate.shown.end.size.width, 50);
    EXPECT_FLOAT_EQ(delegate.shown.end.size.height, 40);
    EXPECT_FLOAT_EQ(delegate.shown.duration, 0.25f);
    EXPECT_GT(eagl->caretRectForPosition().origin.y, 0);

    host::injectKeyboardNotification(host::KeyboardNotification::DID_HIDE, frame, frame, 0.25f);
    EXPECT_FALSE(eagl->isKeyboardShown());
    EXPECT_TRUE(eagl->caretRectForPosition().equals(Rect::ZERO));
}

TEST_F(GLViewImplTest, KeyboardMoveShiftsTheViewAndReturns) {
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 100, 200));
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(50, 100, ResolutionPolicy::SHOW_ALL);  // scale 2
    TSEAGLView* eagl = view->getTSEAGLView();
    eagl->doAnimationWhenKeyboardMoveWithDuration(0.2f, 30);
    // The distance is in design points and the frame is not: 30 times the scale of 2 moves the
    // view up by 60, which is negative with y down.
    EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, -60);
    // Unclamped, -5 would push the view down to +10; held at zero it brings the view back to where
    // it started.
    eagl->doAnimationWhenKeyboardMoveWithDuration(0.2f, -5);  // never below zero
    EXPECT_FLOAT_EQ(eagl->getFrame().origin.y, 0);
}

} // namespace
} // namespace tessera
