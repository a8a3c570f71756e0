// The oldest UI JSON files: no registered readers, a fixed set of old class names, and one
// property step per widget type, each between the common and the colour steps.
#include <functional>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSWidgetPropertiesReader.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {

using tessera::ui::Widget;
using Reader0250Step = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);

// Values are read through this shared helper, while the two presence checks below look at the
// rapidjson value directly, because a helper's fallback value can't be told apart from one written
// in the file.
JsonDictionaryHelper* reader0250Json() { return JsonDictionaryHelper::getInstance(); }

// A key that exists and is not null.
bool reader0250Has(const rapidjson::Value& options, const char* key)
{
    // FindMember may only be called on an object, so options of another kind, such as null, count
    // as having no keys.
    if (!options.IsObject()) return false;
    const auto member = options.FindMember(key);
    // A null counts as absent, so with "rotation": null the caller skips its setter and the widget
    // keeps its own value.
    return member != options.MemberEnd() && !member->value.IsNull();
}

// A key that exists at all, null included.
bool reader0250HasKey(const rapidjson::Value& options, const char* key)
{
    // Used for "fontName", where a null entry still has to reach the setter; reader0250Has would
    // skip it.
    return options.IsObject() && options.FindMember(key) != options.MemberEnd();
}

std::string reader0250Text(const rapidjson::Value& options, const char* key)
{
    // The helper hands back a raw pointer, and building a std::string from a null one is
    // undefined, so null becomes an empty string here. Callers can therefore pass the result on
    // unchecked.
    const char* text = reader0250Json()->getStringValue(options, key);
    return text != nullptr ? text : std::string();
}

// Keeps the low eight bits, so out-of-range numbers wrap and are not clamped: 255 stays 255, 256
// becomes 0, 300 becomes 44 and -1 becomes 255. Going through unsigned keeps the result for
// negative numbers well defined.
uint8_t reader0250Byte(int value) { return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xffu); }

// The fallback applies to each component on its own: with only "colorR": 128 and a fallback of 255
// the result is (128, 255, 255). Callers pass 255 for tints and title text and 0 for panel
// backgrounds.
tessera::Color3B reader0250Color(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                                 int absent)
{
    JsonDictionaryHelper* json = reader0250Json();
    return tessera::Color3B(reader0250Byte(json->getIntValue(options, r, absent)),
                            reader0250Byte(json->getIntValue(options, g, absent)),
                            reader0250Byte(json->getIntValue(options, b, absent)));
}

// The rectangle is built as x, y, width, height. Callers hand it to a widget only when that
// widget's nine-slice flag is on.
tessera::Rect reader0250CapInsets(const rapidjson::Value& options)
{
    JsonDictionaryHelper* json = reader0250Json();
    return tessera::Rect(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                         json->getFloatValue(options, "capInsetsWidth"),
                         json->getFloatValue(options, "capInsetsHeight"));
}

// Has to agree with how the name was built: a merged texture goes with the bare name from the
// file, a local one with the path from resourcePath. Mixing the two would look for the image in
// the wrong place.
Widget::TextureResType reader0250TextureType(bool merged)
{
    return merged ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL;
}

// The old class names, the widget each makes and the step that sets it.
struct Reader0250Class {
    const char* name;
    // The widget made here must be of the type the step casts to. The steps use static_cast
    // without a check, so a row pairing Text::create with the button step would be undefined
    // behaviour.
    std::function<Widget*()> create;
    // Points to a virtual method, so a subclass that overrides a step gets its own version called
    // through the table.
    Reader0250Step step;
};

