// The 3D layout readers (3D node, 3D sprite, 3D particle, camera, light, scene root): csb tables
// made with the schema's builders and loaded through the layout loader, and the tables the
// readers make from csd elements.
#include <array>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/reader/TSGameNode3DReader.h"
#include "tessera/editor-support/studio/reader/TSNode3DReader.h"
#include "tessera/editor-support/studio/reader/TSSprite3DReader.h"
#include "tessera/editor-support/studio/reader/TSUserCameraReader.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSLight.h"
#include "tessera/scene2d/TSScene.h"

namespace {

namespace csb = studio::csb;
using Vec3 = tessera::Vec3;

// Tests reach the readers by two roads. layout and loadOne build a csb table, write it to a
// temporary file and load it through CsbLoader, while fromCsd lets one reader turn an XML element
// into its table, without the loader. The file utilities, the converter and the loader are shared
// by the whole process, so whatever a test changes in them has to be put back in TearDown.
class Layout3DReadersTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        // Taken before the fixture folders are added, so that TearDown restores the list as it was
        // and the folders do not pile up from test to test.
        _savedPaths = tessera::FileUtils::getInstance()->getSearchPaths();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
        // The models and particle scripts of the 3D items' own tests.
        tessera::FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) + "/../../3d/fixtures");
        tessera::FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) +
                                                         "/../../particle3d/fixtures");
    }
    // Destroying the loader also clears the scene brush that a GameNode3D layout leaves behind.
    // Without that, a camera read in a later test could pick up the sky of an earlier one. The
    // converter's simulator flag and sheet list would carry over in the same way.
    void TearDown() override {
        tessera::FileUtils::getInstance()->setSearchPaths(_savedPaths);
        studio::CsdFlatBuffersConverter::getInstance()->setIsSimulator(false);
        studio::CsdFlatBuffersConverter::getInstance()->textureList.clear();
        tessera::CsbLoader::destroyInstance();
        SceneFrame::TearDown();
    }

    // A csb layout of `root` (class, options) holding `children` (class, options) in order.
    using Entry = std::pair<std::string, flatbuffers::Offset<flatbuffers::Table>>;
    // Finishes the builder, so each call needs a builder that has not been finished yet, the same
    // one in which the option tables were made, since offsets mean nothing in another builder.
    // FlatBuffers cannot nest the building of tables, which is why the children come first, then
    // the root's tree, then the document around them. The path of the written file is returned.
    std::string layout(flatbuffers::FlatBufferBuilder& b, const Entry& root, const std::vector<Entry>& children) {
        std::vector<flatbuffers::Offset<csb::NodeTree>> trees;
        // The cast changes only the static type of the offset: the Options table declares
        // WidgetOptions, whatever table is really behind it. The class name beside it is what
        // tells the loader how to read the table, and nothing here checks that the two fit. The
        // verification test at the end relies on this to pair a class with a foreign table.
        for (const Entry& child : children)
            trees.push_back(csb::CreateNodeTree(
                b, b.CreateString(child.first), 0,
                csb::CreateOptions(b, flatbuffers::Offset<csb::WidgetOptions>(child.second.o))));
        auto tree = csb::CreateNodeTree(b, b.CreateString(root.first), b.CreateVector(trees),
                                        csb::CreateOptions(b, flatbuffers::Offset<csb::WidgetOptions>(root.second.o)));
        std::vector<flatbuffers::Offset<flatbuffers::String>> none;
        b.Finish(csb::CreateCsbDocument(b, b.CreateString("1.0"), b.CreateVector(none), b.CreateVector(none), tree));
        // The counter gives each layout of a test its own file, so a test that loads several never
        // reads back an earlier one.
        const std::string path = _dir.path() + "/layout" + std::to_string(_files++) + ".csb";
        // The length is passed explicitly because the buffer is binary and holds zero bytes, at
        // which a plain C string would end.
        tessera::testing::writeAll(path, std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()));
        return path;
    }

    // The one child of a plain root holding (class, options).
    tessera::Node* loadOne(flatbuffers::FlatBufferBuilder& b, const std::string& classname,
                           flatbuffers::Offset<flatbuffers::Table> options) {
        // The root's option table has no fields, so everything a test sees on the child comes from
        // the child's own table.
        tessera::Node* root = tessera::CsbLoader::createNode(
            layout(b, {"Node", flatbuffers::Offset<flatbuffers::Table>(csb::CreateWidgetOptions(b).o)},
                   {{classname, options}}));
        // A failed load and a wrong number of children both give null, so one ASSERT_NE in the
        // caller covers the two. The child is returned still attached to its root.
        if (root == nullptr || root->getChildrenCount() != 1) return nullptr;
        return root->getChildren().at(0);
    }

    // The reader's table made from a csd element, as the converter would store it.
    template <typename Table, typename Reader>
    const Table* fromCsd(Reader* reader, const std::string& xml, flatbuffers::FlatBufferBuilder& b) {
        // Parsing again clears the earlier content of _xml, so elements from a previous call must
        // not be kept. The returned table does not depend on it: it points into the buffer of b
        // and is valid as long as b lives and is not changed.
        _xml.Parse(xml.c_str());
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_FALSE(_xml.Error()) << xml;
        b.Finish(reader->createOptionsWithFlatBuffers(_xml.RootElement(), &b));
        return flatbuffers::GetRoot<Table>(b.GetBufferPointer());
    }

    std::vector<std::string> _savedPaths;
    tessera::testing::TempDir _dir{"layout-3d-readers"};
    int _files = 0;
    tinyxml2::XMLDocument _xml;
};

// Union() gives an untyped offset, while Entry holds an offset to a generic table. The position in
// the buffer stays the same; only the static type changes.
flatbuffers::Offset<flatbuffers::Table> layout3DTable(flatbuffers::Offset<void> offset)
{
    return flatbuffers::Offset<flatbuffers::Table>(offset.o);
}

// A Node3DOptions with its common part as the 3D node reader writes it.
flatbuffers::Offset<csb::Node3DOptions> layout3DNode(flatbuffers::FlatBufferBuilder& b, const std::string& name,
                                                     const Vec3& position, const Vec3& rotation, const Vec3& scale,
                                                     int cameraMask = 0, csb::Color color = csb::Color(255, 255, 255, 255))
{
    // The common part repeats x and y of the position and the scale as 2D values, and z exists
    // only in the 3D vectors. A position of (1, 2, 3) is thus stored as (1, 2) here and as (1, 2,
    // 3) below. Anchor, size and skew stay 0, as they do in a table that the reader makes.
    const csb::Position position2D(position.x, position.y);
    const csb::Scale scale2D(scale.x, scale.y);
    const csb::AnchorPoint anchor(0, 0);
    const csb::FlatSize size(0, 0);
    const csb::RotationSkew skew(0, 0);
    // The colour's alpha is stored a second time as the alpha field of the common part, so one
    // colour argument sets both. FlatBuffers copies structs into the table, so the addresses of
    // locals are enough.
    auto widget = csb::CreateWidgetOptions(b, b.CreateString(name), 0, &skew, 0, true, color.a(), 0, &position2D,
                                           &scale2D, &anchor, &color, &size);
    const csb::FlatVec3 p(position.x, position.y, position.z), r(rotation.x, rotation.y, rotation.z),
        s(scale.x, scale.y, scale.z);
    return csb::CreateNode3DOptions(b, widget, &p, &r, &s, cameraMask);
}

// Type 0 with an empty sheet name is what the readers write for a sky image of Type "Normal".
flatbuffers::Offset<csb::ResourceData> layout3DFile(flatbuffers::FlatBufferBuilder& b, const std::string& path)
{
    return csb::CreateResourceData(b, b.CreateString(path), b.CreateString(""), 0);
}

// The same face six times: a sky of one colour.
std::array<flatbuffers::Offset<csb::ResourceData>, 6> layout3DSky(flatbuffers::FlatBufferBuilder& b,
                                                                  const std::string& face)
{
    std::array<flatbuffers::Offset<csb::ResourceData>, 6> faces;
    for (auto& offset : faces) offset = layout3DFile(b, face);
    return faces;
}

