/*
 * Fills image views from three sources: JSON dictionaries, the binary node tree and csb tables,
 * and also writes the csb table from the editor's XML. In each case the common widget properties
 * are left to WidgetReader and this code adds the texture, the scale9 switch, the size and the cap
 * insets. The JSON and binary paths change a widget the caller already has, while
 * createNodeWithFlatBuffers makes its own and passes it to setPropsWithFlatBuffers. The size rules
 * depend on scale9, so much of the ordering here exists to know that flag first.
 */
#include "tessera/editor-support/studio/reader/TSImageViewReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/ui/TSImageView.h"

namespace studio {

namespace {
ImageViewReader* imageViewReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry imageViewReaderTypeEntry("ImageViewReader", &ImageViewReader::createInstance);

using ImageViewReaderTexType = tessera::ui::Widget::TextureResType;
} // namespace

ImageViewReader* ImageViewReader::getInstance()
{
    // The nothrow form gives null instead of an exception when memory runs out, so the result can
    // be null; the next call then tries again.
    if (imageViewReaderInstance == nullptr) imageViewReaderInstance = new (std::nothrow) ImageViewReader();
    return imageViewReaderInstance;
}

tessera::Ref* ImageViewReader::createInstance() { return getInstance(); }

void ImageViewReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The common properties are already applied at this point, so a widget of another class still
    // gets those and skips the image part.
    auto* imageView = dynamic_cast<tessera::ui::ImageView*>(widget);
    if (imageView == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    const rapidjson::Value& sub = json->getSubDictionary(options, "fileNameData");
    const int type = json->getIntValue(sub, "resourceType");
    const char* path = json->getStringValue(sub, "path");
    // With no path or an empty one the widget keeps the texture it has.
    if (path != nullptr && path[0] != '\0')
        imageView->loadTexture(resourcePathFromJson(sub, "path", type), static_cast<ImageViewReaderTexType>(type));

    const bool scale9 =
        json->checkObjectExist(options, "scale9Enable") ? json->getBooleanValue(options, "scale9Enable") : false;
    imageView->setScale9Enabled(scale9);
    if (scale9) {
        // A scale9 image without stored sizes becomes 80 by 80, and its inset rectangle defaults
        // to 1 by 1. Without scale9 neither the size nor the insets are touched here.
        imageView->setContentSize(tessera::Size(json->getFloatValue(options, "scale9Width", 80.0f),
                                                json->getFloatValue(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(tessera::Rect(
            json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
            json->getFloatValue(options, "capInsetsWidth", 1.0f), json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* imageView = dynamic_cast<tessera::ui::ImageView*>(widget);
    if (imageView == nullptr || loader == nullptr || options == nullptr) return;
    // Opened after the checks above, so every call that gets here also reaches endWidgetProperties
    // at the bottom. An early return added in between would break the pair.
    beginWidgetProperties(widget);

    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // The shared setters see each entry first, and a key they accept never reaches the chain
        // below.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "scale9Enable") {
            imageView->setScale9Enabled(stringToBool(value));
        } else if (key == "fileNameData") {
            // The third child holds the resource type. An entry with two children or fewer counts
            // as type 0.
            const int type =
                child->getChildNum() > 2 ? stringToInt(child->getChildArray(loader)[2].getValue(loader)) : 0;
            imageView->loadTexture(resourcePathFromBinary(loader, child, type),
                                   static_cast<ImageViewReaderTexType>(type));
        } else if (key == "scale9Width") {
            // Width and height arrive as separate entries, so each one keeps the other dimension
            // as it stands. Starting from 50 by 50, a width of 120 gives 120 by 50, and a later
            // height of 30 gives 120 by 30; the reverse order ends the same.
            imageView->setContentSize(tessera::Size(stringToFloat(value), imageView->getContentSize().height));
        } else if (key == "scale9Height") {
            imageView->setContentSize(tessera::Size(imageView->getContentSize().width, stringToFloat(value)));
        } else if (key == "capInsetsX") {
            // The four inset values are only collected here, because they go to the widget as one
            // rectangle.
            capX = stringToFloat(value);
        } else if (key == "capInsetsY") {
            capY = stringToFloat(value);
        } else if (key == "capInsetsWidth") {
            capWidth = stringToFloat(value);
        } else if (key == "capInsetsHeight") {
            capHeight = stringToFloat(value);
        }
    }
    // Done after the loop because scale9Enable may come after the inset entries. Insets that were
    // not stored are 0.
    if (imageView->isScale9Enabled()) imageView->setCapInsets(tessera::Rect(capX, capY, capWidth, capHeight));
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The widget options are a finished table before anything else is built, as FlatBuffers does
    // not allow one table to be started inside another.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    bool scale9 = false;
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, scale9Width = 0, scale9Height = 0;
    CsdResource file;
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            // The Scale9Width and Scale9Height attributes are the size of the inset rectangle, not
            // of the image. Origin 10, 12 with width 20 and height 24 is stored as insets (10, 12,
            // 20, 24); the image size comes from the Size child.
            if (key == "Scale9Enable") {
                if (csdIsTrue(value)) scale9 = true;
            } else if (key == "Scale9OriginX") capX = static_cast<float>(std::atof(value));
            else if (key == "Scale9OriginY") capY = static_cast<float>(std::atof(value));
            else if (key == "Scale9Width") capWidth = static_cast<float>(std::atof(value));
            else if (key == "Scale9Height") capHeight = static_cast<float>(std::atof(value));
        }
        // The children are read after the attributes because Size counts only when scale9 is on.
        // Otherwise the stored scale9 size stays 0 by 0, and setPropsWithFlatBuffers uses the size
        // in the widget options instead.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "Size" && scale9) {
                const char* x = child->Attribute("X");
                const char* y = child->Attribute("Y");
                scale9Width = x != nullptr ? static_cast<float>(std::atof(x)) : 0.0f;
                scale9Height = y != nullptr ? static_cast<float>(std::atof(y)) : 0.0f;
            } else if (element == "FileData") {
                file = NodeReader::readCsdResource(child, builder, true);
            }
        }
    }
    auto path = builder->CreateString(file.path);
    auto plist = builder->CreateString(file.plist);
    auto fileNameData = csb::CreateResourceData(*builder, path, plist, file.type);
    // These two are structs, which FlatBuffers copies into the table, so passing the address of a
    // local is fine as long as it lives until the create call returns.
    const csb::CapInsets capInsets(capX, capY, capWidth, capHeight);
    const csb::FlatSize scale9Size(scale9Width, scale9Height);
    auto options = csb::CreateImageViewOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                               fileNameData, &capInsets, &scale9Size, scale9);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* imageViewOptions)
{
    auto* imageView = dynamic_cast<tessera::ui::ImageView*>(node);
    // A node of another class is left wholly untouched, unlike on the JSON and binary paths, where
    // the common properties are applied first.
    if (imageView == nullptr || imageViewOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::ImageViewOptions*>(imageViewOptions);

    if (const csb::ResourceData* data = options->fileNameData()) {
        const std::string path = data->path() != nullptr ? data->path()->str() : std::string();
        const int type = data->resourceType();
        // The texture is loaded only if it can be found now: type 0 needs an existing file, type 1
        // a frame already in the cache. A sheet therefore has to be loaded before this runs, or
        // the image keeps its present texture.
        if (type == 0 && tessera::FileUtils::getInstance()->isFileExist(path))
            imageView->loadTexture(path, ImageViewReaderTexType::LOCAL);
        else if (type == 1 && tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr)
            imageView->loadTexture(path, ImageViewReaderTexType::PLIST);
    }
    const bool scale9 = options->scale9Enabled();
    imageView->setScale9Enabled(scale9);

    const auto* widgetOptions = options->widgetOptions();
    // Runs before the sizes below, so that the size chosen by the scale9 rule is the one that
    // remains.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(imageView,
                                                         reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
    if (scale9) {
        // Both automatic sizing switches go off before the stored size and insets are set.
        imageView->setUnifySizeEnabled(false);
        imageView->ignoreContentAdaptWithSize(false);
        if (const csb::FlatSize* size = options->scale9Size())
            imageView->setContentSize(tessera::Size(size->width(), size->height()));
        if (const csb::CapInsets* insets = options->capInsets())
            imageView->setCapInsets(tessera::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
    } else if (widgetOptions != nullptr && widgetOptions->size() != nullptr) {
        // Without scale9 the table's own size field is 0 by 0, so the size comes from the widget
        // options. If those have none, the size is left alone.
        imageView->setContentSize(tessera::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

tessera::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* imageViewOptions)
{
    auto* imageView = tessera::ui::ImageView::create();
    // Null options are accepted and give an image view as create made it.
    setPropsWithFlatBuffers(imageView, imageViewOptions);
    return imageView;
}

} // namespace studio
