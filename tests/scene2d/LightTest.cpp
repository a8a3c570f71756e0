/*
 * Checks lights as scene nodes: a direction is stored as the node's rotation and read back from
 * its transform, and entering or leaving a running scene puts a light in that scene's list or
 * takes it out. The fixture enters an empty scene by hand, so a light added to it registers at
 * once. The tests on directions and created values make no use of that scene and read lights
 * straight after creating them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSLight.h"
#include "tessera/scene2d/TSScene.h"
#include "support/MathAssert.h"

using namespace tessera;
using tessera::testing::expectVec3Near;

namespace {

// Counts the pointer's occurrences instead of just finding it, so that a light listed twice gives
// 2 and fails the test.
size_t countOf(const std::vector<BaseLight*>& lights, BaseLight* light) {
    return static_cast<size_t>(std::count(lights.begin(), lights.end(), light));
}

class LightTest : public ::testing::Test {
protected:
    void SetUp() override {
        _scene = Scene::create();
        _scene->retain();
        _scene->onEnter();
    }
    void TearDown() override {
        // Exit comes before release so that the scene's nodes leave while the scene is still
        // alive; clearing the pool then drops what create() autoreleased.
        _scene->onExit();
        _scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    Scene* _scene = nullptr;
};

} // namespace

TEST_F(LightTest, DirectionTurnsTheNodesMinusZAxis) {
    struct Case {
        Vec3 direction;
        Vec3 expected;  // normalised direction
    } cases[] = {
        {Vec3(0, 0, -1), Vec3(0, 0, -1)}, {Vec3(1, 0, 0), Vec3(1, 0, 0)},   {Vec3(2, 0, 0), Vec3(1, 0, 0)},
        {Vec3(0, -1, 0), Vec3(0, -1, 0)}, {Vec3(0, 0, 3), Vec3(0, 0, 1)},   {Vec3(1, -1, -1), Vec3(1, -1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        DirectionLight* light = DirectionLight::create(c.direction, Color3B(255, 255, 255));
        // Copied because normalize() changes the vector in place and c is const: (1, -1, -1)
        // becomes about (0.577, -0.577, -0.577).
        Vec3 expected = c.expected;
        expected.normalize();
        expectVec3Near(light->getDirection(), expected, 1e-5f);
    }
    DirectionLight* straight = DirectionLight::create(Vec3(0, 0, -1), Color3B(1, 2, 3));
    expectVec3Near(straight->getRotation3D(), Vec3(0, 0, 0), 1e-5f);
    EXPECT_EQ(straight->getColor(), Color3B(1, 2, 3));
    DirectionLight* sideways = DirectionLight::create(Vec3(1, 0, 0), Color3B(1, 2, 3));
    // A turn of -90 degrees about Y takes -Z to +X, the direction asked for.
    EXPECT_NEAR(sideways->getRotation3D().y, -90.0f, 1e-4f);
}

TEST_F(LightTest, DirectionInWorldFollowsParentsAndIsNotNormalised) {
    Node* parent = Node::create();
    parent->setRotation3D(Vec3(0, 90, 0));  // turns -Z towards -X
    SpotLight* light = SpotLight::create(Vec3(0, 0, -1), Vec3(0, 0, 0), Color3B(), 0.1f, 0.2f, 10);
    parent->addChild(light);
    expectVec3Near(light->getDirection(), Vec3(0, 0, -1), 1e-5f);
    expectVec3Near(light->getDirectionInWorld(), Vec3(-1, 0, 0), 1e-5f);
    // The scale is in the same transform as the rotation, so the unit vector comes back with
    // length 2. A caller that needs a unit vector has to normalise it.
    light->setScale(2);
    expectVec3Near(light->getDirection(), Vec3(0, 0, -2), 1e-5f);
}

TEST_F(LightTest, KindsKeepWhatTheyWereCreatedWith) {
    PointLight* point = PointLight::create(Vec3(1, 2, 3), Color3B(10, 20, 30), 50);
    EXPECT_EQ(point->getLightType(), LightType::POINT);
    expectVec3Near(point->getPosition3D(), Vec3(1, 2, 3), 0);
    EXPECT_EQ(point->getRange(), 50.0f);
    EXPECT_EQ(point->getColor(), Color3B(10, 20, 30));

    SpotLight* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(4, 5, 6), Color3B(1, 1, 1), 0.5f, 1.0f, 7);
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);
    expectVec3Near(spot->getPosition3D(), Vec3(4, 5, 6), 0);
    // The angles are in radians and read back as cosines: cos(0.5) is about 0.878 and cos(1.0)
    // about 0.540, so the wider cone has the smaller value.
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), std::cos(0.5f));
    EXPECT_FLOAT_EQ(spot->getCosOuterAngle(), std::cos(1.0f));
    EXPECT_EQ(spot->getRange(), 7.0f);
    spot->setInnerAngle(0);
    EXPECT_EQ(spot->getCosInnerAngle(), 1.0f);

    AmbientLight* ambient = AmbientLight::create(Color3B(9, 8, 7));
    EXPECT_EQ(ambient->getLightType(), LightType::AMBIENT);
    EXPECT_EQ(ambient->getColor(), Color3B(9, 8, 7));
    EXPECT_EQ(DirectionLight::create(Vec3(0, 0, -1), Color3B())->getLightType(), LightType::DIRECTIONAL);

    EXPECT_EQ(ambient->getIntensity(), 1.0f);
    EXPECT_EQ(ambient->getLightFlag(), 1u);
    EXPECT_TRUE(ambient->isEnabled());
}

TEST_F(LightTest, LightsJoinAndLeaveTheirScene) {
    AmbientLight* light = AmbientLight::create(Color3B());
    _scene->addChild(light);
    EXPECT_EQ(countOf(_scene->getLights(), light), 1u);

    // Disabling or changing the flag keeps it listed; meshes skip it themselves.
    light->setEnabled(false);
    light->setLightFlag(static_cast<unsigned int>(LightFlag::LIGHT3));
    EXPECT_EQ(countOf(_scene->getLights(), light), 1u);

    light->retain();
    light->removeFromParent();
    EXPECT_TRUE(_scene->getLights().empty());
    _scene->addChild(light);
    light->onEnter();  // a second enter does not list it twice
    EXPECT_EQ(countOf(_scene->getLights(), light), 1u);
    light->release();
}

TEST_F(LightTest, LightInADetachedSubtreeJoinsWhenTheSubtreeEnters) {
    Node* group = Node::create();
    PointLight* light = PointLight::create(Vec3(), Color3B(), 1);
    // The group is not running yet, so the light does not enter and stays out of the list until
    // the group joins the scene.
    group->addChild(light);
    EXPECT_TRUE(_scene->getLights().empty());
    _scene->addChild(group);
    EXPECT_EQ(_scene->getLights(), std::vector<BaseLight*>{light});

    // Outside any scene a light registers nowhere.
    Node* loose = Node::create();
    AmbientLight* lonely = AmbientLight::create(Color3B());
    loose->addChild(lonely);
    loose->onEnter();
    EXPECT_EQ(_scene->getLights(), std::vector<BaseLight*>{light});
    // Matches the onEnter() above, because no parent will make this root leave.
    loose->onExit();
}
