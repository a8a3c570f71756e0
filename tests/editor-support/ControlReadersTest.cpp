// The control readers (check box, slider, loading bar, text field, character-map and bitmap-font
// labels) in their four forms: UI JSON options, binary UI nodes, csd elements turned into csb
// tables, and csb tables, up to a whole csb layout drawn with GL.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "CsdReaderTestSupport.h"
#include "TSCsbSchema_generated.h"
#include "support/MathAssert.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/reader/TSCheckBoxReader.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/editor-support/studio/reader/TSLoadingBarReader.h"
#include "tessera/editor-support/studio/reader/TSSliderReader.h"
#include "tessera/editor-support/studio/reader/TSTextAtlasReader.h"
#include "tessera/editor-support/studio/reader/TSTextBMFontReader.h"
#include "tessera/editor-support/studio/reader/TSTextFieldReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"

namespace {

namespace csb = studio::csb;
using tessera::ui::Widget;

// Ends with a slash so that a file name can be appended directly. Expected paths below are built
// the same way, which shows whether a reader put the directory in front of a name or left the name
// bare.
const std::string controlTestDir = std::string(TESSERA_TEST_FIXTURES) + "/controls/";

// Holds what the control tests share: the way from a csd element to a node, access to the table in
// between, and the clean-up of the singletons the readers work through. Search paths, the GUI
// reader's file path, the simulator mode and the list of recorded sheets would otherwise leak from
// one test into the next.
class ControlReaderTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        searchPaths = tessera::FileUtils::getInstance()->getSearchPaths();
    }

    void TearDown() override
    {
        // The shared objects are put back before the base class tears down, the reverse of the
        // order in SetUp. Tests rely on this: they expect names without a directory, file rules
        // outside the simulator and a sheet list that starts empty.
        tessera::FileUtils::getInstance()->setSearchPaths(searchPaths);
        studio::GUIReader::getInstance()->setFilePath("");
        studio::CsdFlatBuffersConverter::getInstance()->simulatorMode = false;
        studio::CsdFlatBuffersConverter::getInstance()->textureList.clear();
        tessera::CsbLoader::destroyInstance();
        SceneFrame::TearDown();
    }

    // The reader's XML step on one csd element, finished and verified as table T, then read
    // back by the same reader into a new node.
    template <typename T>
    tessera::Node* throughCsb(studio::NodeReaderProtocol* reader, const std::string& xml)
    {
        // The table stays in the fixture's builder and is kept as raw bytes because its type
        // differs per control. Look at it through lastTable() or stores() before sending the next
        // element through, since a second call replaces it.
        table = reinterpret_cast<const uint8_t*>(tessera::testing::csdElementAsTable<T>(reader, xml, builder));
        return reader->createNodeWithFlatBuffers(reinterpret_cast<const flatbuffers::Table*>(table));
    }

    template <typename T>
    const T* lastTable() const
    {
        // Nothing checks the type here: T has to be the type given to the latest throughCsb()
        // call, and at least one such call must have been made.
        return reinterpret_cast<const T*>(table);
    }

    // Whether the last table stores the field (a scalar equal to its read default is left out).
    bool stores(flatbuffers::voffset_t field) const
    {
        // A generated getter returns the default for a missing field, so it cannot tell a stored
        // value from an absent one. CheckField looks the field up in the vtable instead. The
        // argument is one of the generated VT_ constants, not the field's index.
        return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
    }

    // The controls of the UI file fixture, whichever form it was read from.
    void checkUiControls(tessera::ui::Widget* root);

    flatbuffers::FlatBufferBuilder builder;
    // Null until the first throughCsb() call; points into builder's memory afterwards.
    const uint8_t* table = nullptr;
    std::vector<std::string> searchPaths;
};

