// Camera actions (the look-at transform pivoting on the anchor, the orbit, NaN starts,
// clones) and the action tween (values, keys, reverse, a target that is no delegate).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/LogCapture.h"
#include "tessera/actions/TSActionCamera.h"
#include "tessera/actions/TSActionTween.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// A node whose additional transform the test can read.
class CameraTarget : public Node {
public:
    static CameraTarget* create() {
        auto* node = new CameraTarget();
        node->init();
        node->autorelease();
        return node;
    }
    const Mat4* additional() const { return _useAdditionalTransform ? &_additionalTransform : nullptr; }
};

// Reaches the eye an orbit computed.
struct OrbitProbe : OrbitCamera {
    static const Vec3& eyeOf(const OrbitCamera* camera) { return camera->*(&OrbitProbe::_eye); }
};

::testing::AssertionResult matricesNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual.m[i] - expected.m[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.m[i] << ", expected "
                                                 << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

Mat4 lookAt(const Vec3& eye, const Vec3& center, const Vec3& up) {
    Mat4 m;
    Mat4::createLookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, up.x, up.y, up.z, &m);
    return m;
}

class CameraActionTest : public ::testing::Test {
protected:
    void SetUp() override { node = CameraTarget::create(); }
    void TearDown() override { pool.clear(); }

    AutoreleasePool pool;
    CameraTarget* node = nullptr;
};

// ActionCamera has no creator of its own: scripts make it with `new`, as here.
struct NewActionCamera : ActionCamera {
    static ActionCamera* make() { return autoreleased(new NewActionCamera()); }
};

TEST_F(CameraActionTest, SettersTurnTheTargetAboutItsAnchorPoint) {
    ActionCamera* camera = NewActionCamera::make();
    const Vec3 eye(0.3f, 0.2f, 1), center(0, 0, 0), up(0, 1, 0);

    // Without a target the vector is only stored.
    camera->setEye(eye);
    EXPECT_EQ(camera->getEye(), eye);
    EXPECT_EQ(node->additional(), nullptr);

    camera->startWithTarget(node);
    EXPECT_EQ(node->additional(), nullptr) << "the start applies nothing";

    // Anchor (0, 0): the bare look-at matrix.
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0, 0));
    camera->setEye(eye);
    ASSERT_NE(node->additional(), nullptr);
    EXPECT_TRUE(matricesNear(*node->additional(), lookAt(eye, center, up)));

    // A non-zero anchor: translate to it, look, translate back.
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    camera->setCenter(center);
    Mat4 to, back;
    Mat4::createTranslation(50, 25, 0, &to);
    Mat4::createTranslation(-50, -25, 0, &back);
    EXPECT_TRUE(matricesNear(*node->additional(), to * lookAt(eye, center, up) * back));

    camera->stop();
    EXPECT_NE(node->additional(), nullptr) << "the last transform stays after a stop";
}

TEST_F(CameraActionTest, DefaultCameraIsOneUnitAlongZ) {
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
    float r = -1, zenith = -1, azimuth = -1;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(zenith, 0);
    EXPECT_FLOAT_EQ(azimuth, 0);
}

TEST_F(CameraActionTest, OrbitSweepsTheEyeOnItsSphere) {
    // Zenith 0 → 90: the node ends seen edge-on, the eye FLT_EPSILON along +x.
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(1);
    const Vec3& eye = OrbitProbe::eyeOf(orbit);
    EXPECT_NEAR(eye.x, FLT_EPSILON, FLT_EPSILON * 1e-5);
    EXPECT_NEAR(eye.y, 0, FLT_EPSILON * 1e-5);
    EXPECT_NEAR(eye.z, 0, FLT_EPSILON * 1e-5);
    ASSERT_NE(node->additional(), nullptr);
    EXPECT_TRUE(matricesNear(*node->additional(), lookAt(eye, Vec3::ZERO, Vec3(0, 1, 0))));

    // Radius, zenith and azimuth all change linearly: halfway, radius 3, zenith 45°,
    // azimuth 30°.
    OrbitCamera* spiral = OrbitCamera::create(2, 2, 2, 30, 30, 10, 40);
    spiral->startWithTarget(node);
    spiral->update(0.5f);
    float r, zenith, azimuth;
    spiral->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_NEAR(r, 3, 1e-4);
    EXPECT_NEAR(zenith * 57.29578f, 45, 1e-3);
    EXPECT_NEAR(azimuth * 57.29578f, 30, 1e-3);
}

