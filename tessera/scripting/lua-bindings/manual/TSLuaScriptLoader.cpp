#include "tessera/scripting/lua-bindings/manual/TSLuaScriptLoader.h"

#include <cstdlib>
#include <string>
#include <vector>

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

// The first file a package.path entry gives for the module (".luac" before ".lua"), or
// empty. `tried` (when given) receives the names looked for, in order.
std::string findScriptFile(lua_State* L, const std::string& name, std::vector<std::string>* tried) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    FileUtils* files = FileUtils::getInstance();
    size_t begin = 0;
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos) end = searchPath.size();
        std::string entry = searchPath.substr(begin, end - begin);
        begin = end + 1;

        if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
        size_t mark = entry.find("?.lua");
        std::string prefix = mark == std::string::npos ? entry : entry.substr(0, mark);
        for (const char* extension : {".luac", ".lua"}) {
            std::string candidate = prefix + name + extension;
            if (tried != nullptr) tried->push_back(candidate);
            if (files->isFileExist(candidate)) return candidate;
        }
    }
    return std::string();
}

// Reads and compiles the file: 0 with the chunk pushed, else the compile step's code
// with its message pushed; -1 (nothing pushed) when the file gave no bytes.
int loadScriptFile(lua_State* L, const std::string& path) {
    ssize_t size = 0;
    unsigned char* bytes = FileUtils::getInstance()->loadFileBytes(path, "rb", &size);
    if (bytes == nullptr || size <= 0) {
        std::free(bytes);
        return -1;
    }
    LuaStack* stack = stackOfState(L);
    int status = stack != nullptr
                     ? stack->loadChunk(L, reinterpret_cast<const char*>(bytes), static_cast<int>(size), path.c_str())
                     : luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes), static_cast<size_t>(size),
                                       path.c_str());
    std::free(bytes);
    return status;
}
} // namespace

int luahost_script_loader(lua_State* L) {
    size_t nameLength = 0;
    const char* rawName = luaL_checklstring(L, 1, &nameLength);
    int status = -1;
    {
        // Scoped: the strings must be gone before a Lua error unwinds this frame.
        const std::string found = findScriptFile(L, moduleFileBase(std::string(rawName, nameLength)), nullptr);
        if (!found.empty()) status = loadScriptFile(L, found);
    }
    if (status < 0) return 0;
    // A script that does not decipher must stop the require here: handing the message
    // back would let the plain file loader try the same bytes and report nonsense.
    if (status == LUA_ERRFILE) return lua_error(L);
    return 1;
}

std::string luahost_script_load_problem(lua_State* L, const char* module) {
    const int top = lua_gettop(L);
    const std::string name = moduleFileBase(module != nullptr ? module : "");
    std::vector<std::string> tried;
    const std::string found = findScriptFile(L, name, &tried);
    std::string problem;
    if (found.empty()) {
        // The first entry's two names say enough; the others are the system's Lua paths.
        problem = (tried.size() >= 2 ? tried[0] + " or " + tried[1] : name) + ": not found";
    } else {
        const int status = loadScriptFile(L, found);
        if (status < 0) {
            problem = found + ": empty or unreadable";
        } else if (status == LUA_ERRFILE) {
            problem = found + ": cannot decipher (wrong key or damaged file)";
        } else if (status != 0) {
            const char* message = lua_tostring(L, -1);
            problem = found + ": " + (message != nullptr ? message : "does not compile");
        }
    }
    lua_settop(L, top);
    return problem;
}

} // namespace tessera
