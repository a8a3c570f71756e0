// Node JSON files: the loader table, the common keys, the sprite, particle, map, widget, nested
// file and component loaders, the position fix for older editors, the kept directory and
// version, the cached timeline, and documents that must give no node (or stop) without harm.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"

namespace {

::testing::AssertionResult csbJsonTestSizeIs(const tessera::Size& size, float width, float height)
{
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print the actual
    // and the expected size side by side.
    if (size.equals(tessera::Size(width, height))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << size.width << " x " << size.height << ", expected " << width << " x " << height;
}

// The log sink is a plain function with no context argument, so it reaches the running test's
// lines through this pointer. It is set only between SetUp and TearDown and owns nothing.
std::vector<std::string>* csbJsonTestLogLines = nullptr;
void csbJsonTestLogSink(const char* text)
{
    // A message arriving while no fixture holds the pointer is dropped instead of written through
    // null.
    if (csbJsonTestLogLines != nullptr) csbJsonTestLogLines->push_back(text);
}

// A custom widget class as a script registers one: a page view underneath, counted while alive.
int csbJsonTestLivePages = 0;
class CsbJsonTestPages : public tessera::ui::PageView {
public:
    static tessera::Ref* createInstance()
    {
        // The new object goes straight to the autorelease pool, so the caller gets a pointer it
        // doesn't own. Unless something retains it, it dies when the pool is cleared, which is
        // what the live count is used to observe.
        auto* pages = new CsbJsonTestPages();
        pages->init();
        pages->autorelease();
        return pages;
    }
    // The count covers each instance however it came about, so objects created merely to look at a
    // class are counted along with the one that ends up in the tree.
    CsbJsonTestPages() { ++csbJsonTestLivePages; }
    ~CsbJsonTestPages() override { --csbJsonTestLivePages; }
};
// Registration happens during static initialisation, before a test body runs. The string has to
// match the "classname" in the widget options exactly, since that text is the only link between
// the JSON and this class.
const tessera::ObjectFactory::TypeEntry csbJsonTestPagesEntry("CsbJsonTestPages", &CsbJsonTestPages::createInstance);

// The handler the custom class registers: keeps the custom properties it is handed.
class CsbJsonTestCustomHandler : public tessera::Ref {
public:
    // The parameter list has to fit studio::SEL_ParseEvent, because the method is registered
    // through a cast to that type. A missing "colour", or custom data that is no object, leaves
    // the colour empty; a present one must be a string, as rapidjson's GetString requires.
    void parse(const std::string& className, tessera::Ref* widget, const rapidjson::Value& custom)
    {
        calls.push_back(className);
        widgets.push_back(widget);
        colour = custom.IsObject() && custom.HasMember("colour") ? custom["colour"].GetString() : "";
    }
    // This list and the widget list grow together, so the same index in both describes one call.
    // The widget pointers are not retained and serve only for comparing addresses while the tree
    // is alive.
    std::vector<std::string> calls;
    std::vector<tessera::Ref*> widgets;
    std::string colour;
};

// The loader, the UI reader, the frame cache and the file utilities are process-wide, so whatever
// one test leaves in them would be seen by the next. The fixture therefore gives each test its own
// directory and log, and clears those shared objects at the end.
class CsbLoaderJsonTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        // The pointer is set before the sink is installed, so the first message already has a list
        // to go to.
        csbJsonTestLogLines = &logLines;
        tessera::setLogSink(csbJsonTestLogSink);
        // The fixture image beside every written file.
        tessera::testing::writeAll(dir.path() + "/red.png",
                                   tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/json/red.png"));
    }
    void TearDown() override
    {
        // The sink is removed first and the pointer cleared after it, the reverse of SetUp,
        // because the list belongs to a fixture that is about to be destroyed.
        tessera::setLogSink(nullptr);
        csbJsonTestLogLines = nullptr;
        // Dropping both instances also drops the kept directory, the editor version and the
        // switched-off path recording that some tests leave behind. The UI reader was also given
        // the address of a handler that is a local of one test, and that local is gone by now.
        tessera::CsbLoader::destroyInstance();
        studio::GUIReader::destroyInstance();
        // Frames are found by name alone, so a "ui-dot.png" left from one test would let another
        // pass without loading its sheet.
        tessera::SpriteFrameCache::getInstance()->removeSpriteFrames();
        tessera::FileUtils::getInstance()->purgeCachedEntries();
        SceneFrame::TearDown();
    }

    // An existing file of the same name is replaced, which the timeline test relies on. The full
    // path is returned so that it can go directly to the loader or be spliced into another
    // document.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir.path() + "/" + name;
        tessera::testing::writeAll(path, text);
        return path;
    }
    // One element as the whole tree of a document.
    static std::string document(const std::string& tree, const std::string& version = "3.x")
    {
        // Both arguments are pasted in unescaped, so the tree must be valid JSON unless a failure
        // is wanted. A tree of {} gives {"tesseraVersion":"3.x","nodeTree":{}}. The default
        // version matters: with "3.x" children of widgets stay where the file puts them, while
        // "2.x" shifts them.
        return R"({"tesseraVersion":")" + version + R"(","nodeTree":)" + tree + "}";
    }
    bool logged(const std::string& part) const
    {
        // A substring is enough, so callers can look for the telling words without repeating the
        // whole message. The search covers everything logged since SetUp.
        for (const auto& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    static tessera::CsbLoader* loader() { return tessera::CsbLoader::getInstance(); }
    static int actionTagOf(tessera::Node* node)
    {
        // The loader keeps the action tag in a data object attached as the node's user object. The
        // -1 stands for a node without such data, which keeps it apart from a stored tag of 0.
        auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(node->getUserObject());
        return data != nullptr ? data->getActionTag() : -1;
    }

    tessera::testing::TempDir dir{"csb-json"};
    std::vector<std::string> logLines;
};

TEST_F(CsbLoaderJsonTest, LoaderTableHoldsTheTypeNames)
{
    // Older and newer names for the same kind of widget are both in the table: "Panel" next to
    // "Layout", "LabelAtlas" next to "TextAtlas", "Label" next to "Text".
    const char* widgets[] = {"LabelAtlas", "LabelBMFont", "Panel",  "Button",    "CheckBox",   "ImageView",
                             "TextAtlas",  "TextBMFont",  "Text",   "LoadingBar", "TextField", "Slider",
                             "Layout",     "ScrollView",  "ListView", "PageView", "Widget",    "Label"};
    for (const char* name : widgets) EXPECT_TRUE(tessera::CsbLoader::isWidgetClassName(name)) << name;
    // "label" checks that case matters. "Node", "Sprite", "SubGraph" and "Particle" are valid
    // element types, but they have loaders of their own and don't go through the widget path.
    for (const char* name : {"Node", "Sprite", "SubGraph", "label", "Particle", ""})
        EXPECT_FALSE(tessera::CsbLoader::isWidgetClassName(name)) << name;

    // Each plain type builds its node; names are compared exactly; a second init adds nothing.
    loader()->init();
    EXPECT_NE(loader()->loadNodeWithContent(document(R"({"classname":"Node"})")), nullptr);
    EXPECT_NE(dynamic_cast<tessera::Sprite*>(loader()->loadNodeWithContent(document(R"({"classname":"Sprite"})"))),
              nullptr);
    EXPECT_EQ(loader()->loadNodeWithContent(document(R"({"classname":"node"})")), nullptr);
    // "ComAudio" is a component type. It is understood inside the "components" list of a node's
    // options, not as an element of the tree.
    EXPECT_EQ(loader()->loadNodeWithContent(document(R"({"classname":"ComAudio"})")), nullptr);
}

TEST_F(CsbLoaderJsonTest, CommonKeysFollowTheirDefaults)
{
    // Several keys are left out or given awkward values on purpose: scaleY and anchorPointY are
    // missing, rotation comes together with rotationSkewX, and opacity is one above the byte
    // range.
    tessera::Node* shown = loader()->loadNodeWithContent(document(R"({"classname":"Node","options":{
        "visible":true,"x":4,"y":-2,"scaleX":2,"rotation":30,"rotationSkewX":5,"skewY":7,"anchorPointX":0,
        "width":10,"height":6,"ZOrder":3,"opacity":256,"colorR":255,"colorG":255,"colorB":255,"tag":12,
        "actionTag":44}})"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getPosition(), tessera::Vec2(4, -2));
    EXPECT_FLOAT_EQ(shown->getScaleX(), 2);
    EXPECT_FLOAT_EQ(shown->getScaleY(), 1);
    // The options hold both a rotation of 30 and a rotationSkewX of 5; the more specific key has
    // the last word on the X axis.
    EXPECT_FLOAT_EQ(shown->getRotationSkewX(), 5);
    EXPECT_FLOAT_EQ(shown->getSkewY(), 7);
    EXPECT_EQ(shown->getAnchorPoint(), tessera::Vec2(0, 0.5f)) << "one component off 0.5 sets both";
    EXPECT_TRUE(csbJsonTestSizeIs(shown->getContentSize(), 10, 6));
    EXPECT_EQ(shown->getLocalZOrder(), 3);
    // 256 is 1 * 256 + 0, so the low byte is 0 and the node ends up fully transparent instead of
    // clamped to 255.
    EXPECT_EQ(shown->getOpacity(), 0) << "opacity keeps its low byte";
    EXPECT_EQ(shown->getColor(), tessera::Color3B::WHITE);
    EXPECT_EQ(shown->getTag(), 12);
    EXPECT_EQ(actionTagOf(shown), 44);

    // Without "visible" a node is hidden; an untouched node keeps the engine's defaults.
    tessera::Node* bare = loader()->loadNodeWithContent(document(R"({"classname":"Node","options":{"colorG":4354}})"));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->isVisible());
    EXPECT_EQ(bare->getAnchorPoint(), tessera::Node::create()->getAnchorPoint());
    // 4354 is 17 * 256 + 2, which leaves 2 for green. Red and blue are missing from the options
    // and count as 255.
    EXPECT_EQ(bare->getColor(), tessera::Color3B(255, 2, 255)) << "colour components keep their low byte";
    EXPECT_EQ(bare->getOpacity(), 255);
    // The helper returns -1 for a node without timeline data, so 0 here proves that the data
    // object is attached even though the options hold no "actionTag".
    EXPECT_EQ(actionTagOf(bare), 0) << "every node carries its action tag, 0 included";
}

