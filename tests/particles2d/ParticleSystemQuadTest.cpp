// The quad emitter: quads, indices and GL buffers, texture coordinates, corners,
// colours and centres, drawing (read back from Mesa) and capacity changes.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ParticleTestSupport.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSScene.h"

// Allocation failures are part of what these tests check: the address sanitizer must
// hand back null as the C library does instead of stopping the program.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace tessera {
namespace testing {
namespace {

// The emitter's index array, which it keeps to itself.
struct ParticleQuadIndices : ParticleSystemQuad {
    // Takes any quad emitter, not just a ParticleQuadIndices, and returns its own array without a
    // copy. The pointer is good only as long as the emitter keeps that array, so it should be
    // fetched again after a change of capacity.
    static const GLushort* of(const ParticleSystemQuad* emitter) {
        // C++ lets a derived class form a pointer to a protected member only through its own name,
        // hence &ParticleQuadIndices::_indices. The result still has the base class's member
        // pointer type, so it can be applied to a plain ParticleSystemQuad without a cast.
        GLushort* ParticleSystemQuad::*field = &ParticleQuadIndices::_indices;
        return emitter->*field;
    }
};

// The middle of a diagonal is the centre of a rectangle at any rotation and size, so the two
// opposite corners are enough.
Vec2 quadCentre(const V3F_C4B_T2F_Quad& quad) {
    return Vec2((quad.bl.vertices.x + quad.tr.vertices.x) / 2, (quad.bl.vertices.y + quad.tr.vertices.y) / 2);
}

// Shared ground for the quad tests: a black background, a white texture and emitters that give
// birth only on request. Pixels and counts then depend on nothing but what the test itself adds.
class ParticleQuadTest : public SceneFrame {
protected:
    void SetUp() override {
        // The base class goes first, because the lines after it use the director and create a
        // texture, which needs a GL context.
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        // White leaves the particle's colour unchanged when the two are multiplied, so a pixel
        // read back shows the particle's colour alone.
        _white = solidTexture("white", 4, 4, Color4B(255, 255, 255, 255), true);
    }

    // The tests count on the plain configuration for a life of 10 and a size of 10: the expected
    // emission rates and corner positions below follow from these.
    ParticleSystemQuad* emitter(int total) {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(total);
        particlePlainConfig(system);
        // With a rate of 0, update() adds no particles. The number alive is what addParticles was
        // asked for, until they die.
        system->setEmissionRate(0);
        return system;
    }

