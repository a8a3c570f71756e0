// UI JSON files below version 0.2.5.0: the fixed class set, each type's own keys between the
// common and colour steps, the anchor rule, atlas sizes in points, and the screen on pixels.
#include <string>

#include <gtest/gtest.h>

#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSWidgetPropertiesReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"

namespace {

::testing::AssertionResult gui0250TestSizeIs(const tessera::Size& size, float width, float height)
{
    // Hands the comparison to Size::equals, but a failure prints the actual and the expected size,
    // which EXPECT_TRUE on a plain bool could not show.
    if (size.equals(tessera::Size(width, height))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << size.width << " x " << size.height << ", expected " << width << " x " << height;
}

// Each test writes a small UI file into a directory of its own and reads it through the shared
// GUIReader. The director, the reader, the action manager and the file cache outlive a test, so
// TearDown puts them back; a test that changes further global state has to restore that too.
class GUIReader0250Test : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        const std::string fixtures = std::string(TESSERA_TEST_FIXTURES) + "/json/";
        // The trees name their images without a directory, for example "red.png", so the images
        // must lie beside the file that load() writes.
        for (const char* image : {"red.png", "digits.png"})
            tessera::testing::writeAll(dir.path() + "/" + image, tessera::testing::readAll(fixtures + image));
    }
    void TearDown() override
    {
        // The atlas test sets the scale factor to 2. Resetting it here rather than at the end of
        // that test also covers the case where an ASSERT leaves the test early.
        tessera::Director::getInstance()->setContentScaleFactor(1);
        studio::GUIReader::destroyInstance();
        studio::ActionManagerEx::destroyInstance();
        // Names looked up during this test must not be answered from the cache in the next one,
        // which works in another directory.
        tessera::FileUtils::getInstance()->purgeCachedEntries();
        SceneFrame::TearDown();
    }

    // The root widget of a file holding `tree`, written beside the fixture images.
    tessera::ui::Widget* load(const std::string& tree, const std::string& versionMember = R"("version":"0.2.4.9",)")
    {
        // Each call overwrites the same file.json, so a test can load several trees in turn and
        // keep the widgets of the earlier ones. A versionMember has to bring its own trailing
        // comma, because it is placed directly before "widgetTree"; an empty string gives a file
        // without a version.
        const std::string path = dir.path() + "/file.json";
        tessera::testing::writeAll(path, "{" + versionMember + R"("widgetTree":)" + tree + "}");
        return studio::GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
    }
    // The options are the members alone, without the outer braces: the class "Button" with "tag":3
    // becomes {"classname":"Button","options":{"tag":3}}. The result is null both when the reader
    // builds nothing and when it builds another type, so one ASSERT_NE covers both cases.
    template <typename T>
    T* loadAs(const std::string& classname, const std::string& options)
    {
        return dynamic_cast<T*>(load(R"({"classname":")" + classname + R"(","options":{)" + options + "}}"));
    }

    tessera::testing::TempDir dir{"gui-0250"};
};

