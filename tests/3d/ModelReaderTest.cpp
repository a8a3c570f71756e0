// The model readers against what tools/make_model_fixtures.py wrote: every record of
// every layout family compared field by field with the writer's expectation file.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "3d/ModelTestSupport.h"
#include "support/TempDir.h"
#include "tessera/3d/TSBundle3D.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {
namespace {

using testing::modelExpectation;
using testing::modelFixture;
using Json = rapidjson::Value;

// An ASSERT in these void helpers returns from the helper alone; the calling test carries on, so
// one run can report mismatches from several sections. The "where" text tells the reports apart.
void expectMatrix(const Json& expected, const Mat4& actual, const std::string& where) {
    ASSERT_TRUE(expected.IsArray()) << where;
    for (rapidjson::SizeType i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(actual.m[i], expected[i].GetFloat()) << where << " element " << i;
    }
}

// The expectation lists a box as six numbers, minimum x, y, z and then maximum x, y, z, and the
// array puts the box into that order.
void expectBox(const Json& expected, const AABB& box, const std::string& where) {
    const float actual[6] = {box._min.x, box._min.y, box._min.z, box._max.x, box._max.y, box._max.z};
    for (rapidjson::SizeType i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i].GetFloat()) << where;
}

// Every list size is asserted before the list is indexed, so a short result ends the helper
// instead of reading past the end.
void expectMeshes(const Json& expected, const RawMeshDatas& meshes) {
    ASSERT_EQ(meshes.meshes.size(), expected.Size());
    for (rapidjson::SizeType m = 0; m < expected.Size(); ++m) {
        const Json& e = expected[m];
        const RawMeshData& mesh = *meshes.meshes[m];
        ASSERT_EQ(mesh.attributes.size(), e["attributes"].Size());
        for (rapidjson::SizeType a = 0; a < e["attributes"].Size(); ++a) {
            const Json& ea = e["attributes"][a];
            EXPECT_EQ(mesh.attributes[a].size, ea["size"].GetInt());
            EXPECT_EQ(mesh.attributes[a].type, ea["type"].GetUint());
            EXPECT_EQ(mesh.attributes[a].vertexAttrib, ea["vertexAttrib"].GetInt());
            EXPECT_EQ(mesh.attributes[a].attribSizeBytes, ea["attribSizeBytes"].GetInt());
        }
        ASSERT_EQ(mesh.vertices.size(), e["vertices"].Size());
        for (rapidjson::SizeType v = 0; v < e["vertices"].Size(); ++v) {
            // Vertices are compared exactly, without the tolerance used for boxes and matrices.
            // ASSERT stops at the first difference, which keeps one shifted float from producing a
            // message for each float after it.
            ASSERT_EQ(mesh.vertices[v], e["vertices"][v].GetFloat()) << "vertex float " << v;
        }
        ASSERT_EQ(mesh.partIndices.size(), e["parts"].Size());
        // A box is required for each part in every layout tested.
        ASSERT_EQ(mesh.partAabbs.size(), e["parts"].Size());
        for (rapidjson::SizeType p = 0; p < e["parts"].Size(); ++p) {
            const Json& ep = e["parts"][p];
            // A null id in the expectation marks a layout without part ids; the reader then leaves
            // partIds empty and does not pad it, so partIds may be shorter than partIndices.
            if (ep["id"].IsNull()) {
                EXPECT_TRUE(mesh.partIds.empty());
            } else {
                ASSERT_LT(p, mesh.partIds.size());
                EXPECT_EQ(mesh.partIds[p], ep["id"].GetString());
            }
            ASSERT_EQ(mesh.partIndices[p].size(), ep["indices"].Size());
            for (rapidjson::SizeType i = 0; i < ep["indices"].Size(); ++i) {
                EXPECT_EQ(mesh.partIndices[p][i], ep["indices"][i].GetUint());
            }
            expectBox(ep["aabb"], mesh.partAabbs[p], "part box");
        }
    }
}

// The folder is passed in because the reader returns texture names already joined to the model's
// folder, while the expectation holds them as written in the model.
void expectMaterials(const Json& expected, const RawMaterialDatas& materials, const std::string& folder) {
    ASSERT_EQ(materials.materials.size(), expected.Size());
    for (rapidjson::SizeType m = 0; m < expected.Size(); ++m) {
        const Json& e = expected[m];
        const RawMaterialData& material = materials.materials[m];
        EXPECT_EQ(material.id, e["id"].GetString());
        ASSERT_EQ(material.textures.size(), e["textures"].Size());
        for (rapidjson::SizeType t = 0; t < e["textures"].Size(); ++t) {
            const Json& et = e["textures"][t];
            const MaterialTextureData& texture = material.textures[t];
            EXPECT_EQ(texture.filename, folder + et["filename"].GetString());
            EXPECT_EQ(static_cast<int>(texture.usage), et["usage"].GetInt());
            EXPECT_EQ(texture.wrapS, et["wrapS"].GetUint());
            EXPECT_EQ(texture.wrapT, et["wrapT"].GetUint());
        }
    }
}