    Texture2D* _white = nullptr;
};

TEST_F(ParticleQuadTest, IndicesAndBuffersCoverTheCapacity) {
    ParticleSystemQuad* system = emitter(5);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 5>");
    const GLushort* indices = ParticleQuadIndices::of(system);
    ASSERT_NE(indices, nullptr);
    // Two triangles share the diagonal of each quad, so four vertices need six indices. Quad 0 has
    // 0, 1, 2 and 3, 2, 1, and quad 1 has 4, 5, 6 and 7, 6, 5. The loop covers the capacity
    // although no particle has been born.
    for (int i = 0; i < 5; ++i) {
        const std::vector<GLushort> expected = {GLushort(4 * i),     GLushort(4 * i + 1), GLushort(4 * i + 2),
                                                GLushort(4 * i + 3), GLushort(4 * i + 2), GLushort(4 * i + 1)};
        EXPECT_EQ(std::vector<GLushort>(indices + 6 * i, indices + 6 * i + 6), expected) << "quad " << i;
    }

    GLint size = 0;
    ASSERT_NE(system->getVertexBufferName(), 0u);
    glBindBuffer(GL_ARRAY_BUFFER, system->getVertexBufferName());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // A quad is four vertices of 24 bytes, 96 in all, so five quads take 480 bytes.
    EXPECT_EQ(size, 5 * 96);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The element buffer binding belongs to the bound vertex array object. Without this line,
    // binding and unbinding the index buffer below could change the emitter's own object.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, system->getIndexBufferName());
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Six indices of two bytes each make 12 bytes for a quad, 60 for the five.
    EXPECT_EQ(size, 5 * 12);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The emitter must have a vertex array object exactly when the renderer supports them: one
    // missing and one too many both fail.
    EXPECT_EQ(system->getVAOName() != 0, Renderer::supportsVAO());
    if (system->getVAOName() != 0) {
        // The attribute queries below read the state stored in the bound vertex array object, so
        // it has to be bound first.
        GL::bindVAO(system->getVAOName());
        struct Attribute {
            GLuint index;
            GLint components;
            GLint normalized;
            size_t offset;
        };
        // The offsets follow the vertex layout: three floats of position take bytes 0 to 11, four
        // colour bytes 12 to 15, and two floats of texture coordinates 16 to 23, which gives the
        // stride of 24. Only x and y of the position are passed on. The colour is normalised, so
        // that a byte of 255 reaches the shader as 1.
        for (const Attribute& a : {Attribute{GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FALSE, 0},
                                   Attribute{GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_TRUE, 12},
                                   Attribute{GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FALSE, 16}}) {
            GLint value = 0;
            glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
            EXPECT_EQ(value, GL_TRUE) << "attribute " << a.index;
            glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
            EXPECT_EQ(value, a.components) << "attribute " << a.index;
            glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
            EXPECT_EQ(value, 24) << "attribute " << a.index;
            glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &value);
            EXPECT_EQ(value, a.normalized) << "attribute " << a.index;
            glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &value);
            // Each attribute remembers the buffer bound when its pointer was set, so the earlier
            // unbinding of GL_ARRAY_BUFFER does not affect this.
            EXPECT_EQ(static_cast<GLuint>(value), system->getVertexBufferName());
            void* pointer = nullptr;
            glGetVertexAttribPointerv(a.index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            // With a vertex buffer in use, GL keeps the attribute's pointer as a byte offset into
            // that buffer, so it is compared as a number.
            EXPECT_EQ(reinterpret_cast<size_t>(pointer), a.offset) << "attribute " << a.index;
        }
        GL::bindVAO(0);
    }

    // After a lost context the names are made again.
    system->listenRendererRecreated(nullptr);
    // The driver may hand out the same names again, so the test asks only that they are not zero.
    EXPECT_NE(system->getVertexBufferName(), 0u);
    EXPECT_NE(system->getIndexBufferName(), 0u);
}

TEST_F(ParticleQuadTest, TextureCoordinatesPutTheTopRowsAtTheSmallerV) {
    Texture2D* wide = solidTexture("wide", 64, 32, Color4B(255, 255, 255, 255), true);
    ParticleSystemQuad* system = emitter(3);
    system->setTexture(wide);
    // No particle is alive here. Setting the texture must fill the coordinates up to the capacity,
    // since particles born later use the quads as they find them.
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[i];
        EXPECT_EQ(quad.bl.texCoords.v, 1.f);
        EXPECT_EQ(quad.br.texCoords.v, 1.f);
        EXPECT_EQ(quad.tl.texCoords.v, 0.f);
        EXPECT_EQ(quad.tr.texCoords.v, 0.f);
        EXPECT_EQ(quad.bl.texCoords.u, 0.f);
        EXPECT_EQ(quad.br.texCoords.u, 1.f);
    }

    // A part of the same texture: new coordinates, blending untouched.
    system->setBlendAdditive(true);
    // On a texture of 64 by 32, u runs from 16 / 64 = 0.25 to 48 / 64 = 0.75 and v from 8 / 32 =
    // 0.25 to 24 / 32 = 0.75. Additive blending was switched on just before, so that a call which
    // reset it would be noticed.
    system->setTextureWithRect(wide, Rect(16, 8, 32, 16));
    EXPECT_TRUE(system->isBlendAdditive());
    // The last quad of the capacity is read, which shows that the new rectangle reached beyond the
    // first.
    const V3F_C4B_T2F_Quad& quad = system->getQuads()[2];
    EXPECT_EQ(quad.tl.texCoords.u, 0.25f);
    EXPECT_EQ(quad.tr.texCoords.u, 0.75f);
    EXPECT_EQ(quad.tl.texCoords.v, 0.25f);
    EXPECT_EQ(quad.bl.texCoords.v, 0.75f);
}