TEST_F(CsbLoaderJsonTest, SpritesTakeAFrameAFileOrNothing)
{
    const std::string fixtures = std::string(TESSERA_TEST_FIXTURES) + "/";
    // The sheet and its image are read from the kept directory.
    loader()->setJsonPath(fixtures);
    // The sheet has to be loaded before the tree is built, because the first sprite names a frame
    // inside it and not a file. The other three cover a real file, a missing file and no file name
    // at all.
    tessera::Node* root = loader()->loadNodeWithContent(R"({"textures":["ui/ui-sheet.plist"],
        "texturesPng":["ui/ui-skin.png"],"nodeTree":{"classname":"Node","children":[
          {"classname":"Sprite","options":{"name":"frame","fileName":"ui-dot.png","flipX":true,"visible":true}},
          {"classname":"Sprite","options":{"fileName":"json/red.png","flipY":true,"tag":2}},
          {"classname":"Sprite","options":{"fileName":"json/absent.png","tag":3}},
          {"classname":"Sprite","options":{"tag":4,"flipX":1}}]}})");
    ASSERT_NE(root, nullptr);
    // All four elements give a node: a sprite whose image can't be found is still kept in the
    // tree, only empty.
    ASSERT_EQ(root->getChildrenCount(), 4);
    auto* frame = dynamic_cast<tessera::Sprite*>(root->getChildren().at(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(csbJsonTestSizeIs(frame->getContentSize(), 2, 2)) << "the sheet's frame";
    EXPECT_TRUE(frame->isFlippedX());
    EXPECT_FALSE(frame->isFlippedY());
    auto* file = dynamic_cast<tessera::Sprite*>(root->getChildByTag(2));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(csbJsonTestSizeIs(file->getContentSize(), 8, 8)) << "a local image under the kept directory";
    EXPECT_TRUE(file->isFlippedY());
    // Tag 3 names a file that doesn't exist and tag 4 names none. Tag 4 also carries "flipX":1, a
    // number, which must not count as true.
    for (int tag : {3, 4}) {
        auto* empty = dynamic_cast<tessera::Sprite*>(root->getChildByTag(tag));
        ASSERT_NE(empty, nullptr) << tag;
        EXPECT_TRUE(csbJsonTestSizeIs(empty->getContentSize(), 0, 0)) << tag;
        EXPECT_FALSE(empty->isFlippedX()) << "only the literal true flips";
    }
}

TEST_F(CsbLoaderJsonTest, SheetListsOfUnequalLengthLoadWhatTheyName)
{
    // A "texturesPng" shorter than "textures" (and elements that are no names) are no fault: the
    // sheet without its image entry names its own image.
    loader()->setJsonPath(std::string(TESSERA_TEST_FIXTURES) + "/ui/");
    // The two lists are matched by index. Entry 0 pairs the number 7 with null and is skipped;
    // entry 1 is a sheet for which the one-element "texturesPng" has no partner.
    tessera::Node* root = loader()->loadNodeWithContent(R"({"textures":[7,"ui-sheet.plist"],"texturesPng":[null],
        "nodeTree":{"classname":"Sprite","options":{"fileName":"ui-dot.png"}}})");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName("ui-dot.png"), nullptr);
    EXPECT_TRUE(csbJsonTestSizeIs(root->getContentSize(), 2, 2));
}

