// Widget readers in their four forms: UI JSON options, the binary container's option nodes,
// csd elements turned into csb tables by the readers' XML steps and read back from those tables.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "CsdReaderTestSupport.h"
#include "TSCsbSchema_generated.h"
#include "support/MathAssert.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/reader/TSButtonReader.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/editor-support/studio/reader/TSImageViewReader.h"
#include "tessera/editor-support/studio/reader/TSLayoutReader.h"
#include "tessera/editor-support/studio/reader/TSListViewReader.h"
#include "tessera/editor-support/studio/reader/TSPageViewReader.h"
#include "tessera/editor-support/studio/reader/TSScrollViewReader.h"
#include "tessera/editor-support/studio/reader/TSSpriteReader.h"
#include "tessera/editor-support/studio/reader/TSTextReader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReader.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSLayoutComponent.h"
#include "tessera/ui/TSLayoutParameter.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSText.h"

namespace {

namespace csb = studio::csb;
using tessera::ui::Widget;

// Base of all tests in this file. The readers, the converter and the loader are single shared
// instances, so everything a test changes in them has to be undone in TearDown, or it would leak
// into the next test.
class WidgetReaderTest : public tessera::testing::SceneFrame {
protected:
    void TearDown() override
    {
        // Tests set this prefix to reach their images. Resource paths in later tests would start
        // with it if it stayed.
        studio::GUIReader::getInstance()->setFilePath("");
        studio::CsdFlatBuffersConverter::getInstance()->simulatorMode = false;
        studio::CsdFlatBuffersConverter::getInstance()->textureList.clear();
        tessera::CsbLoader::destroyInstance();
        SceneFrame::TearDown();
    }

    // The reader's XML step on one csd element, finished as a buffer and checked as the table
    // of type T; the table is then read back by the same reader into a new node.
    template <typename T>
    tessera::Node* throughCsb(studio::NodeReaderProtocol* reader, const std::string& xml)
    {
        // Every call replaces the remembered table, so lastTable() has to be read before the next
        // element is sent through.
        table = (tessera::testing::csdElementAsTable<T>(reader, xml, builder));
        return reader->createNodeWithFlatBuffers(reinterpret_cast<const flatbuffers::Table*>(table));
    }

    template <typename T>
    const T* lastTable() const
    {
        // The type is not kept with the pointer. T has to be the type given to the latest
        // throughCsb call, because nothing here would notice a mismatch.
        return static_cast<const T*>(table);
    }