// A face path that does not exist gives a root whose sky cannot be made, and skyBoxEnabled set to
// false switches off a sky whose faces do exist. The tests use the two separately. The last string
// comes back as the custom property of the root's extension component.
flatbuffers::Offset<flatbuffers::Table> layout3DSceneRoot(flatbuffers::FlatBufferBuilder& b, const std::string& name,
                                                          const std::string& face, bool skyBoxEnabled = true)
{
    const auto sky = layout3DSky(b, face);
    return layout3DTable(csb::CreateGameNode3DOptions(b, b.CreateString(name), 1, skyBoxEnabled, sky[0], sky[1],
                                                      sky[2], sky[3], sky[4], sky[5], b.CreateString(""),
                                                      b.CreateString("scene data"))
                             .Union());
}

flatbuffers::Offset<flatbuffers::Table> layout3DCamera(flatbuffers::FlatBufferBuilder& b, const std::string& name,
                                                       int flag, const std::string& face = "")
{
    // The flag goes into two fields: into the node's camera mask here, and into the camera's own
    // flag below.
    auto node = layout3DNode(b, name, Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(1, 1, 1), flag);
    // With no face given, the sky switch and the six images are left out of the table altogether.
    // Such a camera has no sky of its own and takes the one of the scene root, if there is one.
    if (face.empty()) return layout3DTable(csb::CreateUserCameraOptions(b, node, 60, 1, 1000, flag).Union());
    const auto sky = layout3DSky(b, face);
    return layout3DTable(
        csb::CreateUserCameraOptions(b, node, 60, 1, 1000, flag, true, sky[0], sky[1], sky[2], sky[3], sky[4], sky[5])
            .Union());
}

// A perspective matrix holds 1 / tan(fov / 2) in m[5], so the angle is found by going backwards,
// and 57.29578 turns radians into degrees. For 60 degrees m[5] is about 1.732, the arc tangent of
// 1 / 1.732 is 0.5236, and twice that is 1.0472 radians, or 60 degrees.
float layout3DFov(const tessera::Camera* camera)
{
    return 2.0f * std::atan(1.0f / camera->getProjectionMatrix().m[5]) * 57.29578f;
}

// In a perspective matrix m[0] is m[5] divided by the aspect, so the quotient gives the aspect
// back without knowing the angle.
float layout3DAspect(const tessera::Camera* camera)
{
    return camera->getProjectionMatrix().m[5] / camera->getProjectionMatrix().m[0];
}

// --- 3D node -------------------------------------------------------------------------------

TEST_F(Layout3DReadersTest, Node3DCsdAttributesAndChildren) {
    struct Case {
        const char* xml;
        std::string name;
        int actionTag, tag, cameraMask, alpha;
        bool visible;
        Vec3 position, rotation, scale;
        float scale2DX, scale2DY;
    };
    // The numbers follow from integer width. 4294967301 is 2^32 + 5, so its low 32 bits give the
    // action tag 5, and an Alpha of 300 is 256 + 44, so its low 8 bits give 44. Text that is not a
    // number, such as Tag="x", gives 0, and an attribute that is not known, such as W, is passed
    // over. Visibility is compared exactly: "true" with a small t hides the node.
    const Case cases[] = {
        // Nothing: hidden nothing, scale 1 in all three axes (a zero scale would hide the model).
        {R"(<ObjectData/>)", "", 0, 0, 0, 255, true, Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 1},
        {R"(<ObjectData Name="ship" ActionTag="12" Tag="7" CameraFlagMode="4" Alpha="128" VisibleForFrame="True">)"
         R"(<Position3D X="1.5" Y="2" Z="-3"/><Rotation3D X="10" Y="20" Z="30"/><Scale3D X="2" Y="3" Z="4"/>)"
         R"(</ObjectData>)",
         "ship", 12, 7, 4, 128, true, Vec3(1.5f, 2, -3), Vec3(10, 20, 30), Vec3(2, 3, 4), 2, 3},
        // A present element keeps 0 for what it lacks; no attributes at all give (0, 0, 0).
        {R"(<ObjectData><Scale3D X="2" Y="3"/><Rotation3D X="5"/></ObjectData>)", "", 0, 0, 0, 255, true,
         Vec3(0, 0, 0), Vec3(5, 0, 0), Vec3(2, 3, 0), 2, 3},
        {R"(<ObjectData><Scale3D/></ObjectData>)", "", 0, 0, 0, 255, true, Vec3(0, 0, 0), Vec3(0, 0, 0),
         Vec3(0, 0, 0), 0, 0},
        // Low bits of out-of-range numbers; any visibility text but "True" hides.
        {R"(<ObjectData ActionTag="4294967301" Alpha="300" VisibleForFrame="true"/>)", "", 5, 0, 0, 44, false,
         Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 1},
        {R"(<ObjectData VisibleForFrame="False" Tag="x"><Position3D Y="4" W="9"/></ObjectData>)", "", 0, 0, 0, 255,
         false, Vec3(0, 4, 0), Vec3(0, 0, 0), Vec3(1, 1, 1), 1, 1},
    };
    for (const Case& c : cases) {
        // A finished builder cannot take another table without being cleared, so each case has its
        // own.
        flatbuffers::FlatBufferBuilder b;
        const auto* options = fromCsd<csb::Node3DOptions>(studio::Node3DReader::getInstance(), c.xml, b);
        // The fatal form is needed, because the lines after it read through this pointer.
        ASSERT_NE(options->nodeOptions(), nullptr) << c.xml;
        const csb::WidgetOptions* node = options->nodeOptions();
        EXPECT_EQ(node->name()->str(), c.name) << c.xml;
        EXPECT_EQ(node->actionTag(), c.actionTag) << c.xml;
        EXPECT_EQ(node->tag(), c.tag) << c.xml;
        EXPECT_EQ(node->alpha(), c.alpha) << c.xml;
        EXPECT_EQ(node->visible(), c.visible) << c.xml;
        EXPECT_EQ(options->cameraMask(), c.cameraMask) << c.xml;
        ASSERT_NE(options->position3D(), nullptr);
        ASSERT_NE(options->rotation3D(), nullptr);
        ASSERT_NE(options->scale3D(), nullptr);
        EXPECT_EQ(Vec3(options->position3D()->x(), options->position3D()->y(), options->position3D()->z()), c.position)
            << c.xml;
        EXPECT_EQ(Vec3(options->rotation3D()->x(), options->rotation3D()->y(), options->rotation3D()->z()), c.rotation)
            << c.xml;
        EXPECT_EQ(Vec3(options->scale3D()->x(), options->scale3D()->y(), options->scale3D()->z()), c.scale) << c.xml;
        // The 2D position in the common part has to agree with x and y of the 3D one, since both
        // are written from the same element.
        EXPECT_FLOAT_EQ(node->position()->x(), c.position.x) << c.xml;
        EXPECT_FLOAT_EQ(node->position()->y(), c.position.y) << c.xml;
        EXPECT_FLOAT_EQ(node->scale()->scaleX(), c.scale2DX) << c.xml;
        EXPECT_FLOAT_EQ(node->scale()->scaleY(), c.scale2DY) << c.xml;
        // The fixed part of a 3D node's common table.
        EXPECT_FLOAT_EQ(node->anchorPoint()->scaleX(), 0) << c.xml;
        EXPECT_FLOAT_EQ(node->size()->width(), 0) << c.xml;
        EXPECT_FLOAT_EQ(node->rotationSkew()->rotationSkewX(), 0) << c.xml;
        // The layout table is written even when the element says nothing about layout, and its
        // strings are then empty rather than absent. The callback type is left out of the table,
        // so its accessor gives null.
        ASSERT_NE(node->layoutComponent(), nullptr);
        EXPECT_EQ(node->layoutComponent()->horizontalEdge()->str(), "") << c.xml;
        EXPECT_EQ(node->callBackType(), nullptr) << c.xml;
    }

    flatbuffers::FlatBufferBuilder b;
    const auto* colored = fromCsd<csb::Node3DOptions>(
        studio::Node3DReader::getInstance(),
        R"(<ObjectData UserData="data" FrameEvent="hit"><CColor A="200" R="10" G="300"/></ObjectData>)", b);
    const csb::Color* color = colored->nodeOptions()->color();
    EXPECT_EQ(color->a(), 200);
    EXPECT_EQ(color->r(), 10);
    // 300 does not fit a byte and keeps its low 8 bits: 300 - 256 = 44.
    EXPECT_EQ(color->g(), 44);
    EXPECT_EQ(color->b(), 255);  // a missing colour attribute keeps the white it starts from
    EXPECT_EQ(colored->nodeOptions()->customProperty()->str(), "data");
    EXPECT_EQ(colored->nodeOptions()->frameEvent()->str(), "hit");
}