TEST_F(ParticleQuadTest, RotationAndSizeTurnTheCorners) {
    ParticleSystemQuad* system = emitter(1);
    // Grouped particles are placed relative to the emitter, so the quad is centred on (0, 0) and
    // the corners can be written as plain numbers.
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setStartSpin(90);
    // With equal start and end spin the angle does not change over the particle's life.
    system->setEndSpin(90);
    system->addParticles(1);
    // A step of zero seconds writes the quads without moving or ageing the particles. Other tests
    // here use it the same way.
    system->update(0);
    const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
    // Positive spin turns clockwise, taking (x, y) to (y, -x) at 90 degrees. The bottom left
    // corner, at (-5, -5) for a size of 10, thus moves to (-5, 5), where the top left one was. The
    // tolerance allows for the rounding of sine and cosine.
    EXPECT_NEAR(quad.bl.vertices.x, -5, 1e-5f);
    EXPECT_NEAR(quad.bl.vertices.y, 5, 1e-5f);
    EXPECT_NEAR(quad.tr.vertices.x, 5, 1e-5f);
    EXPECT_NEAR(quad.tr.vertices.y, -5, 1e-5f);
    EXPECT_NEAR(quad.tl.vertices.x, 5, 1e-5f);
    EXPECT_NEAR(quad.tl.vertices.y, 5, 1e-5f);
    EXPECT_NEAR(quad.br.vertices.x, -5, 1e-5f);
    EXPECT_NEAR(quad.br.vertices.y, -5, 1e-5f);
}

TEST_F(ParticleQuadTest, ColoursAreTruncatedBytesPremultipliedWhenAsked) {
    struct Case {
        bool premultiply;
        Color4B expected;
    };
    // Half of 255 is 127.5 and is cut to 127, where rounding would give 128. With premultiplying,
    // red becomes 1 * 0.5 * 255, again 127, and green 0.5 * 0.5 * 255 = 63.75, cut to 63. Alpha is
    // the same in both cases.
    for (const Case& c : {Case{true, Color4B(127, 63, 0, 127)}, Case{false, Color4B(255, 127, 0, 127)}}) {
        ParticleSystemQuad* system = emitter(1);
        system->setStartColor(Color4F(1, 0.5f, 0, 0.5f));
        // The end colour equals the start colour, so the particle's age plays no part in the bytes
        // expected.
        system->setEndColor(Color4F(1, 0.5f, 0, 0.5f));
        system->setOpacityModifyRGB(c.premultiply);
        system->addParticles(1);
        system->update(0);
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
        // A particle has one colour, so all four corners must carry it. Checking one alone would
        // miss a corner left unwritten.
        for (const V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_EQ(v->colors.r, c.expected.r);
            EXPECT_EQ(v->colors.g, c.expected.g);
            EXPECT_EQ(v->colors.b, c.expected.b);
            EXPECT_EQ(v->colors.a, c.expected.a);
        }
    }
}

// A particle born at the emitter's origin, then the emitter moves by (20, 0) and its
// parent by (100, 0): free particles stay in the world, relative ones follow the parent
// only, grouped ones follow the emitter.
TEST_F(ParticleQuadTest, CentresFollowThePositionType) {
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 centre;  // in the emitter's space
    };
    // The free particle is born at 100 + 10 = 110 in the world, and the emitter ends at 200 + 30 =
    // 230, so it lies at 110 - 230 = -120. The relative one keeps its 10 in the parent's space
    // while the emitter goes to 30, giving -20. The grouped one moves along and stays at 0.
    for (const Case& c : {Case{ParticleSystem::PositionType::FREE, Vec2(-120, 0)},
                          Case{ParticleSystem::PositionType::RELATIVE, Vec2(-20, 0)},
                          Case{ParticleSystem::PositionType::GROUPED, Vec2(0, 0)}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        parent->setPosition(100, 0);
        ParticleSystemQuad* system = emitter(1);
        system->setPositionType(c.type);
        system->setPosition(10, 10);
        // The emitter must have its parent before the birth, since a free particle takes its place
        // in the world at that moment. Attached later, the parent's first 100 would be missing
        // from it.
        parent->addChild(system);
        system->addParticles(1);
        system->setPosition(30, 10);
        parent->setPosition(200, 0);
        // The quads still hold nothing of the two moves until this call works out the positions
        // again.
        system->update(0);
        const Vec2 centre = quadCentre(system->getQuads()[0]);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-4f);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-4f);
    }
}