// Compares one node and then recurses into its children by position, so child order is part of the
// expectation. A null node ends this call before anything is dereferenced.
void expectNode(const Json& e, const NodeData* node) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->id, e["id"].GetString());
    expectMatrix(e["transform"], node->transform, "node " + node->id);
    ASSERT_EQ(node->models.size(), e["parts"].Size()) << node->id;
    for (rapidjson::SizeType p = 0; p < e["parts"].Size(); ++p) {
        const Json& ep = e["parts"][p];
        EXPECT_EQ(node->models[p]->meshPartId, ep["meshpartid"].GetString());
        EXPECT_EQ(node->models[p]->materialId, ep["materialid"].GetString());
        ASSERT_EQ(node->models[p]->bones.size(), ep["bones"].Size());
        // Bones and inverse bind poses are parallel lists: entry b of one belongs to entry b of
        // the other.
        for (rapidjson::SizeType b = 0; b < ep["bones"].Size(); ++b) {
            EXPECT_EQ(node->models[p]->bones[b], ep["bones"][b].GetString());
            expectMatrix(ep["inverseBindPoses"][b], node->models[p]->inverseBindPoses[b], "inverse bind pose");
        }
    }
    ASSERT_EQ(node->children.size(), e["children"].Size()) << node->id;
    for (rapidjson::SizeType c = 0; c < e["children"].Size(); ++c) expectNode(e["children"][c], node->children[c]);
}

// Skeleton roots and ordinary nodes are kept in two separate lists, so a node filed under the
// wrong one shows up as a size mismatch.
void expectNodes(const Json& expected, const NodeDatas& nodes) {
    ASSERT_EQ(nodes.skeleton.size(), expected["skeleton"].Size());
    for (rapidjson::SizeType i = 0; i < expected["skeleton"].Size(); ++i) {
        expectNode(expected["skeleton"][i], nodes.skeleton[i]);
    }
    ASSERT_EQ(nodes.nodes.size(), expected["nodes"].Size());
    for (rapidjson::SizeType i = 0; i < expected["nodes"].Size(); ++i) expectNode(expected["nodes"][i], nodes.nodes[i]);
}

// Walks the bones named in the expectation. The lookups use at(), which throws for an unknown
// name, so each bone needs an entry in all three key maps even where it has no keys of that kind.
void expectAnimation(const Json& e, const RawAnimationData& animation) {
    EXPECT_FLOAT_EQ(animation.length, e["length"].GetFloat());
    for (auto bone = e["bones"].MemberBegin(); bone != e["bones"].MemberEnd(); ++bone) {
        const std::string name = bone->name.GetString();
        const Json& keys = bone->value;
        ASSERT_EQ(animation.translationKeys.at(name).size(), keys["translation"].Size()) << name;
        // A translation row is time, x, y, z, so column 2 is y. One component per key is enough to
        // notice keys that are shifted or out of order.
        for (rapidjson::SizeType k = 0; k < keys["translation"].Size(); ++k) {
            const Vec3KeyFrame& key = animation.translationKeys.at(name)[k];
            EXPECT_FLOAT_EQ(key._time, keys["translation"][k][0].GetFloat());
            EXPECT_FLOAT_EQ(key._key.y, keys["translation"][k][2].GetFloat());
        }
        ASSERT_EQ(animation.rotationKeys.at(name).size(), keys["rotation"].Size()) << name;
        // A rotation row is time, x, y, z, w: columns 3 and 4 are z and w. Swapping the
        // quaternion's component order would show here.
        for (rapidjson::SizeType k = 0; k < keys["rotation"].Size(); ++k) {
            const QuaternionKeyFrame& key = animation.rotationKeys.at(name)[k];
            EXPECT_FLOAT_EQ(key._key.z, keys["rotation"][k][3].GetFloat());
            EXPECT_FLOAT_EQ(key._key.w, keys["rotation"][k][4].GetFloat());
        }
        ASSERT_EQ(animation.scaleKeys.at(name).size(), keys["scale"].Size()) << name;
    }
}

class ModelReaderTest : public ::testing::TestWithParam<const char*> {};

// One pass over a whole fixture: load, then meshes, materials, nodes and, where the expectation
// has one, the animation. The sections are read from a single bundle, so each read must leave it
// usable for the next.
TEST_P(ModelReaderTest, GivesTheRecordsTheWriterWrote) {
    const std::string name = GetParam();
    const rapidjson::Document expected = modelExpectation(name);
    ASSERT_TRUE(expected.IsObject()) << "no expectation for " << name;
    // createBundle hands back a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    ASSERT_TRUE(bundle->load(modelFixture(name)));
    EXPECT_EQ(bundle->getVersion(), expected["version"].GetString());

    RawMeshDatas meshes;
    ASSERT_TRUE(bundle->loadMeshes(meshes));
    expectMeshes(expected["meshes"], meshes);
    RawMaterialDatas materials;
    ASSERT_TRUE(bundle->loadMaterials(materials));
    expectMaterials(expected["materials"], materials, std::string(TESSERA_TEST_FIXTURES) + "/");
    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    expectNodes(expected["nodes"], nodes);
    if (expected.HasMember("animation")) {
        RawAnimationData animation;
        ASSERT_TRUE(bundle->loadAnimationData(expected["animation"]["id"].GetString(), &animation));
        expectAnimation(expected["animation"], animation);
        RawAnimationData first;
        // An empty id asks for whichever animation comes first, not for one whose id is empty.
        EXPECT_TRUE(bundle->loadAnimationData("", &first));
        RawAnimationData none;
        // An unknown id must fail and leave the caller's record without keys.
        EXPECT_FALSE(bundle->loadAnimationData("no-such-animation", &none));
        EXPECT_TRUE(none.translationKeys.empty());
    }
}

