/*
 * Checks the director's matrix stacks, its projections, its conversions between window and GL
 * points, and what it asks of its view. The fixture takes the shared director inside a live GL
 * context, and tests that need a window size attach a counting view, from which the director takes
 * its dimensions. Mapping checks go through one helper that combines the projection and model-view
 * tops, so a wrong matrix on either stack shows up as a wrong corner or centre. Tear-down ends the
 * director and runs one more loop, so that state left on the stacks does not reach the next test.
 */
#include <gtest/gtest.h>

#include "DirectorTestSupport.h"
#include "support/GLTestContext.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSGLView.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

// A view over the test's headless context that counts what the director asks of it.
class CountingView : public GLView {
public:
    // The frame size given here is what the expected numbers in the tests derive from, such as 480
    // by 320.
    explicit CountingView(float width, float height) { setFrameSize(width, height); }
    // Just counts, so the object stays readable after the director has ended it.
    void end() override { ++ends; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }

    int ends = 0;
    int swaps = 0;
    int polls = 0;
};

// (x, y) of a point after projection and model-view, in normalised device coordinates.
Vec2 toNDC(Director* director, float x, float y, float z) {
    // The model-view matrix is on the right, so it applies to the point first and the projection
    // second.
    const Mat4 t = director->getMatrix(MatrixStackType::PROJECTION) * director->getMatrix(MatrixStackType::MODELVIEW);
    Vec4 clip;
    t.transformVector(Vec4(x, y, z, 1), &clip);
    // A perspective projection leaves w different from 1, so x and y are clip coordinates until
    // divided by it. The visible range is then -1 to 1 on both axes.
    return Vec2(clip.x / clip.w, clip.y / clip.w);
}

class DirectorProjectionTest : public GLTestContext {
protected:
    void SetUp() override {
        // The base set-up comes first and its tear-down last, so the director is fetched and
        // purged while the GL context exists.
        GLTestContext::SetUp();
        _director = Director::getInstance();
        _director->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override {
        // The purge deletes GL objects, so it runs while the context is current.
        Director::getInstance()->end();
        // end() is just a request; the purge happens in the next mainLoop. The instance is fetched
        // again instead of using _director, because a test may already have ended the one it
        // started with.
        Director::getInstance()->mainLoop();
        // Released after the purge, when the director no longer needs it. It stays null in tests
        // that attach no view.
        if (_view != nullptr) _view->release();
        GLTestContext::TearDown();
    }

    // Call it at most once per test: _view keeps the creation reference that TearDown releases,
    // and a second call would overwrite the first pointer.
    CountingView* attachView(float width, float height) {
        _view = new CountingView(width, height);
        _director->setOpenGLView(_view);
        return _view;
    }

    Director* _director = nullptr;
    CountingView* _view = nullptr;
};

TEST_F(DirectorProjectionTest, MatrixStacksAreIndependent) {
    for (MatrixStackType type : {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION, MatrixStackType::TEXTURE}) {
        EXPECT_TRUE(matrixNear(_director->getMatrix(type), Mat4::IDENTITY));
    }
    Mat4 move;
    Mat4::createTranslation(1, 2, 3, &move);
    _director->pushMatrix(MatrixStackType::PROJECTION);
    // The pushed top is still identity, so multiplying by the translation must give exactly the
    // translation.
    _director->multiplyMatrix(MatrixStackType::PROJECTION, move);
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::PROJECTION), move));
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY));
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::TEXTURE), Mat4::IDENTITY));
    _director->popMatrix(MatrixStackType::PROJECTION);
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::PROJECTION), Mat4::IDENTITY));

    // multiply applies the new matrix first: scale then translate moves by (1, 2, 3).
    Mat4 scale;
    Mat4::createScale(2, 2, 2, &scale);
    _director->loadMatrix(MatrixStackType::TEXTURE, move);
    // The top becomes move * scale: (1, 1, 1) is scaled to (2, 2, 2), then moved to (3, 4, 5). The
    // opposite order would give (4, 6, 8).
    _director->multiplyMatrix(MatrixStackType::TEXTURE, scale);
    Vec3 point(1, 1, 1);
    _director->getMatrix(MatrixStackType::TEXTURE).transformPoint(&point);
    EXPECT_FLOAT_EQ(point.x, 3);
    EXPECT_FLOAT_EQ(point.y, 4);
    EXPECT_FLOAT_EQ(point.z, 5);
    _director->loadIdentityMatrix(MatrixStackType::TEXTURE);
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::TEXTURE), Mat4::IDENTITY));
}

