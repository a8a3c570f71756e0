/*
 * Runs single director frames on small scenes and checks them in two ways: by reading back pixels
 * and by asking the renderer whether boxes are on the screen. Both helpers act from draw, where
 * the scene's camera is the visiting one; the rectangle queues a command that runs later in the
 * frame, while the probe takes its answer at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

// A node that fills its content rectangle with one colour through a custom command,
// using the node's model-view transform and the camera's projection.
class FilledRect : public Node {
public:
    static FilledRect* create(const Size& size, const Color4F& color) {
        auto* node = new FilledRect();
        node->init();
        node->setContentSize(size);
        node->_color = color;
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        _command.init(getGlobalZOrder(), transform, 0);
        // The transform is captured by value because the reference ends with draw, while the
        // command runs later. The node is captured as a plain pointer, and the scene keeps it
        // alive through the frame.
        _command.func = [this, transform] { fill(transform); };
        renderer->addCommand(&_command);
    }

private:
    void fill(const Mat4& transform) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        // A failed assertion returns from fill only, and this macro needs a function returning
        // void.
        ASSERT_NE(program, nullptr);
        // Uniform values go to the program in use, so this comes before both uniform calls.
        program->use();
        program->setUniformsForBuiltins(transform);
        program->setUniformLocationWith4f(program->getUniformLocation("u_color"), _color.r, _color.g, _color.b,
                                          _color.a);
        const Size& s = getContentSize();
        // Corners in strip order, two triangles sharing a diagonal: for 16 x 16 these are (0,0),
        // (16,0), (0,16), (16,16).
        const GLfloat vertices[] = {0, 0, s.width, 0, 0, s.height, s.width, s.height};
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        // GL is given the address of this local array and reads it at the draw call, so both have
        // to stay in the same function.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    CustomCommand _command;
    Color4F _color;
};

using SceneFrameTest = testing::SceneFrame;

TEST_F(SceneFrameTest, OneFrameClearsAndDrawsTheSceneThroughItsCamera) {
    Director::getInstance()->setClearColor(Color4F(1, 0, 0, 1));
    Scene* scene = Scene::create();
    FilledRect* rect = FilledRect::create(Size(16, 16), Color4F(0, 1, 0, 1));
    // Covers 8..24 on both axes: (16, 16) is its centre, and (40, 40) shows the clear colour.
    rect->setPosition(Vec2(8, 8));
    scene->addChild(rect);

    runOneFrame(scene);

    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 1u);
    const auto inside = pixel(16, 16);
    EXPECT_EQ(inside[0], 0);
    EXPECT_EQ(inside[1], 255);
    const auto outside = pixel(40, 40);
    EXPECT_EQ(outside[0], 255);
    EXPECT_EQ(outside[1], 0);
}

// Records what the renderer's screen test answers while the node is drawn.
class VisibilityProbe : public Node {
public:
    static VisibilityProbe* create(const Size& size) {
        auto* node = new VisibilityProbe();
        node->init();
        node->setContentSize(size);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        // Asked during the visit because the answer depends on the visiting camera.
        visible = renderer->checkVisibility(transform, getContentSize());
        drawn = true;
    }
    bool visible = false;
    // Tells a culled box from a node that was never visited, since visible is false in both cases.
    bool drawn = false;
};

TEST_F(SceneFrameTest, ScreenTestOfTheDefaultCameraCullsBoxesOffScreen) {
    Scene* scene = Scene::create();
    struct Case {
        Vec2 position;
        // By numbers, x from -9 ends at 1 and overlaps, x from -20 ends at -10, x 70 starts beyond
        // 64, and y 60 beyond 48.
        bool visible;
    };
    // The screen is 64 x 48 design points; boxes are 10 x 10 from their position.
    const Case cases[] = {
        {Vec2(10, 10), true},
        {Vec2(-9, 10), true},    // overlaps the left edge by one point
        {Vec2(-20, 10), false},  // wholly left of the screen
        {Vec2(70, 10), false},   // wholly right
        {Vec2(10, 60), false},   // wholly above
    };
    // Kept in the order of cases, so index i pairs a probe with its expectation.
    std::vector<VisibilityProbe*> probes;
    for (const Case& c : cases) {
        VisibilityProbe* probe = VisibilityProbe::create(Size(10, 10));
        probe->setPosition(c.position);
        scene->addChild(probe);
        probes.push_back(probe);
    }
    runOneFrame(scene);
    for (size_t i = 0; i < probes.size(); ++i) {
        ASSERT_TRUE(probes[i]->drawn) << i;
        EXPECT_EQ(probes[i]->visible, cases[i].visible) << "case " << i;
    }
    // Outside a camera pass there is no visiting camera: everything counts as visible.
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_TRUE(renderer->checkVisibility(Mat4::IDENTITY, Size(1, 1)));
}

} // namespace
} // namespace tessera
