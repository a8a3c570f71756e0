/*
 * Loads loading bar settings from a JSON dictionary, from binary nodes, or from a FlatBuffers
 * table that is built here from the editor's XML. Each path combines the common widget properties
 * from WidgetReader with the bar's own texture, direction and percent; the JSON and binary paths
 * also handle nine-slice scaling and colour. For FlatBuffers, createOptionsWithFlatBuffers writes
 * direction as a plain number that setPropsWithFlatBuffers casts straight to the enum, so the two
 * must stay in step. One shared reader object, created on first use, serves as the factory's
 * instance.
 */
#include "tessera/editor-support/studio/reader/TSLoadingBarReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSControlReaderSupport.h"
#include "tessera/ui/TSImageView.h"

namespace studio {

namespace {
LoadingBarReader* loadingBarReaderInstance = nullptr;
// Only the address of createInstance is needed here, so the reader itself can wait until
// getInstance is first called.
const tessera::ObjectFactory::TypeEntry loadingBarReaderTypeEntry("LoadingBarReader",
                                                                  &LoadingBarReader::createInstance);

using LoadingBarReaderTexType = tessera::ui::Widget::TextureResType;
using LoadingBarReaderDirection = tessera::ui::LoadingBar::Direction;
} // namespace

LoadingBarReader* LoadingBarReader::getInstance()
{
    // A failed allocation leaves the pointer null rather than throwing, and a later call tries
    // again.
    if (loadingBarReaderInstance == nullptr) loadingBarReaderInstance = new (std::nothrow) LoadingBarReader();
    return loadingBarReaderInstance;
}

tessera::Ref* LoadingBarReader::createInstance() { return getInstance(); }

int LoadingBarReader::getResourceType(const std::string& key)
{
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

void LoadingBarReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(widget);
    if (bar == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    const rapidjson::Value& sub = json->getSubDictionary(options, "textureData");
    // The type is needed twice: to work out the path and to tell loadTexture where the image comes
    // from. Both uses must get the same number.
    const int type = json->getIntValue(sub, "resourceType");
    bar->loadTexture(resourcePathFromJson(sub, "path", type), static_cast<LoadingBarReaderTexType>(type));

    const bool scale9 = json->getBooleanValue(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // Missing insets become a 1 by 1 rectangle at 0, 0. They are read in every case but reach the
    // bar only when scale9Enable is true.
    const tessera::Rect insets(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                               json->getFloatValue(options, "capInsetsWidth", 1.0f),
                               json->getFloatValue(options, "capInsetsHeight", 1.0f));
    if (scale9) bar->setCapInsets(insets);
    // This comes after the WidgetReader step, so the width and height given here replace a size
    // set there.
    bar->setContentSize(tessera::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    bar->setDirection(static_cast<LoadingBarReaderDirection>(json->getIntValue(options, "direction")));
    // A dictionary without a percent gives 100, while the conversion from XML falls back to 80.
    bar->setPercent(static_cast<float>(json->getIntValue(options, "percent", 100)));
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(widget);
    if (bar == nullptr || loader == nullptr || options == nullptr) return;
    // No return lies between this call and endWidgetProperties, which keeps the two paired; an
    // early exit added to the loop would break that.
    beginWidgetProperties(widget);
    // Starting from the bar's present value means that nodes without a percent key do not reset it
    // to zero.
    int percent = static_cast<int>(bar->getPercent());
    // The four inset numbers arrive as separate children in whatever order the nodes have, so they
    // are collected here and applied together after the loop. Ones that are missing stay 0, not
    // the 1 by 1 of the JSON path.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // A child claimed by the common or colour handler never reaches the chain below, so a
        // branch added there for a key they already accept would not run.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "scale9Enable") {
            bar->setScale9Enabled(stringToBool(value));
        } else if (key == "textureData") {
            // The texture's type and path are looked up from the child node itself rather than
            // from its value text, and the type must come first because the path lookup takes it.
            const int type = controlreader::binaryResourceType(this, loader, child);
            bar->loadTexture(resourcePathFromBinary(loader, child, type), static_cast<LoadingBarReaderTexType>(type));
        } else if (key == "capInsetsX") {
            capX = stringToFloat(value);
        } else if (key == "capInsetsY") {
            capY = stringToFloat(value);
        } else if (key == "capInsetsWidth") {
            capWidth = stringToFloat(value);
        } else if (key == "capInsetsHeight") {
            capHeight = stringToFloat(value);
        } else if (key == "direction") {
            bar->setDirection(static_cast<LoadingBarReaderDirection>(stringToInt(value)));
        } else if (key == "percent") {
            percent = stringToInt(value);
        }
    }
    // The test asks the bar, not the nodes, so scale9Enable may come before or after the insets,
    // and a bar that was already nine-slice gets them too.
    if (bar->isScale9Enabled()) bar->setCapInsets(tessera::Rect(capX, capY, capWidth, capHeight));
    bar->setPercent(static_cast<float>(percent));
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // These values stand when the attributes are absent. For example, a ProgressInfo of 45 with no
    // ProgressType stores percent 45 and direction 0.
    int direction = 0;
    int percent = 80;
    CsdResource image;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            // Left_To_Right maps to 0 and every other text to 1.
            if (key == "ProgressType") direction = std::string(attribute->Value()) == "Left_To_Right" ? 0 : 1;
            else if (key == "ProgressInfo") percent = std::atoi(attribute->Value());
        }
        // If there are several ImageFileData elements, the last one read is kept.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("ImageFileData"); child != nullptr;
             child = child->NextSiblingElement("ImageFileData"))
            image = NodeReader::readCsdResource(child, builder, true);
    }
    // The resource table is made even when no image was found, and it must be complete before
    // CreateLoadingBarOptions starts the outer table.
    auto textureData = controlreader::createResourceData(builder, image);
    auto options = csb::CreateLoadingBarOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                                textureData, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* loadingBarOptions)
{
    auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(node);
    if (bar == nullptr || loadingBarOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::LoadingBarOptions*>(loadingBarOptions);
    std::string path;
    LoadingBarReaderTexType type = LoadingBarReaderTexType::LOCAL;
    // usableImage receives path and type as outputs; when it returns false the bar keeps the
    // texture it has.
    if (controlreader::usableImage(options->textureData(), &path, &type)) bar->loadTexture(path, type);
    bar->setDirection(static_cast<LoadingBarReaderDirection>(options->direction()));
    bar->setPercent(static_cast<float>(options->percent()));
    // The common properties go on last, so where they overlap with the settings above, they win.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        bar, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

tessera::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* loadingBarOptions)
{
    auto* bar = tessera::ui::LoadingBar::create();
    // With null options this does nothing, and the bar is returned with its defaults.
    setPropsWithFlatBuffers(bar, loadingBarOptions);
    return bar;
}

} // namespace studio