TEST_F(ParticleQuadTest, SameSeedSameQuads) {
    // Builds a new emitter with wide variances, so that many random numbers go into each quad, and
    // returns the bytes of the live quads.
    auto quads = [&](unsigned seed) {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(20);
        system->setTexture(_white);
        system->setDuration(ParticleSystem::DURATION_INFINITY);
        system->setLife(3);
        system->setLifeVar(1);
        system->setPosVar(Vec2(10, 10));
        system->setSpeed(20);
        system->setSpeedVar(10);
        system->setAngleVar(180);
        system->setStartSize(6);
        system->setStartSizeVar(2);
        system->setStartSpinVar(45);
        system->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1));
        system->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 0));
        system->setEmissionRate(100);
        // The seed is set after the configuration and right before the first births, so both runs
        // with one seed start from the same point of the random sequence.
        std::srand(seed);
        // Three steps of 0.05 seconds at 100 a second give about 15 births, below the capacity of
        // 20. Lives of at least 2 seconds mean that none dies in between.
        for (int i = 0; i < 3; ++i) system->update(0.05f);
        const V3F_C4B_T2F_Quad* q = system->getQuads();
        // Only quads of live particles are copied. Those past the count hold no particle and say
        // nothing about the births.
        return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(q),
                                          reinterpret_cast<const unsigned char*>(q + system->getParticleCount()));
    };
    const std::vector<unsigned char> first = quads(42);
    // Without a lower bound, two empty results would be equal and the comparison below would prove
    // nothing.
    ASSERT_GE(first.size(), 10u * 96);
    EXPECT_EQ(quads(42), first);
    EXPECT_NE(quads(43), first);
}

// --- drawing ----------------------------------------------------------------------------------------

TEST_F(ParticleQuadTest, EmittersOfOneTextureDrawInOneCall) {
    Scene* scene = Scene::create();
    std::vector<ParticleSystemQuad*> emitters;
    // With a size of 10 the two groups cover x from 11 to 21 and from 43 to 53, and y from 19 to
    // 29. The points tested at (32, 24) and (16, 40) lie well outside both.
    for (float x : {16.f, 48.f}) {
        ParticleSystemQuad* system = emitter(4);
        system->setTexture(_white);
        system->setStartColor(Color4F(0, 1, 0, 1));
        system->setEndColor(Color4F(0, 1, 0, 1));
        system->setPosition(x, 24);
        system->addParticles(4);
        scene->addChild(system);
        emitters.push_back(system);
    }
    runOneFrame(scene);
    Director::getInstance()->mainLoop();
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Both emitters use the same texture and settings, so the renderer can join their quads into
    // one batch. A difference in blending, for example, would split them.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // The count is of indices drawn and not of stored vertices: two emitters of four particles
    // give 8 quads of 6 indices, 48 in all.
    EXPECT_EQ(renderer->getDrawnVertices(), 8 * 6);
    for (int x : {16, 48}) {
        const auto px = pixel(x, 24);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 255) << "particle at " << x;
    }
    EXPECT_EQ(pixel(32, 24)[1], 0) << "nothing between them";
    EXPECT_EQ(pixel(16, 40)[1], 0) << "nothing above";
}

TEST_F(ParticleQuadTest, NothingIsDrawnWithoutParticlesOrTexture) {
    Scene* scene = Scene::create();
    // Each emitter lacks just one of the two things needed: this one has a texture and no
    // particles, the other particles and no texture. If either were drawn, the batch count would
    // show it.
    ParticleSystemQuad* empty = emitter(4);
    empty->setTexture(_white);
    ParticleSystemQuad* bare = emitter(4);  // no texture: nothing to sample
    bare->setPosition(32, 24);
    bare->addParticles(4);
    scene->addChild(empty);
    scene->addChild(bare);
    runOneFrame(scene);
    Director::getInstance()->mainLoop();
    // The particles are still alive after the frame, so the missing texture is the reason that
    // nothing was drawn.
    EXPECT_EQ(bare->getParticleCount(), 4);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
    const auto px = pixel(32, 24);
    // Alpha is left out of the sum, because the background is cleared to an alpha of 1.
    EXPECT_EQ(px[0] + px[1] + px[2], 0);

    // The capture starts only now, so that messages from the drawing above cannot satisfy the
    // check.
    LogCapture log;
    bare->setTexture(nullptr);
    EXPECT_TRUE(log.contains("null texture is ignored"));
    empty->setTexture(nullptr);
    // A null must not clear a texture that is already set, which the emitter without one could not
    // show.
    EXPECT_EQ(empty->getTexture(), _white);
}