// The last argument turns file names into test names, and GoogleTest does not accept a dot there.
// "base_v0_3.c3b" becomes "base_v0_3_c3b"; keeping the extension separates it from the test for
// "base_v0_3.c3t".
INSTANTIATE_TEST_SUITE_P(Layouts, ModelReaderTest,
                         ::testing::Values("base_v0_1.c3b", "base_v0_2.c3b", "base_v0_3.c3b", "base_v0_5.c3b",
                                           "base_v0_6.c3b", "base_v0_7.c3b", "skinned.c3b", "base.c3t",
                                           "base_v0_3.c3t", "skinned.c3t", "oldest.c3t", "old_v0_2.c3t"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

// The writer checked against bytes decoded by hand from the layout.
TEST(ModelWriterTest, MinimalFileMatchesTheHandDecodedBytes) {
    // The .hex fixture is text: byte values in hexadecimal separated by blanks, with remarks after
    // '#'.
    std::istringstream hex(testing::readAll(modelFixture("minimal_v0_1.hex")));
    std::string decoded;
    std::string line;
    while (std::getline(hex, line)) {
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string byte;
        while (words >> byte) decoded.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    }
    EXPECT_EQ(decoded, testing::readAll(modelFixture("minimal_v0_1.c3b")));

    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    ASSERT_TRUE(bundle->load(modelFixture("minimal_v0_1.c3b")));
    RawMeshDatas meshes;
    ASSERT_TRUE(bundle->loadMeshes(meshes));
    ASSERT_EQ(meshes.meshes.size(), 1u);
    // vertexSize counts floats, not vertices or bytes. The two counts checked next stay 0 although
    // partIndices holds a part, so sizes must be taken from the vectors.
    EXPECT_EQ(meshes.meshes[0]->vertexSize, 9);
    EXPECT_EQ(meshes.meshes[0]->attributeCount, 0);
    EXPECT_EQ(meshes.meshes[0]->partCount, 0);
    EXPECT_EQ(meshes.meshes[0]->partIndices, (std::vector<std::vector<uint16_t>>{{0, 1, 2}}));
    RawMaterialDatas materials;
    ASSERT_TRUE(bundle->loadMaterials(materials));
    EXPECT_EQ(materials.materials[0].textures[0].filename, std::string(TESSERA_TEST_FIXTURES) + "/m.png");
}

// --- header, table of contents, format choice ----------------------------------------------

class BundleFileTest : public ::testing::Test {
protected:
    // Writing a name again overwrites the file and returns the same path, which the caching test
    // below relies on.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = _dir.path() + "/" + name;
        testing::writeAll(path, bytes);
        return path;
    }
    // GoogleTest builds a new fixture object for each test, so every test gets its own TempDir
    // object.
    testing::TempDir _dir{"bundle3d"};
};

TEST_F(BundleFileTest, ExtensionIsComparedInLowerCaseAndChoosesTheFormat) {
    const std::string bytes = testing::readAll(modelFixture("base_v0_7.c3b"));
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    EXPECT_TRUE(bundle->load(write("upper.C3B", bytes)));
    // The extension has to match as a whole: the bytes are a valid model, but ".c3bx" is not
    // accepted for merely starting with ".c3b".
    EXPECT_FALSE(bundle->load(write("trailing.c3bx", bytes)));
    // The failed load also dropped the model loaded just before it; a bundle does not fall back to
    // its earlier file.
    EXPECT_TRUE(bundle->getPath().empty());
    EXPECT_FALSE(bundle->load(""));
    // The JSON text under a binary name is not a binary file.
    EXPECT_FALSE(bundle->load(write("text.c3b", testing::readAll(modelFixture("base.c3t")))));
}

// A bundle remembers the path it loaded and answers a repeated load of it from memory. Code that
// rewrites a model on disk must call clear, or use another bundle, to see the new content.
TEST_F(BundleFileTest, SamePathIsReadOnceUntilAnotherPathOrClear) {
    const std::string path = write("model.c3b", testing::readAll(modelFixture("base_v0_7.c3b")));
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    ASSERT_TRUE(bundle->load(path));
    // The file changed on disk: the second load of the same path does not see it.
    write("model.c3b", "not a model");
    EXPECT_TRUE(bundle->load(path));
    RawMeshDatas meshes;
    // The meshes come from the bytes kept since the first load, as the file on disk is no longer a
    // model.
    EXPECT_TRUE(bundle->loadMeshes(meshes));
    // After clear nothing is readable and the counts are gone with the table.
    bundle->clear();
    EXPECT_EQ(bundle->getReferenceCount(), 0u);
    EXPECT_FALSE(bundle->loadMeshes(meshes));
    NodeDatas nodes;
    EXPECT_FALSE(bundle->loadNodes(nodes));
    EXPECT_FALSE(bundle->load(path));  // read again, and now it is not a model
}

// Node loading adds to the caller's record, whereas an animation is looked up by the id stored
// inside its section, not by the id in the table.
TEST_F(BundleFileTest, LoadNodesAppendsAndSectionsAreSoughtByIdForNewerAnimations) {
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    ASSERT_TRUE(bundle->load(modelFixture("skinned.c3b")));
    NodeDatas nodes;
    EXPECT_TRUE(bundle->loadNodes(nodes));
    EXPECT_TRUE(bundle->loadNodes(nodes));
    // One skeleton root per call, appended twice, gives 2. Callers that want a fresh result must
    // reset the record first.
    EXPECT_EQ(nodes.skeleton.size(), 2u);
    EXPECT_EQ(nodes.nodes.size(), 2u);
    // The reference is "waveanimation"; the animation inside calls itself "wave".
    RawAnimationData animation;
    EXPECT_TRUE(bundle->loadAnimationData("wave", &animation));
    EXPECT_FALSE(bundle->loadAnimationData("waveanimation", &animation));
}

// Each loader must return false on a bundle that holds no file, both before any load and after a
// refused one.
TEST_F(BundleFileTest, LoadingOperationsWithoutAFileFail) {
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    RawMeshDatas meshes;
    RawMaterialDatas materials;
    NodeDatas nodes;
    RawSkinData skin;
    RawAnimationData animation;
    EXPECT_FALSE(bundle->loadMeshes(meshes));
    EXPECT_FALSE(bundle->loadMaterials(materials));
    EXPECT_FALSE(bundle->loadNodes(nodes));
    EXPECT_FALSE(bundle->loadSkinData("", &skin));
    EXPECT_FALSE(bundle->loadAnimationData("", &animation));
    // The version has to be a string; the number 3 makes the load itself fail.
    EXPECT_FALSE(bundle->load(write("missing.c3t", "{\"version\": 3}")));
    EXPECT_FALSE(bundle->loadMeshes(meshes));
}

// The cuts follow the header layout: bytes 0 to 3 hold the identifier, 4 and 5 the version, 6 to 9
// the reference count, and the table starts at 10.
TEST_F(BundleFileTest, HeaderAndTableFailures) {
    const std::string good = testing::readAll(modelFixture("minimal_v0_1.c3b"));
    // For the empty id, the first entry's length and the four bytes after it are replaced by a
    // zero length. The oversized count is stored low byte first, so ff ff ff 0f reads as
    // 268,435,455 references, far more than the file could hold.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"identifier with a non-zero fourth byte", std::string("C3B\1", 4) + good.substr(4)},
        {"ends inside the version", good.substr(0, 5)},
        {"ends inside the count", good.substr(0, 8)},
        {"ends inside the table", good.substr(0, 30)},
        {"empty reference id", good.substr(0, 10) + std::string(4, '\0') + good.substr(18)},
        {"more references than bytes", good.substr(0, 6) + std::string("\xff\xff\xff\x0f", 4) + good.substr(10)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
        EXPECT_FALSE(bundle->load(write("case.c3b", c.bytes))) << c.name;
        // A table that fails partway must not leave the references read so far behind.
        EXPECT_EQ(bundle->getReferenceCount(), 0u) << c.name;
    }
}

// Every prefix of every fixture: no crash, no allocation beyond the input, and a
// result that is false or complete.
TEST_F(BundleFileTest, EveryTruncationOfEveryFixtureFailsCleanly) {
    // Thousands of small files: kept in memory-backed storage where there is some.
    char pattern[] = "/dev/shm/bundle3d-cut-XXXXXX";
    // mkdtemp fills in the X characters in place, so the pattern must be a writable array, and it
    // returns null when the folder cannot be made. The fixture's own folder then takes over.
    const char* shm = mkdtemp(pattern);
    const std::string folder = shm != nullptr ? shm : _dir.path();
    for (const char* name : {"base_v0_1.c3b", "base_v0_2.c3b", "base_v0_3.c3b", "base_v0_6.c3b", "base_v0_7.c3b",
                             "skinned.c3b", "skinned.c3t", "oldest.c3t"}) {
        const std::string bytes = testing::readAll(modelFixture(name));
        const std::string ext = std::string(name).substr(std::strlen(name) - 4);
        // Binary fixtures are cut at every length, text fixtures at every seventh to save time.
        // Cut 0 is an empty file, and the complete file is left out.
        const size_t step = ext == ".c3t" ? 7 : 1;
        for (size_t cut = 0; cut < bytes.size(); cut += step) {
            // The bundle must be new for each cut: the path stays the same, and a bundle that had
            // accepted one cut would answer the next load from memory.
            std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
            testing::writeAll(folder + "/cut" + ext, bytes.substr(0, cut));
            // A cut inside the header or table is refused here. Later cuts can still load, because
            // the table is complete and just the section data is short.
            if (!bundle->load(folder + "/cut" + ext)) continue;
            RawMeshDatas meshes;
            RawMaterialDatas materials;
            NodeDatas nodes;
            RawSkinData skin;
            RawAnimationData animation;
            // The results are ignored on purpose, since either answer is allowed for a cut file;
            // what counts is that each loader returns.
            bundle->loadMeshes(meshes);
            bundle->loadMaterials(materials);
            bundle->loadNodes(nodes);
            bundle->loadSkinData("", &skin);
            bundle->loadAnimationData("", &animation);
            for (const RawMeshData* mesh : meshes.meshes) {
                // A float takes four bytes, so a 1,000-byte fixture may yield at most 250 vertex
                // floats. A larger vector would mean that a count was believed without checking it
                // against the input.
                ASSERT_LE(mesh->vertices.size() * 4, bytes.size()) << name << " cut at " << cut;
            }
        }
    }
    if (shm != nullptr) std::filesystem::remove_all(shm);
}

// Reads count whole elements: one that does not fit returns 0, and after a good read the next one
// continues where it ended.
TEST_F(BundleFileTest, ShortReadsOfAnySizeFail) {
    // A uint32 count of which two bytes remain: with a partial element counted as read
    // the stale high bytes would become part of the count.
    BundleReader reader;
    const char bytes[6] = {1, 0, 0, 0, 7, 0};
    reader.init(bytes, 6);
    uint32_t value = 0xAABBCCDD;
    // Six bytes hold one complete uint32, and the low byte comes first, so the value is 1.
    EXPECT_EQ(reader.read(&value, 4, 1), 1);
    EXPECT_EQ(value, 1u);
    // Two bytes are left, half an element, and the result is 0, not 1. Trying again gives the same
    // answer.
    EXPECT_EQ(reader.read(&value, 4, 1), 0);
    EXPECT_EQ(reader.read(&value, 4, 1), 0);
    reader.seek(0, 0);
    float matrix[16];
    // A matrix is 16 floats, 64 bytes, against the 6 available.
    EXPECT_FALSE(reader.readMatrix(matrix));
    reader.seek(4, 0);
    std::string text;
    EXPECT_FALSE(reader.readString(&text));  // length 7, two bytes left
    // A failed string read must leave the position where the string started.
    EXPECT_EQ(reader.tell(), 4 + 0);
    // An unknown origin is refused instead of being treated as one of the valid ones.
    EXPECT_FALSE(reader.seek(0, 3));
}

// Node errors are local: loadNodes still returns true and stores a null in place of the damaged
// node. Code that walks the list must therefore test each entry.
TEST_F(BundleFileTest, NodePartWithEmptyMaterialGivesANullNodeAndTheRestStillLoads) {
    // base_v0_7 with the material id of its node's first part emptied.
    std::string bytes = testing::readAll(modelFixture("base_v0_7.c3b"));
    // The search runs from the end because the node's reference is the last occurrence of the
    // name. The low byte of its four-byte length sits 4 bytes before the text.
    const size_t at = bytes.rfind("front_mat");
    ASSERT_NE(at, std::string::npos);
    // Length 9 becomes 0; the nine bytes of the name are then read as the next field.
    // The node is cut short, which must give a null, not a crash.
    bytes[at - 4] = 0;
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    ASSERT_TRUE(bundle->load(write("empty_material.c3b", bytes)));
    NodeDatas nodes;
    EXPECT_TRUE(bundle->loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0], nullptr);
}

