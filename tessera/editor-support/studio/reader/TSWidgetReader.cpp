#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

#include <new>
#include <string>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {
WidgetReader* widgetReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry widgetReaderTypeEntry("WidgetReader", &WidgetReader::createInstance);
} // namespace

WidgetReader* WidgetReader::getInstance()
{
    if (widgetReaderInstance == nullptr) widgetReaderInstance = new (std::nothrow) WidgetReader();
    return widgetReaderInstance;
}

tessera::Ref* WidgetReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The editor's widget attributes come with the XML conversion; until then the node's
    // common attributes are what a widget element yields.
    return NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
}

void WidgetReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions)
{
    auto* widget = dynamic_cast<tessera::ui::Widget*>(node);
    if (widget == nullptr || widgetOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::WidgetOptions*>(widgetOptions);

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    widget->setAnchorPoint(tessera::Vec2::ZERO);

    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    widget->ignoreContentAdaptWithSize(false);

    const csb::FlatSize* size = options->size();
    widget->setContentSize(size != nullptr ? tessera::Size(size->width(), size->height()) : tessera::Size::ZERO);

    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    NodeReader::replaceExtensionData(
        widget, options->customProperty() != nullptr ? options->customProperty()->str() : "", options->actionTag());

    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(options->name() != nullptr ? options->name()->str() : std::string());

    const csb::Position* position = options->position();
    widget->setPosition(position != nullptr ? tessera::Vec2(position->x(), position->y()) : tessera::Vec2::ZERO);
    const csb::Scale* scale = options->scale();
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
    widget->setAnchorPoint(anchor != nullptr ? tessera::Vec2(anchor->scaleX(), anchor->scaleY()) : tessera::Vec2::ZERO);
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());

    widget->setCallbackType(options->callBackType() != nullptr ? options->callBackType()->str() : std::string());
    widget->setCallbackName(options->callBackName() != nullptr ? options->callBackName()->str() : std::string());

    setLayoutComponentFromFlatBuffers(widget, widgetOptions);
}

void WidgetReader::setLayoutComponentFromFlatBuffers(tessera::Node* node, const flatbuffers::Table* widgetOptions)
{
    NodeReader::getInstance()->setLayoutComponentFromFlatBuffers(node, widgetOptions);
}

tessera::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions)
{
    auto* widget = tessera::ui::Widget::create();
    setPropsWithFlatBuffers(widget, widgetOptions);
    return widget;
}

} // namespace studio