TEST_F(CsbLoaderJsonTest, ParticlesAndMapsAndTheirMissingFiles)
{
    const std::string fixtures = std::string(TESSERA_TEST_FIXTURES) + "/json/";
    // The fixture directory is spliced into the file names, so these elements don't depend on the
    // loader's kept directory. Of the five elements, two lack what they need to become a node.
    tessera::Node* root = loader()->loadNodeWithContent(document(R"({"classname":"Node","children":[
        {"classname":"Particle","options":{"plistFile":")" + fixtures + R"(sparks.plist","particleNum":12,"tag":1,"x":5}},
        {"classname":"Particle","options":{"tag":2}},
        {"classname":"Particle","options":{"plistFile":"absent.plist","tag":3}},
        {"classname":"TMXTiledMap","options":{"tmxFile":")" + fixtures + R"(map.tmx","tmxString":"<map/>","tag":4,"x":9}},
        {"classname":"TMXTiledMap","options":{"tmxString":")" +
                                                           std::string("<map/>") + R"(","resourcePath":""}}]})"));
    ASSERT_NE(root, nullptr);
    auto* particles = dynamic_cast<tessera::ParticleSystemQuad*>(root->getChildByTag(1));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getTotalParticles(), 12);
    EXPECT_EQ(particles->getPosition(), tessera::Vec2(5, 0));
    EXPECT_EQ(root->getChildByTag(2), nullptr) << "no particle file, no node";
    // An unreadable file gives what the particle system makes of an empty description.
    auto* empty = dynamic_cast<tessera::ParticleSystemQuad*>(root->getChildByTag(3));
    // A "plistFile" that can't be read still gives a node, unlike the element above that has no
    // such key. Code that walks the children has to expect an empty particle system here.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTotalParticles(), 0);

    // The map file wins over the text; the common keys are not applied to maps.
    tessera::TMXTiledMap* map = nullptr;
    // The map must be found by its type: its element asks for tag 4 and x 9, but neither is
    // applied, so a lookup by tag would miss it.
    for (auto* child : root->getChildren())
        if (auto* found = dynamic_cast<tessera::TMXTiledMap*>(child)) map = found;
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(csbJsonTestSizeIs(map->getMapSize(), 2, 1));
    EXPECT_EQ(map->getTag(), tessera::Node::create()->getTag());
    EXPECT_EQ(map->getPosition(), tessera::Vec2(0, 0));
    // The survivors are the particle systems tagged 1 and 3 and the map read from its file.
    EXPECT_EQ(root->getChildrenCount(), 3) << "a map text without a resource path gives no map";
}