// Exact, case-sensitive lookup. The returned pointer refers to the static table, so it stays valid
// after the call and must not be deleted; null means the name is not in the set.
const Reader0250Class* reader0250Find(const std::string& name)
{
    using namespace tessera::ui;
    // Built once, on the first lookup. Some names share a widget and a step: "Button" and
    // "TextButton", "Label" and "TextArea", "ScrollView" and "DragPanel". A new class needs one
    // row here and a step that runs the common and colour steps itself.
    static const Reader0250Class classes[] = {
        {"Button", [] { return Button::create(); }, &WidgetPropertiesReader0250::setButtonJsonProperties},
        {"TextButton", [] { return Button::create(); }, &WidgetPropertiesReader0250::setButtonJsonProperties},
        {"CheckBox", [] { return CheckBox::create(); }, &WidgetPropertiesReader0250::setCheckBoxJsonProperties},
        {"Label", [] { return Text::create(); }, &WidgetPropertiesReader0250::setLabelJsonProperties},
        {"TextArea", [] { return Text::create(); }, &WidgetPropertiesReader0250::setLabelJsonProperties},
        {"LabelAtlas", [] { return TextAtlas::create(); }, &WidgetPropertiesReader0250::setLabelAtlasJsonProperties},
        {"LoadingBar", [] { return LoadingBar::create(); }, &WidgetPropertiesReader0250::setLoadingBarJsonProperties},
        {"ScrollView", [] { return ScrollView::create(); }, &WidgetPropertiesReader0250::setScrollViewJsonProperties},
        {"DragPanel", [] { return ScrollView::create(); }, &WidgetPropertiesReader0250::setScrollViewJsonProperties},
        {"TextField", [] { return TextField::create(); }, &WidgetPropertiesReader0250::setTextFieldJsonProperties},
        {"ImageView", [] { return ImageView::create(); }, &WidgetPropertiesReader0250::setImageViewJsonProperties},
        {"Panel", [] { return Layout::create(); }, &WidgetPropertiesReader0250::setPanelJsonProperties},
        {"Slider", [] { return Slider::create(); }, &WidgetPropertiesReader0250::setSliderJsonProperties},
        {"LabelBMFont", [] { return TextBMFont::create(); },
         &WidgetPropertiesReader0250::setLabelBMFontJsonProperties},
    };
    for (const auto& entry : classes)
        if (name == entry.name) return &entry;
    return nullptr;
}

} // namespace

// Works per component: a widget anchored at (0.5, 0.5) with only "anchorPointX": 0 in its options
// ends at (0, 0.5). A null component counts as absent. It is a static member of the base class, so
// it needs no reader of this version.
void WidgetPropertiesReader::applyAnchorPoint(Widget* widget, const rapidjson::Value& options)
{
    const bool hasX = reader0250Has(options, "anchorPointX");
    const bool hasY = reader0250Has(options, "anchorPointY");
    if (!hasX && !hasY) return;
    const tessera::Vec2 current = widget->getAnchorPoint();
    JsonDictionaryHelper* json = reader0250Json();
    widget->setAnchorPoint(tessera::Vec2(hasX ? json->getFloatValue(options, "anchorPointX") : current.x,
                                         hasY ? json->getFloatValue(options, "anchorPointY") : current.y));
}

// Directory and name are joined without a separator, so _filePath has to end with its own: "ui/"
// and "a.png" give "ui/a.png". Leaving an empty name empty keeps the bare directory from being
// passed on as a file.
std::string WidgetPropertiesReader0250::resourcePath(const rapidjson::Value& options, const char* key) const
{
    const std::string name = reader0250Text(options, key);
    return name.empty() ? name : _filePath + name;
}

tessera::ui::Widget* WidgetPropertiesReader0250::readJsonDocument(const rapidjson::Value& document,
                                                                  const std::string& directory, const char* fileName)
{
    // Nothing differs between versions at this level; what is special to the old files starts when
    // the shared steps call back into readJsonWidgetTree.
    return readJsonDocumentSteps(document, directory, fileName);
}

// Wraps buildJsonWidget in the depth count. That method has several early returns, and keeping the
// count out here means each of them still reaches leaveLevel.
tessera::ui::Widget* WidgetPropertiesReader0250::readJsonWidgetTree(const rapidjson::Value& element)
{
    // A refused level returns without leaveLevel, so enterLevel must not leave the count raised
    // when it answers false.
    if (!enterLevel()) return nullptr;
    Widget* widget = buildJsonWidget(element);
    leaveLevel();
    return widget;
}

