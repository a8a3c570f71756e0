/*
 * Reads and writes the properties of layout panels: background colour, gradient, image, clipping
 * and size. JSON dictionaries and the binary node tree are applied to a widget the caller
 * supplies. The editor's XML is first gathered into a PanelCsdValues, then written as a csb
 * PanelOptions table, which is later applied to a layout. The csb steps are free functions with
 * external linkage, so code outside this class can run them around its own work. When csb options
 * are applied the background comes first, then the common widget properties, then the size, and
 * that order matters.
 */
#include "tessera/editor-support/studio/reader/TSLayoutReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSPanelReaderSupport.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSScrollView.h"

namespace studio {

namespace {
LayoutReader* layoutReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry layoutReaderTypeEntry("LayoutReader", &LayoutReader::createInstance);

// Red, green and blue in that order, kept as int because they serve as defaults for integer JSON
// values.
struct LayoutReaderColors {
    int bg[3];
    int start[3];
    int end[3];
};

// The JSON colour defaults follow the widget's class: the scroll, list and page readers run
// this step first.
LayoutReaderColors layoutReaderJsonDefaults(tessera::ui::Widget* widget)
{
    // The first matching cast decides. A class that derives from another one tested here has to
    // stand above it, or it would get the colours of its base. A widget that matches none gets the
    // plain layout's colours on the last line.
    if (dynamic_cast<tessera::ui::PageView*>(widget) != nullptr)
        return {{150, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    if (dynamic_cast<tessera::ui::ListView*>(widget) != nullptr)
        return {{150, 150, 255}, {255, 255, 255}, {150, 150, 255}};
    if (dynamic_cast<tessera::ui::ScrollView*>(widget) != nullptr)
        return {{255, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    return {{150, 200, 255}, {255, 255, 255}, {150, 200, 255}};
}

tessera::Color3B layoutReaderJsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                                       const int* defaults)
{
    // Each channel falls back on its own: a plain layout whose options hold just bgColorR 10 gets
    // (10, 200, 255). The casts keep the low eight bits, so 256 would turn into 0.
    auto* json = JsonDictionaryHelper::getInstance();
    return tessera::Color3B(static_cast<uint8_t>(json->getIntValue(options, r, defaults[0])),
                            static_cast<uint8_t>(json->getIntValue(options, g, defaults[1])),
                            static_cast<uint8_t>(json->getIntValue(options, b, defaults[2])));
}


tessera::Color3B layoutReaderColor(const csb::Color* color)
{
    // A colour struct is optional in the table, and a missing one reads as white.
    return color != nullptr ? tessera::Color3B(color->r(), color->g(), color->b()) : tessera::Color3B::WHITE;
}
} // namespace

// ---- shared panel steps

PanelCsdValues panelReadCsd(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // A null element returns the struct's own defaults, which the caller can write like any other
    // values.
    PanelCsdValues values;
    if (objectData == nullptr) return values;
    // Collected separately because CapInsets is built in one go after the loop. Here too the
    // Scale9Width and Scale9Height attributes are the size of the inset rectangle.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "ClipAble") values.clip = WidgetReader::csdIsTrue(value);
        else if (key == "ComboBoxIndex") values.colorType = std::atoi(value);
        else if (key == "BackColorAlpha") values.opacity = static_cast<uint8_t>(std::atoi(value));
        else if (key == "Scale9Enable") {
            if (WidgetReader::csdIsTrue(value)) values.scale9 = true;
        } else if (key == "Scale9OriginX") capX = static_cast<float>(std::atof(value));
        else if (key == "Scale9OriginY") capY = static_cast<float>(std::atof(value));
        else if (key == "Scale9Width") capWidth = static_cast<float>(std::atof(value));
        else if (key == "Scale9Height") capHeight = static_cast<float>(std::atof(value));
    }
    values.capInsets = csb::CapInsets(capX, capY, capWidth, capHeight);
    // Has to follow the attribute loop: the Size child is looked at only when scale9 is already
    // known to be on.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        // The alpha of these colours is fixed at 255; how opaque the background is comes from the
        // BackColorAlpha attribute instead.
        auto colorOf = [child]() {
            return csb::Color(255, NodeReader::csdByte(child, "R"), NodeReader::csdByte(child, "G"),
                              NodeReader::csdByte(child, "B"));
        };
        if (element == "Size") {
            // Without scale9 this size keeps its default, and panelApplySize takes the one in the
            // widget options.
            if (values.scale9)
                values.scale9Size =
                    csb::FlatSize(NodeReader::csdFloat(child, "X", 0), NodeReader::csdFloat(child, "Y", 0));
        } else if (element == "SingleColor") values.bgColor = colorOf();
        else if (element == "FirstColor") values.startColor = colorOf();
        else if (element == "EndColor") values.endColor = colorOf();
        else if (element == "ColorVector")
            values.colorVector =
                csb::ColorVector(NodeReader::csdFloat(child, "ScaleX", 0), NodeReader::csdFloat(child, "ScaleY", 0));
        else if (element == "FileData") values.image = NodeReader::readCsdResource(child, builder, true);
    }
    return values;
}

flatbuffers::Offset<csb::ResourceData> panelBuildImage(flatbuffers::FlatBufferBuilder* builder,
                                                       const PanelCsdValues& values)
{
    // Builds two strings and a table, so it has to be called before the panel's own table is
    // started.
    auto path = builder->CreateString(values.image.path);
    auto plist = builder->CreateString(values.image.plist);
    return csb::CreateResourceData(*builder, path, plist, values.image.type);
}

void panelApplyBackground(tessera::ui::Layout* layout, const csb::PanelOptions* options)
{
    // Expects a layout and options that are not null; setPropsWithFlatBuffers checks both before
    // calling.
    layout->setClippingEnabled(options->clipEnabled());
    layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enabled());
    // An absent vector leaves the layout's present gradient direction as it is.
    if (const csb::ColorVector* vector = options->colorVector())
        layout->setBackGroundColorVector(tessera::Vec2(vector->vectorX(), vector->vectorY()));
    layout->setBackGroundColorType(static_cast<tessera::ui::Layout::BackGroundColorType>(options->colorType()));
    // The gradient pair and the single colour are both set whatever the colour type is, so neither
    // keeps a value from before.
    layout->setBackGroundColor(layoutReaderColor(options->bgStartColor()), layoutReaderColor(options->bgEndColor()));
    layout->setBackGroundColor(layoutReaderColor(options->bgColor()));
    layout->setBackGroundColorOpacity(options->bgColorOpacity());