TEST_F(GUIReader0250Test, OldClassNamesBuildTheirWidgetsForOldAndUnversionedFiles)
{
    // The lambdas capture nothing and so convert to plain function pointers, which lets each row
    // carry its own type check.
    struct Case {
        const char* classname;
        bool (*is)(tessera::ui::Widget*);
    };
    using namespace tessera::ui;
    // Several old names share one widget: "Button" and "TextButton", "Label" and "TextArea",
    // "ScrollView" and "DragPanel". A dynamic_cast also accepts derived classes, so the "Panel"
    // row rules out a scroll view as well; otherwise a panel built as one would pass unnoticed.
    const Case cases[] = {
        {"Button", [](Widget* w) { return dynamic_cast<Button*>(w) != nullptr; }},
        {"TextButton", [](Widget* w) { return dynamic_cast<Button*>(w) != nullptr; }},
        {"CheckBox", [](Widget* w) { return dynamic_cast<CheckBox*>(w) != nullptr; }},
        {"Label", [](Widget* w) { return dynamic_cast<Text*>(w) != nullptr; }},
        {"TextArea", [](Widget* w) { return dynamic_cast<Text*>(w) != nullptr; }},
        {"LabelAtlas", [](Widget* w) { return dynamic_cast<TextAtlas*>(w) != nullptr; }},
        {"LabelBMFont", [](Widget* w) { return dynamic_cast<TextBMFont*>(w) != nullptr; }},
        {"LoadingBar", [](Widget* w) { return dynamic_cast<LoadingBar*>(w) != nullptr; }},
        {"ScrollView", [](Widget* w) { return dynamic_cast<ScrollView*>(w) != nullptr; }},
        {"DragPanel", [](Widget* w) { return dynamic_cast<ScrollView*>(w) != nullptr; }},
        {"TextField", [](Widget* w) { return dynamic_cast<TextField*>(w) != nullptr; }},
        {"ImageView", [](Widget* w) { return dynamic_cast<ImageView*>(w) != nullptr; }},
        {"Panel", [](Widget* w) { return dynamic_cast<Layout*>(w) != nullptr && dynamic_cast<ScrollView*>(w) == nullptr; }},
        {"Slider", [](Widget* w) { return dynamic_cast<Slider*>(w) != nullptr; }},
    };
    for (const char* version : {R"("version":"0.2.4.9",)", "", R"("version":"1.0.0",)"}) {
        for (const Case& c : cases) {
            // The tag shows that the options were applied too, not only that an object of the
            // right class was made.
            Widget* widget = load(R"({"classname":")" + std::string(c.classname) + R"(","options":{"tag":3}})", version);
            ASSERT_NE(widget, nullptr) << c.classname << " " << version;
            EXPECT_TRUE(c.is(widget)) << c.classname;
            EXPECT_EQ(widget->getTag(), 3) << c.classname;
        }
    }
    // Names of the newer files and unknown names give nothing.
    for (const char* name : {"Layout", "Text", "ListView", "PageView", "Widget", "button", ""})
        EXPECT_EQ(load(R"({"classname":")" + std::string(name) + R"("})"), nullptr) << name;
}

