/*
 * Turns the common part of a layout element into a binary WidgetOptions table, and later puts such
 * a table back onto a live node. When writing, createCommonOptions starts from defaults,
 * overwrites them from the XML attributes and children, then builds strings, layout table and
 * options in that order. When applying, setPropsWithFlatBuffers sets the node's own properties,
 * replaces its extension data and ends with the layout component. Edge names stay text inside the
 * table and become numbers only when applied. The reader object has no fields, so one shared
 * instance serves both getInstance and the object factory.
 */
#include "tessera/editor-support/studio/reader/TSNodeReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/ui/TSLayoutComponent.h"

namespace studio {

namespace {
// Filled by the first getInstance call and kept from then on; callers borrow the pointer and don't
// own it.
NodeReader* nodeReaderInstance = nullptr;
// A static object whose constructor gives the factory the type name and the function that answers
// for it. Lookups by name depend on this exact text.
const tessera::ObjectFactory::TypeEntry nodeReaderTypeEntry("NodeReader", &NodeReader::createInstance);

// The comparison is exact and case-sensitive: "true" and "1" both count as false. The value must
// not be null, which holds for the text of an XML attribute that exists.
bool nodeReaderIsTrue(const char* value) { return std::strcmp(value, "True") == 0; }
} // namespace

NodeReader* NodeReader::getInstance()
{
    if (nodeReaderInstance == nullptr) nodeReaderInstance = new NodeReader();
    return nodeReaderInstance;
}

// Despite the name, repeated calls give the same shared object, so a caller must not treat the
// result as its own copy.
tessera::Ref* NodeReader::createInstance() { return getInstance(); }

int NodeReader::horizontalEdgeFromName(const char* name)
{
    // A table without the edge string reaches this as null and gets the same 0 as an unknown name.
    // The numbers combine like flags: left 1 and right 2 make both 3.
    if (name == nullptr) return 0;
    if (std::strcmp(name, "LeftEdge") == 0) return 1;
    if (std::strcmp(name, "RightEdge") == 0) return 2;
    if (std::strcmp(name, "BothEdge") == 0) return 3;
    return 0;
}

int NodeReader::verticalEdgeFromName(const char* name)
{
    // Same scheme as the horizontal edges, with bottom as 1 and top as 2. "BothEdge" is shared by
    // the two axes, but the other names are not: "LeftEdge" gives 0 here.
    if (name == nullptr) return 0;
    if (std::strcmp(name, "BottomEdge") == 0) return 1;
    if (std::strcmp(name, "TopEdge") == 0) return 2;
    if (std::strcmp(name, "BothEdge") == 0) return 3;
    return 0;
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // A plain node has no callbacks, so CallBackType and CallBackName attributes are ignored and
    // the two fields stay out of the table.
    return createCommonOptions(objectData, builder, false);
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createCommonOptions(const tinyxml2::XMLElement* objectData,
                                                                        flatbuffers::FlatBufferBuilder* builder,
                                                                        bool withCallbacks)
{
    // These starting values are what the table gets for whatever the element leaves out. A null
    // element skips the parsing below and still yields a complete table made of them: visible,
    // opaque white, scale 1, size 0.
    std::string name, frameEvent, customProperty, horizontalEdge, verticalEdge, callBackType, callBackName;
    int actionTag = 0, zOrder = 0, tag = 0;
    bool visible = true, flipX = false, flipY = false, touchEnabled = false;
    // Eight bits wide, so the parsed Alpha wraps instead of clamping: "300" is stored as 300 - 256
    // = 44.
    uint8_t alpha = 255;
    float rotationSkewX = 0, rotationSkewY = 0;
    csb::Position position(0, 0);
    csb::Scale scale(1, 1);
    csb::AnchorPoint anchorPoint(0, 0);
    // The constructor takes alpha first, then red, green and blue; the CColor branch below passes
    // its bytes in the same order.
    csb::Color color(255, 255, 255, 255);
    csb::FlatSize size(0, 0);
    bool positionXPercentEnabled = false, positionYPercentEnabled = false;
    float positionXPercent = 0, positionYPercent = 0;
    bool sizeXPercentEnable = false, sizeYPercentEnable = false;
    float sizeXPercent = 0, sizeYPercent = 0;
    bool stretchHorizontalEnabled = false, stretchVerticalEnabled = false;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;

    if (objectData != nullptr) {
        // One pass over the attributes, so their order in the document doesn't matter. Unknown
        // keys are skipped, and a number that doesn't parse becomes 0 through atoi or atof.
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "Name") name = value;
            else if (key == "ActionTag") actionTag = std::atoi(value);
            else if (key == "RotationSkewX") rotationSkewX = static_cast<float>(std::atof(value));
            else if (key == "RotationSkewY") rotationSkewY = static_cast<float>(std::atof(value));
            else if (key == "FlipX") flipX = nodeReaderIsTrue(value);
            else if (key == "FlipY") flipY = nodeReaderIsTrue(value);
            else if (key == "ZOrder") zOrder = std::atoi(value);
            else if (key == "VisibleForFrame") visible = nodeReaderIsTrue(value);
            else if (key == "Alpha") alpha = static_cast<uint8_t>(std::atoi(value));
            else if (key == "Tag") tag = std::atoi(value);
            else if (key == "TouchEnable") touchEnabled = nodeReaderIsTrue(value);
            else if (key == "UserData") customProperty = value;
            else if (key == "FrameEvent") frameEvent = value;
            else if (key == "PositionPercentXEnabled") positionXPercentEnabled = nodeReaderIsTrue(value);
            else if (key == "PositionPercentYEnabled") positionYPercentEnabled = nodeReaderIsTrue(value);
            else if (key == "PercentWidthEnabled") sizeXPercentEnable = nodeReaderIsTrue(value);
            else if (key == "PercentHeightEnabled") sizeYPercentEnable = nodeReaderIsTrue(value);
            else if (key == "StretchWidthEnable") stretchHorizontalEnabled = nodeReaderIsTrue(value);
            else if (key == "StretchHeightEnable") stretchVerticalEnabled = nodeReaderIsTrue(value);
            else if (key == "HorizontalEdge") horizontalEdge = value;
            else if (key == "VerticalEdge") verticalEdge = value;
            else if (key == "LeftMargin") leftMargin = static_cast<float>(std::atof(value));
            else if (key == "RightMargin") rightMargin = static_cast<float>(std::atof(value));
            else if (key == "TopMargin") topMargin = static_cast<float>(std::atof(value));
            else if (key == "BottomMargin") bottomMargin = static_cast<float>(std::atof(value));
            else if (withCallbacks && key == "CallBackType") callBackType = value;
            else if (withCallbacks && key == "CallBackName") callBackName = value;
        }
        // The wrappers fix the fallback at 0. Once a child element is present, a coordinate it
        // lacks is therefore 0 and not the default above: a Scale child with only ScaleX="2" gives
        // (2, 0), while no Scale child at all gives (1, 1).
        const auto numberOf = [](const tinyxml2::XMLElement* e, const char* name) { return csdFloat(e, name); };
        const auto byteOf = [](const tinyxml2::XMLElement* e, const char* name) { return csdByte(e, name); };
        // Each recognised child replaces the whole value, so if an element name occurs twice the
        // later one wins.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "Position") position = csb::Position(numberOf(child, "X"), numberOf(child, "Y"));
            else if (element == "Scale") scale = csb::Scale(numberOf(child, "ScaleX"), numberOf(child, "ScaleY"));
            else if (element == "AnchorPoint")
                anchorPoint = csb::AnchorPoint(numberOf(child, "ScaleX"), numberOf(child, "ScaleY"));
            else if (element == "CColor")
                color = csb::Color(byteOf(child, "A"), byteOf(child, "R"), byteOf(child, "G"), byteOf(child, "B"));
            else if (element == "Size") size = csb::FlatSize(numberOf(child, "X"), numberOf(child, "Y"));
            else if (element == "PrePosition") {
                positionXPercent = numberOf(child, "X");
                positionYPercent = numberOf(child, "Y");
            } else if (element == "PreSize") {
                sizeXPercent = numberOf(child, "X");
                sizeYPercent = numberOf(child, "Y");
            }
        }
    }

    // FlatBuffers can't build one object inside another: every string and child table must be
    // finished before the table that refers to it is started. Hence the strings first, then the
    // layout table, then the options.
    auto horizontalEdgeOffset = builder->CreateString(horizontalEdge);
    auto verticalEdgeOffset = builder->CreateString(verticalEdge);
    auto layoutComponent = csb::CreateLayoutComponentTable(
        *builder, positionXPercentEnabled, positionYPercentEnabled, positionXPercent, positionYPercent,
        sizeXPercentEnable, sizeYPercentEnable, sizeXPercent, sizeYPercent, stretchHorizontalEnabled,
        stretchVerticalEnabled, horizontalEdgeOffset, verticalEdgeOffset, leftMargin, rightMargin, topMargin,
        bottomMargin);
    const csb::RotationSkew rotationSkew(rotationSkewX, rotationSkewY);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    // Default offsets are null, and the builder leaves a field with a null offset out of the
    // table. Without callbacks the two accessors thus return null, whereas a widget with no
    // callback attributes stores empty strings.
    flatbuffers::Offset<flatbuffers::String> callBackTypeOffset, callBackNameOffset;
    if (withCallbacks) {
        callBackTypeOffset = builder->CreateString(callBackType);
        callBackNameOffset = builder->CreateString(callBackName);
    }
    // Position, scale, colour and the other structs are passed by address and copied into the
    // table, so these locals need to live only until the call returns.
    auto options = csb::CreateWidgetOptions(*builder, nameOffset, actionTag, &rotationSkew, zOrder, visible, alpha,
                                            tag, &position, &scale, &anchorPoint, &color, &size, flipX, flipY, false,
                                            touchEnabled, frameEventOffset, customPropertyOffset, callBackTypeOffset,
                                            callBackNameOffset, layoutComponent);
    // Only the static type changes; the offset value is the same. Callers wrap it back as a
    // WidgetOptions offset when they nest it in their own table.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Expects a non-null element. The result is cut to eight bits, so "256" becomes 0 and "-1" becomes
