/*
 * Checks the geometry, buffers and pixels that the quad, box and sphere renders make from live
 * particles. Most tests place particles by hand in a QuadTechnique, call render() directly with an
 * identity transform and read the vertices and indices back from the render. The script tests
 * instead run a whole system in a scene for a few frames and read pixels around the particle. A
 * technique's particles keep their fields between renders, so several renders can draw the same
 * particle and be compared. Table tests make a new render for each row, so settings do not leak
 * from one row to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Particle3DTestSupport.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticle3DBoxRender.h"
#include "tessera/particle3d/TSPUParticle3DQuadRender.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURendererTranslator.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSMeshCommand.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

// Compares each component within 1e-4, since corners come out of floating-point products. The note
// names the failing corner or table row in the output.
void quadExpectVec3(const Vec3& actual, const Vec3& expected, const char* note = "") {
    SCOPED_TRACE(note);
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// A technique holding `count` live particles placed by hand; drawn without a camera, so
// the camera basis is the identity.
struct QuadTechnique {
    // The quota sets how many particles the buffers must hold, and count is how many are live at
    // once; the tests vary the two separately. The retain is matched by the release in the
    // destructor, so a copy of this struct would release the system twice.
    explicit QuadTechnique(unsigned quota, size_t count = 0) {
        system = PUParticleSystem3D::create();
        system->retain();
        system->setParticleQuota(quota);
        add(count);
    }
    ~QuadTechnique() { system->release(); }
    // Each particle is activated right after it is added. The inactive list holds nothing else, so
    // activateOne() returns that same particle, and particles[i] is the one drawn in slot i.
    void add(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            system->getParticlePool().addInactive(new PUParticle3D());
            auto* particle = static_cast<PUParticle3D*>(system->getParticlePool().activateOne());
            particles.push_back(particle);
        }
    }
    // at() throws on an index past the added particles instead of reading beyond the vector.
    PUParticle3D* particle(size_t i) { return particles.at(i); }

    PUParticleSystem3D* system;
    std::vector<PUParticle3D*> particles;
};

class QuadRenderTest : public SceneFrame {
protected:
    void SetUp() override {
        // Tests without a GL context may have filled the program cache with dead programs.
        GLProgramCache::destroyInstance();
        SceneFrame::SetUp();
    }
};

TEST_F(QuadRenderTest, TwoParticlesMakeEightVerticesAndTwoQuads) {
    QuadTechnique t(4, 2);
    // With width 2 and height 4 the half sizes are 1 and 2, so the quad spans x 9 to 11 and y -2
    // to 2. Corners run bottom left, bottom right, top left, top right.
    t.particle(0)->position = Vec3(10, 0, 0);
    t.particle(0)->width = 2;
    t.particle(0)->height = 4;
    t.particle(0)->color = Vec4(1, 0, 0, 0.5f);
    t.particle(1)->position = Vec3(0, 20, 0);
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    t.system->setRender(render);
    render->render(nullptr, Mat4::IDENTITY, t.system);
    ASSERT_EQ(render->getVertices().size(), 8u);
    // Triangles 0, 1, 3 and 0, 3, 2 both wind counter-clockwise around the quad, which matters
    // because culling is on by default. The second quad repeats the pattern with 4 added.
    EXPECT_EQ(render->getIndices(), (std::vector<uint16_t>{0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6}));
    EXPECT_EQ(render->getDrawnIndexCount(), 12u);
    const auto& v = render->getVertices();
    quadExpectVec3(v[0].position, Vec3(9, -2, 0), "corner 0: -W - H");
    quadExpectVec3(v[1].position, Vec3(11, -2, 0));
    quadExpectVec3(v[2].position, Vec3(9, 2, 0));
    quadExpectVec3(v[3].position, Vec3(11, 2, 0));
    EXPECT_EQ(v[3].color, Vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(v[0].uv.x, 0.f);
    EXPECT_EQ(v[3].uv.y, 1.f);
    // Particle 1 keeps its default size: a corner half a unit left of and below (0, 20, 0) means a
    // 1 x 1 quad.
    quadExpectVec3(v[4].position, Vec3(-0.5f, 19.5f, 0));
    EXPECT_EQ(render->getBufferedParticleCount(), 4u) << "buffers hold the quota";
    // The blend function is the system's, taken over into the render's own block by the time
    // render() returns.
    EXPECT_EQ(render->getOwnStateBlock()->getBlendSrc(), t.system->getBlendFunc().src);
    EXPECT_TRUE(render->getMeshCommand()->isTransparent());
}

TEST_F(QuadRenderTest, OriginsPlaceTheQuadAroundThePosition) {
    struct Row {
        int origin;
        Vec3 corner0;  // the bottom-left corner of a 2 x 4 quad at the origin
    };
    // The origin names the point of the quad that sits on the particle. TOP_LEFT hangs the 2 x 4
    // quad to the right and down, so its bottom-left corner is (0, -4); BOTTOM_RIGHT puts that
    // corner at (-2, 0). The values 9 and -1 match no origin and give the TOP_LEFT result.
    const Row rows[] = {
        {PUParticle3DQuadRender::TOP_LEFT, Vec3(0, -4, 0)},    {PUParticle3DQuadRender::TOP_CENTER, Vec3(-1, -4, 0)},
        {PUParticle3DQuadRender::TOP_RIGHT, Vec3(-2, -4, 0)},  {PUParticle3DQuadRender::CENTER_LEFT, Vec3(0, -2, 0)},
        {PUParticle3DQuadRender::CENTER, Vec3(-1, -2, 0)},     {PUParticle3DQuadRender::CENTER_RIGHT, Vec3(-2, -2, 0)},
        {PUParticle3DQuadRender::BOTTOM_LEFT, Vec3(0, 0, 0)},  {PUParticle3DQuadRender::BOTTOM_CENTER, Vec3(-1, 0, 0)},
        {PUParticle3DQuadRender::BOTTOM_RIGHT, Vec3(-2, 0, 0)}, {9, Vec3(0, -4, 0)},
        {-1, Vec3(0, -4, 0)},
    };
    QuadTechnique t(1, 1);
    t.particle(0)->width = 2;
    t.particle(0)->height = 4;
    for (const Row& row : rows) {
        PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
        render->setOrigin(row.origin);
        render->render(nullptr, Mat4::IDENTITY, t.system);
        ASSERT_EQ(render->getVertices().size(), 4u);
        quadExpectVec3(render->getVertices()[0].position, row.corner0, std::to_string(row.origin).c_str());
    }
}

TEST_F(QuadRenderTest, SheetCellsCutTheTextureRectangle) {
    struct Row {
        uint16_t columns, rows, cell;
        Vec2 bottomLeft, topRight;
    };
    // Cells count from the top left, row by row, while v grows upwards. Cell 5 of a 4 x 2 sheet is
    // column 5 % 4 = 1 and row 5 / 4 = 1, the lower row: u runs from 0.25 to 0.5 and v from 0 to
    // 0.5. Cell 0 lies in the upper row, with v from 0.5 to 1.
    const Row table[] = {
        {4, 2, 5, Vec2(0.25f, 0.f), Vec2(0.5f, 0.5f)},
        {4, 2, 0, Vec2(0.f, 0.5f), Vec2(0.25f, 1.f)},
        {4, 2, 3, Vec2(0.75f, 0.5f), Vec2(1.f, 1.f)},
        {4, 2, 7, Vec2(0.75f, 0.f), Vec2(1.f, 0.5f)},
        {1, 1, 5, Vec2(0.1f, 0.2f), Vec2(0.3f, 0.4f)},  // a 1 x 1 sheet leaves the rectangle alone
    };
    for (const Row& row : table) {
        PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
        render->setTextureCoordsColumns(row.columns);
        render->setTextureCoordsRows(row.rows);
        PUParticle3D particle;
        // This starting rectangle matches no cell in the table, so it shows whether
        // applyTextureCell() replaced it or, for the 1 x 1 sheet, left it alone.
        particle.uvBottomLeft = Vec2(0.1f, 0.2f);
        particle.uvTopRight = Vec2(0.3f, 0.4f);
        particle.textureCoordsCurrent = row.cell;
        render->applyTextureCell(&particle);
        SCOPED_TRACE(row.cell);
        EXPECT_FLOAT_EQ(particle.uvBottomLeft.x, row.bottomLeft.x);
        EXPECT_FLOAT_EQ(particle.uvBottomLeft.y, row.bottomLeft.y);
        EXPECT_FLOAT_EQ(particle.uvTopRight.x, row.topRight.x);
        EXPECT_FLOAT_EQ(particle.uvTopRight.y, row.topRight.y);
    }
}

TEST_F(QuadRenderTest, ASheetOfNoRowsOrColumnsIsRefused) {
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    // The valid 2 comes first to show that a refused 0 keeps the previous value and does not reset
    // it. The columns were never set, so they stay at their default of 1.
    render->setTextureCoordsRows(2);
    render->setTextureCoordsRows(0);
    render->setTextureCoordsColumns(0);
    EXPECT_EQ(render->getTextureCoordsRows(), 2);
    EXPECT_EQ(render->getTextureCoordsColumns(), 1);
    PUParticle3D particle;
    // Cell 3 on a sheet of 2 rows and 1 column lies past the last row. The check asks for a finite
    // coordinate, which a division by zero rows or columns would not give.
    particle.textureCoordsCurrent = 3;
    render->applyTextureCell(&particle);
    EXPECT_TRUE(std::isfinite(particle.uvTopRight.y));
}

TEST_F(QuadRenderTest, RotationTurnsTextureOrQuadTheWrittenWay) {
    QuadTechnique t(1, 1);
    t.particle(0)->width = 2;
    t.particle(0)->height = 2;
    // A quarter turn maps corners onto corners, so the expected values are whole numbers. A new
    // render turns the texture coordinates; turning the vertices has to be asked for with
    // setRotateType().
    t.particle(0)->zRotation = static_cast<float>(M_PI / 2);
    PUParticle3DQuadRender* texcoord = PUParticle3DQuadRender::create();
    texcoord->render(nullptr, Mat4::IDENTITY, t.system);
    const auto& tv = texcoord->getVertices();
    quadExpectVec3(tv[0].position, Vec3(-1, -1, 0), "the quad stays put");
    // (0, 0) about the centre (0.5, 0.5) by the written rule: u' = 0.5 + 0 + 0.5·sin(-θ)·… = (0, 1).
    EXPECT_NEAR(tv[0].uv.x, 0.f, 1e-5f);
    EXPECT_NEAR(tv[0].uv.y, 1.f, 1e-5f);
    EXPECT_NEAR(tv[1].uv.x, 0.f, 1e-5f) << "corner 1 (1, 0) turns to (0, 0)";
    EXPECT_NEAR(tv[1].uv.y, 0.f, 1e-5f);

    // A second render draws the same particle, so the two rotation types are compared at the same
    // angle and size.
    PUParticle3DQuadRender* vertex = PUParticle3DQuadRender::create();
    vertex->setRotateType(PUParticle3DQuadRender::VERTEX);
    vertex->render(nullptr, Mat4::IDENTITY, t.system);
    const auto& vv = vertex->getVertices();
    // Turned by -θ about the back axis: (-1, -1) goes to (-1, 1).
    quadExpectVec3(vv[0].position, Vec3(-1, 1, 0), "the quad turns clockwise");
    // Corner 1 starts at (1, -1). The clockwise quarter turn takes (x, y) to (y, -x), which gives
    // (-1, -1).
    quadExpectVec3(vv[1].position, Vec3(-1, -1, 0));
    EXPECT_EQ(vv[0].uv.x, 0.f) << "texture coordinates unchanged";
    EXPECT_EQ(vv[0].uv.y, 0.f);
}

TEST_F(QuadRenderTest, BillboardTypesTakeTheirBasis) {
    QuadTechnique t(1, 1);
    t.particle(0)->width = 2;
    t.particle(0)->height = 2;
    // The length of 5 must not stretch the quad: the PERPENDICULAR_SELF row still expects a half
    // width of 1.
    t.particle(0)->direction = Vec3(0, 0, 5);
    struct Row {
        int type;
        Vec3 corner3;  // W + H
    };
    // Camera basis: the identity. oriented_self up = direction (0, 0, 1), right = up × back = 0:
    // a degenerate quad; perpendicular_self with up vector (0, 1, 0): right = (0,1,0) × (0,0,1) = (1, 0, 0).
    const Row rows[] = {
        {PUParticle3DQuadRender::POINT, Vec3(1, 1, 0)},
        {PUParticle3DQuadRender::ORIENTED_COMMON, Vec3(1, 1, 0)},
        {PUParticle3DQuadRender::PERPENDICULAR_COMMON, Vec3(1, 1, 0)},
        {PUParticle3DQuadRender::PERPENDICULAR_SELF, Vec3(1, 1, 0)},
    };
    for (const Row& row : rows) {
        PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
        render->setType(row.type);
        // The length of 3 must not count either. For ORIENTED_COMMON, up becomes (0, 1, 0) and
        // right is up × back = (1, 0, 0), so corner 3 is (1, 1, 0) and not (1, 3, 0).
        render->setCommonDirection(Vec3(0, 3, 0));
        // The perpendicular type takes the common direction as the quad's normal. It has to be the
        // z axis here for the quad to lie in the xy plane like the other rows.
        if (row.type == PUParticle3DQuadRender::PERPENDICULAR_COMMON) render->setCommonDirection(Vec3(0, 0, 1));
        render->render(nullptr, Mat4::IDENTITY, t.system);
        quadExpectVec3(render->getVertices()[3].position, row.corner3, std::to_string(row.type).c_str());
    }
    // The rows above all expect (1, 1, 0), which the plain camera basis gives as well. A common
    // direction along x gives a different corner, so this case proves that the direction is used.
    PUParticle3DQuadRender* common = PUParticle3DQuadRender::create();
    common->setType(PUParticle3DQuadRender::ORIENTED_COMMON);
    common->setCommonDirection(Vec3(1, 0, 0));
    common->render(nullptr, Mat4::IDENTITY, t.system);
    // up = (1, 0, 0), right = up × back = (0, -1, 0).
    quadExpectVec3(common->getVertices()[3].position, Vec3(1, -1, 0), "oriented_common");
}

TEST_F(QuadRenderTest, CullingFollowsTheTypeAndTheCloneKeepsTheRule) {
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    EXPECT_TRUE(render->getOwnStateBlock()->isCullFaceEnabled());
    EXPECT_TRUE(render->getOwnStateBlock()->isDepthTestEnabled());
    EXPECT_FALSE(render->getOwnStateBlock()->isDepthWriteEnabled());
    // One render passes through all six types, so culling has to follow each setType() call. The
    // perpendicular types do not turn to the camera and can be seen from behind, where culling
    // would make them vanish.
    for (int type = 0; type < 6; ++type) {
        render->setType(type);
        const bool culls = type != PUParticle3DQuadRender::PERPENDICULAR_COMMON &&
                           type != PUParticle3DQuadRender::PERPENDICULAR_SELF;
        EXPECT_EQ(render->getOwnStateBlock()->isCullFaceEnabled(), culls) << type;
        // The clone is checked on its own block: copying the type value without applying its
        // culling rule would pass the first check and fail the second.
        auto* copy = static_cast<PUParticle3DQuadRender*>(render->clone());
        EXPECT_EQ(copy->getType(), type);
        EXPECT_EQ(copy->getOwnStateBlock()->isCullFaceEnabled(), culls) << "clone of type " << type;
    }
    // Both values differ from a new render's, so a clone that kept its defaults would be noticed.
    render->setTextureCoordsColumns(4);
    render->setOrigin(7);
    auto* copy = static_cast<PUParticle3DQuadRender*>(render->clone());
    EXPECT_EQ(copy->getTextureCoordsColumns(), 4);
    EXPECT_EQ(copy->getOrigin(), 7);
}

TEST_F(QuadRenderTest, BuffersGrowWithTheQuotaWithinTheSixteenBitReach) {
    // The first render sizes the buffers for two particles. Raising the quota and adding three
    // more makes five live ones, and 5 x 6 = 30 indices.
    QuadTechnique t(2, 2);
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    render->render(nullptr, Mat4::IDENTITY, t.system);
    EXPECT_EQ(render->getBufferedParticleCount(), 2u);
    t.system->setParticleQuota(5);
    t.add(3);
    render->render(nullptr, Mat4::IDENTITY, t.system);
    EXPECT_EQ(render->getBufferedParticleCount(), 5u) << "a grown quota remakes the buffers";
    EXPECT_EQ(render->getDrawnIndexCount(), 30u);

    // Both numbers must stay above MAX_QUADS, or the cap is never reached and the checks below
    // fail.
    QuadTechnique big(11000, 11000);
    PUParticle3DQuadRender* capped = PUParticle3DQuadRender::create();
    capped->render(nullptr, Mat4::IDENTITY, big.system);
    EXPECT_EQ(capped->getBufferedParticleCount(), PUParticle3DQuadRender::MAX_QUADS);
    EXPECT_EQ(capped->getDrawnIndexCount(), 6 * PUParticle3DQuadRender::MAX_QUADS) << "the first particles only";
    // The last quad starts at vertex 4 * (MAX_QUADS - 1), and its index pattern ends with corner
    // 2, which gives 4 * MAX_QUADS - 2. The indices are 16 bits wide, so this number has to stay
    // within 65535.
    EXPECT_EQ(capped->getIndices().back(), 4 * PUParticle3DQuadRender::MAX_QUADS - 2);
}

TEST_F(QuadRenderTest, NothingIsQueuedWhenHiddenOrEmpty) {
    // The quota is 2 but nothing is live. Buffers are not made until a render call finds a
    // particle.
    QuadTechnique t(2);
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    render->render(nullptr, Mat4::IDENTITY, t.system);
    EXPECT_EQ(render->getBufferedParticleCount(), 0u) << "no live particle: no buffers yet";
    t.add(1);
    // Stopping hides the render, so the live particle gives no indices. onSystemStarted() shows it
    // again, and the same particle then gives its 6.
    render->onSystemStopped();
    render->render(nullptr, Mat4::IDENTITY, t.system);
    EXPECT_EQ(render->getDrawnIndexCount(), 0u);
    render->onSystemStarted();
    render->render(nullptr, Mat4::IDENTITY, t.system);
    EXPECT_EQ(render->getDrawnIndexCount(), 6u);
}

TEST_F(QuadRenderTest, BoxesKeepTheirAxesAndShareTheIndexPattern) {
    QuadTechnique t(3, 2);
    t.particle(0)->width = 2;
    t.particle(0)->height = 4;
    t.particle(0)->depth = 6;
    // A box turned by 0.7 radians about y would reach further than 1 along x. The bounds below
    // stay at half of width, height and depth, so the orientation is ignored.
    t.particle(0)->orientation = Quaternion(Vec3(0, 1, 0), 0.7f);
    t.particle(1)->position = Vec3(10, 0, 0);
    PUParticle3DBoxRender* render = PUParticle3DBoxRender::create();
    render->render(nullptr, Mat4::IDENTITY, t.system);
    // A box takes 8 vertices and 36 indices. Two live boxes make 16 and 72, although the quota
    // leaves room for a third.
    ASSERT_EQ(render->getDrawnVertexCount(), 16u);
    ASSERT_EQ(render->getDrawnIndexCount(), 72u);
    // The bounds start far outside the box and the wrong way round, so the first corner replaces
    // both.
    Vec3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 8; ++i) {
        const Vec3& p = render->getVertices()[i].position;
        low.set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high.set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    quadExpectVec3(low, Vec3(-1, -2, -3), "the orientation does not turn the box");
    quadExpectVec3(high, Vec3(1, 2, 3));
    EXPECT_EQ(render->getVertices()[4].uv.y, 0.f);
    EXPECT_EQ(render->getVertices()[5].uv.y, 1.f);
    const std::vector<uint16_t> first(render->getIndices().begin(), render->getIndices().begin() + 6);
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 2, 3, 0, 1, 2}));
    // Index 36 opens the second box. The pattern begins with corner 0 and ends with corner 1, so
    // with 8 added the first index is 8 and the last, number 71, is 9.
    EXPECT_EQ(render->getIndices()[36], 8) << "slot 1 starts at vertex 8";
    EXPECT_EQ(render->getIndices()[71], 9);
}

TEST_F(QuadRenderTest, SpheresAreTemplatedPerSlotAndRadiusHalfTheWidth) {
    QuadTechnique t(2, 2);
    t.particle(0)->width = 10;
    t.particle(1)->position = Vec3(0, 30, 0);
    PUSphereRender* render = PUSphereRender::create();
    // The template has 17 x 17 = 289 vertices and 6 x 16 x 17 = 1632 indices. Forty spheres need
    // 65280 indices; a 41st would bring the count to 66912, more than 16 bits can hold.
    EXPECT_EQ(render->verticesPerSphere(), 289u);
    EXPECT_EQ(render->indicesPerSphere(), 1632u);
    EXPECT_EQ(render->maxSpheres(), 40u);
    render->render(nullptr, Mat4::IDENTITY, t.system);
    ASSERT_EQ(render->getDrawnVertexCount(), 578u);
    EXPECT_EQ(render->getDrawnIndexCount(), 3264u);
    // Samples every 17th vertex of the first sphere. Its particle sits at the origin, so the
    // length of a position is the radius, half the width of 10.
    for (size_t m = 0; m < 289; m += 17) {
        EXPECT_NEAR(render->getVertices()[m].position.length(), 5.f, 1e-4f) << m;
    }
    EXPECT_NEAR(render->getVertices()[0].uv.y, 1.f, 1e-6f) << "z-rotation 0 keeps the template's coordinates";
    // Vertex 289 is the first of the second sphere. That particle has the default width of 1, so
    // the distance from its centre is 0.5.
    EXPECT_NEAR((render->getVertices()[289].position - Vec3(0, 30, 0)).length(), 0.5f, 1e-4f);
    EXPECT_EQ(render->getIndices()[0], 17);
    EXPECT_EQ(render->getIndices()[1632], 289 + 17) << "the running vertex number continues";

    // Fifty live particles exceed the 40 spheres that fit, and the remaining ten are left out of
    // the draw.
    QuadTechnique many(50, 50);
    PUSphereRender* capped = PUSphereRender::create();
    capped->render(nullptr, Mat4::IDENTITY, many.system);
    EXPECT_EQ(capped->getDrawnIndexCount(), 40u * 1632u);
}

// ---- through scripts, drawn on Mesa ----

class QuadRenderScriptTest : public QuadRenderTest {
protected:
    // Loads a script, puts the system at the given point in a new scene and runs some frames, so
    // that there is a particle to see when pixels are read. A script that does not load gives
    // null, which callers must check first. The system is not retained for the caller: it lives
    // through the scene it was added to.
    PUParticleSystem3D* play(const std::string& script, const Vec3& at) {
        PUParticleSystem3D* system = PUParticleSystem3D::create(particle3dFixture("fx/scripts/" + script));
        if (system == nullptr) return nullptr;
        system->setPosition3D(at);
        Scene* scene = Scene::create();
        scene->addChild(system);
        system->startParticleSystem();
        runOneFrame(scene);
        for (int frame = 0; frame < 3; ++frame) Director::getInstance()->mainLoop();
        return system;
    }
};

TEST_F(QuadRenderScriptTest, TheMaterialsSheetComesFromTheTexturesFolder) {
    PUParticleSystem3D* system = play("grid.pu", Vec3(32, 24, 0));
    ASSERT_NE(system, nullptr);
    // The loaded system is a parent whose first child is the technique; the render is attached to
    // that child.
    auto* technique = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(technique->getRender());
    ASSERT_NE(render, nullptr);
    ASSERT_NE(render->getTexture(), nullptr);
    EXPECT_NE(render->getTextureFile().find("fx/textures/grid.png"), std::string::npos);
    EXPECT_EQ(render->getRenderType(), "Billboard");
    // The material turned depth writing on for the base block only.
    EXPECT_TRUE(render->getStateBlock()->isDepthWriteEnabled());
    EXPECT_FALSE(render->getOwnStateBlock()->isDepthWriteEnabled());
    const Px kBlue{0, 0, 255, 255}, kCyan{0, 255, 255, 255}, kOrange{255, 128, 0, 255};
    // Pixel y grows upwards, so 28 is above the quad's centre at 24 and 20 is below it.
    EXPECT_TRUE(near(pixel(20, 28), kRed)) << "cell 0, top left";
    EXPECT_TRUE(near(pixel(36, 28), kBlue));
    EXPECT_TRUE(near(pixel(20, 20), kCyan));
    EXPECT_TRUE(near(pixel(44, 20), kOrange, 4));
    EXPECT_TRUE(near(pixel(8, 24), kBlack)) << "nothing beside the quad";
}

TEST_F(QuadRenderScriptTest, APerpendicularQuadIsSeenFromBehind) {
    PUParticleSystem3D* system = play("mirrored.pu", Vec3(32, 24, 0));
    ASSERT_NE(system, nullptr);
    // Cell 0 shows at x = 20 in the unmirrored test, 12 left of the centre at 32. Seen from behind
    // it moves to 32 + 12 = 44 at the same height.
    EXPECT_TRUE(near(pixel(44, 28), kRed)) << "the sheet mirrored: cell 0 at the top right";
    EXPECT_TRUE(near(pixel(20, 28), Px{255, 255, 0, 255}));
}

TEST_F(QuadRenderScriptTest, TheAnimatorsCellShowsOnTheSheet) {
    PUParticleSystem3D* system = play("cells.pu", Vec3(32, 24, 0));
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(near(pixel(32, 24), Px{255, 0, 255, 255})) << "cell 5: magenta";
    // Fourteen pixels above the centre lies outside the quad, so the magenta belongs to a quad of
    // limited size and not to a filled screen.
    EXPECT_TRUE(near(pixel(32, 38), kBlack));
}

TEST_F(QuadRenderScriptTest, BoxesAndSpheresDrawInTheParticleColour) {
    struct Row {
        const char* kind;
        int edge;  // x of a pixel just inside the solid's right edge
    };
    // A 16-unit box reaches x = 40 (and a little more for its near face); a sphere of
    // width 16 has radius 8.
    const Row rows[] = {{"Box", 39}, {"Sphere", 38}};
    // Each row builds its own system and scene, with the renderer's name as the one difference in
    // the script.
    for (const Row& row : rows) {
        // A quota of 1 keeps a single particle, velocity 0 leaves it at the emitter and a lifetime
        // of 100 outlasts the frames run here. The solid is therefore centred on (32, 24) when the
        // pixels are read.
        TranslatedSystem s(std::string("system solids\n{\n technique t\n {\n  visual_particle_quota 1\n"
                                       "  default_particle_width 16\n  default_particle_height 16\n"
                                       "  default_particle_depth 16\n  renderer ") +
                           row.kind +
                           "\n  {\n  }\n  emitter Point p\n  {\n   emission_rate 1\n   force_emission true\n"
                           "   time_to_live 100\n   velocity 0\n   colour 0 1 0 1\n  }\n }\n}\n");
        ASSERT_NE(s.system, nullptr);
        s.system->setPosition3D(Vec3(32, 24, 0));
        Scene* scene = Scene::create();
        scene->addChild(s.system);
        s.system->startParticleSystem();
        runOneFrame(scene);
        for (int frame = 0; frame < 3; ++frame) Director::getInstance()->mainLoop();
        SCOPED_TRACE(row.kind);
        EXPECT_TRUE(near(pixel(32, 24), kGreen)) << "the solid at the particle";
        EXPECT_TRUE(near(pixel(row.edge, 24), kGreen));
        // x = 48 is 16 from the centre, twice the half width of 8, so the larger near face of the
        // box does not reach it either.
        EXPECT_TRUE(near(pixel(48, 24), kBlack)) << "nothing past it";
        EXPECT_TRUE(near(pixel(32, 44), kBlack));
    }
}

} // namespace
} // namespace testing
} // namespace tessera
