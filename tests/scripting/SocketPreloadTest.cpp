// The socket modules come from package.preload: scripts require them with no file on
// the search paths, and they talk to real servers on 127.0.0.1 that the tests start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LuaTestHost.h"
#include "support/LocalServer.h"
#include "support/TempDir.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaSocketPreload.h"

namespace tessera {
namespace testing {
namespace {

// Each test starts with the script modules registered, Lua's file search paths empty and the
// process in an empty directory, so a require that succeeds got its module from inside the
// program.
class SocketPreloadTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        register_script_modules(L);
        // Nothing of LuaSocket may come from disk.
        run("package.path = '' package.cpath = ''");
        // The old directory is saved before the move, because TearDown needs it to go back.
        _cwd = std::filesystem::current_path();
        std::filesystem::current_path(_empty.path());
    }

    // The process leaves the temporary directory here, while the _empty member still exists;
    // members are destroyed only after TearDown.
    void TearDown() override {
        std::filesystem::current_path(_cwd);
        LuaEngineTest::TearDown();
    }

    TempDir _empty{"socket-cwd"};
    std::filesystem::path _cwd;
};

TEST_F(SocketPreloadTest, EveryModuleIsPreloaded) {
    for (const char* name : {"socket.core", "mime.core", "ltn12", "mime", "socket", "socket.ftp", "socket.headers",
                             "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url"}) {
        // The Lua chunk checks package.preload before it calls require, so a missing entry is
        // reported as 'no preload' rather than as a failed search. The result goes into a global
        // that each pass overwrites.
        run(std::string("assert(package.preload['") + name + "'], 'no preload') loaded = require('" + name + "')");
        lua_getglobal(L, "loaded");
        EXPECT_TRUE(lua_istable(L, -1)) << name;
        lua_pop(L, 1);
    }
    run("version = require('socket')._VERSION core = require('socket.core')");
    // rfind with start 0 can match only at the very beginning, so 0 means the version string
    // starts with "LuaSocket " whatever number follows.
    EXPECT_EQ(globalString("version").rfind("LuaSocket ", 0), 0u) << globalString("version");
    // "socket.core" yields LuaSocket's core module, the one "socket" builds on.
    run("same = require('socket').tcp == require('socket.core').tcp");
    lua_getglobal(L, "same");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(SocketPreloadTest, TheLaunchOpensTheCoreModuleLast) {
    // Nothing is required here: the global socket must already be there from SetUp. The `and`
    // keeps a missing global from raising, so tcp then becomes "nil" and the expectation reports
    // it.
    run("kind = type(socket) tcp = type(socket and socket.tcp)");
    EXPECT_EQ(globalString("kind"), "table");
    EXPECT_EQ(globalString("tcp"), "function");
}

TEST_F(SocketPreloadTest, HttpFetchesAFileFromALocalServer) {
    TempDir served{"socket-served"};
    {
        // The inner scope closes the stream, which flushes the text to disk before the server can
        // be asked for it.
        std::ofstream file(served.path() + "/hello.txt");
        file << "hello from the local server\n";
    }
    LocalServer server({"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                        served.path()});
    ASSERT_GT(server.port(), 0) << "the local server did not start";
    run("local http = require('socket.http')\n"
        "http.TIMEOUT = 5\n"
        "body, code = http.request('http://127.0.0.1:" + std::to_string(server.port()) + "/hello.txt')\n"
        "missing, missingCode = http.request('http://127.0.0.1:" + std::to_string(server.port()) + "/none.txt')");
    EXPECT_EQ(globalNumber("code"), 200);
    EXPECT_EQ(globalString("body"), "hello from the local server\n");
    EXPECT_EQ(globalNumber("missingCode"), 404);
}

// A TCP echo: a server socket and a client in the same script, bounded by timeouts.
TEST_F(SocketPreloadTest, TcpEchoesThroughALocalServer) {
    // One thread can play both ends because the system completes the connection from the listening
    // queue, so connect returns before accept is called. Reading with '*l' drops the newline:
    // "ping\n" arrives as "ping", goes back as "ping pong\n" and is read as "ping pong".
    run("local socket = require('socket')\n"
        "local server = assert(socket.bind('127.0.0.1', 0))\n"
        "server:settimeout(5)\n"
        "local _, port = server:getsockname()\n"
        "local client = assert(socket.tcp())\n"
        "client:settimeout(5)\n"
        "assert(client:connect('127.0.0.1', port))\n"
        "local peer = assert(server:accept())\n"
        "peer:settimeout(5)\n"
        "assert(client:send('ping\\n'))\n"
        "local line = assert(peer:receive('*l'))\n"
        "assert(peer:send(line .. ' pong\\n'))\n"
        "echoed = client:receive('*l')\n"
        "client:close() peer:close() server:close()");
    EXPECT_EQ(globalString("echoed"), "ping pong");
}

} // namespace
} // namespace testing
} // namespace tessera
