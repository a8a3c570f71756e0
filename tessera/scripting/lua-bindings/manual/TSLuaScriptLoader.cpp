#include "tessera/scripting/lua-bindings/manual/TSLuaScriptLoader.h"

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "tessera/platform/TSFileUtils.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace tessera {

// Defined beside LuaStack: the stack that owns a state.
LuaStack* stackOfState(lua_State* L);

namespace {
std::string moduleFileBase(std::string name) {
    size_t luac = name.rfind(".luac");
    if (luac != std::string::npos) {
        name.resize(luac);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
        name.resize(name.size() - 4);
    }
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name;
}
} // namespace

int luahost_script_loader(lua_State* L) {
    size_t nameLength = 0;
    const char* rawName = luaL_checklstring(L, 1, &nameLength);
    std::string name = moduleFileBase(std::string(rawName, nameLength));

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    FileUtils* files = FileUtils::getInstance();
    std::string found;
    size_t begin = 0;
    while (begin <= searchPath.size() && found.empty()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos) end = searchPath.size();
        std::string entry = searchPath.substr(begin, end - begin);
        begin = end + 1;

        if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
        size_t mark = entry.find("?.lua");
        std::string prefix = mark == std::string::npos ? entry : entry.substr(0, mark);
        for (const char* extension : {".luac", ".lua"}) {
            std::string candidate = prefix + name + extension;
            if (files->isFileExist(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    if (found.empty()) return 0;

    ssize_t size = 0;
    unsigned char* bytes = files->loadFileBytes(found, "rb", &size);
    if (bytes == nullptr || size <= 0) {
        std::free(bytes);
        return 0;
    }
    LuaStack* stack = stackOfState(L);
    int status = stack != nullptr
                     ? stack->loadChunk(L, reinterpret_cast<const char*>(bytes), static_cast<int>(size), found.c_str())
                     : luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes), static_cast<size_t>(size),
                                       found.c_str());
    std::free(bytes);
    // A script that does not decipher must stop the require here: handing the message
    // back would let the plain file loader try the same bytes and report nonsense.
    if (status == LUA_ERRFILE) return lua_error(L);
    return 1;
}

} // namespace tessera