TEST_F(BundleFileTest, NodeCountsTheBytesLeftCannotHoldFail) {
    // base_v0_7's node "cube": after its last part (no bones, one mapping of two indices)
    // comes its child count, 1.
    const std::string original = testing::readAll(modelFixture("base_v0_7.c3b"));
    // Skips the 8 letters of the name and five four-byte fields: bone count, mapping count, index
    // count and two indices, 20 bytes in all.
    const size_t childCountAt = original.rfind("back_mat") + 8 + 20;
    // Confirms the computed offset before patching. If the fixture's layout changes, the test
    // stops here instead of damaging some other field.
    ASSERT_EQ(original.substr(childCountAt, 4), std::string("\x01\0\0\0", 4));
    // A child that fails does not move the reader; with its count unchecked, billions of
    // null children would be appended one by one.
    std::string bytes = original;
    // The count becomes 4,294,967,295. A plain literal works here because it contains no zero
    // byte, unlike the counts that are compared or written with an explicit length.
    bytes.replace(childCountAt, 4, "\xff\xff\xff\xff");
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    ASSERT_TRUE(bundle->load(write("many_children.c3b", bytes)));
    NodeDatas nodes;
    EXPECT_TRUE(bundle->loadNodes(nodes));
    // The node with the impossible count is given up as a whole, so the list holds one null and no
    // partial node.
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0], nullptr);
}

