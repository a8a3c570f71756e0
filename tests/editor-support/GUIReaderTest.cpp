// The older UI files: version dispatch, the widget tree of UI JSON and binary UI files built
// through registered readers, the attach rule, design sizes, textures and animations, and files
// that must give no widget (or stop at the depth limit) without harm.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSWidgetPropertiesReader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReaderProtocol.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSText.h"

namespace {

// A reader for the test's own widget class "ProbeWidget" (and the widget-less "Ghost"): applies
// a few plain options and records each call with the loader's directory at that moment.
class GUIReaderProbeReader : public tessera::Ref, public studio::WidgetReaderProtocol {
public:
    // Made once and never released: the static pointer keeps its own reference, so balanced
    // retains and releases by a loader cannot delete the object. It therefore outlives each test,
    // and SetUp has to empty its records.
    static GUIReaderProbeReader* shared()
    {
        static GUIReaderProbeReader* instance = new GUIReaderProbeReader();
        return instance;
    }
    // The factory entries below need a plain function. Both reader names lead to the same object,
    // so a call made for "Ghost" would show up in the same lists.
    static tessera::Ref* createInstance() { return shared(); }

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override
    {
        // Both file forms are reduced to a map of texts and then share apply(), so the same
        // expectations can be used for JSON and for binary trees.
        std::map<std::string, std::string> values;
        // Options that are not an object leave the map empty; the widget then gets an empty name,
        // tag 0 and position (0, 0).
        if (options.IsObject()) {
            for (auto it = options.MemberBegin(); it != options.MemberEnd(); ++it) {
                if (it->value.IsString()) values[it->name.GetString()] = it->value.GetString();
                // A number travels as text and is parsed again in apply(): 5 becomes "5.000000"
                // and then 5. Values that are neither text nor number are skipped, as if the key
                // were absent.
                if (it->value.IsNumber()) values[it->name.GetString()] = std::to_string(it->value.GetDouble());
            }
        }
        apply(widget, values);
    }
    void setPropsFromBinary(tessera::ui::Widget* widget, studio::BinLoader* loader, studio::stExpBinNode* options) override
    {
        std::map<std::string, std::string> values;
        // A null node and a node without children both give a count of 0, and then no child array
        // is asked for.
        const int count = options != nullptr ? options->getChildNum() : 0;
        studio::stExpBinNode* members = count > 0 ? options->getChildArray(loader) : nullptr;
        // The binary form already hands out each value as text, so there is nothing to convert.
        for (int i = 0; i < count; ++i) values[members[i].getName(loader)] = members[i].getValue(loader);
        apply(widget, values);
    }