// --- capacity ---------------------------------------------------------------------------------------

TEST_F(ParticleQuadTest, TotalParticlesGrowOrOnlyLower) {
    ParticleSystemQuad* system = emitter(5);
    system->setTexture(_white);
    system->addParticles(5);
    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20);
    EXPECT_EQ(system->getAllocatedParticles(), 20);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 2);  // 20 over a life of 10
    // Growing gives up the live particles, and the five born before are gone at once, before any
    // update.
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getQuads()[19].tr.texCoords.u, 1.f) << "new quads get texture coordinates";
    // Filling the emitter to its new capacity shows that the particle arrays grew along with the
    // quads, and not just the number reported.
    system->addParticles(20);
    EXPECT_EQ(system->getParticleCount(), 20);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, system->getVertexBufferName());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The vertex buffer has to grow too, to 1920 bytes, or the later quads would have no room in
    // it when drawn.
    EXPECT_EQ(size, 20 * 96);

    const V3F_C4B_T2F_Quad* quads = system->getQuads();
    system->setTotalParticles(8);
    EXPECT_EQ(system->getTotalParticles(), 8);
    // Going down only lowers the limit, and the memory for 20 stays allocated. The pointer saved
    // above would differ if the quads had been allocated again.
    EXPECT_EQ(system->getAllocatedParticles(), 20);
    EXPECT_EQ(system->getQuads(), quads) << "the arrays stay";
    // The rate follows the new total both when growing and when lowering: 8 over a life of 10 is
    // 0.8.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 0.8f);
    // The count is read after an update here, unlike after growing, where it is 0 straight away.
    system->update(0);
    EXPECT_EQ(system->getParticleCount(), 0) << "every live particle died";
}

// Memory that cannot be had leaves the emitter as it was, still drawing.
TEST_F(ParticleQuadTest, FailedGrowthKeepsTheOldArrays) {
    ParticleSystemQuad* system = emitter(4);
    system->setTexture(_white);
    system->setPosition(32, 24);
    system->addParticles(4);
    // Saved to show later that a refused growth leaves the very same array in place, not a copy of
    // it.
    const V3F_C4B_T2F_Quad* quads = system->getQuads();
    // Past the limit nothing is even asked of the allocator: a data file's count of a
    // billion would otherwise take a hundred gigabytes where the system overcommits.
    for (int count : {INT_MAX, ParticleData::MAX_COUNT + 1, 1200000000}) {
        // A new capture for each count makes every refusal log its own messages. One shared by the
        // loop would be satisfied by the first.
        LogCapture log;
        system->setTotalParticles(count);
        EXPECT_TRUE(log.contains("past the limit")) << count;
        EXPECT_TRUE(log.contains("not enough memory")) << count;
        EXPECT_EQ(system->getTotalParticles(), 4);
        EXPECT_EQ(system->getAllocatedParticles(), 4);
        // Unlike a growth that succeeds, a refused one must also keep the live particles.
        EXPECT_EQ(system->getParticleCount(), 4);
        EXPECT_EQ(system->getQuads(), quads);
    }

    // The emitter enters a scene only after the three refusals, so the frame shows that its GL
    // buffers still work as well as its arrays.
    Scene* scene = Scene::create();
    scene->addChild(system);
    runOneFrame(scene);
    Director::getInstance()->mainLoop();
    // The emitter stands at (32, 24), so full red there comes from its particles over the black
    // background.
    EXPECT_EQ(pixel(32, 24)[0], 255);
}

} // namespace
} // namespace testing
} // namespace tessera
