#pragma once
// Shared by the panel readers' sources only: the layout, scroll, list and page tables begin with
// the same twelve fields, so each reader views its table's first fields as a panel table.
#include <string>

#include "TSCsbSchema_generated.h"
#include "tessera/editor-support/studio/reader/TSWidgetReader.h"

namespace tessera::ui {
class Layout;
}

namespace studio {

// The panel attributes and children of a csd element, with the converter's starting values.
struct PanelCsdValues {
    bool clip = false;
    bool scale9 = false;
    int colorType = 0;
    uint8_t opacity = 255;
    csb::CapInsets capInsets{0, 0, 0, 0};
    csb::FlatSize scale9Size{0, 0};
    csb::Color bgColor{255, 0, 0, 0};
    csb::Color startColor{255, 0, 0, 0};
    csb::Color endColor{255, 0, 0, 0};
    csb::ColorVector colorVector{0, -0.5f};
    CsdResource image;
};

PanelCsdValues panelReadCsd(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder);
flatbuffers::Offset<csb::ResourceData> panelBuildImage(flatbuffers::FlatBufferBuilder* builder,
                                                       const PanelCsdValues& values);

// Clipping, scale-9 flag, colours, background image, then the node colour and opacity of the
// common options: the steps before the common properties.
void panelApplyBackground(tessera::ui::Layout* layout, const csb::PanelOptions* options);
// Scale-9 insets and size, or the common size: the step after the common properties.
void panelApplySize(tessera::ui::Layout* layout, const csb::PanelOptions* options);

} // namespace studio