TEST_F(GUIReader0250Test, ScreenIsBuiltWithoutTheChildrenOfUnknownClasses)
{
    // The fixture is copied into the temporary directory so that its image names resolve against
    // the images SetUp placed there.
    const std::string path = dir.path() + "/old-screen.json";
    tessera::testing::writeAll(path, tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/json/old-screen.json"));
    tessera::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_TRUE(dynamic_cast<tessera::ui::Layout*>(root)->isClippingEnabled());
    EXPECT_EQ(root->getChildByName("mystery"), nullptr);
    EXPECT_EQ(root->getChildByName("orphan"), nullptr) << "children of an unknown class are not built";
    // The count backs up the two name lookups: a leftover widget with any other name, or a known
    // sibling lost along with the unknown class, would change it.
    EXPECT_EQ(root->getChildrenCount(), 5);

    auto* scroller = dynamic_cast<tessera::ui::ScrollView*>(root->getChildByName("scroller"));
    ASSERT_NE(scroller, nullptr);
    // The expected value comes from a fresh scroll view instead of a literal, so the check still
    // holds if the class default changes.
    EXPECT_EQ(scroller->isClippingEnabled(), tessera::ui::ScrollView::create()->isClippingEnabled())
        << "a scroll view's \"clipAble\" is ignored";
    EXPECT_TRUE(gui0250TestSizeIs(scroller->getInnerContainerSize(), 30, 10));
    EXPECT_EQ(scroller->getDirection(), tessera::ui::ScrollView::Direction::HORIZONTAL) << "2.7 is truncated to 2";
    EXPECT_TRUE(scroller->isBounceEnabled());

    auto* title = dynamic_cast<tessera::ui::Text*>(root->getChildByName("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Old");
    EXPECT_FLOAT_EQ(title->getFontSize(), 10);
    EXPECT_TRUE(gui0250TestSizeIs(title->getTextAreaSize(), 20, 8));
    EXPECT_EQ(title->getTextHorizontalAlignment(), tessera::TextHAlignment::CENTER);
    EXPECT_TRUE(title->isTouchScaleChangeEnabled());

    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(root->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 50);
    EXPECT_EQ(bar->getDirection(), tessera::ui::LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(gui0250TestSizeIs(bar->getVirtualRendererSize(), 8, 8)) << "the image beside the file";
}

TEST_F(GUIReader0250Test, CommonAndColourKeys)
{
    // With no options at all, the values below are what the reader leaves on a widget when every
    // key is absent.
    auto* plain = loadAs<tessera::ui::ImageView>("ImageView", "");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getName(), "default");
    EXPECT_FALSE(plain->isTouchEnabled());
    EXPECT_EQ(plain->getColor(), tessera::Color3B::WHITE);
    EXPECT_EQ(plain->getAnchorPoint(), tessera::Vec2(0.5f, 0.5f));

    // Of each pair only one key is given (scaleX, anchorPointY, flipX), and of the colours only
    // colorG, so the checks cover the given value and also what its absent partner gets.
    // "ignoreSize" is false so that the size from the file is kept.
    auto* set = loadAs<tessera::ui::ImageView>(
        "ImageView", R"("name":"","x":3,"y":4,"width":5,"height":6,"ignoreSize":false,"tag":7,"actiontag":8,
        "touchAble":true,"scaleX":2,"rotation":90,"visible":false,"ZOrder":4,"opacity":257,"colorG":0,
        "anchorPointY":1,"flipX":true)");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getName(), "") << "a present empty name stays empty";
    EXPECT_EQ(set->getPosition(), tessera::Vec2(3, 4));
    EXPECT_TRUE(gui0250TestSizeIs(set->getContentSize(), 5, 6));
    EXPECT_EQ(set->getActionTag(), 8);
    EXPECT_TRUE(set->isTouchEnabled());
    EXPECT_FLOAT_EQ(set->getScaleX(), 2);
    EXPECT_FLOAT_EQ(set->getScaleY(), 1);
    EXPECT_FLOAT_EQ(set->getRotation(), 90);
    EXPECT_FALSE(set->isVisible());
    EXPECT_EQ(set->getLocalZOrder(), 4);
    // 257 is 256 + 1, so cutting it to one byte leaves 1; clamping would have given 255.
    EXPECT_EQ(set->getOpacity(), 1) << "the low 8 bits";
    EXPECT_EQ(set->getColor(), tessera::Color3B(255, 0, 255)) << "absent components are 255";
    EXPECT_EQ(set->getAnchorPoint(), tessera::Vec2(0.5f, 1)) << "an absent anchor component is kept";
    EXPECT_TRUE(set->isFlippedX());
    EXPECT_FALSE(set->isFlippedY());
}

TEST_F(GUIReader0250Test, AnchorPointKeepsWhatTheOptionsLeaveOut)
{
    struct Case {
        const char* options;
        tessera::Vec2 expected;
    };
    // The start value (0.25, 0.75) differs from the usual centre (0.5, 0.5), so a component that
    // was kept can be told from one that was reset. The null row shows that a null key counts as
    // absent here.
    const Case cases[] = {
        {"{}", tessera::Vec2(0.25f, 0.75f)},
        {R"({"anchorPointX":null})", tessera::Vec2(0.25f, 0.75f)},
        {R"({"anchorPointX":1})", tessera::Vec2(1, 0.75f)},
        {R"({"anchorPointY":0})", tessera::Vec2(0.25f, 0)},
        {R"({"anchorPointX":0,"anchorPointY":1})", tessera::Vec2(0, 1)},
    };
    for (const Case& c : cases) {
        rapidjson::Document options;
        // Unlike the strings given to loadAs(), these rows are complete JSON objects with their
        // braces.
        options.Parse(c.options);
        auto* widget = tessera::ui::Widget::create();
        widget->setAnchorPoint(tessera::Vec2(0.25f, 0.75f));
        // The step is called directly, without a file, so that the test can choose the anchor the
        // widget has beforehand.
        studio::WidgetPropertiesReader::applyAnchorPoint(widget, options);
        EXPECT_EQ(widget->getAnchorPoint(), c.expected) << c.options;
    }
}

TEST_F(GUIReader0250Test, ButtonTitleFontAndScale9Size)
{
    auto* own = loadAs<tessera::ui::Button>("Button", R"("text":"Go","fontSize":9,"textColorR":10)");
    ASSERT_NE(own, nullptr);
    // A button made directly supplies the font name that a title has by itself, so no particular
    // font is written into the test.
    auto* reference = tessera::ui::Button::create();
    reference->setTitleText("Go");
    const std::string ownFont = reference->getTitleFontName();
    // The cases below expect an empty name when "fontName" is present but empty. If the button's
    // own font were empty as well, a kept font and an overwritten one would look the same.
    ASSERT_FALSE(ownFont.empty());
    EXPECT_EQ(own->getTitleFontName(), ownFont) << "without \"fontName\" the title keeps its font";
    EXPECT_EQ(own->getTitleText(), "Go");
    EXPECT_FLOAT_EQ(own->getTitleFontSize(), 9);
    EXPECT_EQ(own->getTitleColor(), tessera::Color3B(10, 255, 255));

    auto* empty = loadAs<tessera::ui::Button>("TextButton", R"("fontName":"")");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTitleFontName(), "");
    // For these text keys null counts as present and reads as an empty string, unlike a null
    // anchor component, which is skipped.
    auto* nulled = loadAs<tessera::ui::Button>("TextButton", R"("fontName":null,"text":null)");
    ASSERT_NE(nulled, nullptr);
    EXPECT_EQ(nulled->getTitleFontName(), "");
    EXPECT_EQ(nulled->getTitleText(), "");

    // No "width" or "height" is given, so 30 x 12 can only come from the scale-9 sizes.
    auto* scaled = loadAs<tessera::ui::Button>(
        "Button", R"("normal":"red.png","scale9Enable":true,"scale9Width":30,"scale9Height":12,
        "capInsetsX":1,"capInsetsY":1,"capInsetsWidth":6,"capInsetsHeight":6,"ignoreSize":false)");
    ASSERT_NE(scaled, nullptr);
    EXPECT_TRUE(scaled->isScale9Enabled());
    EXPECT_TRUE(gui0250TestSizeIs(scaled->getContentSize(), 30, 12));
    // Without both scale-9 sizes the common size holds.
    auto* half = loadAs<tessera::ui::Button>(
        "Button", R"("normal":"red.png","scale9Enable":true,"scale9Width":30,"width":11,"height":9,"ignoreSize":false)");
    ASSERT_NE(half, nullptr);
    // Only "scale9Width" is present. The two scale-9 sizes count as a pair, so the result is 11 x
    // 9 and not a mixed 30 x 9.
    EXPECT_TRUE(gui0250TestSizeIs(half->getContentSize(), 11, 9));
}

TEST_F(GUIReader0250Test, TypeKeySets)
{
    auto* box = loadAs<tessera::ui::CheckBox>("CheckBox", R"("backGroundBox":"red.png","selectedState":false)");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isSelected());
    // The second box proves that the key is read: the unselected state alone might just be the
    // default.
    EXPECT_TRUE(loadAs<tessera::ui::CheckBox>("CheckBox", R"("selectedState":true)")->isSelected());

    auto* field = loadAs<tessera::ui::TextField>(
        "TextField", R"("placeHolder":"name","text":"abc","fontSize":12,"fontName":"","touchSizeWidth":40,
        "touchSizeHeight":10,"maxLengthEnable":true,"maxLength":5,"passwordEnable":true,"passwordStyleText":"#")");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "name");
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(field->getFontSize(), 12);
    EXPECT_TRUE(gui0250TestSizeIs(field->getTouchSize(), 40, 10));
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 5);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_EQ(field->getPasswordStyleText(), "#");
    // Lengths are read only when switched on.
    auto* off = loadAs<tessera::ui::TextField>("TextField", R"("maxLength":5,"passwordStyleText":"#")");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->isMaxLengthEnabled());
    EXPECT_NE(off->getMaxLength(), 5);
    EXPECT_NE(off->getPasswordStyleText(), "#");

    auto* slider = loadAs<tessera::ui::Slider>(
        "Slider", R"("barFileName":"red.png","barTextureScale9Enable":true,"length":50,"percent":30,
        "ballNormal":"red.png","ignoreSize":false)");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_TRUE(slider->isScale9Enabled());
    // The file gives no "width", so 50 can only come from "length".
    EXPECT_FLOAT_EQ(slider->getContentSize().width, 50) << "scale 9 bars take the length";

    auto* panel = loadAs<tessera::ui::Layout>(
        "Panel", R"("colorType":2,"bgStartColorR":9,"bgEndColorB":7,"bgColorOpacity":300,"vectorX":1,"vectorY":0)");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColorType(), tessera::ui::Layout::BackGroundColorType::GRADIENT);
    // Absent gradient components are 0, while those of the widget colour and the title colour are
    // 255.
    EXPECT_EQ(panel->getBackGroundStartColor(), tessera::Color3B(9, 0, 0));
    EXPECT_EQ(panel->getBackGroundEndColor(), tessera::Color3B(0, 0, 7));
    // 300 - 256 = 44: like the widget opacity, only the low byte is kept.
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 300 & 0xff);
    EXPECT_EQ(panel->getBackGroundColorVector(), tessera::Vec2(1, 0));
}

