/*
 * Checks a camera's matrices, its conversions between world and window, its culling and its place
 * in a scene, against a 480 by 320 window held by the Director. The fixture sets the window and a
 * 2D projection before each test and resets them afterwards. A default camera takes its kind from
 * the Director's projection when it is initialised, so tests that want the 3D one switch the
 * projection first. No frame is run; results are read from the camera directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSScene.h"
#include "support/MathAssert.h"
#include "DirectorWindow.h"

using namespace tessera;
using tessera::testing::DirectorWindow;
using tessera::testing::expectVec3Near;

namespace {

::testing::AssertionResult matEq(const Mat4& a, const Mat4& b, float tolerance = 0.0f) {
    // Stops at the first element that differs by more than the tolerance. The default of zero asks
    // for equal values, which suits matrices built by the same arithmetic.
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i] - b.m[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Used only with view and orthographic matrices, whose results need no divide by w.
Vec3 transformed(const Mat4& m, const Vec3& p) {
    Vec3 out;
    m.transformPoint(p, &out);
    return out;
}

class CameraTest : public ::testing::Test {
protected:
    static constexpr float kW = 480.0f;
    static constexpr float kH = 320.0f;

    void SetUp() override { DirectorWindow::set(Size(kW, kH), Director::Projection::_2D); }
    void TearDown() override {
        // Autoreleased cameras and scenes go first, while the window they were made for is still
        // set.
        PoolManager::getInstance()->getCurrentPool()->clear();
        DirectorWindow::set(Size::ZERO, Director::Projection::DEFAULT);
    }
};

} // namespace

TEST_F(CameraTest, DefaultCameraUnder2DProjectionIsOrthographicOverTheWindow) {
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    Mat4 expected;
    // The depth range is symmetric, so z = 0 lands in the middle of clip space; that is why the
    // corner checked below comes out at (1, 1, 0).
    Mat4::createOrthographicOffCenter(0, kW, 0, kH, -1024, 1024, &expected);
    EXPECT_TRUE(matEq(camera->getProjectionMatrix(), expected));
    EXPECT_EQ(camera->getNearPlane(), -1024.0f);
    EXPECT_EQ(camera->getFarPlane(), 1024.0f);
    expectVec3Near(camera->getPosition3D(), Vec3(0, 0, 0), 0.0f);
    expectVec3Near(camera->getRotation3D(), Vec3(0, 0, 0), 0.0f);
    EXPECT_EQ(camera->getDepth(), 0);
    // This is 127 * 256 plus a depth of 0.
    EXPECT_EQ(camera->getRenderOrder(), 32512);
    // The window's corners land on the clip square's corners.
    expectVec3Near(transformed(camera->getViewProjectionMatrix(), Vec3(kW, kH, 0)), Vec3(1, 1, 0), 1e-5f);

    Camera* perspective = Camera::createPerspective(60, kW / kH, 1, 100);
    EXPECT_EQ(perspective->getType(), Camera::Type::PERSPECTIVE);
    // A camera made this way starts one depth below the default camera, so its order is 127 * 256
    // - 1 = 32511.
    EXPECT_EQ(perspective->getDepth(), -1);
    EXPECT_EQ(perspective->getRenderOrder(), 32511);
}

TEST_F(CameraTest, DefaultCameraUnder3DProjectionLooksDownAtTheScreenPlane) {
    DirectorWindow::set(Size(kW, kH), Director::Projection::_3D);
    Camera* camera = Camera::create();
    // For a height of 320 the eye stands about 276.7 in front of the screen plane, and the far
    // plane, half a height further, is about 436.7 away.
    const float zEye = kH / 1.1566f;
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    expectVec3Near(camera->getPosition3D(), Vec3(kW / 2, kH / 2, zEye), 1e-3f);
    EXPECT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_NEAR(camera->getFarPlane(), zEye + kH / 2, 1e-3f);

    const Vec2 centre = camera->project(Vec3(kW / 2, kH / 2, 0));
    EXPECT_NEAR(centre.x, kW / 2, 1e-3f);
    EXPECT_NEAR(centre.y, kH / 2, 1e-3f);
    // The plane z = 0 nearly fills the window (0.9984 of its height), upright.
    const Vec2 topRight = camera->projectGL(Vec3(kW, kH, 0));
    // The corner is 240 from the centre, and the 0.0016 left over from 0.9984 moves it by about
    // 0.4, which the tolerance of 0.6 covers.
    EXPECT_NEAR(topRight.x, kW, 0.6f);
    EXPECT_NEAR(topRight.y, kH, 0.6f);
    const Vec3 point(100, 50, 0);
    const Vec2 down = camera->project(point);
    const Vec2 up = camera->projectGL(point);
    EXPECT_FLOAT_EQ(down.x, up.x);
    // project counts y down from the top and projectGL up from the bottom, so the two add up to
    // the window height: here about 270 and 50.
    EXPECT_NEAR(down.y, kH - up.y, 1e-3f);
}

TEST_F(CameraTest, UnprojectGivesNearAndFarPointsOnTheRayThroughTheWindowPoint) {
    DirectorWindow::set(Size(kW, kH), Director::Projection::_3D);
    Camera* camera = Camera::create();
    const Vec3 eye = camera->getPosition3D();
    // The z passed in picks the depth: 0 is the near plane and 1 the far plane.
    const Vec3 nearPoint = camera->unproject(Vec3(100, 80, 0));
    const Vec3 farPoint = camera->unproject(Vec3(100, 80, 1));
    // The camera looks straight down -Z, so the planes are at fixed z.
    EXPECT_NEAR(nearPoint.z, eye.z - camera->getNearPlane(), 1e-2f);
    // From an eye at about 276.7, a far plane 436.7 away lies at z = -160.
    EXPECT_NEAR(farPoint.z, eye.z - camera->getFarPlane(), 0.1f);
    // Projecting each point again must return the window point it came from, whatever its depth.
    for (const Vec3& p : {nearPoint, farPoint}) {
        const Vec2 back = camera->project(p);
        EXPECT_NEAR(back.x, 100.0f, 0.05f);
        EXPECT_NEAR(back.y, 80.0f, 0.05f);
    }
    // For unit vectors the length of the cross product is the sine of the angle between them, so
    // zero means that both points lie on one line through the eye. Normalising first keeps the
    // tolerance an angle, independent of how far away the points are.
    Vec3 cross;
    Vec3 a = nearPoint - eye;
    Vec3 b = farPoint - eye;
    a.normalize();
    b.normalize();
    Vec3::cross(a, b, &cross);
    EXPECT_NEAR(cross.length(), 0.0f, 1e-4f);
    // The GL form takes y upward.
    expectVec3Near(camera->unprojectGL(Vec3(100, kH - 80, 0)), nearPoint, 1e-3f);
}

TEST_F(CameraTest, ViewFollowsTheNodeAndAdditionalProjectionTakesEffectAtOnce) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    EXPECT_TRUE(matEq(camera->getViewMatrix(), Mat4::IDENTITY));
    // Kept as a copy, so that moving the camera cannot change the value compared against.
    const Mat4 before = camera->getViewProjectionMatrix();

    camera->setPosition3D(Vec3(10, 0, 0));
    // The view matrix undoes the camera's own transform: moving the camera 10 to the right shifts
    // the world 10 to the left.
    expectVec3Near(transformed(camera->getViewMatrix(), Vec3(0, 0, 0)), Vec3(-10, 0, 0), 1e-5f);
    EXPECT_FALSE(matEq(camera->getViewProjectionMatrix(), before));

    Mat4 scale;
    Mat4::createScale(2, 2, 2, &scale);
    const Mat4 unscaled = camera->getViewProjectionMatrix();
    camera->setAdditionalProjection(scale);
    // The extra matrix multiplies from the left, so it applies after view and projection, and it
    // shows without a visit in between.
    EXPECT_TRUE(matEq(camera->getViewProjectionMatrix(), scale * unscaled));
}

TEST_F(CameraTest, LookAtTurnsTheCameraToFaceTheTarget) {
    // The third eye needs a full half turn, and the last one turns about two axes at once; its
    // distance is 13, from 9 + 16 + 144 = 169, so the target lands at (0, 0, -13).
    const Vec3 eyes[] = {Vec3(0, 0, 10), Vec3(10, 0, 0), Vec3(0, 0, -10), Vec3(3, 4, 12)};
    for (const Vec3& eye : eyes) {
        SCOPED_TRACE(::testing::Message() << "eye " << eye.x << "," << eye.y << "," << eye.z);
        Camera* camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setPosition3D(eye);
        camera->lookAt(Vec3(0, 0, 0));
        // The target sits on the view's -Z axis at the eye's distance.
        expectVec3Near(transformed(camera->getViewMatrix(), Vec3(0, 0, 0)), Vec3(0, 0, -eye.length()), 1e-4f);
        // lookAt may change the rotation only, so the position is compared with no tolerance.
        expectVec3Near(camera->getPosition3D(), eye, 0.0f);
    }
}

TEST_F(CameraTest, DepthInViewIsTheDistanceInFrontOfTheCamera) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(0, 0, 10));
    Mat4 inFront;
    Mat4::createTranslation(0, 0, -5, &inFront);
    Mat4 behind;
    Mat4::createTranslation(3, 0, 20, &behind);
    // The camera is at z = 10 looking down -Z, so an object at z = -5 is 10 + 5 = 15 ahead. The
    // one at z = 20 gives 10 - 20 = -10, and its x of 3 plays no part: this is depth along the
    // view axis, not straight-line distance.
    EXPECT_NEAR(camera->getDepthInView(inFront), 15.0f, 1e-5f);
    EXPECT_NEAR(camera->getDepthInView(behind), -10.0f, 1e-5f);
}

TEST_F(CameraTest, FrustumKeepsBoxesInTheViewVolumeOnly) {
    // With a 90 degree field and an aspect of 1, the view reaches as far sideways as it does
    // ahead: at z = -10 it spans x from -10 to 10. A box from -20 to -5 there overlaps it, and one
    // from -60 to -50 does not. The near plane at z = -1 cuts the box from -2 to 2.
    Camera* camera = Camera::createPerspective(90, 1, 1, 100);
    struct Case {
        const char* name;
        AABB box;
        bool visible;
    } cases[] = {
        {"ahead", AABB(Vec3(-1, -1, -11), Vec3(1, 1, -9)), true},
        {"behind", AABB(Vec3(-1, -1, 9), Vec3(1, 1, 11)), false},
        {"far left", AABB(Vec3(-60, -1, -11), Vec3(-50, 1, -9)), false},
        {"past the far plane", AABB(Vec3(-1, -1, -300), Vec3(1, 1, -200)), false},
        {"across the near plane", AABB(Vec3(-1, -1, -2), Vec3(1, 1, 2)), true},
        {"across the left plane", AABB(Vec3(-20, -1, -11), Vec3(-5, 1, -9)), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(camera->isVisibleInFrustum(&c.box), c.visible) << c.name;
    }
    // Turning the camera round swaps what it sees.
    camera->setRotation3D(Vec3(0, 180, 0));
    EXPECT_FALSE(camera->isVisibleInFrustum(&cases[0].box));
    EXPECT_TRUE(camera->isVisibleInFrustum(&cases[1].box));
}

TEST_F(CameraTest, SetSceneListsTheCameraOnceAndUnlistsIt) {
    Scene* scene = Scene::create();
    scene->retain();
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->retain();
    // Emptying the pool leaves the test's own retain as the one reference to each object, so the
    // release further down destroys the camera at that very point.
    PoolManager::getInstance()->getCurrentPool()->clear();
    camera->setScene(scene);
    camera->setScene(scene);
    // Setting the same scene twice must not add a second entry.
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{camera});
    camera->setScene(nullptr);
    EXPECT_TRUE(scene->getCameras().empty());

    // A listed camera that goes away takes itself off the list.
    camera->setScene(scene);
    camera->release();
    // Without this the scene would keep a pointer to a destroyed camera.
    EXPECT_TRUE(scene->getCameras().empty());
    scene->release();
}

TEST_F(CameraTest, RenderOrderComesFromTheFrameBufferAndDepth) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setDepth(5);
    EXPECT_EQ(camera->getRenderOrder(), 127 * 256 + 5);
    camera->setDepth(-128);
    // 32512 - 128 = 32384, still above 126 * 256 + 127 = 32383. Orders from neighbouring high
    // parts therefore stay apart while depths fit a signed byte.
    EXPECT_EQ(camera->getRenderOrder(), 127 * 256 - 128);
}

TEST_F(CameraTest, BrushDefaultsToDepthAndCanBeReplacedOrRemoved) {
    Camera* camera = Camera::create();
    ASSERT_NE(camera->getBackgroundBrush(), nullptr);
    EXPECT_EQ(camera->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    // Depth 1 is the far end of GL's default range, so whatever the scene draws afterwards lies in
    // front of it.
    EXPECT_EQ(static_cast<CameraBackgroundDepthBrush*>(camera->getBackgroundBrush())->getDepth(), 1.0f);
    EXPECT_TRUE(camera->isBrushValid());

    CameraBackgroundBrush* none = CameraBackgroundBrush::createNoneBrush();
    camera->setBackgroundBrush(none);
    EXPECT_EQ(camera->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::NONE);
    // A brush that paints nothing still counts as valid; taking the brush away does not.
    EXPECT_TRUE(camera->isBrushValid());

    camera->setBackgroundBrush(nullptr);
    EXPECT_FALSE(camera->isBrushValid());
    camera->clearBackground();  // nothing to draw with, and no GL touched
}

TEST_F(CameraTest, VisitRecordsWhetherTheCameraMoved) {
    Camera* camera = Camera::create();
    camera->setPosition(Vec2(5, 5));
    // The first visit after the move finds a new view-projection and the second finds nothing
    // changed, so the flag describes the latest visit and does not stay set.
    camera->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(camera->isViewProjectionUpdated());
    camera->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FALSE(camera->isViewProjectionUpdated());
}

TEST_F(CameraTest, GetTypeFollowsTheLastInitialiser) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->initOrthographic(100, 100, -1, 1);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    camera->initDefault();  // the 2D projection of the fixture
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    DirectorWindow::set(Size(kW, kH), Director::Projection::_3D);
    // The projection is read at each call, so the same camera changes kind without being made
    // again.
    camera->initDefault();
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    // A custom projection leaves the camera as it is.
    camera->initOrthographic(100, 100, -1, 1);
    DirectorWindow::set(Size(kW, kH), Director::Projection::CUSTOM);
    // The previous initDefault made this camera perspective, so it was set back to orthographic
    // first; a custom projection handled like the 3D one would show up here.
    camera->initDefault();
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
}
