/*
 * Runs whole update checks of AssetsManager against a local test server and compares what its
 * callbacks report with the files, recorded version and search paths left behind. make() wires a
 * manager's three callbacks into the fixture's one record, and check() pumps until that record
 * gains an ending. The record adds up over successive checks and managers, so a test either
 * expects running totals or resets it. Tests call deleteVersion() first, since a version already
 * recorded for the same package URL would change the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/updater/TSAssetsManager.h"
#include "tessera/updater/TSCityHash.h"

namespace tessera {
namespace testing {
namespace {

using extension::AssetsManager;

// Everything the delegate heard.
struct SinglePackageRecord {
    std::vector<int> errors;
    std::vector<int> progress;
    int successes = 0;
    // A check ends in one error or one success, so the sum grows whichever way it goes; progress
    // does not count.
    size_t endings() const { return errors.size() + static_cast<size_t>(successes); }
};

class AssetsManagerTest : public UpdateServerFixture {
protected:
    void SetUp() override {
        UpdateServerFixture::SetUp();
        // A successful update puts the storage path at the front of the process-wide search paths,
        // so they are kept here and put back in TearDown().
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        _storage = work("store/");
        std::filesystem::create_directories(_storage);
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        UpdateServerFixture::TearDown();
    }

    // Takes a reference for the test, which therefore has to call release() once for each manager
    // made. The callbacks capture the fixture, so all managers of a test report into the same
    // _record.
    AssetsManager* make(const std::string& package, const std::string& version, const std::string& storage) {
        AssetsManager* manager = AssetsManager::create(
            package.c_str(), version.c_str(), storage.c_str(), [this](int code) { _record.errors.push_back(code); },
            [this](int percent) { _record.progress.push_back(percent); }, [this]() { ++_record.successes; });
        manager->retain();
        return manager;
    }
    // Runs a check to its ending.
    void check(AssetsManager* manager) {
        // Earlier checks may already have left endings, so the wait is for one more than before,
        // not for the first.
        const size_t before = _record.endings();
        ASSERT_TRUE(manager->checkUpdate());
        ASSERT_TRUE(updaterPumpUntil([&] { return _record.endings() > before; }));
    }

    SinglePackageRecord _record;
    std::vector<std::string> _savedPaths;
    std::string _storage;
};

TEST_F(AssetsManagerTest, NewVersionDownloadsExtractsAndRecordsIt) {
    serve("version.txt", "7\n");
    ASSERT_TRUE(makeTestZip(served("Game.ZIP"), {"a/b/deep.lua=return 7", "top.txt=top"}));
    const std::string package = url("/files/Game.ZIP");  // the extension compares in lower case
    AssetsManager* manager = make(package, url("/files/version.txt"), _storage);
    manager->deleteVersion();
    check(manager);
    EXPECT_EQ(_record.successes, 1) << (_record.errors.empty() ? -1 : _record.errors[0]);
    EXPECT_EQ(readAll(_storage + "a/b/deep.lua"), "return 7");
    EXPECT_EQ(readAll(_storage + "top.txt"), "top");
    EXPECT_FALSE(fileExists(_storage + AssetsManager::TEMP_PACKAGE_FILE_NAME));
    ASSERT_FALSE(_record.progress.empty());
    EXPECT_EQ(_record.progress.back(), 100);
    // The version is kept as the exact text served, line break included.
    EXPECT_EQ(manager->getVersion(), "7\n");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths()[0], _storage);

    // The key names the package URL's hash, signed, after the prefix.
    const auto hash = static_cast<int64_t>(extension::cityHash64(package.data(), package.size()));
    EXPECT_EQ(manager->versionKey(AssetsManager::KEY_OF_VERSION), "current-version-code" + std::to_string(hash));
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey(("current-version-code" + std::to_string(hash)).c_str()),
              "7\n");

    // A second updater for the same package sees the version; the same text is no news.
    AssetsManager* second = make(package, url("/files/version.txt"), _storage);
    EXPECT_EQ(second->getVersion(), "7\n");
    check(second);
    // The list holds this one code because the first check added no error; successes stays at 1
    // until the next check makes it 2.
    EXPECT_EQ(_record.errors, (std::vector<int>{AssetsManager::ERR_NO_NEW_VERSION}));
    // deleteVersion makes the next check fetch and extract again.
    second->deleteVersion();
    check(second);
    EXPECT_EQ(_record.successes, 2);
    manager->release();
    second->release();
}

TEST_F(AssetsManagerTest, FailuresReachTheDelegateAsOneCode) {
    // The harmless entry comes before the escaping one, so the missing ok.txt at the end shows
    // that a refused package leaves not even its earlier entries in storage.
    ASSERT_TRUE(makeTestZip(served("evil.zip"), {"ok.txt=1", "../escape.txt=evil"}));
    serve("v.txt", "2");
    struct Case {
        const char* what;
        std::string package;
        std::string version;
        int code;
    };
    const Case cases[] = {
        {"version file 404", url("/files/p.zip"), url("/status/404"), AssetsManager::ERR_NETWORK},
        {"package 404", url("/files/missing.zip"), url("/files/v.txt"), AssetsManager::ERR_NETWORK},
        {"zip slip", url("/files/evil.zip"), url("/files/v.txt"), AssetsManager::ERR_UNZIP},
    };
    for (const Case& c : cases) {
        _record = SinglePackageRecord();
        AssetsManager* manager = make(c.package, c.version, _storage);
        manager->deleteVersion();
        check(manager);
        EXPECT_EQ(_record.errors, (std::vector<int>{c.code})) << c.what;
        EXPECT_EQ(manager->getVersion(), "") << c.what;
        manager->release();
    }
    EXPECT_FALSE(fileExists(work("escape.txt")));
    EXPECT_FALSE(fileExists(_storage + "ok.txt"));
}

TEST_F(AssetsManagerTest, BadPackageUrlEndsTheCheckSilently) {
    serve("v.txt", "3");
    AssetsManager* manager = make(url("/files/p.zip?x=1"), url("/files/v.txt"), _storage);
    manager->deleteVersion();
    ASSERT_TRUE(manager->checkUpdate());
    EXPECT_FALSE(manager->checkUpdate());  // refused while a check runs
    // checkUpdate() is itself the condition: it returns false while the first check runs, so the
    // first true means that check is over, and it has also started another.
    ASSERT_TRUE(updaterPumpUntil([&] { return manager->checkUpdate(); }));
    EXPECT_EQ(_record.endings(), 0u);
    EXPECT_FALSE(AssetsManager::create("", "", "", nullptr, nullptr, nullptr)->checkUpdate());
    // The condition never holds, so this pumps for its full time and lets the second check proceed
    // before the release.
    updaterPumpUntil([&] { return false; }, 0.3);
    manager->release();
}

TEST_F(AssetsManagerTest, StoragePathWithoutSlashIsJoinedByConcatenation) {
    serve("v.txt", "4");
    ASSERT_TRUE(makeTestZip(served("p.zip"), {"f.txt=plain"}));
    const std::string bare = work("bare");
    AssetsManager* manager = make(url("/files/p.zip"), url("/files/v.txt"), bare);
    manager->deleteVersion();
    check(manager);
    EXPECT_EQ(_record.successes, 1);
    // The path given at creation is used as it stands: "bare" and "f.txt" give "baref.txt" beside
    // the directory, whereas setStoragePath() below appends the slash.
    EXPECT_EQ(readAll(bare + "f.txt"), "plain");
    manager->setStoragePath(bare.c_str());
    EXPECT_EQ(std::string(manager->getStoragePath()), bare + "/");
    manager->release();
}

} // namespace
} // namespace testing
} // namespace tessera
