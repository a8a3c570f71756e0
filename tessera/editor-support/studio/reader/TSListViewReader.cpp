/*
 * Loads list view settings from a JSON dictionary, from a tree of binary nodes, or from a
 * FlatBuffers table that is itself built here from the editor's XML. The JSON and binary paths let
 * ScrollViewReader do the shared work and then set direction, gravity and margin. The FlatBuffers
 * path has two halves that must agree: createOptionsWithFlatBuffers stores direction and alignment
 * as text, and setPropsWithFlatBuffers turns that text into enum values. One shared reader object,
 * created on first use, is what the factory entry hands out.
 */
#include "tessera/editor-support/studio/reader/TSListViewReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSPanelReaderSupport.h"
#include "tessera/ui/TSListView.h"

namespace studio {

namespace {
ListViewReader* listViewReaderInstance = nullptr;
// The entry takes only the function's address during static initialisation, so it does not need
// the reader object to exist yet.
const tessera::ObjectFactory::TypeEntry listViewReaderTypeEntry("ListViewReader", &ListViewReader::createInstance);

using ListViewReaderGravity = tessera::ui::ListView::Gravity;
using ListViewReaderDirection = tessera::ui::ScrollView::Direction;
} // namespace

ListViewReader* ListViewReader::getInstance()
{
    // With nothrow a failed allocation gives null instead of an exception, so a caller can receive
    // null, and the next call tries again.
    if (listViewReaderInstance == nullptr) listViewReaderInstance = new (std::nothrow) ListViewReader();
    return listViewReaderInstance;
}

tessera::Ref* ListViewReader::createInstance() { return getInstance(); }

int ListViewReader::getResourceType(const std::string& key)
{
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

void ListViewReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    // The scroll view step above accepts the widget as it comes; the settings below need a real
    // list view and are skipped for other widgets.
    auto* listView = dynamic_cast<tessera::ui::ListView*>(widget);
    if (listView == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();
    // Direction is read as a float and cut to an int before it becomes the enum, so 1.0 gives 1.
    // Without the key the value is 2, and gravity likewise falls back to 3.
    listView->setDirection(
        static_cast<ListViewReaderDirection>(static_cast<int>(json->getFloatValue(options, "direction", 2.0f))));
    listView->setGravity(static_cast<ListViewReaderGravity>(json->getIntValue(options, "gravity", 3)));
    listView->setItemsMargin(json->getFloatValue(options, "itemMargin"));
}

void ListViewReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    ScrollViewReader::setPropsFromBinary(widget, loader, options);
    auto* listView = dynamic_cast<tessera::ui::ListView*>(widget);
    if (listView == nullptr || loader == nullptr || options == nullptr) return;
    stExpBinNode* children = options->getChildArray(loader);
    // A missing key leaves the list view's current setting alone, unlike the JSON path, which sets
    // direction, gravity and margin on every call. If a key occurs twice, the later child wins.
    for (int i = 0; i < options->getChildNum(); ++i) {
        const std::string key = children[i].getName(loader);
        const std::string value = children[i].getValue(loader);
        if (key == "direction") listView->setDirection(static_cast<ListViewReaderDirection>(stringToInt(value)));
        else if (key == "gravity") listView->setGravity(static_cast<ListViewReaderGravity>(stringToInt(value)));
        else if (key == "itemMargin") listView->setItemsMargin(stringToFloat(value));
    }
}

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // FlatBuffers does not allow a string or table to be started while another table is being
    // built, so the widget options, image and strings must all be finished before
    // CreateListViewOptions runs.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    const PanelCsdValues values = panelReadCsd(objectData, builder);
    bool bounce = false;
    int itemMargin = 0;
    // An absent attribute leaves its string empty, and setPropsWithFlatBuffers gives that a
    // meaning: no DirectionType stands for horizontal, and no alignment stands for top or left.
    std::string directionType, horizontalType, verticalType;
    csb::FlatSize innerSize(0, 0);
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "IsBounceEnabled") bounce = csdIsTrue(value);
            else if (key == "DirectionType") directionType = value;
            else if (key == "HorizontalType") horizontalType = value;
            else if (key == "VerticalType") verticalType = value;
            else if (key == "ItemMargin") itemMargin = std::atoi(value);
        }
        if (const tinyxml2::XMLElement* inner = objectData->FirstChildElement("InnerNodeSize")) {
            const char* width = inner->Attribute("Width");
            const char* height = inner->Attribute("Height");
            // A missing side counts as 0, so a Width of 200 with no Height gives 200 by 0.
            innerSize = csb::FlatSize(width != nullptr ? static_cast<float>(std::atof(width)) : 0.0f,
                                      height != nullptr ? static_cast<float>(std::atof(height)) : 0.0f);
        }
    }
    auto image = panelBuildImage(builder, values);
    auto directionOffset = builder->CreateString(directionType);
    auto horizontalOffset = builder->CreateString(horizontalType);
    auto verticalOffset = builder->CreateString(verticalType);
    // The colours, rectangles and sizes are passed by address and copied into the buffer during
    // the call, so these locals need to live no longer than that.
    auto options = csb::CreateListViewOptions(
        *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), image, values.clip, &values.bgColor,
        &values.startColor, &values.endColor, values.colorType, values.opacity, &values.colorVector,
        &values.capInsets, &values.scale9Size, values.scale9, &innerSize, 0, bounce, itemMargin, directionOffset,
        horizontalOffset, verticalOffset);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ListViewReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* listViewOptions)
{
    auto* listView = dynamic_cast<tessera::ui::ListView*>(node);
    if (listView == nullptr || listViewOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::ListViewOptions*>(listViewOptions);
    // The same table is viewed a second time as PanelOptions so that the panel helpers can read
    // it. FlatBuffers finds a field by its slot, so the fields those helpers read must keep the
    // same slots and types in both tables of the schema.
    const auto* panel = reinterpret_cast<const csb::PanelOptions*>(listViewOptions);
    panelApplyBackground(listView, panel);
    // A struct field that is absent from the table reads as null, and the inner container then
    // keeps its size.
    if (const csb::FlatSize* inner = options->innerSize())
        listView->setInnerContainerSize(tessera::Size(inner->width(), inner->height()));
    listView->setBounceEnabled(options->bounceEnabled());

    const std::string directionType = options->directionType() != nullptr ? options->directionType()->str() : "";
    const std::string horizontalType = options->horizontalType() != nullptr ? options->horizontalType()->str() : "";
    const std::string verticalType = options->verticalType() != nullptr ? options->verticalType()->str() : "";
    // Direction decides which alignment text counts: vertical alignment for a horizontal list,
    // horizontal alignment for a vertical one. For example, Vertical with Align_Right gives
    // VERTICAL and RIGHT, and any VerticalType is ignored. A direction text other than empty or
    // Vertical changes neither direction nor gravity.
    if (directionType.empty()) {
        listView->setDirection(ListViewReaderDirection::HORIZONTAL);
        // An alignment text that matches none of these branches leaves the gravity as it was.
        if (verticalType.empty()) listView->setGravity(ListViewReaderGravity::TOP);
        else if (verticalType == "Align_Bottom") listView->setGravity(ListViewReaderGravity::BOTTOM);
        else if (verticalType == "Align_VerticalCenter") listView->setGravity(ListViewReaderGravity::CENTER_VERTICAL);
    } else if (directionType == "Vertical") {
        listView->setDirection(ListViewReaderDirection::VERTICAL);
        if (horizontalType.empty()) listView->setGravity(ListViewReaderGravity::LEFT);
        else if (horizontalType == "Align_Right") listView->setGravity(ListViewReaderGravity::RIGHT);
        else if (horizontalType == "Align_HorizontalCenter")
            listView->setGravity(ListViewReaderGravity::CENTER_HORIZONTAL);
    }
    listView->setItemsMargin(static_cast<float>(options->itemMargin()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        listView, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // This runs after the common widget properties, so where both set the same thing the panel's
    // value stands.
    panelApplySize(listView, panel);
}

tessera::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* listViewOptions)
{
    auto* listView = tessera::ui::ListView::create();
    // Null options make this call return at once, so the caller then gets a list view with its
    // default settings.
    setPropsWithFlatBuffers(listView, listViewOptions);
    return listView;
}

} // namespace studio
