/*
 * Loads small JSON manifests from a temporary directory and checks how they are parsed, rejected,
 * compared, turned into search paths and written back. The fixture's helpers write the text to
 * disk and load it from there, so directory-dependent results such as the manifest root are tested
 * too. Search paths belong to a process-wide FileUtils, so the fixture saves them before each test
 * and restores them after. The last test needs no files and fixes the ordering of dotted version
 * strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/updater/TSManifest.h"
#include "tessera/updater/TSUpdatePaths.h"

namespace tessera {
namespace testing {
namespace {

using extension::Manifest;

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override { _savedPaths = FileUtils::getInstance()->getSearchPaths(); }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(_savedPaths); }

    // A manifest file with this text; its path.
    std::string file(const std::string& name, const std::string& text) {
        // The name may hold a directory, as in m/project.manifest. No test creates it first, so
        // this relies on writeAll making missing parents.
        writeAll(_dir.path() + "/" + name, text);
        return _dir.path() + "/" + name;
    }
    // The returned pointer is borrowed: _keep owns the manifest until the fixture is destroyed. A
    // failed load still returns the object, so tests look at isLoaded() to tell.
    Manifest* load(const std::string& text, const std::string& name = "m/project.manifest") {
        auto* manifest = new Manifest();
        // Handed over before loading, so an ASSERT that leaves the test early still releases it.
        _keep.emplace_back(manifest);
        manifest->loadFile(file(name, text));
        return manifest;
    }

    TempDir _dir{"ts-manifest"};
    std::vector<std::string> _savedPaths;
    struct Releaser {
        void operator()(Manifest* m) const { m->release(); }
    };
    // Declared after _dir, so the manifests are released before the directory object is destroyed.
    std::vector<std::unique_ptr<Manifest, Releaser>> _keep;
};

TEST_F(ManifestTest, ReadsBothPartsWithTheirDefaults) {
    // Well-formed fields are mixed with values of the wrong type (g2 is a number, asset c is 5,
    // one search path is 3) and an unknown key. None of them may make the load fail.
    Manifest* m = load(R"({"packageUrl":"http://h/p","remoteManifestUrl":"http://h/project.manifest",
        "remoteVersionUrl":"http://h/version.manifest","version":"1.2","engineVersion":"e3",
        "groupVersions":{"g1":"1","g2":7},
        "assets":{"a.lua":{"md5":"x","compressed":1},"dir/b.png":{"path":"img/b.png","compressed":true,
                  "downloadState":2},"c":5},
        "searchPaths":["s1",3,"s2/"],"extra":{"kept":true}})");
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(m->isVersionLoaded());
    EXPECT_EQ(m->getPackageUrl(), "http://h/p/");
    EXPECT_EQ(m->getManifestFileUrl(), "http://h/project.manifest");
    EXPECT_EQ(m->getVersionFileUrl(), "http://h/version.manifest");
    EXPECT_EQ(m->getVersion(), "1.2");
    EXPECT_EQ(m->getEngineVersion(), "e3");
    EXPECT_EQ(m->getGroups(), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(m->getManifestRoot(), _dir.path() + "/m/");
    const auto& assets = m->getAssetTable();
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets.at("a.lua").path, "a.lua");
    EXPECT_FALSE(assets.at("a.lua").compressed);  // a number is not a boolean
    EXPECT_EQ(assets.at("dir/b.png").path, "img/b.png");
    EXPECT_TRUE(assets.at("dir/b.png").compressed);
    // The number 2 in the document is the stored form of DONE.
    EXPECT_EQ(assets.at("dir/b.png").downloadState, Manifest::DONE);
    // An asset whose value is not an object still gets an entry: its path falls back to the key
    // and its md5 stays empty.
    EXPECT_EQ(assets.at("c").path, "c");
    EXPECT_EQ(assets.at("c").md5, "");
}

TEST_F(ManifestTest, EdgeCases) {
    struct Case {
        const char* name;
        std::string left;
        std::string right;
        bool same;
    };
    // Two rows are easy to misread. Groups a,b against b,a differ although their values match,
    // because order counts. A group version given as the number 5 reads as "0", so it equals the
    // string "0".
    const Case versions[] = {
        {"version only vs no groups", R"({"version":"1"})", R"({"version":"1","assets":{}})", true},
        {"different version", R"({"version":"1"})", R"({"version":"2"})", false},
        {"group order matters", R"({"version":"1","groupVersions":{"a":"1","b":"2"}})",
         R"({"version":"1","groupVersions":{"b":"2","a":"1"}})", false},
        {"number group reads 0", R"({"version":"1","groupVersions":{"a":5}})",
         R"({"version":"1","groupVersions":{"a":"0"}})", true},
        {"engine version ignored", R"({"version":"1","engineVersion":"a"})", R"({"version":"1","engineVersion":"b"})",
         true},
    };
    for (const Case& c : versions) {
        Manifest* left = load(c.left, "l.manifest");
        auto* right = new Manifest();
        _keep.emplace_back(right);
        // The right side reads only the version part, so the comparison must work between a fully
        // loaded manifest and one that has no assets loaded.
        right->loadVersionFile(file("r.manifest", c.right));
        EXPECT_EQ(left->sameVersionAs(right), c.same) << c.name;
    }
    // Package URL: a slash is appended only when missing.
    EXPECT_EQ(load(R"({"packageUrl":"http://h/x/"})")->getPackageUrl(), "http://h/x/");
    // Missing, empty, malformed or non-object documents leave both flags down.
    for (const std::string text : {"", "{", "[1,2]", "\"text\""}) {
        // [1,2] and "text" are valid JSON, so a successful parse is not enough: the root must also
        // be an object.
        Manifest* m = load(text, "bad.manifest");
        EXPECT_FALSE(m->isLoaded()) << text;
        EXPECT_FALSE(m->isVersionLoaded()) << text;
    }
    auto* missing = new Manifest(_dir.path() + "/none.manifest");
    _keep.emplace_back(missing);
    EXPECT_FALSE(missing->isLoaded());
    // A reload that fails forgets what was read before.
    Manifest* reused = load(R"({"version":"9","assets":{"a":{}}})");
    // Without clearing first, version 9 and asset a would survive the failed parse and pass for
    // the content of the new file.
    reused->loadFile(file("bad2.manifest", "{"));
    EXPECT_EQ(reused->getVersion(), "");
    EXPECT_TRUE(reused->getAssetTable().empty());
}

TEST_F(ManifestTest, PathsThatLeaveTheRootDoNotLoad) {
    // Covers climbing, absolute, backslash, drive and embedded NUL paths. The key ../k has no path
    // of its own, so the key is used as one and must pass the same check. x/../../y goes down one
    // level and up two, ending above the root.
    const char* const bad[] = {
        R"({"assets":{"a":{"path":"../x"}}})",       R"({"assets":{"a":{"path":"/etc/x"}}})",
        R"({"assets":{"a":{"path":"a\\..\\x"}}})",   R"({"assets":{"a":{"path":"C:x"}}})",
        R"({"assets":{"a":{"path":"a/\u0000b"}}})",  R"({"assets":{"../k":{}}})",
        R"({"assets":{"a":{"path":"x/../../y"}}})",  R"({"searchPaths":["../up"]})",
        R"({"searchPaths":["/abs"]})",               R"({"assets":{"":{}}})",
    };
    for (const char* text : bad) {
        Manifest* m = load(text);
        EXPECT_FALSE(m->isLoaded()) << text;
        // One bad path rejects the whole document; entries already read must not stay behind.
        EXPECT_TRUE(m->getAssetTable().empty()) << text;
    }
    // Only a segment that is exactly two dots climbs, so ..y and z... are ordinary names. An empty
    // search path is accepted too.
    for (const char* text : {R"({"assets":{"a":{"path":"x/..y/z..."}}})", R"({"searchPaths":["", "a/b"]})"}) {
        EXPECT_TRUE(load(text)->isLoaded()) << text;
    }
}

TEST_F(ManifestTest, DiffAssets) {
    Manifest* older = load(R"({"assets":{"same":{"md5":"1"},"moved":{"md5":"2","path":"p1"},
        "changed":{"md5":"3"},"gone":{"md5":"4"}}})", "old.manifest");
    Manifest* newer = load(R"({"assets":{"same":{"md5":"1"},"moved":{"md5":"2","path":"p2"},
        "changed":{"md5":"33"},"new":{"md5":"5","path":"n"}}})", "new.manifest");
    // The md5 alone decides a change: moved keeps md5 2 while its path goes from p1 to p2, and
    // gives no entry. That leaves changed, gone and new.
    const auto diff = older->diffAssets(newer);
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_EQ(diff.at("changed").type, Manifest::CHANGED);
    // A changed entry carries the newer asset, here md5 33 and not 3; a removed one can only carry
    // the older.
    EXPECT_EQ(diff.at("changed").asset.md5, "33");
    EXPECT_EQ(diff.at("gone").type, Manifest::REMOVED);
    EXPECT_EQ(diff.at("gone").asset.md5, "4");
    EXPECT_EQ(diff.at("new").type, Manifest::ADDED);
    EXPECT_EQ(diff.at("new").asset.path, "n");
    EXPECT_TRUE(older->diffAssets(older).empty());
}

TEST_F(ManifestTest, SearchPathOrders) {
    Manifest* m = load(R"({"searchPaths":["a","b/"]})", "r/project.manifest");
    const std::string r = _dir.path() + "/r/";
    // The list starts with the root and then runs backwards through the document, with a slash
    // added to a.
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{r, r + "b/", r + "a/"}));
    FileUtils::getInstance()->setSearchPaths({"/x/"});
    // The applied order is the reverse of that list, as if each path were put in front in turn: a/
    // is searched first, then b/, the root, and last the /x/ that was there before.
    m->applySearchPaths();
    const auto& paths = FileUtils::getInstance()->getSearchPaths();
    // At least four, since FileUtils may hold further paths of its own; the check also keeps
    // begin() + 4 within the vector.
    ASSERT_GE(paths.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 4),
              (std::vector<std::string>{r + "a/", r + "b/", r, "/x/"}));
}

TEST_F(ManifestTest, DownloadStatesAreWrittenBackInTheDocument) {
    Manifest* m = load(R"({"packageUrl":"http://h/","z":1,"assets":{"a":{"md5":"1"},"b":{"downloadState":1,"md5":"2"},
        "c":{"path":"sub/c"}}})", "w/project.manifest");
    // Asset a has no state, so one is appended after its md5. Asset b has state 1, which is
    // overwritten where it stands. The unknown name must add nothing.
    m->setAssetState("a", Manifest::DONE);
    m->setAssetState("b", Manifest::DONE);
    m->setAssetState("nope", Manifest::DONE);
    const std::string out = _dir.path() + "/w/out.manifest";
    ASSERT_TRUE(m->writeToFile(out));
    // Compared byte for byte, so key order, the unknown key z and the final newline all have to
    // survive the round trip.
    EXPECT_EQ(readAll(out),
              R"({"packageUrl":"http://h/","z":1,"assets":{"a":{"md5":"1","downloadState":2},)"
              R"("b":{"downloadState":2,"md5":"2"},"c":{"path":"sub/c"}}})"
              "\n");
    std::unordered_map<std::string, extension::DownloadEntry> entries;
    m->unfinishedDownloads(entries);
    // Only c is left, because a and b are DONE and an asset without a recorded state counts as
    // unfinished.
    ASSERT_EQ(entries.size(), 1u);
    // Both ends are built from the asset's path, not its key: package URL plus sub/c, and manifest
    // root plus sub/c.
    EXPECT_EQ(entries.at("c").sourceUrl, "http://h/sub/c");
    EXPECT_EQ(entries.at("c").targetPath, _dir.path() + "/w/sub/c");
    // Writing does not create missing directories; it reports failure.
    EXPECT_FALSE(m->writeToFile(_dir.path() + "/no/such/dir/x"));
}

TEST(UpdateVersionTest, DottedVersionsCompareNumbersAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Numeric parts compare by value, so 2 is below 10 and 01 equals 1. Parts with letters compare
    // as text, which puts 10a before 9a. When one version runs out of parts first it is the
    // smaller, as with 1.0 and 1.0.0.
    const Case cases[] = {
        {"1.0.2", "1.0.10", -1}, {"1.0.10", "1.0.2", 1}, {"1.0", "1.0", 0},    {"1.0", "1.0.0", -1},
        {"2", "10", -1},         {"1.01", "1.1", 0},     {"1.a", "1.b", -1},   {"1.10a", "1.9a", -1},
        {"", "0", -1},           {"1.0.0", "1.0", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extension::compareUpdateVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

} // namespace
} // namespace testing
} // namespace tessera
