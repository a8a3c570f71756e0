#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/platform/TSFileUtils.h"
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
    // `killAfterRename` > 0: the child kills itself after that many renames.
    pid_t startChild(long killAfterRename = 0) {
        // The environment is made before the fork: the child of a process with threads may
        // not allocate (an allocator lock another thread held stays held in the child).
        std::vector<std::string> settings;
        for (char** entry = environ; *entry != nullptr; ++entry) settings.emplace_back(*entry);
        settings.push_back(std::string(kInterruptManifestVar) + "=" + work("bundle/project.manifest"));
        settings.push_back(std::string(kInterruptStorageVar) + "=" + work("storage"));
        if (killAfterRename > 0) {
            settings.push_back(std::string("LD_PRELOAD=") + TESSERA_RENAME_KILL);
            settings.push_back("TS_KILL_AFTER_RENAME=" + std::to_string(killAfterRename));
        }
        std::vector<char*> envp;
        for (std::string& setting : settings) envp.push_back(&setting[0]);
        envp.push_back(nullptr);
        char name[] = "updater-child";
        char filter[] = "--gtest_filter=UpdateInterruptionChild.*";
        char* argv[] = {name, filter, nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            execve("/proc/self/exe", argv, envp.data());
            _exit(127);
        }
        return pid;
    }
    static int waitChild(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit status, or 128 + the signal that ended it.
    static int childEnding(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // What the game sees when it starts: the updater it makes first chooses the local
    // manifest (and finishes a version that was being moved in), then every name is read
    // through the search paths.
    struct GameStart {
        std::string version;
        std::map<std::string, std::string> files;
        bool operator==(const GameStart& other) const { return version == other.version && files == other.files; }
    };
    GameStart startGame(const std::vector<std::string>& names) {
        FileUtils* fileUtils = FileUtils::getInstance();
        const std::vector<std::string> saved = fileUtils->getSearchPaths();
        fileUtils->purgeCachedEntries();
        AssetsManagerEx* manager = AssetsManagerEx::create(work("bundle/project.manifest"), work("storage"));
        manager->retain();
        GameStart start;
        start.version = manager->getLocalManifest()->getVersion();
        for (const std::string& name : names) {
            const std::string path = fileUtils->fullPathForFilename(name);
            start.files[name] = path.empty() ? "(none)" : readAll(path);
        }
        manager->release();
        fileUtils->setSearchPaths(saved);
        fileUtils->purgeCachedEntries();
        return start;
    }
    static std::string describe(const GameStart& start) {
        std::string text = "version " + start.version + ":";
        for (const auto& file : start.files) text += " " + file.first + "=" + file.second;
        return text;
    }

    // A manifest of the plain /files route over the served files pkg/<asset> (zips marked
    // compressed).
    std::string manifestOf(const std::string& version, const std::vector<std::string>& assets) {
        std::string list;
        for (const std::string& name : assets) {
            const std::string md5 = extension::fileMd5Hex(served("pkg/" + name));
            const bool zip = name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
            list += (list.empty() ? "" : ",") + std::string("\"") + name + "\":{\"md5\":\"" + md5 + "\"" +
                    (zip ? ",\"compressed\":true" : "") + "}";
        }
        return "{\"packageUrl\":\"" + url("/files/pkg") + "\",\"remoteManifestUrl\":\"" +
               url("/files/project.manifest") + "\",\"remoteVersionUrl\":\"" + url("/files/version.manifest") +
               "\",\"version\":\"" + version + "\",\"assets\":{" + list + "}}";
    }
    void publishVersion(const std::string& version, const std::map<std::string, std::string>& files,
                        const std::vector<std::string>& zips = {}) {
        std::vector<std::string> assets;
        for (const auto& file : files) {
            serve("pkg/" + file.first, file.second);
            assets.push_back(file.first);
        }
        for (const std::string& zip : zips) assets.push_back(zip);
        serve("project.manifest", manifestOf(version, assets));
        serve("version.manifest", "{\"version\":\"" + version + "\"}");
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
    // Finished assets wait in the staging directory until the whole version moves in.
    int presentAssets(const std::vector<std::string>& names) {
        int present = 0;
        for (const std::string& name : names) {
            present += fileExists(work("storage/" + AssetsManagerEx::STAGING_DIRECTORY + name)) ? 1 : 0;
        }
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

// Version 2 is stored from an earlier update; version 3 on the server changes, keeps, drops
// and adds assets and brings a package to extract. The update is killed after each rename
// it makes in turn: every finished download, every recorded state, every extracted file and
// every file moved into place. After each kill the game starts from version 2 or from
// version 3 whole, never a mix, and the next run finishes the update.
TEST_F(UpdateInterruptionTest, KilledAfterEachStepTheGameStartsFromOneWholeVersion) {
    const std::vector<std::string> names = {"a.lua", "b.lua", "c.lua", "e.lua", "z/one.lua", "z/two.lua"};
    writeAll(work("bundle/a.lua"), "a1");
    writeAll(work("bundle/b.lua"), "b1");
    writeAll(work("bundle/c.lua"), "c1");
    publishVersion("1", {{"a.lua", "a1"}, {"b.lua", "b1"}, {"c.lua", "c1"}});
    writeAll(work("bundle/project.manifest"), readAll(served("project.manifest")));

    publishVersion("2", {{"a.lua", "a2"}, {"b.lua", "b2"}, {"c.lua", "c2"}});
    ASSERT_EQ(waitChild(startChild()), 0);
    const GameStart second = startGame(names);
    ASSERT_EQ(second.version, "2");
    std::filesystem::copy(work("storage"), work("storage-2"), std::filesystem::copy_options::recursive);

    ASSERT_TRUE(makeTestZip(served("pkg/pack.zip"), {"--dir", "z/", "z/one.lua=one3", "z/two.lua=two3"}));
    publishVersion("3", {{"a.lua", "a3"}, {"b.lua", "b2"}, {"e.lua", "e3"}}, {"pack.zip"});
    ASSERT_EQ(waitChild(startChild()), 0);
    const GameStart third = startGame(names);
    ASSERT_EQ(third.version, "3");
    ASSERT_EQ(third.files.at("z/one.lua"), "one3");
    ASSERT_EQ(third.files.at("a.lua"), "a3");

    const auto restoreSecond = [&] {
        std::filesystem::remove_all(work("storage"));
        std::filesystem::copy(work("storage-2"), work("storage"), std::filesystem::copy_options::recursive);
    };
    int kills = 0;
    for (long step = 1;; ++step) {
        restoreSecond();
        const int ending = childEnding(startChild(step));
        if (ending == 0) break;  // the update needs fewer renames than this
        ASSERT_EQ(ending, 128 + SIGKILL) << "after rename " << step;
        ++kills;
        const GameStart killed = startGame(names);
        EXPECT_TRUE(killed == second || killed == third) << "after rename " << step << ": " << describe(killed);

        const int rerun = waitChild(startChild());
        EXPECT_TRUE(rerun == 0 || rerun == 10 + EventAssetsManagerEx::NO_UPDATE_NEEDED)
            << "after rename " << step << ": the next run ended with " << rerun;
        const GameStart finished = startGame(names);
        EXPECT_TRUE(finished == third) << "after rename " << step << ": " << describe(finished);
        ASSERT_LT(step, 200);
    }
    EXPECT_GE(kills, 12);
}

} // namespace
} // namespace testing
} // namespace tessera
