#pragma once
// What the updater tests share: the test server (tests/updater/update_test_server.py)
// serving a scratch directory, main-thread pumping with a deadline, and zips made by
// Python's zipfile.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalServer.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/updater/TSDownloader.h"

namespace tessera {
namespace testing {

inline std::string updaterTestScript(const std::string& name) {
    return (std::filesystem::path(TESSERA_TEST_FIXTURES) / ".." / name).lexically_normal();
}

// Scheduler updates (as the main loop runs them) until `done`; false after the deadline.
inline bool updaterPumpUntil(const std::function<bool()>& done, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        PoolManager::getInstance()->getCurrentPool()->clear();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline int updaterRun(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A zip made by tests/updater/make_zip.py (see its arguments).
inline bool makeTestZip(const std::string& out, const std::vector<std::string>& entries) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-B", updaterTestScript("make_zip.py"), out};
    argv.insert(argv.end(), entries.begin(), entries.end());
    return updaterRun(argv) == 0;
}

// A server over a scratch directory of its own, for one test.
class UpdateServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.path().empty());
        ASSERT_FALSE(_work.path().empty());
        _server = std::make_unique<LocalServer>(std::vector<std::string>{
            "/usr/bin/python3", "-u", "-B", updaterTestScript("update_test_server.py"), "--root", _root.path(),
            "--lifetime", "120"});
        ASSERT_NE(_server->port(), 0) << _server->output();
    }
    void TearDown() override { _server.reset(); }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_server->port()) + path;
    }
    // A file the server serves, under its root.
    void serve(const std::string& path, const std::string& text) const { writeAll(_root.path() + "/" + path, text); }
    std::string served(const std::string& path) const { return _root.path() + "/" + path; }
    std::string work(const std::string& path) const { return _work.path() + "/" + path; }

    // One GET through a downloader data task: the body.
    std::string fetch(const std::string& path) {
        network::Downloader downloader;
        std::string body;
        bool done = false;
        downloader.onDataTaskDone = [&](const network::DownloadTask&, std::vector<unsigned char>& data) {
            body.assign(data.begin(), data.end());
            done = true;
        };
        downloader.onTaskError = [&](const network::DownloadTask&, int, int, const std::string&) { done = true; };
        downloader.createDownloadDataTask(url(path));
        EXPECT_TRUE(updaterPumpUntil([&] { return done; }));
        return body;
    }
    // A number of the server's statistics ("requests", "ranges", "max").
    int stat(const std::string& name) {
        const std::string text = fetch("/stats");
        const size_t at = text.find(name + " ");
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + name.size() + 1));
    }

    TempDir _root{"ts-update-served"};
    TempDir _work{"ts-update-work"};
    std::unique_ptr<LocalServer> _server;
};

} // namespace testing
} // namespace tessera
