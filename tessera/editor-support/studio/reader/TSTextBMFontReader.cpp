/*
 * Loads bitmap-font labels from JSON, binary nodes and flatbuffers tables, and converts the
 * editor's XML into a TextBMFontOptions table. The shared widget code handles the common
 * properties, and this reader adds the font file and the text. A font is set only when its
 * resource type is 0, while the text does not depend on the font. The flatbuffers path is the
 * strictest: it also wants the file to exist and to load as a font atlas before the label is
 * touched.
 */
#include "tessera/editor-support/studio/reader/TSTextBMFontReader.h"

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
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/ui/TSText.h"

namespace studio {

namespace {
TextBMFontReader* textBMFontReaderInstance = nullptr;
// Registers the name with a creation function during static initialisation; the reader itself is
// built when getInstance is first called.
const tessera::ObjectFactory::TypeEntry textBMFontReaderTypeEntry("TextBMFontReader",
                                                                  &TextBMFontReader::createInstance);
} // namespace

TextBMFontReader* TextBMFontReader::getInstance()
{
    // A failed allocation leaves the pointer null, so a later call can try again.
    if (textBMFontReaderInstance == nullptr) textBMFontReaderInstance = new (std::nothrow) TextBMFontReader();
    return textBMFontReaderInstance;
}

tessera::Ref* TextBMFontReader::createInstance() { return getInstance(); }

void TextBMFontReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = dynamic_cast<tessera::ui::TextBMFont*>(widget);
    if (label == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();
    const rapidjson::Value& sub = json->getSubDictionary(options, "fileNameData");
    // A font of another resource type is skipped, but the text below is still set.
    if (json->getIntValue(sub, "resourceType") == 0)
        label->setFntFile(GUIReader::getInstance()->getFilePath() + json->getStringValue(sub, "path", ""));
    // A dictionary without a text gets this fallback, which differs from the one used for editor
    // XML.
    label->setString(json->getStringValue(options, "text", "Text Label"));
    setColorPropsFromJsonDictionary(widget, options);
}

// Font and text go to the label as soon as their child is met, because neither needs the other.
// Repeated keys therefore overwrite each other and the last one stays. The null checks come before
// beginWidgetProperties so that begin is always matched by end.
void TextBMFontReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    auto* label = dynamic_cast<tessera::ui::TextBMFont*>(widget);
    if (label == nullptr || loader == nullptr || options == nullptr) return;
    beginWidgetProperties(widget);
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        if (key == "fileNameData") {
            // The type both steers the path lookup and decides whether the path is used as a font
            // file.
            const int type = controlreader::binaryResourceType(this, loader, child);
            const std::string path = resourcePathFromBinary(loader, child, type);
            if (type == 0) label->setFntFile(path);
        } else if (key == "text") {
            label->setString(child->getValue(loader));
        }
    }
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Stays in force when the element is null or has no LabelText; an empty LabelText does replace
    // it.
    std::string text = "Fnt Text Label";
    CsdResource font;
    if (objectData != nullptr) {
        if (const char* value = objectData->Attribute("LabelText")) text = value;
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("LabelBMFontFile_CNB"); child != nullptr;
             child = child->NextSiblingElement("LabelBMFontFile_CNB"))
            font = controlreader::readCsdFile(child);
    }
    // The resource table and the string must be complete before the options table is opened,
    // because flatbuffers does not allow nested construction.
    auto fileNameData = controlreader::createResourceData(builder, font);
    auto textOffset = builder->CreateString(text);
    auto options = csb::CreateTextBMFontOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                                fileNameData, textOffset);
    // Only the static type of the offset changes here, to the generic table that the common reader
    // interface returns.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextBMFontReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* textBMFontOptions)
{
    auto* label = dynamic_cast<tessera::ui::TextBMFont*>(node);
    if (label == nullptr || textBMFontOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::TextBMFontOptions*>(textBMFontOptions);
    const csb::ResourceData* font = options->fileNameData();
    const std::string path = controlreader::resourcePath(font);
    // Tested from cheap to costly: a resource must be present, be a plain file, exist on disk and
    // finally load as an atlas. If one of these fails, the label keeps its current font.
    if (font != nullptr && font->resourceType() == 0 && tessera::FileUtils::getInstance()->isFileExist(path)) {
        // The probe's reference is given back once the label holds its own: no atlas outlives its labels.
        if (tessera::FontAtlas* atlas = tessera::FontAtlasCache::getFontAtlasFNT(path)) {
            label->setFntFile(path);
            tessera::FontAtlasCache::releaseFontAtlas(atlas);
        }
    }
    // Runs whether or not the font was set. A table without text clears the label instead of
    // leaving the old string.
    label->setString(options->text() != nullptr ? options->text()->str() : std::string());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // Set after the common properties so that they cannot override the choice of sizing mode.
    label->ignoreContentAdaptWithSize(true);
}

tessera::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* textBMFontOptions)
{
    auto* label = tessera::ui::TextBMFont::create();
    // A null label passes through harmlessly: the cast fails, nothing is set and null is returned.
    setPropsWithFlatBuffers(label, textBMFontOptions);
    return label;
}

} // namespace studio
