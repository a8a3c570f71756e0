/*
 * Fills a character-map label from a JSON dictionary, a binary node tree or a flatbuffers table,
 * and packs the editor's XML into such a table. The XML method writes a TextAtlasOptions table,
 * which setPropsWithFlatBuffers can later unpack onto a widget, either one passed in or one just
 * made by createNodeWithFlatBuffers. The methods that fill a widget leave the common properties to
 * the shared widget code and hand text, map, cell size and first character to the label in one
 * setProperty call. That call is made only for resource type 0; with another type the label keeps
 * the map it had.
 */
#include "tessera/editor-support/studio/reader/TSTextAtlasReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSControlReaderSupport.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/ui/TSText.h"

namespace studio {

namespace {
TextAtlasReader* textAtlasReaderInstance = nullptr;
// Constructed during static initialisation, this ties the type name to a function rather than to
// an object. The instance pointer above is already null by then, because constant initialisation
// comes first.
const tessera::ObjectFactory::TypeEntry textAtlasReaderTypeEntry("TextAtlasReader", &TextAtlasReader::createInstance);

// The cell size of the JSON form, also taken by a binary node that gives none.
constexpr int textAtlasReaderItemWidth = 24;
constexpr int textAtlasReaderItemHeight = 32;

// An offset field that was never written reads back from a flatbuffers table as null, which
// becomes an empty string here.
std::string textAtlasReaderString(const flatbuffers::String* text)
{
    return text != nullptr ? text->str() : std::string();
}
} // namespace

TextAtlasReader* TextAtlasReader::getInstance()
{
    // Created on the first call and then shared. If the allocation fails the pointer stays null,
    // so the caller gets null and the next call tries again.
    if (textAtlasReaderInstance == nullptr) textAtlasReaderInstance = new (std::nothrow) TextAtlasReader();
    return textAtlasReaderInstance;
}

// Hands out the shared reader, not a fresh object, so callers must not treat the result as theirs
// alone.
tessera::Ref* TextAtlasReader::createInstance() { return getInstance(); }

void TextAtlasReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<tessera::ui::TextAtlas*>(widget);
    // The common properties are already applied at this point; a widget of another class keeps
    // those and gets nothing more.
    if (atlas == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();
    const rapidjson::Value& sub = json->getSubDictionary(options, "charMapFileData");
    if (json->getIntValue(sub, "resourceType") == 0) {
        const char* path = json->getStringValue(sub, "path", "");
        // The stored path is relative to the directory of the UI file, so that directory is put in
        // front of it. Each missing value has its own fallback, for instance a cell of 24 by 32.
        atlas->setProperty(json->getStringValue(options, "stringValue", "12345678"),
                           GUIReader::getInstance()->getFilePath() + path,
                           json->getIntValue(options, "itemWidth", textAtlasReaderItemWidth),
                           json->getIntValue(options, "itemHeight", textAtlasReaderItemHeight),
                           json->getStringValue(options, "startCharMap", ""));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    auto* atlas = dynamic_cast<tessera::ui::TextAtlas*>(widget);
    // Leaving before beginWidgetProperties keeps the begin and end calls paired: once begin has
    // run, the code always reaches the end call.
    if (atlas == nullptr || loader == nullptr || options == nullptr) return;
    beginWidgetProperties(widget);
    std::string stringValue, charMapFile, startCharMap;
    // Type 0 means a plain file and is also the starting value of charMapType, so the type alone
    // cannot tell "a file was given" from "no map was given". This flag makes the difference.
    bool charMapSeen = false;
    int charMapType = 0;
    int itemWidth = textAtlasReaderItemWidth, itemHeight = textAtlasReaderItemHeight;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // A key claimed by the common or colour properties never reaches the comparisons below.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "stringValue") {
            stringValue = value;
        } else if (key == "charMapFileData") {
            // The type has to be known first, because the path lookup on the next line depends on
            // it.
            charMapType = controlreader::binaryResourceType(this, loader, child);
            charMapFile = resourcePathFromBinary(loader, child, charMapType);
            charMapSeen = true;
        } else if (key == "itemWidth") {
            itemWidth = tessera::utils::clampToInt(stringToFloat(value));
        } else if (key == "itemHeight") {
            itemHeight = tessera::utils::clampToInt(stringToFloat(value));
        } else if (key == "startCharMap") {
            startCharMap = value;
        }
    }
    // Applied only after the loop, since setProperty wants all five values at once and the
    // children may come in any order. An itemWidth of 16 that follows charMapFileData still
    // counts, and the last of several equal keys wins.
    if (charMapSeen && charMapType == 0) atlas->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // These values are written when the element is null or lacks the attribute. A cell size that
    // is absent, or that atoi cannot read, is stored as 0.
    std::string stringValue = "0123456789", startCharMap;
    int itemWidth = 0, itemHeight = 0;
    CsdResource charMap;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "LabelText") stringValue = value;
            else if (key == "CharWidth") itemWidth = std::atoi(value);
            else if (key == "CharHeight") itemHeight = std::atoi(value);
            else if (key == "StartChar") startCharMap = value;
        }
        // With several such elements the last one replaces the earlier ones.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("LabelAtlasFileImage_CNB");
             child != nullptr; child = child->NextSiblingElement("LabelAtlasFileImage_CNB"))
            charMap = controlreader::readCsdFile(child);
    }
    // Nested data must be finished before its table is started, as a flatbuffers builder cannot
    // write a string or a table inside an open one. Resource and strings therefore come before
    // CreateTextAtlasOptions.
    auto charMapFileData = controlreader::createResourceData(builder, charMap);
    auto stringValueOffset = builder->CreateString(stringValue);
    auto startCharMapOffset = builder->CreateString(startCharMap);
    auto options = csb::CreateTextAtlasOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                               charMapFileData, stringValueOffset, startCharMapOffset, itemWidth,
                                               itemHeight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextAtlasReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* textAtlasOptions)
{
    auto* atlas = dynamic_cast<tessera::ui::TextAtlas*>(node);
    if (atlas == nullptr || textAtlasOptions == nullptr) return;
    // The cast checks nothing: the caller must pass a table that was built as TextAtlasOptions.
    const auto* options = reinterpret_cast<const csb::TextAtlasOptions*>(textAtlasOptions);
    const csb::ResourceData* charMap = options->charMapFileData();
    const std::string path = controlreader::resourcePath(charMap);
    if (charMap != nullptr && charMap->resourceType() == 0 && tessera::FileUtils::getInstance()->isFileExist(path))
        atlas->setProperty(textAtlasReaderString(options->stringValue()), path, options->itemWidth(),
                           options->itemHeight(), textAtlasReaderString(options->startCharMap()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // Comes after the common properties, so that this sizing mode is the one that remains.
    atlas->ignoreContentAdaptWithSize(true);
}

tessera::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* textAtlasOptions)
{
    auto* atlas = tessera::ui::TextAtlas::create();
    // If create() gave null, the cast in setPropsWithFlatBuffers gives null too, the method
    // returns at once and the caller receives null.
    setPropsWithFlatBuffers(atlas, textAtlasOptions);
    return atlas;
}

} // namespace studio
