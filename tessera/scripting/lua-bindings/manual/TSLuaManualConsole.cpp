// Hand-written script functions of the debug console: commands whose handler is a Lua
// function, sending to a client, and waiting.

#include <chrono>
#include <string>
#include <thread>

#include "tessera/director/TSConsole.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// The console's functions name no newline in their count errors.
constexpr const char* kConsoleCountError = "%s has wrong number of arguments: %d, was expecting %d";

// Runs on the main thread: the Lua state belongs to it, and the console thread that
// parsed the command must not enter it. A handler released in between (its console
// died) finds no function and calls nothing.
void consoleRunScriptCommand(int handler, int fd, const std::string& args) {
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushInt(fd);
    stack->pushString(args.data(), static_cast<int>(args.size()));
    stack->executeHandler(handler, 2);
}

// addCommand({name = ..., help = ...}, function): the function gets (client descriptor,
// argument text) each time a client runs the command.
int lua_tessera_Console_addCommand(lua_State* L) {
    auto* console = self<Console>(L, "ts.Console", "lua_tessera_Console_addCommand");
    if (argc(L) != 2) return countError(L, "ts.Console:addCommand", argc(L), 2, kConsoleCountError);
    ValueMap fields;
    if (luaconv_read_valuemap(L, 2, &fields)) {
        const int handler = storeFunction(L, 3);
        // A custom handler of the console: it goes when the console goes.
        if (handler != 0) ScriptHandlerMgr::getInstance()->addCustomScriptHandler(console, handler);
        Console::Command command;
        auto name = fields.find("name");
        if (name != fields.end()) command.name = name->second.asString();
        auto help = fields.find("help");
        if (help != fields.end()) command.help = help->second.asString();
        command.callback = [handler](int fd, const std::string& args) {
            Scheduler* scheduler = Director::getInstance()->getScheduler();
            if (scheduler == nullptr) return;
            scheduler->performFunctionInMainThread([handler, fd, args]() { consoleRunScriptCommand(handler, fd, args); });
        };
        console->addCommand(command);
    }
    return returnSelf(L);
}

// send(descriptor, text): only to a client the console serves now. A script's number
// may name any descriptor of the process (a file, another connection, one reused since
// its client left): anything else is refused.
int lua_tessera_Console_send(lua_State* L) {
    auto* console = self<Console>(L, "ts.Console", "lua_tessera_Console_send");
    if (argc(L) != 2) return countError(L, "ts.Console:send", argc(L), 2, kConsoleCountError);
    int32_t fd = 0;
    if (!luaconv_read_int32(L, 2, &fd) || !luaconv_is_string(L, 3) || lua_isnil(L, 3)) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    if (!console->sendToClient(fd, text, length)) {
        log("Console:send: descriptor %d is not a client of this console; nothing sent", static_cast<int>(fd));
    }
    return 0;
}

// wait(seconds): the calling thread sleeps that many whole seconds; 0 or less (NaN too)
// returns at once. A time past the 32-bit range is refused with a log line rather than
// wrapped: -2^31 - 1 would otherwise sleep 68 years.
int lua_tessera_Console_wait(lua_State* L) {
    self<Console>(L, "ts.Console", "lua_tessera_Console_wait");
    if (argc(L) != 1) return countError(L, "ts.Console:wait", argc(L), 1, kConsoleCountError);
    int32_t seconds = 0;
    if (wholeNumberIn(L, 2, 1, INT32_MAX, &seconds)) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } else if (lua_isnumber(L, 2) && lua_tonumber(L, 2) > INT32_MAX) {
        log("Console:wait: %.10g seconds is past the longest wait (2^31 - 1 s); no wait", lua_tonumber(L, 2));
    }
    return 0;
}

const luaL_Reg kManualConsoleFunctions[] = {
    {"wait", lua_tessera_Console_wait},
    {"send", lua_tessera_Console_send},
    {"addCommand", lua_tessera_Console_addCommand},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {
const luaL_Reg* const kConsoleFunctions = kManualConsoleFunctions;
} // namespace luamanual
} // namespace tessera
