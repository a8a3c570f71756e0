/*
 * Checks the 3D noise and the force field affector built on it against tables of expected values,
 * then against edge cases where the answer must be zero or unchanged. A field test sets up an
 * affector, calls prepare, which builds the field from the settings, and applies it to a particle
 * whose direction then holds force × scale × time step. With scale and step at 1, the raw table
 * force is left to compare. The later tests cover the box the field occupies, its movement over
 * time, and a script whose settings are read without building anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUForceFieldAffector.h"
#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {
namespace testing {
namespace {

// Each of the six table rows holds x, y, z and the expected noise. The row count is asserted first
// so that an empty or cut table cannot pass by looping over nothing.
TEST(PUNoise3DTest, SingleOctavesMatchTheModelNeverNegativeAndZeroOnTheLattice) {
    PUNoise3D noise;
    noise.initialise(1);
    const auto table = particle3dTable<double>("noise_samples.txt");
    ASSERT_EQ(table.size(), 6u);
    for (const auto& row : table) {
        EXPECT_NEAR(noise.noise(row[0], row[1], row[2]), row[3], 1e-6) << row[0] << " " << row[1] << " " << row[2];
    }
    // z stays at 0.3, off the lattice, so the scan cannot pass merely because lattice points give
    // zero.
    for (double x = -3.0; x < 3.0; x += 0.37) {
        for (double y = -2.0; y < 2.0; y += 0.41) {
            ASSERT_GE(noise.noise(x, y, 0.3), 0.0);
        }
    }
    for (int i = -3; i < 4; ++i) EXPECT_EQ(noise.noise(i, 2 * i, 7), 0.0);
    PUNoise3D silent;
    silent.initialise(0);
    EXPECT_EQ(silent.noise3D(0.3, 0.4, 0.5), 0.0) << "no octaves";
}

// Coordinates past long long's range or not finite (an infinite map scale, a frequency
// doubled many times) give a finite noise; the lattice repeats every 256 cells whatever the
// coordinate's size.
TEST(PUNoise3DTest, CoordinatesOfAnySizeGiveFiniteNoise) {
    PUNoise3D noise;
    noise.initialise(1);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bad value takes each axis in turn while the others stay ordinary, so a guard on one axis
    // alone would not pass.
    for (double bad : {nan, inf, -inf}) {
        EXPECT_EQ(noise.noise(bad, 0.5, 0.5), 0.0) << bad;
        EXPECT_EQ(noise.noise(0.5, bad, 0.5), 0.0) << bad;
        EXPECT_EQ(noise.noise(0.5, 0.5, bad), 0.0) << bad;
    }
    const double cells = 256.0 * 4294967296.0;  // 2^40 cells: 3.25 below it is still exact
    // The shift is 2^32 whole repeats of 256 cells, so both points share cell and fraction and the
    // results must be equal, not just near.
    EXPECT_EQ(noise.noise(3.25, 0.4, 0.5), noise.noise(3.25 - cells, 0.4, 0.5));
    // Negative coordinates must round down: -2.75 lies in cell -3 at fraction 0.25, and 253.25 in
    // cell 253 at the same fraction. Cells -3 and 253 are one repeat apart.
    EXPECT_EQ(noise.noise(-2.75, 0.4, 0.5), noise.noise(-2.75 + 256.0, 0.4, 0.5));
    EXPECT_TRUE(std::isfinite(noise.noise(1e300, -1e300, 0.5)));
    PUNoise3D doubled;
    // Starting from 1, the frequency is infinite after 1024 doublings, so many of the 2000 octaves
    // get infinite coordinates and the sum must still be finite.
    doubled.initialise(2000, 1.0, 1.0, 0.5);  // the frequency doubles past the double range
    EXPECT_TRUE(std::isfinite(doubled.noise3D(0.3, 0.4, 0.5)));
}

// A world size of zero on one axis maps every position off the field (or to not a number):
// no force, and the particle's direction stays as it was.
TEST(PUForceFieldAffectorTest, AWorldWithoutDepthGivesNoForce) {
    AutoreleasePool pool("force field");
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    affector->setWorldSize(Vec3(200, 0, 200));
    affector->setScaleForce(1.f);
    affector->prepare();
    for (const Vec3& position : {Vec3(10, 20, 30), Vec3(0, 0, 0), Vec3(-5, 250, 7)}) {
        PUParticle3D particle;
        particle.position = position;
        // A direction other than zero shows up both an added force and a not-a-number, which would
        // compare unequal.
        particle.direction = Vec3(1, 2, 3);
        affector->applyToParticle(&particle, 1.f);
        EXPECT_EQ(particle.direction, Vec3(1, 2, 3)) << position.x << " " << position.y << " " << position.z;
    }
}

// One table file with the settings its forces belong to. The file holds only positions and forces,
// so a change on either side needs the other changed too.
struct ForceFieldCase {
    const char* table;
    float delta;
    uint16_t octaves;
    double frequency, amplitude, persistence;
};

TEST(PUForceFieldAffectorTest, ForcesAtFixedPointsMatchTheModel) {
    AutoreleasePool pool("force field");
    const ForceFieldCase cases[] = {
        {"force_field_default.txt", 1.f, 2, 1.0, 1.0, 3.0},
        {"force_field_fine.txt", 0.05f, 3, 4.0, 0.5, 0.5},
    };
    for (const ForceFieldCase& c : cases) {
        PUForceFieldAffector* affector = PUForceFieldAffector::create();
        affector->setDelta(c.delta);
        affector->setOctaves(c.octaves);
        affector->setFrequency(c.frequency);
        affector->setAmplitude(c.amplitude);
        affector->setPersistence(c.persistence);
        affector->setScaleForce(1.f);
        // prepare comes after the setters, so the field is built from the complete set.
        affector->prepare();
        for (const auto& row : particle3dTable<double>(c.table)) {
            // A new particle for each row, so that no direction is carried over from the row
            // before.
            PUParticle3D particle;
            particle.position = Vec3(row[0], row[1], row[2]);
            affector->applyToParticle(&particle, 1.f);
            SCOPED_TRACE(std::string(c.table) + " at " + std::to_string(row[0]) + ", " + std::to_string(row[1]));
            const float tolerance = 1e-5f;
            EXPECT_NEAR(particle.direction.x, row[3], tolerance);
            EXPECT_NEAR(particle.direction.y, row[4], tolerance);
            EXPECT_NEAR(particle.direction.z, row[5], tolerance);
        }
    }
}

TEST(PUForceFieldAffectorTest, ScaleIgnoredAxesAndTheBoxOnThePreparedPosition) {
    AutoreleasePool pool("force field");
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    PUParticle3D particle;
    particle.position = Vec3(10, 20, 30);
    affector->applyToParticle(&particle, 1.f);
    EXPECT_EQ(particle.direction, Vec3()) << "no field before prepare";

    affector->setIgnoreNegativeY(true);
    affector->prepare();
    affector->applyToParticle(&particle, 0.5f);
    const auto table = particle3dTable<double>("force_field_default.txt");
    ASSERT_GE(table.size(), 2u);
    // Row 1 of the default table must be the point (10, 20, 30) used here. The affector keeps its
    // default scale of 400, which with the step of 0.5 multiplies the table's force by 200; hence
    // a wider tolerance than for the raw forces.
    EXPECT_NEAR(particle.direction.x, table[1][3] * 400 * 0.5, 1e-2) << "force × scale force × dt";
    EXPECT_EQ(particle.direction.y, 0.f) << "the y component is dropped, whatever its sign";

    // The box is centred where the affector stood at prepare; later moves do not carry it.
    PUForceFieldAffector* moved = PUForceFieldAffector::create();
    moved->setLocalPosition(Vec3(1000, 0, 0));
    moved->setScaleForce(1.f);
    moved->prepare();
    moved->setLocalPosition(Vec3(0, 0, 0));
    // The base is the low corner of a box reaching 250 to each side: 1000 - 250 = 750. Had the box
    // followed the move back to the origin, x would be -250.
    EXPECT_EQ(moved->getForceField().getForceFieldPositionBase(), Vec3(750, -250, -250));
    PUParticle3D shifted;
    // This is 10 units past the box centre at x = 1000, so the force is again that of row 1.
    shifted.position = Vec3(1010, 20, 30);
    moved->applyToParticle(&shifted, 1.f);
    EXPECT_NEAR(shifted.direction.x, table[1][3], 1e-5);

    PUForceFieldAffector* copy = PUForceFieldAffector::create();
    // The source already holds a built field; its settings are to cross over, the field is not.
    affector->copyAttributesTo(copy);
    EXPECT_EQ(copy->getForceField().getCalculationFactory(), nullptr) << "the copy builds its field at prepare";
    EXPECT_TRUE(copy->isIgnoreNegativeY());
}

TEST(PUForceFieldAffectorTest, TheBoxSwingsAlongTheMovement) {
    AutoreleasePool pool("force field");
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    // The first setter of each pair gets a zero and the second does not: a zero vector then
    // frequency 2, and frequency 0 then a vector of 100. Both orders must end with the movement
    // on.
    affector->setMovement(Vec3(0, 0, 0));
    affector->setMovementFrequency(2.f);
    EXPECT_TRUE(affector->isMovementSet()) << "the later setter decides";
    affector->setMovementFrequency(0.f);
    affector->setMovement(Vec3(100, 0, 0));
    EXPECT_TRUE(affector->isMovementSet());
    affector->setMovementFrequency(4.f);
    affector->prepare();
    // The frequency value acts as the length of one swing in seconds: 1 of 4 is a quarter, where
    // the sine is 1, so the base moves the full 100 from -250 to -150.
    affector->preUpdate(1.f);
    EXPECT_NEAR(affector->getForceField().getForceFieldPositionBase().x, -250 + 100, 1e-3) << "a quarter swing";
    affector->preUpdate(5.f);
    EXPECT_NEAR(affector->getForceField().getForceFieldPositionBase().x, -150, 1e-3)
        << "an update longer than the swing does not move it";
    // The skipped 5 seconds do not count towards the swing either. The time is now 2 of 4, where
    // the sine is back at 0 and the base at -250; with 7 seconds counted it would stand at -350.
    affector->preUpdate(1.f);
    EXPECT_NEAR(affector->getForceField().getForceFieldPositionBase().x, -250, 1e-3);
}

TEST(PUForceFieldAffectorTest, ScriptsSetTheFieldWithoutGeneratingIt) {
    // Order matters in this script: movement 0 0 0 is followed by a frequency of 3, which turns
    // the movement on, and the last of the three forcefield_type lines must win over matrix and
    // sideways.
    TranslatedSystem s(
        "system field\n{\n technique t\n {\n  affector ForceField f\n  {\n   forcefield_type matrix\n"
        "   delta 0.25\n   force 12\n   octaves 3\n   frequency 2\n   amplitude 0.5\n   persistence 0.75\n"
        "   forcefield_size 16\n   worldsize 10 20 30\n   ignore_negative_z true\n   movement 0 0 0\n"
        "   movement_frequency 3\n   forcefield_type sideways\n   forcefield_type realtime\n  }\n }\n}\n");
    ASSERT_NE(s.technique(0), nullptr);
    auto* affector = dynamic_cast<PUForceFieldAffector*>(s.technique(0)->getAffector(0));
    ASSERT_NE(affector, nullptr);
    EXPECT_EQ(affector->getForceFieldType(), FF_REALTIME_CALC);
    EXPECT_EQ(affector->getDelta(), 0.25f);
    EXPECT_EQ(affector->getScaleForce(), 12.f);
    EXPECT_EQ(affector->getOctaves(), 3);
    EXPECT_EQ(affector->getFrequency(), 2.0);
    EXPECT_EQ(affector->getAmplitude(), 0.5);
    EXPECT_EQ(affector->getPersistence(), 0.75);
    EXPECT_EQ(affector->getForceFieldSize(), 16u);
    EXPECT_EQ(affector->getWorldSize(), Vec3(10, 20, 30));
    EXPECT_TRUE(affector->isMovementSet());
    // No hold on building the field may be left over from reading the script, since the setOctaves
    // call below relies on a setter rebuilding it.
    EXPECT_FALSE(affector->isGenerationSuppressed());
    EXPECT_EQ(affector->getForceField().getCalculationFactory(), nullptr) << "translating never generates";
    affector->prepare();
    ASSERT_NE(affector->getForceField().getCalculationFactory(), nullptr);
    EXPECT_EQ(affector->getForceField().getCalculationFactory()->getOctaves(), 3);
    // Once a field exists, a setter takes effect on it at once, without a second prepare.
    affector->setOctaves(1);
    EXPECT_EQ(affector->getForceField().getCalculationFactory()->getOctaves(), 1) << "later settings regenerate";
}

} // namespace
} // namespace testing
} // namespace tessera
