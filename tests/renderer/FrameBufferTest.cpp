/*
 * Runs frame buffers against a live GL context and asks GL itself for bindings, attachments and
 * pixels, besides checking the objects' own getters. Frame buffers and targets come from static
 * create functions, are joined by the attach calls, and reach GL when applyFBO or clearFBO binds
 * them. The default frame buffer and the list of live ones are static state, and what stays bound
 * after a clear depends on whether a default exists. The default takes over whatever is bound at
 * its creation, so tests bind first and create second.
 */
#include <gtest/gtest.h>

#include "support/GLTestContext.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "support/GLQueries.h"

using tessera::Color4F;
using tessera::experimental::FrameBuffer;
using tessera::experimental::RenderTargetBase;
using tessera::experimental::RenderTarget;
using tessera::experimental::RenderTargetDepthStencil;
using tessera::experimental::RenderTargetRenderBuffer;
using tessera::experimental::Viewport;
using tessera::testing::colorNear;
using tessera::testing::rgba;
using tessera::testing::integer;

namespace {

class FrameBufferTest : public tessera::testing::GLTestContext {
protected:
    // getOrCreateDefaultFBO only asks whether there is a view; it never touches it.
    tessera::GLView* someView() { return reinterpret_cast<tessera::GLView*>(&_viewStandIn); }

    // An offscreen frame buffer of the test's size with an RGBA colour renderbuffer
    // and a packed depth-stencil buffer.
    FrameBuffer* makeOffscreen(uint8_t fid) {
        FrameBuffer* fb = FrameBuffer::create(fid, kWidth, kHeight);
        // Only the frame buffer is checked here. The targets go straight into the attach calls, so
        // a test that depends on them asserts that both target getters return non-null.
        if (fb == nullptr) return nullptr;
        fb->attachRenderTarget(RenderTargetRenderBuffer::create(kWidth, kHeight));
        fb->attachDepthStencilTarget(RenderTargetDepthStencil::create(kWidth, kHeight));
        return fb;
    }

private:
    // Only the address of this int serves, as a non-null view pointer. Any access through it as a
    // GLView would be undefined behaviour.
    int _viewStandIn = 0;
};

TEST(ViewportTest, DefaultsToTheWholeFrameBuffer) {
    Viewport whole;
    EXPECT_FLOAT_EQ(whole._left, 0.0f);
    EXPECT_FLOAT_EQ(whole._bottom, 0.0f);
    EXPECT_FLOAT_EQ(whole._width, 1.0f);
    EXPECT_FLOAT_EQ(whole._height, 1.0f);
    // Arguments run left, bottom, width, height. The distinct values 0.25 and 0.75 would reveal
    // bottom and height being swapped.
    Viewport quarter(0.5f, 0.25f, 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(quarter._bottom, 0.25f);
    EXPECT_FLOAT_EQ(quarter._height, 0.75f);
}

TEST_F(FrameBufferTest, DefaultFrameBufferWrapsTheBoundOneAndIsMadeOnce) {
    // A null view must leave no default behind, or the call with a view further down would return
    // that one instead of picking up viewFbo.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);

    GLuint viewFbo = 0;
    glGenFramebuffers(1, &viewFbo);
    // Binding turns the generated name into a real frame buffer object and makes it the one that
    // getOrCreateDefaultFBO finds, so it has to come before that call.
    glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
    FrameBuffer* fb = FrameBuffer::getOrCreateDefaultFBO(someView());
    ASSERT_NE(fb, nullptr);
    EXPECT_TRUE(fb->isDefaultFBO());
    EXPECT_EQ(fb->getFBO(), viewFbo);

    // A second call does not look at GL again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(someView()), fb);
    EXPECT_EQ(fb->getFBO(), viewFbo);

    // Binding 0 is in force here, so finding viewFbo bound afterwards shows that the name recorded
    // at creation is used.
    FrameBuffer::applyDefaultFBO();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(viewFbo));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &viewFbo);
}

TEST_F(FrameBufferTest, ClearingTheDefaultUsesItsValuesAndLeavesItBound) {
    FrameBuffer* fb = FrameBuffer::getOrCreateDefaultFBO(someView());
    ASSERT_NE(fb, nullptr);
    // These values differ from what the frame buffer is expected to use (opaque black, depth 1,
    // stencil 0), so the checks pass only if clearFBO sets its own.
    glClearColor(1, 1, 1, 1);
    glClearDepthf(0.25f);
    glClearStencil(7);
    glClear(GL_COLOR_BUFFER_BIT);

    fb->clearFBO();
    EXPECT_TRUE(colorNear(pixel(3, 3), rgba(0, 0, 0, 255)));
    // GL clamps the depth clear value to 0..1, so a remaining -1 would mean that the query wrote
    // nothing.
    GLfloat depth = -1;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    EXPECT_EQ(integer(GL_STENCIL_CLEAR_VALUE), 0);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(fb->getFBO()));

    fb->setClearColor(Color4F(0.0f, 1.0f, 0.0f, 1.0f));
    fb->clearFBO();
    EXPECT_TRUE(colorNear(pixel(3, 3), rgba(0, 255, 0)));
}