// 255.
uint8_t NodeReader::csdByte(const tinyxml2::XMLElement* element, const char* name, int fallback)
{
    const char* text = element->Attribute(name);
    return static_cast<uint8_t>(text != nullptr ? std::atoi(text) : fallback);
}

// The fallback covers only a missing attribute; one that is present but not numeric gives 0, as
// atof does.
float NodeReader::csdFloat(const tinyxml2::XMLElement* element, const char* name, float fallback)
{
    const char* text = element->Attribute(name);
    return text != nullptr ? static_cast<float>(std::atof(text)) : fallback;
}

CsdResource NodeReader::readCsdResource(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder,
                                          bool recordSheet)
{
    // Attributes that are absent leave empty strings and type 0.
    CsdResource resource;
    auto* converter = CsdFlatBuffersConverter::getInstance();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "Path") resource.path = attribute->Value();
        else if (key == "Type") resource.type = converter->getResourceType(attribute->Value());
        else if (key == "Plist") resource.plist = attribute->Value();
    }
    // Waits until the loop is over because Type and Plist can come in either order; inside the
    // loop the sheet name might still be empty. Only type 1 resources are recorded, and only if
    // the caller asked.
    if (recordSheet && resource.type == 1) converter->recordTexture(builder, resource.plist);
    return resource;
}

