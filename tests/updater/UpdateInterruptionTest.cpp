#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/updater/TSAssetsManagerEx.h"
#include "tessera/updater/TSEventListenerAssetsManagerEx.h"
#include "tessera/updater/TSUpdatePaths.h"

namespace tessera {
namespace testing {
namespace {

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;

const char* const kInterruptManifestVar = "TS_UPDATE_CHILD_MANIFEST";
const char* const kInterruptStorageVar = "TS_UPDATE_CHILD_STORAGE";

// The process that the interruption test starts (and kills): one update to its end.
// Exit status 0 for UPDATE_DONE.
TEST(UpdateInterruptionChild, RunsOneUpdate) {
    const char* manifest = std::getenv(kInterruptManifestVar);
    const char* storage = std::getenv(kInterruptStorageVar);
    if (manifest == nullptr || storage == nullptr) GTEST_SKIP() << "run by UpdateInterruptionTest only";
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    AssetsManagerEx* manager = AssetsManagerEx::create(manifest, storage);
    manager->retain();
    int ending = -1;
    auto* listener = extension::EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        const int code = event->getEventCode();
        if (code == EventAssetsManagerEx::UPDATE_DONE || code == EventAssetsManagerEx::UPDATE_INCOMPLETE ||
            code == EventAssetsManagerEx::UNZIP_ERROR || code == EventAssetsManagerEx::MANIFEST_PARSE_ERROR ||
            code == EventAssetsManagerEx::MANIFEST_FETCH_ERROR || code == EventAssetsManagerEx::NO_UPDATE_NEEDED) {
            ending = code;
        }
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    manager->update();
    updaterPumpUntil([&] { return ending >= 0; }, 60);
    std::_Exit(ending == EventAssetsManagerEx::UPDATE_DONE ? 0 : 10 + ending);
}

class UpdateInterruptionTest : public UpdateServerFixture {
protected:
    pid_t startChild() {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv(kInterruptManifestVar, work("bundle/project.manifest").c_str(), 1);
            setenv(kInterruptStorageVar, work("storage").c_str(), 1);
            execl("/proc/self/exe", "updater-child", "--gtest_filter=UpdateInterruptionChild.*",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    static int waitChild(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits (with a deadline) until `ready`, polling the file system the child writes.
    static bool waitUntil(const std::function<bool()>& ready, double seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Version 1 in the bundle; version 2 on the server with `count` new assets, every
    // document behind the server's gate.
    std::vector<std::string> publish(int count) {
        std::vector<std::string> names;
        std::string assets;
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i) + ".lua";
            const std::string text = "return " + std::to_string(i * 1000) + std::string(2000, ' ');
            serve("pkg/" + name, text);
            const std::string md5 = extension::fileMd5Hex(served("pkg/" + name));
            assets += (i ? "," : "") + std::string("\"") + name + "\":{\"md5\":\"" + md5 + "\"}";
            names.push_back(name);
        }
        auto manifest = [&](const std::string& version, const std::string& list) {
            return "{\"packageUrl\":\"" + url("/gated/pkg") + "\",\"remoteManifestUrl\":\"" +
                   url("/gated/project.manifest") + "\",\"remoteVersionUrl\":\"" + url("/gated/version.manifest") +
                   "\",\"version\":\"" + version + "\",\"assets\":{" + list + "}}";
        };
        writeAll(work("bundle/project.manifest"), manifest("1", ""));
        serve("project.manifest", manifest("2", assets));
        serve("version.manifest", "{\"version\":\"2\"}");
        return names;
    }
    int presentAssets(const std::vector<std::string>& names) {
        int present = 0;
        for (const std::string& name : names) present += fileExists(work("storage/" + name)) ? 1 : 0;
        return present;
    }
    void expectEveryAssetVerified(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            EXPECT_EQ(extension::fileMd5Hex(work("storage/" + name)), extension::fileMd5Hex(served("pkg/" + name)))
                << name;
        }
        EXPECT_TRUE(fileExists(work("storage/project.manifest")));
    }
};

TEST_F(UpdateInterruptionTest, KilledDuringTheFilesResumesFetchingOnlyTheRest) {
    const std::vector<std::string> names = publish(12);
    // The version file, the manifest and four assets, then the server stalls.
    fetch("/gate?budget=6");
    const pid_t first = startChild();
    ASSERT_TRUE(waitUntil([&] { return presentAssets(names) == 4; }));
    // A finished asset is renamed into place just before its state is recorded.
    ASSERT_TRUE(waitUntil([&] {
        const std::string record = readAll(work("storage/project.manifest.temp"));
        size_t done = 0;
        for (size_t at = record.find("\"downloadState\":2"); at != std::string::npos;
             at = record.find("\"downloadState\":2", at + 1)) {
            ++done;
        }
        return done == 4;
    }));
    kill(first, SIGKILL);
    waitChild(first);
    EXPECT_FALSE(fileExists(work("storage/project.manifest")));

    fetch("/gate?budget=-1");
    fetch("/reset");
    const pid_t second = startChild();
    EXPECT_EQ(waitChild(second), 0);
    expectEveryAssetVerified(names);
    // Version file, manifest and only the assets not finished before the kill.
    EXPECT_EQ(stat("requests"), 2 + 8);
}

TEST_F(UpdateInterruptionTest, KilledDuringTheManifestFinishesOnTheNextRun) {
    const std::vector<std::string> names = publish(3);
    fetch("/gate?budget=1");
    const pid_t first = startChild();
    ASSERT_TRUE(waitUntil([&] { return fileExists(work("storage/version.manifest")); }));
    kill(first, SIGKILL);
    waitChild(first);
    EXPECT_EQ(presentAssets(names), 0);
    fetch("/gate?budget=-1");
    EXPECT_EQ(waitChild(startChild()), 0);
    expectEveryAssetVerified(names);
}

} // namespace
} // namespace testing
} // namespace tessera
