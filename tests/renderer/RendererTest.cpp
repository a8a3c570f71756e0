/*
 * Feeds commands to the renderer and checks the frame by its pixels, its draw-call and index
 * counts, and the order in which custom commands ran. Commands are initialised, added to a queue
 * and drawn by render(), which walks the lists in a fixed order and joins neighbours that share a
 * material into one call. The renderer keeps pointers, so commands and their vertex data must live
 * until render() returns. The later tests cover the GL state each list is drawn with, and nested
 * groups, whose queue ids come from a manager shared through the director.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSTrianglesCommand.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {
namespace {

using testing::colorNear;
using testing::rgba;

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

class RendererTest : public testing::RendererFixture {
protected:
    // Quad commands in a list that keeps their addresses while the renderer holds them.
    QuadCommand* addQuads(float z, GLuint texture, GLProgramState* programState, V3F_C4B_T2F_Quad* quads,
                          ssize_t count, const Mat4& mv = Mat4::IDENTITY) {
        // The vector may move its unique_ptrs when it grows, but the commands they point to stay
        // where they are.
        quadCommands.emplace_back(new QuadCommand());
        QuadCommand* command = quadCommands.back().get();
        command->init(z, texture, programState, BlendFunc::DISABLE, quads, count, mv, 0);
        renderer->addCommand(command);
        return command;
    }

    CustomCommand* addCustom(float z, const std::string& name, RenderQueue::QUEUE_GROUP* = nullptr) {
        customCommands.emplace_back(new CustomCommand());
        CustomCommand* command = customCommands.back().get();
        command->init(z);
        // Drawing such a command just appends its name, so after render() the vector holds the
        // order in which the commands ran.
        command->func = [this, name] { order.push_back(name); };
        renderer->addCommand(command);
        return command;
    }

    // Owns the commands until the end of the test, since addCommand is handed a raw pointer.
    std::vector<std::unique_ptr<QuadCommand>> quadCommands;
    std::vector<std::unique_ptr<CustomCommand>> customCommands;
    std::vector<std::string> order;
};

TEST_F(RendererTest, QuadsDrawWhereTheirCommandsPutThem) {
    V3F_C4B_T2F_Quad left = quad(0, 0, 32, 64, kRed);
    V3F_C4B_T2F_Quad right = quad(32, 0, 64, 64, kGreen);
    addQuads(0, white, state, &left, 1);
    // Moved by the command's model-view: half the screen in clip space is 1.0.
    V3F_C4B_T2F_Quad moved = quad(0, 0, 32, 32, kBlue);
    Mat4 shift;
    Mat4::createTranslation(1.0f, 0.0f, 0.0f, &shift);
    // Added before the moved quad on purpose: it covers the right half, and the blue quad must
    // then land on top of its lower part.
    addQuads(0, white, state, &right, 1);
    addQuads(0, white, state, &moved, 1, shift);
    renderer->render();

    EXPECT_TRUE(colorNear(pixel(10, 40), rgba(255, 0, 0)));
    EXPECT_TRUE(colorNear(pixel(50, 50), rgba(0, 255, 0)));
    // Clip space is 2 wide over 64 pixels, so a shift of 1.0 is 32 pixels and the quad from x 0 to
    // 32 ends up at 32 to 64. It is 32 high, which leaves the pixel at (50, 50) green.
    EXPECT_TRUE(colorNear(pixel(50, 10), rgba(0, 0, 255)));
    EXPECT_TRUE(colorNear(pixel(10, 10), rgba(255, 0, 0)));
    // Three commands of one material make a single call, even though one has another model-view
    // matrix. The vertex counter counts indices, six per quad: 3 * 6 = 18.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
}

// Each letter a quad command: 'a' and 'b' two materials, '0' a material that never
// batches, 'c' a custom command.
struct BatchCase {
    const char* sequence;
    int drawCalls;
    // Six for each quad letter. A custom command adds nothing here: "aca" gives 12.
    int drawnIndices;
};

class RendererBatchTest : public RendererTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(RendererBatchTest, CountsDrawCallsPerRunOfEqualMaterial) {
    GLProgramState* ownUniforms =
        GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
    ASSERT_NE(ownUniforms, nullptr);
    ownUniforms->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    const std::string sequence = GetParam().sequence;
    // Sized once before the loop, because the commands keep pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<V3F_C4B_T2F_Quad> quads(sequence.size(), quad(0, 0, 8, 8, kRed));
    for (size_t i = 0; i < sequence.size(); ++i) {
        switch (sequence[i]) {
        case 'a': addQuads(0, white, state, &quads[i], 1); break;
        case 'b': addQuads(0, otherWhite, state, &quads[i], 1); break;
        case '0': addQuads(0, white, ownUniforms, &quads[i], 1); break;
        case 'c': addCustom(0, "custom"); break;
        }
    }
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), GetParam().drawCalls);
    EXPECT_EQ(renderer->getDrawnVertices(), GetParam().drawnIndices);
}

// Just neighbours are joined, and nothing is reordered to get longer runs: "aaab" is aaa|b with 2
// calls, but "abab" needs 4. A custom command ends a run, so "aca" takes 2, and two '0' quads are
// not joined even with each other.
INSTANTIATE_TEST_SUITE_P(Sequences, RendererBatchTest,
                         ::testing::Values(BatchCase{"aaab", 2, 24}, BatchCase{"a0a", 3, 18},
                                           BatchCase{"aca", 2, 12}, BatchCase{"abab", 4, 24},
                                           BatchCase{"aaaa", 1, 24}, BatchCase{"00", 2, 12}));

TEST_F(RendererTest, QuadIdsDifferByTextureAndMatchForTwins) {
    V3F_C4B_T2F_Quad q = quad(0, 0, 8, 8, kRed);
    QuadCommand* a = addQuads(0, white, state, &q, 1);
    QuadCommand* b = addQuads(0, white, state, &q, 1);
    QuadCommand* c = addQuads(0, otherWhite, state, &q, 1);
    // Guards the comparison below: two do-not-batch ids would also be equal, yet say nothing about
    // hashing.
    EXPECT_NE(a->getMaterialID(), MATERIAL_ID_DO_NOT_BATCH);
    EXPECT_EQ(a->getMaterialID(), b->getMaterialID());
    EXPECT_NE(a->getMaterialID(), c->getMaterialID());
}

TEST_F(RendererTest, FullQuadBatchIsDrawnBeforeTheNextQuad) {
    const int count = Renderer::MAX_QUADS + 1;
    std::vector<V3F_C4B_T2F_Quad> quads(count, quad(0, 0, 1, 1, kRed));
    // The last one alone lights the bottom-right corner.
    quads.back() = quad(60, 60, 64, 64, kGreen);
    for (int i = 0; i < count; ++i) addQuads(0, white, state, &quads[i], 1);
    renderer->render();
    // MAX_QUADS quads fill the first call and the one left over goes into a second. Its corner
    // pixel shows that it was not lost when the batch was flushed.
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), count * 6);
    EXPECT_TRUE(colorNear(pixel(62, 62), rgba(0, 255, 0)));
}

TEST_F(RendererTest, OneQuadCommandLargerThanTheBatchIsDrawnWhole) {
    // Three batches' worth; the last quads land past the first two batches.
    const int count = Renderer::MAX_QUADS * 2 + 10;
    std::vector<V3F_C4B_T2F_Quad> quads(count, quad(0, 0, 1, 1, kRed));
    // The last quad of the first batch, at index MAX_QUADS - 1, gets a corner of its own, so a
    // quad dropped at the seam would show.
    quads[Renderer::MAX_QUADS - 1] = quad(0, 60, 4, 64, kBlue);
    quads.back() = quad(60, 60, 64, 64, kGreen);
    addQuads(0, white, state, quads.data(), count);
    renderer->render();
    // MAX_QUADS * 2 + 10 quads are split into calls of MAX_QUADS, MAX_QUADS and 10.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), int64_t(count) * 6);
    EXPECT_TRUE(colorNear(pixel(2, 62), rgba(0, 0, 255)));
    EXPECT_TRUE(colorNear(pixel(62, 62), rgba(0, 255, 0)));
}

TEST_F(RendererTest, TrianglesCommandLargerThanTheBatchIsRefused) {
    // Three vertices more than the vertex buffer can hold. Unlike a large quad command, a
    // triangles command is not split, so it is refused whole.
    std::vector<V3F_C4B_T2F> verts(Renderer::VBO_SIZE + 3, vertex(0, 0, kRed, 0, 0));
    std::vector<unsigned short> indices = {0, 1, 2};
    TrianglesCommand tooBig;
    TrianglesCommand::Triangles data;
    data.verts = verts.data();
    data.indices = indices.data();
    data.vertCount = static_cast<ssize_t>(verts.size());
    data.indexCount = 3;
    tooBig.init(0, white, state, BlendFunc::DISABLE, data, Mat4::IDENTITY, 0);

    // A small command after it is still drawn.
    V3F_C4B_T2F small[3] = {vertex(0, 0, kGreen, 0, 0), vertex(0, 64, kGreen, 0, 1), vertex(64, 0, kGreen, 1, 0)};
    unsigned short smallIndices[3] = {0, 1, 2};
    TrianglesCommand fits;
    fits.init(0, white, state, BlendFunc::DISABLE, TrianglesCommand::Triangles{small, smallIndices, 3, 3},
              Mat4::IDENTITY, 0);

    testing::LogCapture logs;
    renderer->addCommand(&tooBig);
    renderer->addCommand(&fits);
    renderer->render();
    EXPECT_TRUE(logs.contains("exceeds the batch"));
    // The refused command adds neither a call nor indices to the counters, and it does not stop
    // the queue: the three indices belong to the small triangle.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 3);
    EXPECT_TRUE(colorNear(pixel(5, 5), rgba(0, 255, 0)));
}

TEST_F(RendererTest, TrianglesOfOneMaterialShareOneCallAndTheirModelView) {
    // Two triangles making the left half, the second moved right by a quarter screen.
    V3F_C4B_T2F first[3] = {vertex(0, 0, kRed, 0, 0), vertex(0, 64, kRed, 0, 1), vertex(16, 64, kRed, 1, 1)};
    V3F_C4B_T2F second[3] = {vertex(0, 0, kBlue, 0, 0), vertex(0, 64, kBlue, 0, 1), vertex(16, 64, kBlue, 1, 1)};
    unsigned short indices[4] = {0, 1, 2, 0};  // the stray fourth index is dropped
    TrianglesCommand a;
    TrianglesCommand b;
    Mat4 shift;
    Mat4::createTranslation(1.0f, 0.0f, 0.0f, &shift);
    a.init(0, white, state, BlendFunc::DISABLE, TrianglesCommand::Triangles{first, indices, 3, 4}, Mat4::IDENTITY, 0);
    b.init(0, white, state, BlendFunc::DISABLE, TrianglesCommand::Triangles{second, indices, 3, 4}, shift, 0);
    // The count is cut to whole triangles, from 4 down to 3.
    EXPECT_EQ(a.getIndexCount(), 3);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 6);
    EXPECT_TRUE(colorNear(pixel(2, 60), rgba(255, 0, 0)));
    // Both commands use indices 0 to 2, so within one call the second's must be made to address
    // its own vertices, or the red triangle would be drawn twice. The blue one is the red shape
    // moved by 32 pixels, from x 2 to x 34.
    EXPECT_TRUE(colorNear(pixel(34, 60), rgba(0, 0, 255)));
}

TEST_F(RendererTest, QuadsAndTrianglesInterleavedKeepTheirOrder) {
    V3F_C4B_T2F_Quad under = quad(0, 0, 64, 64, kRed);
    V3F_C4B_T2F over[3] = {vertex(0, 0, kGreen, 0, 0), vertex(0, 64, kGreen, 0, 1), vertex(64, 0, kGreen, 1, 0)};
    unsigned short indices[3] = {0, 1, 2};
    V3F_C4B_T2F_Quad top = quad(0, 0, 8, 8, kBlue);
    TrianglesCommand triangle;
    triangle.init(0, white, state, BlendFunc::DISABLE, TrianglesCommand::Triangles{over, indices, 3, 3},
                  Mat4::IDENTITY, 0);
    addQuads(0, white, state, &under, 1);
    renderer->addCommand(&triangle);
    addQuads(0, white, state, &top, 1);
    renderer->render();
    // The material is the same throughout, but a change between quads and triangles ends the
    // batch. Joining the two quads would draw the blue one under the triangle.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_TRUE(colorNear(pixel(2, 2), rgba(0, 0, 255)));
    // The triangle covers points with x + y below 64: 20 + 20 is inside, while 60 + 60 is outside
    // and still shows the red quad.
    EXPECT_TRUE(colorNear(pixel(20, 20), rgba(0, 255, 0)));
    EXPECT_TRUE(colorNear(pixel(60, 60), rgba(255, 0, 0)));
}

TEST_F(RendererTest, GlobalOrderDecidesWhatIsOnTop) {
    V3F_C4B_T2F_Quad pos = quad(0, 0, 64, 64, kRed);
    V3F_C4B_T2F_Quad zero = quad(0, 0, 64, 64, kGreen);
    V3F_C4B_T2F_Quad neg = quad(0, 0, 64, 64, kBlue);
    // The commands are added from highest to lowest order, so drawing them as added would leave
    // blue on top. Sorted, they run -1, 0, 1, and red is last.
    addQuads(1, white, state, &pos, 1);
    addQuads(0, white, state, &zero, 1);
    addQuads(-1, white, state, &neg, 1);
    renderer->render();
    EXPECT_TRUE(colorNear(pixel(30, 30), rgba(255, 0, 0)));
}

TEST_F(RendererTest, ListsAreWalkedInTheirOrder) {
    Camera* camera = Camera::create();
    // Must be set before the 3D commands are initialised, because init() takes their depth from
    // the visiting camera.
    Camera::setVisitingCamera(camera);
    auto add3D = [&](const char* name, bool transparent, float depth) {
        customCommands.emplace_back(new CustomCommand());
        CustomCommand* command = customCommands.back().get();
        Mat4 mv;
        Mat4::createTranslation(0, 0, -depth, &mv);  // the camera looks down -z from the origin
        command->init(0, mv, FLAGS_RENDER_AS_3D);
        command->setTransparent(transparent);
        command->func = [this, name] { order.push_back(name); };
        renderer->addCommand(command);
    };
    addCustom(2, "pos2");
    addCustom(1, "pos1");
    addCustom(0, "zero");
    add3D("far5", true, 5);
    add3D("opaqueA", false, 1);
    add3D("far20", true, 20);
    add3D("opaqueB", false, 30);
    add3D("far10", true, 10);
    addCustom(-1, "neg1");
    addCustom(-3, "neg3");
    renderer->render();
    Camera::setVisitingCamera(nullptr);
    // Negative orders run first, ascending. At order 0 the opaque 3D commands come before the
    // transparent ones, which go from far to near (20, 10, 5) so that nearer ones blend over
    // farther ones. The flat commands follow, then the positive orders, ascending.
    EXPECT_EQ(order, (std::vector<std::string>{"neg3", "neg1", "opaqueA", "opaqueB", "far20", "far10", "far5", "zero",
                                               "pos1", "pos2"}));
}

TEST_F(RendererTest, GLStatePerListAndRestoredAfterTheQueue) {
    struct Seen {
        GLboolean depthTest, depthWrite, blend, cull;
    };
    std::vector<Seen> seen;
    // Runs as a command's draw function, so it sees the GL state its list has at that moment.
    auto probe = [&seen] {
        Seen s;
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
        s.blend = glIsEnabled(GL_BLEND);
        s.cull = glIsEnabled(GL_CULL_FACE);
        seen.push_back(s);
    };
    CustomCommand flat, opaque, transparent;
    flat.init(0, Mat4::IDENTITY, 0);
    opaque.init(0, Mat4::IDENTITY, FLAGS_RENDER_AS_3D);
    opaque.setTransparent(false);
    transparent.init(0, Mat4::IDENTITY, FLAGS_RENDER_AS_3D);
    // The flat command is added first but drawn last, which is why its state is found in seen[2].
    for (CustomCommand* command : {&flat, &opaque, &transparent}) {
        command->func = probe;
        renderer->addCommand(command);
    }
    // What the queue finds on entry and must leave behind.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    renderer->render();

    ASSERT_EQ(seen.size(), 3u);
    // opaque 3D, transparent 3D, then 2D
    EXPECT_EQ(seen[0].depthTest, GL_TRUE);
    EXPECT_EQ(seen[0].depthWrite, GL_TRUE);
    EXPECT_EQ(seen[0].blend, GL_FALSE);
    EXPECT_EQ(seen[0].cull, GL_TRUE);
    EXPECT_EQ(seen[1].depthTest, GL_TRUE);
    // Transparent objects are tested against the opaque depth but do not write their own, so they
    // cannot hide one another.
    EXPECT_EQ(seen[1].depthWrite, GL_FALSE);
    EXPECT_EQ(seen[1].blend, GL_TRUE);
    EXPECT_EQ(seen[1].cull, GL_TRUE);
    EXPECT_EQ(seen[2].depthTest, GL_FALSE);
    EXPECT_EQ(seen[2].depthWrite, GL_FALSE);
    EXPECT_EQ(seen[2].blend, GL_TRUE);
    EXPECT_EQ(seen[2].cull, GL_FALSE);

    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(depthWrite, GL_TRUE);
    // The record of GL's state agrees with GL.
    RenderState::StateBlock* record = RenderState::StateBlock::getDefaultStateBlock();
    // StateBlock::restore works from this record alone. If it disagreed with GL after the queue, a
    // later bind would leave a changed setting in place.
    EXPECT_TRUE(record->isCullFaceEnabled());
    EXPECT_TRUE(record->isDepthTestEnabled());
    EXPECT_TRUE(record->isDepthWriteEnabled());
}

TEST_F(RendererTest, DepthTestFor2DDrawsTheFlatListsWithDepth) {
    renderer->setDepthTest(true);
    GLboolean depthTest = GL_FALSE, depthWrite = GL_FALSE;
    CustomCommand flat;
    flat.init(0);
    flat.func = [&] {
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    };
    renderer->addCommand(&flat);
    renderer->render();
    // The same kind of command saw both values false in the test above, so the difference comes
    // from setDepthTest(true).
    EXPECT_EQ(depthTest, GL_TRUE);
    EXPECT_EQ(depthWrite, GL_TRUE);
    renderer->setDepthTest(false);
}

TEST_F(RendererTest, RenderBeforeInitGLViewDrawsNothingAndForgetsTheQueue) {
    Renderer fresh;
    CustomCommand command;
    int runs = 0;
    command.init(0);
    command.func = [&runs] { ++runs; };
    fresh.addCommand(&command);
    fresh.render();
    EXPECT_EQ(runs, 0);
    fresh.initGLView();
    // The command was dropped by the earlier render(), not kept for later, so this call finds
    // nothing to draw although the renderer is now ready.
    fresh.render();
    EXPECT_EQ(runs, 0);
    fresh.addCommand(&command);
    fresh.render();
    EXPECT_EQ(runs, 1);
}

TEST_F(RendererTest, ClearUsesTheClearColourAndLeavesDepthWritesOff) {
    renderer->setClearColor(Color4F(0, 0, 1, 1));
    renderer->clear();
    EXPECT_TRUE(colorNear(pixel(1, 1), rgba(0, 0, 255)));
    // Starts as the opposite of the expected value, so a query that wrote nothing could not pass.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
    EXPECT_FALSE(RenderState::StateBlock::getDefaultStateBlock()->isDepthWriteEnabled());
}

TEST_F(RendererTest, GroupCommandsDrawTheirQueueWhereTheyStand) {
    // Group ids come from the director's renderer, so this test draws with that one.
    Renderer* shared = Director::getInstance()->getRenderer();
    shared->initGLView();
    std::vector<std::string> seen;
    auto custom = [&seen](CustomCommand& command, float z, const char* name) {
        command.init(z);
        command.func = [&seen, name] { seen.push_back(name); };
    };
    CustomCommand before, after, inner1, innerNeg, innerPos;
    GroupCommand group;
    custom(before, -1, "before");
    custom(after, 0, "after");
    custom(inner1, 0, "inner");
    custom(innerNeg, -5, "innerNeg");
    custom(innerPos, 5, "innerPos");
    group.init(0);
    shared->addCommand(&after);  // same list as the group, added first
    shared->addCommand(&group);
    // From here until popGroup(), commands go into the group's own queue instead of the main one.
    shared->pushGroup(group.getRenderQueueID());
    shared->addCommand(&innerPos);
    shared->addCommand(&inner1);
    shared->addCommand(&innerNeg);
    shared->popGroup();
    // Added last but with order -1, so it must still run first.
    shared->addCommand(&before);
    shared->render();
    // "after" comes before the group because both have order 0 and it was added first. The inner
    // orders sort within the group alone: innerNeg has -5, yet runs after "before" at -1, because
    // the whole group stands at order 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "after", "innerNeg", "inner", "innerPos"}));
}

TEST_F(RendererTest, AGroupQueuedInsideItselfIsDrawnOnce) {
    // A group begun again before its end files its command into its own queue (directly, or
    // through a group it holds): the walk draws each group once where it first stands.
    Renderer* shared = Director::getInstance()->getRenderer();
    shared->initGLView();
    testing::LogCapture logs;
    std::vector<std::string> seen;
    CustomCommand outerDraw, innerDraw;
    outerDraw.init(0);
    outerDraw.func = [&seen] { seen.push_back("outer"); };
    innerDraw.init(0);
    innerDraw.func = [&seen] { seen.push_back("inner"); };
    GroupCommand outer, inner;
    outer.init(0);
    inner.init(0);
    shared->addCommand(&outer);
    shared->pushGroup(outer.getRenderQueueID());
    // The direct case, in which the group's queue holds the group itself. The same command added
    // inside the inner group below is the indirect one.
    shared->addCommand(&outer);
    shared->addCommand(&outerDraw);
    shared->addCommand(&inner);
    shared->pushGroup(inner.getRenderQueueID());
    shared->addCommand(&outer);
    shared->addCommand(&innerDraw);
    shared->popGroup();
    shared->popGroup();
    shared->render();
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
    // One message for each place where the outer group turns up again, in its own queue and in the
    // inner group's.
    EXPECT_EQ(logs.count("is queued inside itself"), 2);
    // The next frame draws as before.
    seen.clear();
    shared->addCommand(&outerDraw);
    shared->render();
    EXPECT_EQ(seen, (std::vector<std::string>{"outer"}));
}

TEST_F(RendererTest, GroupIdsAreReused) {
    // Created on the heap so that the test decides when its destructor gives the id back.
    auto* first = new GroupCommand();
    GroupCommand second;
    const int firstID = first->getRenderQueueID();
    EXPECT_NE(firstID, second.getRenderQueueID());
    delete first;
    GroupCommand third;
    // The second group still holds its id, so the freed one is handed out again.
    EXPECT_EQ(third.getRenderQueueID(), firstID);
    // Re-initialising keeps the id.
    third.init(3);
    EXPECT_EQ(third.getRenderQueueID(), firstID);
}

// An id given back twice, or one the pool never gave, must not reach two groups: a group
// nested in its twin would hold its own queue and draw itself without end.
TEST_F(RendererTest, AnIdGivenBackTwiceGoesToOneGroup) {
    GroupCommandManager* manager = Director::getInstance()->getRenderer()->getGroupCommandManager();
    const int id = manager->getGroupID();
    manager->releaseGroupID(id);
    manager->releaseGroupID(id);
    manager->releaseGroupID(id + 1000);
    // If the double release had put the id into the pool twice, two of these three calls would
    // return it and the set would hold just 2 entries.
    const std::set<int> ids = {manager->getGroupID(), manager->getGroupID(), manager->getGroupID()};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count(id + 1000), 0u);
    // The manager belongs to the director's renderer and is shared with other tests, so the ids
    // are given back.
    for (int given : ids) manager->releaseGroupID(given);
}

TEST_F(RendererTest, StatisticsAddAndClear) {
    renderer->addDrawnBatches(2);
    renderer->addDrawnVertices(30);
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), 30);
    renderer->clearDrawStats();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(renderer->getDrawnVertices(), 0);
}

} // namespace
} // namespace tessera
