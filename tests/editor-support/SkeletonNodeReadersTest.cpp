// The armature, bone and skeleton node readers: csb tables made with the schema's builders
// and loaded through the layout loader, and the tables the readers make from csd elements.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/reader/TSArmatureNodeReader.h"
#include "tessera/editor-support/studio/reader/TSBoneNodeReader.h"
#include "tessera/editor-support/studio/timeline/TSBoneNode.h"
#include "tessera/editor-support/studio/timeline/TSSkeletonNode.h"
#include "tessera/platform/TSFileUtils.h"

namespace {

namespace csb = studio::csb;

// Runs the armature and bone readers on two kinds of tables: csb layouts written to disk and
// loaded through the layout loader, and tables the readers make from csd XML, which a test
// inspects or passes straight back to a reader. A test builds its options first, then layout()
// wraps and stores them and loadChild() returns the node made from them; fromCsd() needs no file.
// Search paths and armature data are global state that loading changes, so SetUp and TearDown
// bracket each test with a save and a reset.
class SkeletonNodeReadersTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        // Saved before the fixture folder is added, so that TearDown also drops the folders the
        // armature reader appends during a test.
        _savedPaths = tessera::FileUtils::getInstance()->getSearchPaths();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
    }
    void TearDown() override {
        tessera::FileUtils::getInstance()->setSearchPaths(_savedPaths);
        // The manager is a singleton that outlives a test; without this, armature data loaded by
        // one test could serve the next.
        studio::ArmatureDataManager::destroyInstance();
        SceneFrame::TearDown();
    }

    // A layout whose root node holds one node of `classname` with `options`.
    std::string layout(flatbuffers::FlatBufferBuilder& b, const std::string& classname,
                       flatbuffers::Offset<flatbuffers::Table> options) {
        // FlatBuffers cannot nest tables under construction, so the options must be complete
        // before this call and the child before the root. The options offset is rewrapped as
        // WidgetOptions because the field is declared with that type, whatever table it really
        // points to.
        auto child = csb::CreateNodeTree(b, b.CreateString(classname), 0,
                                         csb::CreateOptions(b, flatbuffers::Offset<csb::WidgetOptions>(options.o)));
        std::vector<flatbuffers::Offset<csb::NodeTree>> children{child};
        auto root = csb::CreateNodeTree(b, b.CreateString("Node"), b.CreateVector(children),
                                        csb::CreateOptions(b, csb::CreateWidgetOptions(b)));
        // The document's two string vectors are stored empty, not left out.
        std::vector<flatbuffers::Offset<flatbuffers::String>> none;
        b.Finish(csb::CreateCsbDocument(b, b.CreateString("1.0"), b.CreateVector(none), b.CreateVector(none), root));
        // The counter gives each layout of a test its own file: layout0.csb, then layout1.csb.
        const std::string path = _dir.path() + "/layout" + std::to_string(_files++) + ".csb";
        // The size is passed explicitly because the binary buffer can contain zero bytes, which
        // would end a C string early.
        tessera::testing::writeAll(path, std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()));
        return path;
    }

    // The one child of the layout at `path`.
    tessera::Node* loadChild(const std::string& path) {
        tessera::Node* root = tessera::CsbLoader::createNode(path);
        // A failed load and a wrong number of children both give null. A dynamic_cast of null is
        // null too, so the caller's ASSERT_NE reports either case.
        if (root == nullptr || root->getChildrenCount() != 1) return nullptr;
        return root->getChildren().at(0);
    }

    // The reader's table made from a csd element, as the converter would store it.
    template <typename Reader>
    const flatbuffers::Table* fromCsd(Reader* reader, const char* xml, flatbuffers::FlatBufferBuilder& b) {
        // The document is a member, and parsing again replaces its contents: elements from an
        // earlier call must not be used after this.
        _xml.Parse(xml);
        auto options = reader->createOptionsWithFlatBuffers(_xml.RootElement(), &b);
        b.Finish(options);
        // The table is a view into the builder's buffer, not a copy. The builder must outlive it
        // and must not be reused meanwhile, which is why tests making several tables declare b2
        // and b3.
        return flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer());
    }

    std::vector<std::string> _savedPaths;
    tessera::testing::TempDir _dir{"skeleton-readers"};
    int _files = 0;
    tinyxml2::XMLDocument _xml;
};