TEST_F(CsbLoaderJsonTest, WidgetsAreReadThroughTheNewerUiReaders)
{
    // Widget elements carry a class name twice, once on the element and once inside the options,
    // and the second is needed too. The "no-classname" button has only the first.
    tessera::Node* root = loader()->loadNodeWithContent(document(R"({"classname":"Panel","options":{
        "classname":"Panel","name":"panel","width":30,"height":20,"rotationSkewX":4,"skewY":2,"actionTag":9},
      "children":[
        {"classname":"Label","options":{"classname":"Label","name":"label","text":"Hi","x":3,"y":4}},
        {"classname":"Button","options":{"name":"no-classname"}},
        {"classname":"Widget","options":{"classname":"Widget","name":"plain","tag":6}}]})"));
    auto* panel = dynamic_cast<tessera::ui::Layout*>(root);
    ASSERT_NE(panel, nullptr) << "\"Panel\" builds a layout";
    EXPECT_EQ(panel->getName(), "panel");
    EXPECT_TRUE(csbJsonTestSizeIs(panel->getContentSize(), 30, 20));
    EXPECT_FLOAT_EQ(panel->getRotationSkewX(), 4);
    EXPECT_FLOAT_EQ(panel->getSkewY(), 2);
    // Widgets get their action tag in the same user object as plain nodes, so one helper reads
    // both.
    EXPECT_EQ(actionTagOf(panel), 9);
    auto* label = dynamic_cast<tessera::ui::Text*>(panel->getChildByName("label"));
    ASSERT_NE(label, nullptr) << "\"Label\" builds a text through the text reader";
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getPosition(), tessera::Vec2(3, 4));
    EXPECT_EQ(panel->getChildByName("no-classname"), nullptr) << "widget options without a class give nothing";
    // "Widget" is a widget type name, but no class is registered under it.
    EXPECT_EQ(panel->getChildByName("plain"), nullptr);
    EXPECT_EQ(panel->getChildrenCount(), 1);
}