// Makes one widget in a fixed order: find the class, create the widget, apply its options, then
// add its children. It recurses through readJsonWidgetTree and not through itself, so that each
// nested level is counted.
tessera::ui::Widget* WidgetPropertiesReader0250::buildJsonWidget(const rapidjson::Value& element)
{
    JsonDictionaryHelper* json = reader0250Json();
    const char* className = json->getStringValue(element, "classname");
    // A missing "classname" can come back as a null pointer, which must not be turned into the
    // std::string that the lookup takes; it is handled like an unknown class.
    const Reader0250Class* entry = className != nullptr ? reader0250Find(className) : nullptr;
    // An unknown class gives no widget, and its children, having no parent, are not built.
    if (entry == nullptr) return nullptr;
    Widget* widget = entry->create();
    if (widget == nullptr) return nullptr;
    (this->*entry->step)(widget, json->getSubDictionary(element, "options"));

    // Children follow once the parent's own options are set. A child that yields null, through an
    // unknown class or too deep a level, is dropped with its subtree while its siblings are still
    // read. Children go in by plain addChild, without the anchor offset of attachChild.
    const int children = json->getArrayCount(element, "children");
    for (int i = 0; i < children; ++i) {
        if (Widget* child = readJsonWidgetTree(json->getDictionaryFromArray(element, "children", i)))
            widget->addChild(child);
    }
    return widget;
}

