/*
 * Loads plain text widgets from JSON, binary nodes and flatbuffers tables, and converts the
 * editor's XML into a TextOptions table. The shared widget code handles common properties, while
 * this reader adds text, font, text area and alignment; outline and shadow exist only on the XML
 * and flatbuffers paths. JSON and binary data share one font helper, whereas flatbuffers data
 * carries a separate font path that is tried before the name. In setPropsWithFlatBuffers the order
 * of steps matters: the node's colour is saved around the common properties, and the content size
 * is settled last.
 */
#include "tessera/editor-support/studio/reader/TSTextReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/ui/TSText.h"

namespace studio {

namespace {
TextReader* textReaderInstance = nullptr;
// Names the reader for the object factory at static initialisation. The entry refers to
// createInstance, which builds the reader on demand.
const tessera::ObjectFactory::TypeEntry textReaderTypeEntry("TextReader", &TextReader::createInstance);

// A font name is first a file beside the UI file being loaded, then a plain font name.
void textReaderSetFont(tessera::ui::Text* text, const std::string& name)
{
    // An empty name is no file: the directory alone must not become the font.
    const std::string local = GUIReader::getInstance()->getFilePath() + name;
    text->setFontName(!name.empty() && tessera::FileUtils::getInstance()->isFileExist(local) ? local : name);
}
} // namespace

TextReader* TextReader::getInstance()
{
    // Later calls return the same object; after a failed allocation the pointer is still null and
    // the next call tries again.
    if (textReaderInstance == nullptr) textReaderInstance = new (std::nothrow) TextReader();
    return textReaderInstance;
}

// Returns the shared reader rather than a new one, despite the name.
tessera::Ref* TextReader::createInstance() { return getInstance(); }

void TextReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* text = dynamic_cast<tessera::ui::Text*>(widget);
    // For a widget that is not a Text, only the common properties above take effect.
    if (text == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    text->setTouchScaleChangeEnabled(json->getBooleanValue(options, "touchScaleEnable"));
    text->setString(json->getStringValue(options, "text", "Text Label"));
    text->setFontSize(static_cast<float>(json->getIntValue(options, "fontSize", 20)));
    textReaderSetFont(text, json->getStringValue(options, "fontName", ""));
    // The area is changed only if both sides are given; one alone is ignored.
    if (json->checkObjectExist(options, "areaWidth") && json->checkObjectExist(options, "areaHeight"))
        text->setTextAreaSize(
            tessera::Size(json->getFloatValue(options, "areaWidth"), json->getFloatValue(options, "areaHeight")));
    // The number is cast straight to the enum, so the data must use the enum's own values. Without
    // the key the widget keeps its alignment.
    if (json->checkObjectExist(options, "hAlignment"))
        text->setTextHorizontalAlignment(static_cast<tessera::TextHAlignment>(json->getIntValue(options, "hAlignment")));
    if (json->checkObjectExist(options, "vAlignment"))
        text->setTextVerticalAlignment(static_cast<tessera::TextVAlignment>(json->getIntValue(options, "vAlignment")));
    setColorPropsFromJsonDictionary(widget, options);
}

// Applies each child as it comes, so the last of several equal keys wins. The two sides of the
// text area are separate children: each reads the present area and replaces its own side, so a
// width of 300 and a height of 50 end as 300 by 50 in either order. With one side missing, the
// other is still applied, unlike on the JSON path.
void TextReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    auto* text = dynamic_cast<tessera::ui::Text*>(widget);
    // Placed before beginWidgetProperties, so that a rejected call does not leave a begin without
    // an end.
    if (text == nullptr || loader == nullptr || options == nullptr) return;
    beginWidgetProperties(widget);
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // The shared handlers get the first look at each child; what they accept is not compared
        // with the names below.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "touchScaleEnable") text->setTouchScaleChangeEnabled(stringToBool(value));
        else if (key == "text") text->setString(value);
        else if (key == "fontSize") text->setFontSize(static_cast<float>(stringToInt(value)));
        else if (key == "fontName") textReaderSetFont(text, value);
        else if (key == "areaWidth")
            text->setTextAreaSize(tessera::Size(stringToFloat(value), text->getTextAreaSize().height));
        else if (key == "areaHeight")
            text->setTextAreaSize(tessera::Size(text->getTextAreaSize().width, stringToFloat(value)));
        else if (key == "hAlignment")
            text->setTextHorizontalAlignment(static_cast<tessera::TextHAlignment>(stringToInt(value)));
        else if (key == "vAlignment")
            text->setTextVerticalAlignment(static_cast<tessera::TextVAlignment>(stringToInt(value)));
    }
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The common part is built first as a finished table of its own, and its offset is then placed
    // in the text options.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // From here on come the values stored when an attribute is absent or the element is null: size
    // 20, no fixed area, left and top alignment, and both effects switched off.
    std::string text = "Text Label", fontName, fontPath, fontPlist;
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0;
    bool touchScale = false, isCustomSize = false, outlineEnabled = false, shadowEnabled = false;
    int outlineSize = 1, shadowBlurRadius = 0;
    float shadowOffsetX = 2, shadowOffsetY = -2;
    // The components run alpha, red, green, blue, so both defaults are opaque black. Reading the
    // 255 as red would be a mistake.
    csb::Color outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);

    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "TouchScaleChangeAble") touchScale = csdIsTrue(value);
            else if (key == "IsCustomSize") isCustomSize = csdIsTrue(value);
            else if (key == "OutlineEnabled") outlineEnabled = csdIsTrue(value);
            else if (key == "ShadowEnabled") shadowEnabled = csdIsTrue(value);
            else if (key == "LabelText") text = value;
            else if (key == "FontName") fontName = value;
            else if (key == "FontSize") fontSize = std::atoi(value);
            else if (key == "AreaWidth") areaWidth = std::atoi(value);
            else if (key == "AreaHeight") areaHeight = std::atoi(value);
            else if (key == "OutlineSize") outlineSize = std::atoi(value);
            else if (key == "ShadowBlurRadius") shadowBlurRadius = std::atoi(value);
            else if (key == "ShadowOffsetX") shadowOffsetX = static_cast<float>(std::atof(value));
            else if (key == "ShadowOffsetY") shadowOffsetY = static_cast<float>(std::atof(value));
            else if (key == "HorizontalAlignmentType") {
                // The editor's names become the numbers that the loading side casts to the
                // alignment enum, so HT_Right is stored as 2 and comes back as TextHAlignment
                // value 2. An unknown name changes nothing and leaves the default 0, and the
                // vertical names work the same way.
                const std::string name = value;
                if (name == "HT_Left") hAlignment = 0;
                else if (name == "HT_Center") hAlignment = 1;
                else if (name == "HT_Right") hAlignment = 2;
            } else if (key == "VerticalAlignmentType") {
                const std::string name = value;
                if (name == "VT_Top") vAlignment = 0;
                else if (name == "VT_Center") vAlignment = 1;
                else if (name == "VT_Bottom") vAlignment = 2;
            }
        }
        // One pass over all children, because the font and the two colours are told apart by
        // element name and may stand in any order.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "FontResource") {
                const char* path = child->Attribute("Path");
                const char* plist = child->Attribute("Plist");
                // A missing attribute keeps the earlier value, so with two FontResource elements
                // the path may come from one and the plist from the other.
                if (path != nullptr) fontPath = path;
                if (plist != nullptr) fontPlist = plist;
            } else if (element == "OutlineColor" || element == "ShadowColor") {
                // Missing components fall back one by one: an element with only R="200" gives
                // alpha 255, red 200, green 0 and blue 0, an opaque red. A repeated element
                // replaces the whole colour.
                const csb::Color color(NodeReader::csdByte(child, "A", 255), NodeReader::csdByte(child, "R", 0),
                                       NodeReader::csdByte(child, "G", 0), NodeReader::csdByte(child, "B", 0));
                (element == "OutlineColor" ? outlineColor : shadowColor) = color;
            }
        }
    }
    // Strings first, then the resource that refers to them, then the options: flatbuffers requires
    // everything a table points at to be finished before the table is started.
    auto pathOffset = builder->CreateString(fontPath);
    auto plistOffset = builder->CreateString(fontPlist);
    auto fontResource = csb::CreateResourceData(*builder, pathOffset, plistOffset, 0);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    // The arguments are positional, with runs of plain integers and flags, so a new field has to
    // go in at the place the schema gives it. The colours are passed by address because they are
    // structs stored inside the table, not offsets.
    auto options = csb::CreateTextOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                          fontResource, fontNameOffset, fontSize, textOffset, areaWidth, areaHeight,
                                          hAlignment, vAlignment, touchScale, isCustomSize, outlineEnabled,
                                          &outlineColor, outlineSize, shadowEnabled, &shadowColor, shadowOffsetX,
                                          shadowOffsetY, shadowBlurRadius);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* textOptions)
{
    auto* text = dynamic_cast<tessera::ui::Text*>(node);
    if (text == nullptr || textOptions == nullptr) return;
    // The cast does no checking, so the caller must supply a table that was built as TextOptions.
    const auto* options = reinterpret_cast<const csb::TextOptions*>(textOptions);

    text->setTouchScaleChangeEnabled(options->touchScaleEnabled());
    text->setFontSize(static_cast<float>(options->fontSize()));
    const tessera::Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    // Zero by zero is what the XML method stores when no area was given, so it means "leave the
    // area alone". An area of 200 by 0 is not equal to zero and is applied.
    if (!area.equals(tessera::Size::ZERO)) text->setTextAreaSize(area);

    std::string fontPath;
    if (const csb::ResourceData* font = options->fontResource())
        fontPath = font->path() != nullptr ? font->path()->str() : std::string();
    // The font file is used only if it exists; otherwise the stored name is set, which may be
    // empty.
    if (!fontPath.empty() && tessera::FileUtils::getInstance()->isFileExist(fontPath))
        text->setFontName(fontPath);
    else
        text->setFontName(options->fontName() != nullptr ? options->fontName()->str() : std::string());

    text->setTextHorizontalAlignment(static_cast<tessera::TextHAlignment>(options->hAlignment()));
    text->setTextVerticalAlignment(static_cast<tessera::TextVAlignment>(options->vAlignment()));
    // The switch alone is not enough: a struct field missing from the table reads as null, and the
    // effect is then skipped.
    if (options->outlineEnabled() && options->outlineColor() != nullptr) {
        const csb::Color* c = options->outlineColor();
        // The component order changes here, as the stored struct starts with alpha and Color4B
        // ends with it. A stored 255, 10, 20, 30 becomes Color4B(10, 20, 30, 255).
        text->enableOutline(tessera::Color4B(c->r(), c->g(), c->b(), c->a()), options->outlineSize());
    }
    if (options->shadowEnabled() && options->shadowColor() != nullptr) {
        const csb::Color* c = options->shadowColor();
        text->enableShadow(tessera::Color4B(c->r(), c->g(), c->b(), c->a()),
                           tessera::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                           options->shadowBlurRadius());
    }
    // Missing text empties the widget instead of keeping its old string.
    text->setString(options->text() != nullptr ? options->text()->str() : std::string());

    // The save has to come before the common properties and the restore after them. Otherwise a
    // colour set by the common reader would stay on the node as well as going to the letters
    // below.
    const tessera::Color3B saved = text->getColor();
    const auto* widgetOptions = options->widgetOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
    text->setColor(saved);
    // The common colour is the colour of the letters, not of the node.
    if (widgetOptions != nullptr) {
        // Common options without a colour give opaque white letters; without common options the
        // text colour is not touched at all.
        const csb::Color* c = widgetOptions->color();
        text->setTextColor(c != nullptr ? tessera::Color4B(c->r(), c->g(), c->b(), c->a()) : tessera::Color4B::WHITE);
    }
    text->setUnifySizeEnabled(false);
    // A custom size switches the automatic sizing off. With isCustomSize false the widget follows
    // its text and the stored size is passed over; with true, a stored 200 by 60 is set as the
    // content size below, after the switch, so that it is the size that remains.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize() && widgetOptions != nullptr && widgetOptions->size() != nullptr)
        text->setContentSize(tessera::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
}

tessera::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* textOptions)
{
    auto* text = tessera::ui::Text::create();
    // Needs no null check of its own: a null widget fails the cast inside, and null is returned to
    // the caller.
    setPropsWithFlatBuffers(text, textOptions);
    return text;
}

} // namespace studio