TEST_F(CameraActionTest, NaNStartValuesComeFromTheCurrentEyeOnce) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OrbitCamera* orbit = OrbitCamera::create(1, nan, 0, nan, 0, nan, 0);
    // An eye at radius 2, zenith 60°, azimuth 135° (x < 0 takes the far branch).
    const float rad = 2 * FLT_EPSILON;
    const float zen = 60 * 0.017453292f, azi = 135 * 0.017453292f;
    orbit->setEye(rad * std::sin(zen) * std::cos(azi), rad * std::sin(zen) * std::sin(azi), rad * std::cos(zen));
    const Vec3 before = OrbitProbe::eyeOf(orbit);

    orbit->startWithTarget(node);
    orbit->update(0);
    const Vec3& after = OrbitProbe::eyeOf(orbit);
    EXPECT_NEAR(after.x, before.x, FLT_EPSILON * 1e-4);
    EXPECT_NEAR(after.y, before.y, FLT_EPSILON * 1e-4);
    EXPECT_NEAR(after.z, before.z, FLT_EPSILON * 1e-4);

    // The replacement is stored: the clone carries the numbers, not the NaNs, and starts
    // from the default eye.
    OrbitCamera* copy = orbit->clone();
    float r, zenith, azimuth;
    copy->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(r, 1) << "the clone's eye is the default";
    copy->startWithTarget(node);
    copy->update(0);
    copy->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_NEAR(r, 2, 1e-4);
    EXPECT_NEAR(zenith * 57.29578f, 60, 1e-2);
    EXPECT_NEAR(azimuth * 57.29578f, 135, 1e-2);
}

TEST_F(CameraActionTest, ClonesAndReverses) {
    ActionCamera* camera = NewActionCamera::make();
    camera->setDuration(4);
    camera->setEye(1, 2, 3);
    camera->setCenter(Vec3(4, 5, 6));
    camera->setUp(Vec3(1, 0, 0));
    ActionCamera* copy = camera->clone();
    EXPECT_EQ(copy->getDuration(), 0);
    EXPECT_EQ(copy->getEye(), Vec3(0, 0, FLT_EPSILON));
    EXPECT_EQ(copy->getCenter(), Vec3(0, 0, 0));
    EXPECT_EQ(copy->getUp(), Vec3(0, 1, 0));

    OrbitCamera* orbit = OrbitCamera::create(2, 1, 0, 0, 90, 0, 0);
    ActionInterval* back = orbit->reverse();
    ASSERT_NE(dynamic_cast<ReverseTime*>(back), nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 2);
    // Played backwards: at its start the node is edge-on, as the orbit leaves it.
    back->startWithTarget(node);
    back->update(0);
    const Mat4 edgeOn = *node->additional();
    orbit->startWithTarget(CameraTarget::create());
    orbit->update(1);
    EXPECT_TRUE(matricesNear(edgeOn, lookAt(OrbitProbe::eyeOf(orbit), Vec3::ZERO, Vec3(0, 1, 0))));
}

// A node that takes tween values and records them.
class TweenTarget : public Node, public ActionTweenDelegate {
public:
    static TweenTarget* create() {
        auto* node = new TweenTarget();
        node->init();
        node->autorelease();
        return node;
    }
    void updateTweenAction(float value, const std::string& key) override { heard.emplace_back(value, key); }
    std::vector<std::pair<float, std::string>> heard;
};

class ActionTweenTest : public ::testing::Test {
protected:
    void TearDown() override { pool.clear(); }

    // Starts the tween and steps it by half its duration twice.
    std::vector<std::pair<float, std::string>> play(ActionInterval* tween) {
        TweenTarget* target = TweenTarget::create();
        tween->startWithTarget(target);
        tween->step(0);
        tween->step(tween->getDuration() / 2);
        tween->step(tween->getDuration() / 2);
        EXPECT_TRUE(tween->isDone());
        return target->heard;
    }

    AutoreleasePool pool;
};

TEST_F(ActionTweenTest, HandsTheValuesAndTheKeyUnchanged) {
    using Heard = std::vector<std::pair<float, std::string>>;
    EXPECT_EQ(play(ActionTween::create(2, "zoomScale", 1, 3)), (Heard{{1, "zoomScale"}, {2, "zoomScale"}, {3, "zoomScale"}}));
    EXPECT_EQ(play(ActionTween::create(2, "zoomScale", 1, 3)->reverse()),
              (Heard{{3, "zoomScale"}, {2, "zoomScale"}, {1, "zoomScale"}}));
    EXPECT_EQ(play(ActionTween::create(1, "", 5, 5)), (Heard{{5, ""}, {5, ""}, {5, ""}}));
    EXPECT_EQ(play(ActionTween::create(0.2f, "sliderXPosition", 0, 1)->clone()),
              (Heard{{0, "sliderXPosition"}, {0.5f, "sliderXPosition"}, {1, "sliderXPosition"}}));

    // Exactly `to` at the end, whatever the rounding on the way.
    TweenTarget* target = TweenTarget::create();
    ActionTween* odd = ActionTween::create(1, "k", 0.1f, 0.7f);
    odd->startWithTarget(target);
    odd->update(1);
    EXPECT_EQ(target->heard.back().first, 0.7f);
}

TEST_F(ActionTweenTest, ATargetThatTakesNoValuesHearsNothing) {
    tessera::testing::LogCapture log;
    Node* plain = Node::create();
    ActionTween* tween = ActionTween::create(1, "zoomScale", 0, 1);
    tween->startWithTarget(plain);
    tween->update(0.5f);
    tween->update(1);
    EXPECT_TRUE(log.contains("ActionTween"));
    EXPECT_EQ(log.all().size(), 1u) << "one line, at the start";
}

} // namespace