    flatbuffers::FlatBufferBuilder builder;
    const void* table = nullptr;
};

// Turns a rectangle into an array, so that one EXPECT_EQ compares all four numbers and prints them
// when they differ.
std::array<float, 4> widgetTestRect(const tessera::Rect& rect)
{
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// Whether the table stores the field (a scalar equal to its default is left out).
template <typename T>
bool widgetTestStores(const T* table, flatbuffers::voffset_t field)
{
    // A getter returns the default whether the field was stored or not, so only this look into the
    // table tells the two apart.
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

rapidjson::Document widgetTestJson(const char* text)
{
    rapidjson::Document document;
    document.Parse(text);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// ---- the common widget reader

TEST_F(WidgetReaderTest, ReaderShapeAndSharedInstances)
{
    // Bases in order: Ref first, so the factory's Ref* is the reader's own address.
    auto* reader = studio::ButtonReader::getInstance();
    // static_cast would shift the address if Ref were not the first base, while reinterpret_cast
    // keeps it. The two agree only when Ref sits at the start of the object.
    EXPECT_EQ(static_cast<tessera::Ref*>(reader), reinterpret_cast<tessera::Ref*>(reader));
    const char* names[] = {"WidgetReader",    "ButtonReader",     "ImageViewReader", "TextReader",
                           "LayoutReader",    "ScrollViewReader", "ListViewReader",  "PageViewReader"};
    for (const char* name : names) {
        tessera::Ref* first = tessera::ObjectFactory::getInstance()->createObject(name);
        ASSERT_NE(first, nullptr) << name;
        // Asking the factory for a reader hands out the shared instance without adding a
        // reference. The count taken after the first request must therefore be the same after the
        // second.
        const unsigned count = first->getReferenceCount();
        EXPECT_EQ(tessera::ObjectFactory::getInstance()->createObject(name), first) << name;
        EXPECT_EQ(first->getReferenceCount(), count) << name;
        // One implementation behind both interfaces.
        EXPECT_NE(dynamic_cast<studio::WidgetReaderProtocol*>(first), nullptr) << name;
        EXPECT_NE(dynamic_cast<studio::NodeReaderProtocol*>(first), nullptr) << name;
    }
    // Each type reader stages its own values.
    EXPECT_NE(static_cast<studio::WidgetReader*>(studio::TextReader::getInstance()), studio::WidgetReader::getInstance());
}

TEST_F(WidgetReaderTest, JsonCommonPropertiesTakeTheirDefaults)
{
    auto* reader = studio::WidgetReader::getInstance();
    // Each row pairs a JSON text with a check on a fresh widget, so a value seen there comes from
    // the widget's creation or from this row and never from an earlier one.
    struct Case {
        const char* json;
        std::function<void(Widget*)> check;
    } cases[] = {
        {R"({})",
         [](Widget* w) {
             // A missing name is replaced by "default", while missing visibility leaves the widget
             // as it was.
             EXPECT_EQ(w->getName(), "default");
             EXPECT_TRUE(w->isVisible()); // unchanged
             EXPECT_FLOAT_EQ(w->getScaleX(), 1.0f);
             EXPECT_EQ(w->getLayoutParameter(), nullptr);
             EXPECT_EQ(w->getColor(), tessera::Color3B(255, 255, 255));
         }},
        {R"({"name": "w", "visible": false, "scaleX": 2, "x": 3, "y": 4, "tag": 5, "actiontag": 6,
             "touchAble": true, "width": 30, "height": 20, "ZOrder": 7})",
         [](Widget* w) {
             EXPECT_EQ(w->getName(), "w");
             EXPECT_FALSE(w->isVisible());
             EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
             EXPECT_EQ(w->getPosition(), tessera::Vec2(3, 4));
             EXPECT_EQ(w->getTag(), 5);
             EXPECT_EQ(w->getActionTag(), 6);
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_TRUE(tessera::testing::sizeEquals(w->getContentSize(), tessera::Size(30, 20)));
             EXPECT_EQ(w->getLocalZOrder(), 7);
         }},
        {R"({"adaptScreen": true, "width": 30, "height": 20})",
         [](Widget* w) { EXPECT_TRUE(tessera::testing::sizeEquals(w->getContentSize(), tessera::Size(kWidth, kHeight))); }},
        {R"({"colorR": 10})", [](Widget* w) { EXPECT_EQ(w->getColor(), tessera::Color3B(10, 255, 255)); }},
        {R"({"anchorPointY": 1})", [](Widget* w) { EXPECT_EQ(w->getAnchorPoint(), tessera::Vec2(0.5f, 1)); }},
        {R"({"layoutParameter": {"type": 0, "gravity": 2}})",
         [](Widget* w) { EXPECT_EQ(w->getLayoutParameter(), nullptr); }},
        {R"({"layoutParameter": {"type": 2, "relativeName": "a", "align": 3}})",
         [](Widget* w) {
             // Type 2 makes a relative parameter and type 1 a linear one; type 0, in the row
             // above, makes none even though a gravity is given.
             auto* p = dynamic_cast<tessera::ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             // A fatal failure leaves only the lambda, so the remaining rows are still tried.
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getRelativeName(), "a");
             EXPECT_EQ(p->getAlign(), 3);
             EXPECT_FLOAT_EQ(p->getMargin().left, 0.0f);
         }},
        {R"({"layoutParameter": {"type": 1, "gravity": 2, "marginTop": 4}})",
         [](Widget* w) {
             auto* p = dynamic_cast<tessera::ui::LinearLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getGravity(), 2);
             EXPECT_FLOAT_EQ(p->getMargin().top, 4.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto* widget = Widget::create();
        const rapidjson::Document options = widgetTestJson(c.json);
        reader->setPropsFromJsonDictionary(widget, options);
        // The colour keys are applied by a call of their own, so both calls are needed before the
        // row is checked.
        reader->setColorPropsFromJsonDictionary(widget, options);
        c.check(widget);
    }
}

// Adds the binary container to the fixture. The file holds one node whose children are the option
// nodes of the widgets, and the tests address these by their position.
class WidgetReaderBinaryTest : public WidgetReaderTest {
protected:
    void SetUp() override
    {
        WidgetReaderTest::SetUp();
        const std::string bytes =
            tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/widgets/widget-options.csb");
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // loader and widgets.
        ASSERT_TRUE(loader.loadBinaryBuffer(bytes.data(), bytes.size()));
        const studio::stExpBinNode* root = loader.getRootNode();
        ASSERT_EQ(root->getChildNum(), 1);
        // The loader has to be passed at each step down the tree, and it stays a member so that
        // the nodes remain usable for the whole test.
        widgets = &root->getChildArray(&loader)[0];
    }

    // The index is not checked. The tests use 0 to 9, which ties them to the order of the nodes in
    // the file.
    studio::stExpBinNode* widget(int index) { return &widgets->getChildArray(&loader)[index]; }

    studio::BinLoader loader;
    studio::stExpBinNode* widgets = nullptr;
};

TEST_F(WidgetReaderBinaryTest, CommonPassStagesAndAppliesTogether)
{
    // The same shared reader handles both widgets. It stages the values of one node before
    // applying them, so whatever it staged for the first must be cleared before the second.
    auto* reader = studio::WidgetReader::getInstance();
    auto* first = Widget::create();
    reader->setPropsFromBinary(first, &loader, widget(0));
    EXPECT_EQ(first->getName(), "first");
    EXPECT_TRUE(tessera::testing::sizeEquals(first->getContentSize(), tessera::Size(100, 50)));
    EXPECT_EQ(first->getPosition(), tessera::Vec2(7, 8));
    EXPECT_FALSE(first->isTouchEnabled()); // "true" reads as 0
    EXPECT_EQ(first->getLocalZOrder(), 3);

    // The next widget of the same file lacks size and percentages: it must not take the first's.
    auto* second = Widget::create();
    reader->setPropsFromBinary(second, &loader, widget(1));
    // Nothing of the first widget shows here: the name falls back to "default", and size and
    // percentages are zero instead of 100 by 50.
    EXPECT_EQ(second->getName(), "default");
    EXPECT_TRUE(second->isTouchEnabled()); // "1"
    EXPECT_TRUE(tessera::testing::sizeEquals(second->getContentSize(), tessera::Size::ZERO));
    EXPECT_EQ(second->getSizePercent(), tessera::Vec2::ZERO);
    // The common pass alone handles no colour keys.
    EXPECT_EQ(second->getColor(), tessera::Color3B(255, 255, 255));
}

TEST_F(WidgetReaderBinaryTest, ResourcePathsNeedMoreThanTwoCharacters)
{
    studio::GUIReader::getInstance()->setFilePath("ui/");
    auto* reader = studio::WidgetReader::getInstance();
    studio::stExpBinNode* paths = widget(9);
    studio::stExpBinNode* longValue = &paths->getChildArray(&loader)[0];
    studio::stExpBinNode* shortValue = &paths->getChildArray(&loader)[1];
    // The third argument is the resource type. Type 0 puts the file path of the GUI reader in
    // front, type 1 returns the bare name, and type 2 gives an empty path.
    EXPECT_EQ(reader->resourcePathFromBinary(&loader, longValue, 0), "ui/abcde");
    EXPECT_EQ(reader->resourcePathFromBinary(&loader, longValue, 1), "abcde");
    EXPECT_EQ(reader->resourcePathFromBinary(&loader, longValue, 2), "");
    // Too short to count as a path, so even type 0 yields an empty string and not the bare prefix
    // "ui/".
    EXPECT_EQ(reader->resourcePathFromBinary(&loader, shortValue, 0), "");

    const rapidjson::Document options = widgetTestJson(R"({"path": "a.png"})");
    // The JSON form follows the same rule for types 0 and 1, and a missing key gives an empty path
    // without the prefix.
    EXPECT_EQ(reader->resourcePathFromJson(options, "path", 0), "ui/a.png");
    EXPECT_EQ(reader->resourcePathFromJson(options, "path", 1), "a.png");
    EXPECT_EQ(reader->resourcePathFromJson(options, "missing", 0), "");
}

TEST_F(WidgetReaderBinaryTest, TypeReadersInTheBinaryForm)
{
    // The prefix points at the fixture directory, so that the image names in the options can be
    // found.
    studio::GUIReader::getInstance()->setFilePath(std::string(TESSERA_TEST_FIXTURES) + "/widgets/");
    auto* button = tessera::ui::Button::create();
    studio::ButtonReader::getInstance()->setPropsFromBinary(button, &loader, widget(2));
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(button->getCapInsetsNormalRenderer().origin.x, 2.0f);
    EXPECT_TRUE(tessera::testing::sizeEquals(button->getContentSize(), tessera::Size(60, 30))); // the scale-9 size after the staged one
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_EQ(button->getTitleColor(), tessera::Color3B(9, 255, 255));
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18.0f);
    EXPECT_TRUE(button->isFlippedX());
    EXPECT_FLOAT_EQ(button->getAnchorPoint().x, 0.25f);

    auto* plain = tessera::ui::Button::create();
    // A colour that differs from the default, to show that the reader writes white when the colour
    // keys are missing and does not keep what was there.
    plain->setTitleColor(tessera::Color3B(1, 2, 3));
    studio::ButtonReader::getInstance()->setPropsFromBinary(plain, &loader, widget(3));
    EXPECT_FALSE(plain->isScale9Enabled());
    EXPECT_EQ(plain->getCapInsetsNormalRenderer().origin.x, 0.0f); // insets only in scale-9 mode
    EXPECT_EQ(plain->getTitleColor(), tessera::Color3B(255, 255, 255));
    EXPECT_TRUE(tessera::testing::sizeEquals(plain->getContentSize(), tessera::Size(40, 20)));

    auto* image = tessera::ui::ImageView::create();
    studio::ImageViewReader::getInstance()->setPropsFromBinary(image, &loader, widget(4));
    // The insets stay at zero because this image is not in scale-9 mode.
    EXPECT_EQ(image->getCapInsets().origin.x, 0.0f);
    EXPECT_FALSE(image->isScale9Enabled());

    auto* text = tessera::ui::Text::create();
    studio::TextReader::getInstance()->setPropsFromBinary(text, &loader, widget(5));
    EXPECT_EQ(text->getString(), "Hello");
    EXPECT_FLOAT_EQ(text->getFontSize(), 24.0f);
    // Unlike the JSON form, where a width alone changes nothing, the width is taken here and the
    // height stays 0.
    EXPECT_TRUE(tessera::testing::sizeEquals(text->getTextAreaSize(), tessera::Size(50, 0)));
    EXPECT_EQ(text->getTextHorizontalAlignment(), tessera::TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), tessera::TextVAlignment::CENTER);
    EXPECT_TRUE(text->isTouchScaleChangeEnabled());
    EXPECT_EQ(text->getColor(), tessera::Color3B(255, 40, 255));

    auto* layout = tessera::ui::Layout::create();
    // Set beforehand to a value the reader would not produce by itself, so that keeping it can be
    // told from writing a default.
    layout->setBackGroundColorOpacity(77);
    studio::LayoutReader::getInstance()->setPropsFromBinary(layout, &loader, widget(6));
    EXPECT_TRUE(tessera::testing::sizeEquals(layout->getContentSize(), tessera::Size(kWidth, kHeight))); // adapt-screen over width
    EXPECT_EQ(layout->getBackGroundColor(), tessera::Color3B(1, 2, 3));
    // Only the red part differs from zero here, whereas the missing parts of the background image
    // colour below become 255.
    EXPECT_EQ(layout->getBackGroundStartColor(), tessera::Color3B(4, 0, 0));
    EXPECT_EQ(layout->getBackGroundColorType(), tessera::ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 77); // kept without "bgColorOpacity"
    EXPECT_EQ(layout->getBackGroundColorVector(), tessera::Vec2(1, 0));
    EXPECT_EQ(layout->getBackGroundImageCapInsets().origin.x, 6.0f);
    EXPECT_EQ(layout->getBackGroundImageColor(), tessera::Color3B(11, 255, 255));
    EXPECT_EQ(layout->getLayoutType(), tessera::ui::Layout::Type::VERTICAL);
    EXPECT_TRUE(layout->isClippingEnabled());

    // The adapt-screen flag belongs to that panel only.
    auto* next = tessera::ui::Layout::create();
    // The layout reader is a shared instance that has just read a panel filling the screen. If the
    // flag stayed set, this layout would come out at the size of the screen and not at zero.
    studio::LayoutReader::getInstance()->setPropsFromBinary(next, &loader, widget(7));
    EXPECT_TRUE(tessera::testing::sizeEquals(next->getContentSize(), tessera::Size::ZERO));

    auto* scroll = tessera::ui::ScrollView::create();
    // The node just read as a layout is read again as a scroll view; each reader picks out the
    // keys it knows.
    studio::ScrollViewReader::getInstance()->setPropsFromBinary(scroll, &loader, widget(7));
    EXPECT_EQ(scroll->getDirection(), tessera::ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().width, 300.0f);

    auto* list = tessera::ui::ListView::create();
    studio::ListViewReader::getInstance()->setPropsFromBinary(list, &loader, widget(8));
    EXPECT_EQ(list->getDirection(), tessera::ui::ScrollView::Direction::VERTICAL);
    // The container keeps the fraction of the margin, while the csd form cuts it to a whole
    // number.
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 6.5f);
}

