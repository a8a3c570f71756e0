/*
 * Lets a script define custom widgets for the GUI reader by giving a class name, a creation
 * function and a property function. Each class name has one reader, kept in a map and registered
 * with GUIReader, which then calls back into it. createInstance runs the first function and takes
 * a widget from its result; applyCustomProperties passes the second one the widget and its options
 * as JSON text. Both functions are held as handler ids, where 0 means none.
 */
#include "tessera/scripting/lua-bindings/manual/studio/TSCustomGUIReader.h"

#include <new>
#include <typeinfo>
#include <unordered_map>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "tessera/core/TSJsonDepth.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace studio {

namespace {
// A widget's options nest a few levels; far more than any editor writes.
constexpr int kCustomOptionsMaxDepth = 64;

// The reader of each class name, for the rest of the run.
std::unordered_map<std::string, CustomGUIReader*>& readers() {
    // The map holds plain pointers and has no code that removes entries. That matters because
    // GUIReader is given callbacks that point to these readers.
    static std::unordered_map<std::string, CustomGUIReader*> byClassName;
    return byClassName;
}
} // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunc, int setPropsFunc) {
    // A class name created again gets its reader back: the factory keeps the first creation
    // function, and the GUI reader calls the latest property function.
    auto found = readers().find(className);
    if (found != readers().end()) {
        CustomGUIReader* reader = found->second;
        tessera::LuaEngine* engine = tessera::LuaEngine::getInstance();
        // The new creation function will not be used, so its id is released at once. The old
        // property function is released before its id is overwritten, as nothing would refer to it
        // afterwards.
        if (createFunc != 0) engine->removeScriptHandler(createFunc);
        if (reader->_setPropsFunc != 0) engine->removeScriptHandler(reader->_setPropsFunc);
        // Passing 0 here switches the property callback off, because applyCustomProperties returns
        // early on 0.
        reader->_setPropsFunc = setPropsFunc;
        return reader;
    }
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (reader == nullptr) return nullptr;
    reader->init(className, createFunc, setPropsFunc);
    readers().emplace(className, reader);
    return reader;
}

// The fields are set before the registration, so the callbacks find them ready. The lambda
// captures this without retaining it, so the reader must outlive its entry in GUIReader.
void CustomGUIReader::init(const std::string& className, int createFunc, int setPropsFunc) {
    _className = className;
    _createFunc = createFunc;
    _setPropsFunc = setPropsFunc;
    // The UI readers find the property callback through the GUI reader, by class name.
    GUIReader::getInstance()->registerCustomWidget(
        className, [this]() { return createInstance(); }, this,
        static_cast<SEL_ParseEvent>(&CustomGUIReader::applyCustomProperties));
}

tessera::Ref* CustomGUIReader::createInstance() {
    if (_createFunc == 0) return nullptr;
    tessera::LuaStack* stack = tessera::LuaEngine::getInstance()->getLuaStack();
    tessera::Ref* widget = nullptr;
    const std::string& className = _className;
    // Asks for one result and reads it inside the callback, while it is still on the Lua stack.
    // The captures are references to locals, so the callback must not be kept beyond this call.
    stack->executeHandlerWithResults(_createFunc, 0, 1, [&widget, &className](lua_State* L, int count) {
        if (count < 1) return;
        tolua_Error err;
        const int top = lua_gettop(L);  // tolua++'s tests take absolute indices
        if (lua_type(L, top) == LUA_TUSERDATA && tolua_isusertype(L, top, "tsui.Widget", 0, &err)) {
            widget = static_cast<tessera::Ref*>(tolua_tousertype(L, top, nullptr));
        }
        // Nil, a plain value or a userdata of another type all end here: the problem is logged and
        // the caller gets null.
        if (widget == nullptr) {
            tessera::log("CustomGUIReader: the creation function of %s returned no widget", className.c_str());
        }
        lua_pop(L, 1);
    });
    stack->clearStack();
    return widget;
}

void CustomGUIReader::applyCustomProperties(const std::string& classType, tessera::Ref* widget,
                                            const rapidjson::Value& options) {
    if (_setPropsFunc == 0) return;
    // The options are written out recursively: a file's nesting must not exhaust the stack.
    if (!tessera::jsonNestsWithin(options, kCustomOptionsMaxDepth)) {
        tessera::log("CustomGUIReader: the options of %s nest deeper than %d levels; not applied", classType.c_str(),
                     kCustomOptionsMaxDepth);
        return;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Turns the parsed options back into JSON text, which the script has to decode itself.
    options.Accept(writer);
    tessera::LuaStack* stack = tessera::LuaEngine::getInstance()->getLuaStack();
    // The order of the pushes is the order of the Lua parameters: class name, widget, options.
    // Their number must match the 3 given to executeHandler. Explicit lengths keep text with
    // embedded zero bytes whole.
    stack->pushString(classType.c_str(), static_cast<int>(classType.size()));
    stack->pushObject(widget, "ts.Ref");
    stack->pushString(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    stack->executeHandler(_setPropsFunc, 3);
}

// Gives both stored functions back to the engine, so Lua can collect them.
CustomGUIReader::~CustomGUIReader() {
    tessera::LuaEngine* engine = tessera::LuaEngine::getInstance();
    if (_createFunc != 0) engine->removeScriptHandler(_createFunc);
    if (_setPropsFunc != 0) engine->removeScriptHandler(_setPropsFunc);
    _createFunc = 0;
    _setPropsFunc = 0;
}

} // namespace studio

namespace {

int customReader_create(lua_State* L) {
    const int given = tessera::luamanual::argc(L);
    // The name must be a real string: a number is refused, although lua_tostring would convert it.
    // The three arguments sit at indices 2 to 4, after the class table.
    if (given != 3 || lua_type(L, 2) != LUA_TSTRING) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "tss.CustomGUIReader:create",
                          given, 3);
    }
    const std::string className = lua_tostring(L, 2);
    const int createFunc = toluafix_store_function(L, 3);
    const int setPropsFunc = toluafix_store_function(L, 4);
    studio::CustomGUIReader* reader = studio::CustomGUIReader::create(className, createFunc, setPropsFunc);
    toluafix_pushusertype_ref(L, reader, "tss.CustomGUIReader");
    return 1;
}

} // namespace

namespace tessera {

// tolua_module looks "tss" up in the table on top of the stack, so the caller must have the parent
// table there. The two begin and end pairs leave that table on top again.
int register_custom_gui_reader_class(lua_State* L) {
    tolua_usertype(L, "tss.CustomGUIReader");
    tolua_module(L, "tss", 0);
    tolua_beginmodule(L, "tss");
    tolua_cclass(L, "CustomGUIReader", "tss.CustomGUIReader", "ts.Ref", nullptr);
    tolua_beginmodule(L, "CustomGUIReader");
    tolua_function(L, "create", customReader_create);
    tolua_endmodule(L);
    tolua_endmodule(L);
    recordLuaTypeName(typeid(studio::CustomGUIReader).name(), "CustomGUIReader", "tss.CustomGUIReader");
    return 0;
}

} // namespace tessera
