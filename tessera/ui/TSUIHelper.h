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

// One layout of a widget at a time. A layout's steps may reach scripts (a node's enter or exit
// handler, a scroll event), which may ask for the same layout again: that one is not run inside
// the layout under way, over what it walks, but stays asked for, for the next. The widget is to
// be held for the pass's life (it writes the widget's flag when it ends).
class LayoutPass {
public:
    // `asked`: the widget's layout is asked for; `underWay`: a pass of it runs.
    LayoutPass(bool& asked, bool& underWay) : _asked(asked), _underWay(underWay), _runs(asked && !underWay) {
        if (_runs) _underWay = true;
    }
    ~LayoutPass() {
        if (_runs) _underWay = false;
    }
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

    // Whether this pass lays the widget out.
    bool runs() const { return _runs; }
    // The request is answered from here on: one made after this is kept for the next pass.
    void take() { _asked = false; }

private:
    bool& _asked;
    bool& _underWay;
    const bool _runs;
};

} // namespace ui
} // namespace tessera
