/*
 * Checks the constraint kinds built over Bullet: the type and bodies each create form reports, the
 * forms that refuse a null body, and the limits and motor settings that come back from the
 * getters. The fixture makes two unit boxes but does not add them to the world. Only the first
 * test puts constraints and bodies into the world and steps it; the others work on constraints
 * that never join one.
 */
#include <btBulletDynamicsCommon.h>

#include "Physics3DTestSupport.h"
#include "tessera/physics3d/TSPhysics3DConstraint.h"

namespace tessera {
namespace testing {
namespace {

using ConstraintType = Physics3DConstraint::ConstraintType;

class Physics3DConstraintTest : public Physics3DFixture {
protected:
    void SetUp() override {
        // The base SetUp opens the autorelease pool and makes the world, so it must run before
        // anything is created here.
        Physics3DFixture::SetUp();
        _a = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0, 0));
        _b = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(2, 0, 0));
    }
    Physics3DRigidBody* _a = nullptr;
    Physics3DRigidBody* _b = nullptr;
};

TEST_F(Physics3DConstraintTest, EveryCreateFormMakesItsKindWithItsBodies) {
    Vec3 axisA(0, 0, 1);
    Vec3 axisB(0, 0, 1);
    // One create call with the kind and bodies it must report. A null body marks a side that the
    // form leaves open.
    struct Case {
        Physics3DConstraint* constraint;
        ConstraintType type;
        Physics3DRigidBody* bodyA;
        Physics3DRigidBody* bodyB;
    };
    // The rows are built while both boxes are still outside the world; creating a constraint needs
    // the body alone.
    const Case cases[] = {
        {Physics3DPointToPointConstraint::create(_a, Vec3(0, 1, 0)), ConstraintType::POINT_TO_POINT, _a, nullptr},
        {Physics3DPointToPointConstraint::create(_a, _b, Vec3(), Vec3()), ConstraintType::POINT_TO_POINT, _a, _b},
        {Physics3DHingeConstraint::create(_a, Mat4::IDENTITY, false), ConstraintType::HINGE, _a, nullptr},
        {Physics3DHingeConstraint::create(_a, Vec3(), axisA, false), ConstraintType::HINGE, _a, nullptr},
        {Physics3DHingeConstraint::create(_a, _b, Vec3(), Vec3(), axisA, axisB, false), ConstraintType::HINGE, _a, _b},
        {Physics3DHingeConstraint::create(_a, _b, Mat4::IDENTITY, Mat4::IDENTITY, false), ConstraintType::HINGE, _a, _b},
        {Physics3DSliderConstraint::create(_a, _b, Mat4::IDENTITY, Mat4::IDENTITY, true), ConstraintType::SLIDER, _a, _b},
        {Physics3DConeTwistConstraint::create(_a, Mat4::IDENTITY), ConstraintType::CONE_TWIST, _a, nullptr},
        {Physics3DConeTwistConstraint::create(_a, _b, Mat4::IDENTITY, Mat4::IDENTITY), ConstraintType::CONE_TWIST, _a, _b},
        {Physics3D6DofConstraint::create(_a, _b, Mat4::IDENTITY, Mat4::IDENTITY, true), ConstraintType::SIX_DOF, _a, _b},
        // One body: it is body B, and A stays null.
        {Physics3D6DofConstraint::create(_b, Mat4::IDENTITY, true), ConstraintType::SIX_DOF, nullptr, _b},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Names the failing row, since all rows share the same checks and would otherwise report
        // the same place.
        SCOPED_TRACE(index++);
        ASSERT_NE(c.constraint, nullptr);
        EXPECT_EQ(c.constraint->getConstraintType(), c.type);
        EXPECT_EQ(c.constraint->getBodyA(), c.bodyA);
        EXPECT_EQ(c.constraint->getBodyB(), c.bodyB);
        ASSERT_NE(c.constraint->getbtContraint(), nullptr);
        // The constraints join before their bodies do, so the step below also covers that order of
        // entry.
        _world->addPhysics3DConstraint(c.constraint);
    }
    _world->addPhysics3DObject(_a);
    _world->addPhysics3DObject(_b);
    _world->stepSimulate(1.0f / 60.0f);
    // One for each row of the table above, so a new row changes this number too.
    EXPECT_EQ(_world->getbtDynamicsWorld()->getNumConstraints(), 11);
}

TEST_F(Physics3DConstraintTest, FormsNamingANullBodyAnswerNull) {
    Vec3 axis(0, 0, 1);
    EXPECT_EQ(Physics3DPointToPointConstraint::create(nullptr, Vec3()), nullptr);
    // A null second body is refused as well; the call does not fall back to the form with one
    // body.
    EXPECT_EQ(Physics3DPointToPointConstraint::create(_a, nullptr, Vec3(), Vec3()), nullptr);
    EXPECT_EQ(Physics3DHingeConstraint::create(nullptr, Mat4::IDENTITY), nullptr);
    EXPECT_EQ(Physics3DHingeConstraint::create(_a, nullptr, Vec3(), Vec3(), axis, axis), nullptr);
    EXPECT_EQ(Physics3DSliderConstraint::create(nullptr, _b, Mat4::IDENTITY, Mat4::IDENTITY, true), nullptr);
    EXPECT_EQ(Physics3DConeTwistConstraint::create(_a, nullptr, Mat4::IDENTITY, Mat4::IDENTITY), nullptr);
    EXPECT_EQ(Physics3D6DofConstraint::create(nullptr, Mat4::IDENTITY, true), nullptr);
}