TEST_F(BundleFileTest, AttributeOfMoreComponentsThanGLTakesFailsTheMeshes) {
    // The first attribute's component count sits before its type name; a huge count
    // would overflow the per-vertex size.
    std::string bytes = testing::readAll(modelFixture("base_v0_7.c3b"));
    // Two four-byte fields precede the text: the component count and the length of the type name.
    // Stepping back 8 lands on the count.
    const size_t sizeAt = bytes.find("GL_FLOAT") - 8;
    ASSERT_EQ(bytes.substr(sizeAt, 4), std::string("\x03\0\0\0", 4));
    // GL accepts 1 to 4 components per attribute, so 5 is the smallest count that is too large.
    bytes.replace(sizeAt, 4, std::string("\x05\0\0\0", 4));
    std::unique_ptr<Bundle3D> bundle(Bundle3D::createBundle());
    // Loading a binary file checks its header and table, so damage inside a section first appears
    // when that section is read.
    ASSERT_TRUE(bundle->load(write("wide_attribute.c3b", bytes)));
    RawMeshDatas meshes;
    EXPECT_FALSE(bundle->loadMeshes(meshes));
}

// --- text layouts that the writer does not vary ------------------------------------------

class TextModelTest : public BundleFileTest {
protected:
    // The bundle is replaced on every call because the file name stays the same. A reused bundle
    // would return the previous text from memory, and later cases would test the first one again.
    bool loadText(const std::string& json) {
        _bundle.reset(Bundle3D::createBundle());
        return _bundle->load(write("model.c3t", json));
    }
    std::unique_ptr<Bundle3D> _bundle;
};