// Parse copies the strings it needs, so the document does not depend on text after the return. The
// check is an EXPECT because a fatal assertion cannot be used in a function that returns a value;
// after a parse error the caller still gets a document.
rapidjson::Document controlTestJson(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

bool controlTestSize(const tessera::Size& actual, float width, float height)
{
    return tessera::testing::sizeEquals(actual, tessera::Size(width, height));
}

// ---- registration and shape

// A check box reader whose resource rule calls every type a frame.
class ControlTestFrameCheckBoxReader : public studio::CheckBoxReader {
public:
    // Answers 1, a frame, even for "Normal", which the stock reader takes as a file. The
    // difference shows who was asked.
    int getResourceType(const std::string&) override { return 1; }
};

TEST_F(ControlReaderTest, ReadersAreSharedInstancesBehindBothProtocols)
{
    const char* names[] = {"CheckBoxReader",  "SliderReader",    "LoadingBarReader",
                           "TextFieldReader", "TextAtlasReader", "TextBMFontReader"};
    for (const char* name : names) {
        // The factory must hand out the same object each time a name is asked for, unlike a
        // factory entry that builds a new instance per call.
        tessera::Ref* first = tessera::ObjectFactory::getInstance()->createObject(name);
        ASSERT_NE(first, nullptr) << name;
        EXPECT_EQ(tessera::ObjectFactory::getInstance()->createObject(name), first) << name;
        // The object arrives as a plain Ref, so dynamic_cast has to find its way to the two
        // protocol bases. One object serves both the UI file forms and the csb form.
        EXPECT_NE(dynamic_cast<studio::WidgetReaderProtocol*>(first), nullptr) << name;
        EXPECT_NE(dynamic_cast<studio::NodeReaderProtocol*>(first), nullptr) << name;
        // A control name that handed out the shared instance of the base WidgetReader would read
        // the common properties and skip those of the control; this line catches it.
        EXPECT_NE(dynamic_cast<studio::WidgetReader*>(first), studio::WidgetReader::getInstance()) << name;
    }

    // The check box's rule is virtual: the csd step asks the reader, not the converter.
    ControlTestFrameCheckBoxReader frames;
    throughCsb<csb::CheckBoxOptions>(&frames, R"(<O><NodeNormalFileData Type="Normal" Path="x" Plist="s.plist"/></O>)");
    // The element says "Normal", which would be stored as 0 by the stock rule. A 1 here means the
    // override was called, and the sheet named beside it was therefore recorded as well.
    EXPECT_EQ(lastTable<csb::CheckBoxOptions>()->frontCrossData()->resourceType(), 1);
    EXPECT_EQ(studio::CsdFlatBuffersConverter::getInstance()->textureList.size(), 1u);

    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    // The mode changes the answer for "MarkedSubImage" alone among the types tried: 1 outside the
    // simulator and 0 inside. "Default" is 0 and an empty type is 1 in both passes.
    for (bool simulator : {false, true}) {
        converter->simulatorMode = simulator;
        const int marked = simulator ? 0 : 1;
        EXPECT_EQ(studio::CheckBoxReader::getInstance()->getResourceType("MarkedSubImage"), marked);
        EXPECT_EQ(studio::SliderReader::getInstance()->getResourceType("MarkedSubImage"), marked);
        EXPECT_EQ(studio::LoadingBarReader::getInstance()->getResourceType("MarkedSubImage"), marked);
        EXPECT_EQ(studio::SliderReader::getInstance()->getResourceType("Default"), 0);
        EXPECT_EQ(studio::LoadingBarReader::getInstance()->getResourceType(""), 1);
    }
}

// ---- UI JSON

TEST_F(ControlReaderTest, JsonFormTakesEachReadersDefaults)
{
    // File names in the options are taken relative to this path, so the expected names below carry
    // the directory. The options are handed straight to the readers, without a UI file that could
    // supply it.
    studio::GUIReader::getInstance()->setFilePath(controlTestDir);
    // A row holds a factory, not a widget, so that each case starts from a new control inside the
    // loop. The check gets the base type and casts it to the control that its own factory made.
    struct Case {
        const char* name;
        std::function<Widget*()> create;
        studio::WidgetReaderProtocol* reader;
        const char* json;
        std::function<void(Widget*)> check;
    } cases[] = {
        {"check box images, missing keys load empty names", [] { return tessera::ui::CheckBox::create(); },
         studio::CheckBoxReader::getInstance(),
         R"({"backGroundBoxData": {"path": "box.png", "resourceType": 0},
             "frontCrossData": {"path": "cross.png"}, "backGroundBoxDisabledData": {"path": "f", "resourceType": 1}})",
         [](Widget* w) {
             auto* c = static_cast<tessera::ui::CheckBox*>(w);
             EXPECT_EQ(c->getBackNormalFile().file, controlTestDir + "box.png");
             // This entry has no resourceType, yet its name gets the directory: a missing type
             // reads as 0, a file. The next image has type 1, a frame name, and stays as it was
             // written.
             EXPECT_EQ(c->getCrossNormalFile().file, controlTestDir + "cross.png");
             EXPECT_EQ(c->getBackDisabledFile().file, "f");
             EXPECT_EQ(c->getBackDisabledFile().type, 1);
             // With no entry at all for the pressed image, the reader still runs and leaves an
             // empty name.
             EXPECT_EQ(c->getBackPressedFile().file, "");
         }},
        {"slider scale-9 without length", [] { return tessera::ui::Slider::create(); },
         studio::SliderReader::getInstance(),
         R"({"scale9Enable": true, "percent": 30, "barFileNameData": {"path": "bar.png"},
             "progressBarData": {"path": "bar.png"}})",
         [](Widget* w) {
             auto* s = static_cast<tessera::ui::Slider*>(w);
             EXPECT_TRUE(s->isScale9Enabled());
             EXPECT_EQ(s->getPercent(), 30);
             // Scale-9 mode with no "length" key falls back to a width of 290.
             EXPECT_TRUE(controlTestSize(s->getContentSize(), 290, 10));
             EXPECT_EQ(s->getBackFile().file, controlTestDir + "bar.png");
         }},
        {"slider length ignored without scale-9", [] { return tessera::ui::Slider::create(); },
         studio::SliderReader::getInstance(), R"({"length": 100, "barFileNameData": {"path": "bar.png"}})",
         [](Widget* w) {
             auto* s = static_cast<tessera::ui::Slider*>(w);
             EXPECT_EQ(s->getPercent(), 0);
             // The width stays at 40 and not at the 100 of the options, because the length counts
             // in scale-9 mode alone.
             EXPECT_FLOAT_EQ(s->getContentSize().width, 40.0f);
         }},
        {"loading bar defaults", [] { return tessera::ui::LoadingBar::create(); },
         studio::LoadingBarReader::getInstance(), R"({"textureData": {"path": "bar.png"}, "capInsetsX": 3})",
         [](Widget* w) {
             auto* b = static_cast<tessera::ui::LoadingBar*>(w);
             // The JSON form falls back to 100, whereas a csb table without a percent reads as 80.
             // The defaults belong to the form, so they cannot be merged into one constant.
             EXPECT_FLOAT_EQ(b->getPercent(), 100.0f);
             EXPECT_EQ(b->getDirection(), tessera::ui::LoadingBar::Direction::LEFT);
             EXPECT_FLOAT_EQ(b->getCapInsets().origin.x, 0.0f); // insets only in scale-9 mode
             EXPECT_EQ(b->getRenderFile().file, controlTestDir + "bar.png");
         }},
        {"loading bar scale-9", [] { return tessera::ui::LoadingBar::create(); },
         studio::LoadingBarReader::getInstance(),
         R"({"scale9Enable": true, "capInsetsX": 3, "width": 50, "height": 12, "direction": 1, "percent": 25,
             "textureData": {"path": "bar.png"}})",
         [](Widget* w) {
             auto* b = static_cast<tessera::ui::LoadingBar*>(w);
             EXPECT_FLOAT_EQ(b->getPercent(), 25.0f);
             EXPECT_EQ(b->getDirection(), tessera::ui::LoadingBar::Direction::RIGHT);
             EXPECT_FLOAT_EQ(b->getCapInsets().origin.x, 3.0f);
             // Of the four insets the options give x alone; the missing width is read as 1, not 0.
             EXPECT_FLOAT_EQ(b->getCapInsets().size.width, 1.0f);
         }},
        {"text field defaults", [] { return tessera::ui::TextField::create(); },
         studio::TextFieldReader::getInstance(), R"({"touchSizeWidth": 30, "maxLength": 4, "passwordStyleText": "#"})",
         [](Widget* w) {
             auto* f = static_cast<tessera::ui::TextField*>(w);
             EXPECT_EQ(f->getPlaceHolder(), "before"); // kept without the key
             // The fallback text is compared letter for letter, spelling included.
             EXPECT_EQ(f->getString(), "Text Tield");
             EXPECT_EQ(f->getFontSize(), 20);
             EXPECT_TRUE(controlTestSize(f->getTouchSize(), 0, 0)); // one of the pair: unchanged
             EXPECT_FALSE(f->isMaxLengthEnabled());
             // A "maxLength" of 4 is ignored while "maxLengthEnable" is missing. The binary form
             // differs: it sets the length although the limit is off.
             EXPECT_NE(f->getMaxLength(), 4);
             EXPECT_FALSE(f->isPasswordEnabled());
         }},
        {"text field values", [] { return tessera::ui::TextField::create(); },
         studio::TextFieldReader::getInstance(),
         R"({"placeHolder": "Name", "text": "Ada", "fontSize": 12, "fontName": "blocks.fnt", "touchSizeWidth": 30,
             "touchSizeHeight": 15, "maxLengthEnable": true, "passwordEnable": true})",
         [](Widget* w) {
             auto* f = static_cast<tessera::ui::TextField*>(w);
             EXPECT_EQ(f->getPlaceHolder(), "Name");
             EXPECT_EQ(f->getString(), "Ada");
             EXPECT_EQ(f->getFontName(), controlTestDir + "blocks.fnt"); // a file beside the UI file
             EXPECT_TRUE(controlTestSize(f->getTouchSize(), 30, 15));
             // Switching the limit and the password on without giving their values yields 10 and
             // "*".
             EXPECT_EQ(f->getMaxLength(), 10);
             EXPECT_EQ(f->getPasswordStyleText(), "*");
         }},
        {"atlas label defaults", [] { return tessera::ui::TextAtlas::create(); },
         studio::TextAtlasReader::getInstance(),
         R"({"charMapFileData": {"path": "digits.png", "resourceType": 0}, "startCharMap": "0"})",
         [](Widget* w) {
             auto* a = static_cast<tessera::ui::TextAtlas*>(w);
             EXPECT_EQ(a->getString(), "12345678");
             EXPECT_EQ(a->getRenderFile().file, controlTestDir + "digits.png");
             EXPECT_FLOAT_EQ(a->getVirtualRendererSize().height, 32.0f); // 24 x 32 cells
         }},
        {"atlas label from a frame is not applied", [] { return tessera::ui::TextAtlas::create(); },
         studio::TextAtlasReader::getInstance(),
         R"({"charMapFileData": {"path": "digits.png", "resourceType": 1}, "stringValue": "1"})",
         [](Widget* w) { EXPECT_EQ(static_cast<tessera::ui::TextAtlas*>(w)->getRenderFile().file, ""); }},
        {"bitmap label", [] { return tessera::ui::TextBMFont::create(); }, studio::TextBMFontReader::getInstance(),
         R"({"fileNameData": {"path": "blocks.fnt"}})",
         [](Widget* w) {
             auto* t = static_cast<tessera::ui::TextBMFont*>(w);
             EXPECT_EQ(t->getString(), "Text Label");
             EXPECT_EQ(t->getRenderFile().file, controlTestDir + "blocks.fnt");
         }},
        {"bitmap label from a frame has no font", [] { return tessera::ui::TextBMFont::create(); },
         studio::TextBMFontReader::getInstance(), R"({"fileNameData": {"path": "blocks.fnt", "resourceType": 1},
             "text": "AB"})",
         [](Widget* w) {
             auto* t = static_cast<tessera::ui::TextBMFont*>(w);
             // The text is applied even though the font entry, being a frame, is not.
             EXPECT_EQ(t->getString(), "AB");
             EXPECT_EQ(t->getRenderFile().file, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = c.create();
        // Gives the text fields a placeholder before reading. The defaults case has no
        // "placeHolder" key and must still show "before" afterwards, while the values case must
        // replace it with "Name".
        if (auto* field = dynamic_cast<tessera::ui::TextField*>(widget)) field->setPlaceHolder("before");
        const rapidjson::Document options = controlTestJson(c.json);
        // Called through the protocol, the way a reader found by name would be used, so the
        // override of the control's reader is what runs.
        c.reader->setPropsFromJsonDictionary(widget, options);
        c.check(widget);
    }
}