TEST_F(CsbLoaderJsonTest, ControlWidgetsGetTheirOwnReadersOptions)
{
    // Images resolve against the UI loader's directory, which loading the file sets.
    const std::string path = write("controls.json", document(R"({"classname":"Node","children":[
      {"classname":"CheckBox","options":{"classname":"CheckBox","name":"check",
        "backGroundBoxData":{"path":"red.png","plistFile":"","resourceType":0}}},
      {"classname":"Slider","options":{"classname":"Slider","name":"slider","percent":30}},
      {"classname":"LoadingBar","options":{"classname":"LoadingBar","name":"bar","percent":50,
        "textureData":{"path":"red.png","plistFile":"","resourceType":0}}},
      {"classname":"TextField","options":{"classname":"TextField","name":"field","placeHolder":"Name"}},
      {"classname":"LabelAtlas","options":{"classname":"LabelAtlas","name":"digits","stringValue":"42",
        "startCharMap":"0","itemWidth":12,"itemHeight":15,
        "charMapFileData":{"path":"red.png","plistFile":"","resourceType":0}}}]})"));
    tessera::Node* root = loader()->createNodeFromJson(path);
    ASSERT_NE(root, nullptr);
    auto* check = dynamic_cast<tessera::ui::CheckBox*>(root->getChildByName("check"));
    ASSERT_NE(check, nullptr);
    // 8 x 8 is the size of red.png, so the check shows that the image was really found and not
    // merely that the widget exists.
    EXPECT_TRUE(csbJsonTestSizeIs(check->getVirtualRendererSize(), 8, 8)) << "the box image beside the file";
    auto* slider = dynamic_cast<tessera::ui::Slider*>(root->getChildByName("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 30);
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(root->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 50);
    EXPECT_TRUE(csbJsonTestSizeIs(bar->getVirtualRendererSize(), 8, 8));
    auto* field = dynamic_cast<tessera::ui::TextField*>(root->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "Name");
    auto* digits = dynamic_cast<tessera::ui::TextAtlas*>(root->getChildByName("digits"));
    ASSERT_NE(digits, nullptr) << "\"LabelAtlas\" is read as a text atlas";
    EXPECT_EQ(digits->getString(), "42");
}

TEST_F(CsbLoaderJsonTest, ChildrenOfAWidgetMoveByItsAnchorInFilesOfOlderEditors)
{
    // Under a 40 x 20 button anchored in the middle: an absolute child moves by (20, 10), a
    // percent child by the anchor in points and its percent by the anchor; a layout parent and
    // a "3.x" file move nothing.
    const std::string tree = R"({"classname":"Node","children":[
      {"classname":"Button","options":{"classname":"Button","name":"button","width":40,"height":20,
        "ignoreSize":false},"children":[
        {"classname":"ImageView","options":{"classname":"ImageView","name":"absolute","x":1,"y":2}},
        {"classname":"ImageView","options":{"classname":"ImageView","name":"percent","x":1,"y":2,
          "positionType":1,"positionPercentX":0.1,"positionPercentY":0.2}},
        {"classname":"Node","options":{"tag":77,"x":1,"y":2}}]},
      {"classname":"Panel","options":{"classname":"Panel","name":"layout","width":40,"height":20,
        "anchorPointX":0.5,"anchorPointY":0.5},"children":[
        {"classname":"ImageView","options":{"classname":"ImageView","name":"in-layout","x":1,"y":2}}]}]})";
    struct Case {
        const char* version;
        tessera::Vec2 absolute;
    };
    // The shift is the parent's size times its anchor: 40 * 0.5 = 20 and 20 * 0.5 = 10, so (1, 2)
    // becomes (21, 12). An empty version counts as an older editor. The three loads share one
    // loader, so each must replace the version kept from the one before.
    for (const Case& c : {Case{"2.x", tessera::Vec2(21, 12)}, Case{"", tessera::Vec2(21, 12)},
                          Case{"3.x", tessera::Vec2(1, 2)}}) {
        tessera::Node* root = loader()->loadNodeWithContent(document(tree, c.version));
        ASSERT_NE(root, nullptr) << c.version;
        EXPECT_EQ(loader()->getEditorVersion(), c.version);
        tessera::Node* button = root->getChildByName("button");
        ASSERT_NE(button, nullptr);
        ASSERT_NE(dynamic_cast<tessera::ui::Button*>(button), nullptr);
        ASSERT_NE(button->getChildByName("absolute"), nullptr) << c.version;
        EXPECT_EQ(button->getChildByName("absolute")->getPosition(), c.absolute) << c.version;
        auto* percent = dynamic_cast<tessera::ui::Widget*>(button->getChildByName("percent"));
        ASSERT_NE(percent, nullptr);
        if (std::string(c.version) != "3.x") {
            // The percentages move by the anchor itself: 0.1 + 0.5 = 0.6 and 0.2 + 0.5 = 0.7. The
            // comparison has a tolerance because these sums are not exact in floating point.
            EXPECT_NEAR(percent->getPositionPercent().x, 0.6f, 1e-5f);
            EXPECT_NEAR(percent->getPositionPercent().y, 0.7f, 1e-5f);
        }
        ASSERT_NE(button->getChildByTag(77), nullptr);
        EXPECT_EQ(button->getChildByTag(77)->getPosition(), tessera::Vec2(1, 2)) << "only widgets move";
        tessera::Node* layout = root->getChildByName("layout");
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getChildByName("in-layout")->getPosition(), tessera::Vec2(1, 2)) << c.version;
    }
}

