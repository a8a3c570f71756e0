/*
 * Writes a page view element into its binary table and applies such a table to a live page view.
 * Both directions combine the shared panel helpers with WidgetReader's common properties. Because
 * a page view table starts with the same fields as a panel table, the applying side reads it as
 * PanelOptions. The steps run in a fixed order: background, common properties, then size.
 */
#include "tessera/editor-support/studio/reader/TSPageViewReader.h"

#include <new>
#include <string>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/reader/TSPanelReaderSupport.h"
#include "tessera/ui/TSPageView.h"

namespace studio {

namespace {
PageViewReader* pageViewReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry pageViewReaderTypeEntry("PageViewReader", &PageViewReader::createInstance);
} // namespace

PageViewReader* PageViewReader::getInstance()
{
    // If the allocation fails the pointer stays null and is returned as such; the next call tries
    // again.
    if (pageViewReaderInstance == nullptr) pageViewReaderInstance = new (std::nothrow) PageViewReader();
    return pageViewReaderInstance;
}

tessera::Ref* PageViewReader::createInstance() { return getInstance(); }

int PageViewReader::getResourceType(const std::string& key)
{
    // The same converter rule that NodeReader::readCsdResource applies to a Type attribute.
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The widget options and the image are finished first, since a nested table can't be built
    // while the page view table is open.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    const PanelCsdValues values = panelReadCsd(objectData, builder);
    auto image = panelBuildImage(builder, values);
    // The struct arguments point into values, which must stay alive until this call has copied
    // them.
    auto options = csb::CreatePageViewOptions(
        *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), image, values.clip, &values.bgColor,
        &values.startColor, &values.endColor, values.colorType, values.opacity, &values.colorVector,
        &values.capInsets, &values.scale9Size, values.scale9);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void PageViewReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* pageViewOptions)
{
    auto* pageView = dynamic_cast<tessera::ui::PageView*>(node);
    // A node of another type is left untouched, without even the common properties.
    if (pageView == nullptr || pageViewOptions == nullptr) return;
    const auto* panel = reinterpret_cast<const csb::PanelOptions*>(pageViewOptions);
    panelApplyBackground(pageView, panel);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        pageView, reinterpret_cast<const flatbuffers::Table*>(panel->widgetOptions()));
    // Stays last so that the common step can't overwrite the size chosen here.
    panelApplySize(pageView, panel);
}

tessera::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* pageViewOptions)
{
    auto* pageView = tessera::ui::PageView::create();
    setPropsWithFlatBuffers(pageView, pageViewOptions);
    return pageView;
}

} // namespace studio