TEST_F(ControlReaderTest, UiFilesBuildEachControlThroughItsReader)
{
    for (const char* name : {"controls-ui.json", "controls-ui.csb"}) {
        SCOPED_TRACE(name);
        const std::string file = controlTestDir + name;
        auto* reader = studio::GUIReader::getInstance();
        // The last letter picks the reader: "controls-ui.json" ends in n and "controls-ui.csb" in
        // b. Both files must satisfy the same checks. No file path is set here, so the directory
        // in the expected names has to come from the UI file itself.
        tessera::ui::Widget* root = file.back() == 'n' ? reader->widgetFromJsonFile(file.c_str())
                                                       : reader->widgetFromBinaryFile(file.c_str());
        ASSERT_NE(root, nullptr);
        checkUiControls(root);
    }
}

// A fatal assertion in here leaves this function only; the loop in the calling test goes on with
// the next file. Casting each child to its control class checks that the class name in the file
// led to the right reader and widget.
void ControlReaderTest::checkUiControls(tessera::ui::Widget* root)
{
    auto* check = dynamic_cast<tessera::ui::CheckBox*>(root->getChildByName("check"));
    ASSERT_NE(check, nullptr);
    // The file name proves that the path was resolved against the directory of the UI file.
    EXPECT_EQ(check->getCrossNormalFile().file, controlTestDir + "cross.png");
    auto* slider = dynamic_cast<tessera::ui::Slider*>(root->getChildByName("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 30);
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(root->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 50.0f);
    auto* field = dynamic_cast<tessera::ui::TextField*>(root->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getMaxLength(), 8);
    auto* digits = dynamic_cast<tessera::ui::TextAtlas*>(root->getChildByName("digits"));
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getString(), "42");
    auto* blocks = dynamic_cast<tessera::ui::TextBMFont*>(root->getChildByName("blocks"));
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->getRenderFile().file, controlTestDir + "blocks.fnt");
}

// ---- binary UI nodes

class ControlReaderBinaryTest : public ControlReaderTest {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use widgets
    // without checking it.
    void SetUp() override
    {
        ControlReaderTest::SetUp();
        const std::string bytes = tessera::testing::readAll(controlTestDir + "controls-binary.csb");
        ASSERT_TRUE(loader.loadBinaryBuffer(bytes.data(), bytes.size()));
        // The root's first child is the array of widgets; its elements are the nodes that widget()
        // hands out.
        widgets = &loader.getRootNode()->getChildArray(&loader)[0];
        studio::GUIReader::getInstance()->setFilePath(controlTestDir);
    }