TEST_F(CsbLoaderJsonTest, CustomWidgetClassIsReadByItsBaseReaderAndGetsItsProperties)
{
    // The handler is a local registered by its address, so it has to stay alive through the load
    // that calls it.
    CsbJsonTestCustomHandler handler;
    // The cast turns a member function of the handler class into one of the base type the reader
    // stores. That is valid only because the object passed beside it really is of that class.
    studio::GUIReader::getInstance()->registerCustomWidget(
        "CsbJsonTestPages", &CsbJsonTestPages::createInstance, &handler,
        static_cast<studio::SEL_ParseEvent>(&CsbJsonTestCustomHandler::parse));
    EXPECT_TRUE(tessera::CsbLoader::isCustomWidgetClass("CsbJsonTestPages"));
    EXPECT_FALSE(tessera::CsbLoader::isCustomWidgetClass("ButtonReader")) << "a reader is no widget";
    EXPECT_FALSE(tessera::CsbLoader::isCustomWidgetClass("NoSuchClass"));

    // The element names the loader (a widget type), its options the class.
    tessera::Node* root = loader()->loadNodeWithContent(document(R"({"classname":"PageView","options":{
        "classname":"CsbJsonTestPages","name":"pages","width":20,"height":10,
        "customProperty":"{\"colour\":\"teal\"}"},"children":[
        {"classname":"Panel","options":{"classname":"Panel","name":"page"}},
        {"classname":"ImageView","options":{"classname":"ImageView","name":"not-a-page"}}]})"));
    auto* pages = dynamic_cast<CsbJsonTestPages*>(root);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getName(), "pages") << "the page view reader applied the options";
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0], "CsbJsonTestPages");
    EXPECT_EQ(handler.widgets[0], pages);
    EXPECT_EQ(handler.colour, "teal");
    ASSERT_EQ(pages->getItems().size(), 1u) << "children of a page view become pages; a non-layout is dropped";
    EXPECT_EQ(pages->getItems().at(0)->getName(), "page");

    // The probe objects are disposed of by their pool, once each: only the tree's own remains.
    pages->retain();
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(csbJsonTestLivePages, 1);
    // This gives back the last reference, so the page view is destroyed here. The pointers stored
    // in the handler must not be followed after it.
    pages->release();
    EXPECT_EQ(csbJsonTestLivePages, 0);
}

TEST_F(CsbLoaderJsonTest, ComponentsAreAttachedByTheirType)
{
    // The five entries are a complete component, one with only a type, one of an unknown type, one
    // without a type, and a bare number. Only the first two are attached, and the rest don't stop
    // the node from being built.
    tessera::Node* root = loader()->loadNodeWithContent(document(R"({"classname":"Node","options":{"components":[
        {"componentType":"ComAudio","componentName":"music","componentEnabled":true,"comAudioFilePath":"a.ogg",
         "comAudioloop":true},
        {"componentType":"ComAudio"},
        {"componentType":"Unknown","componentName":"other"},
        {"componentName":"untyped"}, 5]}})"));
    ASSERT_NE(root, nullptr);
    auto* music = dynamic_cast<studio::ComAudio*>(root->getComponent("music"));
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isEnabled());
    EXPECT_STREQ(music->getFile(), "a.ogg");
    EXPECT_TRUE(music->isLoop());
    // Without "componentName" the component is filed under the empty name. The missing
    // "componentEnabled" and "comAudioloop" both read as false, so a component is off unless the
    // file switches it on.
    auto* unnamed = dynamic_cast<studio::ComAudio*>(root->getComponent(""));
    ASSERT_NE(unnamed, nullptr) << "an audio component without a name is still attached";
    EXPECT_FALSE(unnamed->isEnabled());
    EXPECT_FALSE(unnamed->isLoop());
    EXPECT_EQ(root->getComponent("other"), nullptr);
    EXPECT_EQ(root->getComponent("untyped"), nullptr);
}