// ---- UI JSON of the type readers

TEST_F(WidgetReaderTest, TypeReadersInTheJsonForm)
{
    studio::GUIReader::getInstance()->setFilePath(std::string(TESSERA_TEST_FIXTURES) + "/widgets/");
    // Each row brings its own widget, reader and options. The readers are called through their
    // common interface, so one loop serves them all.
    struct Case {
        const char* name;
        std::function<Widget*()> create;
        studio::WidgetReaderProtocol* reader;
        const char* json;
        std::function<void(Widget*)> check;
    } cases[] = {
        {"button text null keeps the title", [] { return tessera::ui::Button::create(); },
         studio::ButtonReader::getInstance(), R"({"text": null, "scale9Enable": true, "scale9Width": 9})",
         [](Widget* w) {
             // The row's create function makes exactly this class, which is what the cast in each
             // check relies on.
             auto* b = static_cast<tessera::ui::Button*>(w);
             // A null text is treated as absent, so the title set by the loop before reading is
             // still there.
             EXPECT_EQ(b->getTitleText(), "before");
             EXPECT_TRUE(tessera::testing::sizeEquals(b->getContentSize(), tessera::Size::ZERO)); // only width: no scale-9 size
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 14.0f);
         }},
        {"button title", [] { return tessera::ui::Button::create(); }, studio::ButtonReader::getInstance(),
         R"({"text": "Go", "textColorG": 7, "fontSize": 20, "fontName": "Arial", "scale9Enable": true,
             "scale9Width": 50, "scale9Height": 25, "capInsetsX": 3})",
         [](Widget* w) {
             auto* b = static_cast<tessera::ui::Button*>(w);
             EXPECT_EQ(b->getTitleText(), "Go");
             EXPECT_EQ(b->getTitleColor(), tessera::Color3B(255, 7, 255));
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 20.0f);
             // Both scale-9 measures are given, so they decide the size; the row above has only
             // the width and gets none.
             EXPECT_TRUE(tessera::testing::sizeEquals(b->getContentSize(), tessera::Size(50, 25)));
             EXPECT_FLOAT_EQ(b->getCapInsetsNormalRenderer().origin.x, 3.0f);
         }},
        {"image scale-9 defaults", [] { return tessera::ui::ImageView::create(); },
         studio::ImageViewReader::getInstance(),
         R"({"scale9Enable": true, "fileNameData": {"path": "panel.png", "resourceType": 0}})",
         [](Widget* w) {
             auto* i = static_cast<tessera::ui::ImageView*>(w);
             // Without measures of its own, a scale-9 image takes 80 by 80, with insets of one
             // unit in width and height.
             EXPECT_TRUE(tessera::testing::sizeEquals(i->getContentSize(), tessera::Size(80, 80)));
             EXPECT_EQ(widgetTestRect(i->getCapInsets()), widgetTestRect(tessera::Rect(0, 0, 1, 1)));
         }},
        {"image without scale-9", [] { return tessera::ui::ImageView::create(); },
         studio::ImageViewReader::getInstance(), R"({"width": 4, "height": 4})",
         [](Widget* w) { EXPECT_FALSE(static_cast<tessera::ui::ImageView*>(w)->isScale9Enabled()); }},
        {"text defaults", [] { return tessera::ui::Text::create(); }, studio::TextReader::getInstance(),
         R"({"areaWidth": 30})",
         [](Widget* w) {
             auto* t = static_cast<tessera::ui::Text*>(w);
             // Missing keys are filled in with a text and a font size, in contrast to the text
             // area, which is left alone unless both of its measures are present.
             EXPECT_EQ(t->getString(), "Text Label");
             EXPECT_FLOAT_EQ(t->getFontSize(), 20.0f);
             EXPECT_TRUE(tessera::testing::sizeEquals(t->getTextAreaSize(), tessera::Size::ZERO)); // one of the pair: unchanged
         }},
        {"plain layout", [] { return tessera::ui::Layout::create(); }, studio::LayoutReader::getInstance(), R"({})",
         [](Widget* w) {
             auto* l = static_cast<tessera::ui::Layout*>(w);
             // Defaults for the background differ by type reader: this colour belongs to the
             // layout, and the rows below expect others for scroll, list and page views.
             EXPECT_EQ(l->getBackGroundColor(), tessera::Color3B(150, 200, 255));
             EXPECT_EQ(l->getBackGroundColorOpacity(), 100);
             EXPECT_EQ(l->getBackGroundColorType(), tessera::ui::Layout::BackGroundColorType::SOLID);
             EXPECT_EQ(l->getBackGroundColorVector(), tessera::Vec2(0, -0.5f));
         }},
        {"layout adapts to the screen", [] { return tessera::ui::Layout::create(); },
         studio::LayoutReader::getInstance(), R"({"adaptScreen": true, "width": 5, "height": 5})",
         [](Widget* w) { EXPECT_TRUE(tessera::testing::sizeEquals(w->getContentSize(), tessera::Size(kWidth, kHeight))); }},
        {"scroll view defaults", [] { return tessera::ui::ScrollView::create(); },
         studio::ScrollViewReader::getInstance(), R"({"width": 10, "height": 10})",
         [](Widget* w) {
             auto* s = static_cast<tessera::ui::ScrollView*>(w);
             EXPECT_EQ(s->getBackGroundColor(), tessera::Color3B(255, 150, 100));
             // The inner container falls back to 200 by 200 whatever the outer size, here 10 by
             // 10.
             EXPECT_TRUE(tessera::testing::sizeEquals(s->getInnerContainerSize(), tessera::Size(200, 200)));
             EXPECT_EQ(s->getDirection(), tessera::ui::ScrollView::Direction::VERTICAL);
         }},
        {"list view defaults", [] { return tessera::ui::ListView::create(); }, studio::ListViewReader::getInstance(),
         R"({"itemMargin": 3})",
         [](Widget* w) {
             auto* l = static_cast<tessera::ui::ListView*>(w);
             EXPECT_EQ(l->getBackGroundColor(), tessera::Color3B(150, 150, 255));
             // A list without a direction runs horizontally, whereas a scroll view without one
             // runs vertically.
             EXPECT_EQ(l->getDirection(), tessera::ui::ScrollView::Direction::HORIZONTAL);
             EXPECT_FLOAT_EQ(l->getItemsMargin(), 3.0f);
         }},
        {"page view colours", [] { return tessera::ui::PageView::create(); }, studio::PageViewReader::getInstance(),
         R"({})",
         [](Widget* w) {
             auto* p = static_cast<tessera::ui::PageView*>(w);
             EXPECT_EQ(p->getBackGroundColor(), tessera::Color3B(150, 150, 100));
             EXPECT_EQ(p->getBackGroundEndColor(), tessera::Color3B(255, 150, 100));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = c.create();
        // Only buttons get a starting title. It has to be in place before the options are read, so
        // that "kept" and "emptied" look different.
        if (auto* button = dynamic_cast<tessera::ui::Button*>(widget)) button->setTitleText("before");
        const rapidjson::Document options = widgetTestJson(c.json);
        c.reader->setPropsFromJsonDictionary(widget, options);
        c.check(widget);
    }
}

