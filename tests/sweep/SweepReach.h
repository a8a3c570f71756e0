// What the binding sweep and the sequence fuzzer share to find what a script can reach
// (tests/sweep/reach.lua): the host facts reach.lua is loaded with, and the scratch directory
// that confines the files a call writes or removes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/events/TSEventAcceleration.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/events/TSEventMouse.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/scene2d/TSEventDispatcher.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace sweepreach {

// The globals of a bare LuaJIT state: what the bindings did not add (io, os, ffi... are not
// walked, so no call reaches them).
inline void pushStandardGlobals(lua_State* L) {
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    lua_newtable(L);
    lua_pushnil(bare);
    while (lua_next(bare, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(bare, -2) == LUA_TSTRING) {
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, lua_tostring(bare, -2));
        }
        lua_pop(bare, 1);
    }
    lua_close(bare);
}

// dispatch(kind): an event of the kind ("keyboard", "mouse", "acceleration") through the
// director's dispatcher, as the platform sends it.
inline int dispatch(lua_State* L) {
    using namespace tessera;
    const std::string kind = luaL_checkstring(L, 1);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (kind == "keyboard") {
        EventKeyboard event(EventKeyboard::KeyCode::KEY_A, true);
        dispatcher->dispatchEvent(&event);
    } else if (kind == "mouse") {
        EventMouse event(EventMouse::MouseEventType::MOUSE_DOWN);
        dispatcher->dispatchEvent(&event);
    } else if (kind == "acceleration") {
        EventAcceleration event{Acceleration()};
        dispatcher->dispatchEvent(&event);
    } else {
        return luaL_error(L, "no event of kind '%s'", kind.c_str());
    }
    return 0;
}

// Sets the fields reach.lua reads on the table at the top of the stack: standard, sweepDir,
// fixtures, signatureFiles (the binding generator's lists in `signaturesDir`) and dispatch.
// False, with a line on stderr, when there is no signature list.
inline bool setReachFacts(lua_State* L, const char* sourceDir, const char* signaturesDir) {
    pushStandardGlobals(L);
    lua_setfield(L, -2, "standard");
    lua_pushstring(L, (std::string(sourceDir) + "/tests/sweep").c_str());
    lua_setfield(L, -2, "sweepDir");
    lua_pushstring(L, (std::string(sourceDir) + "/tests").c_str());
    lua_setfield(L, -2, "fixtures");
    lua_pushcfunction(L, dispatch);
    lua_setfield(L, -2, "dispatch");
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(signaturesDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 15 && name.compare(name.size() - 15, 15, "_signatures.lua") == 0)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no signature lists in %s\n", signaturesDir);
        return false;
    }
    lua_newtable(L);
    for (size_t i = 0; i < files.size(); ++i) {
        lua_pushstring(L, files[i].c_str());
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_setfield(L, -2, "signatureFiles");
    return true;
}

// Makes `dir` (a new directory) the bundle (an entry script that shows an empty scene) and the
// application's Documents, Caches and temporary folders (user defaults sit beside Documents),
// so that a call that writes or removes files by a writable path touches only it; the caller
// makes it the working directory too, for relative paths. False when it cannot.
inline bool useScratch(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir + "/bundle/src_et", ec);
    std::ofstream(dir + "/bundle/src_et/main.lua") << "ts.Director:getInstance():runWithScene(ts.Scene:create())\n";
    tessera::host::setBundleDirectory(dir + "/bundle");
    tessera::host::setDocumentsDirectory(dir + "/Documents");
    tessera::host::setCachesDirectory(dir + "/Caches");
    tessera::host::setTemporaryDirectory(dir + "/tmp");
    return !ec;
}

// A new scratch directory under $TMPDIR, used as above; empty when it cannot be made.
inline std::string makeScratch(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr || !useScratch(pattern)) return std::string();
    return pattern;
}

} // namespace sweepreach