    // The index is not checked against the array. The tests below use 0 to 9, and the numbers
    // follow the order of the widgets in the fixture, so inserting one there shifts the rest.
    studio::stExpBinNode* widget(int index) { return &widgets->getChildArray(&loader)[index]; }

    // widgets and the nodes reached from it point into this loader's data. As a member it lives
    // until the fixture is destroyed, which covers the whole test body.
    studio::BinLoader loader;
    studio::stExpBinNode* widgets = nullptr;
};

TEST_F(ControlReaderBinaryTest, CheckBoxSliderAndBarNodes)
{
    auto* check = tessera::ui::CheckBox::create();
    // Selected beforehand, so that a reader that touched the state would be noticed.
    check->setSelected(true);
    studio::CheckBoxReader::getInstance()->setPropsFromBinary(check, &loader, widget(0));
    EXPECT_EQ(check->getName(), "check");
    EXPECT_EQ(check->getBackNormalFile().file, controlTestDir + "box.png");
    EXPECT_EQ(check->getCrossNormalFile().file, controlTestDir + "cross.png");
    EXPECT_EQ(check->getCrossDisabledFile().file, "cross.png"); // a frame name takes no directory
    EXPECT_EQ(check->getCrossDisabledFile().type, 1);
    EXPECT_TRUE(check->isSelected()); // "selectedState" is no key of this form

    auto* empty = tessera::ui::CheckBox::create();
    // Node 1 carries no images and no position. The value set here must survive, which shows that
    // this form changes what the node names and leaves the rest alone.
    empty->setPosition(tessera::Vec2(3, 4));
    studio::CheckBoxReader::getInstance()->setPropsFromBinary(empty, &loader, widget(1));
    EXPECT_EQ(empty->getBackNormalFile().file, "");
    EXPECT_EQ(empty->getPosition(), tessera::Vec2(3, 4));

    auto* slider = tessera::ui::Slider::create();
    studio::SliderReader::getInstance()->setPropsFromBinary(slider, &loader, widget(2));
    EXPECT_TRUE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_EQ(slider->getBallNormalFile().file, controlTestDir + "ball.png");

    auto* plainSlider = tessera::ui::Slider::create();
    // A value other than the control's initial one tells "kept" apart from "reset to a default".
    plainSlider->setPercent(70);
    studio::SliderReader::getInstance()->setPropsFromBinary(plainSlider, &loader, widget(3));
    EXPECT_FALSE(plainSlider->isScale9Enabled());
    EXPECT_EQ(plainSlider->getPercent(), 70); // its own percent again

    auto* bar = tessera::ui::LoadingBar::create();
    studio::LoadingBarReader::getInstance()->setPropsFromBinary(bar, &loader, widget(4));
    EXPECT_EQ(bar->getName(), "bar");
    EXPECT_FLOAT_EQ(bar->getPercent(), 40.0f);
    EXPECT_EQ(bar->getDirection(), tessera::ui::LoadingBar::Direction::RIGHT);
    EXPECT_FLOAT_EQ(bar->getCapInsets().origin.x, 2.0f);
    EXPECT_FLOAT_EQ(bar->getCapInsets().size.width, 5.0f);
    EXPECT_EQ(bar->getRenderFile().file, controlTestDir + "bar.png");

    auto* plainBar = tessera::ui::LoadingBar::create();
    // A fraction is needed to show that the percent passes through an integer on its way back:
    // 33.7 becomes 33, even though the node has no percent.
    plainBar->setPercent(33.7f);
    studio::LoadingBarReader::getInstance()->setPropsFromBinary(plainBar, &loader, widget(5));
    EXPECT_FLOAT_EQ(plainBar->getPercent(), 33.0f); // its own percent, truncated
    EXPECT_FLOAT_EQ(plainBar->getCapInsets().origin.x, 0.0f);
}

TEST_F(ControlReaderBinaryTest, TextFieldAndLabelNodes)
{
    auto* field = tessera::ui::TextField::create();
    studio::TextFieldReader::getInstance()->setPropsFromBinary(field, &loader, widget(6));
    EXPECT_EQ(field->getPlaceHolder(), "Name");
    EXPECT_EQ(field->getString(), "Ada");
    EXPECT_EQ(field->getFontSize(), 12);
    // "Arial" names no file beside the UI file, so it stays bare, whereas "blocks.fnt" in the JSON
    // case gets the directory.
    EXPECT_EQ(field->getFontName(), "Arial");
    EXPECT_TRUE(controlTestSize(field->getTouchSize(), 30, 15));
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 8); // set although the limit is off
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_EQ(field->getPasswordStyleText(), "#");

    // 20.7 wide cells are 20 wide; no height gives the JSON form's 32.
    auto* atlas = tessera::ui::TextAtlas::create();
    studio::TextAtlasReader::getInstance()->setPropsFromBinary(atlas, &loader, widget(7));
    EXPECT_EQ(atlas->getString(), "42");
    EXPECT_EQ(atlas->getRenderFile().file, controlTestDir + "digits.png");
    // The string "42" has two characters of 20 by 32 cells, which gives 40 by 32. Without the
    // truncation of 20.7 the width would be 41.4.
    EXPECT_TRUE(controlTestSize(atlas->getVirtualRendererSize(), 40, 32));

    auto* frameAtlas = tessera::ui::TextAtlas::create();
    studio::TextAtlasReader::getInstance()->setPropsFromBinary(frameAtlas, &loader, widget(8));
    // As in the JSON form, a character map given as a frame is not applied, and the text goes with
    // it: the label stays empty.
    EXPECT_EQ(frameAtlas->getString(), "");
    EXPECT_EQ(frameAtlas->getRenderFile().file, "");

    // The text comes before the font and stays once the font is set.
    auto* label = tessera::ui::TextBMFont::create();
    studio::TextBMFontReader::getInstance()->setPropsFromBinary(label, &loader, widget(9));
    EXPECT_EQ(label->getString(), "AB");
    EXPECT_EQ(label->getRenderFile().file, controlTestDir + "blocks.fnt");
    // A width above zero shows that the text set before the font was laid out again once the font
    // arrived.
    EXPECT_GT(label->getVirtualRendererSize().width, 0.0f);
}

// ---- csd elements through csb tables

