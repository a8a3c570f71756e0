// Seeded runs against the tables random_model.py writes with the same draws (the C
// library's rand, a Mersenne Twister seeded as std::mt19937): sphere points, colour
// ranges, texture indices, randomiser steps and the random observer.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUConditionObserver.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPURandomiser.h"
#include "tessera/particle3d/TSPUSphereSurfaceEmitter.h"

namespace tessera {
namespace testing {
namespace {

// The tables drive loops: one that could not be read must fail the test, not skip the loop.
TEST(PURandomModelTest, AnUnreadableTableFailsTheTest) {
    TempDir dir("particle3d-tables");
    struct Bad {
        const char* name;
        const char* text;  // null: no file
        const char* failure;
    };
    const Bad cases[] = {
        {"missing.txt", nullptr, "no table"},
        {"empty.txt", "", "is empty"},
        {"words.txt", "1 2 3\n4 five 6\n", "line 2 is not a row of numbers"},
        {"narrow.txt", "1 2 3\n4 5\n", "line 2 is not a row of numbers"},
    };
    for (const Bad& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        if (c.text != nullptr) writeAll(path, c.text);
        std::vector<std::vector<float>> rows;
        // The macro passes when the call reports exactly one non-fatal failure containing this
        // text. That failure is caught here and does not fail the test itself.
        EXPECT_NONFATAL_FAILURE(rows = particle3dTableAt(path), c.failure);
        // A bad line discards the whole table: words.txt has a good first row, yet nothing may
        // come back.
        EXPECT_TRUE(rows.empty()) << c.name;
    }
}

TEST(PURandomModelTest, SpherePointsMatchTheModel) {
    AutoreleasePool pool("sphere model");
    const auto table = particle3dTable("sphere_points_seed7_r10.txt");
    // The fixed size makes sure that the loop compares all eight points.
    ASSERT_EQ(table.size(), 8u);
    PUSphereSurfaceEmitter* emitter = PUSphereSurfaceEmitter::create();
    // Seeded after the emitter exists, so creating it cannot use up draws. The rows share one
    // random sequence: an extra rand() call inside the loop would shift the points that follow.
    std::srand(7);
    for (const auto& row : table) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        EXPECT_NEAR(particle.position.x, row[0], 1e-4f);
        EXPECT_NEAR(particle.position.y, row[1], 1e-4f);
        EXPECT_NEAR(particle.position.z, row[2], 1e-4f);
    }
}

TEST(PURandomModelTest, ColourRangesAndTextureIndicesMatchTheModel) {
    AutoreleasePool pool("emitter ranges model");
    PUPointEmitter* emitter = PUPointEmitter::create();
    emitter->setParticleColorRangeStart(Vec4(1, 0, 0, 1));
    emitter->setParticleColorRangeEnd(Vec4(0, 0, 1, 1));
    // Colours draw from RandomHelper's engine, not from rand(), so std::srand() would have no
    // effect here.
    RandomHelper::getEngine().seed(42);
    for (const auto& row : particle3dTable("colour_ranges_seed42.txt")) {
        PUParticle3D particle;
        emitter->initParticleColor(&particle);
        EXPECT_NEAR(particle.color.x, row[0], 1e-6f);
        // Green and alpha are equal at both ends of the range, so they must come out exactly; red
        // and blue vary and get a tolerance.
        EXPECT_EQ(particle.color.y, 0.f);
        EXPECT_NEAR(particle.color.z, row[2], 1e-6f);
        EXPECT_EQ(particle.color.w, 1.f);
    }
    emitter->setParticleTextureCoordsRangeStart(2);
    emitter->setParticleTextureCoordsRangeEnd(5);
    // Reseeding makes the second table independent of how many draws the colours took.
    RandomHelper::getEngine().seed(9);
    for (const auto& row : particle3dTable("texture_indices_seed9_2to5.txt")) {
        PUParticle3D particle;
        emitter->initParticleTextureCoords(&particle);
        EXPECT_EQ(particle.textureCoordsCurrent, static_cast<uint16_t>(row[0]));
    }
}

TEST(PURandomModelTest, RandomiserStepsAndRandomObserverMatchTheModel) {
    AutoreleasePool pool("randomiser model");
    PURandomiser* randomiser = PURandomiser::create();
    // Three different limits, so that swapped axes would not match the table.
    randomiser->setMaxDeviationX(1.f);
    randomiser->setMaxDeviationY(2.f);
    randomiser->setMaxDeviationZ(3.f);
    std::srand(3);
    for (const auto& row : particle3dTable("randomiser_steps_seed3.txt")) {
        PUParticle3D particle;
        randomiser->applyToParticle(&particle, 0.f);  // a fresh randomiser steps at once
        EXPECT_NEAR(particle.direction.x, row[0], 1e-5f);
        EXPECT_NEAR(particle.direction.y, row[1], 1e-5f);
        EXPECT_NEAR(particle.direction.z, row[2], 1e-5f);
    }
    PUOnRandomObserver* random = PUOnRandomObserver::create();
    // A new seed again, because the randomiser loop has already advanced rand().
    std::srand(5);
    for (const auto& row : particle3dTable("random_observer_seed5_half.txt")) {
        // The table writes true as 1. No particle is passed, since the answer here comes from the
        // random draw alone.
        EXPECT_EQ(random->observe(nullptr, 0.f), row[0] == 1.f);
    }
}

} // namespace
} // namespace testing
} // namespace tessera
