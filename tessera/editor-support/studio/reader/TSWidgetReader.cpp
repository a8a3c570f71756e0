/*
 * Fills UI widgets from three sources: a JSON dictionary, a binary node tree and a FlatBuffers
 * table. JSON and table values can be looked up by name, so they go straight to the widget. Binary
 * keys arrive one at a time in file order, so values that belong together are staged in this
 * reader's members: beginWidgetProperties resets them, the two FromBinary key handlers fill them,
 * and endWidgetProperties writes them to the widget. The reader is one shared instance, so that
 * sequence has to finish for one widget before it starts for the next.
 */
#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/ui/TSLayoutParameter.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {
// Stays null until getInstance() is first called, and then holds the one reader whose members
// stage the binary values.
WidgetReader* widgetReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry widgetReaderTypeEntry("WidgetReader", &WidgetReader::createInstance);
} // namespace

// The converters are kept as callable members for the binary key handlers. stringToBool accepts
// only the number 1: "1" is true, while "0", "2" and "true" are false, since atoi turns "true"
// into 0. It captures this, so it is tied to the object that was constructed here.
WidgetReader::WidgetReader()
{
    stringToInt = [](const std::string& text) { return std::atoi(text.c_str()); };
    stringToBool = [this](const std::string& text) { return stringToInt(text) == 1; };
    stringToFloat = [](const std::string& text) { return static_cast<float>(tessera::utils::atof(text.c_str())); };
}

// If the allocation fails, the nothrow form of new gives null instead of an exception; the pointer
// then stays null and the next call tries again.
WidgetReader* WidgetReader::getInstance()
{
    if (widgetReaderInstance == nullptr) widgetReaderInstance = new (std::nothrow) WidgetReader();
    return widgetReaderInstance;
}

tessera::Ref* WidgetReader::createInstance() { return getInstance(); }

// The editor's XML writes its booleans as words, and only the exact spelling "True" counts.
// "true", "1" and a null pointer all give false, unlike stringToBool, which expects a number.
bool WidgetReader::csdIsTrue(const char* value) { return value != nullptr && std::strcmp(value, "True") == 0; }

// ---- UI JSON

void WidgetReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    if (widget == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    // Applied only if the key is there, so a widget whose type has its own setting keeps it when
    // the file says nothing.
    if (json->checkObjectExist(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json->getBooleanValue(options, "ignoreSize"));
    widget->setSizeType(static_cast<tessera::ui::Widget::SizeType>(json->getIntValue(options, "sizeType")));
    widget->setPositionType(static_cast<tessera::ui::Widget::PositionType>(json->getIntValue(options, "positionType")));
    widget->setSizePercent(
        tessera::Vec2(json->getFloatValue(options, "sizePercentX"), json->getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(tessera::Vec2(json->getFloatValue(options, "positionPercentX"),
                                             json->getFloatValue(options, "positionPercentY")));

    // When adaptScreen is present and true, the window size replaces width and height, and those
    // two keys are not read.
    tessera::Size size;
    if (json->checkObjectExist(options, "adaptScreen") && json->getBooleanValue(options, "adaptScreen"))
        size = tessera::EngineServices::getInstance()->getWinSize();
    else
        size = tessera::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height"));
    widget->setContentSize(size);

    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json->getBooleanValue(options, "touchAble"));
    // A missing name becomes "default", so nameless widgets share one name and a search by name
    // cannot tell them apart.
    widget->setName(json->getStringValue(options, "name", "default"));

    widget->setPosition(tessera::Vec2(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // Scale needs an explicit fallback of 1, because a scale of 0 would shrink the widget to
    // nothing.
    widget->setScaleX(json->getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloatValue(options, "rotation"));
    // Without the key the widget keeps its current visibility, so older or shorter dictionaries do
    // not hide it.
    if (json->checkObjectExist(options, "visible")) widget->setVisible(json->getBooleanValue(options, "visible"));
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder"));

    const rapidjson::Value& layoutParameter = json->getSubDictionary(options, "layoutParameter");
    // Layout data is optional. Without an object here, the widget keeps whatever layout parameter
    // it already has.
    if (!layoutParameter.IsObject()) return;
    tessera::ui::LayoutParameter* parameter = nullptr;
    // Type 2 places the widget relative to another one by name, and type 1 places it in a line by
    // gravity. Any other type returns before the margins are read and leaves the widget's layout
    // parameter unchanged.
    switch (json->getIntValue(layoutParameter, "type")) {
    case 2: {
        auto* relative = tessera::ui::RelativeLayoutParameter::create();
        relative->setRelativeName(json->getStringValue(layoutParameter, "relativeName", ""));
        relative->setRelativeToWidgetName(json->getStringValue(layoutParameter, "relativeToName", ""));
        relative->setAlign(json->getIntValue(layoutParameter, "align"));
        parameter = relative;
        break;
    }
    case 1: {
        auto* linear = tessera::ui::LinearLayoutParameter::create();
        linear->setGravity(json->getIntValue(layoutParameter, "gravity"));
        parameter = linear;
        break;
    }
    default:
        return;
    }
    // The margins apply to both kinds, so they are read once after the switch; parameter is never
    // null at this point.
    parameter->setMargin(tessera::ui::Margin(
        json->getFloatValue(layoutParameter, "marginLeft"), json->getFloatValue(layoutParameter, "marginTop"),
        json->getFloatValue(layoutParameter, "marginRight"), json->getFloatValue(layoutParameter, "marginDown")));
    widget->setLayoutParameter(parameter);
}

// setPropsFromJsonDictionary does not call this, so a caller that wants colour, anchor and
// flipping calls it as well. Colour parts that are missing count as 255, which gives white, while
// a missing opacity leaves the widget's own. The casts keep only the low eight bits, so values
// should lie between 0 and 255; 256 would become 0.
void WidgetReader::setColorPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    if (widget == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();
    if (json->checkObjectExist(options, "opacity"))
        widget->setOpacity(static_cast<uint8_t>(json->getIntValue(options, "opacity")));
    widget->setColor(tessera::Color3B(static_cast<uint8_t>(json->getIntValue(options, "colorR", 255)),
                                      static_cast<uint8_t>(json->getIntValue(options, "colorG", 255)),
                                      static_cast<uint8_t>(json->getIntValue(options, "colorB", 255))));
    setAnchorPointFromJson(widget, options);
    widget->setFlippedX(json->getBooleanValue(options, "flipX"));
    widget->setFlippedY(json->getBooleanValue(options, "flipY"));
}

// Each axis is optional. With an anchor of (0.5, 0.5) and only anchorPointX given as 0, the result
// is (0, 0.5). With neither key, the setter is not called at all.
void WidgetReader::setAnchorPointFromJson(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* json = JsonDictionaryHelper::getInstance();
    const bool hasX = json->checkObjectExist(options, "anchorPointX");
    const bool hasY = json->checkObjectExist(options, "anchorPointY");
    if (!hasX && !hasY) return;
    tessera::Vec2 anchor = widget->getAnchorPoint();
    if (hasX) anchor.x = json->getFloatValue(options, "anchorPointX");
    if (hasY) anchor.y = json->getFloatValue(options, "anchorPointY");
    widget->setAnchorPoint(anchor);
}

// Type 1 returns the name as it stands, and type 0 puts the GUI reader's file path in front. No
// separator is inserted: "ui/" and "a.png" give "ui/a.png", so the path has to end with its own
// slash. A missing name or another type gives an empty string.
std::string WidgetReader::resourcePathFromJson(const rapidjson::Value& options, const char* key, int resourceType)
{
    const char* name = JsonDictionaryHelper::getInstance()->getStringValue(options, key);
    if (name == nullptr) return std::string();
    if (resourceType == 1) return name;
    if (resourceType == 0) return GUIReader::getInstance()->getFilePath() + name;
    return std::string();
}

// ---- binary UI node

std::string WidgetReader::resourcePathFromBinary(BinLoader* loader, stExpBinNode* node, int resourceType)
{
    if (loader == nullptr || node == nullptr) return std::string();
    // A resource object keeps its path in its first member; a plain value node is the path.
    const stExpBinNode* holder = node->getChildNum() > 0 ? &node->getChildArray(loader)[0] : node;
    const std::string value = holder->getValue(loader);
    // A value of one or two characters is taken as no path at all, so callers get an empty string
    // instead of a folder with a stray name attached.
    if (value.size() <= 2) return std::string();
    if (resourceType == 1) return value;
    if (resourceType == 0) return GUIReader::getInstance()->getFilePath() + value;
    return std::string();
}

// Must run before the first key of a widget is handled. Position, opacity and anchor are staged
// from the widget itself, so keys that are absent write back the old values in
// endWidgetProperties. Colour is different: it starts as white whatever the widget had.
void WidgetReader::beginWidgetProperties(tessera::ui::Widget* widget)
{
    _position = widget->getPosition();
    _colorR = _colorG = _colorB = 255;
    widget->setColor(tessera::Color3B(255, 255, 255));
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
    // Each widget starts from nothing: a widget without these keys must not take the size,
    // percentages or screen adaptation that this reader staged for the one before.
    _sizePercent = tessera::Vec2::ZERO;
    _positionPercent = tessera::Vec2::ZERO;
    _width = 0;
    _height = 0;
    _isAdaptScreen = false;
}

// Must run after the last key, since only here do the staged values reach the widget. If screen
// adaptation is set by then, the window size replaces any staged width and height.
void WidgetReader::endWidgetProperties(tessera::ui::Widget* widget)
{
    widget->setPositionPercent(_positionPercent);
    widget->setSizePercent(_sizePercent);
    if (_isAdaptScreen) {
        const tessera::Size screen = tessera::EngineServices::getInstance()->getWinSize();
        _width = screen.width;
        _height = screen.height;
    }
    widget->setColor(tessera::Color3B(_colorR, _colorG, _colorB));
    widget->setOpacity(static_cast<uint8_t>(_opacity));
    // ignoreSize went straight to the widget while the keys were read, so the flag is final here
    // wherever that key stood in the file. A widget that sizes itself by its content keeps that
    // size.
    if (!widget->isIgnoreContentAdaptWithSize()) widget->setContentSize(tessera::Size(_width, _height));
    widget->setPosition(_position);
    widget->setAnchorPoint(_anchorPoint);
}

// Returns true if the key was used, so a caller can offer a refused key to another handler. Values
// that form a pair, such as x and y, are only staged, because each half comes as its own key;
// single values are applied at once.
bool WidgetReader::setCommonPropFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* child)
{
    const std::string key = child->getName(loader);
    const std::string value = child->getValue(loader);
    if (key == "ignoreSize") widget->ignoreContentAdaptWithSize(stringToBool(value));
    else if (key == "sizeType") widget->setSizeType(static_cast<tessera::ui::Widget::SizeType>(stringToInt(value)));
    else if (key == "positionType")
        widget->setPositionType(static_cast<tessera::ui::Widget::PositionType>(stringToInt(value)));
    else if (key == "sizePercentX") _sizePercent.x = stringToFloat(value);
    else if (key == "sizePercentY") _sizePercent.y = stringToFloat(value);
    else if (key == "positionPercentX") _positionPercent.x = stringToFloat(value);
    else if (key == "positionPercentY") _positionPercent.y = stringToFloat(value);
    else if (key == "width") _width = stringToFloat(value);
    else if (key == "height") _height = stringToFloat(value);
    else if (key == "tag") widget->setTag(stringToInt(value));
    else if (key == "actiontag") widget->setActionTag(stringToInt(value));
    else if (key == "touchAble") widget->setTouchEnabled(stringToBool(value));
    else if (key == "name") widget->setName(value.empty() ? std::string("default") : value);
    else if (key == "x") _position.x = stringToFloat(value);
    else if (key == "y") _position.y = stringToFloat(value);
    else if (key == "scaleX") widget->setScaleX(stringToFloat(value));
    else if (key == "scaleY") widget->setScaleY(stringToFloat(value));
    else if (key == "rotation") widget->setRotation(stringToFloat(value));
    else if (key == "visible") widget->setVisible(stringToBool(value));
    else if (key == "ZOrder") widget->setLocalZOrder(stringToInt(value));
    else if (key == "layoutParameter") {
        // The members may come in any order, so the type may still be unknown when the first
        // margin is read. Both parameter kinds are therefore filled side by side and one is chosen
        // at the end. With marginLeft 10 followed by type 2, both get a left margin of 10 and the
        // relative one is attached. Without a type, the -1 matches neither and the widget keeps
        // its parameter.
        auto* linear = tessera::ui::LinearLayoutParameter::create();
        auto* relative = tessera::ui::RelativeLayoutParameter::create();
        tessera::ui::Margin margin;
        int type = -1;
        stExpBinNode* members = child->getChildArray(loader);
        for (int i = 0; i < child->getChildNum(); ++i) {
            const std::string memberKey = members[i].getName(loader);
            const std::string memberValue = members[i].getValue(loader);
            if (memberKey == "type") type = stringToInt(memberValue);
            else if (memberKey == "gravity") linear->setGravity(stringToInt(memberValue));
            else if (memberKey == "relativeName") relative->setRelativeName(memberValue);
            else if (memberKey == "relativeToName") relative->setRelativeToWidgetName(memberValue);
            else if (memberKey == "align") relative->setAlign(stringToInt(memberValue));
            else if (memberKey == "marginLeft") margin.left = stringToFloat(memberValue);
            else if (memberKey == "marginTop") margin.top = stringToFloat(memberValue);
            else if (memberKey == "marginRight") margin.right = stringToFloat(memberValue);
            else if (memberKey == "marginDown") margin.bottom = stringToFloat(memberValue);
        }
        linear->setMargin(margin);
        relative->setMargin(margin);
        if (type == 2) widget->setLayoutParameter(relative);
        else if (type == 1) widget->setLayoutParameter(linear);
    } else {
        return false;
    }
    return true;
}

// Follows the same contract as setCommonPropFromBinary: true means the key was used. Colour,
// opacity and anchor are staged and take effect only in endWidgetProperties, while flipping is
// applied at once. The colour parts are cut to eight bits here, the opacity only when it is
// written back.
bool WidgetReader::setColorPropFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* child)
{
    const std::string key = child->getName(loader);
    const std::string value = child->getValue(loader);
    if (key == "opacity") _opacity = stringToInt(value);
    else if (key == "colorR") _colorR = static_cast<uint8_t>(stringToInt(value));
    else if (key == "colorG") _colorG = static_cast<uint8_t>(stringToInt(value));
    else if (key == "colorB") _colorB = static_cast<uint8_t>(stringToInt(value));
    else if (key == "flipX") widget->setFlippedX(stringToBool(value));
    else if (key == "flipY") widget->setFlippedY(stringToBool(value));
    else if (key == "anchorPointX") _anchorPoint.x = stringToFloat(value);
    else if (key == "anchorPointY") _anchorPoint.y = stringToFloat(value);
    else return false;
    return true;
}

// Handles the common keys only and ignores the handler's result, so unknown keys are skipped. A
// reader that also wants the colour keys has to call setColorPropFromBinary itself between begin
// and end. If an argument is null, the widget is not touched and nothing is staged.
void WidgetReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    if (widget == nullptr || loader == nullptr || options == nullptr) return;
    beginWidgetProperties(widget);
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) setCommonPropFromBinary(widget, loader, &children[i]);
    endWidgetProperties(widget);
}

