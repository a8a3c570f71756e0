/*
 * Runs the asset updater against a local test server and checks the events it sends, the files it
 * leaves in storage and the manifest it ends up with. A test publishes files and manifests, opens
 * a session, which records each event of its updater, starts a check or an update, and pumps until
 * a given event code has arrived. The updater changes the global search paths and speaks through
 * the director's dispatcher, so the fixture enables the one and restores the other. Tests that
 * follow an update with a second step reuse the same session or the same storage directory to see
 * what was kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/updater/TSAssetsManagerEx.h"
#include "tessera/updater/TSEventListenerAssetsManagerEx.h"
#include "tessera/updater/TSUpdatePaths.h"

namespace tessera {
namespace testing {
namespace {

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

// A plain copy of the event's values, taken inside the callback, so that tests can inspect them
// after the dispatched event is gone.
struct AmexEvent {
    int code;
    std::string assetId;
    std::string message;
    int errorCode;
    float percent;
    float percentByFile;
};

// An updater with a listener that records its events.
class AmexSession {
public:
    // The updater is retained because create hands back a reference that goes away with the
    // autorelease pool. The listener captures `this`, so a session has to stay at the address
    // where it was built.
    AmexSession(const std::string& manifest, const std::string& storage) {
        _manager = AssetsManagerEx::create(manifest, storage);
        _manager->retain();
        _listener = EventListenerAssetsManagerEx::create(_manager, [this](EventAssetsManagerEx* event) {
            events.push_back({event->getEventCode(), event->getAssetId(), event->getMessage(), event->getCURLECode(),
                              event->getPercent(), event->getPercentByFile()});
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    ~AmexSession() {
        // The listener goes first, so nothing sent while the updater is released can reach a
        // session that is being destroyed.
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        _manager->release();
    }
    // `session->` reaches the updater, while `session.` reaches the recording helpers of this
    // class.
    AssetsManagerEx* operator->() const { return _manager; }
    AssetsManagerEx* get() const { return _manager; }

    // Looks through all events since the session began, not only new ones. A code that has been
    // seen once therefore stays true.
    bool ended(int code) const {
        return std::any_of(events.begin(), events.end(), [code](const AmexEvent& e) { return e.code == code; });
    }
    // Returns at once if the code has already been recorded, so it cannot be used to wait for a
    // second event of the same kind; compare count() for that. The result is false when the time
    // runs out.
    bool waitFor(int code, double seconds = 20) {
        return updaterPumpUntil([&] { return ended(code); }, seconds);
    }
    int count(int code) const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [code](const AmexEvent& e) { return e.code == code; }));
    }
    // Sorted because parallel downloads can finish in any order. Repeated ids are kept, so an
    // asset that was reported twice shows up in the comparison.
    std::vector<std::string> assetsWith(int code) const {
        std::vector<std::string> ids;
        for (const AmexEvent& e : events) {
            if (e.code == code) ids.push_back(e.assetId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::vector<AmexEvent> events;

private:
    AssetsManagerEx* _manager;
    EventListenerAssetsManagerEx* _listener;
};

// The hash function works on files, so the text is written to the scratch file first. Each call
// overwrites that file.
std::string amexMd5(const std::string& text, const std::string& scratch) {
    writeAll(scratch, text);
    return extension::fileMd5Hex(scratch);
}

class AssetsManagerExTest : public UpdateServerFixture {
protected:
    void SetUp() override {
        UpdateServerFixture::SetUp();
        // The running director enables its dispatcher; here nothing runs it.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // An update puts its own directories at the front of the search paths, which are global,
        // so they are saved here and put back in TearDown for the tests that follow.
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        _storage = work("storage/");
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        UpdateServerFixture::TearDown();
    }

    std::string md5(const std::string& text) { return amexMd5(text, work("md5-scratch")); }

    // Manifest text: "key" → (md5, path, compressed).
    struct Asset {
        std::string key;
        std::string md5;
        // Left empty, the path is omitted from the manifest and the key itself serves as the
        // file's path, as with "a.lua".
        std::string path;
        bool compressed = false;
    };
    // The JSON is put together by hand with no escaping, so versions, keys and paths must not
    // contain quotes or backslashes. An empty `versionRoute` leaves the version address out, and
    // the updater then goes straight for the full manifest.
    std::string manifestText(const std::string& version, const std::vector<Asset>& assets,
                             const std::string& manifestRoute = "/files/project.manifest",
                             const std::string& versionRoute = "/files/version.manifest") {
        std::string text = "{\"packageUrl\":\"" + url("/files/pkg") + "\",\"remoteManifestUrl\":\"" +
                           url(manifestRoute) + "\",";
        if (!versionRoute.empty()) text += "\"remoteVersionUrl\":\"" + url(versionRoute) + "\",";
        text += "\"version\":\"" + version + "\",\"assets\":{";
        for (size_t i = 0; i < assets.size(); ++i) {
            const Asset& a = assets[i];
            // The comma is written before each asset but the first, so an empty list still gives
            // valid JSON: "assets":{}.
            text += (i ? "," : "") + std::string("\"") + a.key + "\":{\"md5\":\"" + a.md5 + "\"";
            if (!a.path.empty()) text += ",\"path\":\"" + a.path + "\"";
            if (a.compressed) text += ",\"compressed\":true";
            text += "}";
        }
        return text + "},\"searchPaths\":[\"sp\"]}";
    }
    // The application's manifest at version 1 and a server at version 2.
    void publishTwoVersions() {
        serve("pkg/a.lua", "return 'a2'");
        serve("pkg/keep.txt", "keep");
        serve("pkg/new/b.txt", "bee");
        ASSERT_TRUE(makeTestZip(served("pkg/pack.zip"), {"--dir", "packed/", "packed/p.txt=from the zip"}));
        // The checksum is taken from the finished zip, so the zip has to be built before the
        // manifest text that names it.
        const std::string packMd5 = extension::fileMd5Hex(served("pkg/pack.zip"));
        writeAll(work("bundle/project.manifest"),
                 manifestText("1.0", {{"a.lua", md5("return 'a1'"), "", false},
                                      {"keep.txt", md5("keep"), "", false},
                                      {"gone.txt", md5("gone"), "", false}}));
        const std::string remote = manifestText("2.0", {{"a.lua", md5("return 'a2'"), "", false},
                                                        {"keep.txt", md5("keep"), "", false},
                                                        {"b", md5("bee"), "new/b.txt", false},
                                                        {"pack", packMd5, "pack.zip", true}});
        serve("project.manifest", remote);
        serve("version.manifest", "{\"version\":\"2.0\"}");
        // The dropped file is placed in storage so that its removal by the update can be observed.
        writeAll(_storage + "gone.txt", "gone");
    }

    std::vector<std::string> _savedPaths;
    std::string _storage;
};

TEST_F(AssetsManagerExTest, FullUpdateFetchesVerifiesExtractsAndTakesOver) {
    publishTwoVersions();
    {
        AmexSession session(work("bundle/project.manifest"), _storage);
        session->update();
        ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::UPDATE_DONE)) << session.events.size();
        EXPECT_EQ(session->getState(), AssetsManagerEx::State::CURRENT);
        EXPECT_EQ(session.count(EventAssetsManagerEx::NEW_VERSION), 2);
        // keep.txt is absent because its checksum is equal in both manifests, so it is never
        // downloaded.
        EXPECT_EQ(session.assetsWith(EventAssetsManagerEx::ASSET_DONE),
                  (std::vector<std::string>{"a.lua", "b", "pack"}));
        const auto start = std::find_if(session.events.begin(), session.events.end(), [](const AmexEvent& e) {
            return e.message == "Start to update 3 files from remote package.";
        });
        EXPECT_NE(start, session.events.end());
        // Percent by file climbs by thirds to 100.
        float last = 0;
        for (const AmexEvent& e : session.events) {
            // Progress events are also sent for single assets. Only those with neither an asset id
            // nor a message carry the overall figure, so the others are skipped.
            if (e.code == EventAssetsManagerEx::PROGRESS && e.assetId.empty() && e.message.empty()) last = e.percentByFile;
        }
        EXPECT_FLOAT_EQ(last, 100.0f);
        EXPECT_EQ(session.events.back().code, EventAssetsManagerEx::UPDATE_DONE);
        // The remote manifest has taken the place of the local one, so no remote one is left and
        // the local version reads 2.0.
        EXPECT_EQ(session->getRemoteManifest(), nullptr);
        EXPECT_EQ(session->getLocalManifest()->getVersion(), "2.0");
    }
    EXPECT_EQ(readAll(_storage + "a.lua"), "return 'a2'");
    EXPECT_EQ(readAll(_storage + "new/b.txt"), "bee");
    EXPECT_EQ(readAll(_storage + "packed/p.txt"), "from the zip");
    EXPECT_FALSE(fileExists(_storage + "pack.zip"));
    EXPECT_FALSE(fileExists(_storage + "keep.txt"));  // unchanged: the bundle's copy serves
    EXPECT_FALSE(fileExists(_storage + "gone.txt"));
    EXPECT_TRUE(fileExists(_storage + "project.manifest"));
    EXPECT_FALSE(fileExists(_storage + "project.manifest.temp"));
    const auto& paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 2u);
    // The manifest's search path "sp" is taken relative to storage and comes before storage
    // itself, so files found there win over those in storage, and both win over the bundle.
    EXPECT_EQ(paths[0], _storage + "sp/");
    EXPECT_EQ(paths[1], _storage);

    // The next run prefers the stored manifest and finds nothing new.
    AmexSession again(work("bundle/project.manifest"), _storage);
    // The bundle still holds version 1.0, so 2.0 here can only have come from the manifest the
    // update stored.
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "2.0");
    again->checkUpdate();
    ASSERT_TRUE(again.waitFor(EventAssetsManagerEx::NO_UPDATE_NEEDED));
    // The answer to the second check is counted without pumping, so it has to be given within the
    // call. waitFor would prove nothing here, as the first event already satisfies it.
    again->checkUpdate();
    EXPECT_EQ(again.count(EventAssetsManagerEx::NO_UPDATE_NEEDED), 2);
}

TEST_F(AssetsManagerExTest, ChecksumMismatchFailsTheAssetAndARetryFinishes) {
    publishTwoVersions();
    // This replaces the served file but not the checksum in the manifest, which is still that of
    // "bee", so the download succeeds and the verification fails.
    serve("pkg/new/b.txt", "tampered");
    AmexSession session(work("bundle/project.manifest"), _storage);
    session->update();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::UPDATE_INCOMPLETE));
    EXPECT_EQ(session->getState(), AssetsManagerEx::State::FAILED);
    EXPECT_EQ(session.assetsWith(EventAssetsManagerEx::ASSET_ERROR), (std::vector<std::string>{"b"}));
    // The rejected file must not remain under its final name, and the new manifest must not be
    // stored, or the next run would take the half-finished update for version 2.0.
    EXPECT_FALSE(fileExists(_storage + "new/b.txt"));
    EXPECT_FALSE(fileExists(_storage + "project.manifest"));
    EXPECT_EQ(session->getLocalManifest()->getVersion(), "1.0");

    serve("pkg/new/b.txt", "bee");
    // The same session goes on with the remote manifest it already has and fetches what failed. A
    // second UPDATE_DONE or check is not needed.
    session->downloadFailedAssets();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::UPDATE_DONE));
    EXPECT_EQ(readAll(_storage + "new/b.txt"), "bee");
    EXPECT_EQ(session->getLocalManifest()->getVersion(), "2.0");
}

TEST_F(AssetsManagerExTest, DownloadErrorEndsTheBatchAsIncomplete) {
    publishTwoVersions();
    // The manifest still lists a.lua, so the server answers that request with 404 while the other
    // two assets can be fetched.
    std::filesystem::remove(served("pkg/a.lua"));
    AmexSession session(work("bundle/project.manifest"), _storage);
    session->update();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::UPDATE_INCOMPLETE));
    const auto error = std::find_if(session.events.begin(), session.events.end(), [](const AmexEvent& e) {
        return e.code == EventAssetsManagerEx::ASSET_ERROR;
    });
    // Stops the test before the iterator is used, since dereferencing end() would be undefined.
    ASSERT_NE(error, session.events.end());
    EXPECT_EQ(error->assetId, "a.lua");
    EXPECT_EQ(error->errorCode, network::DownloadTask::ERROR_PLATFORM);
    EXPECT_NE(error->message.find("404"), std::string::npos);
    // The download states are saved for a later run.
    EXPECT_NE(readAll(_storage + "project.manifest.temp").find("\"downloadState\":2"), std::string::npos);
}

TEST_F(AssetsManagerExTest, HostileRemoteManifestIsAParseErrorAndFetchesNothing) {
    publishTwoVersions();
    // The asset's path climbs two levels above the storage directory. One such entry makes the
    // whole manifest fail to parse, so no asset is fetched.
    serve("project.manifest", manifestText("2.0", {{"evil", md5("x"), "../../outside.txt", false}}));
    AmexSession session(work("bundle/project.manifest"), _storage);
    // The server's counters are set to zero just before the update, so the request count below
    // covers this update alone.
    fetch("/reset");
    session->update();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::MANIFEST_PARSE_ERROR));
    EXPECT_EQ(session->getState(), AssetsManagerEx::State::IDLE);
    EXPECT_EQ(stat("requests"), 2);  // the version file and the manifest
    // The file the update would have dropped is still there, which shows that the manifest was
    // refused before storage was touched.
    EXPECT_TRUE(fileExists(_storage + "gone.txt"));
}

TEST_F(AssetsManagerExTest, ManifestFetchErrorCanBeRetriedWithUpdate) {
    publishTwoVersions();
    // The bundle's manifest is replaced by one without a version address, pointing to a file that
    // is not served yet. The check therefore goes straight to the manifest and gets a 404.
    writeAll(work("bundle/project.manifest"),
             manifestText("1.0", {}, "/files/later.manifest", ""));
    AmexSession session(work("bundle/project.manifest"), _storage);
    session->checkUpdate();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::MANIFEST_FETCH_ERROR));
    EXPECT_EQ(session.events.back().assetId, "@manifest");
    EXPECT_EQ(session.events.back().errorCode, network::DownloadTask::ERROR_PLATFORM);
    // The updater falls back to the state in which it still wants the manifest, so a later
    // update() asks for it again in the same session.
    EXPECT_EQ(session->getState(), AssetsManagerEx::State::MANIFEST_WANTED);
    // The published 2.0 manifest is now served under the late name, so the retry finds it and can
    // run to the end.
    serve("later.manifest", readAll(served("project.manifest")));
    session->update();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::UPDATE_DONE));
}

TEST_F(AssetsManagerExTest, NewVersionWithSameAssetsEndsWithoutAssetEvents) {
    publishTwoVersions();
    const std::string same = readAll(work("bundle/project.manifest"));
    std::string remote = same;
    // The quotes are part of the search, so the 5 characters replaced are the whole version value.
    // Nothing else in the manifest changes, and comparing the assets finds no difference.
    remote.replace(remote.find("\"1.0\""), 5, "\"1.1\"");
    serve("project.manifest", remote);
    serve("version.manifest", "{\"version\":\"1.1\"}");
    AmexSession session(work("bundle/project.manifest"), _storage);
    session->update();
    ASSERT_TRUE(session.waitFor(EventAssetsManagerEx::UPDATE_DONE));
    EXPECT_EQ(session.count(EventAssetsManagerEx::ASSET_DONE), 0);
    for (const AmexEvent& e : session.events) EXPECT_EQ(e.message.find("Start to update"), std::string::npos);
}

TEST_F(AssetsManagerExTest, StoredManifestIsChosenByDottedVersion) {
    struct Case {
        std::string app;
        std::string stored;
        std::string chosen;
        bool storageEmptied;
    };
    // Compared as text, "1.0.10" would sort before "1.0.2"; compared number by number, 10 is
    // greater than 2. The first two cases test this in both directions, and with equal versions
    // the stored side is kept.
    const Case cases[] = {
        {"1.0.10", "1.0.2", "1.0.10", true},
        {"1.0.2", "1.0.10", "1.0.10", false},
        {"1.0.2", "1.0.2", "1.0.2", false},
    };
    for (const Case& c : cases) {
        // Each case starts with empty storage, or the marker left by an earlier one would hide
        // whether this one was emptied.
        std::filesystem::remove_all(_storage);
        writeAll(work("bundle/project.manifest"), manifestText(c.app, {}));
        writeAll(_storage + "project.manifest", manifestText(c.stored, {{"marker", "", "", false}}));
        // The marker shows what happened to storage: it must vanish when the application's
        // manifest is newer and survive otherwise. In the case of equal versions it is the only
        // sign of which side was chosen.
        writeAll(_storage + "marker", "m");
        AmexSession session(work("bundle/project.manifest"), _storage);
        // No check or update is started, so the choice is made while the updater is being created.
        EXPECT_EQ(session->getLocalManifest()->getVersion(), c.chosen) << c.app << " " << c.stored;
        EXPECT_EQ(fileExists(_storage + "marker"), !c.storageEmptied) << c.app << " " << c.stored;
    }
}

TEST_F(AssetsManagerExTest, MissingLocalManifestIsReportedOnEveryCall) {
    AmexSession session(work("bundle/none.manifest"), _storage);
    session->checkUpdate();
    session->update();
    // Both calls report the missing manifest directly, so two events are counted without pumping.
    EXPECT_EQ(session.count(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING), 2);
}

TEST_F(AssetsManagerExTest, ListenersHearOnlyTheirOwnUpdater) {
    // The first updater has a readable manifest whose remote address answers 404, and the second
    // has none at all. Each therefore fails with a different event code, and any event that
    // crossed over would be visible.
    writeAll(work("bundle/project.manifest"), manifestText("1.0", {}, "/status/404", ""));
    AmexSession first(work("bundle/project.manifest"), work("s1"));
    AmexSession second(work("bundle/none.manifest"), work("s2"));
    EXPECT_NE(first->getEventName(), second->getEventName());
    int cloneHeard = 0;
    auto* listener = EventListenerAssetsManagerEx::create(first.get(), [&](EventAssetsManagerEx* event) {
        EXPECT_EQ(event->getAssetsManagerEx(), first.get());
        ++cloneHeard;
    });
    // Only the clone is registered, so what it hears proves that cloning carried over both the
    // callback and the tie to the first updater.
    EventListenerAssetsManagerEx* clone = listener->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->checkAvailable());
    // Priority 2 places the clone after the session's own listener at 1, and both should hear the
    // same events, which the comparison of the two counts confirms.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(clone, 2);
    second->checkUpdate();
    first->checkUpdate();
    ASSERT_TRUE(first.waitFor(EventAssetsManagerEx::MANIFEST_FETCH_ERROR));
    EXPECT_EQ(first.count(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING), 0);
    EXPECT_EQ(second.count(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING), 1);
    EXPECT_EQ(second.count(EventAssetsManagerEx::MANIFEST_FETCH_ERROR), 0);
    EXPECT_EQ(cloneHeard, static_cast<int>(first.events.size()));
    // The clone's callback refers to locals of this test, so it is removed before they go out of
    // scope.
    Director::getInstance()->getEventDispatcher()->removeEventListener(clone);
}

} // namespace
} // namespace testing
} // namespace tessera

namespace tessera {
namespace testing {

// A listener lets go of its updater at the first finished asset, inside the download's
// callback: the updater finishes that call, dies with the frame, and is heard no more.
TEST_F(AssetsManagerExTest, AListenerMayLetGoOfItsUpdaterInsideAnEvent) {
    publishTwoVersions();
    AssetsManagerEx* manager = AssetsManagerEx::create(work("bundle/project.manifest"), _storage);
    // AmexSession is not used here because its destructor would release the updater again after
    // the listener has already done so.
    manager->retain();
    std::vector<int> codes;
    bool released = false;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        // Recorded before the early return, so events that come after the release are still
        // counted.
        codes.push_back(event->getEventCode());
        // `released` lets only the first finished asset release the updater. Three assets can
        // finish in this update, and a second release would hit a reference the test no longer
        // owns.
        if (released || event->getEventCode() != EventAssetsManagerEx::ASSET_DONE) return;
        released = true;
        // This gives up the test's only reference, so `manager` must not be used anywhere after
        // the event.
        manager->release();
    });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the test's reference is the updater's last
    manager->update();
    ASSERT_TRUE(updaterPumpUntil([&] { return released; }));
    const size_t heard = codes.size();
    // The condition is never true, so this pumps for the full 0.3 seconds and gives late downloads
    // time to report. The count taken before it must not grow.
    updaterPumpUntil([] { return false; }, 0.3);
    // Downloads that end in the frame of the let-go are still told (the updater lives to the
    // frame's end); none after it.
    EXPECT_EQ(codes.size(), heard) << "an event from a freed updater";
    dispatcher->removeEventListener(listener);
}

} // namespace testing
} // namespace tessera