TEST_F(DirectorProjectionTest, BadStackTypesAndOverPoppingAreHarmless) {
    const auto bad = static_cast<MatrixStackType>(7);
    Mat4 move;
    Mat4::createTranslation(1, 2, 3, &move);
    _director->loadMatrix(MatrixStackType::MODELVIEW, move);
    _director->pushMatrix(bad);
    _director->loadMatrix(bad, Mat4::IDENTITY);
    _director->popMatrix(bad);
    EXPECT_TRUE(matrixNear(_director->getMatrix(bad), move));  // answers the model-view top

    // Popping the last matrix would leave nothing to answer.
    _director->popMatrix(MatrixStackType::MODELVIEW);
    // Nothing valid was pushed, so the stack holds a single matrix; both pops must leave it, and
    // the loaded translation is still the answer.
    _director->popMatrix(MatrixStackType::MODELVIEW);
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::MODELVIEW), move));
}

TEST_F(DirectorProjectionTest, KmShimsWorkOnTheModelViewStack) {
    kmGLPushMatrix();
    // The shims take no director argument; they act on the shared one. The point's x goes from 1
    // to 1 + 10 = 11, and the pop brings identity back.
    kmGLTranslatef(10, 0, 0);
    Vec3 point(1, 1, 0);
    _director->getMatrix(MatrixStackType::MODELVIEW).transformPoint(&point);
    EXPECT_FLOAT_EQ(point.x, 11);
    kmGLPopMatrix();
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY));
    EXPECT_STREQ(tesseraVersion(), "tessera-3.10");
}

TEST_F(DirectorProjectionTest, ThreeDProjectionCentresTheWindow) {
    attachView(480, 320);
    EXPECT_EQ(_director->getProjection(), Director::Projection::_3D);
    // The eye distance depends on the height alone: 320 / 1.1566 is about 276.7.
    EXPECT_NEAR(_director->getZEye(), 320 / 1.1566f, 1e-3);
    const Vec2 centre = toNDC(_director, 240, 160, 0);
    EXPECT_NEAR(centre.x, 0, 1e-5);
    EXPECT_NEAR(centre.y, 0, 1e-5);
    // The plane z = 0 nearly fills the viewport.
    const Vec2 corner = toNDC(_director, 480, 320, 0);
    EXPECT_NEAR(corner.x, 1, 0.01);
    EXPECT_NEAR(corner.y, 1, 0.01);
    // Something at the far plane is just inside the depth range.
    Vec4 clip;
    const Mat4 t = _director->getMatrix(MatrixStackType::PROJECTION);
    // The z works out as -160 + 0.01: the far plane lies 160, half the height, behind z = 0, and
    // the small offset keeps the point on the near side of it. The point is in world coordinates,
    // so the camera's placement must already be part of the projection matrix.
    t.transformVector(Vec4(240, 160, 320 / 1.1566f - (320 / 1.1566f + 160) + 0.01f, 1), &clip);
    EXPECT_NEAR(clip.z / clip.w, 1, 1e-3);
}

TEST_F(DirectorProjectionTest, TwoDProjectionMapsCornersAndConvertsPoints) {
    attachView(480, 320);
    _director->setProjection(Director::Projection::_2D);
    const Vec2 origin = toNDC(_director, 0, 0, 0);
    const Vec2 far = toNDC(_director, 480, 320, 0);
    EXPECT_NEAR(origin.x, -1, 1e-5);
    EXPECT_NEAR(origin.y, -1, 1e-5);
    EXPECT_NEAR(far.x, 1, 1e-5);
    EXPECT_NEAR(far.y, 1, 1e-5);

    // Window points count y downwards from the top, GL points upwards from the bottom, so y = 0
    // becomes 320 - 0 = 320.
    const Vec2 gl = _director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(gl.x, 0, 1e-3);
    EXPECT_NEAR(gl.y, 320, 1e-3);
    const Vec2 ui = _director->convertToUI(gl);
    EXPECT_NEAR(ui.x, 0, 1e-3);
    EXPECT_NEAR(ui.y, 0, 1e-3);
}

