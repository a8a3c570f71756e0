// Translation of compiled scripts: the value readers and property checks, the choice of
// translator, and the system, technique, emitter, observer, handler, behaviour and
// dynamic-attribute translators with their keywords.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUConditionObserver.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUEmitterManager.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUObserverManager.h"
#include "tessera/particle3d/TSPUTranslateManager.h"

namespace tessera {
namespace testing {
namespace {

// A property node "p" with the given atom values.
PUPropertyAbstractNode* property(const std::vector<std::string>& values, PUAbstractNodeList& keep) {
    // The node goes into keep, whose holder must delete it; the caller gets a plain pointer that
    // is valid only as long as that. The atoms are reached through the node's values and are not
    // listed in keep themselves.
    auto* node = new PUPropertyAbstractNode(nullptr);
    node->name = "p";
    for (const std::string& value : values) {
        auto* atom = new PUAtomAbstractNode(node);
        atom->value = value;
        node->values.push_back(atom);
    }
    keep.push_back(node);
    return node;
}

// Owns the nodes made by property(). They are deleted when the fixture is destroyed after each
// test, so a test may use the pointers freely until its end but must not delete them.
struct ReaderFixture : ::testing::Test {
    ~ReaderFixture() override {
        for (PUAbstractNode* node : keep) delete node;
    }
    PUAbstractNodeList keep;
    PUScriptTranslator translator;
};

// The readers report success through the return value and write the result through the pointer.
// One atom is reused with different text, so each expectation depends on the last assigned value.
TEST_F(ReaderFixture, ScanfReaders) {
    PUAtomAbstractNode atom(nullptr);
    float f = 0.f;
    int i = 0;
    unsigned int u = 0;
    bool b = true;
    atom.value = "2.5x";
    EXPECT_TRUE(PUScriptTranslator::getFloat(atom, &f));
    EXPECT_EQ(f, 2.5f) << "a scan that stops early succeeds";
    // An integer scan of the same text stops at the decimal point, which also counts as success
    // and gives 2.
    EXPECT_TRUE(PUScriptTranslator::getInt(atom, &i));
    EXPECT_EQ(i, 2);
    atom.value = "-1";
    EXPECT_TRUE(PUScriptTranslator::getUInt(atom, &u));
    EXPECT_EQ(u, 4294967295u) << "%u wraps a minus sign";
    atom.value = "x1";
    EXPECT_FALSE(PUScriptTranslator::getFloat(atom, &f));
    atom.value = "";
    EXPECT_FALSE(PUScriptTranslator::getInt(atom, &i)) << "end of input";
    // The return value only says that a word was read. b begins as true, so finding it false shows
    // that these words were stored as false and not just ignored; the comparison is exact and
    // takes only lower-case true.
    for (const char* word : {"True", "1", "yes"}) {
        atom.value = word;
        EXPECT_TRUE(PUScriptTranslator::getBoolean(atom, &b));
        EXPECT_FALSE(b) << word;
    }
    atom.value = "true";
    EXPECT_TRUE(PUScriptTranslator::getBoolean(atom, &b));
    EXPECT_TRUE(b);
    // A property node is not an atom and holds no text to read, so the readers must check the node
    // type before they use it.
    PUPropertyAbstractNode notAnAtom(nullptr);
    EXPECT_FALSE(PUScriptTranslator::getBoolean(notAnAtom, &b));
    std::string text;
    EXPECT_FALSE(PUScriptTranslator::getString(notAnAtom, &text));

    // The script puts w first while the Quaternion constructor takes it last, so 4 1 2 3 becomes x
    // = 1, y = 2, z = 3, w = 4. Different numbers in each place reveal any mix-up.
    PUPropertyAbstractNode* wxyz = property({"4", "1", "2", "3"}, keep);
    Quaternion q;
    EXPECT_TRUE(PUScriptTranslator::getQuaternion(wxyz->values.begin(), wxyz->values.end(), &q));
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4)) << "values in the order w, x, y, z";
}

// One row for validateProperty: the kind asked for, the words after the property name, and whether
// the check should accept them.
struct ValidateCase {
    PUValueKind kind;
    std::vector<std::string> values;
    bool passes;
};

// Validation looks at the number of values and, for numeric kinds, at whether each one scans. A
// single word of any text passes as a bool, because the reader turns unknown words into false. A
// minus sign passes as unsigned, because the scan accepts it. A colour may have three or four
// values, and they are not checked as numbers, so a b c passes.
TEST_F(ReaderFixture, ValidatePropertyForEveryKind) {
    const ValidateCase cases[] = {
        {VAL_REAL, {}, false},
        {VAL_REAL, {"1.5"}, true},
        {VAL_REAL, {"a"}, false},
        {VAL_REAL, {"1", "2"}, false},
        {VAL_BOOL, {"anything"}, true},
        {VAL_BOOL, {"true", "true"}, false},
        {VAL_UINT, {"7"}, true},
        {VAL_UINT, {"-1"}, true},
        {VAL_UINT, {"x"}, false},
        {VAL_INT, {"-3"}, true},
        {VAL_INT, {"q"}, false},
        {VAL_STRING, {"w"}, true},
        {VAL_STRING, {"w", "v"}, false},
        {VAL_VECTOR2, {"1", "2"}, true},
        {VAL_VECTOR2, {"1"}, false},
        {VAL_VECTOR2, {"1", "2", "3"}, false},
        {VAL_VECTOR3, {"1", "2", "3"}, true},
        {VAL_VECTOR3, {"1", "2"}, false},
        {VAL_VECTOR3, {"1", "2", "w"}, false},
        {VAL_VECTOR3, {"1", "2", "3", "4"}, false},
        {VAL_VECTOR4, {"1", "2", "3", "4"}, true},
        {VAL_VECTOR4, {"1", "2", "3"}, false},
        {VAL_COLOURVALUE, {"a", "b"}, false},
        {VAL_COLOURVALUE, {"a", "b", "c"}, true},
        {VAL_COLOURVALUE, {"1", "2", "3", "4"}, true},
        {VAL_COLOURVALUE, {"1", "2", "3", "4", "5"}, false},
        {VAL_QUATERNION, {"1", "0", "0", "0"}, true},
        {VAL_QUATERNION, {"1", "0", "0"}, false},
    };
    for (const ValidateCase& c : cases) {
        // Joins the values for the failure message only, since many rows share a kind and could
        // not be told apart by it.
        std::string shown;
        for (const std::string& v : c.values) shown += v + " ";
        EXPECT_EQ(translator.validateProperty(nullptr, property(c.values, keep), c.kind), c.passes)
            << "kind " << c.kind << " with " << shown;
    }
    PUPropertyAbstractNode* two = property({"1", "2"}, keep);
    // Both limits are inclusive: two values satisfy a maximum of 2 and a range from 2 to 3, but
    // not a maximum of 1 or a range from 3 to 4.
    EXPECT_TRUE(translator.hasAtMostValues(nullptr, two, 2));
    EXPECT_FALSE(translator.hasAtMostValues(nullptr, two, 1));
    EXPECT_TRUE(translator.hasValueCountIn(nullptr, two, 2, 3));
    EXPECT_FALSE(translator.hasValueCountIn(nullptr, two, 3, 4));
}

// The class word of the translator the manager picks for `cls` inside `parentClass`.
bool hasTranslator(const std::string& cls, const std::string& parentClass) {
    // An empty parentClass stands for a top-level object, so the node then gets a null parent.
    // Both nodes live on the stack, which is enough because the pointer to them is not used after
    // the lookup.
    PUObjectAbstractNode parent(nullptr);
    parent.cls = parentClass;
    PUObjectAbstractNode node(parentClass.empty() ? nullptr : &parent);
    node.cls = cls;
    return PUTranslateManager::getInstance()->findTranslator(&node) != nullptr;
}

TEST(PUTranslateManagerTest, FindTranslatorRows) {
    struct Row {
        const char* cls;
        const char* parent;
        bool found;
    };
    // Most classes are accepted only inside certain parents. Techniques need a system or an alias,
    // emitters a technique or an alias, and handlers an observer or an alias, while system is
    // found both at top level and inside a technique. Class words are case-sensitive, so System
    // finds nothing.
    const Row rows[] = {
        {"system", "", true},          {"system", "technique", true}, {"material", "", true},
        {"technique", "system", true}, {"technique", "alias", true},  {"technique", "technique", false},
        {"technique", "", false},      {"emitter", "technique", true}, {"emitter", "alias", true},
        {"emitter", "system", false},  {"behaviour", "technique", true}, {"observer", "technique", true},
        {"observer", "system", false}, {"handler", "observer", true}, {"handler", "alias", true},
        {"handler", "technique", false}, {"System", "", false}, {"dyn_random", "emitter", false},
        {"renderer", "technique", true}, {"affector", "technique", true}, {"affector", "system", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hasTranslator(row.cls, row.parent), row.found) << row.cls << " in " << row.parent;
    }
    // The lookup goes by object nodes. An atom whose text happens to be a class word must not be
    // given a translator.
    PUAtomAbstractNode atom(nullptr);
    atom.value = "system";
    EXPECT_EQ(PUTranslateManager::getInstance()->findTranslator(&atom), nullptr);
}

// A system translated from script text, kept alive for the test.

TEST(PUParticleSystem3DTranslatorTest, SystemProperties) {
    // Three top-level objects are translated in one go: two named ones with conflicting properties
    // and one without a name. The expectations tell which values are overwritten by the second
    // object and which survive from the first.
    TranslatedSystem two("system first\n{\n scale 2 3 4\n scale_velocity 0.5\n keep_local true\n"
                         " iteration_interval 3\n technique a\n {\n }\n}\n"
                         "system second\n{\n scale 9 9\n keep_local yes\n technique b\n {\n }\n}\n"
                         "system\n{\n technique skipped\n {\n }\n}\n");
    ASSERT_NE(two.system, nullptr);
    EXPECT_EQ(two.system->getName(), "second") << "every named top-level object fills the one system";
    // These come from the first object. The second gives only two numbers for scale, which fails
    // as a three-number vector, so 2 3 4 stays.
    EXPECT_EQ(two.system->getScaleX(), 2.f);
    EXPECT_EQ(two.system->getScaleY(), 3.f);
    EXPECT_EQ(two.system->getScaleZ(), 4.f) << "a scale with two values changes nothing";
    EXPECT_EQ(two.system->getParticleSystemScaleVelocity(), 0.5f);
    // The first object set this to true, so a false result shows that the second object's yes was
    // applied and not skipped as invalid.
    EXPECT_FALSE(two.system->isKeepLocal()) << "any word but true reads false";
    ASSERT_EQ(two.system->getChildren().size(), 2) << "the unnamed object is skipped whole";
    // The techniques of both objects are collected in script order, a before b, and technique(n)
    // relies on that order.
    EXPECT_EQ(two.technique(0)->getName(), "a");
    EXPECT_EQ(two.technique(1)->getName(), "b");

    TranslatedSystem unnamed("system\n{\n technique t\n {\n }\n}\n");
    // The system object exists even though its only block was skipped, so callers cannot take a
    // non-null system to mean that it has techniques.
    ASSERT_NE(unnamed.system, nullptr) << "an unnamed system still initialises";
    EXPECT_EQ(unnamed.system->getChildren().size(), 0);
}

TEST(PUTechniqueTranslatorTest, TechniqueProperties) {
    // Three techniques share one system: an empty one that shows the defaults, one that sets its
    // properties, and one with malformed values that must fall back to the defaults seen in the
    // first.
    TranslatedSystem s("system s\n{\n technique plain\n {\n }\n technique full\n {\n"
                       "  enabled yes\n  position 1 2 3\n  keep_local true\n  visual_particle_quota 30\n"
                       "  emitted_emitter_quota 4\n  emitted_technique_quota 6\n  emitted_system_quota 99\n"
                       "  emitted_affector_quota 99\n  default_particle_width 7\n  default_particle_height 8\n"
                       "  default_particle_depth 9\n  max_velocity 0\n  lod_index 1\n  material nowhere\n }\n"
                       " technique odd\n {\n  position 1 2\n  visual_particle_quota many\n }\n}\n");
    ASSERT_NE(s.system, nullptr);
    PUParticleSystem3D* plain = s.technique(0);
    ASSERT_NE(plain, nullptr);
    // These are the values a technique has when the script says nothing; the checks on the
    // malformed values further down and in the next test compare against the same numbers.
    EXPECT_EQ(plain->getParticleQuota(), 500u);
    EXPECT_EQ(plain->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(plain->getEmittedSystemQuota(), 10u);
    EXPECT_EQ(plain->getDefaultWidth(), 50.f);
    EXPECT_FALSE(plain->isMaxVelocitySet());

    PUParticleSystem3D* full = s.technique(1);
    ASSERT_NE(full, nullptr);
    // The boolean reader knows only true, so yes counts as false and switches the technique off
    // instead of being rejected.
    EXPECT_FALSE(full->isEnabled()) << "enabled with yes disables";
    EXPECT_EQ(full->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_TRUE(full->isKeepLocal());
    EXPECT_EQ(full->getParticleQuota(), 30u);
    EXPECT_EQ(full->getEmittedEmitterQuota(), 4u);
    // The value 6 comes from emitted_technique_quota, which is stored as the system quota. The 99
    // given for emitted_system_quota must not appear.
    EXPECT_EQ(full->getEmittedSystemQuota(), 6u) << "emitted_system_quota is ignored";
    EXPECT_EQ(full->getDefaultWidth(), 7.f);
    EXPECT_EQ(full->getDefaultHeight(), 8.f);
    EXPECT_EQ(full->getDefaultDepth(), 9.f);
    // Zero is a legal maximum velocity, so a separate flag records that one was set. Testing the
    // number alone would confuse a limit of 0 with no limit.
    EXPECT_TRUE(full->isMaxVelocitySet());
    EXPECT_EQ(full->getMaxVelocity(), 0.f);
    EXPECT_EQ(full->getMaterialName(), "nowhere");
    EXPECT_EQ(full->getBlendFunc(), (BlendFunc{0x302, 0x303})) << "an unknown material keeps the blend";

    PUParticleSystem3D* odd = s.technique(2);
    ASSERT_NE(odd, nullptr);
    // A position with two numbers and a quota that is not a number both fail validation and leave
    // the defaults in place.
    EXPECT_EQ(odd->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(odd->getParticleQuota(), 500u);
}

// The unsigned check accepts -1 and the reader turns it into 4294967295, as the reader tests show.
// Quotas therefore need a refusal of their own, or a negative number would become an enormous
// limit.
TEST(PUTechniqueTranslatorTest, NegativeQuotasAreRefused) {
    // The capture has to exist before the script is translated, because the messages are written
    // during translation.
    LogCapture log;
    TranslatedSystem s("system s\n{\n technique t\n {\n  visual_particle_quota -1\n  emitted_emitter_quota -5\n"
                       "  emitted_technique_quota -2\n }\n}\n");
    ASSERT_NE(s.technique(0), nullptr);
    EXPECT_EQ(s.technique(0)->getParticleQuota(), 500u);
    EXPECT_EQ(s.technique(0)->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(s.technique(0)->getEmittedSystemQuota(), 10u);
    // The message repeats the property with its value, which lets a script author find the line,
    // and also gives the reason.
    EXPECT_TRUE(log.contains("visual_particle_quota -1"));
    EXPECT_TRUE(log.contains("a quota cannot be negative"));
}

TEST(PUEmitterTranslatorTest, EveryCommonProperty) {
    // The first emitter sets nearly every common property. The second uses the alternative
    // spellings, such as range_start_orientation for start_orientation_range, along with some
    // invalid values. The third has no name and an empty emits line, and the last two use type
    // words that create nothing.
    TranslatedSystem s(
        "system s\n{\n technique t\n {\n  emitter Point main\n  {\n"
        "   enabled false\n   position 1 2 3\n   direction 0 0 5\n   orientation 1 0 0 0\n"
        "   start_orientation_range 0 1 0 0\n   end_orientation_range 0 0 1 0\n"
        "   emission_rate 12\n   time_to_live 4\n   mass 3\n   velocity 7\n   duration 2\n   repeat_delay 1\n"
        "   angle 15\n   all_particle_dimensions 6\n   particle_width 2\n   particle_height 3\n   particle_depth 4\n"
        "   start_texture_coords_range 2\n   end_texture_coords 65541\n   texture_coords 9\n"
        "   start_colour_range 1 0 0 1\n   end_colour_range 0 0 1 1\n   colour 0.5 0.5 0.5\n"
        "   emits emitter_particle other\n   auto_direction true\n   keep_local true\n   force_emission true\n"
        "   camera_dependency x\n   {\n   }\n  }\n"
        "  emitter Point second\n  {\n   range_start_orientation 0 0 0 1\n   range_end_orientation 0 1 0 0\n"
        "   start_texture_coords 1\n   end_texture_coords_range 3\n   emits visual_particle\n"
        "   position 1 2 3 4\n   colour 1 2 3 4\n  }\n"
        "  emitter Point\n  {\n   emits\n  }\n  emitter Vertex v\n  {\n  }\n  emitter point p\n  {\n  }\n }\n}\n");
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    // The count is asserted before the indexed access below. Blocks whose type is unknown leave no
    // gap, so the indices 0, 1 and 2 belong to the three valid emitters in script order.
    ASSERT_EQ(technique->getEmitters().size(), 3) << "\"Vertex\" and \"point\" make no emitter";
    PUEmitter* main = technique->getEmitters().at(0);
    EXPECT_EQ(main->getName(), "main");
    EXPECT_EQ(main->getEmitterType(), "Point");
    EXPECT_EQ(main->getParticleSystem(), technique);
    EXPECT_FALSE(main->isEnabled());
    EXPECT_EQ(main->getLocalPosition(), Vec3(1, 2, 3));
    // The direction used for particles is normalised, so 0 0 5 becomes 0 0 1, while the original
    // keeps the length given in the script.
    EXPECT_EQ(main->getParticleDirection(), Vec3(0, 0, 1));
    EXPECT_EQ(main->getOriginalParticleDirection(), Vec3(0, 0, 5));
    // Quaternions are written w first, so 1 0 0 0 in the script is the identity, which the
    // constructor spells 0, 0, 0, 1. The two range ends below follow the same order.
    EXPECT_EQ(main->getParticleOrientation(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(main->getParticleOrientationRangeStart(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(main->getParticleOrientationRangeEnd(), Quaternion(0, 1, 0, 0));
    // A plain number after these properties becomes a dynamic attribute that returns it. Every
    // property has a different value, so an attribute stored in the wrong slot would be noticed.
    EXPECT_EQ(main->getDynEmissionRate()->getValue(), 12.f);
    EXPECT_EQ(main->getDynTotalTimeToLive()->getValue(), 4.f);
    EXPECT_EQ(main->getDynParticleMass()->getValue(), 3.f);
    EXPECT_EQ(main->getDynVelocity()->getValue(), 7.f);
    EXPECT_EQ(main->getDynDuration()->getValue(), 2.f);
    EXPECT_EQ(main->getDynRepeatDelay()->getValue(), 1.f);
    EXPECT_EQ(main->getDynAngle()->getValue(), 15.f);
    EXPECT_EQ(main->getDynParticleAllDimensions()->getValue(), 6.f);
    EXPECT_EQ(main->getDynParticleWidth()->getValue(), 2.f);
    EXPECT_EQ(main->getDynParticleHeight()->getValue(), 3.f);
    EXPECT_EQ(main->getDynParticleDepth()->getValue(), 4.f);
    EXPECT_EQ(main->getParticleTextureCoordsRangeStart(), 2);
    // The script asks for 65541, which is 65536 + 5, so 5 is what remains.
    EXPECT_EQ(main->getParticleTextureCoordsRangeEnd(), 5) << "stored modulo 65536";
    EXPECT_EQ(main->getParticleTextureCoords(), 9);
    EXPECT_EQ(main->getParticleColorRangeStart(), Vec4(1, 0, 0, 1));
    EXPECT_EQ(main->getParticleColorRangeEnd(), Vec4(0, 0, 1, 1));
    // Three values pass the colour validation shown earlier, yet only a colour with four is
    // applied, so the emitter keeps its white default. Passing validation does not by itself mean
    // that a value is used.
    EXPECT_EQ(main->getParticleColor(), Vec4(1, 1, 1, 1)) << "three colour numbers change nothing";
    // The first word after emits selects the kind of particle and the second names what is
    // emitted.
    EXPECT_EQ(main->getEmitsType(), PUParticle3D::PT_EMITTER);
    EXPECT_EQ(main->getEmitsName(), "other");
    EXPECT_TRUE(main->isAutoDirection());
    EXPECT_TRUE(main->isKeepLocal());
    EXPECT_TRUE(main->isForceEmission());

    PUEmitter* second = technique->getEmitters().at(1);
    // With w first, 0 0 0 1 is a half turn about z, and 0 1 0 0 one about x.
    EXPECT_EQ(second->getParticleOrientationRangeStart(), Quaternion(0, 0, 1, 0));
    EXPECT_EQ(second->getParticleOrientationRangeEnd(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(second->getParticleTextureCoordsRangeStart(), 1);
    EXPECT_EQ(second->getParticleTextureCoordsRangeEnd(), 3);
    EXPECT_EQ(second->getEmitsType(), PUParticle3D::PT_VISUAL);
    EXPECT_EQ(second->getEmitsName(), "") << "one value sets only the kind";
    EXPECT_EQ(second->getLocalPosition(), Vec3(0, 0, 0)) << "four numbers fail validation";
    // The four numbers are stored as given, with no clamping to the range from 0 to 1.
    EXPECT_EQ(second->getParticleColor(), Vec4(1, 2, 3, 4));

    PUEmitter* bare = technique->getEmitters().at(2);
    EXPECT_EQ(bare->getName(), "");
    EXPECT_EQ(bare->getEmitsType(), PUParticle3D::PT_VISUAL) << "an empty emits sets nothing";
}

TEST(PUEmitterTranslatorTest, AttributeBlocksOfEveryKind) {
    // Here the properties open a block instead of giving a number. The word after the property
    // name picks the attribute class, and the block's own properties fill it. Some blocks contain
    // lines meant for another class, such as control_point in a random attribute and min in a
    // curve, which must not disturb the result.
    TranslatedSystem s("system s\n{\n technique t\n {\n  emitter Point e\n  {\n"
                       "   emission_rate dyn_random\n   {\n    min 2\n    max 6\n    control_point 1 2\n   }\n"
                       "   velocity dyn_curved_linear\n   {\n    control_point 1 3\n    control_point 0 1\n"
                       "    control_point 1 2 3\n    min 4\n   }\n"
                       "   time_to_live dyn_curved_spline\n   {\n    control_point 0 5\n   }\n"
                       "   angle dyn_oscillate\n   {\n    oscillate_frequency 2\n    oscillate_phase 0.5\n"
                       "    oscillate_base 3\n    oscillate_amplitude 4\n    oscillate_type square\n   }\n"
                       "   mass something\n   {\n    min 9\n   }\n"
                       "   duration dyn_oscillate\n   {\n    oscillate_type triangle\n   }\n  }\n }\n}\n");
    ASSERT_NE(s.technique(0), nullptr);
    PUEmitter* e = s.technique(0)->getEmitterByName("e");
    ASSERT_NE(e, nullptr);
    // The cast shows which class was built, since the getter only returns the common base.
    auto* random = dynamic_cast<PUDynamicAttributeRandom*>(e->getDynEmissionRate());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->getMin(), 2.f);
    EXPECT_EQ(random->getMax(), 6.f);
    auto* curve = dynamic_cast<PUDynamicAttributeCurved*>(e->getDynVelocity());
    ASSERT_NE(curve, nullptr);
    // The block has three control_point lines, but the one with three numbers is dropped, which
    // leaves (1, 3) and (0, 1).
    ASSERT_EQ(curve->getControlPoints().size(), 2u) << "three numbers add nothing";
    EXPECT_EQ(curve->getControlPoints()[0].first, 1.f) << "kept in script order, unprocessed";
    // The range is still 0 although the points run from 0 to 1, so translation only collects
    // points. Code that needs the range or sorted points cannot take them from a freshly
    // translated curve.
    EXPECT_EQ(curve->getRange(), 0.f);
    auto* spline = dynamic_cast<PUDynamicAttributeCurved*>(e->getDynTotalTimeToLive());
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->getInterpolationType(), PUDynamicAttributeCurved::IT_LINEAR);
    auto* wave = dynamic_cast<PUDynamicAttributeOscillate*>(e->getDynAngle());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getFrequency(), 2.f);
    EXPECT_EQ(wave->getPhase(), 0.5f);
    EXPECT_EQ(wave->getBase(), 3.f);
    EXPECT_EQ(wave->getAmplitude(), 4.f);
    EXPECT_EQ(wave->getOscillationType(), PUDynamicAttributeOscillate::OSCT_SQUARE);
    auto* fixed = dynamic_cast<PUDynamicAttributeFixed*>(e->getDynParticleMass());
    ASSERT_NE(fixed, nullptr) << "another kind word makes a fixed 0";
    // The unknown word something gives a constant attribute, and the min 9 inside its block has no
    // effect on the value.
    EXPECT_EQ(fixed->getValue(), 0.f);
    auto* unchanged = dynamic_cast<PUDynamicAttributeOscillate*>(e->getDynDuration());
    ASSERT_NE(unchanged, nullptr);
    // The word triangle is not known, so the type stays at the default sine instead of failing the
    // whole block.
    EXPECT_EQ(unchanged->getOscillationType(), PUDynamicAttributeOscillate::OSCT_SINE);
}

TEST(PUObserverTranslatorTest, ObserversHandlersAndBehaviours) {
    // The script nests handlers in an observer and places observers and behaviours beside each
    // other in the technique. Each group contains words that must create nothing, so the counts
    // matter as much as the types.
    TranslatedSystem s(
        "system s\n{\n technique t\n {\n"
        "  observer OnTime timer extra\n  {\n   enabled false\n   observe_particle_type emitter_particle\n"
        "   observe_interval 0.25\n   observe_until_event true\n"
        "   handler DoScale grow\n   {\n    scale_fraction 0.4\n    scale_type st_velocity\n   }\n"
        "   handler DoAffector\n   {\n    force_affector push\n    pre_post true\n   }\n"
        "   handler DoFreeze\n   {\n   }\n   handler DoStopSystem\n   {\n   }\n"
        "   handler DoExpire\n   {\n   }\n   handler doFreeze\n   {\n   }\n  }\n"
        "  observer OnQuota\n  {\n   observe_particle_type wrong\n   observe_interval soon\n  }\n"
        "  observer OnEventFlag\n  {\n  }\n"
        "  observer OnClear\n  {\n  }\n  observer onQuota\n  {\n  }\n  observer\n  {\n  }\n"
        "  behaviour Slave\n  {\n  }\n  behaviour Master\n  {\n  }\n }\n}\n");
    PUParticleSystem3D* technique = s.technique(0);
    ASSERT_NE(technique, nullptr);
    // The four are OnTime, OnQuota, OnEventFlag and OnClear. The misspelt onQuota and the observer
    // without a type word add nothing, and the later indices rely on that.
    ASSERT_EQ(technique->getObservers().size(), 4)
        << "type words are case-sensitive; an empty one builds nothing";
    PUObserver* timer = technique->getObservers().at(0);
    EXPECT_EQ(timer->getObserverType(), "OnTime");
    // Only the first word after the type is taken as the name; the further word extra is ignored.
    EXPECT_EQ(timer->getName(), "timer");
    EXPECT_EQ(timer->getParticleSystem(), technique);
    EXPECT_FALSE(timer->isEnabled());
    EXPECT_EQ(timer->getParticleTypeToObserve(), PUParticle3D::PT_EMITTER);
    EXPECT_EQ(timer->getObserverInterval(), 0.25f);
    EXPECT_TRUE(timer->isObserveUntilEvent());
    // Six handler blocks are written and five are built. The invalid one comes last, so the
    // indices of the others match the script.
    ASSERT_EQ(timer->getNumEventHandlers(), 5) << "doFreeze is not a word";
    auto* grow = dynamic_cast<PUDoScaleEventHandler*>(timer->getEventHandlers().at(0));
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->getName(), "grow");
    EXPECT_EQ(grow->getEventHandlerType(), "DoScale");
    // Each handler points back to the observer that holds it, and the observer in turn points to
    // its technique, as checked above.
    EXPECT_EQ(grow->getParentObserver(), timer);
    EXPECT_EQ(grow->getScaleFraction(), 0.4f);
    EXPECT_EQ(grow->getScaleType(), PUDoScaleEventHandler::ST_VELOCITY);
    auto* affect = dynamic_cast<PUDoAffectorEventHandler*>(timer->getEventHandlers().at(1));
    ASSERT_NE(affect, nullptr);
    EXPECT_EQ(affect->getAffectorName(), "push");
    EXPECT_TRUE(affect->getPrePost());
    EXPECT_NE(dynamic_cast<PUDoFreezeEventHandler*>(timer->getEventHandlers().at(2)), nullptr);
    EXPECT_NE(dynamic_cast<PUDoStopSystemEventHandler*>(timer->getEventHandlers().at(3)), nullptr);
    EXPECT_NE(dynamic_cast<PUDoExpireEventHandler*>(timer->getEventHandlers().at(4)), nullptr);

    PUObserver* quota = technique->getObservers().at(1);
    EXPECT_EQ(quota->getObserverType(), "OnQuota");
    // Both values in this observer are invalid. The set flags stay false, so the observer still
    // counts as having no particle type or interval of its own, which a default value could not
    // tell.
    EXPECT_FALSE(quota->isParticleTypeToObserveSet());
    EXPECT_FALSE(quota->isObserverIntervalSet());
    EXPECT_NE(dynamic_cast<PUOnEventFlagObserver*>(technique->getObservers().at(2)), nullptr);
    EXPECT_NE(dynamic_cast<PUOnClearObserver*>(technique->getObservers().at(3)), nullptr);

    // Behaviours from the script are kept as templates on the technique. The unknown word Master
    // is passed over without affecting the valid one before it.
    ASSERT_EQ(technique->getBehaviourTemplates().size(), 1) << "only Slave is a behaviour";
    PUBehaviour* slave = technique->getBehaviourTemplates().at(0);
    EXPECT_EQ(slave->getBehaviourType(), "Slave");
    EXPECT_EQ(slave->getParticleSystem(), technique);
    EXPECT_NE(dynamic_cast<PUSlaveBehaviour*>(slave), nullptr);
}

TEST(PUObserverTranslatorTest, ANamedTopLevelBlockHoldsTheSystemWhateverItsClass) {
    // The handler's parent block is an "observer" by its word but holds the system.
    TranslatedSystem s("observer top\n{\n handler DoFreeze\n {\n  pre_post true\n }\n"
                       " technique t\n {\n }\n}\n");
    ASSERT_NE(s.system, nullptr);
    // The block's name goes to the system even though its class word is observer, so a named
    // top-level block is filled into the system without regard to that word.
    EXPECT_EQ(s.system->getName(), "top");
    // The technique's parent is of class observer, and the lookup accepts a technique only inside
    // a system or an alias. A handler inside an observer is found by that same lookup, but what
    // this block holds is a system and not an observer.
    EXPECT_EQ(s.system->getChildren().size(), 0) << "a technique belongs in a system block";
    EXPECT_EQ(s.system->getObservers().size(), 0);
}

TEST(PUTypeTranslatorTest, ScaleTypeWordsAndManagers) {
    struct Word {
        const char* word;
        bool taken;
        PUDoScaleEventHandler::ScaleType type;
    };
    // time_to_live is also the default, so those rows can only be told from an unknown word by the
    // return value. The velocity rows show that the handler is really changed.
    const Word words[] = {
        {"time_to_live", true, PUDoScaleEventHandler::ST_TIME_TO_LIVE},
        {"st_time_to_live", true, PUDoScaleEventHandler::ST_TIME_TO_LIVE},
        {"velocity", true, PUDoScaleEventHandler::ST_VELOCITY},
        {"st_velocity", true, PUDoScaleEventHandler::ST_VELOCITY},
        {"speed", false, PUDoScaleEventHandler::ST_TIME_TO_LIVE},
    };
    PUScriptTranslator* scale = PUEventHandlerManager::getInstance()->getTranslator("DoScale");
    ASSERT_NE(scale, nullptr);
    for (const Word& w : words) {
        AutoreleasePool pool("scale type");
        // A new handler is made for each word. Reusing one would let st_velocity from the row
        // before linger, and the speed row, which expects the default, would fail.
        PUEventHandler* handler = PUEventHandlerManager::getInstance()->createEventHandler("DoScale");
        PUObjectAbstractNode block(nullptr);
        // The translator finds the handler through the context of the property's parent block, so
        // this has to be set before the call. In a full script run the enclosing translator does
        // that; here the nodes are linked by hand.
        block.context = handler;
        PUPropertyAbstractNode property(&block);
        property.name = "scale_type";
        auto* atom = new PUAtomAbstractNode(&property);
        atom->value = w.word;
        property.values.push_back(atom);
        // The return value tells the caller whether the property was taken. An unknown word must
        // give false and leave the handler as it was.
        EXPECT_EQ(scale->translateTypeProperty(nullptr, &property), w.taken) << w.word;
        EXPECT_EQ(static_cast<PUDoScaleEventHandler*>(handler)->getScaleType(), w.type) << w.word;
    }
    // Looks up the handler and observer words directly in the managers, which also covers types
    // that the scripts in this file never use.
    for (const char* type : {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze", "DoPlacementParticle",
                             "DoScale", "DoStopSystem"}) {
        EXPECT_NE(PUEventHandlerManager::getInstance()->getTranslator(type), nullptr) << type;
    }
    for (const char* type : {"OnClear", "OnCollision", "OnCount", "OnEmission", "OnEventFlag", "OnExpire",
                             "OnPosition", "OnQuota", "OnRandom", "OnTime", "OnVelocity"}) {
        EXPECT_NE(PUObserverManager::getInstance()->findTranslator(type), nullptr) << type;
    }
    // The same type is found above as OnTime, so only the case of the first letter makes this
    // fail.
    EXPECT_EQ(PUObserverManager::getInstance()->findTranslator("onTime"), nullptr);
    AutoreleasePool pool("managers");
    // Two calls with the same word must give two objects. If the manager shared one, emitters of
    // the same type would overwrite each other's settings.
    EXPECT_NE(PUEmitterManager::getInstance()->createEmitter("Point"),
              PUEmitterManager::getInstance()->createEmitter("Point"));
    EXPECT_EQ(PUEmitterManager::getInstance()->findTranslator("Vertex"), nullptr);
    EXPECT_EQ(PUEmitterManager::getInstance()->createEmitter("Vertex"), nullptr);
    EXPECT_EQ(PUBehaviourManager::getInstance()->getTranslator("slave"), nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
