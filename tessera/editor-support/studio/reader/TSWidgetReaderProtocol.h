#pragma once
#include <rapidjson/document.h>

namespace tessera::ui {
class Widget;
}

namespace studio {

class BinLoader;
struct stExpBinNode;

// What the UI file loader asks of a widget's reader: the older JSON form and its binary twin.
class WidgetReaderProtocol {
public:
    WidgetReaderProtocol() = default;
    virtual ~WidgetReaderProtocol() = default;

    virtual void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options) = 0;
};

} // namespace studio
