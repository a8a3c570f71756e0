/*
 * Checks how state blocks store render settings and how binding them changes GL. The default block
 * doubles as a record of what GL holds now: a bind applies the settings of its chain, then puts
 * back what the record marks as changed and the chain does not set. The first tests work on blocks
 * alone and need no GL context; the fixture tests compare GL, record and block after each bind,
 * and the last ones look at pixels. Because restoring trusts the record, a test that changes GL
 * directly must also tell the record, unless it wants the two to disagree.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GLTestContext.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "support/GLQueries.h"

using tessera::RenderState;
using tessera::testing::colorNear;
using tessera::testing::rgba;
using tessera::testing::integer;
using tessera::testing::enabled;
using tessera::testing::depthMask;
namespace GL = tessera::GL;

using StateBlock = RenderState::StateBlock;

namespace {

// RenderState's constructor is for the material classes; tests build plain chains.
class ChainLink : public RenderState {
public:
    // The link is autoreleased, so a test holds it without releasing it. A null parent makes it
    // the top of a chain.
    static ChainLink* create(RenderState* parent) {
        ChainLink* link = new ChainLink();
        link->setParent(parent);
        link->autorelease();
        return link;
    }
};

// Starts every test with GL holding exactly what a fresh default block records.
class RenderStateTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        // Creates the default block, which starts with no bits set. The calls below bring GL to
        // the same values, so record and GL agree when a test begins.
        RenderState::initialize();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
    }
    void TearDown() override {
        // Stays 0 in tests that draw nothing. Otherwise the program must be deleted while the
        // context still exists.
        if (_program != 0) glDeleteProgram(_program);
        RenderState::finalize();
        GLTestContext::TearDown();
    }

    // Tests write to this block after a direct GL call, to tell it what GL now holds.
    static StateBlock* record() { return StateBlock::getDefaultStateBlock(); }

    // Checks that GL holds every default of the block.
    static void expectGLDefaults() {
        EXPECT_TRUE(enabled(GL_BLEND));
        EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
        EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
        EXPECT_FALSE(enabled(GL_CULL_FACE));
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
        EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
        EXPECT_TRUE(enabled(GL_DEPTH_TEST));
        EXPECT_FALSE(depthMask());
        EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    }

    // A full-screen quad at depth `z` (-1 near .. 1 far) in one colour, wound
    // counter-clockwise unless `clockwise`.
    void drawQuad(float r, float g, float b, float a, float z = 0.0f, bool clockwise = false) {
        // The program is built at the first draw and kept for the rest of the test, so tests that
        // just read state never compile a shader.
        if (_program == 0) {
            const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
            const char* fs = "precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }";
            _program = glCreateProgram();
            for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
                GLuint s = glCreateShader(type);
                glShaderSource(s, 1, type == GL_VERTEX_SHADER ? &vs : &fs, nullptr);
                glCompileShader(s);
                glAttachShader(_program, s);
                // An attached shader is merely marked for deletion here and goes away with the
                // program, so nothing else has to track it.
                glDeleteShader(s);
            }
            // An attribute binding takes effect at the next link, so it must come before
            // glLinkProgram. It pins the position to slot 0, which glVertexAttribPointer uses
            // below.
            glBindAttribLocation(_program, 0, "a_position");
            glLinkProgram(_program);
        }
        const float ccw[] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
        // The same corners with the middle two swapped, which reverses the winding. A strip flips
        // every second triangle's vertex order by itself, so both triangles face the same way.
        const float cw[] = {-1, -1, z, -1, 1, z, 1, -1, z, 1, 1, z};
        GL::useProgram(_program);
        glUniform4f(glGetUniformLocation(_program, "u_color"), r, g, b, a);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, clockwise ? cw : ccw);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    uint32_t centre() const { return pixel(kWidth / 2, kHeight / 2); }

private:
    GLuint _program = 0;
};

// ---------------------------------------------------------------------------
// Keys and bits

TEST(StateBlockKeys, FreshBlockHoldsTheDefaults) {
    // This test has no fixture, so it needs a pool of its own to take the autoreleased block.
    tessera::AutoreleasePool pool("keys");
    StateBlock* block = StateBlock::create();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getBits(), 0);
    EXPECT_TRUE(block->isBlendEnabled());
    EXPECT_EQ(block->getBlendSrc(), GLenum(GL_ONE));
    EXPECT_EQ(block->getBlendDst(), GLenum(GL_ZERO));
    EXPECT_FALSE(block->isCullFaceEnabled());
    EXPECT_TRUE(block->isDepthTestEnabled());
    EXPECT_FALSE(block->isDepthWriteEnabled());
    EXPECT_EQ(block->getDepthFunction(), GLenum(GL_LESS));
    EXPECT_TRUE(block->isDirty());
    EXPECT_EQ(block->getHash(), 0x12345678u);
}

struct KeyCase {
    const char* key;
    const char* value;
    // A zero covers two cases, a value equal to the default and an entry that is ignored. The mask
    // cannot tell them apart, so stored values are checked in the next test.
    int64_t bits;  // after setting it on a fresh block
};

TEST(StateBlockKeys, EachKeySetsItsOwnBitOnlyAwayFromTheDefault) {
    // Words such as "LEqual" and "cw" match in either case, while booleans must be exactly "true".
    // An unknown blend factor becomes ONE, which is the default for the source but not for the
    // destination (ZERO), and that is why "nonsense" sets a bit for blendDst.
    const KeyCase cases[] = {
        {"blend", "true", 0},
        {"blend", "false", StateBlock::RS_BLEND},
        {"blend", "True", StateBlock::RS_BLEND},  // only the exact word turns it on
        {"cullFace", "true", StateBlock::RS_CULL_FACE},
        {"cullFace", "yes", 0},
        {"cullFaceSide", "front", StateBlock::RS_CULL_FACE_SIDE},
        {"cullFaceSide", "FRONT_AND_BACK", StateBlock::RS_CULL_FACE_SIDE},
        {"cullFaceSide", "sideways", 0},
        {"frontFace", "cw", StateBlock::RS_FRONT_FACE},
        {"frontFace", "CCW", 0},
        {"depthTest", "false", StateBlock::RS_DEPTH_TEST},
        {"depthTest", "true", 0},
        {"depthWrite", "true", StateBlock::RS_DEPTH_WRITE},
        {"depthFunc", "LEqual", StateBlock::RS_DEPTH_FUNC},
        {"depthFunc", "less", 0},
        {"depthFunc", "bogus", 0},
        {"blendSrc", "src_alpha", StateBlock::RS_BLEND_FUNC},
        {"blendSrc", "ONE", 0},
        {"blendDst", "ONE", StateBlock::RS_BLEND_FUNC},
        {"blendDst", "nonsense", StateBlock::RS_BLEND_FUNC},  // unknown factor reads as ONE
        {"Blend", "false", 0},                                // keys are exact
        {"stencilTest", "true", 0},
    };
    tessera::AutoreleasePool pool("keys");
    for (const KeyCase& c : cases) {
        // A new block for each row keeps one row's bits out of the next.
        StateBlock* block = StateBlock::create();
        block->setState(c.key, c.value);
        EXPECT_EQ(block->getBits(), c.bits) << c.key << " = " << c.value;
    }
}

TEST(StateBlockKeys, ValuesAreStoredAndBitsFollowLaterChanges) {
    tessera::AutoreleasePool pool("keys");
    StateBlock* block = StateBlock::create();

    block->setState("depthTest", "false");
    EXPECT_EQ(block->getBits(), StateBlock::RS_DEPTH_TEST);
    // A bit means that the value differs from the default, not that it was once set, so going back
    // to the default clears it.
    block->setState("depthTest", "true");
    EXPECT_EQ(block->getBits(), 0);

    block->setState("blendSrc", "src_alpha");
    EXPECT_EQ(block->getBlendSrc(), GLenum(GL_SRC_ALPHA));
    block->setState("blendDst", "ONE_MINUS_SRC_ALPHA");
    EXPECT_EQ(block->getBlendDst(), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(block->getBits(), StateBlock::RS_BLEND_FUNC);
    // One bit covers the pair of factors, so both must be back at ONE and ZERO before it clears.
    block->setBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(block->getBits(), 0);

    block->setState("cullFaceSide", "sideways");
    EXPECT_EQ(block->getCullFaceSide(), GLenum(GL_BACK));
    block->setState("frontFace", "Cw");
    EXPECT_EQ(block->getFrontFace(), GLenum(GL_CW));
    block->setState("depthFunc", "greater");
    EXPECT_EQ(block->getDepthFunction(), GLenum(GL_GREATER));
    // The depth test, the blend factors and the cull side are at their defaults by now, so just
    // the last two changes leave bits.
    EXPECT_EQ(block->getBits(), StateBlock::RS_FRONT_FACE | StateBlock::RS_DEPTH_FUNC);
}

TEST(StateBlockKeys, CloneIntoCopiesValuesAndBits) {
    tessera::AutoreleasePool pool("keys");
    StateBlock* a = StateBlock::create();
    a->setCullFace(true);
    a->setCullFaceSide(GL_FRONT);
    a->setBlendFunc(tessera::BlendFunc::ADDITIVE);
    StateBlock* b = StateBlock::create();
    // Gives the target a setting the source lacks. After the copy it must be gone: cloneInto
    // replaces the target's state and does not merge into it.
    b->setDepthWrite(true);
    a->cloneInto(b);
    EXPECT_EQ(b->getBits(), a->getBits());
    EXPECT_FALSE(b->isDepthWriteEnabled());
    EXPECT_EQ(b->getCullFaceSide(), GLenum(GL_FRONT));
    EXPECT_EQ(b->getBlendSrc(), GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(b->getBlendDst(), GLenum(GL_ONE));
}

TEST(RenderStateLife, InitializeKeepsOneDefaultBlockUntilFinalize) {
    RenderState::initialize();
    StateBlock* first = StateBlock::getDefaultStateBlock();
    ASSERT_NE(first, nullptr);
    // A second call must keep the block that exists, since a new one would forget what had been
    // recorded about GL.
    RenderState::initialize();
    EXPECT_EQ(StateBlock::getDefaultStateBlock(), first);
    // The hook lets blend changes made through the state cache reach the default block. finalize()
    // has to take it away together with that block, or a later blend change would be recorded into
    // nothing.
    EXPECT_NE(GL::getStateCacheHooks().recordBlend, nullptr);
    RenderState::finalize();
    EXPECT_EQ(StateBlock::getDefaultStateBlock(), nullptr);
    EXPECT_EQ(GL::getStateCacheHooks().recordBlend, nullptr);
    // Nothing to restore into: logged, no crash.
    StateBlock::restore(0);
}

// ---------------------------------------------------------------------------
// Binding and restoring against real GL state

TEST_F(RenderStateTest, BindAppliesEverySettingAndRestorePutsBackTheDefaults) {
    // Everything but the blend switch is moved off its default here. Blending stays on, and
    // turning it off is left to the next test.
    StateBlock* block = StateBlock::create();
    block->setCullFace(true);
    block->setCullFaceSide(GL_FRONT);
    block->setState("frontFace", "CW");
    block->setDepthTest(false);
    block->setDepthWrite(true);
    block->setDepthFunction(GL_GEQUAL);
    block->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    block->bind();

    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CW);
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthMask());
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GEQUAL);
    // After a bind the record carries the same bits as the block, which is how a later restore
    // knows what to undo.
    EXPECT_EQ(record()->getBits(), block->getBits());

    // The argument names the settings to keep. With 0 nothing is kept, so each recorded change
    // goes back to its default.
    StateBlock::restore(0);
    expectGLDefaults();
    EXPECT_EQ(record()->getBits(), 0);
}

TEST_F(RenderStateTest, BlendOffWinsOverAFactorPairInTheSameBlock) {
    StateBlock* block = StateBlock::create();
    block->setBlend(false);
    block->setBlendFunc(GL_SRC_ALPHA, GL_ONE);
    block->bind();
    // The factors do reach GL, as the next check shows, but setting them must not switch blending
    // back on.
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

    StateBlock::restore(0);
    expectGLDefaults();
    EXPECT_EQ(record()->getBits(), 0);
}

TEST_F(RenderStateTest, BlendChangesThroughTheStateCacheAreRecorded) {
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(record()->getBits(), StateBlock::RS_BLEND_FUNC);
    EXPECT_EQ(record()->getBlendSrc(), GLenum(GL_SRC_ALPHA));

    // A chain that sets nothing puts the pair back.
    StateBlock::create()->bind();
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_EQ(record()->getBits(), 0);
    expectGLDefaults();
}

TEST_F(RenderStateTest, RestoringTouchesOnlyWhatTheRecordMarksChanged) {
    // A draw turned depth writing on and said so.
    glDepthMask(GL_TRUE);
    record()->setDepthWrite(true);
    // Changes made behind the record's back: a stray GL call would undo them.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    // The record's one bit is depth write, so the depth mask is reset. The depth test and culling
    // have no bit and stay as the raw calls left them, although they differ from the defaults.
    StateBlock::create()->bind();
    EXPECT_FALSE(depthMask());
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(enabled(GL_CULL_FACE));
}

TEST_F(RenderStateTest, OverrideBitsKeepSettingsFromBeingRestored) {
    glEnable(GL_CULL_FACE);
    record()->setCullFace(true);
    glDepthMask(GL_TRUE);
    record()->setDepthWrite(true);

    // The cull face bit is passed as one to keep, so GL and the record both hold on to it, while
    // depth write, also recorded, goes back.
    StateBlock::restore(StateBlock::RS_CULL_FACE);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_FALSE(depthMask());
    EXPECT_EQ(record()->getBits(), StateBlock::RS_CULL_FACE);
}

TEST_F(RenderStateTest, ChainAppliesEveryLinkAndRestoresTheRest) {
    ChainLink* material = ChainLink::create(nullptr);
    ChainLink* technique = ChainLink::create(material);
    ChainLink* pass = ChainLink::create(technique);
    material->getStateBlock()->setState("depthWrite", "true");
    pass->getStateBlock()->setState("blend", "false");
    // Climbs the parents and stops at the link whose parent is the argument: null gives the root,
    // the material gives the technique below it. Starting at the argument itself leaves nothing
    // below it, hence null.
    EXPECT_EQ(pass->getTopmost(nullptr), material);
    EXPECT_EQ(pass->getTopmost(material), technique);
    EXPECT_EQ(pass->getTopmost(pass), nullptr);

    // Whatever an earlier draw left behind is undone.
    glEnable(GL_CULL_FACE);
    record()->setCullFace(true);

    // No link in this chain sets culling, so the bind undoes it from the record, while the
    // material's depth write and the pass's blend setting both take effect.
    pass->bind(nullptr);
    EXPECT_TRUE(depthMask());
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));

    StateBlock::restore(0);
    expectGLDefaults();
}

TEST_F(RenderStateTest, NearerLinkOverridesTheSameSettingAbove) {
    ChainLink* material = ChainLink::create(nullptr);
    ChainLink* pass = ChainLink::create(material);
    material->getStateBlock()->setDepthFunction(GL_ALWAYS);
    pass->getStateBlock()->setDepthFunction(GL_GREATER);
    pass->bind(nullptr);
    // The links apply from the root down, so the pass's GL_GREATER lands after the material's
    // GL_ALWAYS.
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GREATER);
    // The material alone still applies its own value.
    material->bind(nullptr);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_ALWAYS);
}

TEST_F(RenderStateTest, BindingTheSameChainTwiceMakesNoGLCall) {
    ChainLink* material = ChainLink::create(nullptr);
    ChainLink* pass = ChainLink::create(material);
    material->getStateBlock()->setCullFace(true);
    pass->getStateBlock()->setDepthFunction(GL_ALWAYS);
    pass->bind(nullptr);
    // Proves the first bind did reach GL. Without it, culling found off at the end could just mean
    // that it was never turned on.
    ASSERT_TRUE(enabled(GL_CULL_FACE));

    // Changes GL without telling the record. The second bind finds the record already matching the
    // chain, so these values survive, and a repeated GL call would overwrite them.
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_NEVER);
    pass->bind(nullptr);
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_NEVER);
}

TEST_F(RenderStateTest, SetStateBlockAndCloneInto) {
    ChainLink* parent = ChainLink::create(nullptr);
    ChainLink* a = ChainLink::create(parent);
    StateBlock* shared = StateBlock::create();
    shared->setDepthWrite(true);
    const unsigned int before = shared->getReferenceCount();
    a->setStateBlock(shared);
    // The link holds a reference of its own to the block it was given.
    EXPECT_EQ(shared->getReferenceCount(), before + 1);
    EXPECT_EQ(a->getStateBlock(), shared);

    ChainLink* b = ChainLink::create(nullptr);
    a->cloneInto(b);
    EXPECT_NE(b->getStateBlock(), shared);  // values copied, block not shared
    EXPECT_TRUE(b->getStateBlock()->isDepthWriteEnabled());
    EXPECT_EQ(b->getParent(), parent);
    EXPECT_EQ(b->getName(), "");
}

// ---------------------------------------------------------------------------
// What the state does to pixels

TEST_F(RenderStateTest, BlendStateShowsInPixels) {
    glDisable(GL_DEPTH_TEST);
    record()->setDepthTest(false);
    drawQuad(0, 0, 1, 1);

    StateBlock* additive = StateBlock::create();
    // A bind restores what its chain leaves out, so each block here must turn the depth test off
    // itself, or it would come back on.
    additive->setDepthTest(false);
    additive->setBlendFunc(GL_ONE, GL_ONE);
    additive->bind();
    drawQuad(1, 0, 0, 1);
    // With ONE, ONE the colours add up: blue (0, 0, 255) plus red (255, 0, 0) gives (255, 0, 255).
    EXPECT_TRUE(colorNear(centre(), rgba(255, 0, 255)));

    StateBlock* opaque = StateBlock::create();
    opaque->setDepthTest(false);
    // This block sets no factors, so ONE, ZERO come back and green replaces the pixel. Had the
    // additive pair stayed, the sum would be white.
    opaque->bind();
    drawQuad(0, 1, 0, 1);
    EXPECT_TRUE(colorNear(centre(), rgba(0, 255, 0)));
}

TEST_F(RenderStateTest, DepthAndCullStateShowInPixels) {
    StateBlock* writer = StateBlock::create();
    writer->setDepthWrite(true);
    writer->bind();
    // glClear obeys the depth mask, so the block that turns depth writes on must be bound first.
    glClear(GL_DEPTH_BUFFER_BIT);
    drawQuad(1, 0, 0, 1, 0.0f);

    // Farther quad under GL_LESS: hidden.
    StateBlock::create()->bind();
    // Depth 0.5 maps to 0.75 in the buffer and the red quad at 0 wrote 0.5. 0.75 is not less than
    // 0.5, so the quad fails the test; under GL_GREATER below it passes.
    drawQuad(0, 1, 0, 1, 0.5f);
    EXPECT_TRUE(colorNear(centre(), rgba(255, 0, 0)));

    StateBlock* greater = StateBlock::create();
    greater->setDepthFunction(GL_GREATER);
    greater->bind();
    drawQuad(0, 1, 0, 1, 0.5f);
    EXPECT_TRUE(colorNear(centre(), rgba(0, 255, 0)));

    StateBlock* culling = StateBlock::create();
    // Without a depth test, culling is the one thing left that can hide a quad here.
    culling->setDepthTest(false);
    culling->setCullFace(true);
    culling->bind();
    drawQuad(0, 0, 1, 1, 0.0f, /*clockwise=*/true);  // a back face: culled
    EXPECT_TRUE(colorNear(centre(), rgba(0, 255, 0)));
    drawQuad(0, 0, 1, 1, 0.0f);
    EXPECT_TRUE(colorNear(centre(), rgba(0, 0, 255)));
}

} // namespace