TEST_F(ControlReaderTest, CheckBoxFromCsdWithBothSidesOfItsDefaults)
{
    const std::string box = controlTestDir + "box.png";
    // The check receives both the table and the node, so a failure tells whether the writing step
    // or the reading step went wrong. The XML is a std::string because some cases splice in the
    // fixture directory.
    struct Case {
        std::string xml;
        std::function<void(const csb::CheckBoxOptions*, tessera::ui::CheckBox*)> check;
    } cases[] = {
        {"<O/>",
         [this](const csb::CheckBoxOptions* t, tessera::ui::CheckBox* c) {
             // The csd default (false) is not the read default (true): it is stored.
             EXPECT_TRUE(stores(csb::CheckBoxOptions::VT_SELECTEDSTATE));
             EXPECT_FALSE(t->selectedState());
             EXPECT_FALSE(c->isSelected());
             EXPECT_TRUE(c->isBright());
             EXPECT_TRUE(c->isEnabled());
             ASSERT_NE(t->frontCrossDisabledData(), nullptr); // all five are stored, empty
             EXPECT_EQ(t->frontCrossDisabledData()->path()->str(), "");
             EXPECT_EQ(c->getBackNormalFile().file, "");
         }},
        {R"(<O CheckedState="True" DisplayState="False"><NormalBackFileData Type="Normal" Path=")" + box +
             R"("/><NodeNormalFileData Type="Normal" Path="absent.png"/></O>)",
         [this, box](const csb::CheckBoxOptions*, tessera::ui::CheckBox* c) {
             // "True" equals the read default of the table, so the writer leaves the field out.
             // The check box still comes back selected, through the default.
             EXPECT_FALSE(stores(csb::CheckBoxOptions::VT_SELECTEDSTATE));
             EXPECT_TRUE(c->isSelected());
             // DisplayState "False" works on two properties: the control is drawn dimmed and it
             // stops taking input.
             EXPECT_FALSE(c->isBright());
             EXPECT_FALSE(c->isEnabled());
             EXPECT_EQ(c->getBackNormalFile().file, box);
             EXPECT_EQ(c->getCrossNormalFile().file, ""); // a missing file is left out
         }},
        // Only "True" is true, for both attributes.
        {R"(<O CheckedState="true" DisplayState="true"/>)",
         [](const csb::CheckBoxOptions* t, tessera::ui::CheckBox* c) {
             EXPECT_FALSE(t->selectedState());
             // Lower case "true" counts as false here, while a missing DisplayState counts as
             // true, as the first case shows. An attribute that is present but unknown is not the
             // same as an absent one.
             EXPECT_FALSE(t->displayState());
             EXPECT_FALSE(c->isBright());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* checkBox = dynamic_cast<tessera::ui::CheckBox*>(
            throughCsb<csb::CheckBoxOptions>(studio::CheckBoxReader::getInstance(), c.xml));
        ASSERT_NE(checkBox, nullptr);
        c.check(lastTable<csb::CheckBoxOptions>(), checkBox);
    }

    // Marked images are files in the simulator and frames with their sheet recorded otherwise.
    auto* converter = studio::CsdFlatBuffersConverter::getInstance();
    for (bool simulator : {false, true}) {
        converter->simulatorMode = simulator;
        throughCsb<csb::CheckBoxOptions>(studio::CheckBoxReader::getInstance(),
                                         R"(<O><NodeNormalFileData Type="MarkedSubImage" Path="a" Plist="s.plist"/>
                                               <DisableBackFileData Type="Other" Path="b" Plist="s.plist"/></O>)");
        EXPECT_EQ(lastTable<csb::CheckBoxOptions>()->frontCrossData()->resourceType(), simulator ? 0 : 1);
        // Outside the simulator both images are frames and record their sheet, so there are two
        // entries although both name s.plist: duplicates are kept. In the simulator the marked
        // image is a file and the other one alone is recorded. The second pass finds 1 and not 3,
        // so the list starts afresh with each conversion.
        EXPECT_EQ(converter->textureList.size(), simulator ? 1u : 2u);
    }
}

TEST_F(ControlReaderTest, SliderAndLoadingBarFromCsdWithBothSidesOfTheirDefaults)
{
    const std::string bar = controlTestDir + "bar.png";
    auto* plain = dynamic_cast<tessera::ui::Slider*>(
        throughCsb<csb::SliderOptions>(studio::SliderReader::getInstance(), "<O/>"));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(stores(csb::SliderOptions::VT_PERCENT)); // 0 differs from the read default 50
    // An element without PercentInfo means 0, but a table without a percent means 50. If the
    // writer left the 0 out, the slider would come back half full.
    EXPECT_EQ(plain->getPercent(), 0);
    EXPECT_TRUE(plain->isEnabled());

    auto* slider = dynamic_cast<tessera::ui::Slider*>(throughCsb<csb::SliderOptions>(
        studio::SliderReader::getInstance(), R"(<O PercentInfo="70" DisplayState="False"><BackGroundData Path=")" +
                                                 bar + R"(" Type="Normal"/><BallPressedData Path="p" Type="x"
                                                 Plist="balls.plist"/></O>)"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 70);
    EXPECT_FALSE(slider->isBright());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->getBackFile().file, bar);
    // "x" is no known type and is taken as a frame, so its sheet is recorded. The background is
    // "Normal" and adds nothing, which leaves one entry.
    EXPECT_EQ(lastTable<csb::SliderOptions>()->ballPressedData()->resourceType(), 1);
    EXPECT_EQ(studio::CsdFlatBuffersConverter::getInstance()->textureList.size(), 1u);

    // storesPercent tells the two sources of a value apart. With no ProgressInfo the 80 comes from
    // the table's read default and nothing is stored, while an explicit 0 differs from 80 and has
    // to be stored.
    struct BarCase {
        std::string xml;
        bool storesPercent;
        float percent;
        tessera::ui::LoadingBar::Direction direction;
    } barCases[] = {
        {"<O/>", false, 80, tessera::ui::LoadingBar::Direction::LEFT},
        {R"(<O ProgressInfo="0" ProgressType="Left_To_Right"/>)", true, 0, tessera::ui::LoadingBar::Direction::LEFT},
        {R"(<O ProgressInfo="35" ProgressType="Right_To_Left"/>)", true, 35, tessera::ui::LoadingBar::Direction::RIGHT},
        {R"(<O ProgressType="anything"/>)", false, 80, tessera::ui::LoadingBar::Direction::RIGHT},
    };
    for (const BarCase& c : barCases) {
        SCOPED_TRACE(c.xml);
        auto* loaded = dynamic_cast<tessera::ui::LoadingBar*>(
            throughCsb<csb::LoadingBarOptions>(studio::LoadingBarReader::getInstance(), c.xml));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(stores(csb::LoadingBarOptions::VT_PERCENT), c.storesPercent);
        EXPECT_FLOAT_EQ(loaded->getPercent(), c.percent);
        // Left to right applies when ProgressType is missing or is exactly "Left_To_Right". Other
        // text, even "anything", gives the opposite direction.
        EXPECT_EQ(loaded->getDirection(), c.direction);
    }
    auto* imaged = dynamic_cast<tessera::ui::LoadingBar*>(
        throughCsb<csb::LoadingBarOptions>(studio::LoadingBarReader::getInstance(),
                                           R"(<O><ImageFileData Type="Normal" Path=")" + bar + R"("/></O>)"));
    ASSERT_NE(imaged, nullptr);
    EXPECT_EQ(imaged->getRenderFile().file, bar);
    // An image of type "Normal" is a file of its own, so no sheet is recorded for it.
    EXPECT_TRUE(studio::CsdFlatBuffersConverter::getInstance()->textureList.empty());
}

