/*
 * Checks how the colour, scale, texture-animation and texture-rotation affectors change a
 * particle's look. Most tests stand in for the particle system: they build particles by hand, then
 * call initEmittedParticle, preUpdate and applyToParticle themselves with chosen steps. Constant
 * attributes and particles of a set age keep the expected numbers down to simple arithmetic. The
 * random-start test seeds the shared engine first, since its draws come from there. Script input
 * is covered last, through a translated system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <set>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUAffectorManager.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"

namespace tessera {
namespace testing {
namespace {

// Each call makes a new attribute, which callers pass straight to a setter and never delete, so no
// two setters are given the same object.
PUDynamicAttribute* appearanceTestFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

void appearanceExpectVec4(const Vec4& actual, const Vec4& expected, const char* note = "") {
    SCOPED_TRACE(note);
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

// Keeps the three time fields in agreement: a total of 4 with 3 remaining gives a fraction of (4 -
// 3) / 4 = 0.25. The total must not be zero, as it is the divisor.
PUParticle3D appearanceAged(float total, float remaining) {
    PUParticle3D particle;
    particle.totalTimeToLive = total;
    particle.timeToLive = remaining;
    particle.timeFraction = (total - remaining) / total;
    return particle;
}

TEST(PUColorAffectorTest, TheMapIsWalkedInterpolatedAndExtrapolated) {
    AutoreleasePool pool("colour");
    const Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    struct Row {
        std::vector<std::pair<float, Vec4>> map;
        float age;  // of a 4 s life
        Vec4 expected;
        const char* note;
    };
    // Ages are divided by the 4 s life before the lookup. In the third row 0.8 / 4 = 0.2 lies
    // before the first entry, so the weight is (0.2 - 0.5) / (1 - 0.5) = -0.6 and the colour runs
    // on past red, unclamped. The single-entry rows test an age on either side of that entry.
    const Row rows[] = {
        {{{0.f, red}, {1.f, blue}}, 1.f, Vec4(0.75f, 0, 0.25f, 1), "a quarter of the way"},
        {{{0.f, red}, {1.f, blue}}, 4.f, blue, "at its end"},
        {{{0.5f, red}, {1.f, blue}}, 0.8f, red + (blue - red) * -0.6f, "before the first entry: extrapolated"},
        {{{0.3f, red}}, 3.f, red, "a single entry at every age"},
        {{{0.3f, red}}, 0.f, red, "a single entry at every age"},
    };
    for (const Row& row : rows) {
        PUColorAffector* affector = PUColorAffector::create();
        for (const auto& entry : row.map) affector->addColor(entry.first, entry.second);
        PUParticle3D particle = appearanceAged(4.f, 4.f - row.age);
        affector->applyToParticle(&particle, 0.1f);
        appearanceExpectVec4(particle.color, row.expected, row.note);
    }
    PUColorAffector* multiply = PUColorAffector::create();
    multiply->addColor(0.f, Vec4(1, 1, 1, 0.8f));
    multiply->setColorOperation(PUColorAffector::CAO_MULTIPLY);
    PUParticle3D particle = appearanceAged(1.f, 1.f);
    // Multiplying uses the particle's original colour as the other factor: 0.8 × 0.5 = 0.4.
    particle.originalColor = Vec4(1, 1, 1, 0.5f);
    multiply->applyToParticle(&particle, 0.1f);
    EXPECT_FLOAT_EQ(particle.color.w, 0.4f) << "multiply halves the looked-up alpha";
    PUColorAffector* empty = PUColorAffector::create();
    particle.color = red;
    empty->applyToParticle(&particle, 0.1f);
    EXPECT_EQ(particle.color, red) << "an empty map leaves the colour";
}

TEST(PUColorAffectorTest, ThreeEntriesMatchTheModel) {
    AutoreleasePool pool("colour model");
    // The entries are added out of time order on purpose, so the lookup only matches the table if
    // the map sorts them.
    PUColorAffector* affector = PUColorAffector::create();
    affector->addColor(0.9f, Vec4(0, 0, 1, 0));
    affector->addColor(0.2f, Vec4(1, 0, 0, 1));
    affector->addColor(0.6f, Vec4(0, 1, 0, 0.5f));
    std::ifstream in(particle3dFixture("tables/colour_map_three.txt"));
    int rows = 0;
    // Reading stops at the end of the file or at the first value that is not a number. A missing
    // file would give no rows and no comparisons, which is why the count is checked afterwards.
    for (float t, r, g, b, a; in >> t >> r >> g >> b >> a; ++rows) {
        appearanceExpectVec4(affector->colorAt(t), Vec4(r, g, b, a), std::to_string(t).c_str());
    }
    EXPECT_EQ(rows, 8);
}

TEST(PUScaleAffectorTest, DimensionsGrowAndAZeroKeepsTheLastOne) {
    AutoreleasePool pool("scale");
    PUScaleAffector* shrink = PUScaleAffector::create();
    // The change is rate × step, -10 × 0.05 = -0.5, so the width goes from 1 to 0.5. The second
    // apply would reach 0, and the affector keeps 0.5 instead of storing it.
    shrink->setDynScaleXYZ(appearanceTestFixed(-10.f));
    PUParticle3D particle;
    particle.width = particle.height = particle.depth = 1.f;
    shrink->applyToParticle(&particle, 0.05f);
    EXPECT_FLOAT_EQ(particle.width, 0.5f);
    shrink->applyToParticle(&particle, 0.05f);
    EXPECT_FLOAT_EQ(particle.width, 0.5f) << "the next value, 0, keeps the current one";
    EXPECT_TRUE(particle.ownDimensions);

    PUScaleAffector* widen = PUScaleAffector::create();
    widen->setDynScaleX(appearanceTestFixed(4.f));
    // Only x is scaled, and only x has a rate, so height and depth must come through unchanged.
    widen->onSystemRescaled(Vec3(2, 1, 1));
    PUParticle3D other;
    other.width = 1.f;
    other.height = 3.f;
    other.depth = 5.f;
    widen->applyToParticle(&other, 0.5f);
    EXPECT_FLOAT_EQ(other.width, 5.f) << "1 + 4 × 0.5 × scale 2";
    EXPECT_FLOAT_EQ(other.height, 3.f) << "axes without a rate keep their size";
    EXPECT_FLOAT_EQ(other.depth, 5.f);

    PUScaleAffector* halved = PUScaleAffector::create();
    halved->setDynScaleXYZ(appearanceTestFixed(2.f));
    halved->setAffectSpecialisation(PUAffector::AFSP_TTL_DECREASE);
    // Half the life is gone, so the rate of 2 is weighed by 1 - 0.5 and the width becomes 1 + 1 =
    // 2; at full weight it would be 3.
    PUParticle3D old = appearanceAged(2.f, 1.f);
    old.width = 1.f;
    halved->applyToParticle(&old, 1.f);
    EXPECT_FLOAT_EQ(old.width, 2.f) << "xyz rate × (1 - time fraction)";
}

// The first of the cells is the one expected right after emission, and each later one follows a
// single step. The lists run past one full cycle to show where the sequence wraps or turns back.
struct TextureAnimatorCase {
    PUTextureAnimator::TextureAnimationType type;
    uint16_t first, last;
    std::vector<uint16_t> cells;
};

TEST(PUTextureAnimatorTest, CellsRunByTypeOnTheParticlesOwnStep) {
    AutoreleasePool pool("animator");
    const TextureAnimatorCase cases[] = {
        {PUTextureAnimator::TAT_LOOP, 0, 3, {0, 1, 2, 3, 0, 1}},
        {PUTextureAnimator::TAT_UP_DOWN, 0, 2, {0, 1, 2, 1, 0, 1, 2}},
    };
    for (const TextureAnimatorCase& c : cases) {
        PUTextureAnimator* animator = PUTextureAnimator::create();
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsStart(c.first);
        animator->setTextureCoordsEnd(c.last);
        animator->setStartRandom(false);
        PUParticle3D particle;
        particle.timeToLive = 2.f;
        animator->initEmittedParticle(&particle);
        // The particle's 2 s life is spread over one cycle. Looping over 0 to 3 shows four cells,
        // 2 / 4 = 0.5; going up and down over 0 to 2 shows 0, 1, 2, 1, 0, five in all, 2 / 5 =
        // 0.4.
        const float expectedStep = c.type == PUTextureAnimator::TAT_LOOP ? 0.5f : 0.4f;
        EXPECT_FLOAT_EQ(particle.textureAnimationTimeStep, expectedStep);
        std::vector<uint16_t> seen{particle.textureCoordsCurrent};
        // Steps a little over the particle's step, so that each one moves one cell.
        for (size_t i = 1; i < c.cells.size(); ++i) {
            // Splitting the step in two shows that time adds up on the particle between calls. The
            // extra 0.001 s carries the sum past the threshold, and even six such surpluses stay
            // far below half a step, so no pair moves two cells.
            animator->applyToParticle(&particle, expectedStep * 0.5f);
            animator->applyToParticle(&particle, expectedStep * 0.5f + 1e-3f);
            seen.push_back(particle.textureCoordsCurrent);
        }
        EXPECT_EQ(seen, c.cells) << "type " << c.type;
    }
}

TEST(PUTextureAnimatorTest, ASharedStepMovesEveryParticleOncePerUpdate) {
    AutoreleasePool pool("animator");
    PUTextureAnimator* animator = PUTextureAnimator::create();
    animator->setTextureCoordsEnd(7);
    animator->setStartRandom(false);
    animator->setAnimationTimeStep(0.1f);
    PUParticle3D a, b;
    // Only the first particle gets a life of its own, yet both must advance alike, because the
    // shared step does not depend on it.
    a.timeToLive = 2.f;
    animator->initEmittedParticle(&a);
    animator->initEmittedParticle(&b);
    EXPECT_FLOAT_EQ(a.textureAnimationTimeStep, 0.1f) << "a shared step leaves the particle's own";
    // The shared timer is advanced in preUpdate, once per frame for all particles. 0.25 s passes
    // the 0.1 s step and leaves 0.15; the next 0.01 makes 0.16, another step, leaving 0.06; the
    // last 0.01 makes only 0.07, so the cell stays.
    animator->preUpdate(0.25f);
    animator->applyToParticle(&a, 0.25f);
    animator->applyToParticle(&b, 0.25f);
    EXPECT_EQ(a.textureCoordsCurrent, 1) << "at most one step per update";
    EXPECT_EQ(b.textureCoordsCurrent, 1);
    animator->preUpdate(0.01f);
    animator->applyToParticle(&a, 0.01f);
    EXPECT_EQ(a.textureCoordsCurrent, 2) << "0.15 s were left over";
    animator->preUpdate(0.01f);
    animator->applyToParticle(&a, 0.01f);
    EXPECT_EQ(a.textureCoordsCurrent, 2);
}

TEST(PUTextureAnimatorTest, RandomStartsCoverTheRangeFromTheSharedEngine) {
    AutoreleasePool pool("animator");
    PUTextureAnimator* animator = PUTextureAnimator::create();
    animator->setTextureCoordsStart(2);
    animator->setTextureCoordsEnd(5);
    std::set<uint16_t> cells;
    RandomHelper::getEngine().seed(7);
    std::vector<uint16_t> firstRun;
    for (int i = 0; i < 200; ++i) {
        PUParticle3D particle;
        animator->initEmittedParticle(&particle);
        cells.insert(particle.textureCoordsCurrent);
        firstRun.push_back(particle.textureCoordsCurrent);
    }
    // Both ends of the range can be drawn. Comparing whole sets also rules out any cell outside
    // it, and with 200 draws missing one of four cells is practically impossible.
    EXPECT_EQ(cells, (std::set<uint16_t>{2, 3, 4, 5}));
    // Reseeding restarts the sequence, so the first particle emitted afterwards repeats the first
    // draw of the run above.
    RandomHelper::getEngine().seed(7);
    PUParticle3D again;
    animator->initEmittedParticle(&again);
    EXPECT_EQ(again.textureCoordsCurrent, firstRun[0]) << "the same seed, the same cell";
}

TEST(PUTextureAnimatorTest, ALastCellBelowTheFirstKeepsTheFirst) {
    AutoreleasePool pool("animator");
    for (auto type : {PUTextureAnimator::TAT_LOOP, PUTextureAnimator::TAT_UP_DOWN, PUTextureAnimator::TAT_RANDOM}) {
        PUTextureAnimator* animator = PUTextureAnimator::create();
        animator->setTextureAnimationType(type);
        animator->setTextureCoordsStart(4);
        // The range is reversed, so a count such as last - first + 1 gives -2, and a life divided
        // by it would be a negative step. The step has to stay finite and positive all the same,
        // and the cell has to stay at 4.
        animator->setTextureCoordsEnd(1);
        PUParticle3D particle;
        particle.timeToLive = 2.f;
        animator->initEmittedParticle(&particle);
        EXPECT_EQ(particle.textureCoordsCurrent, 4);
        EXPECT_TRUE(std::isfinite(particle.textureAnimationTimeStep));
        EXPECT_GT(particle.textureAnimationTimeStep, 0.f);
        for (int i = 0; i < 5; ++i) animator->applyToParticle(&particle, 1.f);
        EXPECT_EQ(particle.textureCoordsCurrent, 4) << "never advances, type " << type;
    }
}

TEST(PUTextureRotatorTest, RotationWrapsOnceAndNeverBelowZero) {
    AutoreleasePool pool("rotator");
    PUTextureRotator* rotator = PUTextureRotator::create();
    PUParticle3D particle;
    rotator->initEmittedParticle(&particle);
    EXPECT_FLOAT_EQ(particle.zRotation, 0.f);
    EXPECT_FLOAT_EQ(particle.zRotationSpeed, 10.f);
    rotator->applyToParticle(&particle, 1.f);
    EXPECT_NEAR(particle.zRotation, 10.f - 6.2831855f, 1e-5f);
    // One full turn is subtracted at most once per apply; this is not a modulo. The first angle is
    // about 3.717, the second 13.717 less one turn, about 7.434, which is still more than a full
    // turn.
    rotator->applyToParticle(&particle, 1.f);
    EXPECT_NEAR(particle.zRotation, 2 * (10.f - 6.2831855f), 1e-4f);

    rotator->setRotationSpeed(appearanceTestFixed(-1.f));
    rotator->setRotation(appearanceTestFixed(0.5f));
    PUParticle3D backwards;
    rotator->initEmittedParticle(&backwards);
    EXPECT_FLOAT_EQ(backwards.zRotation, 0.5f);
    // Three steps at -1 from 0.5 give -2.5.
    for (int i = 0; i < 3; ++i) rotator->applyToParticle(&backwards, 1.f);
    EXPECT_FLOAT_EQ(backwards.zRotation, -2.5f) << "negative angles are not wrapped";

    rotator->setUseOwnRotationSpeed(true);
    PUParticle3D own;
    // The particle's own speed gives 2 × 0.5 = 1. The rotator's attribute still says -1 and would
    // have given -0.5, so the result shows which one was used.
    own.zRotationSpeed = 2.f;
    rotator->applyToParticle(&own, 0.5f);
    EXPECT_FLOAT_EQ(own.zRotation, 1.f);
    // The static_cast relies on the manager creating a PUTextureRotator for this word.
    auto* copy = static_cast<PUTextureRotator*>(PUAffectorManager::getInstance()->createAffector("TextureRotator"));
    rotator->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isUseOwnRotationSpeed());
    EXPECT_NE(copy->getRotationSpeed(), rotator->getRotationSpeed()) << "a clone, not the same attribute";
    EXPECT_FLOAT_EQ(copy->getRotationSpeed()->getValue(0.f), -1.f);
}

TEST(PUTextureRotatorTest, ScriptPropertiesAndBlocksSetTheAttributes) {
    // The two affectors use different names for the same settings, short in the first and prefixed
    // in the second. Equal min and max make the random attribute return exactly 3, so it can be
    // compared like a constant.
    TranslatedSystem s(
        "system spin\n{\n technique t\n {\n"
        "  affector TextureRotator a\n  {\n   tex_rot_use_own_rotation true\n   rotation 1.5\n"
        "   rotation_speed dyn_random\n   {\n    min 3\n    max 3\n   }\n  }\n"
        "  affector TextureRotator b\n  {\n   tex_rot_speed 4\n   tex_rot_rotation 2\n  }\n }\n}\n");
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    auto* a = dynamic_cast<PUTextureRotator*>(technique->getAffector(0));
    auto* b = dynamic_cast<PUTextureRotator*>(technique->getAffector(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->isUseOwnRotationSpeed());
    EXPECT_FLOAT_EQ(a->getRotation()->getValue(0.f), 1.5f);
    EXPECT_FLOAT_EQ(a->getRotationSpeed()->getValue(0.f), 3.f);
    EXPECT_FALSE(b->isUseOwnRotationSpeed());
    EXPECT_FLOAT_EQ(b->getRotationSpeed()->getValue(0.f), 4.f);
    EXPECT_FLOAT_EQ(b->getRotation()->getValue(0.f), 2.f);
}

} // namespace
} // namespace testing
} // namespace tessera