// A table carries position and scale twice, as 2D values in the common part and as 3D vectors. The
// expectations make sure that applying one set does not spoil the other: z, the full rotation and
// the scale of each axis have to come through.
TEST_F(Layout3DReadersTest, Node3DPropertiesSurviveTheCommonStep) {
    // The csd road: a 3D node without "Scale3D" keeps its size.
    flatbuffers::FlatBufferBuilder b;
    const auto* options = fromCsd<csb::Node3DOptions>(
        studio::Node3DReader::getInstance(),
        R"(<ObjectData Name="n" CameraFlagMode="4"><Position3D X="3" Y="4" Z="5"/><Rotation3D X="10" Y="20" Z="30"/>)"
        R"(</ObjectData>)",
        b);
    // The reader is called directly here, so the table it made from csd goes straight into a node.
    // The table lives in b, which has to outlast this call.
    tessera::Node* node = studio::Node3DReader::getInstance()->createNodeWithFlatBuffers(
        reinterpret_cast<const flatbuffers::Table*>(options));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->getPosition3D(), Vec3(3, 4, 5));
    EXPECT_EQ(node->getRotation3D(), Vec3(10, 20, 30));
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1);
    EXPECT_EQ(node->getCameraMask(), 4);
    EXPECT_EQ(node->getAnchorPoint(), tessera::Vec2(0, 0));
    EXPECT_FLOAT_EQ(node->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(node->getContentSize().height, 0);

    // The csb road through the loader: the scale's z is its own, the 2D scale does not undo it.
    flatbuffers::FlatBufferBuilder b2;
    // The z scale of 0 beside 2 and 3 is chosen on purpose. If the 2D scale were applied last and
    // touched z, or if z fell back to 1, the result would no longer be 0.
    tessera::Node* loaded =
        loadOne(b2, "Node3D",
                layout3DTable(layout3DNode(b2, "m", Vec3(1, 2, 3), Vec3(0, 45, 0), Vec3(2, 3, 0), 8).Union()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "m");
    EXPECT_EQ(loaded->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(loaded->getRotation3D(), Vec3(0, 45, 0));
    EXPECT_FLOAT_EQ(loaded->getScaleX(), 2);
    EXPECT_FLOAT_EQ(loaded->getScaleY(), 3);
    EXPECT_FLOAT_EQ(loaded->getScaleZ(), 0);
    EXPECT_EQ(loaded->getCameraMask(), 8);

    // A table without vectors or common part leaves the node as made, but sets the mask.
    flatbuffers::FlatBufferBuilder b3;
    // In a table without fields the accessors for the vectors and for the common part give null,
    // and the reader has to cope with that. The mask is a plain number and reads as its default,
    // 0.
    b3.Finish(csb::CreateNode3DOptions(b3));
    tessera::Node* bare = studio::Node3DReader::getInstance()->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(b3.GetBufferPointer()));
    EXPECT_FLOAT_EQ(bare->getScaleZ(), 1);
    EXPECT_EQ(bare->getCameraMask(), 0);
}

// --- 3D sprite and 3D particle ---------------------------------------------------------------

TEST_F(Layout3DReadersTest, Sprite3DCsdFlagsAndFileTypes) {
    struct Case {
        const char* xml;
        bool runAction, isFlipped;
        int lightFlag;
        const char* path;
        int resourceType;
    };
    // A word LIGHTn gives the bit 1 << n: LIGHT0 is 1, LIGHT3 is 8 and LIGHT12 is 4096. For a
    // model file the type "Normal" gives 1 and "Default" gives 0, unlike the sky images further
    // down, where "Normal" gives 0. The switches count as set for the exact text "True", so
    // RunAction3D="true" stays false.
    const Case cases[] = {
        {R"(<ObjectData/>)", false, false, 0, "", 0},
        {R"(<ObjectData RunAction3D="True" IsFlipped="True" LightFlag="LIGHT3"><FileData Type="Normal" Path="walk.c3t"/></ObjectData>)",
         true, true, 8, "walk.c3t", 1},
        {R"(<ObjectData RunAction3D="true" LightFlag="LIGHT0"><FileData Type="Default" Path="a.obj"/></ObjectData>)",
         false, false, 1, "a.obj", 0},
        {R"(<ObjectData LightFlag="LIGHT12"><FileData Type="MarkedSubImage"/></ObjectData>)", false, false, 4096, "",
         0},
        // Unknown words leave the value before them.
        {R"(<ObjectData LightFlag="LIGHT2" LightFlag2="x"><FileData Type="Normal"/><FileData Type="Other"/></ObjectData>)",
         false, false, 4, "", 1},
    };
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder b;
        const auto* options = fromCsd<csb::Sprite3DOptions>(studio::Sprite3DReader::getInstance(), c.xml, b);
        EXPECT_EQ(options->runAction(), c.runAction) << c.xml;
        EXPECT_EQ(options->isFlipped(), c.isFlipped) << c.xml;
        EXPECT_EQ(options->lightFlag(), c.lightFlag) << c.xml;
        ASSERT_NE(options->fileData(), nullptr) << c.xml;
        EXPECT_EQ(options->fileData()->path()->str(), c.path) << c.xml;
        EXPECT_EQ(options->fileData()->plistFile()->str(), "") << c.xml;
        EXPECT_EQ(options->fileData()->resourceType(), c.resourceType) << c.xml;
        ASSERT_NE(options->node3DOptions(), nullptr) << c.xml;
    }
    // 77 is not a single bit, so no valid word can produce it, and getting it back shows that the
    // passed value was returned untouched. The words fail for different reasons: a number above
    // 12, no number, small letters, a sign and a leading zero.
    for (const char* word : {"LIGHT13", "LIGHT", "light3", "LIGHT-1", "LIGHT03"})
        EXPECT_EQ(studio::Node3DReader::lightFlagFromName(word, 77), 77) << word;
    // These readers never touch the converter's sheet list.
    EXPECT_TRUE(studio::CsdFlatBuffersConverter::getInstance()->textureList.empty());
}

TEST_F(Layout3DReadersTest, Sprite3DFromCsbLoadsTheModelAndAppliesItsRules) {
    flatbuffers::FlatBufferBuilder b;
    // The colour's fields run alpha, red, green, blue. (128, 255, 0, 255) is therefore an opacity
    // of 128 with the colour (255, 0, 255), as the expectations below show.
    auto node = layout3DNode(b, "walker", Vec3(1, 2, 3), Vec3(0, 90, 0), Vec3(2, 2, 2), 2, csb::Color(128, 255, 0, 255));
    auto table = csb::CreateSprite3DOptions(b, node, layout3DFile(b, "walk.c3t"), true, true, 0);
    auto* sprite = dynamic_cast<tessera::Sprite3D*>(loadOne(b, "Sprite3D", layout3DTable(table.Union())));
    ASSERT_NE(sprite, nullptr);
    EXPECT_GT(sprite->getMeshCount(), 0);
    EXPECT_EQ(sprite->getName(), "walker");
    EXPECT_EQ(sprite->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(sprite->getRotation3D(), Vec3(0, 90, 0));
    EXPECT_FLOAT_EQ(sprite->getScaleZ(), 2);
    EXPECT_EQ(sprite->getCameraMask(), 2);
    EXPECT_EQ(sprite->getLightMask(), 1u);  // a flag of 0 lights with light 0
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(sprite->getColor(), tessera::Color3B(255, 0, 255));
    // The flip set in the table shows up in the materials: each mesh has to cull its front faces.
    // Checking a single mesh would not show that the rule reaches all of them.
    for (tessera::Mesh* mesh : sprite->getMeshes()) {
        ASSERT_NE(mesh->getMaterial(), nullptr);
        EXPECT_TRUE(mesh->getMaterial()->getStateBlock()->isCullFaceEnabled());
        EXPECT_EQ(mesh->getMaterial()->getStateBlock()->getCullFaceSide(), static_cast<GLenum>(GL_FRONT));
    }
    // The endless animation waits, paused, until the sprite is in a running scene.
    tessera::ActionManager* actions = tessera::Director::getInstance()->getActionManager();
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(sprite), 1);
    auto* scene = tessera::Scene::create();
    // The whole root made by loadOne goes into the scene. The sprite itself is never detached
    // between the two action counts, so the count after the frame is about the same action.
    sprite->getParent()->removeFromParent();
    scene->addChild(sprite->getParent());
    runOneFrame(scene);
    // Still exactly one: entering the scene neither ended the endless action nor started a second
    // one.
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(sprite), 1);
    EXPECT_TRUE(sprite->isRunning());
}