TEST_F(ControlReaderTest, TablesWithoutTheirFieldsTakeTheReadDefaults)
{
    // Tables as another writer may store them: only the common options, no resources.
    flatbuffers::FlatBufferBuilder b;
    // A finished buffer begins with the offset of its root table. Adding that offset to the start
    // gives the table: an offset of 12 means the table is 12 bytes into the buffer. The reader
    // takes the generic Table pointer, so one lambda serves the six option types.
    auto read = [&b](auto offset) {
        b.Finish(offset);
        return reinterpret_cast<const flatbuffers::Table*>(b.GetBufferPointer() +
                                                           flatbuffers::ReadScalar<flatbuffers::uoffset_t>(
                                                               b.GetBufferPointer()));
    };
    // Finished without a single add call, so the table has an empty set of fields and each getter
    // answers with its default. Opening a table leaves the buffer in a nested state, so it must be
    // finished before the next one is begun.
    csb::CheckBoxOptionsBuilder checkTable(b);
    auto* check = dynamic_cast<tessera::ui::CheckBox*>(
        studio::CheckBoxReader::getInstance()->createNodeWithFlatBuffers(read(checkTable.Finish())));
    ASSERT_NE(check, nullptr);
    // The read default is selected, the reverse of what an empty csd element produces. The csd
    // writer therefore has to store its false.
    EXPECT_TRUE(check->isSelected());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_EQ(check->getBackNormalFile().file, "");

    // Clear empties the buffer for the next table, and the memory is used again. The table read
    // before must not be looked at afterwards; the node made from it stays usable.
    b.Clear();
    csb::SliderOptionsBuilder sliderTable(b);
    auto* slider = dynamic_cast<tessera::ui::Slider*>(
        studio::SliderReader::getInstance()->createNodeWithFlatBuffers(read(sliderTable.Finish())));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_EQ(slider->getBackFile().file, "");

    b.Clear();
    csb::LoadingBarOptionsBuilder barTable(b);
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(
        studio::LoadingBarReader::getInstance()->createNodeWithFlatBuffers(read(barTable.Finish())));
    ASSERT_NE(bar, nullptr);
    // The same 80 that a csd bar without ProgressInfo ends up with, since that writer leaves the
    // field out.
    EXPECT_FLOAT_EQ(bar->getPercent(), 80.0f);
    EXPECT_EQ(bar->getRenderFile().file, "");

    b.Clear();
    csb::TextFieldOptionsBuilder fieldTable(b);
    auto* field = dynamic_cast<tessera::ui::TextField*>(
        studio::TextFieldReader::getInstance()->createNodeWithFlatBuffers(read(fieldTable.Finish())));
    ASSERT_NE(field, nullptr);
    // Missing strings come out of a table as null pointers, not as empty text, so the reader has
    // to cope with null for the text, the placeholder, the font name and the password style.
    EXPECT_EQ(field->getString(), "");

    b.Clear();
    csb::TextAtlasOptionsBuilder atlasTable(b);
    auto* atlas = dynamic_cast<tessera::ui::TextAtlas*>(
        studio::TextAtlasReader::getInstance()->createNodeWithFlatBuffers(read(atlasTable.Finish())));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getRenderFile().file, "");

    b.Clear();
    csb::TextBMFontOptionsBuilder fontTable(b);
    auto* font = dynamic_cast<tessera::ui::TextBMFont*>(
        studio::TextBMFontReader::getInstance()->createNodeWithFlatBuffers(read(fontTable.Finish())));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getString(), "");
}

TEST_F(ControlReaderTest, TextFieldFromCsd)
{
    struct Case {
        std::string xml;
        std::function<void(const csb::TextFieldOptions*, tessera::ui::TextField*)> check;
    } cases[] = {
        {R"(<O><Size X="80" Y="24"/></O>)",
         [](const csb::TextFieldOptions* t, tessera::ui::TextField* f) {
             // The writer fills in its own defaults for the missing attributes, so they can be
             // read from the table as well as from the control.
             EXPECT_EQ(t->placeHolder()->str(), "Text Field");
             EXPECT_EQ(t->passwordStyleText()->str(), "*");
             EXPECT_EQ(t->fontSize(), 20);
             EXPECT_EQ(t->maxLength(), 10);
             EXPECT_FALSE(t->maxLengthEnabled());
             EXPECT_FALSE(t->isCustomSize());
             EXPECT_EQ(f->getPlaceHolder(), "Text Field");
             EXPECT_EQ(f->getFontSize(), 20);
             EXPECT_FALSE(f->isMaxLengthEnabled());
             // Always the stored size, never the text's.
             EXPECT_FALSE(f->isIgnoreContentAdaptWithSize());
             EXPECT_TRUE(controlTestSize(f->getContentSize(), 80, 24));
         }},
        {R"(<O PlaceHolderText="Name" LabelText="Ada" FontSize="12" FontName="Arial" MaxLengthEnable="True"
              MaxLengthText="5" PasswordEnable="True" PasswordStyleText="#" IsCustomSize="True">
              <FontResource Type="Normal" Path=")" + controlTestDir + R"(blocks.fnt" Plist="p.plist"/></O>)",
         [](const csb::TextFieldOptions* t, tessera::ui::TextField* f) {
             EXPECT_TRUE(t->isCustomSize());
             // The sheet name is carried along in the resource although the font is a plain file.
             EXPECT_EQ(t->fontResource()->plistFile()->str(), "p.plist");
             EXPECT_EQ(f->getString(), "Ada");
             EXPECT_EQ(f->getPlaceHolder(), "Name");
             EXPECT_EQ(f->getFontSize(), 12);
             EXPECT_EQ(f->getFontName(), controlTestDir + "blocks.fnt"); // the file replaces the name
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 5);
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "#");
         }},
        {R"(<O MaxLengthEnable="true" MaxLengthText="5" FontName="Arial"><FontResource Path="absent.ttf"/></O>)",
         [](const csb::TextFieldOptions*, tessera::ui::TextField* f) {
             EXPECT_FALSE(f->isMaxLengthEnabled()); // lower case is not "True"
             // The font file does not exist, so it cannot replace the name and "Arial" stays in
             // use.
             EXPECT_EQ(f->getFontName(), "Arial");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* field = dynamic_cast<tessera::ui::TextField*>(
            throughCsb<csb::TextFieldOptions>(studio::TextFieldReader::getInstance(), c.xml));
        ASSERT_NE(field, nullptr);
        c.check(lastTable<csb::TextFieldOptions>(), field);
    }
    EXPECT_TRUE(studio::CsdFlatBuffersConverter::getInstance()->textureList.empty());
}