    std::vector<std::string> names;     // the "name" option of each call
    std::vector<std::string> filePaths; // the loader's directory during each call

private:
    void apply(tessera::ui::Widget* widget, std::map<std::string, std::string>& values)
    {
        // Looking the key up with [] adds an empty entry when it is missing, which is why the map
        // is not const. A nameless widget is still recorded, as an empty string, so names and
        // filePaths keep one entry per call and stay in step.
        names.push_back(values["name"]);
        // Has to be read during the call, because the next file loaded replaces the directory.
        filePaths.push_back(studio::GUIReader::getInstance()->getFilePath());
        // A missing key counts as 0. A value that is present has to begin with a number, since
        // std::stof throws otherwise.
        const auto number = [&values](const char* key) { return std::stof(values.count(key) ? values[key] : "0"); };
        widget->setName(values["name"]);
        widget->setTag(static_cast<int>(number("tag")));
        widget->setPosition(tessera::Vec2(number("x"), number("y")));
        // The first key of each pair decides for both: a "width" without a "height" gives a height
        // of 0, and a "height" on its own is ignored. The anchor and percent pairs below work the
        // same way.
        if (values.count("width")) widget->setContentSize(tessera::Size(number("width"), number("height")));
        if (values.count("anchorX")) widget->setAnchorPoint(tessera::Vec2(number("anchorX"), number("anchorY")));
        if (values.count("percentX")) {
            // The position type matters when the widget is attached: below a parent that is not a
            // layout, a percent position is shifted by the parent's anchor itself, an absolute one
            // by that anchor in points.
            widget->setPositionType(tessera::ui::Widget::PositionType::PERCENT);
            widget->setPositionPercent(tessera::Vec2(number("percentX"), number("percentY")));
        }
    }
};

tessera::Ref* guiReaderProbeWidget() { return tessera::ui::Widget::create(); }

// These objects register their names while static objects are set up, so the entries exist before
// a test runs. A reader is found under the class name plus "Reader".
const tessera::ObjectFactory::TypeEntry guiReaderProbeWidgetEntry("ProbeWidget", &guiReaderProbeWidget);
const tessera::ObjectFactory::TypeEntry guiReaderProbeReaderEntry("ProbeWidgetReader",
                                                                  &GUIReaderProbeReader::createInstance);
// There is a reader for "Ghost" but no entry for a "Ghost" widget, which gives the trees a class
// whose reader could be found although its widget cannot be made.
const tessera::ObjectFactory::TypeEntry guiReaderGhostReaderEntry("GhostReader", &GUIReaderProbeReader::createInstance);

// The log sink is a plain function and cannot carry the fixture, so it finds the line list through
// this pointer. The pointer is null outside a test, and lines are then dropped.
std::vector<std::string>* guiReaderLogLines = nullptr;
void guiReaderLogSink(const char* text)
{
    if (guiReaderLogLines != nullptr) guiReaderLogLines->push_back(text);
}

// Tests load fixture trees or files of their own, and the checks look at the widgets, the probe's
// records and the captured log lines. All of these hang on objects that outlive a test, so SetUp
// empties them or saves their state and TearDown restores it.
class GUIReaderTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        // Saved before the fixture directory is added, so that TearDown restores exactly the list
        // found here whatever a test adds or replaces.
        savedPaths = tessera::FileUtils::getInstance()->getSearchPaths();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
        GUIReaderProbeReader::shared()->names.clear();
        GUIReaderProbeReader::shared()->filePaths.clear();
        // The pointer is set before the sink is installed and cleared after the sink is removed,
        // so a log call never meets a list that is not ready.
        guiReaderLogLines = &logLines;
        tessera::setLogSink(guiReaderLogSink);
    }
    void TearDown() override
    {
        tessera::setLogSink(nullptr);
        guiReaderLogLines = nullptr;
        studio::GUIReader::destroyInstance();
        studio::ActionManagerEx::destroyInstance();
        // Two tests take the presence of "ui-dot.png" as proof that a file loaded its textures. A
        // frame left over from an earlier test would make them pass without any loading.
        tessera::SpriteFrameCache::getInstance()->removeSpriteFrames();
        tessera::FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Comes after the search paths are restored, so that no name stays resolved to a directory
        // this test had added.
        tessera::FileUtils::getInstance()->purgeCachedEntries();
        SceneFrame::TearDown();
    }
    bool logged(const std::string& part) const
    {
        for (const auto& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // A key is the file name as passed with "width" or "height" appended directly, as in
    // "screen.jsonwidth". A missing entry gives -1, which is no real size, so it cannot be
    // mistaken for a recorded 0.
    static float designSize(const std::string& key)
    {
        const auto& sizes = studio::GUIReader::getInstance()->getFileDesignSizes();
        const auto it = sizes.find(key);
        return it == sizes.end() ? -1.f : it->second.asFloat();
    }
    static GUIReaderProbeReader* probe() { return GUIReaderProbeReader::shared(); }

    std::vector<std::string> savedPaths;
    std::vector<std::string> logLines;
};

// What the tree files (JSON and binary alike) must give.
void guiReaderCheckTree(tessera::ui::Widget* root)
{
    // A failed ASSERT only leaves this function, not the test that called it. Callers therefore
    // check HasFatalFailure() before they use the root.
    ASSERT_NE(root, nullptr);
    ASSERT_NE(dynamic_cast<tessera::ui::Layout*>(root), nullptr) << "\"Panel\" is read as a layout";

    auto* first = dynamic_cast<tessera::ui::Widget*>(root->getChildByName("probe"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTag(), 5);
    EXPECT_EQ(first->getPosition(), tessera::Vec2(10, 20)) << "a layout parent adds no anchor offset";

    // Under a widget that is not a layout: the anchor in points (50, 10) is added to the position
    // and the anchor (0.5, 0.25) to a percent position.
    auto* anchored = root->getChildByName("anchored");
    ASSERT_NE(anchored, nullptr);
    auto* absolute = anchored->getChildByName("absolute");
    ASSERT_NE(absolute, nullptr);
    // 3 + 50 and 4 + 10: the file's position (3, 4) moved by the parent's anchor in points.
    EXPECT_EQ(absolute->getPosition(), tessera::Vec2(53, 14));
    auto* percent = dynamic_cast<tessera::ui::Widget*>(anchored->getChildByName("percent"));
    ASSERT_NE(percent, nullptr);
    // 0.1 + 0.5 = 0.6 and 0.2 + 0.25 = 0.45. The sums are made in floats, so they are compared
    // with a small tolerance.
    EXPECT_NEAR(percent->getPositionPercent().x, 0.6f, 1e-5f);
    EXPECT_NEAR(percent->getPositionPercent().y, 0.45f, 1e-5f);

    tessera::ui::PageView* pages = nullptr;
    tessera::ui::ListView* list = nullptr;
    // The page view and the list view are looked up by type here. A page view can pass the list
    // view cast too, so the page view is taken first in each round and then excluded from the list
    // check; with the two lines swapped it could end up in `list`.
    for (auto* child : root->getChildren()) {
        if (pages == nullptr) pages = dynamic_cast<tessera::ui::PageView*>(child);
        if (auto* l = dynamic_cast<tessera::ui::ListView*>(child); l != nullptr && l != pages) list = l;
    }
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getItems().size(), 2) << "children of a page view become pages";
    EXPECT_EQ(pages->getItems().at(1)->getName(), "page2");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 2) << "children of a list view become items";
    EXPECT_EQ(list->getItems().at(0)->getName(), "item1");

    // The unknown class and the reader without a widget leave nothing behind; the order of the
    // children that were built is the file's.
    EXPECT_EQ(root->getChildByName("unknown"), nullptr);
    EXPECT_EQ(root->getChildByName("ghost"), nullptr);
    // The five are "probe", "anchored", the page view, the list view and "last".
    ASSERT_EQ(root->getChildrenCount(), 5);
    EXPECT_EQ(root->getChildren().back()->getName(), "last");
    EXPECT_EQ(root->getChildren().back()->getTag(), 9);
}