TEST_F(Layout3DReadersTest, Sprite3DWithoutAnimationOrModel) {
    // A model without animation runs no action; a missing model leaves an empty sprite with the
    // common properties; a light flag above 0 is the mask.
    flatbuffers::FlatBufferBuilder b;
    auto still = csb::CreateSprite3DOptions(b, layout3DNode(b, "still", Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 1, 1)),
                                            layout3DFile(b, "plain.obj"), true, false, 8);
    auto* plain = dynamic_cast<tessera::Sprite3D*>(loadOne(b, "Sprite3D", layout3DTable(still.Union())));
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(plain->getMeshCount(), 0);
    // The table asks for an animation, but the model has none, so the request is dropped without
    // an error and no empty action is left running.
    EXPECT_EQ(tessera::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(plain), 0);
    EXPECT_EQ(plain->getLightMask(), 8u);

    flatbuffers::FlatBufferBuilder b2;
    auto missing = csb::CreateSprite3DOptions(
        b2, layout3DNode(b2, "gone", Vec3(4, 5, 6), Vec3(0, 0, 0), Vec3(1, 1, 1)), layout3DFile(b2, "missing.c3t"), true);
    // A model that cannot be loaded does not fail the layout. The loader still gives a Sprite3D,
    // with no meshes but with its name and position, so the other nodes of a layout would keep
    // their place in the tree.
    auto* empty = dynamic_cast<tessera::Sprite3D*>(loadOne(b2, "Sprite3D", layout3DTable(missing.Union())));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMeshCount(), 0);
    EXPECT_EQ(empty->getName(), "gone");
    EXPECT_EQ(empty->getPosition3D(), Vec3(4, 5, 6));
    EXPECT_EQ(tessera::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(empty), 0);
}

TEST_F(Layout3DReadersTest, Particle3DIsBuiltAndStartedWithOrWithoutItsScript) {
    flatbuffers::FlatBufferBuilder b;
    // The first half takes the csd road, from element to table to node with the reader alone. The
    // second half takes the csb road through the loader, so both ways of making a particle system
    // are covered.
    const auto* csd = fromCsd<csb::Particle3DOptions>(
        studio::Particle3DReader::getInstance(),
        R"(<ObjectData Name="fire"><FileData Type="Normal" Path="scripts/flame.pu"/><Position3D X="1" Y="2" Z="3"/></ObjectData>)",
        b);
    ASSERT_NE(csd->fileData(), nullptr);
    EXPECT_EQ(csd->fileData()->path()->str(), "scripts/flame.pu");
    EXPECT_EQ(csd->fileData()->resourceType(), 1);
    auto* fire = dynamic_cast<tessera::PUParticleSystem3D*>(
        studio::Particle3DReader::getInstance()->createNodeWithFlatBuffers(reinterpret_cast<const flatbuffers::Table*>(csd)));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getName(), "fire");
    EXPECT_EQ(fire->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_GT(fire->getChildrenCount(), 0);  // the script's techniques
    EXPECT_EQ(fire->getState(), tessera::ParticleSystemState::RUNNING);

    flatbuffers::FlatBufferBuilder b2;
    auto missing = csb::CreateParticle3DOptions(
        b2, layout3DNode(b2, "none", Vec3(7, 8, 9), Vec3(0, 0, 0), Vec3(1, 1, 1)), layout3DFile(b2, "scripts/gone.pu"));
    auto* empty = dynamic_cast<tessera::PUParticleSystem3D*>(loadOne(b2, "Particle3D", layout3DTable(missing.Union())));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getName(), "none");
    EXPECT_EQ(empty->getPosition3D(), Vec3(7, 8, 9));
    // No script means no techniques, and so no children. The system is started all the same, which
    // the state below shows.
    EXPECT_EQ(empty->getChildrenCount(), 0);
    EXPECT_EQ(empty->getState(), tessera::ParticleSystemState::RUNNING);
}

// --- camera --------------------------------------------------------------------------------

TEST_F(Layout3DReadersTest, CameraCsdAttributes) {
    struct Case {
        const char* xml;
        float fov, nearClip, farClip;
        int flag;
        bool skyBox;
    };
    // A CameraFlagData other than 0 wins over the mode word, whichever attribute comes first:
    // USER1 with 8 gives 8, and with 32 gives 32. A 0 leaves the word in force, so USER2 gives 4.
    // USER5 is no known word and leaves 0. A ClipPlane element replaces both planes, and what it
    // lacks becomes 0: X="5" alone gives 5 and 0, not 5 and 1000. SkyBoxValid="False" switches an
    // enabled sky off, but "True" alone does not switch one on.
    const Case cases[] = {
        {R"(<ObjectData/>)", 60, 1, 1000, 0, false},
        {R"(<ObjectData UserCameraFlagMode="USER2" CameraFlagData="0"/>)", 60, 1, 1000, 4, false},
        {R"(<ObjectData CameraFlagData="8" UserCameraFlagMode="USER1"/>)", 60, 1, 1000, 8, false},
        {R"(<ObjectData UserCameraFlagMode="USER1" CameraFlagData="32"/>)", 60, 1, 1000, 32, false},
        {R"(<ObjectData UserCameraFlagMode="DEFAULT"/>)", 60, 1, 1000, 1, false},
        {R"(<ObjectData UserCameraFlagMode="USER4"/>)", 60, 1, 1000, 16, false},
        {R"(<ObjectData UserCameraFlagMode="USER5"/>)", 60, 1, 1000, 0, false},
        {R"(<ObjectData Fov="45.5" SkyBoxEnabled="True"><ClipPlane X="0.5" Y="300"/></ObjectData>)", 45.5f, 0.5f, 300,
         0, true},
        {R"(<ObjectData SkyBoxEnabled="True" SkyBoxValid="False"><ClipPlane X="5"/></ObjectData>)", 60, 5, 0, 0, false},
        {R"(<ObjectData SkyBoxValid="True"><ClipPlane/></ObjectData>)", 60, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder b;
        const auto* options = fromCsd<csb::UserCameraOptions>(studio::UserCameraReader::getInstance(), c.xml, b);
        EXPECT_FLOAT_EQ(options->fov(), c.fov) << c.xml;
        EXPECT_FLOAT_EQ(options->nearClip(), c.nearClip) << c.xml;
        EXPECT_FLOAT_EQ(options->farClip(), c.farClip) << c.xml;
        EXPECT_EQ(options->cameraFlag(), c.flag) << c.xml;
        EXPECT_EQ(options->skyBoxEnabled(), c.skyBox) << c.xml;
        ASSERT_NE(options->node3DOptions(), nullptr) << c.xml;
        // The image tables are there even when the element has no image children. Their paths are
        // empty then, so a check for null alone does not tell whether a sky was given.
        ASSERT_NE(options->backFileData(), nullptr) << c.xml;
        EXPECT_EQ(options->backFileData()->path()->str(), "") << c.xml;
    }
}

TEST_F(Layout3DReadersTest, SkyImagesTakeTheSpriteResourceRuleAndRecordTheirSheets) {
    // The attributes come in different orders, with Type before or after Path, so a result that
    // depended on their order would show up here.
    const char* xml =
        R"(<ObjectData SkyBoxEnabled="True">)"
        R"(<LeftImage Type="Normal" Path="l.png" Plist=""/><RightImage Type="Default" Path="r.png"/>)"
        R"(<UpImage Type="MarkedSubImage" Path="u.png" Plist="sky.plist"/><DownImage Path="d.png" Type="PlistSubImage" Plist="down.plist"/>)"
        R"(<ForwardImage Type="" Path="f.png" Plist="fwd.plist"/><BackImage Path="b.png"/></ObjectData>)";
    for (const bool simulator : {false, true}) {
        auto* converter = studio::CsdFlatBuffersConverter::getInstance();
        // The flag and the list belong to the shared converter. Each pass has to set the one and
        // empty the other before reading, or the second pass would also count the sheets of the
        // first.
        converter->setIsSimulator(simulator);
        converter->textureList.clear();
        flatbuffers::FlatBufferBuilder b;
        const auto* camera = fromCsd<csb::UserCameraOptions>(studio::UserCameraReader::getInstance(), xml, b);
        const csb::ResourceData* images[] = {camera->leftFileData(), camera->rightFileData(),
                                             camera->upFileData(),   camera->downFileData(),
                                             camera->forwardFileData(), camera->backFileData()};
        // Left and right name plain files and give 0. Up is a MarkedSubImage, a sheet frame
        // normally but a plain file for the simulator. Down is an ordinary sheet frame. Forward
        // has an empty Type, which still gives 1, while back has no Type at all and stays 0.
        const int types[] = {0, 0, simulator ? 0 : 1, 1, 1, 0};
        const char* paths[] = {"l.png", "r.png", "u.png", "d.png", "f.png", "b.png"};
        for (int face = 0; face < 6; ++face) {
            ASSERT_NE(images[face], nullptr);
            EXPECT_EQ(images[face]->resourceType(), types[face]) << face << " simulator " << simulator;
            EXPECT_EQ(images[face]->path()->str(), paths[face]);
        }
        // The sheet name stays in the table on both passes. For the simulator it is only the type
        // that changes, and the sheet is not recorded in the list.
        EXPECT_EQ(images[2]->plistFile()->str(), "sky.plist");
        // One entry per frame image, in order; the builder holds the strings.
        std::vector<std::string> sheets;
        // The list holds offsets, not strings, and they can be resolved only with the builder that
        // made them. The pointer is a temporary one into that builder's buffer, so the text is
        // copied out at once.
        for (auto offset : converter->textureList)
            sheets.push_back(flatbuffers::GetTemporaryPointer(b, offset)->str());
        const std::vector<std::string> expected =
            simulator ? std::vector<std::string>{"down.plist", "fwd.plist"}
                      : std::vector<std::string>{"sky.plist", "down.plist", "fwd.plist"};
        EXPECT_EQ(sheets, expected) << "simulator " << simulator;
        // Emptied before another builder is used, since the offsets of b mean nothing in b2 and
        // would also raise the count checked below.
        converter->textureList.clear();

        // The scene root reads its images by the same rule.
        flatbuffers::FlatBufferBuilder b2;
        const auto* root = fromCsd<csb::GameNode3DOptions>(studio::GameNode3DReader::getInstance(), xml, b2);
        EXPECT_EQ(root->upFileData()->resourceType(), simulator ? 0 : 1);
        EXPECT_EQ(converter->textureList.size(), expected.size());
        converter->textureList.clear();
    }
}

TEST_F(Layout3DReadersTest, CameraFromCsbTakesTheWindowAspectAndItsReadDefaults) {
    // A table with no fields: 60 degrees, planes 1 and 1000, flag 0.
    flatbuffers::FlatBufferBuilder b;
    auto* camera = dynamic_cast<tessera::Camera*>(loadOne(b, "UserCamera", layout3DTable(csb::CreateUserCameraOptions(b).Union())));
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(layout3DFov(camera), 60, 0.01);
    EXPECT_NEAR(layout3DAspect(camera), float(kWidth) / kHeight, 1e-4);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 1);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 1000);
    EXPECT_EQ(camera->getCameraFlag(), 0);

    flatbuffers::FlatBufferBuilder b2;
    auto node = layout3DNode(b2, "eye", Vec3(0, 5, 20), Vec3(-10, 0, 0), Vec3(1, 1, 1), 4);
    // 65540 is 65536 + 4. Its low 16 bits are 4, which is what the camera reports as its flag. The
    // camera mask of 4 comes from the common part of the node, not from this number.
    auto* eye = dynamic_cast<tessera::Camera*>(
        loadOne(b2, "UserCamera", layout3DTable(csb::CreateUserCameraOptions(b2, node, 45, 0.5f, 300, 65540).Union())));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->getName(), "eye");
    EXPECT_NEAR(layout3DFov(eye), 45, 0.01);
    EXPECT_FLOAT_EQ(eye->getNearPlane(), 0.5f);
    EXPECT_FLOAT_EQ(eye->getFarPlane(), 300);
    EXPECT_EQ(eye->getCameraFlag(), 4);  // the camera keeps 16 bits
    EXPECT_EQ(eye->getPosition3D(), Vec3(0, 5, 20));
    EXPECT_EQ(eye->getRotation3D(), Vec3(-10, 0, 0));
    EXPECT_EQ(eye->getCameraMask(), 4);
}