TEST_F(CsbLoaderJsonTest, NestedFilesOfBothKindsAndTheirFailures)
{
    const std::string csb = std::string(TESSERA_TEST_CSB_DIR) + "/json-nest.csb";
    // The inner file gives its root tag 21 while the outer element that nests it says 1. The two
    // differ so that the later check can tell which one wins.
    const std::string inner = write("inner.json", document(R"({"classname":"Node","options":{"tag":21,
        "visible":true},"children":[{"classname":"SubGraph","options":{"fileName":")" + csb + R"(","tag":5,"x":8,
        "visible":true}}]})"));
    // The file refers to itself by its full path, so loading it would never end without a check on
    // the files already being loaded.
    write("self.json", document(R"({"classname":"Node","children":[{"classname":"SubGraph","options":{
        "fileName":")" + dir.path() + R"(/self.json","tag":1}}]})"));
    const std::string outer = write("outer.json", document(R"({"classname":"Node","children":[
        {"classname":"SubGraph","options":{"fileName":")" + inner + R"(","tag":1,"visible":true}},
        {"classname":"SubGraph","options":{"fileName":")" + dir.path() + R"(/self.json","tag":2}},
        {"classname":"SubGraph","options":{"fileName":")" + dir.path() + R"(/absent.json","tag":3}},
        {"classname":"SubGraph","options":{"tag":4,"y":6}}]})"));

    tessera::Node* root = tessera::CsbLoader::createNode(outer);
    ASSERT_NE(root, nullptr);
    // JSON in JSON, and csb in that: the csb tree keeps its own properties under the element's.
    tessera::Node* nested = root->getChildByTag(1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getTag(), 1) << "the element's tag over the file's own";
    EXPECT_TRUE(nested->isVisible());
    tessera::Node* csbRoot = nested->getChildByTag(5);
    ASSERT_NE(csbRoot, nullptr);
    EXPECT_EQ(csbRoot->getName(), "csb-root");
    // The element gives only x, and its missing y still counts as 0, so a nested root's position
    // is replaced as a whole and not key by key.
    EXPECT_EQ(csbRoot->getPosition(), tessera::Vec2(8, 0)) << "the element's position over the file's own";
    ASSERT_EQ(csbRoot->getChildrenCount(), 1);
    EXPECT_EQ(csbRoot->getChildren().at(0)->getName(), "csb-child");

    // A file nesting itself stops at its second appearance; a missing file gives nothing; without
    // a file the element is a plain node.
    tessera::Node* self = root->getChildByTag(2);
    // The first appearance of the file builds its root node. The element inside it names the same
    // file again and is refused, which leaves that root without children.
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->getChildrenCount(), 0);
    EXPECT_TRUE(logged("nests itself"));
    EXPECT_EQ(root->getChildByTag(3), nullptr);
    ASSERT_NE(root->getChildByTag(4), nullptr);
    EXPECT_EQ(root->getChildByTag(4)->getPosition(), tessera::Vec2(0, 6));
}

TEST_F(CsbLoaderJsonTest, DirectoryAndVersionAreKeptAsTheLoadLeavesThem)
{
    const std::string path = write("kept.json", document(R"({"classname":"Sprite","options":{"fileName":"red.png"}})",
                                                         "2.x"));
    // A different directory is put into the UI reader first, so the check below shows that loading
    // a file overwrites it.
    studio::GUIReader::getInstance()->setFilePath("elsewhere/");
    tessera::Node* sprite = loader()->createNodeFromJson(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(csbJsonTestSizeIs(sprite->getContentSize(), 8, 8)) << "the image beside the file";
    EXPECT_EQ(loader()->getJsonPath(), dir.path() + "/");
    EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), dir.path() + "/");
    EXPECT_EQ(loader()->getEditorVersion(), "2.x");

    // A direct load keeps what the loader holds; without recording both directories are empty.
    loader()->setJsonPath("held/");
    EXPECT_NE(loader()->loadNodeWithContent(document(R"({"classname":"Node"})")), nullptr);
    EXPECT_EQ(loader()->getJsonPath(), "held/");
    EXPECT_EQ(loader()->getEditorVersion(), "3.x");
    // With recording off, a load from a file doesn't leave "held/" in place but empties both
    // directories. The sprite is still created, only without its image.
    loader()->setRecordJsonPath(false);
    tessera::Node* unrecorded = loader()->createNodeFromJson(path);
    ASSERT_NE(unrecorded, nullptr);
    EXPECT_TRUE(csbJsonTestSizeIs(unrecorded->getContentSize(), 0, 0)) << "the image is looked up without the directory";
    EXPECT_EQ(loader()->getJsonPath(), "");
    EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), "");
}

TEST_F(CsbLoaderJsonTest, FileTimelineIsCachedUnderTheFileName)
{
    const std::string path = write("timed.json", R"({"nodeTree":{"classname":"Node","options":{"visible":true}},
        "action":{"duration":24,"speed":0.5,"timelines":[]}})");
    ASSERT_NE(tessera::CsbLoader::createNode(path), nullptr);
    // The file is changed on disk: the timeline still comes from what the load cached.
    write("timed.json", R"({"action":{"duration":99}})");
    tessera::FileUtils::getInstance()->purgeCachedEntries();
    studio::timeline::ActionTimeline* first = tessera::CsbLoader::createTimeline(path);
    studio::timeline::ActionTimeline* second = tessera::CsbLoader::createTimeline(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getDuration(), 24);
    EXPECT_FLOAT_EQ(first->getTimeSpeed(), 0.5f);
    // Callers can therefore run or change their timeline without touching the cached one or
    // another caller's.
    EXPECT_NE(first, second) << "each call hands out a copy";
}

