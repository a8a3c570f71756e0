// The engine's first particles against a model written apart from it
// (particle_model.py): the same glibc rand() seed, the same list, the same table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particles2d/TSParticleSystem.h"

namespace tessera {
namespace testing {
namespace {

// One row of the table gives the expected values of one particle. The comparison with engineRow is
// by position, so the order of values must stay the same on both sides.
struct ModelRow {
    std::string list;
    unsigned seed = 0;
    int index = 0;
    std::vector<float> values;  // in the table's column order
};

std::vector<ModelRow> readModelTable() {
    std::ifstream in(particleFixture("model-first-particles.txt"));
    std::vector<ModelRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // The empty() test comes first, so line[0] is read only when the line has a first
        // character.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ModelRow row;
        fields >> row.list >> row.seed >> row.index;
        // Reading stops at the first token that is not a number. A row cut short this way is still
        // kept, and the size comparison in FirstParticlesMatchTheModel then reports it.
        float value;
        while (fields >> value) row.values.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

// The engine's value of each table column for particle i.
std::vector<float> engineRow(const ParticleSystem& emitter, int i) {
    const ParticleData& p = emitter.getParticleData();
    std::vector<float> row = {p.timeToLive[i], p.posx[i],        p.posy[i],        p.colorR[i],      p.colorG[i],
                              p.colorB[i],     p.colorA[i],      p.deltaColorR[i], p.deltaColorG[i], p.deltaColorB[i],
                              p.deltaColorA[i], p.size[i],       p.deltaSize[i],   p.rotation[i],    p.deltaRotation[i]};
    // Fifteen columns are common to both modes and four depend on the mode, so a row has 19 values
    // either way, as many as kModelColumns has names.
    if (emitter.getEmitterMode() == ParticleSystem::Mode::GRAVITY) {
        row.insert(row.end(), {p.gravity.dirX[i], p.gravity.dirY[i], p.gravity.radialAccel[i],
                               p.gravity.tangentialAccel[i]});
    } else {
        row.insert(row.end(), {p.radial.angle[i], p.radial.angularSpeed[i], p.radial.radius[i],
                               p.radial.deltaRadius[i]});
    }
    return row;
}

// These names serve only the failure messages. m1 to m4 are the gravity values in one mode and the
// radial values in the other, in the order engineRow appends them.
const char* const kModelColumns[] = {"life", "x",     "y",   "r",    "g",  "b",  "a",  "dr", "dg", "db",
                                     "da",   "size",  "dsize", "rot", "drot", "m1", "m2", "m3", "m4"};

TEST(ParticleModelTest, FirstParticlesMatchTheModel) {
    AutoreleasePool pool("particle model");
    ParticleFixturePath fixtures;
    const std::vector<ModelRow> rows = readModelTable();
    // A table that cannot be opened gives no rows. Without this check the loops below would
    // compare nothing and the test would pass.
    ASSERT_EQ(rows.size(), 16u) << "model-first-particles.txt";

    // The particles of one list come from a single addParticles call, so its rows are gathered
    // first, wherever they stand in the table.
    std::map<std::string, std::vector<ModelRow>> byList;
    for (const ModelRow& row : rows) byList[row.list].push_back(row);
    for (const auto& entry : byList) {
        SCOPED_TRACE(entry.first);
        ParticleSystem* emitter = ParticleSystem::create(entry.first);
        ASSERT_NE(emitter, nullptr);
        // The seed is set after create(), so random numbers drawn while loading cannot shift those
        // used for the births. Only the first row's seed is used: all rows of a list must carry
        // the same one.
        std::srand(entry.second.front().seed);
        // One particle is born for each row, so row.index must lie below the number of rows of its
        // list. No update follows, and the values compared are those of the birth itself.
        emitter->addParticles(static_cast<int>(entry.second.size()));
        ASSERT_EQ(emitter->getParticleCount(), static_cast<int>(entry.second.size()));
        for (const ModelRow& row : entry.second) {
            const std::vector<float> engine = engineRow(*emitter, row.index);
            // This guards the indexing below, since a row with too few numbers would otherwise be
            // read past its end.
            ASSERT_EQ(engine.size(), row.values.size());
            for (size_t c = 0; c < engine.size(); ++c) {
                // The model rounds every step to 32 bits as the engine does, and 9
                // printed digits give a float back exactly: the values agree to the bit.
                EXPECT_EQ(engine[c], row.values[c]) << "particle " << row.index << ", column " << kModelColumns[c];
            }
        }
    }
}

// Same seed, same births, to the bit; the next seed gives others.
TEST(ParticleModelTest, BirthsFollowTheLibrarySeed) {
    AutoreleasePool pool("particle model");
    ParticleFixturePath fixtures;
    // Each call builds a new emitter and returns eight values for each of 16 particles, 128 floats
    // in all, so two calls share nothing but the random generator.
    auto born = [](unsigned seed) {
        ParticleSystem* emitter = ParticleSystem::create("model-gravity.plist");
        std::srand(seed);
        emitter->addParticles(16);
        const ParticleData& p = emitter->getParticleData();
        std::vector<float> values;
        for (int i = 0; i < 16; ++i) {
            values.insert(values.end(), {p.timeToLive[i], p.posx[i], p.posy[i], p.colorR[i], p.size[i],
                                         p.rotation[i], p.gravity.dirX[i], p.gravity.dirY[i]});
        }
        return values;
    };
    const std::vector<float> first = born(99);
    const std::vector<float> again = born(99);
    ASSERT_EQ(first.size(), again.size());
    // memcmp compares the bits, so even 0 and -0 would count as different, which == on floats
    // would let pass.
    EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof(float)), 0);
    EXPECT_NE(born(100), first);
}

} // namespace
} // namespace testing
} // namespace tessera