// --- lights --------------------------------------------------------------------------------

TEST_F(Layout3DReadersTest, LightCsdAttributesAndCsbDefaults) {
    struct Case {
        const char* xml;
        int type, flag;
        float intensity, range, outerAngle;
        bool enabled;
    };
    // The words DIRECTIONAL, POINT, SPOT and AMBIENT stand for types 0 to 3. Without attributes a
    // csd light is an enabled directional one with intensity 1, range 5 and a 30-degree cone.
    // Enable="yes" gives false, because only "True" counts as on. In the last case a Type on a
    // nested element must not change the type of the light itself.
    const Case cases[] = {
        {R"(<ObjectData/>)", 0, 0, 1, 5, 30, true},
        {R"(<ObjectData Type="POINT" Flag="LIGHT2" Intensity="0.5" Range="40" Enable="False"/>)", 1, 4, 0.5f, 40, 30,
         false},
        {R"(<ObjectData Type="SPOT" OuterAngle="60" Enable="True"/>)", 2, 0, 1, 5, 60, true},
        {R"(<ObjectData Type="AMBIENT" Flag="LIGHT12"/>)", 3, 4096, 1, 5, 30, true},
        {R"(<ObjectData Type="SPOT" Type2="x" Flag="LIGHT1" Enable="yes"/>)", 2, 2, 1, 5, 30, false},
        {R"(<ObjectData Type="POINT" Flag="LIGHT1"><X Type="DIRECTIONAL"/></ObjectData>)", 1, 2, 1, 5, 30, true},
    };
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder b;
        const auto* options = fromCsd<csb::Light3DOptions>(studio::Light3DReader::getInstance(), c.xml, b);
        EXPECT_EQ(options->type(), c.type) << c.xml;
        EXPECT_EQ(options->flag(), c.flag) << c.xml;
        EXPECT_FLOAT_EQ(options->intensity(), c.intensity) << c.xml;
        EXPECT_FLOAT_EQ(options->range(), c.range) << c.xml;
        EXPECT_FLOAT_EQ(options->outerAngle(), c.outerAngle) << c.xml;
        EXPECT_EQ(options->enabled(), c.enabled) << c.xml;
    }
    // The csb read defaults differ: a table without fields holds a disabled directional light
    // of intensity 0.
    flatbuffers::FlatBufferBuilder b;
    tessera::Node* holder = loadOne(b, "Light3D", layout3DTable(csb::CreateLight3DOptions(b).Union()));
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->getChildrenCount(), 1);
    // The layout's node is a holder, and the light is its single child. Type 0, the value read
    // when the field is absent, gives a directional light.
    auto* light = dynamic_cast<tessera::DirectionLight*>(holder->getChildren().at(0));
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->isEnabled());
    EXPECT_FLOAT_EQ(light->getIntensity(), 0);
    EXPECT_EQ(light->getLightFlag(), 0u);
}

