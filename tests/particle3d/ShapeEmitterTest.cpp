/*
 * Checks where the box, circle, line and mesh surface emitters place particles, how the emitter
 * manager maps type words to classes, and how script properties reach those emitters. Placement
 * tests seed a generator, call initParticlePosition on fresh particles and compare the results
 * with a stored table or with geometric bounds. The box, line and mesh tests seed std::srand,
 * whereas the random circle test seeds the RandomHelper engine, so the right source must be seeded
 * for a table to match. Stepped circles and lines keep their progress in the emitter between
 * placements, which makes the order of calls part of what is tested. The last test goes through a
 * whole translated script instead of calling setters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "Particle3DTestSupport.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEmitterManager.h"
#include "tessera/particle3d/TSPUMeshSurfaceEmitter.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPUPositionEmitter.h"
#include "tessera/particle3d/TSPUShapeEmitter.h"
#include "tessera/particle3d/TSPUSlaveEmitter.h"
#include "tessera/particle3d/TSPUSphereSurfaceEmitter.h"

namespace tessera {
namespace testing {
namespace {

// Compares component by component so that a failure names the axis; the note is attached to each
// failure through the scoped trace.
void shapeExpectVec3(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f, const char* note = "") {
    SCOPED_TRACE(note);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PUEmitterManagerTest, EightWordsInOrderAndNothingElse) {
    AutoreleasePool pool("emitter words");
    struct Row {
        const char* word;
        const std::type_info* cls;
    };
    // A null class marks a word that must yield neither an emitter nor a translator. The
    // lower-case and empty rows show that the lookup needs the exact word.
    const Row rows[] = {
        {"Box", &typeid(TSPUBoxEmitter)},         {"Circle", &typeid(PUCircleEmitter)},
        {"Line", &typeid(PULineEmitter)},         {"MeshSurface", &typeid(PUMeshSurfaceEmitter)},
        {"Point", &typeid(PUPointEmitter)},       {"Position", &typeid(PUPositionEmitter)},
        {"Slave", &typeid(PUSlaveEmitter)},       {"SphereSurface", &typeid(PUSphereSurfaceEmitter)},
        {"Vertex", nullptr},                      {"box", nullptr},
        {"", nullptr},
    };
    PUEmitterManager* manager = PUEmitterManager::getInstance();
    std::set<PUScriptTranslator*> translators;
    for (const Row& row : rows) {
        PUEmitter* emitter = manager->createEmitter(row.word);
        PUScriptTranslator* translator = manager->findTranslator(row.word);
        if (row.cls == nullptr) {
            EXPECT_EQ(emitter, nullptr) << row.word;
            EXPECT_EQ(translator, nullptr) << row.word;
            continue;
        }
        ASSERT_NE(emitter, nullptr) << row.word;
        // typeid on the dereferenced pointer gives the dynamic type, so a subclass of the expected
        // emitter would fail here where a dynamic_cast would let it through.
        EXPECT_EQ(typeid(*emitter), *row.cls) << row.word;
        EXPECT_NE(manager->createEmitter(row.word), emitter) << "a new emitter per call";
        ASSERT_NE(translator, nullptr) << row.word;
        translators.insert(translator);
    }
    // The set drops repeated pointers, so eight entries from eight valid words means that no two
    // types share a translator.
    EXPECT_EQ(translators.size(), 8u) << "one translator per type";
}

TEST(TSPUBoxEmitterTest, PlacementsMatchTheModelInsideTheBox) {
    AutoreleasePool pool("box");
    TSPUBoxEmitter* emitter = TSPUBoxEmitter::create();
    emitter->setWidth(10);
    emitter->setHeight(20);
    emitter->setDepth(30);
    // Each placement consumes draws, so the table rows match only when they are read in order
    // straight after this seed. An extra draw in the emitter would shift the rows that follow.
    std::srand(11);
    for (const auto& row : particle3dTable("box_points_seed11_10x20x30.txt")) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        shapeExpectVec3(particle.position, Vec3(row[0], row[1], row[2]));
        EXPECT_EQ(particle.originalPosition, particle.position);
    }
    // The box is centred on the origin, so the limits are half the sizes: 5, 10 and 15. The lower
    // face is included and the upper one is not.
    std::srand(5);
    for (int i = 0; i < 200; ++i) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        ASSERT_TRUE(particle.position.x >= -5 && particle.position.x < 5);
        ASSERT_TRUE(particle.position.y >= -10 && particle.position.y < 10);
        ASSERT_TRUE(particle.position.z >= -15 && particle.position.z < 15);
    }
    // Depth is set to 30 above, so the copy must carry the configured value and not the default of
    // a newly created box.
    auto* copy = static_cast<TSPUBoxEmitter*>(emitter->clone());
    EXPECT_EQ(copy->getDepth(), 30.f);
}

TEST(PUCircleEmitterTest, RandomAnglesMatchTheModelFromTwoDraws) {
    AutoreleasePool pool("circle");
    PUCircleEmitter* emitter = PUCircleEmitter::create();
    emitter->setRadius(4);
    // Seeding std::srand would not do here: the random circle draws from this engine, and the
    // table was made for seed 13 and radius 4.
    RandomHelper::getEngine().seed(13);
    for (const auto& row : particle3dTable("circle_points_seed13_r4.txt")) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        shapeExpectVec3(particle.position, Vec3(row[0], row[1], row[2]), 1e-4f);
    }
}

// One emitter is used throughout, so each block below starts from the angle left by the one before
// it unless it resets the angle. Inserting or removing a placement changes the later expected
// values.
TEST(PUCircleEmitterTest, SteppingRestartsAndNormalsTurnThePlane) {
    AutoreleasePool pool("circle");
    PUCircleEmitter* emitter = PUCircleEmitter::create();
    emitter->setRandom(false);
    emitter->setStep(0.5f);
    emitter->setRadius(1);
    // The step is added before the particle is placed, so the first one lands at 0.5 and not at 0.
    for (float expected : {0.5f, 1.0f, 1.5f}) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        shapeExpectVec3(particle.position, Vec3(std::cos(expected), 0, std::sin(expected)), 1e-5f);
    }
    // Three placements have brought the angle to 1.5. After the restart one more placement gives 0
    // + 0.5; without the rewind it would give 2.0.
    emitter->onSystemStarted();
    PUParticle3D again;
    emitter->initParticlePosition(&again);
    EXPECT_FLOAT_EQ(emitter->getCircleAngle(), 0.5f) << "a start rewinds the angle";

    // The circle lies flat in x and z by default, at right angles to y. Turning its normal to x
    // must leave x at zero whatever the angle, so a few steps at different angles are tried.
    emitter->setNormal(Vec3(1, 0, 0));
    for (int i = 0; i < 4; ++i) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        EXPECT_NEAR(particle.position.x, 0.f, 1e-5f) << "the circle spans y and z";
    }
    // This normal points exactly opposite to the default y axis, where the cross product of the
    // two is zero and gives no rotation axis. The expected answer is a half turn about x; the sign
    // of q.x is left open because q and -q are the same rotation.
    emitter->setNormal(Vec3(0, -1, 0));
    const Quaternion& q = emitter->getOrientation();
    EXPECT_NEAR(std::fabs(q.x), 1.f, 1e-5f) << "a half turn about x";
    PUParticle3D flipped;
    // Set to 0, the angle is stepped to 0.5 by the next placement. The half turn about x keeps x
    // and negates z, hence the minus before the sine.
    emitter->setCircleAngle(0.f);
    emitter->initParticlePosition(&flipped);
    shapeExpectVec3(flipped.position, Vec3(std::cos(0.5f), 0, -std::sin(0.5f)), 1e-5f);

    // The normal goes back to y, which undoes the half turn. The angle stands at 0.5 from the
    // previous placement, so this one steps it to 1.0, and with the emission angle cleared the
    // direction is expected to be exactly the radius direction at that angle.
    emitter->setAutoDirection(true);
    emitter->setDynAngle(nullptr);
    emitter->setNormal(Vec3(0, 1, 0));
    PUParticle3D outward;
    emitter->initParticlePosition(&outward);
    emitter->initParticleDirection(&outward);
    shapeExpectVec3(outward.direction, Vec3(std::cos(1.f), 0, std::sin(1.f)), 1e-5f, "sent outward");
}

// No increments or deviation are set here, so this covers the random placement along the line, as
// opposed to the stepping tested next.
TEST(PULineEmitterTest, UnsteppedPlacementsMatchTheModel) {
    AutoreleasePool pool("line");
    PULineEmitter* emitter = PULineEmitter::create();
    emitter->setEnd(Vec3(0, 100, 0));
    // The rescale comes before the first placement, as the stored rows assume; a unit scale vector
    // is passed.
    emitter->onSystemRescaled(Vec3(1, 1, 1));
    std::srand(17);
    for (const auto& row : particle3dTable("line_points_seed17.txt")) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        shapeExpectVec3(particle.position, Vec3(row[0], row[1], row[2]), 1e-3f);
    }
}

TEST(PULineEmitterTest, StepsFallBetweenMinimumAndMaximumUntilTheEnd) {
    AutoreleasePool pool("line");
    // The same setup runs with and without the rescale call, because the stepping depends on
    // values that the rescale works out.
    for (bool rescaled : {true, false}) {
        PULineEmitter* emitter = PULineEmitter::create();
        emitter->setEnd(Vec3(0, 100, 0));
        emitter->setMinIncrement(10);
        emitter->setMaxIncrement(20);
        if (rescaled) emitter->onSystemRescaled(Vec3(1, 1, 1));
        std::srand(2);
        float last = 0.f;
        int placed = 0;
        // The cap of 50 ends the loop even if the emitter never reports the line as full, so a
        // regression fails the expectations below and does not hang.
        while (emitter->isFilling() && placed < 50) {
            PUParticle3D particle;
            emitter->initParticlePosition(&particle);
            ASSERT_TRUE(std::isfinite(particle.position.y));
            if (!rescaled) {
                EXPECT_EQ(particle.position.y, 0.f) << "before the first rescale: the start of the line";
                // Without a rescale the particles stay at the start and the line does not fill, so
                // three placements are enough to show it.
                if (++placed == 3) break;
                continue;
            }
            if (placed == 0) {
                EXPECT_EQ(particle.position.y, 0.f) << "the first particle at the start";
            } else {
                // With increments of 10 and 20 the step must lie between about 17.32 and 34.64;
                // the small margins absorb float rounding.
                const float step = particle.position.y - last;
                // Scaled by |(1, 1, 1)| = √3.
                EXPECT_GE(step, 10.f * std::sqrt(3.f) - 1e-3f);
                EXPECT_LT(step, 20.f * std::sqrt(3.f) + 1e-3f);
            }
            last = particle.position.y;
            ++placed;
        }
        if (rescaled) {
            EXPECT_FALSE(emitter->isFilling());
            // Even at the largest step of 34.64 the first three particles stand at 0, 34.64 and
            // 69.28 at most, all short of the end at 100, so fewer than three would mean that
            // filling stopped early.
            EXPECT_GE(placed, 3);
            emitter->onSystemStarted();
            EXPECT_TRUE(emitter->isFilling()) << "a start fills the line again";
        }
    }
    // The setters keep the same span as the rescale: a clone (never rescaled) steps alike.
    PULineEmitter* set = PULineEmitter::create();
    set->setMinIncrement(10);
    set->setMaxIncrement(10);
    set->setEnd(Vec3(0, 100, 0));
    std::srand(4);
    std::set<float> spots;
    // The set merges equal heights, so five entries from five placements means that they all
    // differ. Had they all stayed at the start of the line, it would hold one.
    for (int i = 0; i < 5; ++i) {
        PUParticle3D particle;
        set->initParticlePosition(&particle);
        spots.insert(particle.position.y);
    }
    EXPECT_EQ(spots.size(), 5u) << "equal minimum and maximum: anywhere on the line";
}

TEST(PULineEmitterTest, DeviationMovesPositionsButNotOriginals) {
    AutoreleasePool pool("line");
    PULineEmitter* emitter = PULineEmitter::create();
    emitter->setEnd(Vec3(100, 0, 0));
    emitter->setMaxDeviation(5);
    emitter->setMinIncrement(1);
    emitter->setMaxIncrement(2);
    // This scale vector has length 1, so the increments stay between 1 and 2. Twenty particles
    // then reach 19 * 2 = 38 at most and remain on the line of length 100.
    emitter->onSystemRescaled(Vec3(1, 0, 0));
    std::srand(8);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        PUParticle3D particle;
        emitter->initParticlePosition(&particle);
        // originalPosition keeps the point on the line, here the x axis, while position carries
        // the random offset. The distance between the two is therefore the deviation itself.
        EXPECT_NEAR(particle.originalPosition.y, 0.f, 1e-5f);
        EXPECT_NEAR(particle.originalPosition.z, 0.f, 1e-5f);
        const float aside = (particle.position - particle.originalPosition).length();
        EXPECT_LE(aside, 5.f + 1e-4f);
        moved = moved || aside > 0.1f;
    }
    // The upper bound alone would also hold if no deviation were applied, so at least one particle
    // must have left the line visibly.
    EXPECT_TRUE(moved);
}

// Builds a record by hand, filled with copies of one right triangle in the z = 0 plane. The face
// and its edges have different normals, so a sampled normal tells which part it came from. Since
// the copies are identical, picks among several triangles can only be told apart by index.
PUMeshSurfaceInfo meshSurfaceRecord(int distribution, size_t triangles) {
    PUMeshSurfaceInfo info(distribution);
    PUSurfaceTriangle triangle;
    triangle.corner1 = Vec3(0, 0, 0);
    triangle.corner2 = Vec3(1, 0, 0);
    triangle.corner3 = Vec3(0, 1, 0);
    triangle.surfaceNormal = Vec3(0, 0, 1);
    triangle.edgeNormal1 = Vec3(0, -1, 0);
    triangle.edgeNormal2 = Vec3(0.6f, 0.8f, 0);
    triangle.edgeNormal3 = Vec3(-1, 0, 0);
    triangle.cornerNormal2 = Vec3(1, 0, 0);
    info.triangles.assign(triangles, triangle);
    return info;
}

TEST(PUMeshSurfaceEmitterTest, PicksAndSamplesFollowTheDistribution) {
    std::srand(21);
    // With a single triangle the pick has to be index 0 for these distributions too, so scaling a
    // draw to the list size must not run past the end.
    for (int distribution : {0, 2}) {
        const PUMeshSurfaceInfo one = meshSurfaceRecord(distribution, 1);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(one.getRandomTriangleIndex(), 0u);
    }
    const PUMeshSurfaceInfo uniform = meshSurfaceRecord(PUMeshSurfaceInfo::HETEROGENEOUS_2, 101);
    std::set<size_t> seen;
    // With 100 reachable indices, 20000 draws give each about 200 hits, so missing one by chance
    // is practically impossible and the exact count of 100 can be asserted.
    for (int i = 0; i < 20000; ++i) seen.insert(uniform.getRandomTriangleIndex());
    EXPECT_EQ(*seen.rbegin(), 99u) << "index 100 is never drawn";
    EXPECT_EQ(seen.size(), 100u);
    const PUMeshSurfaceInfo favoured = meshSurfaceRecord(PUMeshSurfaceInfo::HOMOGENEOUS, 101);
    int firstQuarter = 0;
    for (int i = 0; i < 4000; ++i) {
        const size_t index = favoured.getRandomTriangleIndex();
        ASSERT_LE(index, 100u);
        firstQuarter += index < 25 ? 1 : 0;
    }
    // About 68 % of a normal distribution lies within one standard deviation. Finding that share
    // below index 25 of 101 puts the deviation at about a quarter of the list. Over 4000 draws the
    // share varies by less than 0.01, well inside the tolerance.
    EXPECT_NEAR(firstQuarter / 4000.0, 0.68, 0.05) << "a half-normal pick";

    const PUMeshSurfaceInfo inside = meshSurfaceRecord(PUMeshSurfaceInfo::HOMOGENEOUS, 1);
    for (int i = 0; i < 200; ++i) {
        Vec3 p, n;
        inside.getTriangleSample(0, &p, &n);
        // The triangle's corners are (0, 0), (1, 0) and (0, 1), so a point is inside when both
        // coordinates are non-negative and their sum is at most 1. The tolerance covers rounding
        // in the sum.
        ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.y <= 1.f + 1e-6f);
        ASSERT_EQ(n, Vec3(0, 0, 1));
    }
    const PUMeshSurfaceInfo edges = meshSurfaceRecord(PUMeshSurfaceInfo::EDGE, 1);
    int onFirstEdge = 0;
    for (int i = 0; i < 200; ++i) {
        Vec3 p, n;
        edges.getTriangleSample(0, &p, &n);
        // The normal identifies the edge: (0, -1, 0) belongs to the one on the x axis, where y
        // must be exactly 0. Samples from the other two edges are not examined.
        const bool first = n == Vec3(0, -1, 0);
        if (first) {
            ++onFirstEdge;
            EXPECT_EQ(p.y, 0.f) << "between corner 2 and corner 1";
            EXPECT_TRUE(p.x >= 0 && p.x <= 1);
        }
    }
    // Without this bound the checks inside the loop could all be skipped. It is set low, at 30 of
    // 200 samples, so that chance does not fail it.
    EXPECT_GT(onFirstEdge, 30);
    const PUMeshSurfaceInfo corners = meshSurfaceRecord(PUMeshSurfaceInfo::VERTEX, 1);
    for (int i = 0; i < 50; ++i) {
        Vec3 p, n;
        corners.getTriangleSample(0, &p, &n);
        EXPECT_TRUE(p == Vec3(0, 0, 0) || p == Vec3(1, 0, 0) || p == Vec3(0, 1, 0));
        // Only the second corner was given a normal in the record, so it is the one whose normal
        // is compared.
        if (p == Vec3(1, 0, 0)) {
            EXPECT_EQ(n, Vec3(1, 0, 0));
        }
    }
    // Starting from 9 shows that the position is really overwritten with zero and not merely left
    // alone.
    Vec3 p(9, 9, 9), n(9, 9, 9);
    meshSurfaceRecord(7, 1).getTriangleSample(0, &p, &n);
    EXPECT_EQ(p, Vec3()) << "an unknown distribution gives nothing";
}

TEST(PUMeshSurfaceEmitterTest, TheRecordIsBuiltEmptyAndLeavesPositions) {
    AutoreleasePool pool("mesh surface");
    PUMeshSurfaceEmitter* emitter = PUMeshSurfaceEmitter::create();
    EXPECT_EQ(emitter->requestedParticleCount(1.f), 0u) << "no record: no particles";
    // The distribution is set before the mesh name because naming the mesh builds the record, and
    // the expectations below read the distribution back from it.
    emitter->setDistribution(PUMeshSurfaceInfo::EDGE);
    emitter->setMeshName("rock.mesh");
    ASSERT_NE(emitter->getMeshInfo(), nullptr);
    EXPECT_TRUE(emitter->getMeshInfo()->triangles.empty());
    EXPECT_EQ(emitter->getMeshInfo()->getDistribution(), PUMeshSurfaceInfo::EDGE);
    PUParticle3D particle;
    particle.position = Vec3(3, 4, 5);
    // An existing record without triangles has nothing to sample, so the particle must keep the
    // position it came with.
    emitter->initParticlePosition(&particle);
    EXPECT_EQ(particle.position, Vec3(3, 4, 5));
    // The triangles are put in by hand, since naming the mesh leaves the list empty.
    emitter->getMeshInfo()->triangles = meshSurfaceRecord(PUMeshSurfaceInfo::EDGE, 1).triangles;
    emitter->setAutoDirection(true);
    std::srand(1);
    emitter->initParticlePosition(&particle);
    emitter->initParticleDirection(&particle);
    // The particle still has z = 5 from above, so a zero shows that it was moved onto the
    // triangle, which lies in the plane z = 0.
    EXPECT_EQ(particle.position.z, 0.f);
    // Each edge normal in the record has unit length, for example 0.36 + 0.64 = 1 for the second,
    // so the length check holds whichever edge is drawn.
    EXPECT_NEAR(particle.direction.length(), 1.f, 1e-6f) << "along an edge normal";
    auto* copy = static_cast<PUMeshSurfaceEmitter*>(emitter->clone());
    EXPECT_EQ(copy->getMeshName(), "rock.mesh");
    EXPECT_EQ(copy->getMeshInfo(), nullptr) << "the copy builds its own when prepared";
}

// The script mixes the short and the long property spellings, such as box_width beside
// box_em_height, so both forms are covered. The emitters are then fetched by name from the
// technique and read through their getters.
TEST(PUShapeEmitterTranslatorTest, TypePropertiesReachTheirEmitters) {
    TranslatedSystem s(
        "system shapes\n{\n technique t\n {\n"
        "  emitter Box b\n  {\n   box_width 4\n   box_em_height 6\n   box_depth wide\n  }\n"
        "  emitter Circle c\n  {\n   circle_em_radius 7\n   step 0.25\n   angle 30\n   circle_em_angle 1.5\n"
        "   emit_random false\n   normal 1 0 0\n  }\n"
        "  emitter Line l\n  {\n   end 0 10 0\n   line_em_max_deviation 2\n   min_increment 1\n"
        "   max_increment 3\n  }\n"
        "  emitter MeshSurface m\n  {\n   mesh_name rock.mesh\n   mesh_surface_scale 2 2 2\n"
        "   mesh_surface_distribution edge\n   mesh_surface_distribution corners\n  }\n }\n}\n");
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    auto* box = dynamic_cast<TSPUBoxEmitter*>(technique->getEmitterByName("b"));
    auto* circle = dynamic_cast<PUCircleEmitter*>(technique->getEmitterByName("c"));
    auto* line = dynamic_cast<PULineEmitter*>(technique->getEmitterByName("l"));
    auto* mesh = dynamic_cast<PUMeshSurfaceEmitter*>(technique->getEmitterByName("m"));
    // A missing emitter and one of another class both end as null after dynamic_cast, so this one
    // check guards all the dereferences below.
    ASSERT_TRUE(box && circle && line && mesh);
    EXPECT_EQ(box->getWidth(), 4.f);
    EXPECT_EQ(box->getHeight(), 6.f);
    EXPECT_EQ(box->getDepth(), 100.f) << "a value of the wrong form is not applied";
    EXPECT_EQ(circle->getRadius(), 7.f);
    EXPECT_EQ(circle->getStep(), 0.25f);
    EXPECT_EQ(circle->getCircleAngle(), 1.5f) << "\"angle\" is the emission angle";
    // The circle has two angles. The plain word feeds the dynamic attribute shared by emitters,
    // and circle_em_angle sets the position on the circle; mixing them up would swap 30 and 1.5.
    ASSERT_NE(circle->getDynAngle(), nullptr);
    EXPECT_EQ(circle->getDynAngle()->getValue(0.f), 30.f);
    EXPECT_FALSE(circle->isRandom());
    EXPECT_EQ(circle->getNormal(), Vec3(1, 0, 0));
    EXPECT_EQ(line->getEnd(), Vec3(0, 10, 0));
    EXPECT_EQ(line->getMaxDeviation(), 2.f);
    EXPECT_EQ(line->getMaxIncrement(), 3.f);
    EXPECT_EQ(mesh->getMeshName(), "rock.mesh");
    EXPECT_EQ(mesh->getScale(), Vec3(2, 2, 2));
    // The script gives the distribution twice, first a known word and then an unknown one, so EDGE
    // here shows that the failed second line did not reset the first.
    EXPECT_EQ(mesh->getDistribution(), PUMeshSurfaceInfo::EDGE) << "an unknown word keeps the distribution";
}

} // namespace
} // namespace testing
} // namespace tessera