void NodeReader::replaceExtensionData(tessera::Node* node, const std::string& customProperty, int actionTag)
{
    auto* extensionData = ComExtensionData::create();
    extensionData->setCustomProperty(customProperty);
    extensionData->setActionTag(actionTag);
    // The component is found by its name, so the old one has to leave before the new one, which
    // uses the same name, is added.
    if (node->getComponent(ComExtensionData::ComponentName) != nullptr)
        node->removeComponent(ComExtensionData::ComponentName);
    node->addComponent(extensionData);
}

void NodeReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions)
{
    // Other readers pass their nested options on without checking them, so a null node or table
    // has to end quietly here.
    if (node == nullptr || nodeOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::WidgetOptions*>(nodeOptions);

    // Name, position, size, colour and tag are written every time, with a neutral value if the
    // field is absent. Applying options again thus resets them.
    node->setName(options->name() != nullptr ? options->name()->str() : std::string());
    const csb::Position* position = options->position();
    node->setPosition(position != nullptr ? tessera::Vec2(position->x(), position->y()) : tessera::Vec2::ZERO);
    // Unlike the fields above, a scale of 1 is not written, so the node keeps the scale it already
    // has. The same goes for zero skew, zero z-order, a visible flag of true and an alpha of 255
    // below.
    if (const csb::Scale* scale = options->scale()) {
        if (scale->scaleX() != 1.0f) node->setScaleX(scale->scaleX());
        if (scale->scaleY() != 1.0f) node->setScaleY(scale->scaleY());
    }
    if (const csb::RotationSkew* skew = options->rotationSkew()) {
        if (skew->rotationSkewX() != 0.0f) node->setRotationSkewX(skew->rotationSkewX());
        if (skew->rotationSkewY() != 0.0f) node->setRotationSkewY(skew->rotationSkewY());
    }
    if (const csb::AnchorPoint* anchor = options->anchorPoint()) {
        if (anchor->scaleX() != 0.5f || anchor->scaleY() != 0.5f)
            node->setAnchorPoint(tessera::Vec2(anchor->scaleX(), anchor->scaleY()));
    }
    if (options->zOrder() != 0) node->setLocalZOrder(options->zOrder());
    if (!options->visible()) node->setVisible(false);
    const csb::FlatSize* size = options->size();
    node->setContentSize(size != nullptr ? tessera::Size(size->width(), size->height()) : tessera::Size::ZERO);
    if (options->alpha() != 255) node->setOpacity(options->alpha());
    const csb::Color* color = options->color();
    // Only red, green and blue are taken from the colour struct; opacity comes from the separate
    // alpha field above.
    node->setColor(color != nullptr ? tessera::Color3B(color->r(), color->g(), color->b()) : tessera::Color3B::WHITE);
    node->setTag(options->tag());
    replaceExtensionData(node, options->customProperty() != nullptr ? options->customProperty()->str() : "",
                         options->actionTag());
    // With cascading on, the colour and opacity set here also affect the node's children.
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    setLayoutComponentFromFlatBuffers(node, nodeOptions);
}

void NodeReader::setLayoutComponentFromFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions)
{
    // Checked again because this method is public and can be called without going through
    // setPropsWithFlatBuffers.
    if (node == nullptr || nodeOptions == nullptr) return;
    const auto* layout = reinterpret_cast<const csb::WidgetOptions*>(nodeOptions)->layoutComponent();
    // Without a layout table no component is bound, and the node's layout stays as it was.
    if (layout == nullptr) return;
    auto* component = tessera::ui::LayoutComponent::bindLayoutComponent(node);
    component->setPositionPercentXEnabled(layout->positionPercentXEnabled());
    component->setPositionPercentYEnabled(layout->positionPercentYEnabled());
    component->setPositionPercentX(layout->positionPercentX());
    component->setPositionPercentY(layout->positionPercentY());
    component->setPercentWidthEnabled(layout->percentWidthEnabled());
    component->setPercentHeightEnabled(layout->percentHeightEnabled());
    component->setPercentWidth(layout->percentWidth());
    component->setPercentHeight(layout->percentHeight());
    component->setStretchWidthEnabled(layout->stretchWidthEnabled());
    component->setStretchHeightEnabled(layout->stretchHeightEnabled());
    // The table holds the edge as text, so the mapping happens here: "RightEdge" becomes 2, and a
    // missing string goes in as null and becomes 0.
    component->setHorizontalEdge(
        horizontalEdgeFromName(layout->horizontalEdge() != nullptr ? layout->horizontalEdge()->c_str() : nullptr));
    component->setVerticalEdge(
        verticalEdgeFromName(layout->verticalEdge() != nullptr ? layout->verticalEdge()->c_str() : nullptr));
    component->setTopMargin(layout->topMargin());
    component->setBottomMargin(layout->bottomMargin());
    component->setLeftMargin(layout->leftMargin());
    component->setRightMargin(layout->rightMargin());
}

tessera::Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    auto* node = tessera::Node::create();
    // With null options this returns at once, and the caller gets a bare node with its creation
    // defaults.
    setPropsWithFlatBuffers(node, nodeOptions);
    return node;
}

} // namespace studio