// ---- csd elements through the csb tables

TEST_F(WidgetReaderTest, CommonWidgetTableFromCsd)
{
    auto* node = throughCsb<csb::WidgetOptions>(
        studio::WidgetReader::getInstance(),
        R"(<AbstractNodeData Name="w" Tag="4" ActionTag="12" CallBackType="Click" CallBackName="onGo"
             VisibleForFrame="False" Alpha="300" TouchEnable="True" UserData="ud">
             <Size X="30" Y="20"/><Position X="5" Y="6"/><AnchorPoint ScaleX="0.5" ScaleY="1"/>
             <CColor A="255" R="10" G="20" B="30"/></AbstractNodeData>)");
    auto* widget = dynamic_cast<Widget*>(node);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getName(), "w");
    EXPECT_EQ(widget->getCallbackType(), "Click");
    EXPECT_EQ(widget->getCallbackName(), "onGo");
    EXPECT_FALSE(widget->isVisible());
    // 300 is 256 + 44, and only one byte is stored.
    EXPECT_EQ(widget->getOpacity(), 44); // the low byte of 300
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_TRUE(tessera::testing::sizeEquals(widget->getContentSize(), tessera::Size(30, 20)));
    EXPECT_EQ(widget->getAnchorPoint(), tessera::Vec2(0.5f, 1));
    EXPECT_EQ(widget->getColor(), tessera::Color3B(10, 20, 30));
    EXPECT_EQ(widget->getActionTag(), 12);
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    // The layout component is attached by the reader even though the element carries no layout
    // settings.
    EXPECT_NE(widget->getComponent(tessera::ui::LayoutComponent::kComponentName), nullptr);

    // Options applied twice leave one extension-data component.
    studio::WidgetReader::getInstance()->setPropsWithFlatBuffers(widget,
                                                                 static_cast<const flatbuffers::Table*>(table));
    // The first removal must succeed and leave nothing behind under that name.
    EXPECT_TRUE(widget->removeComponent(studio::ComExtensionData::ComponentName));
    EXPECT_EQ(widget->getComponent(studio::ComExtensionData::ComponentName), nullptr);
}

