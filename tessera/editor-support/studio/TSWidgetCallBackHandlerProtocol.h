#pragma once
#include <string>

#include "tessera/ui/TSWidget.h"

namespace studio {

// A node class that supplies the callbacks that the widgets of its layout name implements this
// beside its node base. An empty function means no callback of that name.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;

    virtual tessera::ui::Widget::ccWidgetTouchCallback locateTouchCallback(const std::string& callBackName) = 0;
    virtual tessera::ui::Widget::ccWidgetClickCallback locateClickCallback(const std::string& callBackName) = 0;
    virtual tessera::ui::Widget::ccWidgetEventCallback locateEventCallback(const std::string& callBackName) = 0;
};

} // namespace studio
