/*
 * Builds and configures scroll views from stored layouts in JSON, node-tree binary and FlatBuffers
 * form, and converts csd XML elements into the FlatBuffers form. The panel part is delegated:
 * LayoutReader handles it for JSON and binary, and the panel helper functions handle it for XML
 * and FlatBuffers. The code here adds inner size, direction and bouncing. On the FlatBuffers path,
 * createOptionsWithFlatBuffers writes a table that createNodeWithFlatBuffers later passes to
 * setPropsWithFlatBuffers. One lazily created reader is shared, and the registered type name leads
 * to that same object.
 */
#include "tessera/editor-support/studio/reader/TSScrollViewReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSPanelReaderSupport.h"
#include "tessera/ui/TSScrollView.h"

namespace studio {

namespace {
ScrollViewReader* scrollViewReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry scrollViewReaderTypeEntry("ScrollViewReader",
                                                                  &ScrollViewReader::createInstance);
} // namespace

// Creates the reader on the first call. The nothrow form yields null when memory runs out, and the
// next call then tries again.
ScrollViewReader* ScrollViewReader::getInstance()
{
    if (scrollViewReaderInstance == nullptr) scrollViewReaderInstance = new (std::nothrow) ScrollViewReader();
    return scrollViewReaderInstance;
}

// Hands out the shared reader rather than a new object, so repeated calls give the same pointer.
tessera::Ref* ScrollViewReader::createInstance() { return getInstance(); }

int ScrollViewReader::getResourceType(const std::string& key)
{
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

// The layout properties go on before the type check, so a widget that is not a scroll view still
// gets those and nothing more.
void ScrollViewReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* scrollView = dynamic_cast<tessera::ui::ScrollView*>(widget);
    if (scrollView == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();
    // A missing dimension falls back to 200, so innerWidth 500 alone gives an inner container of
    // 500 by 200.
    scrollView->setInnerContainerSize(tessera::Size(json->getFloatValue(options, "innerWidth", 200.0f),
                                                    json->getFloatValue(options, "innerHeight", 200.0f)));
    // Read as a float, truncated to int, then cast to the enum: 2.0 becomes enumerator value 2,
    // and a missing key gives 1.
    scrollView->setDirection(
        static_cast<tessera::ui::ScrollView::Direction>(static_cast<int>(json->getFloatValue(options, "direction", 1.0f))));
    scrollView->setBounceEnabled(json->getBooleanValue(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    LayoutReader::setPropsFromBinary(widget, loader, options);
    auto* scrollView = dynamic_cast<tessera::ui::ScrollView*>(widget);
    if (scrollView == nullptr || loader == nullptr || options == nullptr) return;
    // Width and height come as separate children, so they are collected here and applied together
    // after the loop, whatever their order. An absent key leaves 0, where the JSON form uses 200.
    float innerWidth = 0, innerHeight = 0;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        const std::string key = children[i].getName(loader);
        const std::string value = children[i].getValue(loader);
        if (key == "innerWidth") innerWidth = stringToFloat(value);
        else if (key == "innerHeight") innerHeight = stringToFloat(value);
        else if (key == "direction")
            scrollView->setDirection(static_cast<tessera::ui::ScrollView::Direction>(stringToInt(value)));
        else if (key == "bounceEnable") scrollView->setBounceEnabled(stringToBool(value));
    }
    scrollView->setInnerContainerSize(tessera::Size(innerWidth, innerHeight));
}

// The widget options and the image are built first because FlatBuffers does not allow one table to
// be started while another is still open.
flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    const PanelCsdValues values = panelReadCsd(objectData, builder);
    // Direction 0 stays when the attribute is missing or its text is none of the three known
    // words.
    int direction = 0;
    bool bounce = false;
    csb::FlatSize innerSize(0, 0);
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const std::string value = attribute->Value();
            if (key == "ScrollDirectionType") {
                if (value == "Vertical") direction = 1;
                else if (value == "Horizontal") direction = 2;
                else if (value == "Vertical_Horizontal") direction = 3;
            } else if (key == "IsBounceEnabled") {
                bounce = value == "True";
            }
        }
        if (const tinyxml2::XMLElement* inner = objectData->FirstChildElement("InnerNodeSize")) {
            const char* width = inner->Attribute("Width");
            const char* height = inner->Attribute("Height");
            // A missing attribute gives 0, as does text that atof cannot read: Width "300" without
            // Height yields 300 by 0.
            innerSize = csb::FlatSize(width != nullptr ? static_cast<float>(std::atof(width)) : 0.0f,
                                      height != nullptr ? static_cast<float>(std::atof(height)) : 0.0f);
        }
    }
    auto image = panelBuildImage(builder, values);
    auto options = csb::CreateScrollViewOptions(
        *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), image, values.clip, &values.bgColor,
        &values.startColor, &values.endColor, values.colorType, values.opacity, &values.colorVector,
        &values.capInsets, &values.scale9Size, values.scale9, &innerSize, direction, bounce);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ScrollViewReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* scrollViewOptions)
{
    auto* scrollView = dynamic_cast<tessera::ui::ScrollView*>(node);
    if (scrollView == nullptr || scrollViewOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::ScrollViewOptions*>(scrollViewOptions);
    // The same table is viewed as two schema types. This works only while the panel fields hold
    // the same slots in ScrollViewOptions as in PanelOptions, so the two schemas must change
    // together.
    const auto* panel = reinterpret_cast<const csb::PanelOptions*>(scrollViewOptions);
    panelApplyBackground(scrollView, panel);
    if (const csb::FlatSize* inner = options->innerSize())
        scrollView->setInnerContainerSize(tessera::Size(inner->width(), inner->height()));
    scrollView->setDirection(static_cast<tessera::ui::ScrollView::Direction>(options->direction()));
    scrollView->setBounceEnabled(options->bounceEnabled());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        scrollView, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // Runs after the widget properties, so the panel's size handling has the last word on this
    // path.
    panelApplySize(scrollView, panel);
}

// A null table gives a scroll view with its defaults. If create returns null, the cast in
// setPropsWithFlatBuffers also yields null, nothing is applied and null is returned.
tessera::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* scrollViewOptions)
{
    auto* scrollView = tessera::ui::ScrollView::create();
    setPropsWithFlatBuffers(scrollView, scrollViewOptions);
    return scrollView;
}

} // namespace studio