    if (const csb::ResourceData* image = options->backGroundImageData()) {
        const std::string path = image->path() != nullptr ? image->path()->str() : std::string();
        // The image is set only if it can be found now: type 0 as an existing file, type 1 as a
        // frame already in the cache. In other cases the layout keeps the background image it has.
        if (!path.empty()) {
            if (image->resourceType() == 0 && tessera::FileUtils::getInstance()->isFileExist(path))
                layout->setBackGroundImage(path, tessera::ui::Widget::TextureResType::LOCAL);
            else if (image->resourceType() == 1 &&
                     tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr)
                layout->setBackGroundImage(path, tessera::ui::Widget::TextureResType::PLIST);
        }
    }
    if (const csb::WidgetOptions* widgetOptions = options->widgetOptions()) {
        layout->setColor(layoutReaderColor(widgetOptions->color()));
        // Opacity travels in the alpha of the widget colour: a colour with alpha 128 gives opacity
        // 128. With no colour the layout becomes white and fully opaque.
        layout->setOpacity(widgetOptions->color() != nullptr ? widgetOptions->color()->a() : 255);
    }
}

void panelApplySize(tessera::ui::Layout* layout, const csb::PanelOptions* options)
{
    // With scale9 on, the insets and the size come from the panel's own fields, whichever of them
    // are present, and the size in the widget options is not consulted.
    if (options->backGroundScale9Enabled()) {
        if (const csb::CapInsets* insets = options->capInsets())
            layout->setBackGroundImageCapInsets(tessera::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const csb::FlatSize* size = options->scale9Size())
            layout->setContentSize(tessera::Size(size->width(), size->height()));
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        // Reached without scale9, and only when the layout does not ignore content adaptation; one
        // that does keeps its size. A missing widget table or size also changes nothing.
        const csb::WidgetOptions* widgetOptions = options->widgetOptions();
        if (widgetOptions != nullptr && widgetOptions->size() != nullptr)
            layout->setContentSize(tessera::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

// ---- the layout reader

LayoutReader* LayoutReader::getInstance()
{
    // Null when memory runs out, as the nothrow form does not throw; a later call tries again.
    if (layoutReaderInstance == nullptr) layoutReaderInstance = new (std::nothrow) LayoutReader();
    return layoutReaderInstance;
}

tessera::Ref* LayoutReader::createInstance() { return getInstance(); }

int LayoutReader::getResourceType(const std::string& key)
{
    // The mapping from key to type belongs to the csb converter, so both give the same answer for
    // a key.
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

void LayoutReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // The common properties have been applied by now, so a widget that is not a layout still keeps
    // those.
    auto* layout = dynamic_cast<tessera::ui::Layout*>(widget);
    if (layout == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    // With adaptScreen on, the panel takes the window size and its stored width and height are not
    // read. The key has to be both present and true.
    if (json->checkObjectExist(options, "adaptScreen") && json->getBooleanValue(options, "adaptScreen"))
        layout->setContentSize(tessera::EngineServices::getInstance()->getWinSize());
    else
        layout->setContentSize(
            tessera::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    layout->setClippingEnabled(json->getBooleanValue(options, "clipAble"));
    const bool scale9 = json->getBooleanValue(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    // Chosen by the real class of the widget, not by this reader, so a page view without stored
    // colours gets (150, 150, 100) as its background.
    const LayoutReaderColors defaults = layoutReaderJsonDefaults(widget);
    const tessera::Color3B bgColor = layoutReaderJsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.bg);
    const tessera::Color3B startColor =
        layoutReaderJsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const tessera::Color3B endColor =
        layoutReaderJsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    // Without stored values the vertical part is -0.5, the opacity 100 and the colour type 1.
    layout->setBackGroundColorVector(
        tessera::Vec2(json->getFloatValue(options, "vectorX"), json->getFloatValue(options, "vectorY", -0.5f)));
    const int opacity = json->getIntValue(options, "bgColorOpacity", 100);
    layout->setBackGroundColorType(
        static_cast<tessera::ui::Layout::BackGroundColorType>(json->getIntValue(options, "colorType", 1)));
    layout->setBackGroundColor(startColor, endColor);
    layout->setBackGroundColor(bgColor);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));

    const rapidjson::Value& image = json->getSubDictionary(options, "backGroundImageData");
    // The same type is used to resolve the path and to load the image, so the two agree on whether
    // it names a file or a frame.
    const int type = json->getIntValue(image, "resourceType");
    layout->setBackGroundImage(resourcePathFromJson(image, "path", type),
                               static_cast<tessera::ui::Widget::TextureResType>(type));
    // Read only with scale9 on; a rectangle without a stored width and height is 1 by 1.
    if (scale9)
        layout->setBackGroundImageCapInsets(
            tessera::Rect(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                          json->getFloatValue(options, "capInsetsWidth", 1.0f),
                          json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    // Set only when the key exists, so a layout without it keeps its present type. The binary path
    // differs: it falls back to 0.
    if (json->checkObjectExist(options, "layoutType"))
        layout->setLayoutType(static_cast<tessera::ui::Layout::Type>(json->getIntValue(options, "layoutType")));

    // The background image is tinted with the widget's own colour and opacity keys. Missing ones
    // count as 255, which leaves the image untinted and opaque.
    layout->setBackGroundImageColor(tessera::Color3B(static_cast<uint8_t>(json->getIntValue(options, "colorR", 255)),
                                                     static_cast<uint8_t>(json->getIntValue(options, "colorG", 255)),
                                                     static_cast<uint8_t>(json->getIntValue(options, "colorB", 255))));
    layout->setBackGroundImageOpacity(static_cast<uint8_t>(json->getIntValue(options, "opacity", 255)));
    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* layout = dynamic_cast<tessera::ui::Layout*>(widget);
    if (layout == nullptr || loader == nullptr || options == nullptr) return;
    // Comes after the checks so that it is always matched by endWidgetProperties on the last line;
    // a return added in between would break the pair.
    beginWidgetProperties(widget);

    // Opacity starts from the layout's present value, so a tree without bgColorOpacity leaves it
    // unchanged. The colours, vector and insets start at zero instead: a missing bgColorR means
    // red 0, not the old red.
    int bgOpacity = layout->getBackGroundColorOpacity();
    int bg[3] = {0, 0, 0}, start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
    float vectorX = 0, vectorY = 0, capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    int layoutType = 0;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // An entry taken by one of the shared setters is finished and skips the chain below.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        // Channels and coordinates come as separate entries in no assumed order, so they are
        // gathered in locals and applied after the loop. Switches that stand alone, such as
        // clipAble, are applied at once. adaptScreen is noted in the reader itself.
        if (key == "adaptScreen") _isAdaptScreen = stringToBool(value);
        else if (key == "clipAble") layout->setClippingEnabled(stringToBool(value));
        else if (key == "backGroundScale9Enable") layout->setBackGroundImageScale9Enabled(stringToBool(value));
        else if (key == "bgColorR") bg[0] = stringToInt(value);
        else if (key == "bgColorG") bg[1] = stringToInt(value);
        else if (key == "bgColorB") bg[2] = stringToInt(value);
        else if (key == "bgStartColorR") start[0] = stringToInt(value);
        else if (key == "bgStartColorG") start[1] = stringToInt(value);
        else if (key == "bgStartColorB") start[2] = stringToInt(value);
        else if (key == "bgEndColorR") end[0] = stringToInt(value);
        else if (key == "bgEndColorG") end[1] = stringToInt(value);
        else if (key == "bgEndColorB") end[2] = stringToInt(value);
        else if (key == "vectorX") vectorX = stringToFloat(value);
        else if (key == "vectorY") vectorY = stringToFloat(value);
        else if (key == "bgColorOpacity") bgOpacity = stringToInt(value);
        else if (key == "colorType")
            layout->setBackGroundColorType(static_cast<tessera::ui::Layout::BackGroundColorType>(stringToInt(value)));
        else if (key == "backGroundImageData") {
            // The type is in the third child; with two or fewer it counts as 0.
            const int type =
                child->getChildNum() > 2 ? stringToInt(child->getChildArray(loader)[2].getValue(loader)) : 0;
            layout->setBackGroundImage(resourcePathFromBinary(loader, child, type),
                                       static_cast<tessera::ui::Widget::TextureResType>(type));
        } else if (key == "capInsetsX") capX = stringToFloat(value);
        else if (key == "capInsetsY") capY = stringToFloat(value);
        else if (key == "capInsetsWidth") capWidth = stringToFloat(value);
        else if (key == "capInsetsHeight") capHeight = stringToFloat(value);
        else if (key == "layoutType") layoutType = stringToInt(value);
    }
    // The casts keep the low eight bits: 255 stays 255, while 256 becomes 0.
    auto color = [](const int* c) {
        return tessera::Color3B(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]));
    };
    layout->setBackGroundColor(color(start), color(end));
    layout->setBackGroundColor(color(bg));
    layout->setBackGroundColorVector(tessera::Vec2(vectorX, vectorY));
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(bgOpacity));
    // These members are not assigned in this function's own code. They are read after the loop,
    // when every entry has been offered to the shared setters.
    layout->setBackGroundImageColor(tessera::Color3B(_colorR, _colorG, _colorB));
    layout->setBackGroundImageOpacity(static_cast<uint8_t>(_opacity));
    // Checked after the loop because backGroundScale9Enable may come later than the inset entries.
    if (layout->isBackGroundImageScale9Enabled())
        layout->setBackGroundImageCapInsets(tessera::Rect(capX, capY, capWidth, capHeight));
    layout->setLayoutType(static_cast<tessera::ui::Layout::Type>(layoutType));
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // FlatBuffers does not allow nested building, so the widget table, then the image's strings
    // and table, are finished before CreatePanelOptions starts. The colours, vector, insets and
    // size are structs that it copies from the addresses given, so values has to stay alive until
    // it returns.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    const PanelCsdValues values = panelReadCsd(objectData, builder);
    auto image = panelBuildImage(builder, values);
    auto options = csb::CreatePanelOptions(
        *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), image, values.clip, &values.bgColor,
        &values.startColor, &values.endColor, values.colorType, values.opacity, &values.colorVector,
        &values.capInsets, &values.scale9Size, values.scale9);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LayoutReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* panelOptions)
{
    auto* layout = dynamic_cast<tessera::ui::Layout*>(node);
    if (layout == nullptr || panelOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::PanelOptions*>(panelOptions);
    // The background step also sets colour and opacity from the widget options, and the common
    // step follows it. The size goes last because panelApplySize asks the layout whether it
    // ignores content adaptation, and it must see the answer left by the common step and not have
    // its size replaced afterwards.
    panelApplyBackground(layout, options);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        layout, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    panelApplySize(layout, options);
}

tessera::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* panelOptions)
{
    auto* layout = tessera::ui::Layout::create();
    // With null options the layout is returned as create made it.
    setPropsWithFlatBuffers(layout, panelOptions);
    return layout;
}

} // namespace studio