TEST_F(Layout3DReadersTest, LightsOfTheFourKindsAreHeldByANodeCarryingTheTransform) {
    struct Case {
        int type;
        tessera::LightType kind;
    };
    const Case cases[] = {{0, tessera::LightType::DIRECTIONAL},
                          {1, tessera::LightType::POINT},
                          {2, tessera::LightType::SPOT},
                          {3, tessera::LightType::AMBIENT}};
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder b;
        auto node = layout3DNode(b, "lamp", Vec3(1, 2, 3), Vec3(0, 90, 0), Vec3(1, 1, 1), 2);
        auto table = csb::CreateLight3DOptions(b, node, true, c.type, 8, 0.75f, 40, 30);
        tessera::Node* holder = loadOne(b, "Light3D", layout3DTable(table.Union()));
        ASSERT_NE(holder, nullptr) << c.type;
        // The holder must not be a light itself. The transform and the name belong to the holder,
        // and the light sits at the origin below it, so code that looks for the light has to go
        // one level down.
        EXPECT_EQ(dynamic_cast<tessera::BaseLight*>(holder), nullptr) << c.type;
        EXPECT_EQ(holder->getName(), "lamp");
        EXPECT_EQ(holder->getPosition3D(), Vec3(1, 2, 3));
        EXPECT_EQ(holder->getRotation3D(), Vec3(0, 90, 0));
        ASSERT_EQ(holder->getChildrenCount(), 1) << c.type;
        auto* light = dynamic_cast<tessera::BaseLight*>(holder->getChildren().at(0));
        ASSERT_NE(light, nullptr) << c.type;
        EXPECT_EQ(light->getLightType(), c.kind);
        EXPECT_TRUE(light->isEnabled());
        EXPECT_FLOAT_EQ(light->getIntensity(), 0.75f);
        EXPECT_EQ(light->getLightFlag(), 8u);
        EXPECT_EQ(light->getColor(), tessera::Color3B::WHITE);
        EXPECT_EQ(light->getPosition3D(), Vec3(0, 0, 0));
        EXPECT_EQ(light->getCameraMask(), 2) << "the mask reaches the light";
        if (auto* point = dynamic_cast<tessera::PointLight*>(light)) {
            EXPECT_FLOAT_EQ(point->getRange(), 40);
        }
        if (auto* spot = dynamic_cast<tessera::SpotLight*>(light)) {
            // The table holds the full cone in degrees and the light holds half of it in radians:
            // 30 / 2 = 15, and 15 * 3.14159 / 180 = 0.2618.
            EXPECT_NEAR(spot->getOuterAngle(), 0.2618f, 1e-4);  // half of the 30-degree cone
            EXPECT_FLOAT_EQ(spot->getInnerAngle(), 0);
            EXPECT_FLOAT_EQ(spot->getRange(), 40);
            // The direction is the light's own and does not include the holder's turn of 90
            // degrees about y. With that turn applied the light would point along x, and z would
            // be near 0 instead of 1.
            EXPECT_NEAR(spot->getDirection().z, 1, 1e-5);
        }
        if (auto* direction = dynamic_cast<tessera::DirectionLight*>(light)) {
            EXPECT_NEAR(direction->getDirection().z, 1, 1e-5);
        }
    }
    flatbuffers::FlatBufferBuilder b;
    // Type 4 is one past the last kind. No light is made for it, but the holder still is, so the
    // layout loads with an empty node in that place.
    tessera::Node* none = loadOne(b, "Light3D", layout3DTable(csb::CreateLight3DOptions(b, 0, true, 4).Union()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getChildrenCount(), 0);
}

// --- scene root and the shared sky ---------------------------------------------------------

TEST_F(Layout3DReadersTest, SceneRootCsdAttributes) {
    flatbuffers::FlatBufferBuilder b;
    const auto* plain = fromCsd<csb::GameNode3DOptions>(studio::GameNode3DReader::getInstance(), "<ObjectData/>", b);
    EXPECT_EQ(plain->name()->str(), "");
    EXPECT_EQ(plain->skyBoxMask(), 1);  // 0 when read from a table without it
    EXPECT_FALSE(plain->skyBoxEnabled());
    EXPECT_FALSE(plain->useDefaultLight());
    ASSERT_NE(plain->leftFileData(), nullptr);
    EXPECT_EQ(plain->leftFileData()->resourceType(), 0);

    flatbuffers::FlatBufferBuilder b2;
    // The mask attribute is written with a small first letter, unlike its neighbours, and has to
    // be kept that way in csd text.
    const auto* full = fromCsd<csb::GameNode3DOptions>(
        studio::GameNode3DReader::getInstance(),
        R"(<ObjectData Name="world" UseDefaultLight="True" SkyBoxEnabled="True" skyBoxMask="6" UserData="u" FrameEvent="f">)"
        R"(<LeftImage Type="Normal" Path="scene3d/sky-blue.png"/></ObjectData>)",
        b2);
    EXPECT_EQ(full->name()->str(), "world");
    EXPECT_TRUE(full->useDefaultLight());
    EXPECT_TRUE(full->skyBoxEnabled());
    EXPECT_EQ(full->skyBoxMask(), 6);
    EXPECT_EQ(full->customProperty()->str(), "u");
    EXPECT_EQ(full->frameEvent()->str(), "f");
    EXPECT_EQ(full->leftFileData()->path()->str(), "scene3d/sky-blue.png");

    flatbuffers::FlatBufferBuilder b3;
    // The same rule as for the camera: a sky marked as not valid stays off, even when it is
    // enabled.
    EXPECT_FALSE(fromCsd<csb::GameNode3DOptions>(studio::GameNode3DReader::getInstance(),
                                                 R"(<ObjectData SkyBoxEnabled="True" SkyBoxValid="False"/>)", b3)
                     ->skyBoxEnabled());
}

TEST_F(Layout3DReadersTest, SceneRootShareItsSkyWithTheCamerasInsideAndDrawsIt) {
    flatbuffers::FlatBufferBuilder b;
    // The camera "eye" is given no sky and "own" has an orange one. The root's table has to be
    // read before those of its children, because only then is the scene brush there for "eye" to
    // take.
    const std::string path = layout(b, {"GameNode3D", layout3DSceneRoot(b, "world", "scene3d/sky-blue.png")},
                                    {{"UserCamera", layout3DCamera(b, "eye", 2)},
                                     {"UserCamera", layout3DCamera(b, "own", 4, "scene3d/sky-orange.png")}});
    tessera::Node* root = tessera::CsbLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "world");
    auto* extension = dynamic_cast<studio::ComExtensionData*>(root->getComponent(studio::ComExtensionData::ComponentName));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "scene data");
    // No transform or look is applied to a scene root.
    EXPECT_EQ(root->getAnchorPoint(), tessera::Vec2(0, 0));

    auto* eye = dynamic_cast<tessera::Camera*>(root->getChildByName("eye"));
    auto* own = dynamic_cast<tessera::Camera*>(root->getChildByName("own"));
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(studio::GameNode3DReader::getSceneBrushInstance(), nullptr);
    // The pointers are compared, not the brush types: the camera shares the brush of the scene and
    // does not get a second one that looks the same.
    EXPECT_EQ(eye->getBackgroundBrush(), studio::GameNode3DReader::getSceneBrushInstance());
    ASSERT_NE(own->getBackgroundBrush(), nullptr);
    EXPECT_EQ(own->getBackgroundBrush()->getBrushType(), tessera::CameraBackgroundBrush::BrushType::SKYBOX);
    EXPECT_NE(own->getBackgroundBrush(), eye->getBackgroundBrush());

    // Each camera clears to its own sky: only one camera at a time in the scene.
    own->retain();
    own->removeFromParent();
    auto* scene = tessera::Scene::create();
    scene->addChild(root);
    runOneFrame(scene);
    // The middle of the frame has to show the face colour of the scene's sky, within 6 per
    // channel. The orange expected for the other camera is the same colour with red and blue
    // exchanged, so the two frames cannot be confused within that tolerance.
    EXPECT_TRUE(tessera::testing::near(pixel(kWidth / 2, kHeight / 2), {0x33, 0x66, 0xcc, 255}, 6));
    eye->removeFromParent();
    root->addChild(own);
    own->release();
    // The scene is already running from runOneFrame, so one more pass of the main loop is enough
    // to draw it with the other camera.
    tessera::Director::getInstance()->mainLoop();
    EXPECT_TRUE(tessera::testing::near(pixel(kWidth / 2, kHeight / 2), {0xcc, 0x66, 0x33, 255}, 6));
}

