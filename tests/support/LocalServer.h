#pragma once
// A server program that a test starts on 127.0.0.1: it names its port on a line holding
// "port N". The server's standard input is a pipe that this object holds, so the servers
// of tests/network end when it closes, even when a test dies; the destructor also stops
// the process and reaps it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace tessera {
namespace testing {

// The scripts of tests/network, for test binaries of any folder.
inline std::string networkTestScript(const std::string& name) {
    // Lexically: a binary's fixture folder need not exist.
    return (std::filesystem::path(TESSERA_TEST_FIXTURES) / ".." / ".." / "network" / name).lexically_normal();
}

class LocalServer {
public:
    // `argv[0]` is the program's path; its output is read until the port line (10 s).
    explicit LocalServer(const std::vector<std::string>& argv) {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        _pid = fork();
        if (_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            execv(args[0], args.data());
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        _input = in[1];
        _output = out[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::regex portLine("port ([0-9]+)");
        std::smatch match;
        while (std::chrono::steady_clock::now() < deadline && !std::regex_search(_text, match, portLine)) {
            pollfd fd{_output, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(_output, buffer, sizeof buffer);
            if (n <= 0) break;
            _text.append(buffer, static_cast<size_t>(n));
        }
        if (std::regex_search(_text, match, portLine)) _port = std::stoi(match[1]);
    }

    // A Python script of tests/network with its arguments.
    static std::vector<std::string> python(const std::string& script, const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {"/usr/bin/python3", "-u", "-B", networkTestScript(script)};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    ~LocalServer() { stop(); }

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    void stop() {
        if (_input >= 0) ::close(_input);
        _input = -1;
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
        _pid = -1;
        if (_output >= 0) ::close(_output);
        _output = -1;
    }

    // 0 when the server did not name its port in time.
    int port() const { return _port; }
    // What the server printed before its port line, for failure messages.
    const std::string& output() const { return _text; }

private:
    pid_t _pid = -1;
    int _input = -1;
    int _output = -1;
    int _port = 0;
    std::string _text;
};

} // namespace testing
} // namespace tessera