TEST_F(GUIReaderTest, VersionTextsGiveTheirIntegers)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"0.2.5.0", 250},       {"0.2.4.9", 249},      {"1.0.0.0", 1000},      {"2.1.0.0", 2100},
        {"1.0.0", 0},           {"", 0},               {"1.2.3.4.5", 1234},    {"1.6.0.0.12", 1600},
        {"x.y.z.w", 0},         {"10.0.0.0", 10000},   {"1234567", 1247037284}, // no dot: each part drops a digit
        {"12.3456", 12000 + 345600 + 3450 + 34}, // the second part has no dot: the rest loses one character each step
        {"99999999999.0.0.0", 2147483647},  // held at the largest int, never overflowing
    };
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    for (const auto& c : cases) EXPECT_EQ(reader->getVersionInteger(c.text), c.expected) << c.text;
    EXPECT_EQ(reader->getVersionInteger(nullptr), 0);
}

TEST_F(GUIReaderTest, JsonTreeIsBuiltThroughTheRegisteredReaders)
{
    const std::string file = std::string(TESSERA_TEST_FIXTURES) + "/ui/tree.json";
    tessera::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
    guiReaderCheckTree(root);
    // The tree check may have stopped at a null root, which the lines below would dereference.
    if (HasFatalFailure()) return;

    EXPECT_TRUE(root->getContentSize().equals(tessera::Size(480, 320))) << "a root layout of size zero takes the design size";
    EXPECT_EQ(designSize(file + "width"), 480.f);
    EXPECT_EQ(designSize(file + "height"), 320.f);
    EXPECT_NE(tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName("ui-dot.png"), nullptr)
        << "texture names are relative to the file's directory";
    // Actions are filed under the name without its directory, unlike the design sizes above, whose
    // keys hold the full name as passed.
    EXPECT_NE(studio::ActionManagerEx::getInstance()->getActionByName("tree.json", "blink"), nullptr);

    // Neither the orphan below the unknown class nor the widget-less "Ghost" reached a reader.
    const std::vector<std::string> expected = {"probe", "anchored", "absolute", "percent", "page1", "page2", "item1", "item2", "last"};
    EXPECT_EQ(probe()->names, expected);
    for (const auto& path : probe()->filePaths) EXPECT_EQ(path, std::string(TESSERA_TEST_FIXTURES) + "/ui/");
}

