#pragma once
#include <rapidjson/document.h>

#include <map>
#include <string>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSGeometry.h"

namespace tessera::ui {
class Widget;
}

namespace studio {

// The handler a custom widget class registers: called on its object with (class name, widget,
// the custom properties parsed as JSON).
using SEL_ParseEvent = void (tessera::Ref::*)(const std::string&, tessera::Ref*, const rapidjson::Value&);

// Entry point for the editor's older UI files: UI JSON files and binary UI files. Picks the
// widget-tree reader by the file's version and keeps what readers need during a load: the
// directory of the current file, the design size of each file and the custom widget classes.
class GUIReader : public tessera::Ref {
public:
    // Made on first use; the constructor registers the standard widgets and their readers.
    static GUIReader* getInstance();
    static void destroyInstance();

    // "a.b.c.d" as a*1000 + b*100 + c*10 + d; a text of 6 characters or fewer is 0.
    int getVersionInteger(const char* version);

    // The tree of a UI JSON file (autoreleased root), or null.
    tessera::ui::Widget* widgetFromJsonFile(const char* fileName);
    // The tree of a binary UI file, or null (also for a container the loader refuses).
    tessera::ui::Widget* widgetFromBinaryFile(const char* fileName);

    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    void recordFileDesignSize(const std::string& fileName, const tessera::Size& size);
    // Keys are the file name exactly as passed followed by "width" or "height".
    const tessera::ValueMap& getFileDesignSizes() const { return _fileDesignSizes; }

    // A widget class defined outside the engine: `instance` creates it (a name the factory
    // already holds keeps its first creator), `callback` is invoked on `object` (not retained)
    // with the custom properties of each such widget a UI file holds.
    void registerCustomWidget(const std::string& className, const tessera::ObjectFactory::InstanceFunc& instance,
                              tessera::Ref* object, SEL_ParseEvent callback);
    const std::map<std::string, tessera::Ref*>& getCustomWidgetObjects() const { return _customWidgetObjects; }
    const std::map<std::string, SEL_ParseEvent>& getCustomWidgetParsers() const { return _customWidgetParsers; }

private:
    GUIReader();
    ~GUIReader() override;

    std::string _filePath;
    tessera::ValueMap _fileDesignSizes;
    std::map<std::string, SEL_ParseEvent> _customWidgetParsers;
    std::map<std::string, tessera::Ref*> _customWidgetObjects;
};

} // namespace studio
