/*
 * Tests two layers of saved settings against real files in temporary directories. The first half
 * covers HostUserDefaults: typed values, conversions, damaged files, failed writes, a process
 * killed while writing, and the language code taken from the environment. The second half covers
 * UserDefault, which moves values from a legacy XML file into that store as they are read. Both
 * classes are singletons, so the fixtures destroy and reopen them to make a test read what is on
 * disk instead of what is in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tinyxml2.h>

#include "tessera/platform/TSUserDefault.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostUserDefaults.h"

#include "support/TempDir.h"

using tessera::Data;
using tessera::HostUserDefaults;
using tessera::UserDefault;
using tessera::testing::fileExists;
using tessera::testing::readAll;

namespace {

std::string makeTempDir() {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place. Failure gives an empty string, which the fixtures assert against.
    char pattern[] = "/tmp/tessera-userdefault-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "";
}

void removeTree(const std::string& dir) {
    // An empty name means that the directory was never made, so there is nothing to remove.
    if (dir.empty()) return;
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

void writeFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the bytes exactly as given, which the tests rely on when they compare the
    // file with the text they wrote.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh store instance over `dir`, as a new process would see it.
HostUserDefaults* reopen(const std::string& dir) {
    HostUserDefaults::destroyInstance();
    auto* store = HostUserDefaults::getInstance();
    store->setDirectory(dir);
    return store;
}

class HostUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = makeTempDir();
        ASSERT_FALSE(_dir.empty());
        // Only _dir exists at this point. The prefs directory below it has to be made by the store
        // when it first writes.
        _store = reopen(_dir + "/prefs");
    }
    void TearDown() override {
        // The store goes before its directory, so that anything it still has to write cannot bring
        // the tree back after the removal.
        HostUserDefaults::destroyInstance();
        removeTree(_dir);
    }
    std::string _dir;
    HostUserDefaults* _store = nullptr;
};

} // namespace

TEST_F(HostUserDefaultsTest, ValuesSurviveAReopenOnlyAfterSynchronize) {
    const unsigned char blob[] = {0, 1, 2, 255, 0};
    _store->setBool("b", true);
    _store->setInteger("i", -42);
    _store->setFloat("f", 1.5f);
    _store->setDouble("d", 0.1);
    // The explicit length keeps the zero byte; built from the bare literal, the string would stop
    // after "a". Like the zeros in blob, this shows that values are stored by length.
    _store->setString("s", std::string("a\0b", 3));
    _store->setBytes("k", blob, sizeof blob);
    _store->setString("gone", "x");
    _store->remove("gone");
    ASSERT_TRUE(_store->synchronize());
    _store->setString("unsynced", "lost");

    // Pointing elsewhere writes pending changes first, so "unsynced" is kept too.
    _store = reopen(_dir + "/prefs");
    EXPECT_EQ(_store->getBool("b"), std::optional<bool>(true));
    EXPECT_EQ(_store->getInteger("i"), std::optional<int>(-42));
    EXPECT_EQ(_store->getFloat("f"), std::optional<float>(1.5f));
    // Compared exactly: 0.1 has no exact binary form, so a store that rounded it when writing
    // would fail here.
    EXPECT_EQ(_store->getDouble("d"), std::optional<double>(0.1));
    EXPECT_EQ(_store->getString("s"), std::optional<std::string>(std::string("a\0b", 3)));
    EXPECT_EQ(_store->getBytes("k"), std::optional<std::vector<unsigned char>>({0, 1, 2, 255, 0}));
    EXPECT_FALSE(_store->hasKey("gone"));
    EXPECT_EQ(_store->getString("unsynced"), std::optional<std::string>("lost"));
    EXPECT_EQ(_store->getKind("d"), HostUserDefaults::Kind::DOUBLE);
}

// Text is read by its leading part: "  007" is true because a 7 follows the blanks and zeros, and
// "12.75xyz" gives 12 or 12.75 with the rest ignored. A number too large for an int is clamped, so
// 1e12 reads as 2147483647. A bool is not taken from the int value: 0.5 is true although it reads
// as 0. A missing key or an impossible conversion gives an empty optional, not a zero.
TEST_F(HostUserDefaultsTest, ConversionsBetweenKinds) {
    _store->setString("yes", "YES");
    _store->setString("zeros", "  007");
    _store->setString("no", "no");
    _store->setString("num", "12.75xyz");
    _store->setDouble("big", 1e12);
    _store->setInteger("seven", 7);
    _store->setFloat("half", 0.5f);
    const unsigned char one = 1;
    _store->setBytes("blob", &one, 1);

    EXPECT_EQ(_store->getBool("yes"), true);
    EXPECT_EQ(_store->getBool("zeros"), true);
    EXPECT_EQ(_store->getBool("no"), false);
    EXPECT_EQ(_store->getInteger("num"), 12);
    EXPECT_EQ(_store->getDouble("num"), 12.75);
    EXPECT_EQ(_store->getInteger("big"), INT32_MAX);
    EXPECT_EQ(_store->getDouble("seven"), 7.0);
    EXPECT_EQ(_store->getString("seven"), std::string("7"));
    EXPECT_EQ(_store->getString("half"), std::string("0.5"));
    EXPECT_EQ(_store->getBool("half"), true);
    EXPECT_EQ(_store->getInteger("half"), 0);
    // Bytes convert to nothing, and nothing else reads as bytes.
    EXPECT_FALSE(_store->getInteger("blob").has_value());
    EXPECT_FALSE(_store->getString("blob").has_value());
    EXPECT_FALSE(_store->getBytes("seven").has_value());
    EXPECT_FALSE(_store->getBool("missing").has_value());
}

TEST_F(HostUserDefaultsTest, DamagedFileIsSetAsideAndNotOverwritten) {
    _store->setInteger("score", 5);
    ASSERT_TRUE(_store->synchronize());
    const std::string path = _store->getFilePath();
    std::string bytes = readAll(path);
    // Makes sure that the positions counted back from the end, 3 and 6 bytes, lie within the file.
    ASSERT_GT(bytes.size(), 20u);

    const std::string cases[] = {
        bytes.substr(0, bytes.size() - 3),                            // cut short
        std::string(bytes).replace(bytes.size() - 6, 1, "\x7f"),      // flipped byte
        "not a store at all",
        std::string(),                                               // empty file
    };
    for (const std::string& damaged : cases) {
        // The store must have no pending changes here, or closing it in reopen could write over
        // the damaged bytes. Each round therefore synchronizes before the next one starts.
        writeFile(path, damaged);
        _store = reopen(_dir + "/prefs");
        EXPECT_FALSE(_store->hasKey("score"));
        // The name is the same in every round, so a newly damaged file must replace the one set
        // aside before it.
        EXPECT_EQ(readAll(path + ".damaged"), damaged);
        EXPECT_FALSE(fileExists(path));
        // The store still works and writes a fresh file.
        _store->setInteger("after", 1);
        ASSERT_TRUE(_store->synchronize());
        _store = reopen(_dir + "/prefs");
        EXPECT_EQ(_store->getInteger("after"), 1);
    }
}

TEST_F(HostUserDefaultsTest, UnwritableDirectoryFailsAndKeepsChangesPending) {
    // A regular file where the directory should be: no permission tricks needed as root.
    const std::string blocker = _dir + "/blocker";
    writeFile(blocker, "x");
    _store = reopen(blocker + "/prefs");
    _store->setInteger("n", 3);
    EXPECT_FALSE(_store->synchronize());
    EXPECT_EQ(_store->getInteger("n"), 3);
    ::unlink(blocker.c_str());
    // With the blocker gone, neither directory level exists, so this call has to create both and
    // then write the change kept from the failed attempt.
    EXPECT_TRUE(_store->synchronize());
    _store = reopen(blocker + "/prefs");
    EXPECT_EQ(_store->getInteger("n"), 3);
}

// A process killed at any moment of a write leaves either the previous or the next
// complete state, never a mix or a damaged file.
TEST_F(HostUserDefaultsTest, KillDuringWritesLosesNothingSynchronized) {
    // The child sends a round number through this pipe only after synchronize has returned true.
    // Each number the parent reads therefore stands for a state that must survive the kill.
    int acks[2];
    ASSERT_EQ(0, ::pipe(acks));
    const std::string dir = _dir + "/prefs";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        HostUserDefaults::destroyInstance();
        auto* store = HostUserDefaults::getInstance();
        store->setDirectory(dir);
        for (int round = 1;; ++round) {
            // Large enough that a write takes a while, tagged with the round.
            store->setString("blob", std::string(1 << 20, static_cast<char>('a' + round % 26)));
            store->setInteger("round", round);
            // _exit skips the exit handlers and the test framework's own shutdown, which the child
            // inherited from the parent and must not run.
            if (!store->synchronize()) ::_exit(2);
            if (::write(acks[1], &round, sizeof round) != sizeof round) ::_exit(3);
        }
    }
    ::close(acks[1]);
    int round = 0;
    // The parent has closed its own write end, so if the child exits early, read returns 0 and the
    // assert fails instead of waiting forever.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sizeof round, static_cast<size_t>(::read(acks[0], &round, sizeof round)));
    ::kill(child, SIGKILL);
    // The child must be reaped before the store is reopened, so that no write of its own is still
    // under way.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acks[0]);

    _store = reopen(dir);
    auto stored = _store->getInteger("round");
    ASSERT_TRUE(stored.has_value());
    // The child may have finished more rounds between the last number read and the kill, so the
    // stored round can be higher but never lower.
    EXPECT_GE(*stored, round);
    auto blob = _store->getString("blob");
    ASSERT_TRUE(blob.has_value());
    // Uses the stored round, not the one read from the pipe: both values must come from the same
    // write.
    EXPECT_EQ(*blob, std::string(1 << 20, static_cast<char>('a' + *stored % 26)));
    EXPECT_FALSE(fileExists(_store->getFilePath() + ".damaged"));
}

// LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty variable counts as unset. The
// code is the part before "_" or ".", in lower case, so "PT_br" gives "pt". "C", "POSIX" and no
// setting at all give "en".
TEST(HostUserDefaultsLanguage, CodeFromEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", "zh"},
        {nullptr, nullptr, "de", "de"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, "fr_FR", "de_DE", "fr"},
        {"ja_JP.UTF-8", "fr_FR", "de_DE", "ja"},
        {"", nullptr, "PT_br", "pt"},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Copies, because the pointer from getenv may no longer be valid after setenv changes the
    // variable.
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) ::setenv(names[i], values[i], 1);
            else ::unsetenv(names[i]);
        }
        EXPECT_EQ(HostUserDefaults::getLanguageCode(), c.expected) << (c.lang ? c.lang : "(unset)");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) ::setenv(names[i], saved[i].c_str(), 1);
        else ::unsetenv(names[i]);
    }
}

namespace {

// The legacy file's directory is fixed once per process, so every test of this
// binary shares one Caches directory.
const std::string& cachesDir() {
    static const std::string dir = [] {
        // Static so that the exit handler, which captures nothing, can use it. It is constructed
        // before the handler is registered, so it is destroyed only after the handler has run.
        static std::string d = makeTempDir();
        tessera::host::setCachesDirectory(d);
        std::atexit([] { removeTree(d); });
        return d;
    }();
    return dir;
}

// Element names of the legacy file's root, in order; empty when the file is gone.
std::vector<std::string> legacyKeys() {
    // Loads the file anew on each call, so the result shows what UserDefault has written to disk,
    // not what it holds in memory. A file that cannot be parsed gives an empty list as well.
    std::vector<std::string> names;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(UserDefault::getXMLFilePath().c_str()) != tinyxml2::XML_SUCCESS) return names;
    for (auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        names.push_back(e->Name());
    return names;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first use of UserDefault, since this call sets the Caches directory
        // that the legacy path is built from.
        ASSERT_FALSE(cachesDir().empty());
        _storeDir = makeTempDir();
        HostUserDefaults::destroyInstance();
        HostUserDefaults::getInstance()->setDirectory(_storeDir);
        _ud = UserDefault::getInstance();
        ASSERT_EQ(UserDefault::getXMLFilePath(), cachesDir() + "/UserDefault.xml");
        // Installed after the instance was made, so the tests depend on UserDefault looking at the
        // file when a key is used and not just at creation.
        installLegacy(readAll(TESSERA_TEST_FIXTURES "/userdefault/UserDefault.xml"));
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        HostUserDefaults::destroyInstance();
        // The Caches directory is shared by the whole binary, so a legacy file left here would
        // leak into the next test.
        std::remove(UserDefault::getXMLFilePath().c_str());
        removeTree(_storeDir);
    }
    void installLegacy(const std::string& text) { writeFile(UserDefault::getXMLFilePath(), text); }
    // The store as a restarted process would read it from disk.
    HostUserDefaults* storeOnDisk() { return reopen(_storeDir); }

    std::string _storeDir;
    UserDefault* _ud = nullptr;
};

} // namespace

TEST_F(UserDefaultTest, LegacyValueMovesToTheStoreOnFirstRead) {
    EXPECT_EQ(_ud->getIntegerForKey("score", 0), 12);
    EXPECT_FALSE(contains(legacyKeys(), "score"));
    EXPECT_TRUE(contains(legacyKeys(), "name"));  // the others wait for their own read
    // Flushed: a restarted process finds it without the legacy file.
    EXPECT_EQ(storeOnDisk()->getInteger("score"), 12);
    // The legacy element is gone by now, so this second read is answered by the store.
    EXPECT_EQ(_ud->getIntegerForKey("score", 0), 12);
}

TEST_F(UserDefaultTest, LegacyTextConversions) {
    // Legacy text follows a stricter rule than the store, where "YES" also reads as true.
    EXPECT_FALSE(_ud->getBoolForKey("flag", true));  // only "true" is true
    EXPECT_TRUE(_ud->getBoolForKey("on", false));
    EXPECT_EQ(_ud->getStringForKey("name", "x"), "player one");
    EXPECT_FLOAT_EQ(_ud->getFloatForKey("ratio", 0.0f), 0.25f);
    Data blob = _ud->getDataForKey("blob", Data());
    ASSERT_EQ(blob.getSize(), 4);
    EXPECT_EQ(0, std::memcmp(blob.getBytes(), "\x00\x01\x02\xff", 4));
    // Migrated values keep their kind in the store.
    EXPECT_EQ(HostUserDefaults::getInstance()->getKind("flag"), HostUserDefaults::Kind::BOOL);
    EXPECT_EQ(HostUserDefaults::getInstance()->getKind("ratio"), HostUserDefaults::Kind::FLOAT);
    EXPECT_EQ(HostUserDefaults::getInstance()->getKind("blob"), HostUserDefaults::Kind::BYTES);
}

TEST_F(UserDefaultTest, ElementWithoutTextIsDroppedAndDefaultReturned) {
    // The element is removed without anything being stored, so the default is not saved under the
    // key either.
    EXPECT_EQ(_ud->getStringForKey("empty", "fallback"), "fallback");
    EXPECT_FALSE(contains(legacyKeys(), "empty"));
    EXPECT_FALSE(HostUserDefaults::getInstance()->hasKey("empty"));
}

TEST_F(UserDefaultTest, DataThatDecodesToNothingStaysInTheFile) {
    // Two nines, so that the caller's default can be told apart from an empty result.
    const unsigned char fallbackBytes[] = {9, 9};
    Data fallback;
    fallback.copy(fallbackBytes, 2);
    Data got = _ud->getDataForKey("nobase64", fallback);
    ASSERT_EQ(got.getSize(), 2);
    EXPECT_EQ(got.getBytes()[0], 9);
    // Kept because the text may still be wanted as another type: read as a string, the same
    // element does move to the store, as FileIsDeletedOnceEmpty shows.
    EXPECT_TRUE(contains(legacyKeys(), "nobase64"));
}

TEST_F(UserDefaultTest, SettingAKeyDropsItsLegacyValue) {
    _ud->setStringForKey("name", "newer");
    // If the old element stayed, a later read could move it over the newer value.
    EXPECT_FALSE(contains(legacyKeys(), "name"));
    EXPECT_EQ(_ud->getStringForKey("name", ""), "newer");
    _ud->setIntegerForKey("score", 99);
    EXPECT_EQ(_ud->getIntegerForKey("score"), 99);
}

// The legacy file must not bring a deleted value back.
TEST_F(UserDefaultTest, DeleteDropsTheKeyFromTheLegacyFileToo) {
    _ud->deleteValueForKey("score");
    EXPECT_FALSE(contains(legacyKeys(), "score"));
    EXPECT_EQ(_ud->getIntegerForKey("score", -1), -1);

    _ud->setDoubleForKey("speed", 2.5);
    // Puts "speed" on disk first, so the last check shows that the delete removes a saved value
    // and not just a pending one.
    _ud->flush();
    _ud->deleteValueForKey("speed");
    EXPECT_FALSE(storeOnDisk()->hasKey("speed"));
}

TEST_F(UserDefaultTest, FileIsDeletedOnceEmpty) {
    // Names every element of the fixture. Each read moves its value to the store or, for "empty",
    // just drops it, and one key left out would keep the file from becoming empty.
    for (const char* key : {"score", "flag", "on", "name", "ratio", "blob", "empty", "nobase64"})
        _ud->getStringForKey(key);
    EXPECT_TRUE(UserDefault::isXMLFileExist());  // emptied, removed by the next lookup
    EXPECT_TRUE(legacyKeys().empty());
    // No element matches, so the caller gets the default, and this lookup is also the one that
    // deletes the emptied file.
    EXPECT_EQ(_ud->getStringForKey("missing", "default text"), "default text");
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_EQ(_ud->getStringForKey("name"), "player one");
}

TEST_F(UserDefaultTest, UnreadableLegacyFileFallsThroughToTheStore) {
    // Two ways to have no usable root element: text that is not XML, and a file with only a line
    // break.
    for (const std::string& text : {std::string("not xml at all"), std::string("\n")}) {
        installLegacy(text);
        _ud->setIntegerForKey("score", 7);
        EXPECT_EQ(_ud->getIntegerForKey("score", 0), 7);
        EXPECT_TRUE(UserDefault::isXMLFileExist());  // left alone, nothing lost
        EXPECT_EQ(readAll(UserDefault::getXMLFilePath()), text);
    }
}

TEST_F(UserDefaultTest, StoreValuesWithoutLegacyFile) {
    // Without the legacy file, what is read back below can only have come from the store.
    std::remove(UserDefault::getXMLFilePath().c_str());
    _ud->setBoolForKey("b", true);
    _ud->setFloatForKey("f", 0.5f);
    const unsigned char bytes[] = {1, 0, 2};
    Data d;
    d.copy(bytes, 3);
    _ud->setDataForKey("d", d);
    _ud->flush();
    // Both singletons are replaced, UserDefault first, so the values below are read from disk as
    // after a restart.
    UserDefault::destroyInstance();
    storeOnDisk();
    _ud = UserDefault::getInstance();
    EXPECT_TRUE(_ud->getBoolForKey("b"));
    EXPECT_EQ(_ud->getFloatForKey("f"), 0.5f);
    Data back = _ud->getDataForKey("d");
    ASSERT_EQ(back.getSize(), 3);
    EXPECT_EQ(0, std::memcmp(back.getBytes(), bytes, 3));
    // A null key is treated as one that is not there, so the caller's default comes back.
    EXPECT_EQ(_ud->getIntegerForKey(nullptr, 4), 4);
    _ud->setIntegerForKey(nullptr, 1);  // ignored, no crash
}
