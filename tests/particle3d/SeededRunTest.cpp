/*
 * Runs one scripted particle system twice from the same seeds and requires identical particle
 * state. The snapshot helper seeds, translates the script, steps the first technique through
 * thirty frames and flattens its active particles into a float vector. The test compares two such
 * vectors, so a draw from an unseeded source, or state carried over from the first run, shows up
 * as a difference.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {
namespace testing {
namespace {

// Every live particle's position, direction, colour, size and cell after a seeded run.
std::vector<float> seededRunSnapshot(const std::string& script) {
    // Both generators are seeded, and before the script is translated, so draws made while the
    // system is being built repeat as well.
    std::srand(77);
    RandomHelper::getEngine().seed(77);
    TranslatedSystem s(script);
    std::vector<float> values;
    if (s.system == nullptr) return values;
    PUParticleSystem3D* technique = s.technique(0);
    if (technique == nullptr) return values;
    s.system->startParticleSystem();
    // Thirty steps of 1/30 make one simulated second. The emitters' five second lifetime outlasts
    // that, while their rates ask for about 120 particles against a quota of 40.
    for (int frame = 0; frame < 30; ++frame) technique->update(1.f / 30);
    for (Particle3D* base : technique->getParticlePool().getActiveDataList()) {
        auto* p = static_cast<PUParticle3D*>(base);
        // Each particle adds 11 floats; the size check in the test below counts on that number.
        const float row[] = {p->position.x,  p->position.y,  p->position.z, p->direction.x, p->direction.y,
                             p->direction.z, p->color.x,     p->color.w,    p->width,       p->zRotation,
                             static_cast<float>(p->textureCoordsCurrent)};
        values.insert(values.end(), std::begin(row), std::end(row));
    }
    return values;
}

TEST(PUSeededRunTest, TheSameSeedGivesTheSameParticles) {
    const std::string script =
        "system seeded\n{\n technique t\n {\n  visual_particle_quota 40\n"
        "  emitter Box b\n  {\n   emission_rate 60\n   time_to_live 5\n   velocity 20\n   angle 30\n"
        "   box_width 50\n   box_height 20\n   box_depth 10\n  }\n"
        "  emitter Circle c\n  {\n   emission_rate 30\n   time_to_live 5\n   radius 15\n   auto_direction true\n  }\n"
        "  emitter Line l\n  {\n   emission_rate 30\n   time_to_live 5\n   end 0 40 0\n   max_deviation 4\n"
        "   min_increment 2\n   max_increment 6\n  }\n"
        "  affector Line jitter\n  {\n   max_deviation 3\n   time_step 0.05\n   drift 0.5\n   end 1 0 0\n  }\n"
        "  affector SineForce wave\n  {\n   force_vector 0 5 0\n   min_frequency 1\n   max_frequency 4\n  }\n"
        "  affector ForceField field\n  {\n   force 50\n   worldsize 200 200 200\n  }\n"
        "  affector Colour tint\n  {\n   time_colour 0 1 0 0 1\n   time_colour 1 0 0 1 0\n  }\n"
        "  affector Scale grow\n  {\n   xyz_scale 4\n  }\n"
        "  affector TextureAnimator cells\n  {\n   texture_coords_start 0\n   texture_coords_end 7\n"
        "   texture_animation_type random\n  }\n"
        "  affector TextureRotator spin\n  {\n   rotation_speed 2\n  }\n }\n}\n";
    const std::vector<float> first = seededRunSnapshot(script);
    const std::vector<float> second = seededRunSnapshot(script);
    // A failed translation returns an empty vector, and two empty vectors compare equal. Asking
    // for more than 11 * 20 = 220 floats, that is more than 20 particles, keeps the comparison
    // from passing on nothing.
    ASSERT_GT(first.size(), 11u * 20) << "particles were emitted";
    EXPECT_EQ(first, second);
}

} // namespace
} // namespace testing
} // namespace tessera