TEST_F(WidgetReaderTest, ButtonTableFromCsd)
{
    // Each check sees both sides: the table the XML step wrote and the button read back from it. A
    // wrong value can so be traced to the writing or to the reading half.
    struct Case {
        const char* xml;
        std::function<void(const csb::ButtonOptions*, tessera::ui::Button*)> check;
    } cases[] = {
        {R"(<O Scale9Enable="True"><Size X="120" Y="40"/><TextColor A="100" R="1" G="2" B="3"/></O>)",
         [](const csb::ButtonOptions* t, tessera::ui::Button* b) {
             // The element's size is copied into the scale-9 size only when the mode is on; the
             // next row leaves the mode off and finds 0 there.
             EXPECT_FLOAT_EQ(t->scale9Size()->width(), 120.0f);
             // The alpha of 100 in the element does not reach the table, which holds full opacity.
             EXPECT_EQ(t->textColor()->a(), 255);
             EXPECT_TRUE(tessera::testing::sizeEquals(b->getContentSize(), tessera::Size(120, 40)));
             EXPECT_EQ(b->getTitleColor(), tessera::Color3B(1, 2, 3));
         }},
        {R"(<O><Size X="120" Y="40"/></O>)",
         [](const csb::ButtonOptions* t, tessera::ui::Button* b) {
             EXPECT_FLOAT_EQ(t->scale9Size()->width(), 0.0f);
             EXPECT_TRUE(tessera::testing::sizeEquals(b->getContentSize(), tessera::Size(120, 40))); // the common size
             EXPECT_EQ(t->fontSize(), 14);
             // With no DisplayState the button is bright and enabled.
             EXPECT_TRUE(b->isBright());
             EXPECT_TRUE(b->isEnabled());
         }},
        {R"(<O FontSize="0" DisplayState="true" ButtonText="Go"/>)",
         [](const csb::ButtonOptions* t, tessera::ui::Button* b) {
             // 0 is the read default, so the writer leaves it out.
             EXPECT_FALSE(widgetTestStores(t, csb::ButtonOptions::VT_FONTSIZE));
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 0.0f);
             // "true" in lower case does not count as true, so the button comes out dimmed and
             // disabled.
             EXPECT_FALSE(b->isBright());
             EXPECT_FALSE(b->isEnabled());
             EXPECT_EQ(b->getTitleText(), "Go");
         }},
        {R"(<O OutlineEnabled="True" ShadowEnabled="True" ButtonText="x"><OutlineColor R="255"/></O>)",
         [](const csb::ButtonOptions* t, tessera::ui::Button* b) {
             // The outline width equals the default of its field. The getter reports 1 although
             // the next line shows that nothing was stored.
             EXPECT_EQ(t->outlineSize(), 1);
             EXPECT_FALSE(widgetTestStores(t, csb::ButtonOptions::VT_OUTLINESIZE));
             EXPECT_FLOAT_EQ(t->shadowOffsetY(), -2.0f);
             ASSERT_NE(b->getTitleRenderer(), nullptr);
             EXPECT_TRUE(b->getTitleRenderer()->isShadowEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* button = dynamic_cast<tessera::ui::Button*>(
            throughCsb<csb::ButtonOptions>(studio::ButtonReader::getInstance(), c.xml));
        ASSERT_NE(button, nullptr);
        // The table is fetched right after the conversion, while it still belongs to this row's
        // button.
        c.check(lastTable<csb::ButtonOptions>(), button);
    }
}

TEST_F(WidgetReaderTest, ImageViewAndTextTablesFromCsd)
{
    // A full path, so the image is found without setting the prefix of the GUI reader.
    const std::string imageFile = std::string(TESSERA_TEST_FIXTURES) + "/widgets/panel.png";
    auto* image = dynamic_cast<tessera::ui::ImageView*>(throughCsb<csb::ImageViewOptions>(
        studio::ImageViewReader::getInstance(),
        R"(<O Scale9Enable="True" Scale9OriginX="2" Scale9Width="5"><Size X="33" Y="44"/>
             <FileData Type="Normal" Path=")" + imageFile + R"(" Plist=""/></O>)"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(tessera::testing::sizeEquals(image->getContentSize(), tessera::Size(33, 44)));
    // Attributes missing from the csd element count as 0, so the insets are (2, 0, 5, 0). The JSON
    // form would fill in 1 for a missing height.
    EXPECT_EQ(widgetTestRect(image->getCapInsets()), widgetTestRect(tessera::Rect(2, 0, 5, 0)));
    EXPECT_TRUE(image->isScale9Enabled());
    EXPECT_EQ(lastTable<csb::ImageViewOptions>()->fileNameData()->resourceType(), 0);
    // The element has a Plist attribute, but a resource of type "Normal" is a file and records no
    // sheet.
    EXPECT_TRUE(studio::CsdFlatBuffersConverter::getInstance()->textureList.empty());
    // A frame that is not in the cache: no image, no message.
    auto* frameImage = dynamic_cast<tessera::ui::ImageView*>(throughCsb<csb::ImageViewOptions>(
        studio::ImageViewReader::getInstance(),
        R"(<O><FileData Type="PlistSubImage" Path="absent-frame.png" Plist="sheet.plist"/></O>)"));
    ASSERT_NE(frameImage, nullptr);
    // The sheet is recorded while the options are written, so it is listed even though its frame
    // cannot be found when they are read.
    EXPECT_EQ(studio::CsdFlatBuffersConverter::getInstance()->textureList.size(), 1u);

    auto* plainImage = dynamic_cast<tessera::ui::ImageView*>(throughCsb<csb::ImageViewOptions>(
        studio::ImageViewReader::getInstance(), R"(<O><Size X="33" Y="44"/></O>)"));
    ASSERT_NE(plainImage, nullptr);
    // With the mode off the scale-9 size is zero, yet the widget still gets its 33 by 44 from the
    // common options.
    EXPECT_FLOAT_EQ(lastTable<csb::ImageViewOptions>()->scale9Size()->width(), 0.0f);
    EXPECT_TRUE(tessera::testing::sizeEquals(plainImage->getContentSize(), tessera::Size(33, 44)));

    // As for the buttons, each row checks the written table and the text widget made from it.
    struct Case {
        const char* xml;
        std::function<void(const csb::TextOptions*, tessera::ui::Text*)> check;
    } cases[] = {
        {R"(<O HorizontalAlignmentType="HT_Middle"/>)",
         [](const csb::TextOptions* t, tessera::ui::Text* text) {
             EXPECT_EQ(t->text()->str(), "Text Label");
             EXPECT_EQ(t->fontSize(), 20);
             // "HT_Middle" is not a name the reader knows, so the alignment falls back to 0;
             // "HT_Right" in the next row gives 2.
             EXPECT_EQ(t->hAlignment(), 0);
             EXPECT_EQ(text->getString(), "Text Label");
             EXPECT_TRUE(tessera::testing::sizeEquals(text->getTextAreaSize(), tessera::Size::ZERO));
             EXPECT_TRUE(text->isIgnoreContentAdaptWithSize()); // not a custom size
         }},
        {R"(<O LabelText="Hi" IsCustomSize="True" HorizontalAlignmentType="HT_Right" AreaWidth="40" AreaHeight="10">
              <Size X="70" Y="30"/><CColor A="255" R="255" G="0" B="0"/></O>)",
         [](const csb::TextOptions* t, tessera::ui::Text* text) {
             EXPECT_EQ(t->hAlignment(), 2);
             EXPECT_EQ(text->getString(), "Hi");
             // The area the text is laid out in and the size of the widget are separate settings:
             // 40 by 10 against 70 by 30.
             EXPECT_TRUE(tessera::testing::sizeEquals(text->getTextAreaSize(), tessera::Size(40, 10)));
             EXPECT_TRUE(tessera::testing::sizeEquals(text->getContentSize(), tessera::Size(70, 30)));
             // The common colour goes to the letters; the node keeps its own.
             EXPECT_EQ(text->getTextColor(), tessera::Color4B(255, 0, 0, 255));
             EXPECT_EQ(text->getColor(), tessera::Color3B(255, 255, 255));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* text =
            dynamic_cast<tessera::ui::Text*>(throughCsb<csb::TextOptions>(studio::TextReader::getInstance(), c.xml));
        ASSERT_NE(text, nullptr);
        c.check(lastTable<csb::TextOptions>(), text);
    }
}

TEST_F(WidgetReaderTest, PanelTablesFromCsd)
{
    // One element serves the layout, the scroll view and the list view. Each reader takes the
    // attributes it knows and passes over the rest, so the values for all three can sit side by
    // side.
    const char* panelXml = R"(<O ClipAble="True" ComboBoxIndex="2" BackColorAlpha="300" Scale9Enable="True"
        Scale9OriginX="1" ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True" ItemMargin="5.7"
        DirectionType="Vertical" HorizontalType="Align_Elsewhere">
        <Size X="300" Y="200"/><SingleColor R="1" G="2" B="3"/><FirstColor R="4"/><EndColor B="6"/>
        <InnerNodeSize Width="500" Height="600"/></O>)";

    auto* layout = dynamic_cast<tessera::ui::Layout*>(
        throughCsb<csb::PanelOptions>(studio::LayoutReader::getInstance(), panelXml));
    ASSERT_NE(layout, nullptr);
    const auto* panel = lastTable<csb::PanelOptions>();
    // The opacity is kept in one byte, so 300 becomes 300 - 256 = 44.
    EXPECT_EQ(panel->bgColorOpacity(), 44);
    // The element names no colour vector, and the table then holds the same downward direction
    // that the JSON form uses as its default.
    EXPECT_FLOAT_EQ(panel->colorVector()->vectorY(), -0.5f);
    EXPECT_TRUE(tessera::testing::sizeEquals(layout->getContentSize(), tessera::Size(300, 200)));
    EXPECT_EQ(layout->getBackGroundImageCapInsets().origin.x, 1.0f);
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getBackGroundColor(), tessera::Color3B(1, 2, 3));
    // Only R is given for the first colour and only B for the end colour. Parts left out become 0
    // here, not 255 as in the JSON form.
    EXPECT_EQ(layout->getBackGroundStartColor(), tessera::Color3B(4, 0, 0));
    EXPECT_EQ(layout->getBackGroundEndColor(), tessera::Color3B(0, 0, 6));

    auto* scroll = dynamic_cast<tessera::ui::ScrollView*>(
        throughCsb<csb::ScrollViewOptions>(studio::ScrollViewReader::getInstance(), panelXml));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getDirection(), tessera::ui::ScrollView::Direction::BOTH);
    EXPECT_TRUE(scroll->isBounceEnabled());
    // The inner size comes from the InnerNodeSize element, which uses Width and Height where Size
    // uses X and Y.
    EXPECT_TRUE(tessera::testing::sizeEquals(scroll->getInnerContainerSize(), tessera::Size(500, 600)));
    EXPECT_EQ(scroll->getBackGroundColor(), tessera::Color3B(1, 2, 3));

    auto* plainScroll = dynamic_cast<tessera::ui::ScrollView*>(
        throughCsb<csb::ScrollViewOptions>(studio::ScrollViewReader::getInstance(), "<O/>"));
    ASSERT_NE(plainScroll, nullptr);
    // An element without a direction gives NONE, while the JSON form falls back to vertical.
    EXPECT_EQ(plainScroll->getDirection(), tessera::ui::ScrollView::Direction::NONE);

    auto* list = dynamic_cast<tessera::ui::ListView*>(
        throughCsb<csb::ListViewOptions>(studio::ListViewReader::getInstance(), panelXml));
    ASSERT_NE(list, nullptr);
    // "Vertical" has the default value of the field and is therefore not stored. That is not the
    // same as leaving DirectionType out, which gives a horizontal list, as checked further down.
    EXPECT_FALSE(widgetTestStores(lastTable<csb::ListViewOptions>(), csb::ListViewOptions::VT_DIRECTION));
    // The field holds whole numbers, so 5.7 is cut to 5 and not rounded to 6.
    EXPECT_EQ(lastTable<csb::ListViewOptions>()->itemMargin(), 5);
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 5.0f);
    EXPECT_EQ(list->getDirection(), tessera::ui::ScrollView::Direction::VERTICAL);

    auto* plainList = dynamic_cast<tessera::ui::ListView*>(
        throughCsb<csb::ListViewOptions>(studio::ListViewReader::getInstance(), "<O/>"));
    ASSERT_NE(plainList, nullptr);
    EXPECT_EQ(plainList->getDirection(), tessera::ui::ScrollView::Direction::HORIZONTAL);

    auto* page = dynamic_cast<tessera::ui::PageView*>(
        throughCsb<csb::PageViewOptions>(studio::PageViewReader::getInstance(), "<O><Size X=\"30\" Y=\"20\"/></O>"));
    ASSERT_NE(page, nullptr);
    // Without colour elements the csd form gives black, unlike the JSON form's defaults.
    EXPECT_EQ(page->getBackGroundColor(), tessera::Color3B(0, 0, 0));
    // The missing colour is still written as opaque: black with an alpha of 255.
    EXPECT_EQ(lastTable<csb::PageViewOptions>()->bgColor()->a(), 255);
    EXPECT_TRUE(tessera::testing::sizeEquals(page->getContentSize(), tessera::Size(30, 20)));
}

