// The single-package updater let go of by its delegate: a game that drops its updater at a
// notice (its last reference) finds it alive to the end of that frame, and gone after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/updater/TSAssetsManager.h"

namespace tessera {
namespace testing {
namespace {

using extension::AssetsManager;

// An updater that says when it goes.
class ObservedUpdater : public AssetsManager {
public:
    ObservedUpdater(const std::string& package, const std::string& version, const std::string& storage,
                    bool* destroyed)
        : AssetsManager(package.c_str(), version.c_str(), storage.c_str()), _destroyed(destroyed) {}
    ~ObservedUpdater() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

// Records each notice and lets go of the updater at the first one of a kind.
class LettingGoDelegate : public extension::AssetsManagerDelegateProtocol {
public:
    enum class At { Error, Progress, Success };

    LettingGoDelegate(At at, const bool* destroyed) : _at(at), _destroyed(destroyed) {}

    void onError(int code) override {
        notices.push_back("error " + std::to_string(code));
        letGo(At::Error);
    }
    void onProgress(int) override {
        ++progress;
        letGo(At::Progress);
    }
    void onSuccess() override {
        notices.push_back("success");
        letGo(At::Success);
    }

    AssetsManager* updater = nullptr;  // the one reference the game keeps
    std::vector<std::string> notices;  // endings, in order (none may follow the one that let go)
    int progress = 0;
    bool livedThroughItsNotice = false;

private:
    void letGo(At kind) {
        if (updater == nullptr || kind != _at) return;
        updater->release();
        updater = nullptr;
        livedThroughItsNotice = !*_destroyed;
    }

    At _at;
    const bool* _destroyed;
};

class AssetsManagerLetGoTest : public UpdateServerFixture {
protected:
    void SetUp() override {
        UpdateServerFixture::SetUp();
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        _storage = work("store/");
        std::filesystem::create_directories(_storage);
        serve("v.txt", "8");
        ASSERT_TRUE(makeTestZip(served("p.zip"), {"inner.txt=packaged"}));
        ASSERT_TRUE(makeTestZip(served("evil.zip"), {"../escape.txt=evil"}));
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        UpdateServerFixture::TearDown();
    }

    std::vector<std::string> _savedPaths;
    std::string _storage;
};

TEST_F(AssetsManagerLetGoTest, AnUpdaterLetGoOfAtANoticeLivesToTheEndOfThatFrame) {
    using At = LettingGoDelegate::At;
    struct Case {
        const char* what;
        std::string package;
        std::string version;
        bool installed;  // the served version is the one recorded
        At at;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"no new version", url("/files/p.zip"), url("/files/v.txt"), true, At::Error,
         {"error " + std::to_string(AssetsManager::ERR_NO_NEW_VERSION)}},
        {"version file refused", url("/files/p.zip"), url("/status/404"), false, At::Error,
         {"error " + std::to_string(AssetsManager::ERR_NETWORK)}},
        {"package missing", url("/files/missing.zip"), url("/files/v.txt"), false, At::Error,
         {"error " + std::to_string(AssetsManager::ERR_NETWORK)}},
        {"package refused on extraction", url("/files/evil.zip"), url("/files/v.txt"), false, At::Error,
         {"error " + std::to_string(AssetsManager::ERR_UNZIP)}},
        {"updated", url("/files/p.zip"), url("/files/v.txt"), false, At::Success, {"success"}},
        // The package stalls after its first half: nothing ends the download but the updater going.
        {"progress", url("/halfstall/p.zip"), url("/files/v.txt"), false, At::Progress, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        bool destroyed = false;
        LettingGoDelegate delegate(c.at, &destroyed);
        auto* updater = new ObservedUpdater(c.package, c.version, _storage, &destroyed);
        updater->setDelegate(&delegate);
        delegate.updater = updater;
        UserDefault::getInstance()->setStringForKey(updater->versionKey(AssetsManager::KEY_OF_VERSION).c_str(),
                                                    c.installed ? "8" : "");
        UserDefault::getInstance()->setStringForKey(
            updater->versionKey(AssetsManager::KEY_OF_DOWNLOADED_VERSION).c_str(), "");
        ASSERT_TRUE(updater->checkUpdate());

        ASSERT_TRUE(updaterPumpUntil([&] { return delegate.updater == nullptr; }));
        EXPECT_TRUE(delegate.livedThroughItsNotice) << "freed inside the notice that let go of it";
        // The frame's end takes the updater, and with it its download.
        ASSERT_TRUE(updaterPumpUntil([&] { return destroyed; }));
        EXPECT_EQ(delegate.notices, c.notices);
        if (c.at != At::Error) EXPECT_GT(delegate.progress, 0);
        const std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        // A check that finds its version installed, or installs it, searches the storage first.
        const bool searched = !paths.empty() && paths.front() == _storage;
        EXPECT_EQ(searched, c.installed || c.at == At::Success);
    }
    EXPECT_EQ(readAll(_storage + "inner.txt"), "packaged");
    EXPECT_FALSE(fileExists(work("escape.txt")));
}

} // namespace
} // namespace testing
} // namespace tessera