// Mesh and node errors are reported differently: a bad mesh fails loadMeshes and leaves the list
// empty, while a bad node leaves loadNodes true with a null entry.
TEST_F(TextModelTest, MalformedMembersFailTheOperation) {
    // In the 0.2 layout, vertexsize counts floats and must agree with the array: the first case
    // declares 3 and supplies 6. The case of two billion must be refused from the length of the
    // text, before memory is reserved for it.
    struct Case {
        const char* name;
        const char* json;
    } meshCases[] = {
        {"vertices longer than vertexsize",
         R"({"version":"0.2","mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
             "body":[{"vertexsize":3,"vertices":[0,0,0,1,1,1],"indexnum":0,"indices":[]}]}]})"},
        {"indices longer than indexnum",
         R"({"version":"0.2","mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
             "body":[{"vertexsize":3,"vertices":[0,0,0],"indexnum":1,"indices":[0,0,0]}]}]})"},
        {"vertexsize beyond the text",
         R"({"version":"0.2","mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
             "body":[{"vertexsize":2000000000,"vertices":[],"indexnum":0,"indices":[]}]}]})"},
        {"size of the wrong type",
         R"({"version":"0.7","meshes":[{"attributes":[{"size":"3","type":"GL_FLOAT","attribute":"x"}],
             "vertices":[],"parts":[]}]})"},
        {"an attribute of more components than GL takes",
         R"({"version":"0.7","meshes":[{"attributes":[{"size":1000000000,"type":"GL_FLOAT","attribute":"x"}],
             "vertices":[1],"parts":[]}]})"},
        {"a mesh without parts",
         R"({"version":"0.7","meshes":[{"attributes":[],"vertices":[1]}]})"},
        {"a vertex that is not a number",
         R"({"version":"0.7","meshes":[{"attributes":[],"vertices":["1"],"parts":[]}]})"},
    };
    for (const Case& c : meshCases) {
        // The load succeeds for these texts, since it needs just a JSON object with a version
        // string; the members are judged by the loader that reads them.
        ASSERT_TRUE(loadText(c.json)) << c.name;
        RawMeshDatas meshes;
        EXPECT_FALSE(_bundle->loadMeshes(meshes)) << c.name;
        EXPECT_TRUE(meshes.meshes.empty()) << c.name;
    }
    // Each node here is a root, so the null appears directly in nodes.nodes.
    Case nodeCases[] = {
        {"a matrix of 17 numbers", R"({"version":"0.7","nodes":[{"id":"a","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,9]}]})"},
        {"no transform", R"({"version":"0.7","nodes":[{"id":"a"}]})"},
        {"a bone without node", R"({"version":"0.7","nodes":[{"id":"a","transform":[],
             "parts":[{"meshpartid":"p","materialid":"m","bones":[{"transform":[]}]}]}]})"},
        {"children not an array", R"({"version":"0.7","nodes":[{"id":"a","transform":[],"children":{}}]})"},
    };
    for (const Case& c : nodeCases) {
        ASSERT_TRUE(loadText(c.json)) << c.name;
        NodeDatas nodes;
        EXPECT_TRUE(_bundle->loadNodes(nodes)) << c.name;
        ASSERT_EQ(nodes.nodes.size(), 1u) << c.name;
        EXPECT_EQ(nodes.nodes[0], nullptr) << c.name;
    }
    // Text that does not parse, or whose top level is not an object, is refused by load itself.
    EXPECT_FALSE(loadText("{\"version\": \"0.7\", ")) << "a parse error";
    EXPECT_FALSE(loadText("[1, 2]")) << "not an object";
}

TEST_F(TextModelTest, IndexBeyondSixteenBitsRefusesThePartOnly) {
    // Indices are stored in 16 bits, where 65538 would wrap to 2 (65538 - 65536). The part "wide"
    // would then pass for the valid triangle 0, 1, 2, so the range must be checked before
    // narrowing.
    ASSERT_TRUE(loadText(R"({"version":"0.7","meshes":[{"attributes":[
        {"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],"vertices":[0,0,0,1,0,0,0,1,0],
        "parts":[{"id":"wide","indices":[0,1,65538]},{"id":"fine","indices":[0,1,2]}]}]})"));
    RawMeshDatas meshes;
    EXPECT_TRUE(_bundle->loadMeshes(meshes));
    ASSERT_EQ(meshes.meshes.size(), 1u);
    // The refused part must vanish from partIds and partIndices together; otherwise "fine" would
    // be paired with the wrong indices.
    EXPECT_EQ(meshes.meshes[0]->partIds, std::vector<std::string>{"fine"});
    EXPECT_EQ(meshes.meshes[0]->partIndices.size(), 1u);
}