TEST_F(Physics3DConstraintTest, SliderAngleLimitsAreBroughtIntoOneTurn) {
    auto* slider = Physics3DSliderConstraint::create(_a, _b, Mat4::IDENTITY, Mat4::IDENTITY, true);
    struct Case {
        float in;
        float out;
    };
    // Values beyond half a turn move by one full turn, 2 pi or about 6.2832: 4 becomes -2.2832, -4
    // becomes 2.2832 and 7 becomes 0.7168. The value 1 is already within -pi to pi and stays.
    for (const Case& c : {Case{4.0f, 4.0f - 2.0f * static_cast<float>(M_PI)}, Case{-4.0f, 2.0f * static_cast<float>(M_PI) - 4.0f},
                          Case{1.0f, 1.0f}, Case{7.0f, 7.0f - 2.0f * static_cast<float>(M_PI)}}) {
        slider->setLowerAngLimit(c.in);
        EXPECT_NEAR(slider->getLowerAngLimit(), c.out, 1e-5f) << c.in;
        slider->setUpperAngLimit(c.in);
        EXPECT_NEAR(slider->getUpperAngLimit(), c.out, 1e-5f) << c.in;
    }
    slider->setSoftnessOrthoAng(0.4f);
    EXPECT_FLOAT_EQ(slider->getSoftnessOrthoAng(), 0.4f);
    slider->setPoweredAngMotor(true);
    EXPECT_TRUE(slider->getPoweredAngMotor());
}

TEST_F(Physics3DConstraintTest, KindOperationsForward) {
    auto* hinge = Physics3DHingeConstraint::create(_a, Mat4::IDENTITY);
    hinge->setLimit(-1.0f, 1.0f);
    EXPECT_FLOAT_EQ(hinge->getLowerLimit(), -1.0f);
    EXPECT_FLOAT_EQ(hinge->getUpperLimit(), 1.0f);
    // One call sets the switch, the target velocity and the largest impulse, which are then read
    // back separately.
    hinge->enableAngularMotor(true, 2.0f, 3.0f);
    EXPECT_TRUE(hinge->getEnableAngularMotor());
    EXPECT_FLOAT_EQ(hinge->getMotorTargetVelosity(), 2.0f);
    EXPECT_FLOAT_EQ(hinge->getMaxMotorImpulse(), 3.0f);

    auto* cone = Physics3DConeTwistConstraint::create(_a, Mat4::IDENTITY);
    // Whichever impulse setter ran last decides the flag: this one turns it on, and the plain
    // setter below turns it off again.
    cone->setMaxMotorImpulseNormalized(1.0f);
    EXPECT_TRUE(cone->isMaxMotorImpulseNormalized());
    cone->setMaxMotorImpulse(1.0f);
    EXPECT_FALSE(cone->isMaxMotorImpulseNormalized());
    // The first argument returns as swing span 1 and the third as twist span; the different values
    // would show a mix-up.
    cone->setLimit(0.5f, 0.6f, 0.7f);
    EXPECT_FLOAT_EQ(cone->getSwingSpan1(), 0.5f);
    EXPECT_FLOAT_EQ(cone->getTwistSpan(), 0.7f);

    auto* sixDof = Physics3D6DofConstraint::create(_a, _b, Mat4::IDENTITY, Mat4::IDENTITY, true);
    sixDof->setLinearLowerLimit(Vec3(-1, 0, 0));
    sixDof->setLinearUpperLimit(Vec3(1, 0, 0));
    EXPECT_EQ(sixDof->getLinearLowerLimit(), Vec3(-1, 0, 0));
    // Index 0 is the linear x axis, limited here to -1 to 1. The six degrees of freedom end at
    // index 5, so 6 and -1 are out of range and must answer false.
    EXPECT_TRUE(sixDof->isLimited(0));
    EXPECT_FALSE(sixDof->isLimited(6));
    EXPECT_FALSE(sixDof->isLimited(-1));

    auto* p2p = Physics3DPointToPointConstraint::create(_a, Vec3(0, 1, 0));
    // Replaces the pivot given to create, so the getter has to show y = 2 and not the earlier 1.
    p2p->setPivotPointInA(Vec3(0, 2, 0));
    EXPECT_EQ(p2p->getPivotPointInA(), Vec3(0, 2, 0));
    p2p->setBreakingImpulse(5.0f);
    EXPECT_FLOAT_EQ(p2p->getBreakingImpulse(), 5.0f);
    p2p->setEnabled(false);
    EXPECT_FALSE(p2p->isEnabled());
}

} // namespace
} // namespace testing
} // namespace tessera