// An armature table with isLoop and isAutoPlay left at their defaults (not stored).
flatbuffers::Offset<flatbuffers::Table> skeletonReadersArmature(flatbuffers::FlatBufferBuilder& b,
                                                                 const std::string& path, const char* animation) {
    // The file data and the name are created before the table builder starts, since no string or
    // table may be created in b while another table is open.
    auto fileData = csb::CreateArmatureFileData(b, 0, b.CreateString(path));
    auto name = b.CreateString(animation);
    csb::ArmatureNodeOptionsBuilder table(b);
    table.add_fileData(fileData);
    table.add_currentAnimationName(name);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

TEST_F(SkeletonNodeReadersTest, ArmatureNameComesFromTheFileName) {
    // What follows the last slash or backslash counts, up to its last dot: "a/b.c.d" leaves
    // "b.c.d", then "b.c". A dot in a folder name cuts nothing, and a file name that is only an
    // extension gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"armature/hero.ExportJson", "hero"}, {"a.b/hero", "hero"}, {"dir\\hero.json", "hero"},
        {"hero", "hero"}, {"a/b.c.d", "b.c"}, {"x/.json", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ArmatureNodeReader::getArmatureName(c.first), c.second) << c.first;
}

TEST_F(SkeletonNodeReadersTest, CsbArmatureWithoutFlagsPlaysInALoopAndItsFolderJoinsTheSearchPaths) {
    flatbuffers::FlatBufferBuilder b;
    const std::string path = layout(b, "ArmatureNode", skeletonReadersArmature(b, "armature/hero.ExportJson", "walk"));
    auto* armature = dynamic_cast<studio::Armature*>(loadChild(path));
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "hero");
    EXPECT_TRUE(armature->getAnimation()->isPlaying());
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
    const std::vector<std::string>& paths = tessera::FileUtils::getInstance()->getSearchPaths();
    ASSERT_FALSE(paths.empty());
    // The folder of the armature file, found through the fixture search path, is appended last.
    EXPECT_NE(paths.back().find("fixtures/armature"), std::string::npos) << paths.back();

    // A second read adds the folder again.
    const size_t before = paths.size();
    ASSERT_NE(loadChild(path), nullptr);
    EXPECT_EQ(tessera::FileUtils::getInstance()->getSearchPaths().size(), before + 1);
}

// The opposite of the csb case above: flags missing from a csb table read as true, while
// attributes missing from a csd element are written as false.
TEST_F(SkeletonNodeReadersTest, CsdArmatureWithoutAttributesStoresFalseAndStaysPaused) {
    flatbuffers::FlatBufferBuilder b;
    const flatbuffers::Table* options = fromCsd(
        ArmatureNodeReader::getInstance(),
        R"(<AbstractNodeData Name="hero"><FileData Type="Normal" Path="armature/hero.ExportJson"/></AbstractNodeData>)",
        b);
    // Nothing checks this cast; it holds because the armature reader made the table.
    const auto* table = reinterpret_cast<const csb::ArmatureNodeOptions*>(options);
    EXPECT_FALSE(table->isLoop());
    EXPECT_FALSE(table->isAutoPlay());
    ASSERT_NE(table->fileData(), nullptr);
    EXPECT_EQ(table->fileData()->path()->str(), "armature/hero.ExportJson");
    auto* armature = dynamic_cast<studio::Armature*>(ArmatureNodeReader::getInstance()->createNodeWithFlatBuffers(options));
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "hero");  // the node name from the common properties
    EXPECT_FALSE(armature->getAnimation()->isPlaying());
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");

    flatbuffers::FlatBufferBuilder b2;
    const auto* playing = reinterpret_cast<const csb::ArmatureNodeOptions*>(
        fromCsd(ArmatureNodeReader::getInstance(),
                R"(<AbstractNodeData IsLoop="True" IsAutoPlay="True" CurrentAnimationName="idle">)"
                R"(<FileData Path="armature/hero.ExportJson"/></AbstractNodeData>)",
                b2));
    EXPECT_TRUE(playing->isLoop());
    EXPECT_EQ(playing->currentAnimationName()->str(), "idle");
}