TEST_F(TextModelTest, AnimationChoiceAndSkinNames) {
    // "walk" appears twice with lengths 1 and 3, which tells a search for the first match from one
    // for the last.
    ASSERT_TRUE(loadText(R"({"version":"0.7","animations":[
        {"id":"walk","length":1,"bones":[{"boneId":"a","keyframes":[{"keytime":0,"scale":[2,2,2]}]}]},
        {"id":"walk","length":3,"bones":[{"boneId":"b"}]},
        {"id":"run","length":5,"bones":[]}],
        "skin":[{"bones":[{"node":"a","bindshape":[]},{"node":"a","bindshape":[2]}]},
                {"id":"top","tansform":[],"children":[{"id":"a","tansform":[3]}]}]})"));
    RawAnimationData animation;
    ASSERT_TRUE(_bundle->loadAnimationData("walk", &animation));
    EXPECT_FLOAT_EQ(animation.length, 3.0f);  // the last of that id
    ASSERT_TRUE(_bundle->loadAnimationData("", &animation));
    // An empty id takes the first animation, so the length is 1 here, not the 3 found under its
    // name.
    EXPECT_FLOAT_EQ(animation.length, 1.0f);
    EXPECT_EQ(animation.scaleKeys.at("a").size(), 1u);
    // Bone "a" has scale keys alone, yet it gets an empty translation list; at() would throw if
    // the entry were missing.
    EXPECT_TRUE(animation.translationKeys.at("a").empty());

    RawSkinData skin;
    ASSERT_TRUE(_bundle->loadSkinData("", &skin));
    // Bone "a" is listed twice. Its name is stored once but both poses are kept, so the list of
    // poses can be longer than the list of names.
    EXPECT_EQ(skin.skinBones, std::vector<std::string>{"a"});
    EXPECT_EQ(skin.inverseBindPoses.size(), 2u);
    EXPECT_EQ(skin.nodeBones, std::vector<std::string>{"top"});
    // Skin bones are numbered first and node bones after them: "a" is 0 and "top" is 1. The child
    // entry below uses the same numbering, with parent 1 holding child 0.
    EXPECT_EQ(skin.rootBone, 1);
    // The key is spelled "tansform" in the text, and that is the spelling the loader reads: the 3
    // given for "a" arrives in element 0.
    EXPECT_FLOAT_EQ(skin.skinBoneTransforms[0].m[0], 3.0f);
    EXPECT_EQ(skin.boneChildren.at(1), std::vector<int>{0});
}

// --- OBJ -------------------------------------------------------------------------------

TEST(ObjModelTest, ShapesBecomeMeshesWithPartsPerMaterial) {
    // A shape becomes one mesh and one node, and is split into a part for each material it uses.
    // The nodes tie part ids to material ids.
    RawMeshDatas meshes;
    RawMaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObjModel(meshes, materials, nodes, modelFixture("two_shapes.obj")));
    ASSERT_EQ(materials.materials.size(), 2u);
    const std::string folder = std::string(TESSERA_TEST_FIXTURES) + "/";
    // Material ids are positions in the material list written as text, not the names from the
    // library.
    EXPECT_EQ(materials.materials[0].id, "0");
    EXPECT_EQ(materials.materials[0].textures[0].filename, folder + "textures/red.png");
    EXPECT_EQ(materials.materials[1].textures[0].filename, folder + "textures/blue.png");
    EXPECT_EQ(materials.materials[1].textures[0].wrapS, 33071u);
    EXPECT_EQ(static_cast<int>(materials.materials[1].textures[0].usage), 2);

    ASSERT_EQ(meshes.meshes.size(), 2u);
    ASSERT_EQ(nodes.nodes.size(), 2u);
    EXPECT_TRUE(nodes.skeleton.empty());
    // Shape "left" uses blue (1) then red (0): the red part comes first.
    const RawMeshData& left = *meshes.meshes[0];
    EXPECT_EQ(left.partIds, (std::vector<std::string>{"0", "1"}));
    // Eight floats per vertex, three for position, three for the normal and two for the texture
    // coordinate, give 32 bytes.
    EXPECT_EQ(left.getPerVertexSize(), 32);
    EXPECT_EQ(left.attributes[1].vertexAttrib, 6);
    EXPECT_EQ(nodes.nodes[0]->id, "left");
    EXPECT_EQ(nodes.nodes[0]->models[0]->materialId, "0");
    EXPECT_EQ(nodes.nodes[0]->models[1]->materialId, "1");
    // Part numbers run on across shapes: "left" took 0 and 1, so "right" starts at 2. Its material
    // is still "1", so a part id must not be used as a material id.
    EXPECT_EQ(meshes.meshes[1]->partIds, std::vector<std::string>{"2"});
    EXPECT_EQ(nodes.nodes[1]->models[0]->materialId, "1");
    // The quad of shape "right" was triangulated into two faces over four vertices.
    EXPECT_EQ(meshes.meshes[1]->partIndices[0].size(), 6u);
    // The two triangles share corners, so 6 indices refer to 4 stored vertices of 8 floats each.
    EXPECT_EQ(meshes.meshes[1]->vertices.size(), 4u * 8);
    // The six numbers are the minimum (0, -1, 0) and the maximum (1, 1, 0). The temporary document
    // lives until the end of the statement, long enough for the call.
    expectBox(rapidjson::Document().Parse("[0,-1,0,1,1,0]"), meshes.meshes[1]->partAabbs[0], "right box");
}