TEST_F(FrameBufferTest, DestroyingTheDefaultForgetsItButKeepsTheViewsObject) {
    GLuint viewFbo = 0;
    glGenFramebuffers(1, &viewFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
    FrameBuffer* fb = FrameBuffer::getOrCreateDefaultFBO(someView());
    ASSERT_NE(fb, nullptr);
    // The count is compared as a difference, which keeps the test independent of other live frame
    // buffers.
    const size_t live = FrameBuffer::getAllFrameBuffers().size();
    // From here on fb dangles and must not be used.
    drainPool();  // the only reference goes
    EXPECT_EQ(FrameBuffer::getAllFrameBuffers().size(), live - 1);

    // The view still renders into its frame buffer object.
    EXPECT_EQ(glIsFramebuffer(viewFbo), GL_TRUE);

    // With 0 bound first, a default that had not been forgotten would show itself by bringing
    // viewFbo back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::applyDefaultFBO();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);

    // The new default wraps the binding of this moment, which is 0, not the one its predecessor
    // had.
    FrameBuffer* again = FrameBuffer::getOrCreateDefaultFBO(someView());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getFBO(), 0u);
    glDeleteFramebuffers(1, &viewFbo);
}

TEST_F(FrameBufferTest, OffscreenTargetsAreAttachedAndDrawnInto) {
    FrameBuffer* fb = makeOffscreen(3);
    ASSERT_NE(fb, nullptr);
    ASSERT_NE(fb->getRenderTarget(), nullptr);
    ASSERT_NE(fb->getDepthStencilTarget(), nullptr);
    EXPECT_EQ(fb->getRenderTarget()->getType(), RenderTargetBase::Type::RenderBuffer);
    EXPECT_EQ(fb->getFID(), 3);
    EXPECT_EQ(fb->getWidth(), unsigned(kWidth));
    EXPECT_FALSE(fb->isDefaultFBO());

    // Targets reach GL when the frame buffer is bound, and the queries below read the bound one,
    // so they have to follow this call.
    fb->applyFBO();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(fb->getFBO()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    // The packed buffer also has to appear at the stencil point, not just at the depth point.
    EXPECT_EQ(GLuint(attached), fb->getDepthStencilTarget()->getBuffer());

    // GL may grant more bits than requested, hence lower bounds instead of exact values.
    EXPECT_GE(integer(GL_DEPTH_BITS), 16);
    EXPECT_GE(integer(GL_STENCIL_BITS), 8);

    fb->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    fb->clearFBO();
    // Without a default frame buffer the offscreen one stays bound.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(fb->getFBO()));
    EXPECT_TRUE(colorNear(pixel(5, 5), rgba(255, 0, 0)));
    // The screen is untouched.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_TRUE(colorNear(pixel(5, 5), rgba(0, 0, 0, 0)));
    fb->applyFBO();
    EXPECT_TRUE(colorNear(pixel(5, 5), rgba(255, 0, 0)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FrameBufferTest, ClearAllClearsEveryLiveFrameBufferWithItsOwnColour) {
    FrameBuffer* screen = FrameBuffer::getOrCreateDefaultFBO(someView());
    FrameBuffer* a = makeOffscreen(1);
    FrameBuffer* b = makeOffscreen(2);
    ASSERT_TRUE(screen != nullptr && a != nullptr && b != nullptr);
    // Three different colours make a clear with the wrong colour or the wrong binding visible.
    screen->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    a->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    b->setClearColor(Color4F(0.0f, 1.0f, 0.0f, 1.0f));

    FrameBuffer::clearAllFBOs();
    // With a default alive the binding ends there, unlike the offscreen test, where no default
    // exists.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(screen->getFBO()));
    EXPECT_TRUE(colorNear(pixel(1, 1), rgba(0, 0, 255)));
    a->applyFBO();
    EXPECT_TRUE(colorNear(pixel(1, 1), rgba(255, 0, 0)));
    b->applyFBO();
    EXPECT_TRUE(colorNear(pixel(1, 1), rgba(0, 255, 0)));
    FrameBuffer::applyDefaultFBO();
}

TEST_F(FrameBufferTest, ReplacingATargetReattachesAtTheNextBind) {
    FrameBuffer* fb = makeOffscreen(1);
    ASSERT_NE(fb, nullptr);
    fb->setClearColor(Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    // This clear attaches the first renderbuffer in GL, so that the next attach replaces something
    // GL already knows.
    fb->clearFBO();

    RenderTargetRenderBuffer* fresh = RenderTargetRenderBuffer::create(kWidth, kHeight);
    ASSERT_NE(fresh, nullptr);
    fb->attachRenderTarget(fresh);
    fb->applyFBO();
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(GLuint(attached), fresh->getBuffer());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FrameBufferTest, TextureTargetReceivesTheDrawing) {
    FrameBuffer* fb = FrameBuffer::create(4, kWidth, kHeight);
    ASSERT_NE(fb, nullptr);
    RenderTarget* target = RenderTarget::create(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->getTexture(), nullptr);
    EXPECT_EQ(target->getType(), RenderTargetBase::Type::Texture2D);
    fb->attachRenderTarget(target);
    fb->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    // No default exists in this test, so fb stays bound after the clear and the status and
    // attachment queries below read it.
    fb->clearFBO();
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(GLuint(attached), target->getTexture()->getName());
    EXPECT_TRUE(colorNear(pixel(2, 2), rgba(0, 0, 255)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FrameBufferTest, BadSizesAndTheDefaultRefuseTargets) {
    // One zero dimension is enough for a refusal, whichever side it is on.
    EXPECT_EQ(RenderTargetRenderBuffer::create(0, 4), nullptr);
    EXPECT_EQ(RenderTargetDepthStencil::create(4, 0), nullptr);
    EXPECT_EQ(RenderTarget::create(0, 0), nullptr);

    FrameBuffer* screen = FrameBuffer::getOrCreateDefaultFBO(someView());
    ASSERT_NE(screen, nullptr);
    // A size of 4 by 4 is valid, so the null target below comes from the default frame buffer's
    // refusal and not from a failed create.
    screen->attachRenderTarget(RenderTargetRenderBuffer::create(4, 4));
    EXPECT_EQ(screen->getRenderTarget(), nullptr);
}

} // namespace