TEST_F(SkeletonNodeReadersTest, ArmaturePathsLeavingTheirFolderAreRefused) {
    // This path and the third in the list lead to the hero file that loads in the tests above, so
    // their refusal is due to the form of the path, not to a missing file. The third is refused
    // although its ".." ends in the folder it started from.
    const std::string outside = std::string(TESSERA_TEST_FIXTURES) + "/armature/hero.ExportJson";
    for (const std::string& bad : {outside, std::string("../editor-support/fixtures/armature/hero.ExportJson"),
                                   std::string("armature/../armature/hero.ExportJson")}) {
        const size_t before = tessera::FileUtils::getInstance()->getSearchPaths().size();
        // A new capture for each path, so that the message for one cannot satisfy the check for
        // the next.
        tessera::testing::LogCapture log;
        flatbuffers::FlatBufferBuilder b;
        auto* armature = dynamic_cast<studio::Armature*>(
            loadChild(layout(b, "ArmatureNode", skeletonReadersArmature(b, bad, "walk"))));
        ASSERT_NE(armature, nullptr) << bad;
        EXPECT_EQ(armature->getName(), "new_armature") << bad;  // the empty armature, never given the file
        EXPECT_EQ(tessera::FileUtils::getInstance()->getSearchPaths().size(), before) << bad;
        EXPECT_TRUE(log.contains("refused armature path")) << bad;
    }
}

TEST_F(SkeletonNodeReadersTest, BoneAndSkeletonTakeLengthAndBlendFunction) {
    flatbuffers::FlatBufferBuilder b;
    const flatbuffers::Table* options =
        fromCsd(BoneNodeReader::getInstance(),
                R"(<AbstractNodeData Name="arm" Length="12.5"><BlendFunc Src="770" Dst="1"/></AbstractNodeData>)", b);
    auto* bone = dynamic_cast<studio::timeline::BoneNode*>(BoneNodeReader::getInstance()->createNodeWithFlatBuffers(options));
    ASSERT_NE(bone, nullptr);
    // The bone reader makes a plain bone, not a skeleton root.
    EXPECT_EQ(dynamic_cast<studio::timeline::SkeletonNode*>(bone), nullptr);
    EXPECT_EQ(bone->getName(), "arm");
    EXPECT_FLOAT_EQ(bone->getDebugDrawLength(), 12);  // the bone keeps whole units
    EXPECT_EQ(bone->getBlendFunc(), (tessera::BlendFunc{770, 1}));

    // Without the element: (1, 771), length 0; the skeleton root reads the same table.
    flatbuffers::FlatBufferBuilder b2;
    const flatbuffers::Table* plain = fromCsd(BoneNodeReader::getInstance(), R"(<AbstractNodeData/>)", b2);
    // A struct field that was not stored reads as null in FlatBuffers, so this access relies on
    // the reader storing the default blend function even when the element is absent.
    EXPECT_EQ(reinterpret_cast<const csb::BoneOptions*>(plain)->blendFunc()->src(), 1);
    EXPECT_EQ(reinterpret_cast<const csb::BoneOptions*>(plain)->blendFunc()->dst(), 771);

    flatbuffers::FlatBufferBuilder b3;
    const csb::BlendFunc blend(1, 771);
    // Here the table is built by hand and goes through the loader, where the class name
    // "SkeletonNode" selects the node type. The blend struct is passed by address and copied into
    // the table during the call.
    auto bones = csb::CreateBoneOptions(b3, csb::CreateWidgetOptions(b3, b3.CreateString("root")), 30, &blend);
    auto* skeleton = dynamic_cast<studio::timeline::SkeletonNode*>(
        loadChild(layout(b3, "SkeletonNode", flatbuffers::Offset<flatbuffers::Table>(bones.o))));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getName(), "root");
    EXPECT_FLOAT_EQ(skeleton->getDebugDrawLength(), 30);
    EXPECT_EQ(skeleton->getBlendFunc(), (tessera::BlendFunc{1, 771}));
}

} // namespace