// A reset tears the caches down with the matrix stacks; the projection comes back with them,
// between frames and when a handler asks inside a frame, or every touch lands in the middle.
TEST_F(DirectorProjectionTest, TheProjectionComesBackAfterAReset) {
    attachView(480, 320);
    for (const auto projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        for (const bool insideFrame : {false, true}) {
            _director->setProjection(projection);
            if (insideFrame) {
                // The reset unschedules the function: it runs once.
                _director->getScheduler()->schedulePerFrame([this](float) { _director->reset(); }, this, 0, false);
                // The scheduled function resets during this loop's update step, so the checks
                // below see the state after the frame has finished around the reset.
                _director->mainLoop();
            } else {
                _director->reset();
            }
            const Vec2 gl = _director->convertToGL(Vec2(0, 0));
            // Half a point of tolerance allows for the 3D rounds, where the mapping is close but
            // not exact. The streamed values tell which of the four combinations failed.
            EXPECT_NEAR(gl.x, 0, 0.5f) << int(projection) << insideFrame;
            EXPECT_NEAR(gl.y, 320, 0.5f) << int(projection) << insideFrame;
            const Vec2 far = toNDC(_director, 480, 320, 0);
            EXPECT_NEAR(far.x, 1, 1e-2) << int(projection) << insideFrame;
            EXPECT_NEAR(far.y, 1, 1e-2) << int(projection) << insideFrame;
            EXPECT_EQ(_director->getProjection(), projection);
        }
    }
}

TEST_F(DirectorProjectionTest, ConversionsRoundTripIn3D) {
    attachView(480, 320);
    for (const Vec2& ui : {Vec2(0, 0), Vec2(240, 160), Vec2(100, 300), Vec2(480, 320)}) {
        const Vec2 gl = _director->convertToGL(ui);
        EXPECT_NEAR(gl.x, ui.x, 0.5f);  // the 3D camera almost matches the 2D mapping
        EXPECT_NEAR(gl.y, 320 - ui.y, 0.5f);
        // The way back is held to a tighter tolerance than the way out: the small perspective
        // difference cancels when the same matrices are used both ways.
        const Vec2 back = _director->convertToUI(gl);
        EXPECT_NEAR(back.x, ui.x, 1e-2);
        EXPECT_NEAR(back.y, ui.y, 1e-2);
    }
}

TEST_F(DirectorProjectionTest, ConversionsWithoutAViewPassPointsThrough) {
    // With no window height to flip against, y stays 34.
    const Vec2 gl = _director->convertToGL(Vec2(12, 34));
    EXPECT_FLOAT_EQ(gl.x, 12);
    EXPECT_FLOAT_EQ(gl.y, 34);
}

TEST_F(DirectorProjectionTest, ProjectionChangeIsAnnouncedAndCustomLeavesTheStacks) {
    attachView(480, 320);
    int announced = 0;
    // Added after the view is attached, so projection changes made while attaching are not
    // counted.
    _director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                            [&](EventCustom*) { ++announced; });
    Mat4 mine;
    Mat4::createScale(3, 3, 3, &mine);
    _director->loadMatrix(MatrixStackType::PROJECTION, mine);
    _director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(_director->getProjection(), Director::Projection::CUSTOM);
    // A custom projection belongs to the caller: the change is announced, but the matrix loaded
    // beforehand must survive it.
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::PROJECTION), mine));
}

TEST_F(DirectorProjectionTest, ViewSetsSizesGpuFactsAndDrivesTheFrame) {
    CountingView* view = attachView(480, 320);
    EXPECT_EQ(_director->getOpenGLView(), view);
    EXPECT_FLOAT_EQ(_director->getWinSize().width, 480);
    EXPECT_FLOAT_EQ(_director->getWinSize().height, 320);
    _director->setContentScaleFactor(2);
    // Pixels are points times the scale factor, 480 * 2 = 960, while the visible size below stays
    // in points.
    EXPECT_FLOAT_EQ(_director->getWinSizeInPixels().width, 960);
    EXPECT_FLOAT_EQ(_director->getWinSizeInPixels().height, 640);
    EXPECT_FLOAT_EQ(_director->getVisibleSize().width, 480);
    // The renderer's name differs between machines, so the test asks just that one was recorded.
    EXPECT_FALSE(Configuration::getInstance()->getValue("gl.renderer").asString().empty());

    CallLog log;
    _director->runWithScene(RecordingScene::create("A", &log));
    _director->mainLoop();
    _director->mainLoop();
    EXPECT_EQ(view->polls, 2);
    EXPECT_EQ(view->swaps, 2);

    // Ended inside the test because the scene writes its exit calls to the local log, which must
    // still exist then.
    _director->end();
    _director->mainLoop();
    EXPECT_EQ(view->ends, 1);
    // The purge retires the old director, so the pointer is refreshed; the new one must not
    // inherit the view.
    _director = Director::getInstance();
    EXPECT_EQ(_director->getOpenGLView(), nullptr);
}

} // namespace