TEST_F(WidgetReaderTest, ResourceTypeRuleAndSheetListFollowTheSimulatorFlag)
{
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    // The expected value is the resource type, 0 for a file and 1 for a frame of a sheet.
    // "Default" and "Normal" mean a file. "MarkedSubImage" is a file in simulator mode and a frame
    // otherwise. The remaining rows, the empty type among them, give a frame.
    struct Case {
        const char* type;
        bool simulator;
        int expected;
    } cases[] = {{"MarkedSubImage", true, 0}, {"MarkedSubImage", false, 1}, {"Default", false, 0},
                 {"Default", true, 0},        {"Normal", false, 0},         {"", true, 1},
                 {"PlistSubImage", true, 1}};
    for (const Case& c : cases) {
        converter->simulatorMode = c.simulator;
        EXPECT_EQ(converter->getResourceType(c.type), c.expected) << c.type << " " << c.simulator;
        // The readers answer through the same rule, so they have to follow the converter's flag as
        // well.
        EXPECT_EQ(studio::LayoutReader::getInstance()->getResourceType(c.type), c.expected);
        EXPECT_EQ(studio::PageViewReader::getInstance()->getResourceType(c.type), c.expected);
    }

    // Each frame resource records its sheet, in order, duplicates kept; files record nothing.
    for (bool simulator : {false, true}) {
        SCOPED_TRACE(simulator);
        // The flag must be set before the element is converted, because the type is decided while
        // the options are written.
        converter->simulatorMode = simulator;
        throughCsb<csb::ButtonOptions>(studio::ButtonReader::getInstance(),
                                       R"(<O><NormalFileData Type="MarkedSubImage" Path="a" Plist="s.plist"/>
                                             <PressedFileData Type="Other" Path="b" Plist="s.plist"/>
                                             <DisabledFileData Type="Normal" Path="c" Plist="t.plist"/>
                                             <FontResource Type="Other" Path="f.ttf" Plist="u.plist"/></O>)");
        // Without the simulator the normal and the pressed image are both frames, so "s.plist" is
        // listed twice. With it only the pressed one is, which leaves 1. The disabled image is a
        // file, and the font adds nothing even though its type is "Other". The count of 1 after a
        // pass that left 2 also shows that each conversion starts with an empty list.
        EXPECT_EQ(converter->textureList.size(), simulator ? 1u : 2u);
        const auto* options = lastTable<csb::ButtonOptions>();
        EXPECT_EQ(options->normalData()->resourceType(), simulator ? 0 : 1);
        EXPECT_EQ(options->pressedData()->resourceType(), 1);
        EXPECT_EQ(options->disabledData()->resourceType(), 0);
    }
}