TEST_F(GUIReaderTest, BinaryTreeIsBuiltThroughTheRegisteredReaders)
{
    const std::string file = std::string(TESSERA_TEST_FIXTURES) + "/ui/tree.csb";
    tessera::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromBinaryFile(file.c_str());
    guiReaderCheckTree(root);
    if (HasFatalFailure()) return;

    // "designHeight" follows "widgetTree": it counts neither for the record nor for the root.
    EXPECT_TRUE(root->getContentSize().equals(tessera::Size(480, 0)));
    // One missing side replaces both recorded sizes with those of the window, 64 x 48, although
    // the width 480 had been read and did reach the root.
    EXPECT_EQ(designSize(file + "width"), 64.f) << "a missing side records the window size";
    EXPECT_EQ(designSize(file + "height"), 48.f);
    EXPECT_NE(tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName("ui-dot.png"), nullptr)
        << "binary texture names are used as stored (here through the search path)";
    EXPECT_NE(studio::ActionManagerEx::getInstance()->getActionByName("tree.csb", "blink"), nullptr);
    // The same nine widgets as in the JSON test; guiReaderCheckTree has already compared their
    // places in the tree.
    EXPECT_EQ(probe()->names.size(), 9u);
    EXPECT_EQ(probe()->filePaths.front(), std::string(TESSERA_TEST_FIXTURES) + "/ui/");
}

TEST_F(GUIReaderTest, FilesThatGiveNoWidget)
{
    const std::string fixtures = std::string(TESSERA_TEST_FIXTURES) + "/";
    const char* jsonFiles[] = {"ui/no-such.json", "ui/ui-sheet.plist", "ui/old-version.json", "ui/no-version.json"};
    tessera::testing::TempDir dir("gui-reader");
    // "ProbeWidget" is known to the newer reader but is not among the old class names. A null
    // result for this file and the next thus shows that the version sent them to the old reader;
    // read the newer way, they would give a widget.
    tessera::testing::writeAll(dir.path() + "/ui/old-version.json",
                               R"({"version":"0.2.4.9","widgetTree":{"classname":"ProbeWidget"}})");
    tessera::testing::writeAll(dir.path() + "/ui/no-version.json", R"({"widgetTree":{"classname":"ProbeWidget"}})");
    // Placed in front of the other paths, so the "ui/" names written here are found first while
    // the remaining ones still resolve in the fixture directory.
    tessera::FileUtils::getInstance()->addSearchPath(dir.path(), true);
    for (const char* file : jsonFiles) EXPECT_EQ(studio::GUIReader::getInstance()->widgetFromJsonFile(file), nullptr) << file;

    // Binary: no file, an empty file, a container the loader refuses, a version that is absent,
    // null or below 0.2.5.0 (the tree in each of them is sound).
    tessera::testing::writeAll(dir.path() + "/ui/empty.csb", "");
    const char* binaryFiles[] = {"ui/no-such.csb",         "ui/empty.csb",          "damaged-cut.csb",
                                 "damaged-children.csb",  "ui/tree-no-version.csb", "ui/tree-null-version.csb",
                                 "ui/tree-old-version.csb"};
    for (const char* file : binaryFiles)
        EXPECT_EQ(studio::GUIReader::getInstance()->widgetFromBinaryFile(file), nullptr) << file;
    // A null result could also come from a tree that failed half way. The empty record shows that
    // these files were turned down before a probe widget was read.
    EXPECT_TRUE(probe()->names.empty()) << "no reader ran for a refused file";
}