TEST_F(Layout3DReadersTest, IncompleteSkiesFallBack) {
    // A scene root with a missing face clears the scene brush: a camera after it keeps the brush
    // it was made with.
    flatbuffers::FlatBufferBuilder b;
    // A complete sky is loaded first so that there is a brush to lose. Without this step, the null
    // expected after the broken root would prove nothing.
    ASSERT_NE(tessera::CsbLoader::createNode(layout(
                  b, {"GameNode3D", layout3DSceneRoot(b, "full", "scene3d/sky-blue.png")}, {})),
              nullptr);
    ASSERT_NE(studio::GameNode3DReader::getSceneBrushInstance(), nullptr);
    flatbuffers::FlatBufferBuilder b2;
    tessera::Node* root = tessera::CsbLoader::createNode(layout(
        b2, {"GameNode3D", layout3DSceneRoot(b2, "broken", "scene3d/missing.png")}, {{"UserCamera", layout3DCamera(b2, "eye", 2)}}));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(studio::GameNode3DReader::getSceneBrushInstance(), nullptr);
    auto* eye = dynamic_cast<tessera::Camera*>(root->getChildByName("eye"));
    ASSERT_NE(eye, nullptr);
    // A camera made directly serves as the yardstick. Comparing the types with it avoids writing
    // down here which brush a new camera starts with.
    auto* made = tessera::Camera::createPerspective(60, 1, 1, 10);
    ASSERT_NE(eye->getBackgroundBrush(), nullptr);
    EXPECT_EQ(eye->getBackgroundBrush()->getBrushType(), made->getBackgroundBrush()->getBrushType());

    // A camera whose own sky lacks a face takes the scene's.
    flatbuffers::FlatBufferBuilder b3;
    // The camera's sky is enabled and names six faces, but their file does not exist. It then
    // behaves like a camera without a sky and takes the brush just set by its scene root.
    tessera::Node* withSky = tessera::CsbLoader::createNode(
        layout(b3, {"GameNode3D", layout3DSceneRoot(b3, "w", "scene3d/sky-blue.png")},
               {{"UserCamera", layout3DCamera(b3, "half", 2, "scene3d/missing.png")}}));
    ASSERT_NE(withSky, nullptr);
    auto* half = dynamic_cast<tessera::Camera*>(withSky->getChildByName("half"));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getBackgroundBrush(), studio::GameNode3DReader::getSceneBrushInstance());

    // A disabled sky on the scene root leaves no scene brush either.
    flatbuffers::FlatBufferBuilder b4;
    // All faces exist this time, so the missing brush can come only from the switch. The brush of
    // the root loaded before it has to be gone as well.
    ASSERT_NE(tessera::CsbLoader::createNode(layout(
                  b4, {"GameNode3D", layout3DSceneRoot(b4, "off", "scene3d/sky-blue.png", false)}, {})),
              nullptr);
    EXPECT_EQ(studio::GameNode3DReader::getSceneBrushInstance(), nullptr);
}

TEST_F(Layout3DReadersTest, SceneBrushOutlivesTheFrameOfItsSceneRoot) {
    // A scene root with a sky and no camera, frames run (the brush's autorelease has passed),
    // then a camera layout read on its own: it gets the scene brush, alive, and draws it.
    flatbuffers::FlatBufferBuilder b;
    tessera::Node* root = tessera::CsbLoader::createNode(
        layout(b, {"GameNode3D", layout3DSceneRoot(b, "world", "scene3d/sky-blue.png")}, {}));
    ASSERT_NE(root, nullptr);
    // The loaded root is not added to this scene, and there is no camera that could hold the
    // brush. A brush that outlasts these frames is therefore held by the reader itself.
    auto* scene = tessera::Scene::create();
    runOneFrame(scene);
    tessera::Director::getInstance()->mainLoop();
    tessera::Director::getInstance()->mainLoop();

    flatbuffers::FlatBufferBuilder b2;
    // The root of this second layout is a plain node on purpose. Another GameNode3D would set or
    // clear the scene brush and hide what the test is after.
    tessera::Node* cameras = tessera::CsbLoader::createNode(
        layout(b2, {"Node", layout3DTable(csb::CreateWidgetOptions(b2).Union())}, {{"UserCamera", layout3DCamera(b2, "eye", 2)}}));
    ASSERT_NE(cameras, nullptr);
    auto* eye = dynamic_cast<tessera::Camera*>(cameras->getChildByName("eye"));
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(eye->getBackgroundBrush(), nullptr);
    EXPECT_EQ(eye->getBackgroundBrush()->getBrushType(), tessera::CameraBackgroundBrush::BrushType::SKYBOX);
    scene->addChild(cameras);
    tessera::Director::getInstance()->mainLoop();
    EXPECT_TRUE(tessera::testing::near(pixel(kWidth / 2, kHeight / 2), {0x33, 0x66, 0xcc, 255}, 6));

    // The loader's end releases the reader's reference; the camera keeps its own.
    tessera::CsbLoader::destroyInstance();
    EXPECT_EQ(studio::GameNode3DReader::getSceneBrushInstance(), nullptr);
    // Another frame after the release makes the camera draw with its brush once more. If the
    // camera had no reference of its own, the brush would be gone by now.
    tessera::Director::getInstance()->mainLoop();
    EXPECT_TRUE(tessera::testing::near(pixel(kWidth / 2, kHeight / 2), {0x33, 0x66, 0xcc, 255}, 6));
}

// --- the same scene by both roads -----------------------------------------------------------

// Builds the node of one csd element through the reader its ctype names, as the converter hands
// elements to readers, and the csb loader then reads the table.
tessera::Node* layout3DFromCsdElement(const tinyxml2::XMLElement* element, std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>>& keep)
{
    // The class comes from the part of ctype before "ObjectData": UserCameraObjectData gives
    // UserCamera, and the factory is asked for UserCameraReader. An element without a ctype counts
    // as a plain node and goes to NodeReader.
    std::string ctype = element->Attribute("ctype") != nullptr ? element->Attribute("ctype") : "NodeObjectData";
    const std::string classname = ctype.substr(0, ctype.find("ObjectData"));
    auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(
        tessera::ObjectFactory::getInstance()->createObject(classname + "Reader"));
    // A class without a reader gives null instead of failing here. The caller notices when it
    // compares the nodes.
    if (reader == nullptr) return nullptr;
    // The caller owns the builders, so each table stays in memory for as long as the nodes made
    // from it are being compared. They are held by pointer, so a builder stays where it is when
    // the vector grows.
    keep.push_back(std::make_unique<flatbuffers::FlatBufferBuilder>());
    flatbuffers::FlatBufferBuilder& b = *keep.back();
    b.Finish(reader->createOptionsWithFlatBuffers(element, &b));
    return reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer()));
}

// Compares one node with its twin, plus the light under a holder; it does not go down into other
// children, so the caller has to walk those. The csb node is the expected side, and its name marks
// each message. A failing ASSERT ends only this function, and the calling test goes on to its next
// node.
void layout3DExpectSame(tessera::Node* csd, tessera::Node* csb)
{
    ASSERT_NE(csd, nullptr);
    ASSERT_NE(csb, nullptr);
    const std::string name = csb->getName();
    // typeid on the dereferenced pointers compares the classes the nodes really have, not the
    // declared type Node.
    EXPECT_EQ(typeid(*csd), typeid(*csb)) << name;
    EXPECT_EQ(csd->getName(), name);
    EXPECT_EQ(csd->getPosition3D(), csb->getPosition3D()) << name;
    EXPECT_EQ(csd->getRotation3D(), csb->getRotation3D()) << name;
    EXPECT_EQ(Vec3(csd->getScaleX(), csd->getScaleY(), csd->getScaleZ()),
              Vec3(csb->getScaleX(), csb->getScaleY(), csb->getScaleZ()))
        << name;
    EXPECT_EQ(csd->getCameraMask(), csb->getCameraMask()) << name;
    EXPECT_EQ(csd->isVisible(), csb->isVisible()) << name;
    EXPECT_EQ(csd->getOpacity(), csb->getOpacity()) << name;
    EXPECT_EQ(csd->getColor(), csb->getColor()) << name;
    EXPECT_EQ(csd->getTag(), csb->getTag()) << name;
    EXPECT_EQ(csd->getAnchorPoint(), csb->getAnchorPoint()) << name;
    auto* csdData = dynamic_cast<studio::ComExtensionData*>(csd->getComponent(studio::ComExtensionData::ComponentName));
    auto* csbData = dynamic_cast<studio::ComExtensionData*>(csb->getComponent(studio::ComExtensionData::ComponentName));
    // Either both nodes have the extension component or neither does. The fatal form is needed
    // because the lines below read from both once one is known to exist.
    ASSERT_EQ(csdData == nullptr, csbData == nullptr) << name;
    if (csdData != nullptr) {
        EXPECT_EQ(csdData->getCustomProperty(), csbData->getCustomProperty()) << name;
        EXPECT_EQ(csdData->getActionTag(), csbData->getActionTag()) << name;
    }
    if (auto* camera = dynamic_cast<tessera::Camera*>(csb)) {
        auto* other = static_cast<tessera::Camera*>(csd);
        EXPECT_EQ(other->getCameraFlag(), camera->getCameraFlag()) << name;
        EXPECT_FLOAT_EQ(other->getNearPlane(), camera->getNearPlane()) << name;
        EXPECT_FLOAT_EQ(other->getFarPlane(), camera->getFarPlane()) << name;
        EXPECT_NEAR(layout3DFov(other), layout3DFov(camera), 1e-3) << name;
        ASSERT_NE(camera->getBackgroundBrush(), nullptr) << name;
        ASSERT_NE(other->getBackgroundBrush(), nullptr) << name;
        EXPECT_EQ(other->getBackgroundBrush()->getBrushType(), camera->getBackgroundBrush()->getBrushType()) << name;
    }
    if (auto* sprite = dynamic_cast<tessera::Sprite3D*>(csb)) {
        auto* other = static_cast<tessera::Sprite3D*>(csd);
        EXPECT_EQ(other->getMeshCount(), sprite->getMeshCount()) << name;
        EXPECT_EQ(other->getLightMask(), sprite->getLightMask()) << name;
        tessera::ActionManager* actions = tessera::Director::getInstance()->getActionManager();
        // This shows whether the animation was started on both roads, as an endless action stays
        // in the count until it is stopped.
        EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(other), actions->getNumberOfRunningActionsInTarget(sprite))
            << name;
        for (ssize_t i = 0; i < sprite->getMeshCount(); ++i)
            EXPECT_EQ(other->getMeshes().at(i)->getMaterial()->getStateBlock()->isCullFaceEnabled(),
                      sprite->getMeshes().at(i)->getMaterial()->getStateBlock()->isCullFaceEnabled())
                << name;
    }
    if (auto* system = dynamic_cast<tessera::PUParticleSystem3D*>(csb)) {
        auto* other = static_cast<tessera::PUParticleSystem3D*>(csd);
        EXPECT_EQ(other->getState(), system->getState()) << name;
        EXPECT_EQ(other->getChildrenCount(), system->getChildrenCount()) << name;
        // The children of a particle system are the techniques of its script, not nodes of the
        // layout. Without this return, a system with a single technique would fail below for not
        // holding a light.
        return;
    }
    ASSERT_EQ(csd->getChildrenCount(), csb->getChildrenCount()) << name;
    // A single child is taken to be the light under its holder. A node passed in with exactly one
    // child of another kind would therefore fail, so scenes used with this function need roots
    // with no child or with more than one.
    if (csb->getChildrenCount() == 1) {
        auto* light = dynamic_cast<tessera::BaseLight*>(csb->getChildren().at(0));
        auto* other = dynamic_cast<tessera::BaseLight*>(csd->getChildren().at(0));
        ASSERT_NE(light, nullptr) << name;
        ASSERT_NE(other, nullptr) << name;
        EXPECT_EQ(other->getLightType(), light->getLightType()) << name;
        EXPECT_EQ(other->isEnabled(), light->isEnabled()) << name;
        EXPECT_FLOAT_EQ(other->getIntensity(), light->getIntensity()) << name;
        EXPECT_EQ(other->getLightFlag(), light->getLightFlag()) << name;
        if (auto* point = dynamic_cast<tessera::PointLight*>(light)) {
            EXPECT_FLOAT_EQ(static_cast<tessera::PointLight*>(other)->getRange(), point->getRange()) << name;
        }
        if (auto* spot = dynamic_cast<tessera::SpotLight*>(light)) {
            EXPECT_FLOAT_EQ(static_cast<tessera::SpotLight*>(other)->getRange(), spot->getRange()) << name;
            EXPECT_FLOAT_EQ(static_cast<tessera::SpotLight*>(other)->getOuterAngle(), spot->getOuterAngle()) << name;
        }
    }
}