TEST_F(GUIReader0250Test, AtlasItemSizesAreDividedByTheContentScale)
{
    // Must be set before the load, because the item sizes are divided while the options are
    // applied. TearDown sets it back.
    tessera::Director::getInstance()->setContentScaleFactor(2);
    auto* atlas = loadAs<tessera::ui::TextAtlas>(
        "LabelAtlas", R"("stringValue":"12","charMapFile":"digits.png","itemWidth":25,"itemHeight":31,
        "startCharMap":"0")");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "12");
    // 25 x 31 at scale 2 are 12 x 15 items: the same atlas as one made with those sizes.
    auto* reference = tessera::ui::TextAtlas::create("12", dir.path() + "/digits.png", 12, 15, "0");
    ASSERT_NE(reference, nullptr);
    const tessera::Size expected = reference->getVirtualRendererSize();
    // Two atlases that both failed to load could have equal empty sizes, so the comparison only
    // means something once the reference has a width.
    EXPECT_GT(expected.width, 0);
    EXPECT_TRUE(gui0250TestSizeIs(atlas->getVirtualRendererSize(), expected.width, expected.height));
    auto* unscaled = tessera::ui::TextAtlas::create("12", dir.path() + "/digits.png", 25, 31, "0");
    EXPECT_FALSE(unscaled->getVirtualRendererSize().equals(expected)) << "the sizes tell the two apart";

    // An empty char map sets no atlas; the common and colour keys still apply.
    auto* empty = loadAs<tessera::ui::TextAtlas>(
        "LabelAtlas", R"("stringValue":"12","charMapFile":"","itemWidth":25,"itemHeight":31,"startCharMap":"0",
        "tag":4,"colorR":0)");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getString(), "");
    EXPECT_EQ(empty->getTag(), 4);
    EXPECT_EQ(empty->getColor(), tessera::Color3B(0, 255, 255));
    // One of the five keys missing: no atlas either.
    auto* partial = loadAs<tessera::ui::TextAtlas>(
        "LabelAtlas", R"("stringValue":"12","charMapFile":"digits.png","itemWidth":25,"itemHeight":31)");
    ASSERT_NE(partial, nullptr);
    // The missing key is "startCharMap". Even the string is not set, because the five values reach
    // the widget together or not at all.
    EXPECT_EQ(partial->getString(), "");
}

