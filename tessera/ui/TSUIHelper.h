#pragma once
// Class-wide utilities of the widget toolkit: tree searches, UTF-8 cutting, layout
// component refresh, cap-inset clamping and box-to-view conversion.

#include <string>

#include "tessera/core/TSGeometry.h"

namespace tessera {

class Node;

namespace ui {

class Widget;

class Helper {
public:
    // Depth-first, pre-order through widget children only.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // Characters [start, start + length) of UTF-8 text; empty for malformed text.
    static std::string getSubStringOfUTF8String(const std::string& text, std::string::size_type start,
                                                std::string::size_type length);

    static void changeLayoutSystemActiveState(bool active);
    // Refreshes the layout components of the node's children, and so of the subtree below.
    static void doLayout(Node* rootNode);

    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
    // The node's box in view coordinates, origin at the top-left.
    static Rect convertBoundingBoxToScreen(Node* node);

private:
    static bool s_activeLayout;
};

} // namespace ui
} // namespace tessera
