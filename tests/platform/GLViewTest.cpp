/*
 * Checks how the base view fits a design resolution into a frame, and how it converts rectangles
 * in design points to pixels. Most tests are plain arithmetic on a PlainView: set the frame size,
 * then the design resolution, then compare scales, viewport and visible area. That order counts,
 * because setFrameSize overwrites the design size and leaves the scales alone. Context attributes
 * and the camera's default viewport are static, so the tests that change them save and restore
 * them. The scissor test reads its box back from GL and therefore runs on a fixture with a
 * context.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/GLTestContext.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/scene2d/TSCamera.h"
#include "PlainView.h"

namespace tessera {
namespace {

using testing::PlainView;

// The smallest concrete view: the platform slots do nothing.
struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    // In frame pixels, whereas the sizes and the origin that follow are in design units.
    Rect viewport;
    Size design;  // after the policy
    Size visibleSize;
    Vec2 visibleOrigin;
};

class GLViewPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(GLViewPolicyTest, FitsDesignIntoFrame) {
    const PolicyCase& c = GetParam();
    PlainView view;
    view.setFrameSize(1136, 640);
    view.setDesignResolutionSize(960, 640, c.policy);

    // Tolerances are used because several expected values are rounded: 640 / 1.18333 is 540.845,
    // written as 540.85. The design size is compared more tightly, being a whole number in each
    // case.
    EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-4);
    EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-4);
    const Rect& vp = view.getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 0.01);
    EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 0.01);
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, 0.01);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, 0.01);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.design.width);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.design.height);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, 0.01);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, 0.01);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, 0.01);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, 0.01);
    EXPECT_EQ(view.getResolutionPolicy(), c.policy);
}

// The width ratio; the height ratio is 640 / 640 = 1. SHOW_ALL takes the smaller, so 960 pixels
// are centred at (1136 - 960) / 2 = 88. NO_BORDER takes the larger: the viewport is 757.33 high
// and starts at -58.67, which hides 58.67 / k = 49.58 design units at the bottom.
const float k = 1136.0f / 960.0f;  // 1.18333
// The fixed policies change the design size instead of cropping. FIXED_HEIGHT widens it to 1136 /
// 1, and FIXED_WIDTH makes it 640 / k = 540.85 high, rounded up to 541, so its viewport overshoots
// the frame by about 0.18 pixels. EXACT_FIT scales each axis by its own ratio.
INSTANTIATE_TEST_SUITE_P(
    Frame1136x640Design960x640, GLViewPolicyTest,
    ::testing::Values(
        PolicyCase{ResolutionPolicy::SHOW_ALL, 1, 1, Rect(88, 0, 960, 640), Size(960, 640), Size(960, 640), Vec2(0, 0)},
        PolicyCase{ResolutionPolicy::NO_BORDER, k, k, Rect(0, (640 - 640 * k) / 2, 1136, 640 * k), Size(960, 640),
                   Size(960, 540.85f), Vec2(0, 49.58f)},
        PolicyCase{ResolutionPolicy::FIXED_HEIGHT, 1, 1, Rect(0, 0, 1136, 640), Size(1136, 640), Size(1136, 640),
                   Vec2(0, 0)},
        PolicyCase{ResolutionPolicy::FIXED_WIDTH, k, k, Rect(0, (640 - 541 * k) / 2, 1136, 541 * k), Size(960, 541),
                   Size(960, 541), Vec2(0, 0)},
        PolicyCase{ResolutionPolicy::EXACT_FIT, k, 1, Rect(0, 0, 1136, 640), Size(960, 640), Size(960, 640),
                   Vec2(0, 0)}));

TEST(GLViewTest, ZeroDesignSideChangesNothing) {
    PlainView view;
    view.setFrameSize(1136, 640);
    // A valid setting comes first, with a policy other than the one in the refused calls, so that
    // a partly applied call would show.
    view.setDesignResolutionSize(960, 640, ResolutionPolicy::EXACT_FIT);
    view.setDesignResolutionSize(0, 640, ResolutionPolicy::SHOW_ALL);
    view.setDesignResolutionSize(960, 0, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
    EXPECT_NEAR(view.getScaleX(), k, 1e-4);
    EXPECT_FLOAT_EQ(view.getScaleY(), 1.0f);
}

TEST(GLViewTest, NonPositiveFrameKeepsScalesAndViewport) {
    PlainView view;  // frame 0 x 0
    // With a 0x0 frame there is no ratio to compute, so the scale stays at its initial 1 and the
    // viewport stays empty.
    view.setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view.getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(view.getViewPortRect().size.width, 0.0f);
    // The design size and policy are stored all the same.
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 960.0f);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
}

TEST(GLViewTest, SetFrameSizeSetsDesignSizeWithoutRecomputing) {
    PlainView view;
    view.setFrameSize(1136, 640);
    view.setDesignResolutionSize(568, 320, ResolutionPolicy::SHOW_ALL);
    view.setFrameSize(100, 50);
    EXPECT_TRUE(view.getFrameSize().equals(Size(100, 50)));
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(100, 50)));
    // The scale is still 1136 / 568 = 2 from before; recomputed for a 100x50 design in a 100x50
    // frame it would be 1. Callers must set the design resolution again after changing the frame.
    EXPECT_FLOAT_EQ(view.getScaleX(), 2.0f);
}

TEST(GLViewTest, BaseSlotsAnswerTheirDefaults) {
    PlainView view;
    EXPECT_FALSE(view.windowShouldClose());
    EXPECT_FLOAT_EQ(view.getFrameZoomFactor(), 1.0f);
    EXPECT_EQ(view.getRetinaFactor(), 1);
    // The base class turns the request down by returning false, and the factor read next is still
    // 1.
    EXPECT_FALSE(view.setContentScaleFactor(2.0f));
    EXPECT_FLOAT_EQ(view.getContentScaleFactor(), 1.0f);
    EXPECT_FALSE(view.isRetinaDisplay());
    EXPECT_EQ(view.getEAGLView(), nullptr);
    view.setViewName("main");
    EXPECT_EQ(view.getViewName(), "main");
}

TEST(GLViewTest, ContextAttributesDefaultAndCopyInAndOut) {
    // The defaults can be checked only while nothing else in the process has left other attributes
    // behind, which is also why they are put back at the end. The EXPECT checks do not stop the
    // test, so that last line is reached even when one fails.
    GLContextAttrs saved = GLView::getGLContextAttrs();
    EXPECT_EQ(saved.redBits, 5);
    EXPECT_EQ(saved.greenBits, 6);
    EXPECT_EQ(saved.blueBits, 5);
    EXPECT_EQ(saved.alphaBits, 0);
    EXPECT_EQ(saved.depthBits, 16);
    EXPECT_EQ(saved.stencilBits, 0);
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    attrs.redBits = 1;  // a copy was taken
    EXPECT_EQ(GLView::getGLContextAttrs().redBits, 8);
    EXPECT_EQ(GLView::getGLContextAttrs().stencilBits, 8);
    GLView::setGLContextAttrs(saved);
}

TEST(GLViewTest, ViewportInPointsBecomesTheCamerasDefaultViewportInPixels) {
    // Taken by value, since the default viewport is shared by all cameras and is about to be
    // replaced.
    const experimental::Viewport saved = Camera::getDefaultViewport();
    PlainView view;
    view.setFrameSize(1136, 640);
    view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);  // scale 2, viewport (88, 0)
    view.setViewPortInPoints(10, 20, 100, 50);
    const experimental::Viewport& vp = Camera::getDefaultViewport();
    // Positions are scaled and then shifted by the viewport origin: 10 * 2 + 88 = 108 and 20 * 2 +
    // 0 = 40. Sizes are only scaled, so 100x50 becomes 200x100.
    EXPECT_FLOAT_EQ(vp._left, 108);
    EXPECT_FLOAT_EQ(vp._bottom, 40);
    EXPECT_FLOAT_EQ(vp._width, 200);
    EXPECT_FLOAT_EQ(vp._height, 100);
    Camera::setDefaultViewport(saved);
}

class GLViewScissorTest : public testing::GLTestContext {};

TEST_F(GLViewScissorTest, ScissorInPointsRoundTripsThroughGL) {
    PlainView view;
    view.setFrameSize(64, 64);
    // The ratios are 2 and 4, and SHOW_ALL takes 2. The 32 pixels of height are centred at (64 -
    // 32) / 2 = 16.
    view.setDesignResolutionSize(32, 16, ResolutionPolicy::SHOW_ALL);  // scale 2, viewport (0, 16, 64, 32)
    glEnable(GL_SCISSOR_TEST);
    // The test was switched on through GL directly, so the view has to answer from GL's state and
    // not from a flag of its own.
    EXPECT_TRUE(view.isScissorEnabled());
    view.setScissorInPoints(4, 2, 10, 5.7f);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The box is 4 * 2 + 0 = 8 and 2 * 2 + 16 = 20, with a width of 10 * 2 = 20.
    EXPECT_EQ(box[0], 8);
    EXPECT_EQ(box[1], 20);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 11);  // 11.4 truncated
    const Rect r = view.getScissorRect();
    EXPECT_FLOAT_EQ(r.origin.x, 4);
    EXPECT_FLOAT_EQ(r.origin.y, 2);
    EXPECT_FLOAT_EQ(r.size.width, 10);
    // GL keeps whole pixels, so the height comes back as 11 / 2 = 5.5 and not the 5.7 that was
    // set.
    EXPECT_FLOAT_EQ(r.size.height, 5.5f);

    // Drawing is cut to the scissor box: a clear reaches only its pixels.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled());
    // The box covers columns 8 to 27 and rows 20 to 30, counted from the bottom. Column 10 of row
    // 22 lies inside it and column 4 outside; 63 - 22 is the same row counted from the top of the
    // 64.
    EXPECT_TRUE(testing::colorNear(pixel(10, 63 - 22), testing::rgba(255, 0, 0)));
    EXPECT_TRUE(testing::colorNear(pixel(4, 63 - 22), testing::rgba(0, 0, 0, 0)));
}

} // namespace
} // namespace tessera