TEST_F(Layout3DReadersTest, HandWrittenCsdSceneAndItsCsbTwinGiveTheSameNodes) {
    // The csd road, element by element in the converter's order (the scene root before its
    // children), then the csb twin through the loader.
    tinyxml2::XMLDocument csd;
    ASSERT_EQ(csd.LoadFile((std::string(TESSERA_TEST_FIXTURES) + "/scene3d/scene.csd").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* objectData =
        csd.RootElement()->FirstChildElement("Content")->FirstChildElement("Content")->FirstChildElement("ObjectData");
    ASSERT_NE(objectData, nullptr);
    std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>> builders;
    // The root has to be built first, because reading it sets the scene brush that the cameras
    // among its children take.
    tessera::Node* csdRoot = layout3DFromCsdElement(objectData, builders);
    ASSERT_NE(csdRoot, nullptr);
    // The children are kept in a list of their own, null entries included. Each index then still
    // matches the child at the same place in the csb tree, and the size check below counts
    // elements that gave no node.
    std::vector<tessera::Node*> csdChildren;
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("Children")->FirstChildElement();
         child != nullptr; child = child->NextSiblingElement())
        csdChildren.push_back(layout3DFromCsdElement(child, builders));
    for (tessera::Node* child : csdChildren)
        if (child != nullptr) csdRoot->addChild(child);

    // Loading the twin reads a scene root again and so sets the scene brush anew. The csd cameras
    // were made before that, which is why the comparison looks at the type of the brush and not at
    // the pointer.
    tessera::Node* csbRoot = tessera::CsbLoader::createNode("scene3d/scene.csb");
    ASSERT_NE(csbRoot, nullptr);
    layout3DExpectSame(csdRoot, csbRoot);
    ASSERT_EQ(csdChildren.size(), static_cast<size_t>(csbRoot->getChildrenCount()));
    for (size_t i = 0; i < csdChildren.size(); ++i) layout3DExpectSame(csdChildren[i], csbRoot->getChildren().at(i));
}

TEST_F(Layout3DReadersTest, CsdSceneThroughTheConverterGivesTheCsbTwinsTree) {
    // One call takes the whole csd file here, children included, where the test before it hands
    // the elements to the readers one by one. A difference that shows up only here points to the
    // steps around the readers.
    tessera::Node* csd = tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator("scene3d/scene.csd");
    ASSERT_NE(csd, nullptr);
    tessera::Node* csb = tessera::CsbLoader::createNode("scene3d/scene.csb");
    ASSERT_NE(csb, nullptr);
    layout3DExpectSame(csd, csb);
    // The counts must agree before the loop, since it uses the indexes of one tree on the other.
    ASSERT_EQ(csd->getChildrenCount(), csb->getChildrenCount());
    for (ssize_t i = 0; i < csb->getChildrenCount(); ++i)
        layout3DExpectSame(csd->getChildren().at(i), csb->getChildren().at(i));
}

// --- verification --------------------------------------------------------------------------

TEST_F(Layout3DReadersTest, EachThreeDTableIsVerifiedAsItsOwnType) {
    // Another table under each class name, with a number where that class's reader expects
    // the offset of a table or string: read unchecked, it would point far outside the buffer.
    using Make = flatbuffers::Offset<flatbuffers::Table> (*)(flatbuffers::FlatBufferBuilder&);
    // Each table is made only once its case runs, because it needs that case's builder; lambdas
    // without captures convert to the plain function pointer. The planted numbers are large when
    // read as offsets: the bits of 123.0f are 0x42f60000, more than a billion bytes ahead, while
    // 0x7ffff0 is about 8 million and 0x7ffffff0 about 2 billion. The layouts here are tiny, so
    // each lands far past the end.
    const std::pair<const char*, Make> cases[] = {
        // field 1, the file, is the camera's fov
        {"Sprite3D", [](flatbuffers::FlatBufferBuilder& b) { return layout3DTable(csb::CreateUserCameraOptions(b, 0, 123.0f).Union()); }},
        {"Particle3D", [](flatbuffers::FlatBufferBuilder& b) { return layout3DTable(csb::CreateUserCameraOptions(b, 0, 123.0f).Union()); }},
        // field 6, the left sky image, is the light's outer angle
        {"UserCamera", [](flatbuffers::FlatBufferBuilder& b) { return layout3DTable(csb::CreateLight3DOptions(b, 0, true, 0, 0, 0, 0, 12345.0f).Union()); }},
        // field 3, the left sky image, is the light's flag
        {"GameNode3D", [](flatbuffers::FlatBufferBuilder& b) { return layout3DTable(csb::CreateLight3DOptions(b, 0, true, 0, 0x7ffff0).Union()); }},
        // field 0, the common part, is an easing type
        {"Light3D", [](flatbuffers::FlatBufferBuilder& b) { return layout3DTable(csb::CreateEasingData(b, 0x7ffffff0).Union()); }},
        {"Node3D", [](flatbuffers::FlatBufferBuilder& b) { return layout3DTable(csb::CreateEasingData(b, 0x7ffffff0).Union()); }},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder b;
        const std::string path =
            layout(b, {"Node", layout3DTable(csb::CreateWidgetOptions(b).Union())}, {{c.first, c.second(b)}});
        // One bad child table makes the whole load give null; the child is not just dropped. This
        // differs from a missing model or an unknown light type, where the layout still loads.
        EXPECT_EQ(tessera::CsbLoader::createNode(path), nullptr) << c.first;
    }
}

} // namespace