// ---- csd element and csb table

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // NodeReader writes the table, and setPropsWithFlatBuffers later reads it as
    // csb::WidgetOptions through an unchecked cast. The two have to agree on that table type.
    return NodeReader::createCommonOptions(objectData, builder, true);
}

// Absent FlatBuffers fields come back as null pointers, so each nested value below has its own
// fallback. A node that is null or not a widget is left unchanged, as the cast then gives null.
void WidgetReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions)
{
    auto* widget = dynamic_cast<tessera::ui::Widget*>(node);
    if (widget == nullptr || widgetOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::WidgetOptions*>(widgetOptions);

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    widget->setAnchorPoint(tessera::Vec2::ZERO);

    // The table's ignoreSize is applied only while unified sizing is on. The last call of this
    // group turns content-based sizing off whatever the table says, so the explicit size set next
    // is the one that counts.
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    widget->ignoreContentAdaptWithSize(false);

    const csb::FlatSize* size = options->size();
    widget->setContentSize(size != nullptr ? tessera::Size(size->width(), size->height()) : tessera::Size::ZERO);

    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    // The custom property may be absent, and a std::string cannot be built from a null pointer, so
    // an empty text stands in for it.
    NodeReader::replaceExtensionData(
        widget, options->customProperty() != nullptr ? options->customProperty()->str() : "", options->actionTag());

    widget->setTouchEnabled(options->touchEnabled());
    // A missing name becomes an empty string here, not "default" as in the JSON and binary forms.
    widget->setName(options->name() != nullptr ? options->name()->str() : std::string());

    const csb::Position* position = options->position();
    widget->setPosition(position != nullptr ? tessera::Vec2(position->x(), position->y()) : tessera::Vec2::ZERO);
    const csb::Scale* scale = options->scale();
    // An absent scale means full size, so it falls back to 1; most other absent values fall back
    // to zero.
    widget->setScaleX(scale != nullptr ? scale->scaleX() : 1.0f);
    widget->setScaleY(scale != nullptr ? scale->scaleY() : 1.0f);
    const csb::RotationSkew* skew = options->rotationSkew();
    widget->setRotationSkewX(skew != nullptr ? skew->rotationSkewX() : 0.0f);
    widget->setRotationSkewY(skew != nullptr ? skew->rotationSkewY() : 0.0f);
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    const csb::Color* color = options->color();
    widget->setColor(color != nullptr ? tessera::Color3B(color->r(), color->g(), color->b())
                                      : tessera::Color3B::WHITE);
    widget->setOpacity(options->alpha());
    const csb::AnchorPoint* anchor = options->anchorPoint();
    // The anchor table calls its two members scaleX and scaleY, but they are used as the anchor's
    // x and y. This replaces the zero anchor set near the top.
    widget->setAnchorPoint(anchor != nullptr ? tessera::Vec2(anchor->scaleX(), anchor->scaleY()) : tessera::Vec2::ZERO);
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());

    widget->setCallbackType(options->callBackType() != nullptr ? options->callBackType()->str() : std::string());
    widget->setCallbackName(options->callBackName() != nullptr ? options->callBackName()->str() : std::string());

    setLayoutComponentFromFlatBuffers(widget, widgetOptions);
}

// Takes any node, not just a widget, and leaves the work to NodeReader, so widgets and plain nodes
// get their layout from the same code.
void WidgetReader::setLayoutComponentFromFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions)
{
    NodeReader::getInstance()->setLayoutComponentFromFlatBuffers(node, widgetOptions);
}

// Returns a bare widget when the table is null, since setPropsWithFlatBuffers then does nothing.
tessera::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions)
{
    auto* widget = tessera::ui::Widget::create();
    setPropsWithFlatBuffers(widget, widgetOptions);
    return widget;
}

} // namespace studio
