/*
 * Checks TextureAtlas first as an array of quads in memory and then through GL by reading pixels
 * back. The editing tests give each quad a number in its top-left x, run an edit and read the
 * slots back as letters, so an expected order is written as a string such as "AXBC". The drawing
 * tests share one routine that draws, edits, redraws and grows an atlas; one test runs it directly
 * and another after the configuration has installed the vertex array entry points. Total, capacity
 * and dirty flag are checked along the way, because an edit may change one and must leave the
 * others alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTexture2D.h"

using tessera::Color4B;
using tessera::GLProgram;
using tessera::GLProgramCache;
using tessera::Size;
using tessera::Texture2D;
using tessera::TextureAtlas;
using tessera::V3F_C4B_T2F_Quad;
using tessera::Vec3;
using tessera::testing::colorNear;
using tessera::testing::rgba;

namespace {

// A quad tagged by its top-left x, so that order can be read back.
V3F_C4B_T2F_Quad tagged(float tag) {
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = Vec3(tag, 0, 0);
    return quad;
}

// Turns tag 0 into 'A', 1 into 'B' and 23 into 'X'. It reads the slots directly and ignores the
// atlas's total, so a test can look past the last counted quad, but count must stay within the
// capacity.
std::string tags(TextureAtlas* atlas, ssize_t count) {
    std::string out;
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) out += static_cast<char>('A' + static_cast<int>(quads[i].tl.vertices.x));
    return out;
}

// A quad over the clip rectangle (x0, y0)-(x1, y1) in one colour.
V3F_C4B_T2F_Quad solid(float x0, float y0, float x1, float y1, Color4B color) {
    // Only positions and colours are set. The drawing tests pair these quads with a one-texel
    // white texture, so the vertex colour alone decides the pixel.
    V3F_C4B_T2F_Quad q;
    q.tl.vertices = Vec3(x0, y1, 0);
    q.bl.vertices = Vec3(x0, y0, 0);
    q.tr.vertices = Vec3(x1, y1, 0);
    q.br.vertices = Vec3(x1, y0, 0);
    q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = color;
    return q;
}

class TextureAtlasTest : public tessera::testing::GLTestContext {
protected:
    // Default hooks go back after each test, whatever the test installed, so that one test's GL
    // state hooks do not reach the next.
    void TearDown() override {
        tessera::GL::setStateCacheHooks(tessera::GL::StateCacheHooks());
        GLTestContext::TearDown();
        GLProgramCache::destroyInstance();
    }

    // The result belongs to the autorelease pool, so callers must not release it; an atlas built
    // on it takes its own reference.
    Texture2D* whiteTexture() {
        const unsigned char white[4] = {255, 255, 255, 255};
        Texture2D* texture = new Texture2D();
        texture->autorelease();
        EXPECT_TRUE(texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        return texture;
    }

    // Atlas of A..(count) tags with room for `capacity`.
    TextureAtlas* lettered(int count, ssize_t capacity) {
        // The edits work on memory alone, so no texture is needed. Each updateQuad at slot i
        // raises the total to i + 1, which leaves a total of count; count must not exceed
        // capacity, since writes beyond it are refused.
        TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, capacity);
        for (int i = 0; i < count; ++i) {
            V3F_C4B_T2F_Quad q = tagged(float(i));
            atlas->updateQuad(&q, i);
        }
        return atlas;
    }

    // Must run before the first draw. The program stays current afterwards, which the repeated
    // draws in drawTwoQuadsAndCheck rely on.
    void useColorProgram() {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor");
        program->use();
        program->setUniformsForBuiltins();
    }

    // Returns void because the ASSERT macros need it. A fatal failure leaves only this function,
    // so the caller still goes on to restore its hooks.
    void drawTwoQuadsAndCheck() {
        TextureAtlas* atlas = TextureAtlas::createWithTexture(whiteTexture(), 4);
        ASSERT_NE(atlas, nullptr);
        V3F_C4B_T2F_Quad left = solid(-1, -1, 0, 1, Color4B(255, 0, 0, 255));
        V3F_C4B_T2F_Quad right = solid(0, -1, 1, 1, Color4B(0, 0, 255, 255));
        atlas->updateQuad(&left, 0);
        atlas->updateQuad(&right, 1);
        useColorProgram();
        atlas->drawQuads();
        EXPECT_FALSE(atlas->isDirty());
        // The quads meet at clip x 0; pixel column 16 lies in the left one and column 48 in the
        // right one.
        EXPECT_TRUE(colorNear(pixel(16, 32), rgba(255, 0, 0)));
        EXPECT_TRUE(colorNear(pixel(48, 32), rgba(0, 0, 255)));

        // An edit reaches the screen at the next draw; a run draws only its quads.
        glClear(GL_COLOR_BUFFER_BIT);
        V3F_C4B_T2F_Quad green = solid(0, -1, 1, 1, Color4B(0, 255, 0, 255));
        atlas->updateQuad(&green, 1);
        // Draws one quad starting at slot 1. The left half was just cleared and must stay empty,
        // although slot 0 still holds the red quad.
        atlas->drawNumberOfQuads(1, 1);
        EXPECT_TRUE(colorNear(pixel(16, 32), rgba(0, 0, 0, 0)));
        EXPECT_TRUE(colorNear(pixel(48, 32), rgba(0, 255, 0)));

        // Grown capacity: old quads survive, the buffers follow.
        ASSERT_TRUE(atlas->resizeCapacity(40));
        // Clearing first means that red on the left can only come from the draw after the growth,
        // not from an earlier picture.
        glClear(GL_COLOR_BUFFER_BIT);
        atlas->drawQuads();
        EXPECT_TRUE(colorNear(pixel(16, 32), rgba(255, 0, 0)));
        EXPECT_TRUE(colorNear(pixel(48, 32), rgba(0, 255, 0)));
    }
};

TEST_F(TextureAtlasTest, InitialState) {
    Texture2D* texture = whiteTexture();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 3);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(), texture);
    // One reference is the pool's and one the atlas's. Setting the atlas's texture to null below
    // gives the second back and leaves 1.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
    // All three slots are readable and zeroed although the total is still 0.
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(quads[i].br.vertices, Vec3(0, 0, 0));

    atlas->setTexture(nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_NE(TextureAtlas::createWithTexture(nullptr, 0), nullptr);
}

TEST_F(TextureAtlasTest, Edits) {
    TextureAtlas* atlas = lettered(3, 12);
    V3F_C4B_T2F_Quad j = tagged(9);
    // The total follows the highest slot written, not the number of writes: slot 9 after three
    // quads gives 9 + 1 = 10.
    atlas->updateQuad(&j, 9);
    EXPECT_EQ(atlas->getTotalQuads(), 10);

    atlas = lettered(4, 8);
    V3F_C4B_T2F_Quad x = tagged(23);
    // B, C and D each move up one slot to make room, so the total becomes 5.
    atlas->insertQuad(&x, 1);
    EXPECT_EQ(tags(atlas, 5), "AXBCD");
    // The removals cover the last slot, where nothing has to shift, then the first, where
    // everything does, then a run: AXBCD, AXBC, XBC, C.
    atlas->removeQuadAtIndex(4);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(tags(atlas, 4), "AXBC");
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(tags(atlas, 3), "XBC");
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(tags(atlas, 1), "C");
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 1>");

    atlas = lettered(5, 8);
    // The run ends exactly at the total, 3 + 2 = 5, so there is no tail to close up.
    atlas->removeQuadsAtIndex(3, 2);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(tags(atlas, 3), "ABC");

    // The flag-neutral edits.
    atlas->setDirty(false);
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    // Raises the count from 0 to 2 without being given any quad.
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_FALSE(atlas->isDirty());
}

TEST_F(TextureAtlasTest, UpdateReachesTheLastSlotAndNoFurther) {
    tessera::testing::LogCapture capture;
    TextureAtlas* atlas = lettered(3, 4);
    V3F_C4B_T2F_Quad d = tagged(3);
    atlas->updateQuad(&d, 3);  // the last slot of the capacity
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(tags(atlas, 4), "ABCD");
    EXPECT_FALSE(capture.contains("updateQuad"));

    // One past the capacity is refused with a line, the atlas as it was.
    V3F_C4B_T2F_Quad e = tagged(4);
    // Index 4 equals the capacity and is the first one out of range; -1 is possible because the
    // index type is signed. Each refusal logs one line, hence the count of 2 below.
    for (ssize_t index : {ssize_t(4), ssize_t(-1)}) {
        atlas->setDirty(false);
        atlas->updateQuad(&e, index);
        EXPECT_EQ(atlas->getTotalQuads(), 4) << index;
        EXPECT_FALSE(atlas->isDirty()) << index;
        EXPECT_EQ(tags(atlas, 4), "ABCD") << index;
    }
    EXPECT_EQ(capture.count("updateQuad"), 2);
}

TEST_F(TextureAtlasTest, MovesKeepEveryQuadOnce) {
    struct Case {
        ssize_t from, amount, to;
        const char* expected;
    };
    // The field `to` is where the run's first quad ends up, counted in the finished order. With
    // {1, 2, 4}, B and C leave slot 1, D, E and F slide down two, and B lands in slot 4: ADEFBCG.
    // The last two cases move nothing.
    const Case cases[] = {
        {3, 1, 1, "ADBCEFG"}, {1, 1, 3, "ACDBEFG"}, {4, 2, 1, "AEFBCDG"},
        {1, 2, 4, "ADEFBCG"}, {2, 2, 2, "ABCDEFG"}, {0, 7, 0, "ABCDEFG"},
    };
    for (const Case& c : cases) {
        // Capacity equals the total, so the atlas has no spare slot for a move to borrow.
        TextureAtlas* atlas = lettered(7, 7);
        atlas->setDirty(false);
        atlas->moveQuadsFromIndex(c.from, c.amount, c.to);
        EXPECT_EQ(tags(atlas, 7), c.expected) << c.from << " " << c.amount << " " << c.to;
    }

    // The run from an index to the end moves as a block; total and flag unchanged.
    TextureAtlas* atlas = lettered(4, 8);
    atlas->setDirty(false);
    // The run is slots 2 and 3, up to the total of 4, and it goes to 5 and 6. The source slots
    // keep their contents, and slot 4 is still zeroed and reads as 'A', which gives ABCDACD.
    atlas->moveQuadsFromIndex(2, 5);
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(tags(atlas, 7), "ABCDACD");
    atlas->moveQuadsFromIndex(2, 1);
    EXPECT_EQ(tags(atlas, 3), "ACD");

    atlas->setDirty(false);
    atlas->fillWithEmptyQuadsFromIndex(1, 2);
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_EQ(tags(atlas, 4), "AAAD");  // empty quads carry tag 0
}

TEST_F(TextureAtlasTest, ResizeCapacity) {
    TextureAtlas* atlas = lettered(5, 5);
    atlas->setDirty(false);
    // Asking for the present capacity succeeds and does not mark the atlas dirty.
    EXPECT_TRUE(atlas->resizeCapacity(5));
    EXPECT_FALSE(atlas->isDirty());

    // Shrinking below the total cuts the total down with it, here from 5 to 2; C, D and E are gone
    // and do not return when the atlas grows again.
    EXPECT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_TRUE(atlas->isDirty());

    EXPECT_TRUE(atlas->resizeCapacity(6));
    EXPECT_EQ(tags(atlas, 2), "AB");
    // Newly gained room is zeroed.
    for (int i = 2; i < 6; ++i) EXPECT_EQ(atlas->getQuads()[i].tl.vertices, Vec3(0, 0, 0));
    V3F_C4B_T2F_Quad f = tagged(5);
    atlas->updateQuad(&f, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);

    // From an empty atlas.
    TextureAtlas* empty = TextureAtlas::createWithTexture(nullptr, 0);
    // Growth has to work from a capacity of 0, where there are no old quads to carry over. The
    // insert that follows goes to index 0, equal to the total, and so appends.
    ASSERT_TRUE(empty->resizeCapacity(3));
    V3F_C4B_T2F_Quad c = tagged(2);
    empty->insertQuad(&c, 0);
    EXPECT_EQ(tags(empty, 1), "C");
}

TEST_F(TextureAtlasTest, DrawsWithPlainBuffers) { drawTwoQuadsAndCheck(); }

TEST_F(TextureAtlasTest, DrawsThroughAVertexArrayObject) {
    // Wired the way the engine wires it: the configuration installs the entry points.
    const tessera::GL::StateCacheHooks savedHooks = tessera::GL::getStateCacheHooks();
    // This has to come before the supportsVAO check, which depends on the entry points it
    // installs.
    tessera::Configuration::getInstance()->gatherGPUInfo();
    if (!tessera::Renderer::supportsVAO()) {
        // GTEST_SKIP returns from the test, so the hooks are put back before it.
        tessera::GL::setStateCacheHooks(savedHooks);
        GTEST_SKIP() << "no vertex array objects on this GL";
    }
    drawTwoQuadsAndCheck();
    // An empty function table takes the vertex array entry points away again, so later tests do
    // not inherit them.
    tessera::Renderer::setGLFunctions(tessera::RendererGLFunctions());
    tessera::GL::setStateCacheHooks(savedHooks);
}

TEST_F(TextureAtlasTest, NothingToDrawTouchesNoGLState) {
    Texture2D* other = whiteTexture();
    TextureAtlas* atlas = TextureAtlas::createWithTexture(whiteTexture(), 4);
    V3F_C4B_T2F_Quad q = solid(-1, -1, 1, 1, Color4B(255, 255, 255, 255));
    atlas->updateQuad(&q, 0);
    useColorProgram();
    // Binds a texture that is not the atlas's. A real draw would bind the atlas's own, so finding
    // this one still bound shows that a count of 0 returned early.
    tessera::GL::bindTexture2D(other->getName());
    atlas->drawNumberOfQuads(0, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), other->getName());
    // The flag must survive the empty draw, or the quad still waiting for upload would be missed
    // by the next real one.
    EXPECT_TRUE(atlas->isDirty());

    atlas->removeAllQuads();
    atlas->drawQuads();
    EXPECT_TRUE(colorNear(pixel(32, 32), rgba(0, 0, 0, 0)));
}

} // namespace