TEST_F(GUIReaderTest, FilePathIsTheDirectoryOfTheNameAsPassed)
{
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    ASSERT_NE(reader->widgetFromJsonFile("ui/tree.json"), nullptr);
    // The directory keeps its trailing slash, so a resource name can be appended directly. It
    // stays relative, as passed, and is not the full path at which the file was found.
    EXPECT_EQ(reader->getFilePath(), "ui/");
    EXPECT_EQ(probe()->filePaths.front(), "ui/");

    // A name without "/": resources resolve through the search paths alone.
    tessera::FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) + "/ui", true);
    // Without this, front() would still return the directory recorded during the first load.
    probe()->filePaths.clear();
    ASSERT_NE(reader->widgetFromJsonFile("tree.json"), nullptr);
    EXPECT_EQ(reader->getFilePath(), "");
    EXPECT_EQ(probe()->filePaths.front(), "");

    reader->setFilePath("elsewhere/");
    EXPECT_EQ(reader->getFilePath(), "elsewhere/");
}

TEST_F(GUIReaderTest, DesignSizesAreKeyedByTheNameAsPassed)
{
    tessera::testing::TempDir first("gui-reader-a");
    // Both directories hold a file called "screen.json", and only the first one states a design
    // size, so the recorded numbers tell which file was read last.
    tessera::testing::TempDir second("gui-reader-b");
    tessera::testing::writeAll(first.path() + "/screen.json",
                               R"({"version":"1.6.0.0","designWidth":100,"designHeight":50,)"
                               R"("widgetTree":{"classname":"Panel"}})");
    tessera::testing::writeAll(second.path() + "/screen.json",
                               R"({"version":"1.6.0.0","widgetTree":{"classname":"Panel"}})");
    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    studio::GUIReader* reader = studio::GUIReader::getInstance();

    files->addSearchPath(first.path(), true);
    ASSERT_NE(reader->widgetFromJsonFile("screen.json"), nullptr);
    EXPECT_EQ(designSize("screen.jsonwidth"), 100.f);

    // The same name found elsewhere shares the entry pair: the later size (the window's, as the
    // file has none) wins, while its root layout keeps the zero size it was given.
    files->setSearchPaths({second.path()});
    // The first load left "screen.json" resolved to the first directory. Without the purge the
    // second load could read that file again.
    files->purgeCachedEntries();
    tessera::ui::Widget* root = reader->widgetFromJsonFile("screen.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(designSize("screen.jsonwidth"), 64.f);
    EXPECT_EQ(designSize("screen.jsonheight"), 48.f);
    EXPECT_TRUE(root->getContentSize().equals(tessera::Size(0, 0)));
    // One width and one height under a single name; keys made from the full paths would have left
    // four entries.
    EXPECT_EQ(reader->getFileDesignSizes().size(), 2u);
}

TEST_F(GUIReaderTest, WidgetsDeeperThanTheLimitAreLeftOut)
{
    const std::string fixtures = std::string(TESSERA_TEST_FIXTURES) + "/ui/";
    // The same chain of nested widgets in both forms. The last letter of the name picks the
    // loader: 'n' for ".json", otherwise the binary one.
    for (const std::string& file : {fixtures + "deep.json", fixtures + "deep.csb"}) {
        // Emptied for each file, so that the message logged for the JSON file cannot stand in for
        // a missing one from the binary file.
        logLines.clear();
        studio::GUIReader* reader = studio::GUIReader::getInstance();
        tessera::ui::Widget* root = file.back() == 'n' ? reader->widgetFromJsonFile(file.c_str())
                                                       : reader->widgetFromBinaryFile(file.c_str());
        ASSERT_NE(root, nullptr) << file;
        // The root counts as level 1, so the deepest widget kept is "level256" and the first one
        // left out would have been level 257.
        int depth = 1;
        tessera::Node* node = root;
        // Follows the chain while each widget has exactly one child and stops at the last one that
        // was built.
        while (node->getChildrenCount() == 1) {
            node = node->getChildren().front();
            ++depth;
        }
        EXPECT_EQ(depth, studio::WidgetPropertiesReader0300::kMaxWidgetDepth) << file;
        EXPECT_EQ(node->getName(), "level256") << file;
        // The number is spelled out in the expected text, so a change of kMaxWidgetDepth needs a
        // change here and in the name above.
        EXPECT_TRUE(logged("deeper than 256")) << file;
    }
}

TEST_F(GUIReaderTest, DeeplyNestedJsonIsParsedWithoutRecursion)
{
    // Two hundred thousand brackets would overflow a recursive parser's stack.
    tessera::testing::TempDir dir("gui-reader-nest");
    std::string text = R"({"version":"1.6.0.0","widgetTree":{"classname":"ProbeWidget","children":[)";
    // The brackets form one array nested 200000 deep as the single entry of "children". They are
    // balanced, so the text is valid JSON and has to be parsed to its end.
    text += std::string(200000, '[') + std::string(200000, ']') + "]}}";
    tessera::testing::writeAll(dir.path() + "/nest.json", text);
    tessera::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile((dir.path() + "/nest.json").c_str());
    ASSERT_NE(root, nullptr);
    // The only entry is an array and not a widget object, so the root is built but gets no child.
    EXPECT_EQ(root->getChildrenCount(), 0);
}

// A handler object of a custom class, as a script-defined reader would be.
class GUIReaderCustomHandler : public tessera::Ref {
public:
    // The signature has to match studio::SEL_ParseEvent, since the tests cast this member to that
    // type when they register it. Each call adds one entry to classNames, widgets and objects;
    // speeds grows only when an integer "speed" is present.
    void parse(const std::string& className, tessera::Ref* widget, const rapidjson::Value& custom)
    {
        classNames.push_back(className);
        widgets.push_back(widget);
        objects.push_back(custom.IsObject());
        // The order of the checks matters: rapidjson allows HasMember() only on an object, and
        // reading a missing member with [] is an error.
        if (custom.IsObject() && custom.HasMember("speed") && custom["speed"].IsInt()) speeds.push_back(custom["speed"].GetInt());
    }
    std::vector<std::string> classNames;
    std::vector<tessera::Ref*> widgets;
    std::vector<bool> objects;
    std::vector<int> speeds;
};

TEST_F(GUIReaderTest, CustomWidgetRegistrationFeedsTheHandler)
{
    // The registration keeps the address of this local object, so each test registers a class name
    // of its own and no later test builds widgets of this class.
    GUIReaderCustomHandler handler;
    int made = 0;
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    reader->registerCustomWidget(
        "GUIReaderTestGauge",
        [&made]() -> tessera::Ref* {
            ++made;
            return tessera::ui::Widget::create();
        },
        &handler, static_cast<studio::SEL_ParseEvent>(&GUIReaderCustomHandler::parse));
    EXPECT_EQ(reader->getCustomWidgetObjects().at("GUIReaderTestGauge"), &handler);

    tessera::ui::Widget* widget = studio::WidgetPropertiesReader::createWidgetByClass("GUIReaderTestGauge");
    ASSERT_NE(widget, nullptr);
    // Exactly one widget after one creation: registering the class did not call the creator by
    // itself.
    EXPECT_EQ(made, 1);

    // The custom step is called directly here, without a file;
    // CustomClassGetsCommonPropertiesAndItsCustomDocument takes the whole way from a JSON file.
    studio::WidgetPropertiesReader0300 tree;
    rapidjson::Document custom;
    custom.Parse(R"({"speed":3})");
    tree.applyCustomProperties("GUIReaderTestGauge", widget, custom);
    // A class without a registered handler is passed over, so the handler still has a single call
    // afterwards.
    tree.applyCustomProperties("NotRegistered", widget, custom);
    ASSERT_EQ(handler.classNames.size(), 1u);
    EXPECT_EQ(handler.widgets.front(), widget);
    EXPECT_EQ(handler.speeds, std::vector<int>{3});
}

TEST_F(GUIReaderTest, ClassAndWidgetNamesMapToReaders)
{
    // Old class names are first replaced by the newer ones ("Panel" by "Layout", "LabelBMFont" by
    // "TextBMFont"), then "Reader" is appended. A name that is not in the mapping, such as
    // "panel", only gets the suffix.
    EXPECT_EQ(studio::WidgetPropertiesReader::readerNameForClass("Panel"), "LayoutReader");
    EXPECT_EQ(studio::WidgetPropertiesReader::readerNameForClass("TextButton"), "ButtonReader");
    EXPECT_EQ(studio::WidgetPropertiesReader::readerNameForClass("LabelBMFont"), "TextBMFontReader");
    EXPECT_EQ(studio::WidgetPropertiesReader::readerNameForClass("panel"), "panelReader") << "case-sensitive";

    // Most derived class first; any other widget has the plain widget's reader.
    studio::GUIReader::getInstance();
    // A widget also passes the casts of its base classes, so the order of the checks decides the
    // result: a list view tested as a scroll view first would get the wrong reader. "ProbeWidget"
    // creates a plain widget and stands for the fallback.
    const struct {
        const char* className;
        const char* readerName;
    } cases[] = {
        {"PageView", "PageViewReader"}, {"ListView", "ListViewReader"}, {"ScrollView", "ScrollViewReader"},
        {"Layout", "LayoutReader"},     {"Button", "ButtonReader"},     {"TextBMFont", "TextBMFontReader"},
        {"Text", "TextReader"},         {"TextAtlas", "TextAtlasReader"}, {"CheckBox", "CheckBoxReader"},
        {"Slider", "SliderReader"},     {"LoadingBar", "LoadingBarReader"}, {"TextField", "TextFieldReader"},
        {"ImageView", "ImageViewReader"}, {"ProbeWidget", "WidgetReader"},
    };
    for (const auto& c : cases) {
        tessera::ui::Widget* widget = studio::WidgetPropertiesReader::createWidgetByClass(c.className);
        ASSERT_NE(widget, nullptr) << c.className << " is registered";
        EXPECT_EQ(studio::WidgetPropertiesReader::readerNameForWidget(widget), c.readerName) << c.className;
    }
    EXPECT_EQ(studio::WidgetPropertiesReader::readerNameForWidget(nullptr), "");
    // The name is registered and an object can be made from it, but that object does not implement
    // the reader interface, so the result is null.
    EXPECT_EQ(studio::WidgetPropertiesReader::createReaderByName("ProbeWidget"), nullptr) << "a widget is no reader";
}

TEST_F(GUIReaderTest, StandardReadersBuildTheScreenInBothForms)
{
    const std::string dir = std::string(TESSERA_TEST_FIXTURES) + "/ui/";
    for (const std::string& file : {dir + "screen.json", dir + "screen.csb"}) {
        SCOPED_TRACE(file);
        studio::GUIReader* reader = studio::GUIReader::getInstance();
        tessera::ui::Widget* root = file.back() == 'n' ? reader->widgetFromJsonFile(file.c_str())
                                                       : reader->widgetFromBinaryFile(file.c_str());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "root");
        EXPECT_TRUE(root->getContentSize().equals(tessera::Size(64, 48)));

        auto* title = dynamic_cast<tessera::ui::Text*>(root->getChildByName("title"));
        ASSERT_NE(title, nullptr) << "\"Label\" is read as a text";
        EXPECT_EQ(title->getString(), "Hello");
        EXPECT_EQ(title->getTag(), 3);
        auto* ok = dynamic_cast<tessera::ui::Button*>(root->getChildByName("ok"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->getTitleText(), "OK");
        // The image's name is relative to the UI file: found only with the directory in front.
        auto* picture = dynamic_cast<tessera::ui::ImageView*>(root->getChildByName("picture"));
        ASSERT_NE(picture, nullptr);
        // 2 x 2 is the size of the image itself, so it shows that the file was really found and
        // loaded.
        EXPECT_TRUE(picture->getContentSize().equals(tessera::Size(2, 2)));
        auto* list = dynamic_cast<tessera::ui::ListView*>(root->getChildByName("list"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getItems().size(), 2);
        EXPECT_EQ(list->getItems().at(1)->getName(), "row2");

        // Drawn: the panel's single colour fills the view away from its children.
        tessera::Scene* scene = tessera::Scene::create();
        scene->addChild(root);
        runOneFrame(scene);
        // The point lies right of the middle of the 64 x 48 view, clear of the children. Each
        // channel may differ by 2 from 51, 102 and 204 to allow for rounding.
        const auto px = pixel(50, 24);
        EXPECT_NEAR(px[0], 51, 2);
        EXPECT_NEAR(px[1], 102, 2);
        EXPECT_NEAR(px[2], 204, 2);
    }
}

TEST_F(GUIReaderTest, CustomClassGetsCommonPropertiesAndItsCustomDocument)
{
    GUIReaderCustomHandler handler;
    studio::GUIReader::getInstance()->registerCustomWidget(
        "GUIReaderTestDial", []() -> tessera::Ref* { return tessera::ui::Widget::create(); }, &handler,
        static_cast<studio::SEL_ParseEvent>(&GUIReaderCustomHandler::parse));
    tessera::testing::TempDir dir("gui-reader-custom");
    // "customProperty" is a text that itself contains JSON, hence the escaped quotes. The three
    // widgets cover a valid text, no text, and one that does not parse.
    tessera::testing::writeAll(dir.path() + "/dial.json",
                               R"({"version":"1.6.0.0","widgetTree":{"classname":"Panel","children":[)"
                               R"({"classname":"GUIReaderTestDial","options":{"name":"dial","tag":7,)"
                               R"("customProperty":"{\"speed\":3}"}},)"
                               R"({"classname":"GUIReaderTestDial","options":{"name":"plain"}},)"
                               R"({"classname":"GUIReaderTestDial","options":{"name":"broken","customProperty":"{oops"}}]}})");
    tessera::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile((dir.path() + "/dial.json").c_str());
    ASSERT_NE(root, nullptr);
    tessera::Node* dial = root->getChildByName("dial");
    ASSERT_NE(dial, nullptr) << "the plain widget's reader applied the common properties";
    EXPECT_EQ(dial->getTag(), 7);
    // The count includes the widgets without a usable text, so a handler has to check what it is
    // given before it reads members.
    ASSERT_EQ(handler.classNames.size(), 3u) << "every custom widget reaches its handler";
    EXPECT_EQ(handler.classNames.front(), "GUIReaderTestDial");
    EXPECT_EQ(handler.widgets.front(), dial);
    EXPECT_EQ(handler.speeds, std::vector<int>{3});
    // No text and a malformed text both hand over an empty document.
    EXPECT_EQ(handler.objects, (std::vector<bool>{true, false, false}));
}

TEST_F(GUIReaderTest, RegistersTheStandardReaders)
{
    // The result is not used; the call makes sure the reader exists before its readers are looked
    // up by name.
    studio::GUIReader::getInstance();
    for (const char* name : {"ButtonReader", "ImageViewReader", "TextReader", "LayoutReader", "PageViewReader",
                             "ScrollViewReader", "ListViewReader", "WidgetReader"}) {
        studio::WidgetReaderProtocol* first = studio::WidgetPropertiesReader::createReaderByName(name);
        ASSERT_NE(first, nullptr) << name;
        // The same object serves every widget of its kind, so a reader that remembered something
        // about one widget would carry it over to the next.
        EXPECT_EQ(studio::WidgetPropertiesReader::createReaderByName(name), first) << name << " is shared";
    }
}

} // namespace
