// The socket modules come from package.preload: scripts require them with no file on
// the search paths, and they talk to real servers on 127.0.0.1 that the tests start.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "LuaTestHost.h"
#include "support/TempDir.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaSocketPreload.h"

namespace tessera {
namespace testing {
namespace {

// `python3 -m http.server` serving `dir` on a free port of 127.0.0.1; stopped (and
// reaped) by the destructor.
class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::string& dir) {
        int out[2];
        if (pipe(out) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                  "--directory", dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        _output = out[0];
        // The server names its port on its first line; wait for it with a deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string text;
        const std::regex portLine("port ([0-9]+)");
        std::smatch match;
        while (std::chrono::steady_clock::now() < deadline && !std::regex_search(text, match, portLine)) {
            pollfd fd{_output, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t n = read(_output, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (std::regex_search(text, match, portLine)) _port = std::stoi(match[1]);
    }

    ~LocalHttpServer() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
        if (_output >= 0) close(_output);
    }

    int port() const { return _port; }

private:
    pid_t _pid = -1;
    int _output = -1;
    int _port = 0;
};

class SocketPreloadTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        register_script_modules(L);
        // Nothing of LuaSocket may come from disk.
        run("package.path = '' package.cpath = ''");
        _cwd = std::filesystem::current_path();
        std::filesystem::current_path(_empty.path());
    }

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
        run(std::string("assert(package.preload['") + name + "'], 'no preload') loaded = require('" + name + "')");
        lua_getglobal(L, "loaded");
        EXPECT_TRUE(lua_istable(L, -1)) << name;
        lua_pop(L, 1);
    }
    run("version = require('socket')._VERSION core = require('socket.core')");
    EXPECT_EQ(globalString("version").rfind("LuaSocket ", 0), 0u) << globalString("version");
    // "socket.core" yields LuaSocket's core module, the one "socket" builds on.
    run("same = require('socket').tcp == require('socket.core').tcp");
    lua_getglobal(L, "same");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(SocketPreloadTest, TheLaunchOpensTheCoreModuleLast) {
    run("kind = type(socket) tcp = type(socket and socket.tcp)");
    EXPECT_EQ(globalString("kind"), "table");
    EXPECT_EQ(globalString("tcp"), "function");
}

TEST_F(SocketPreloadTest, HttpFetchesAFileFromALocalServer) {
    TempDir served{"socket-served"};
    {
        std::ofstream file(served.path() + "/hello.txt");
        file << "hello from the local server\n";
    }
    LocalHttpServer server(served.path());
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