TEST_F(WidgetReaderTest, SpriteTableFromCsdSimulatorOnAndOff)
{
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    const std::string imageFile = std::string(TESSERA_TEST_FIXTURES) + "/widgets/panel.png";
    for (bool simulator : {false, true}) {
        SCOPED_TRACE(simulator);
        converter->simulatorMode = simulator;
        auto* sprite = dynamic_cast<tessera::Sprite*>(throughCsb<csb::SpriteOptions>(
            studio::SpriteReader::getInstance(),
            R"(<O Name="s"><FileData Type="MarkedSubImage" Path="absent.png" Plist="s.plist"/></O>)"));
        // The frame does not exist in either mode, but the sprite is created all the same and
        // carries its name.
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getName(), "s");
        // The same element turns from a frame into a file when the simulator flag is on, and with
        // that its sheet disappears from the list.
        EXPECT_EQ(lastTable<csb::SpriteOptions>()->fileNameData()->resourceType(), simulator ? 0 : 1);
        EXPECT_EQ(converter->textureList.size(), simulator ? 0u : 1u);

        auto* fileSprite = dynamic_cast<tessera::Sprite*>(throughCsb<csb::SpriteOptions>(
            studio::SpriteReader::getInstance(), R"(<O><FileData Type="Normal" Path=")" + imageFile + R"("/></O>)"));
        ASSERT_NE(fileSprite, nullptr);
        // The sprite takes its size from the picture itself, since the element gives none.
        EXPECT_TRUE(tessera::testing::sizeEquals(fileSprite->getContentSize(), tessera::Size(20, 20)));
        // Empty again after the conversion above had recorded a sheet in the pass without the
        // simulator.
        EXPECT_TRUE(converter->textureList.empty());
    }
}

TEST_F(WidgetReaderTest, FieldsSitAtFourPlusTwiceTheirNumber)
{
    // A FlatBuffers vtable starts with two 16-bit sizes, 4 bytes in all, followed by one 16-bit
    // entry per field. Field 8 is thus found at 4 + 2 * 8 = 20. A field inserted in the middle of
    // the schema would move all later ones and make existing files read wrongly, which these
    // numbers are meant to catch.
    auto at = [](int field) { return 4 + 2 * field; };
    EXPECT_EQ(csb::ButtonOptions::VT_WIDGETOPTIONS, at(0));
    EXPECT_EQ(csb::ButtonOptions::VT_TEXTCOLOR, at(8));
    EXPECT_EQ(csb::ButtonOptions::VT_SHADOWBLURRADIUS, at(20));
    EXPECT_EQ(csb::ImageViewOptions::VT_SCALE9ENABLED, at(4));
    EXPECT_EQ(csb::TextOptions::VT_TEXT, at(4));
    EXPECT_EQ(csb::TextOptions::VT_SHADOWBLURRADIUS, at(18));
    EXPECT_EQ(csb::PanelOptions::VT_BGCOLOROPACITY, at(7));
    EXPECT_EQ(csb::PanelOptions::VT_BACKGROUNDSCALE9ENABLED, at(11));
    EXPECT_EQ(csb::ScrollViewOptions::VT_BOUNCEENABLED, at(14));
    EXPECT_EQ(csb::ListViewOptions::VT_VERTICALTYPE, at(18));
    EXPECT_EQ(csb::PageViewOptions::VT_BACKGROUNDSCALE9ENABLED, at(11));
    EXPECT_EQ(csb::WidgetOptions::VT_CALLBACKNAME, at(19));
    // The last widget field checked sits at 4 + 2 * 20 = 44, right behind the callback name at 42.
    EXPECT_EQ(csb::WidgetOptions::VT_LAYOUTCOMPONENT, at(20));
}

// ---- whole layouts

class WidgetReaderLoaderTest : public WidgetReaderTest {
protected:
    // A document whose nodes' options come from csd elements through each class's reader.
    struct Element {
        // The class name selects the reader that turns the XML into options and is also written
        // into the tree. The custom class name is only written, so a test can name a class for
        // which there is no reader.
        const char* classname;
        const char* xml;
        std::vector<Element> children;
        const char* customClassName = "";
    };

    flatbuffers::Offset<csb::NodeTree> node(flatbuffers::FlatBufferBuilder& b, const Element& e)
    {
        std::vector<flatbuffers::Offset<csb::NodeTree>> children;
        // Children are finished before their parent is begun, because FlatBuffers does not allow
        // one table to be built inside another.
        for (const Element& child : e.children) children.push_back(node(b, child));
        tinyxml2::XMLDocument document;
        document.Parse(e.xml);
        // The reader is looked up by the mapped class name with "Reader" appended and has to offer
        // the node reader interface.
        auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(tessera::ObjectFactory::getInstance()->createObject(
            tessera::CsbLoader::mapOldClassName(e.classname) + "Reader"));
        EXPECT_NE(reader, nullptr) << e.classname;
        auto data = reader->createOptionsWithFlatBuffers(document.RootElement(), &b);
        // The schema declares the options as the common widget table, whichever table the reader
        // really wrote, so the raw offset is wrapped in that type again. The file itself does not
        // say which table it holds; only the class name tells.
        auto options = csb::CreateOptions(b, flatbuffers::Offset<csb::WidgetOptions>(data.o));
        return csb::CreateNodeTree(b, b.CreateString(e.classname), b.CreateVector(children), options,
                                   b.CreateString(e.customClassName));
    }