TEST_F(ControlReaderTest, LabelsFromCsdKeepTheSizeOfTheirText)
{
    const std::string digits = controlTestDir + "digits.png";
    auto* plainAtlas = dynamic_cast<tessera::ui::TextAtlas*>(
        throughCsb<csb::TextAtlasOptions>(studio::TextAtlasReader::getInstance(), "<O/>"));
    ASSERT_NE(plainAtlas, nullptr);
    // Without a LabelText the writer stores the ten digits, while the cell size stays at 0 by 0.
    EXPECT_EQ(lastTable<csb::TextAtlasOptions>()->stringValue()->str(), "0123456789");
    EXPECT_EQ(lastTable<csb::TextAtlasOptions>()->itemWidth(), 0);
    EXPECT_EQ(lastTable<csb::TextAtlasOptions>()->itemHeight(), 0);

    // A frame type in the csd is still stored as a file, and no sheet is recorded.
    auto* atlas = dynamic_cast<tessera::ui::TextAtlas*>(throughCsb<csb::TextAtlasOptions>(
        studio::TextAtlasReader::getInstance(),
        R"(<O LabelText="42" CharWidth="16" CharHeight="32" StartChar="0"><Size X="100" Y="100"/>
             <LabelAtlasFileImage_CNB Type="PlistSubImage" Path=")" + digits + R"(" Plist="d.plist"/></O>)"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(lastTable<csb::TextAtlasOptions>()->charMapFileData()->resourceType(), 0);
    EXPECT_TRUE(studio::CsdFlatBuffersConverter::getInstance()->textureList.empty());
    EXPECT_EQ(atlas->getString(), "42");
    EXPECT_TRUE(atlas->isIgnoreContentAdaptWithSize());
    // The label takes the size of its text: two characters of 16 by 32 make 32 by 32. The 100 by
    // 100 of the csd's Size element has no effect, because the label ignores a given size.
    EXPECT_TRUE(controlTestSize(atlas->getContentSize(), 32, 32));

    // The csd's 0 x 0 cells reach the label as they are, and the label refuses them quietly.
    auto* emptyCells = dynamic_cast<tessera::ui::TextAtlas*>(throughCsb<csb::TextAtlasOptions>(
        studio::TextAtlasReader::getInstance(),
        R"(<O LabelText="42"><LabelAtlasFileImage_CNB Path=")" + digits + R"("/></O>)"));
    ASSERT_NE(emptyCells, nullptr);
    EXPECT_EQ(emptyCells->getRenderFile().file, digits);
    EXPECT_EQ(lastTable<csb::TextAtlasOptions>()->itemWidth(), 0);

    auto* missingAtlas = dynamic_cast<tessera::ui::TextAtlas*>(throughCsb<csb::TextAtlasOptions>(
        studio::TextAtlasReader::getInstance(),
        R"(<O LabelText="42" CharWidth="16" CharHeight="32"><LabelAtlasFileImage_CNB Path="absent.png"/></O>)"));
    ASSERT_NE(missingAtlas, nullptr);
    // A character map that cannot be found is not handed to the label, so it keeps no file name.
    EXPECT_EQ(missingAtlas->getRenderFile().file, "");

    auto* plainFont = dynamic_cast<tessera::ui::TextBMFont*>(
        throughCsb<csb::TextBMFontOptions>(studio::TextBMFontReader::getInstance(), "<O/>"));
    ASSERT_NE(plainFont, nullptr);
    EXPECT_EQ(plainFont->getString(), "Fnt Text Label");

    auto* font = dynamic_cast<tessera::ui::TextBMFont*>(throughCsb<csb::TextBMFontOptions>(
        studio::TextBMFontReader::getInstance(),
        R"(<O LabelText="AB"><Size X="100" Y="100"/><LabelBMFontFile_CNB Type="Normal" Path=")" + controlTestDir +
            R"(blocks.fnt"/></O>)"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getString(), "AB");
    EXPECT_EQ(font->getRenderFile().file, controlTestDir + "blocks.fnt");
    EXPECT_TRUE(font->isIgnoreContentAdaptWithSize());
    // The bitmap label follows its text as the atlas label does. Its exact size depends on the
    // font file, so the check rules out the 100 by 100 of the csd instead.
    EXPECT_FALSE(controlTestSize(font->getContentSize(), 100, 100));

    // A file that is no font description: no font, the text all the same.
    auto* broken = dynamic_cast<tessera::ui::TextBMFont*>(throughCsb<csb::TextBMFontOptions>(
        studio::TextBMFontReader::getInstance(),
        R"(<O LabelText="AB"><LabelBMFontFile_CNB Path=")" + controlTestDir + R"(broken.fnt"/></O>)"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getString(), "AB");
    EXPECT_EQ(broken->getRenderFile().file, "");
}

TEST_F(ControlReaderTest, BitmapFontAtlasGoesWithItsLastLabel)
{
    // The cache is shared by the process and may hold atlases from elsewhere, so the test compares
    // with the count at its start and not with zero.
    const size_t before = tessera::FontAtlasCache::getCachedAtlasCount();
    {
        // An inner pool lets the label be released at the closing brace, before the last check.
        // With the fixture's pool alone the label would still be alive there.
        tessera::AutoreleasePool pool("bitmap label");
        // The local pointer holds no reference; the pool owns the label, and the label is what
        // keeps the atlas in the cache.
        auto* label = dynamic_cast<tessera::ui::TextBMFont*>(throughCsb<csb::TextBMFontOptions>(
            studio::TextBMFontReader::getInstance(),
            R"(<O LabelText="AB"><LabelBMFontFile_CNB Path=")" + controlTestDir + R"(blocks.fnt"/></O>)"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(tessera::FontAtlasCache::getCachedAtlasCount(), before + 1);
    }
    // The pool freed the label: the reader kept no reference that would hold the atlas.
    EXPECT_EQ(tessera::FontAtlasCache::getCachedAtlasCount(), before);
}

TEST_F(ControlReaderTest, VerifierChecksEachControlAsItsReaderReadsIt)
{
    // Field 1 is a resource table for every control; here it holds a number far past the
    // buffer, which the reader would follow as an offset.
    for (const char* className : {"CheckBox", "Slider", "LoadingBar", "TextField", "TextAtlas", "LabelAtlas",
                                  "TextBMFont", "LabelBMFont"}) {
        SCOPED_TRACE(className);
        flatbuffers::FlatBufferBuilder b;
        const flatbuffers::uoffset_t start = b.StartTable();
        // AddElement takes a vtable position, not an index: the fields start at 4 and take 2 bytes
        // each, so field 1 is at 4 + 2 * 1 = 6. The last argument is the default, and the value
        // differs from it, so it is written.
        b.AddElement<int32_t>(6, 0x7FFFFF00, 0);
        // The table is labelled as common widget options to fit the signature of CreateOptions.
        // The label has no effect on the bytes; the class name beside it decides how they are
        // checked.
        auto data = flatbuffers::Offset<csb::WidgetOptions>(b.EndTable(start));
        // Strings and tables must be complete before the table that refers to them is begun. As
        // arguments they are built first, in whatever order, and the node's own table comes after
        // them.
        auto tree = csb::CreateNodeTree(b, b.CreateString(className), 0, csb::CreateOptions(b, data));
        b.Finish(csb::CreateCsbDocument(b, b.CreateString("1.0"), 0, 0, tree));
        // Eight class names lead to the six readers, because the atlas label and the bitmap label
        // are each known under two names. A name the verifier did not know would let the bad
        // offset through to the reader.
        EXPECT_FALSE(studio::verifyCsbBuffer(b.GetBufferPointer(), b.GetSize()));
    }
}

// ---- a whole layout

TEST_F(ControlReaderTest, LayoutOfControlsDrawsTheBarFillAndTheCheckStates)
{
    // The layout names its images relative to this directory, so the path has to be in place
    // before the layout is loaded. TearDown puts the former paths back.
    tessera::FileUtils::getInstance()->addSearchPath(controlTestDir);
    const std::string bytes = tessera::testing::readAll(controlTestDir + "controls.csb");
    EXPECT_TRUE(studio::verifyCsbBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    tessera::Node* layout = tessera::CsbLoader::createNode(controlTestDir + "controls.csb");
    ASSERT_NE(layout, nullptr);

    // Each control is looked up by name and cast to its class, and the assertions that follow stop
    // the test before a missing one is used.
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(layout->getChildByName("bar"));
    auto* checked = dynamic_cast<tessera::ui::CheckBox*>(layout->getChildByName("checked"));
    auto* unchecked = dynamic_cast<tessera::ui::CheckBox*>(layout->getChildByName("unchecked"));
    auto* slider = dynamic_cast<tessera::ui::Slider*>(layout->getChildByName("slider"));
    auto* field = dynamic_cast<tessera::ui::TextField*>(layout->getChildByName("field"));
    auto* digits = dynamic_cast<tessera::ui::TextAtlas*>(layout->getChildByName("digits"));
    auto* blocks = dynamic_cast<tessera::ui::TextBMFont*>(layout->getChildByName("blocks"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(checked, nullptr);
    ASSERT_NE(unchecked, nullptr);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(digits, nullptr);
    ASSERT_NE(blocks, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 50.0f);
    EXPECT_TRUE(checked->isSelected()); // no stored state loads selected
    EXPECT_FALSE(unchecked->isSelected());
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_EQ(field->getString(), "Ada");
    EXPECT_EQ(field->getMaxLength(), 8);
    EXPECT_EQ(digits->getString(), "42");
    EXPECT_EQ(blocks->getString(), "AB");

    auto* scene = tessera::Scene::create();
    scene->addChild(layout);
    // The layout has to be drawn once before pixels can be read, and the colours belong to this
    // frame.
    runOneFrame(scene);
    using tessera::testing::near;
    using Px = std::array<uint8_t, 4>;
    // The bar covers x 4..44 at half: blue up to 24, then nothing.
    EXPECT_TRUE(near(pixel(10, 35), Px{0, 0, 255, 255}));
    // The samples at 22 and 30 lie on either side of the edge at 24, with a margin so that
    // filtering at the edge does not matter. Black at 30 is the background showing through.
    EXPECT_TRUE(near(pixel(22, 35), Px{0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(30, 35), Px{0, 0, 0, 255}));
    // Selected: the green cross over the grey box; not selected: the box alone.
    EXPECT_TRUE(near(pixel(14, 14), Px{0, 255, 0, 255}));
    // The grey gets a tolerance of 6 per channel, unlike the pure colours, since a middle value
    // can shift slightly when it is drawn.
    EXPECT_TRUE(near(pixel(38, 14), Px{128, 128, 128, 255}, 6));

    // Swapping the two states must swap the two pixels. This shows that the cross follows the
    // current state and was not just drawn once at load time.
    checked->setSelected(false);
    unchecked->setSelected(true);
    // The change is visible only after another frame; reading the pixels before it would return
    // the colours of the first one.
    runOneFrame(scene);
    EXPECT_TRUE(near(pixel(14, 14), Px{128, 128, 128, 255}, 6));
    EXPECT_TRUE(near(pixel(38, 14), Px{0, 255, 0, 255}));
}

} // namespace