TEST_F(CsbLoaderJsonTest, DocumentsAndElementsThatGiveNoNode)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Each entry fails at a later stage than a plain syntax error or checks another type mismatch.
    // The "Armature" entry has a valid child, which must not take the place of its unknown parent.
    const Case cases[] = {
        {"not JSON", "{\"nodeTree\":"},
        {"not an object", "[1,2]"},
        {"no nodeTree", R"({"textures":[]})"},
        {"nodeTree not an object", R"({"nodeTree":"Node"})"},
        {"no classname", R"({"nodeTree":{"options":{}}})"},
        {"classname not a string", R"({"nodeTree":{"classname":3}})"},
        {"unknown type", R"({"nodeTree":{"classname":"Armature","children":[{"classname":"Node"}]}})"},
        {"empty text", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(loader()->loadNodeWithContent(c.text), nullptr) << c.name;
    EXPECT_EQ(tessera::CsbLoader::createNode(dir.path() + "/absent.json"), nullptr);

    // Bad children are skipped and the rest still built, in order.
    tessera::Node* root = loader()->loadNodeWithContent(document(R"({"classname":"Node","children":[
        {"options":{"tag":1}}, 17, {"classname":"Nope","options":{"tag":2}}, {"classname":"Node","options":{"tag":3}},
        {"classname":"SubGraph","options":{"fileName":"nowhere.csb","tag":4}}], "options":[1]})"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildren().at(0)->getTag(), 3);
}

TEST_F(CsbLoaderJsonTest, TreesDeeperThanTheLimitAreCutWithOneLogLine)
{
    // 300 levels of plain nodes, and a text nested far deeper than any stack would allow.
    std::string deep;
    // Each round opens a node tagged with its level and leaves its "children" array open. The {}
    // in the middle has no class name and gives no node, and the second loop closes the 300 arrays
    // and objects.
    for (int i = 0; i < 300; ++i) deep += R"({"classname":"Node","options":{"tag":)" + std::to_string(i) + R"(},"children":[)";
    deep += "{}";
    for (int i = 0; i < 300; ++i) deep += "]}";
    tessera::Node* root = loader()->loadNodeWithContent(document(deep));
    ASSERT_NE(root, nullptr);
    // Counting starts at 1 for the root and follows the only child of each node, so the result is
    // the number of levels that were built.
    int depth = 1;
    for (tessera::Node* node = root; node->getChildrenCount() > 0; node = node->getChildren().at(0)) ++depth;
    EXPECT_EQ(depth, tessera::CsbLoader::MaxJsonNodeDepth);
    int lines = 0;
    for (const auto& line : logLines) lines += line.find("nested deeper") != std::string::npos ? 1 : 0;
    // The chain passes the limit at a single point, so one line is expected. Logging again for the
    // levels below it would give more.
    EXPECT_EQ(lines, 1);

    // The value is an array and could give no node at any depth. What counts is that parsing
    // 200000 open brackets returns at all instead of running out of stack.
    const std::string nested = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(loader()->loadNodeWithContent(R"({"nodeTree":)" + nested + "}"), nullptr);
    // The same nesting is placed under "action" and loaded from a file, because that route also
    // deals with the timeline part of the document.
    const std::string path = write("nested.json", R"({"action":)" + nested + "}");
    EXPECT_EQ(tessera::CsbLoader::createNode(path), nullptr);
}

TEST_F(CsbLoaderJsonTest, LoadedSpriteDrawsItsImage)
{
    // Both nodes need "visible":true, since a node without it is hidden and the frame would stay
    // empty.
    const std::string path = write("draw.json", document(R"({"classname":"Node","options":{"visible":true},
        "children":[{"classname":"Sprite","options":{"fileName":"red.png","x":20,"y":20,"scaleX":2,"scaleY":2,
        "visible":true}}]})"));
    tessera::Node* root = tessera::CsbLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    auto* scene = tessera::Scene::create();
    scene->addChild(root);
    runOneFrame(scene);
    // The sprite is 8 x 8 scaled by 2 and centred on (20, 20), so it covers 12 to 28 on both axes.
    // This pixel is its middle, and the limits of 250 and 5 leave room for small rounding
    // differences in drawing.
    const auto inside = pixel(20, 20);
    EXPECT_GE(inside[0], 250);
    EXPECT_LE(inside[1], 5);
    const auto outside = pixel(40, 40);
    EXPECT_LE(outside[0], 5) << "the 16 x 16 sprite ends at 28";
}

} // namespace
