/*
 * Loads text input fields from JSON, binary nodes and flatbuffers tables, and writes the editor's
 * XML as a TextFieldOptions table. The shared widget code sets the common properties; this reader
 * adds text, placeholder, font, length limit and password display. The three loading paths choose
 * the font differently: JSON looks for a file beside the UI file, binary takes the name as it
 * stands, and flatbuffers prefers an existing font resource to the stored name. On the flatbuffers
 * path the order matters at the end, where the common properties come first and the sizing mode
 * and content size follow.
 */
#include "tessera/editor-support/studio/reader/TSTextFieldReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSControlReaderSupport.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSTextField.h"

namespace studio {

namespace {
TextFieldReader* textFieldReaderInstance = nullptr;
// Makes the reader reachable by name through the object factory, without building it yet.
const tessera::ObjectFactory::TypeEntry textFieldReaderTypeEntry("TextFieldReader", &TextFieldReader::createInstance);

// Turns a string field missing from the table, which flatbuffers reports as null, into an empty
// string, so the setters below always receive a real string.
std::string textFieldReaderString(const flatbuffers::String* text)
{
    return text != nullptr ? text->str() : std::string();
}
} // namespace

TextFieldReader* TextFieldReader::getInstance()
{
    // One reader serves all callers. It is built on first use, and null is returned if the
    // allocation fails.
    if (textFieldReaderInstance == nullptr) textFieldReaderInstance = new (std::nothrow) TextFieldReader();
    return textFieldReaderInstance;
}

tessera::Ref* TextFieldReader::createInstance() { return getInstance(); }

void TextFieldReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<tessera::ui::TextField*>(widget);
    if (field == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    // Without this key the field keeps the placeholder it has, whereas a missing text, two lines
    // on, is replaced by a fallback.
    if (json->checkObjectExist(options, "placeHolder"))
        field->setPlaceHolder(json->getStringValue(options, "placeHolder", "input words here"));
    field->setString(json->getStringValue(options, "text", "Text Tield"));
    field->setFontSize(json->getIntValue(options, "fontSize", 20));
    const std::string fontName = json->getStringValue(options, "fontName", "");
    // A font file beside the UI file wins over a font of that name; an empty name is no file.
    const std::string local = GUIReader::getInstance()->getFilePath() + fontName;
    field->setFontName(!fontName.empty() && tessera::FileUtils::getInstance()->isFileExist(local) ? local : fontName);
    // Both halves are required; a width without a height leaves the touch size alone.
    if (json->checkObjectExist(options, "touchSizeWidth") && json->checkObjectExist(options, "touchSizeHeight"))
        field->setTouchSize(tessera::Size(json->getFloatValue(options, "touchSizeWidth"),
                                          json->getFloatValue(options, "touchSizeHeight")));
    const bool maxLengthEnabled = json->getBooleanValue(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    // The limit is handed over only when it is switched on, so a maxLength in the data has no
    // effect while maxLengthEnable is false. The password character below follows the same rule.
    if (maxLengthEnabled) field->setMaxLength(json->getIntValue(options, "maxLength", 10));
    const bool passwordEnabled = json->getBooleanValue(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled) field->setPasswordStyleText(json->getStringValue(options, "passwordStyleText", "*"));
    setColorPropsFromJsonDictionary(widget, options);
}

// Each child is applied as it is met, in the order of the data. Unlike the JSON path, the length
// limit and the password character are set even if their switch is off or has not been read yet.
// Width and height of the touch size arrive as separate children, so each one reads the current
// size and replaces only its own half: a width of 200 and then a height of 40 gives first 200 by
// the old height, then 200 by 40, and the reverse order ends the same.
void TextFieldReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    auto* field = dynamic_cast<tessera::ui::TextField*>(widget);
    // Nothing has been begun at this point, so returning early leaves no begin without its end.
    if (field == nullptr || loader == nullptr || options == nullptr) return;
    beginWidgetProperties(widget);
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // Common and colour keys are used up here; only the remaining ones are compared below.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "placeHolder") field->setPlaceHolder(value);
        else if (key == "text") field->setString(value);
        else if (key == "fontSize") field->setFontSize(stringToInt(value));
        else if (key == "fontName") field->setFontName(value);
        else if (key == "touchSizeWidth")
            field->setTouchSize(tessera::Size(stringToFloat(value), field->getTouchSize().height));
        else if (key == "touchSizeHeight")
            field->setTouchSize(tessera::Size(field->getTouchSize().width, stringToFloat(value)));
        else if (key == "maxLengthEnable") field->setMaxLengthEnabled(stringToBool(value));
        else if (key == "maxLength") field->setMaxLength(stringToInt(value));
        else if (key == "passwordEnable") field->setPasswordEnabled(stringToBool(value));
        else if (key == "passwordStyleText") field->setPasswordStyleText(value);
    }
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Defaults for attributes the element lacks, and for a null element. They are written out in
    // full, so the loading side finds a placeholder and a password character even if the editor
    // gave none.
    std::string placeHolder = "Text Field", text, fontName, passwordStyleText = "*";
    int fontSize = 20, maxLength = 10;
    bool maxLengthEnabled = false, passwordEnabled = false, isCustomSize = false;
    CsdResource font;
    if (objectData != nullptr) {
        // Attributes are matched by name, so their order is irrelevant and unknown ones are
        // ignored. A number that atoi cannot read becomes 0, not the default above.
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "PlaceHolderText") placeHolder = value;
            else if (key == "LabelText") text = value;
            else if (key == "FontSize") fontSize = std::atoi(value);
            else if (key == "FontName") fontName = value;
            else if (key == "MaxLengthEnable") maxLengthEnabled = csdIsTrue(value);
            else if (key == "MaxLengthText") maxLength = std::atoi(value);
            else if (key == "PasswordEnable") passwordEnabled = csdIsTrue(value);
            else if (key == "PasswordStyleText") passwordStyleText = value;
            else if (key == "IsCustomSize") isCustomSize = csdIsTrue(value);
        }
        // The last FontResource wins if there are several; with none, the empty resource set up
        // above is stored.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("FontResource"); child != nullptr;
             child = child->NextSiblingElement("FontResource"))
            font = controlreader::readCsdFile(child);
    }
    // All offsets are made before CreateTextFieldOptions opens its table, as the builder cannot
    // write a string inside an unfinished table.
    auto fontResource = controlreader::createResourceData(builder, font);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto passwordStyleOffset = builder->CreateString(passwordStyleText);
    // The arguments are positional, and several neighbours share a type, so a swapped pair would
    // compile without complaint. The two literal zeros fill parameters for which the loop above
    // reads no attribute.
    auto options = csb::CreateTextFieldOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                               fontResource, fontNameOffset, fontSize, textOffset, placeHolderOffset,
                                               passwordEnabled, passwordStyleOffset, maxLengthEnabled, maxLength, 0,
                                               0, isCustomSize);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* textFieldOptions)
{
    auto* field = dynamic_cast<tessera::ui::TextField*>(node);
    if (field == nullptr || textFieldOptions == nullptr) return;
    // An unchecked cast: the table must really be a TextFieldOptions.
    const auto* options = reinterpret_cast<const csb::TextFieldOptions*>(textFieldOptions);

    field->setPlaceHolder(textFieldReaderString(options->placeHolder()));
    field->setString(textFieldReaderString(options->text()));
    field->setFontSize(options->fontSize());
    field->setFontName(textFieldReaderString(options->fontName()));
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    // The stored limit is ignored while the switch is off, as on the JSON path.
    if (options->maxLengthEnabled()) field->setMaxLength(options->maxLength());
    field->setPasswordEnabled(options->passwordEnabled());
    if (options->passwordEnabled()) field->setPasswordStyleText(textFieldReaderString(options->passwordStyleText()));
    // Comes after the plain font name so that an existing font file replaces it. If the path is
    // empty or the file is missing, the name set above stays.
    const std::string fontPath = controlreader::resourcePath(options->fontResource());
    if (!fontPath.empty() && tessera::FileUtils::getInstance()->isFileExist(fontPath)) field->setFontName(fontPath);

    const auto* widgetOptions = options->widgetOptions();
    // The plain widget reader gets the nested table, not the text field's own, because it expects
    // the layout of the common options.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
    field->setUnifySizeEnabled(false);
    // A field always gets a fixed size here, where TextReader lets isCustomSize decide.
    field->ignoreContentAdaptWithSize(false);
    if (!field->isIgnoreContentAdaptWithSize()) {
        // The line-break setting belongs to the label that draws the text, so it is made there,
        // and only if the renderer is in fact a Label.
        if (auto* label = dynamic_cast<tessera::Label*>(field->getVirtualRenderer()))
            label->setLineBreakWithoutSpace(true);
        // The size goes in last, after the change of sizing mode, so that the stored width and
        // height are what remains. A table without common options or without a size leaves the
        // field's size as it is.
        if (widgetOptions != nullptr && widgetOptions->size() != nullptr)
            field->setContentSize(tessera::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

tessera::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* textFieldOptions)
{
    auto* field = tessera::ui::TextField::create();
    // Also covers a failed create(): the null field is rejected by the cast and returned as null.
    setPropsWithFlatBuffers(field, textFieldOptions);
    return field;
}

} // namespace studio
