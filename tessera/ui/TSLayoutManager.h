/*
 * Declares one doLayout interface with three implementations, so a layout can switch arrangement
 * by holding a different manager. The list managers keep no state between calls, while the
 * relative one uses its fields as working storage during a run.
 */
#pragma once
// Arrangers of a layout's children: vertical list, horizontal list, relative placement.
// They set positions only, never sizes.

#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/ui/TSWidget.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {
namespace ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    Widget* relativeWidget(Widget* widget);
    bool calculateFinalPosition(LayoutProtocol* layout, Widget* widget, Vec2& position);
    void applyMargins(Widget* widget, Vec2& position);

    // Filled at the start of doLayout and emptied at its end, so the helpers are meaningful only
    // in between.
    Vector<Widget*> _widgetChildren;
    // Second result of relativeWidget, valid for the widget looked up last.
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace ui
} // namespace tessera