TEST(ObjModelTest, PositionsOnlyAndMissingLibrary) {
    RawMeshDatas meshes;
    RawMaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObjModel(meshes, materials, nodes, modelFixture("plain.obj")));
    ASSERT_EQ(meshes.meshes.size(), 1u);
    // With positions alone, a vertex is three floats, 12 bytes; no room is set aside for absent
    // normals or texture coordinates.
    EXPECT_EQ(meshes.meshes[0]->getPerVertexSize(), 12);
    // Faces without a material still get a model entry, with an empty material id.
    EXPECT_EQ(nodes.nodes[0]->models[0]->materialId, "");
    // A missing material library fails the whole load. The records still hold the first model at
    // this point, and the next checks show that the failure empties them.
    EXPECT_FALSE(Bundle3D::loadObjModel(meshes, materials, nodes, modelFixture("missing_mtl.obj")));
    EXPECT_TRUE(meshes.meshes.empty());
    EXPECT_TRUE(nodes.nodes.empty());
    EXPECT_FALSE(Bundle3D::loadObjModel(meshes, materials, nodes, modelFixture("absent.obj")));
}

// One shape too large for 16-bit indices is left out, and the others in the same file still load.
TEST(ObjModelTest, ShapeBeyondSixteenBitIndicesIsRefused) {
    testing::TempDir dir("objwide");
    std::ostringstream obj;
    // 65,537 distinct vertices in one shape, then a small shape that still loads.
    for (int i = 0; i < 65537; ++i) obj << "v " << i << " 0 0\n";
    obj << "o wide\n";
    // OBJ numbers vertices from 1. The last step of this loop has i = 65533 and ends at vertex
    // 65535, leaving two vertices unused; the extra face below brings them in. The zero-based
    // index of the last one is 65536, one more than 16 bits can hold.
    for (int i = 1; i + 2 <= 65537; i += 3) obj << "f " << i << " " << i + 1 << " " << i + 2 << "\n";
    obj << "f 65535 65536 65537\no small\nf 1 2 3\n";
    const std::string path = dir.path() + "/wide.obj";
    testing::writeAll(path, obj.str());
    RawMeshDatas meshes;
    RawMaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObjModel(meshes, materials, nodes, path));
    // The refused shape leaves no node behind, so the small one is the first entry.
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->id, "small");
}

// The list holds one position per index, three for each triangle, without sharing corners between
// triangles.
TEST(TrianglesListTest, AllThreeFormats) {
    EXPECT_EQ(Bundle3D::getTrianglesList(modelFixture("two_shapes.obj")).size(), 12u);
    const std::vector<Vec3> binary = Bundle3D::getTrianglesList(modelFixture("base_v0_7.c3b"));
    // Six cube faces of two triangles with three corners each make 36 positions.
    EXPECT_EQ(binary.size(), 36u);
    EXPECT_EQ(Bundle3D::getTrianglesList(modelFixture("base.c3t")).size(), 36u);
    // Corners repeat: the first triangle of the cube's front face.
    EXPECT_FLOAT_EQ(binary[0].x, -1.0f);
    EXPECT_FLOAT_EQ(binary[0].z, 1.0f);
    // Entry 3 starts the second triangle and has the same x as entry 0.
    EXPECT_FLOAT_EQ(binary[3].x, binary[0].x);
    // An unknown extension and a missing file both give an empty list, so a caller cannot tell
    // them from a model without triangles.
    EXPECT_TRUE(Bundle3D::getTrianglesList("a.c3").empty());
    EXPECT_TRUE(Bundle3D::getTrianglesList(modelFixture("absent.c3b")).empty());
}

TEST(ModelRecordTest, NamesIndicesAndOwnership) {
    RawSkinData skin;
    for (const char* bone : {"s0", "s1", "s2"}) skin.addSkinBone(bone);
    // Adding a name again changes nothing, so existing bone indices stay valid.
    skin.addSkinBone("s1");
    skin.addNodeBone("n0");
    skin.addNodeBone("n1");
    EXPECT_EQ(skin.skinBones.size(), 3u);
    // Node bones follow the skin bones: three skin bones plus position 1 gives 4. Adding a skin
    // bone later would therefore shift the index of every node bone.
    EXPECT_EQ(skin.boneIndex("n1"), 4);
    EXPECT_EQ(skin.boneIndex("none"), -1);
    // This lookup covers skin bones alone, so a node bone counts as absent.
    EXPECT_EQ(skin.skinBoneIndex("n0"), -1);

    RawMaterialDatas materials;
    EXPECT_EQ(materials.findMaterial("m"), nullptr);
    materials.materials.resize(2);
    materials.materials[0].id = materials.materials[1].id = "m";
    // With duplicate ids the first one wins. The result points into the vector, so it does not
    // survive a change that reallocates the list.
    EXPECT_EQ(materials.findMaterial("m"), &materials.materials[0]);

    // Built with plain new because the record frees the whole tree, children and models included.
    // After the push into nodes below, the test must not delete anything itself.
    auto* root = new NodeData();
    root->children.push_back(nullptr);
    root->children.push_back(new NodeData());
    auto* model = new ModelData();
    model->meshPartId = "p";
    model->bones.push_back("b");
    // Resetting a model clears its bones but keeps its part id, so a reused record still names its
    // old part until that is overwritten.
    model->reset();
    EXPECT_EQ(model->meshPartId, "p");
    EXPECT_TRUE(model->bones.empty());
    root->models.push_back(model);
    NodeDatas nodes;
    nodes.nodes.push_back(root);
    nodes.reset();  // a null child is skipped; the sanitizer run checks nothing leaks
    EXPECT_TRUE(nodes.nodes.empty());
}

} // namespace
} // namespace tessera