    std::string document(const Element& root)
    {
        flatbuffers::FlatBufferBuilder b;
        auto tree = node(b, root);
        std::vector<flatbuffers::Offset<flatbuffers::String>> textures;
        // Both texture lists are written empty, from the same vector.
        b.Finish(csb::CreateCsbDocument(b, b.CreateString("1.0"), b.CreateVector(textures),
                                        b.CreateVector(textures), tree));
        // The bytes are copied out, because the builder and its buffer end with this function.
        return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    }

    // The loader is given a path, so the bytes have to be written to a file first. The path is
    // returned for direct use in the call.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path() + "/" + name;
        tessera::testing::writeAll(path, bytes);
        return path;
    }

    tessera::testing::TempDir dir{"widget-reader"};
};

TEST_F(WidgetReaderLoaderTest, LayoutOfWidgetsLoadsWithTheListAndPageRules)
{
    // A panel with five children. The list and the page view each hold one child they can accept
    // and one they cannot, which makes ten elements in all.
    const Element root{"Panel",
                       R"(<O Name="root"><Size X="64" Y="48"/></O>)",
                       {{"Button", R"(<O Name="go" ButtonText="Go"/>)", {}},
                        {"Text", R"(<O Name="label" LabelText="Hello"/>)", {}},
                        {"ListView",
                         R"(<O Name="list" DirectionType="Vertical"/>)",
                         {{"Text", R"(<O Name="item"/>)", {}}, {"Node", R"(<O Name="not an item"/>)", {}}}},
                        {"PageView",
                         R"(<O Name="pages"/>)",
                         {{"Panel", R"(<O Name="page"/>)", {}}, {"ImageView", R"(<O Name="not a page"/>)", {}}}},
                        {"ScrollView", R"(<O Name="scroll"/>)", {}}}};
    std::vector<std::string> attached;
    // The callback notes the name of each node it is given, so the calls can be counted after
    // loading.
    tessera::Node* layout = tessera::CsbLoader::createNode(
        write("widgets.csb", document(root)),
        [&attached](tessera::Ref* ref) { attached.push_back(static_cast<tessera::Node*>(ref)->getName()); });
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(dynamic_cast<tessera::ui::Layout*>(layout), nullptr);
    EXPECT_NE(dynamic_cast<tessera::ui::Button*>(layout->getChildByName("go")), nullptr);
    auto* label = dynamic_cast<tessera::ui::Text*>(layout->getChildByName("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Hello");
    auto* list = dynamic_cast<tessera::ui::ListView*>(layout->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    // Only the text becomes an item, because a plain node is not a widget.
    EXPECT_EQ(list->getItems().size(), 1u);
    auto* pages = dynamic_cast<tessera::ui::PageView*>(layout->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    // Being a widget is not enough for a page: the image view is left out and the panel is taken.
    EXPECT_EQ(pages->getItems().size(), 1u);
    EXPECT_NE(dynamic_cast<tessera::ui::ScrollView*>(layout->getChildByName("scroll")), nullptr);
    // Below the root there are 5 + 2 + 2 = 9 elements. The two that became neither item nor page
    // are part of that number.
    EXPECT_EQ(attached.size(), 9u);
}

TEST_F(WidgetReaderLoaderTest, OptionsThatAreNotTheirReadersTableAreRefused)
{
    // A plain node's table under a button's name: the button reader would read its fields as
    // offsets. The loader picks the reader by the custom class name, so the check must too.
    flatbuffers::FlatBufferBuilder b;
    const csb::Position position(0, 0);
    // The large number is an ordinary value in the common table. Taken for an offset, it would
    // lead far outside this small buffer.
    auto common = csb::CreateWidgetOptions(b, b.CreateString("n"), 0x7FFFFF00, nullptr, 0, true, 255, 0,
                                           &position);
    auto options = csb::CreateOptions(b, common);
    // The node calls itself "Node", which would suit the table, but its custom class is "Button",
    // and that decides which reader would get it.
    auto tree = csb::CreateNodeTree(b, b.CreateString("Node"), 0, options, b.CreateString("Button"));
    b.Finish(csb::CreateCsbDocument(b, b.CreateString("1.0"), 0, 0, tree));
    EXPECT_FALSE(studio::verifyCsbBuffer(b.GetBufferPointer(), b.GetSize()));

    // The second case has no custom class. Here the class name itself is "Button" while the
    // options are again only the common table.
    flatbuffers::FlatBufferBuilder plain;
    auto plainCommon = csb::CreateWidgetOptions(plain, plain.CreateString("n"), 0x7FFFFF00);
    auto plainTree =
        csb::CreateNodeTree(plain, plain.CreateString("Button"), 0, csb::CreateOptions(plain, plainCommon));
    plain.Finish(csb::CreateCsbDocument(plain, plain.CreateString("1.0"), 0, 0, plainTree));
    EXPECT_FALSE(studio::verifyCsbBuffer(plain.GetBufferPointer(), plain.GetSize()));
    // The loader must refuse the same bytes when they come from a file, returning no node instead
    // of handing them to the button reader.
    EXPECT_EQ(tessera::CsbLoader::createNode(write("lying.csb", std::string(reinterpret_cast<const char*>(
                                                                                 plain.GetBufferPointer()),
                                                                             plain.GetSize()))),
              nullptr);
}

// A game's own node class: its reader reads what the editor wrote for the base class, so the
// check takes the base class's table. (The common table refused every such sprite before.)
TEST_F(WidgetReaderLoaderTest, ACustomClassOfTheGameIsCheckedAsItsBaseClass)
{
    // Static, so the entry is made once and stays registered. Its name is the custom class
    // "WidgetTestSprite" used below with "Reader" appended, and it makes the ordinary sprite
    // reader.
    static const tessera::ObjectFactory::TypeEntry gameReader("WidgetTestSpriteReader",
                                                              &studio::SpriteReader::createInstance);
    const Element root{"Node",
                       R"(<O Name="root"/>)",
                       {{"Sprite", R"(<O Name="mine" FlipX="True"/>)", {}, "WidgetTestSprite"},
                        {"Sprite", R"(<O Name="unread"/>)", {}, "NoReaderAnywhere"}}};
    const std::string bytes = document(root);
    // The whole document passes, including the sprite whose custom class has no reader. Such a
    // node is merely left out when the tree is built.
    EXPECT_TRUE(studio::verifyCsbBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    tessera::Node* layout = tessera::CsbLoader::createNode(write("custom.csb", bytes));
    ASSERT_NE(layout, nullptr);
    auto* mine = dynamic_cast<tessera::Sprite*>(layout->getChildByName("mine"));
    ASSERT_NE(mine, nullptr) << "built by the game's reader from the sprite's table";
    // The flip exists only in the element's options, so finding it here shows that the reader was
    // given the right table.
    EXPECT_TRUE(mine->isFlippedX());
    EXPECT_EQ(layout->getChildByName("unread"), nullptr) << "no reader: no node";
}

} // namespace
