#pragma once
// A widget type defined by a script: the UI loader creates its widgets by calling the
// script's creation function and hands their custom properties to its property
// function as compact JSON text.

#include <string>

#include <rapidjson/document.h>

#include "tessera/core/TSRef.h"

struct lua_State;

namespace studio {

class CustomGUIReader : public tessera::Ref {
public:
    // The handler ids are kept (0: no such function). Not autoreleased: the factory
    // entry holds a plain pointer, so the reader lives for the rest of the run. One reader a
    // class name: a later create for it frees its creation function, gives its property
    // function to that reader (in place of the one before) and returns it.
    static CustomGUIReader* create(const std::string& className, int createFunc, int setPropsFunc);
    // Registers the class name with the object factory (an earlier entry stays) and this
    // reader's property callback with the GUI reader.
    void init(const std::string& className, int createFunc, int setPropsFunc);

    // The creation function's result when it is a widget; null (and a log line) for
    // nothing or anything else.
    tessera::Ref* createInstance();
    // Calls the property function with (classType, widget, options as compact JSON).
    void applyCustomProperties(const std::string& classType, tessera::Ref* widget, const rapidjson::Value& options);

    const std::string& getClassName() const { return _className; }

    ~CustomGUIReader() override;

private:
    std::string _className;
    int _createFunc = 0;
    int _setPropsFunc = 0;
};

} // namespace studio

namespace tessera {
// "tss.CustomGUIReader" with its "create"; both type maps lead to it. Returns 0.
int register_custom_gui_reader_class(lua_State* L);
} // namespace tessera
