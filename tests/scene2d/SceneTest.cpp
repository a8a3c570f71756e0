/*
 * Exercises a scene's cameras end to end: which ones it lists, in what order they render, which
 * nodes each pass visits, and what GL state is left behind. The fixture builds a GL context, a
 * director window, a renderer and a retained scene, in that order, and TearDown takes them apart
 * again. Tests add cameras and nodes, call onEnter themselves, then hand the fixture's renderer to
 * the scene's render. PassRecorder nodes write one line to a shared log at the visit and another
 * when their queued command runs, so the log shows how passes and draws interleave. Pixels and GL
 * queries confirm what the log can't.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/GLTestContext.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSScene.h"
#include "DirectorWindow.h"

using namespace tessera;
using tessera::testing::DirectorWindow;
using tessera::testing::colorNear;
using tessera::testing::rgba;

namespace {

using Log = std::vector<std::string>;

// Gives a null node a readable name, so a draw outside a camera pass shows up in the log as "none"
// instead of crashing the test.
std::string nameOf(const Node* node) { return node != nullptr ? node->getName() : std::string("none"); }

// Records each visit's camera and, from its queued command, each draw; the command
// paints the node's rectangle (window pixels, y up) in its colour.
class PassRecorder : public Node {
public:
    // Returns an autoreleased node, so the caller must add it to a parent to keep it. The log is
    // borrowed, not owned, and has to outlive every visit and queued draw.
    static PassRecorder* create(Log* log, const std::string& name, const Color4F& color, int x, int y, int w, int h) {
        auto* node = new PassRecorder();
        node->_log = log;
        node->setName(name);
        node->_color = color;
        node->_rect[0] = x;
        node->_rect[1] = y;
        node->_rect[2] = w;
        node->_rect[3] = h;
        node->autorelease();
        return node;
    }

    // Runs once for each camera that visits the node. The camera is captured by value because the
    // command runs later, when the visiting camera may be another one or null.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        Camera* camera = Camera::getVisitingCamera();
        _log->push_back("visit " + getName() + " by " + nameOf(camera));
        // Copied here because the stack holds this pass's matrix only while the pass lasts.
        _projections.push_back(Director::getInstance()->getMatrix(MatrixStackType::PROJECTION));
        _command.init(0, transform, flags);
        _command.func = [this, camera] {
            _log->push_back("draw " + getName() + " for " + nameOf(camera));
            // glClear ignores the viewport but respects the scissor box, so this fills just the
            // rectangle without a program or vertex data. The scissor test goes off again at the
            // end, or later full-window clears would be clipped.
            glEnable(GL_SCISSOR_TEST);
            glScissor(_rect[0], _rect[1], _rect[2], _rect[3]);
            glClearColor(_color.r, _color.g, _color.b, _color.a);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        };
        renderer->addCommand(&_command);
    }

    // One projection matrix per visit, in visit order.
    std::vector<Mat4> _projections;

private:
    Log* _log = nullptr;
    Color4F _color;
    int _rect[4] = {0, 0, 0, 0};
    // One command serves all passes of the node. That works only while the renderer draws at the
    // end of each pass: a second visit before the draw would replace the function queued by the
    // first.
    CustomCommand _command;
};

// Tests use the fixture's own renderer rather than the director's, and start with a scene that is
// not running, so each one can add cameras before calling onEnter.
class SceneTest : public tessera::testing::GLTestContext {
protected:
    // The window size has to be set before the scene is created, as the scene takes its content
    // size from it. The retain keeps the scene alive until TearDown releases it.
    void SetUp() override {
        GLTestContext::SetUp();
        DirectorWindow::set(Size(kWidth, kHeight), Director::Projection::_2D);
        Camera::setDefaultViewport(experimental::Viewport(0, 0, kWidth, kHeight));
        _renderer.initGLView();
        _scene = Scene::create();
        _scene->retain();
        _scene->getDefaultCamera()->setName("default");
    }

    void TearDown() override {
        // Some tests never enter the scene, so onExit is called only where an onEnter needs its
        // counterpart.
        if (_scene->isRunning()) _scene->onExit();
        _scene->release();
        Camera::setDefaultViewport(experimental::Viewport());
        DirectorWindow::set(Size::ZERO, Director::Projection::DEFAULT);
        // Programs belong to this test's context, which goes now.
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        GLTestContext::TearDown();
    }

    // Adds an orthographic camera covering the window, with z from -1024 to 1024. The flag is a
    // bit that nodes match through their camera mask, and cameras of equal depth keep the order in
    // which they joined.
    Camera* addCamera(const std::string& name, unsigned short flag, int8_t depth) {
        Camera* camera = Camera::createOrthographic(kWidth, kHeight, -1024, 1024);
        camera->setName(name);
        camera->setCameraFlag(flag);
        camera->setDepth(depth);
        _scene->addChild(camera);
        return camera;
    }

    std::vector<std::string> cameraNames() {
        std::vector<std::string> names;
        for (Camera* camera : _scene->getCameras()) names.push_back(camera->getName());
        return names;
    }

    Renderer _renderer;
    Scene* _scene = nullptr;
    Log _log;
};

// Paints a clip-space rectangle at clip depth z with the depth test as it stands.
void drawClipQuad(float z, const Color4B& color) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    // A fatal assertion returns from this helper only; the calling test carries on and fails at
    // its pixel check.
    ASSERT_NE(program, nullptr);
    Director* director = Director::getInstance();
    // The projection is the identity while the built-in uniforms are uploaded, and popMatrix puts
    // the caller's matrix back.
    director->pushMatrix(MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(MatrixStackType::PROJECTION);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    director->popMatrix(MatrixStackType::PROJECTION);
    // With w at 1, z maps to window depth (z + 1) / 2 under the default depth range: 0.5 becomes
    // 0.75 and 0.8 becomes 0.9. The corners go bottom left, bottom right, top left, top right, as
    // a triangle strip needs.
    const GLfloat positions[] = {-1, -1, z, 1, 1, -1, z, 1, -1, 1, z, 1, 1, 1, z, 1};
    const Color4B colors[] = {color, color, color, color};
    // With no buffer bound, the pointers below are read as client memory; with one bound they
    // would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

TEST_F(SceneTest, EnteredSceneListsItsDefaultCameraAndRendersThroughIt) {
    EXPECT_TRUE(_scene->getCameras().empty());  // joins only on enter
    _scene->onEnter();
    EXPECT_EQ(cameraNames(), (Log{"default"}));
    _scene->addChild(PassRecorder::create(&_log, "node", Color4F::RED, 0, 0, kWidth, kHeight));
    _scene->render(&_renderer);
    EXPECT_EQ(_log, (Log{"visit node by default", "draw node for default"}));
    EXPECT_TRUE(colorNear(pixel(10, 10), rgba(255, 0, 0)));
    // The visiting camera is cleared after the render, so code outside a pass can't pick up a
    // stale one.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(SceneTest, EachVisibleCameraRendersItsMaskedNodesInRenderOrder) {
    // Hidden so that its pass adds no lines to the log.
    _scene->getDefaultCamera()->setVisible(false);
    Camera* left = addCamera("left", 2, 0);
    addCamera("right", 4, 0);
    Camera* hidden = addCamera("hidden", 8, 0);
    hidden->setVisible(false);
    _scene->onEnter();

    auto* a = PassRecorder::create(&_log, "a", Color4F::RED, 0, 0, kWidth / 2, kHeight);
    a->setCameraMask(2);
    auto* b = PassRecorder::create(&_log, "b", Color4F::GREEN, kWidth / 2, 0, kWidth / 2, kHeight);
    b->setCameraMask(4);
    auto* c = PassRecorder::create(&_log, "c", Color4F::BLUE, 0, 0, kWidth, kHeight);
    // Node c matches only the hidden camera, so it must not be visited. Its blue rectangle spans
    // the window and would spoil both pixel checks if it were drawn.
    c->setCameraMask(8);
    _scene->addChild(a);
    _scene->addChild(b);
    _scene->addChild(c);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    _scene->render(&_renderer);
    // Equal orders go in joining order, and the renderer draws after each pass.
    EXPECT_EQ(_log, (Log{"visit a by left", "draw a for left", "visit b by right", "draw b for right"}));
    EXPECT_TRUE(colorNear(pixel(5, 30), rgba(255, 0, 0)));
    EXPECT_TRUE(colorNear(pixel(kWidth - 5, 30), rgba(0, 255, 0)));

    // A deeper camera goes later.
    _log.clear();
    // Depth 3 against 0 puts left after right, and the running scene picks up the change without
    // the camera being added again.
    left->setDepth(3);
    _scene->render(&_renderer);
    EXPECT_EQ(_log, (Log{"visit b by right", "draw b for right", "visit a by left", "draw a for left"}));
}

TEST_F(SceneTest, EachPassLoadsItsCamerasViewProjection) {
    Camera* moved = addCamera("moved", 2, 0);
    // The offset makes the two view-projections differ, so a pass that loaded the wrong camera's
    // matrix would fail the comparison.
    moved->setPosition(Vec2(10, 0));
    _scene->onEnter();
    auto* node = PassRecorder::create(&_log, "node", Color4F::RED, 0, 0, 1, 1);
    // Mask 3 is 1 | 2, which matches both the default camera and the moved one, so one render
    // visits the node twice.
    node->setCameraMask(3);
    _scene->addChild(node);
    const Mat4 outside = Director::getInstance()->getMatrix(MatrixStackType::PROJECTION);

    _scene->render(&_renderer);
    ASSERT_EQ(node->_projections.size(), 2u);
    const Mat4* expected[] = {&_scene->getDefaultCamera()->getViewProjectionMatrix(),
                              &moved->getViewProjectionMatrix()};
    for (int i = 0; i < 2; ++i) {
        for (int e = 0; e < 16; ++e) EXPECT_EQ(node->_projections[i].m[e], expected[i]->m[e]) << i << "/" << e;
    }
    // Rendering must leave the projection stack as it found it, so its top is compared with the
    // copy taken before.
    const Mat4& after = Director::getInstance()->getMatrix(MatrixStackType::PROJECTION);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(after.m[e], outside.m[e]);
}

TEST_F(SceneTest, CameraOrderAndMembership) {
    Camera* first = addCamera("first", 2, 0);
    addCamera("second", 2, 0);
    Camera* early = Camera::createPerspective(60, 1, 1, 100);
    early->setName("early");
    _scene->addChild(early);
    _scene->onEnter();
    // The perspective camera keeps depth -1 and goes first; equal orders keep joining order.
    EXPECT_EQ(cameraNames(), (Log{"early", "default", "first", "second"}));
    // Depth 1 moves the camera behind "second", and the next getCameras call already returns the
    // new order.
    first->setDepth(1);
    EXPECT_EQ(cameraNames(), (Log{"early", "default", "second", "first"}));
    first->removeFromParent();
    EXPECT_EQ(cameraNames(), (Log{"early", "default", "second"}));
}

TEST_F(SceneTest, CameraWithFrameBufferUsesItsFractionalViewport) {
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(3, 200, 100);
    ASSERT_NE(fbo, nullptr);
    Camera* camera = addCamera("offscreen", 2, 4);
    camera->setFrameBufferObject(fbo);
    // The framebuffer id outweighs the depth: 3 * 256 + 4 = 772, so cameras sharing a framebuffer
    // sort next to each other.
    EXPECT_EQ(camera->getRenderOrder(), 3 * 256 + 4);

    // With a framebuffer attached the viewport is a fraction of its 200 x 100 size: x 0.25 * 200 =
    // 50, y 0.5 * 100 = 50, width 0.5 * 200 = 100, height 0.5 * 100 = 50.
    camera->setViewport(experimental::Viewport(0.25f, 0.5f, 0.5f, 0.5f));
    camera->apply();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{50, 50, 100, 50}));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo->getFBO());

    // Back on the screen: the default viewport, in pixels.
    camera->setFrameBufferObject(nullptr);
    // Fractions of a pixel are cut off, not rounded: 1.9 gives 1 and 40.7 gives 40.
    Camera::setDefaultViewport(experimental::Viewport(1.9f, 2.9f, 30.5f, 40.7f));
    camera->applyViewport();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{1, 2, 30, 40}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(SceneTest, DepthBrushResetsOnlyTheDepthBufferAndRestoresState) {
    Camera* camera = _scene->getDefaultCamera();
    // Depth 0 is the nearest value, so nothing could pass a LESS test until the brush resets it.
    // The clear must come before glDepthMask(GL_FALSE), which would block its depth part. The odd
    // test, function and mask settings are there to show whether the brush restores them.
    glClearColor(0, 0, 1, 1);
    glClearDepthf(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);

    camera->apply();
    camera->clearBackground();
    EXPECT_TRUE(colorNear(pixel(32, 32), rgba(0, 0, 255)));  // colour writes were off
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);

    // The depth buffer now holds the far value: a quad at clip z 0.5 passes a LESS test.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    drawClipQuad(0.5f, Color4B(255, 0, 0, 255));
    EXPECT_TRUE(colorNear(pixel(32, 32), rgba(255, 0, 0)));

    // A brush that draws nothing leaves the depth of that quad, which blocks a farther one.
    camera->setBackgroundBrush(CameraBackgroundBrush::createNoneBrush());
    camera->clearBackground();
    // Its depth of 0.9 fails LESS against the red quad's 0.75. Had the empty brush reset the
    // depth, green would show.
    drawClipQuad(0.8f, Color4B(0, 255, 0, 255));
    EXPECT_TRUE(colorNear(pixel(32, 32), rgba(255, 0, 0)));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCamera) {
    _scene->addChild(Node::create());
    _scene->addChild(Node::create());
    _scene->removeAllChildren();
    // The default camera is an ordinary child of the scene, so it is the one left in the count.
    ASSERT_EQ(_scene->getChildrenCount(), 1);
    EXPECT_EQ(_scene->getChildren().at(0), _scene->getDefaultCamera());
}

TEST_F(SceneTest, ProjectionChangeReinitialisesEveryLiveScenesDefaultCamera) {
    // The director's dispatcher is switched on by the GL view, which these tests lack.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    // Without this the projection change below would not reach the scenes. Neither scene has been
    // entered, which shows that they listen from creation onwards.
    dispatcher->setEnabled(true);
    Scene* other = Scene::create();
    EXPECT_EQ(_scene->getDefaultCamera()->getType(), Camera::Type::ORTHOGRAPHIC);
    DirectorWindow::set(Size(kWidth, kHeight), Director::Projection::_3D);
    EXPECT_EQ(_scene->getDefaultCamera()->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(other->getDefaultCamera()->getType(), Camera::Type::PERSPECTIVE);
    dispatcher->setEnabled(wasEnabled);
}

TEST_F(SceneTest, SizesDescriptionAndSceneOfChildren) {
    EXPECT_TRUE(_scene->getContentSize().equals(Size(kWidth, kHeight)));
    Scene* sized = Scene::createWithSize(Size(320, 480));
    EXPECT_TRUE(sized->getContentSize().equals(Size(320, 480)));
    sized->setTag(7);
    EXPECT_EQ(sized->getDescription(), "<Scene | tag = 7>");
    // A scene does not report itself as its own scene, while its children do report it.
    EXPECT_EQ(sized->getScene(), nullptr);
    EXPECT_EQ(sized->getDefaultCamera()->getScene(), sized);
}

TEST_F(SceneTest, PhysicsSceneCarriesItsWorld) {
    // The 2D world is enough: the scene does not wait for a 3D one.
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getPhysicsWorld(), nullptr);
    // The link runs both ways: the world refers back to the scene that carries it.
    EXPECT_EQ(&scene->getPhysicsWorld()->getScene(), scene);
    EXPECT_TRUE(scene->getContentSize().equals(Size(kWidth, kHeight)));
    EXPECT_EQ(Scene::create()->getPhysicsWorld(), nullptr);
}