// Run first by the type steps, so that they can replace what it sets, as the nine-slice size of a
// button does. Some setters run even when their key is missing and then take the helper's
// fallback; those behind reader0250Has leave the widget's own value alone.
void WidgetPropertiesReader0250::setCommonJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    JsonDictionaryHelper* json = reader0250Json();
    // Set before the content size, so that the size below is applied under the sizing mode the
    // file asks for.
    if (reader0250Has(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json->getBooleanValue(options, "ignoreSize"));
    // Not guarded by a key check: a file without "width" or "height" still overwrites the size the
    // widget was created with.
    widget->setContentSize(tessera::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json->getBooleanValue(options, "touchAble"));
    // An unnamed widget is called "default", so several widgets in one tree can share that name.
    widget->setName(json->getStringValue(options, "name", "default"));
    widget->setPosition(tessera::Vec2(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // Each axis is checked by itself, so a file may scale one and leave the other as created.
    if (reader0250Has(options, "scaleX")) widget->setScaleX(json->getFloatValue(options, "scaleX"));
    if (reader0250Has(options, "scaleY")) widget->setScaleY(json->getFloatValue(options, "scaleY"));
    if (reader0250Has(options, "rotation")) widget->setRotation(json->getFloatValue(options, "rotation"));
    if (reader0250Has(options, "visible")) widget->setVisible(json->getBooleanValue(options, "visible"));
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder"));
}

// Closes each type step. Besides the tint and opacity it also sets the anchor point and the flips,
// so a type step that leaves it out loses those too.
void WidgetPropertiesReader0250::setColorJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    JsonDictionaryHelper* json = reader0250Json();
    // Opacity goes through the wrapping byte conversion, so 256 in a file ends as 0, fully
    // transparent.
    if (reader0250Has(options, "opacity")) widget->setOpacity(reader0250Byte(json->getIntValue(options, "opacity")));
    // The tint is set even without colour keys; the fallback of 255 per component then gives
    // white, which leaves the image colours unchanged.
    widget->setColor(reader0250Color(options, "colorR", "colorG", "colorB", 255));
    applyAnchorPoint(widget, options);
    widget->setFlippedX(json->getBooleanValue(options, "flipX"));
    widget->setFlippedY(json->getBooleanValue(options, "flipY"));
}

// Serves both "Button" and "TextButton". Textures come first, then nine-slice data, then the
// title, with the colour step last.
void WidgetPropertiesReader0250::setButtonJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* button = static_cast<tessera::ui::Button*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    const bool scale9 = json->getBooleanValue(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    const bool merged = json->getBooleanValue(options, "useMergedTexture");
    const tessera::Rect capInsets = reader0250CapInsets(options);
    // With a merged texture the three names are sprite frame names and go in as written; otherwise
    // each is a file next to the document and gets the directory in front.
    if (merged)
        button->loadTextures(reader0250Text(options, "normal"), reader0250Text(options, "pressed"),
                             reader0250Text(options, "disabled"), reader0250TextureType(true));
    else
        button->loadTextures(resourcePath(options, "normal"), resourcePath(options, "pressed"),
                             resourcePath(options, "disabled"), reader0250TextureType(false));
    if (scale9) {
        button->setCapInsets(capInsets);
        // Replaces the size from "width" and "height", but only when both keys are there; one
        // alone is ignored.
        if (reader0250Has(options, "scale9Width") && reader0250Has(options, "scale9Height"))
            button->setContentSize(tessera::Size(json->getFloatValue(options, "scale9Width"),
                                                 json->getFloatValue(options, "scale9Height")));
    }
    // An empty string in the file still clears the title, while a missing or null key keeps the
    // button's own.
    if (reader0250Has(options, "text")) button->setTitleText(reader0250Text(options, "text"));
    // Title colour is separate from the widget tint set at the end, and is white when its keys are
    // missing.
    button->setTitleColor(reader0250Color(options, "textColorR", "textColorG", "textColorB", 255));
    if (reader0250Has(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(json->getIntValue(options, "fontSize")));
    if (reader0250HasKey(options, "fontName")) button->setTitleFontName(reader0250Text(options, "fontName"));
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setCheckBoxJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* checkBox = static_cast<tessera::ui::CheckBox*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    const bool merged = json->getBooleanValue(options, "useMergedTexture");
    // Picks the name form to match the texture type passed below, so the five images share one
    // choice. It captures by reference and must not outlive this call.
    const auto name = [&](const char* key) { return merged ? reader0250Text(options, key) : resourcePath(options, key); };
    // The order of the arguments matters: box, selected box, cross, disabled box, disabled cross.
    // The parameters are plain strings, so swapping two would still compile.
    checkBox->loadTextures(name("backGroundBox"), name("backGroundBoxSelected"), name("frontCross"),
                           name("backGroundBoxDisabled"), name("frontCrossDisabled"), reader0250TextureType(merged));
    checkBox->setSelected(json->getBooleanValue(options, "selectedState"));
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setImageViewJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* imageView = static_cast<tessera::ui::ImageView*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    const bool scale9 = json->getBooleanValue(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    const bool merged = json->getBooleanValue(options, "useMergedTexture");
    imageView->loadTexture(merged ? reader0250Text(options, "fileName") : resourcePath(options, "fileName"),
                           reader0250TextureType(merged));
    // Size and cap insets are applied after the texture is loaded, and only in nine-slice mode;
    // otherwise "scale9Width", "scale9Height" and the insets are ignored.
    if (scale9) {
        if (reader0250Has(options, "scale9Width") && reader0250Has(options, "scale9Height"))
            imageView->setContentSize(tessera::Size(json->getFloatValue(options, "scale9Width"),
                                                    json->getFloatValue(options, "scale9Height")));
        imageView->setCapInsets(reader0250CapInsets(options));
    }
    setColorJsonProperties(widget, options);
}

// Serves "Label" and "TextArea" alike; what makes a text area is the pair of area keys, which a
// plain label can simply leave out.
void WidgetPropertiesReader0250::setLabelJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* text = static_cast<tessera::ui::Text*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    text->setTouchScaleChangeEnabled(json->getBooleanValue(options, "touchScaleEnable"));
    // Set without a key check, unlike a button's title: a missing text empties the label.
    text->setString(reader0250Text(options, "text"));
    if (reader0250Has(options, "fontSize")) text->setFontSize(static_cast<float>(json->getIntValue(options, "fontSize")));
    if (reader0250HasKey(options, "fontName")) text->setFontName(reader0250Text(options, "fontName"));
    if (reader0250Has(options, "areaWidth") && reader0250Has(options, "areaHeight"))
        text->setTextAreaSize(
            tessera::Size(json->getFloatValue(options, "areaWidth"), json->getFloatValue(options, "areaHeight")));
    // The number is cast straight to the enumeration, so the enumerators' numeric values are part
    // of the file format and must not be reordered. The same holds for the vertical alignment.
    if (reader0250Has(options, "hAlignment"))
        text->setTextHorizontalAlignment(static_cast<tessera::TextHAlignment>(json->getIntValue(options, "hAlignment")));
    if (reader0250Has(options, "vAlignment"))
        text->setTextVerticalAlignment(static_cast<tessera::TextVAlignment>(json->getIntValue(options, "vAlignment")));
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setLabelAtlasJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* atlas = static_cast<tessera::ui::TextAtlas*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    // setProperty takes all five values in one call, so one missing or null key leaves the atlas
    // unset; it still gets its common and colour properties.
    const bool complete = reader0250Has(options, "stringValue") && reader0250Has(options, "charMapFile") &&
                          reader0250Has(options, "itemWidth") && reader0250Has(options, "itemHeight") &&
                          reader0250Has(options, "startCharMap");
    const std::string charMap = reader0250Text(options, "charMapFile");
    if (complete && !charMap.empty()) {
        // Item sizes are in design pixels; the atlas takes them in points.
        const double scale = tessera::EngineServices::getInstance()->getContentScaleFactor();
        // The quotient is computed in double and then turned into an int within range: an item
        // width of 48 at a scale factor of 2 gives 24.
        const int itemWidth = tessera::utils::clampToInt(json->getIntValue(options, "itemWidth") / scale);
        const int itemHeight = tessera::utils::clampToInt(json->getIntValue(options, "itemHeight") / scale);
        // There is no merged form for the character map, so the directory is put in front
        // directly; the emptiness check above has already ruled out passing the bare directory.
        atlas->setProperty(reader0250Text(options, "stringValue"), _filePath + charMap, itemWidth, itemHeight,
                           reader0250Text(options, "startCharMap"));
    }
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setLabelBMFontJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* label = static_cast<tessera::ui::TextBMFont*>(widget);
    // The font file is set before the text. Like the atlas, it is read as a file beside the
    // document, and "useMergedTexture" plays no part.
    label->setFntFile(resourcePath(options, "fileName"));
    label->setString(reader0250Text(options, "text"));
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setLoadingBarJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* bar = static_cast<tessera::ui::LoadingBar*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    const bool merged = json->getBooleanValue(options, "useMergedTexture");
    bar->loadTexture(merged ? reader0250Text(options, "texture") : resourcePath(options, "texture"),
                     reader0250TextureType(merged));
    // Another number cast straight to an enumeration, so the values of Direction are tied to the
    // files.
    bar->setDirection(static_cast<tessera::ui::LoadingBar::Direction>(json->getIntValue(options, "direction")));
    bar->setPercent(static_cast<float>(json->getIntValue(options, "percent")));
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setSliderJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* slider = static_cast<tessera::ui::Slider*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    const bool scale9 = json->getBooleanValue(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    // Used only when the bar is nine-sliced and "barFileName" is present; otherwise the slider
    // isn't resized by it.
    const float length = json->getFloatValue(options, "length");
    const bool merged = json->getBooleanValue(options, "useMergedTexture");
    const auto name = [&](const char* key) { return merged ? reader0250Text(options, key) : resourcePath(options, key); };
    const Widget::TextureResType type = reader0250TextureType(merged);
    if (reader0250Has(options, "barFileName")) {
        slider->loadBarTexture(name("barFileName"), type);
        // Only the width comes from the file. The height is read back after the bar texture is
        // loaded: a length of 300 on a slider 20 high gives 300 by 20.
        if (scale9) slider->setContentSize(tessera::Size(length, slider->getContentSize().height));
    }
    // Unlike the bar, the ball and progress textures are loaded without a key check, so a missing
    // name reaches the loader as an empty string.
    slider->loadSlidBallTextures(name("ballNormal"), name("ballPressed"), name("ballDisabled"), type);
    slider->setPercent(json->getIntValue(options, "percent"));
    slider->loadProgressBarTexture(name("progressBarFileName"), type);
    setColorJsonProperties(widget, options);
}

void WidgetPropertiesReader0250::setTextFieldJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* field = static_cast<tessera::ui::TextField*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    if (reader0250Has(options, "placeHolder")) field->setPlaceHolder(reader0250Text(options, "placeHolder"));
    // Set before the length limit and the password mode, so the initial text goes in ahead of the
    // limit read from this file.
    field->setString(reader0250Text(options, "text"));
    if (reader0250Has(options, "fontSize")) field->setFontSize(json->getIntValue(options, "fontSize"));
    if (reader0250HasKey(options, "fontName")) field->setFontName(reader0250Text(options, "fontName"));
    if (reader0250Has(options, "touchSizeWidth") && reader0250Has(options, "touchSizeHeight"))
        field->setTouchSize(tessera::Size(json->getFloatValue(options, "touchSizeWidth"),
                                          json->getFloatValue(options, "touchSizeHeight")));
    const bool maxLength = json->getBooleanValue(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    // The limit and, below, the password character are read only when their switch is on. The
    // switches themselves are written either way, so a false or missing one turns the feature off.
    if (maxLength) field->setMaxLength(json->getIntValue(options, "maxLength"));
    const bool password = json->getBooleanValue(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password) field->setPasswordStyleText(reader0250Text(options, "passwordStyleText"));
    setColorJsonProperties(widget, options);
}

// Also runs as the first part of the scroll view step, so a change here affects "ScrollView" and
// "DragPanel" too, and the widget must be a Layout or derived from it.
void WidgetPropertiesReader0250::setPanelJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setCommonJsonProperties(widget, options);
    auto* panel = static_cast<tessera::ui::Layout*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    // A scroll view skips this, so "clipAble" in its options has no effect and it keeps its own
    // clipping state.
    if (dynamic_cast<tessera::ui::ScrollView*>(widget) == nullptr)
        panel->setClippingEnabled(json->getBooleanValue(options, "clipAble"));
    const bool scale9 = json->getBooleanValue(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(scale9);
    // Background colours fall back to 0 per component, so missing keys give black here, not the
    // white of the tints.
    const tessera::Color3B color = reader0250Color(options, "bgColorR", "bgColorG", "bgColorB", 0);
    const tessera::Color3B start = reader0250Color(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0);
    const tessera::Color3B end = reader0250Color(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0);
    panel->setBackGroundColorVector(
        tessera::Vec2(json->getFloatValue(options, "vectorX"), json->getFloatValue(options, "vectorY")));
    const int opacity = json->getIntValue(options, "bgColorOpacity");
    panel->setBackGroundColorType(
        static_cast<tessera::ui::Layout::BackGroundColorType>(json->getIntValue(options, "colorType")));
    // The two-colour gradient and the single colour are both stored whatever "colorType" says, so
    // the type alone decides which of them applies.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(color);
    panel->setBackGroundColorOpacity(reader0250Byte(opacity));
    const bool merged = json->getBooleanValue(options, "useMergedTexture");
    panel->setBackGroundImage(merged ? reader0250Text(options, "backGroundImage")
                                     : resourcePath(options, "backGroundImage"),
                              reader0250TextureType(merged));
    // The insets follow the image they belong to and are passed on only in nine-slice mode.
    if (scale9) panel->setBackGroundImageCapInsets(reader0250CapInsets(options));
    setColorJsonProperties(widget, options);
}

// The panel step already runs the common step, so it is not called again here. The outer size is
// therefore set before the inner container's.
void WidgetPropertiesReader0250::setScrollViewJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    setPanelJsonProperties(widget, options);
    auto* scrollView = static_cast<tessera::ui::ScrollView*>(widget);
    JsonDictionaryHelper* json = reader0250Json();
    scrollView->setInnerContainerSize(
        tessera::Size(json->getFloatValue(options, "innerWidth"), json->getFloatValue(options, "innerHeight")));
    // Read as a float and brought into int range before the cast, so a direction written as 2.0
    // ends as 2.
    const int direction = tessera::utils::clampToInt(json->getFloatValue(options, "direction"));
    scrollView->setDirection(static_cast<tessera::ui::ScrollView::Direction>(direction));
    scrollView->setBounceEnabled(json->getBooleanValue(options, "bounceEnable"));
    // The panel step has already run this once; the same options set the same values again, so the
    // second pass changes nothing in them.
    setColorJsonProperties(widget, options);
}

} // namespace studio