TEST_F(GUIReader0250Test, OldScreenDrawsItsPanelAndImage)
{
    const std::string path = dir.path() + "/old-screen.json";
    tessera::testing::writeAll(path, tessera::testing::readAll(std::string(TESSERA_TEST_FIXTURES) + "/json/old-screen.json"));
    tessera::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
    ASSERT_NE(root, nullptr);
    // Hidden so that nothing but the panel and the image can colour the pixels read below.
    for (const char* hidden : {"title", "score", "scroller", "bar"}) root->getChildByName(hidden)->setVisible(false);
    auto* scene = tessera::Scene::create();
    scene->addChild(root);
    runOneFrame(scene);
    // The image spans x = 8 to 24, so 16 is its middle. Index 0 is red and index 2 is blue; the
    // limits 250 and 5 leave room for rounding.
    const auto image = pixel(16, 24);
    EXPECT_GE(image[0], 250) << "the 16 x 16 scale-9 image";
    EXPECT_LE(image[2], 5);
    // One pixel inside the left edge: an image drawn smaller round the same middle would miss this
    // point.
    const auto edge = pixel(9, 24);
    EXPECT_GE(edge[0], 250) << "it spans 8..24";
    // This point lies to the right of the image, where only the panel is left to be seen.
    const auto panel = pixel(40, 10);
    EXPECT_LE(panel[0], 5);
    EXPECT_GE(panel[2], 250) << "the solid blue panel";
}

} // namespace
