/*
 * Checks file lookup, reading, zip extraction, writing and directory handling on real files, with
 * a fixture bundle to read from and a temporary directory to write to. A name passes through the
 * rename dictionary, then the search paths and resolution directories, and the resulting full path
 * is cached in the FileUtils singleton. Each test therefore starts with a new singleton, made
 * after the host directories are pointed at the test's own places. Host directories and the popup
 * flag outlive the singleton, so whoever changes them has to put them back. The last tests cover
 * the host's default directories and temporarily change environment variables or the current
 * directory.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostPaths.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "FileFixtures.h"

namespace fs = std::filesystem;
using tessera::Data;
using tessera::FileUtils;
using tessera::Value;
using tessera::ValueMap;
using tessera::testing::readAll;
using tessera::testing::writeAll;

namespace {

using tessera::testing::kFileFixtures;
const std::string kBundle = kFileFixtures + "bundle";

// A fresh singleton over the fixture bundle, with a scratch directory for writes.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path scratch would become "/" and the tests would write at the file system
        // root.
        ASSERT_FALSE(tmp.path().empty());
        scratch = tmp.path() + "/";
        tessera::host::setBundleDirectory(kBundle);
        tessera::host::setDocumentsDirectory(scratch + "Documents");
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }

    void TearDown() override
    {
        FileUtils::destroyInstance();
        tessera::host::setBundleDirectory("");
        tessera::host::setDocumentsDirectory("");
    }

    tessera::testing::TempDir tmp{"tessera-files"};
    // Points at the current singleton; a test that destroys the instance must assign the new one
    // here before using it again.
    FileUtils* fu = nullptr;
    // Ends in "/", so names are appended directly and it can be passed where a directory needs the
    // trailing slash.
    std::string scratch;
};

} // namespace

TEST_F(FileUtilsTest, SingletonIsKeptUntilDestroyed)
{
    EXPECT_EQ(FileUtils::getInstance(), fu);
    fu->addSearchPath("/extra/");
    FileUtils::destroyInstance();
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    // The added "/extra/" went with the old instance; a new one has only the default root.
    EXPECT_EQ(fresh->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(fresh->getSearchResolutionsOrder(), std::vector<std::string>{""});
    fu = fresh;
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNamesAreNotSearched)
{
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    // An absolute name comes back unchanged even when no such file exists, so a non-empty result
    // does not prove existence.
    EXPECT_EQ(fu->fullPathForFilename("/var/x-does-not-exist"), "/var/x-does-not-exist");
}

TEST_F(FileUtilsTest, RelativeNamesAreFoundInTheBundle)
{
    EXPECT_EQ(fu->fullPathForFilename("hello.txt"), kBundle + "/hello.txt");
    EXPECT_EQ(fu->fullPathForFilename("ui/button.txt"), kBundle + "/ui/button.txt");
    // A relative name that is found nowhere gives an empty string.
    EXPECT_EQ(fu->fullPathForFilename("ui/missing.txt"), "");
    EXPECT_TRUE(fu->isFileExist("ui/button.txt"));
    EXPECT_FALSE(fu->isFileExist("ui/missing.txt"));
    EXPECT_TRUE(fu->isFileExist(kBundle + "/ui"));  // a directory by absolute path counts
    EXPECT_FALSE(fu->isFileExist(""));
}

TEST_F(FileUtilsTest, SearchPathsAreTheOuterLoopAndResolutionsTheInner)
{
    // Relative search paths and directories resolve inside the bundle.
    fu->setSearchPaths({"sd", ""});
    // A resolution directory goes between the name's own directory and its file part:
    // "ui/button.txt" with "hd" is tried as "ui/hd/button.txt".
    fu->setSearchResolutionsOrder({"hd", ""});
    // sd/ui/hd/button.txt wins over ui/button.txt: the first search path is tried
    // with every resolution before the next search path.
    EXPECT_EQ(fu->fullPathForFilename("ui/button.txt"), kBundle + "/sd/ui/hd/button.txt");
    // hello.txt is not under sd/: the root is tried next, hd/ first.
    EXPECT_EQ(fu->fullPathForFilename("hello.txt"), kBundle + "/hd/hello.txt");

    // Setting the order also drops cached paths, otherwise the hd/ result above would come back.
    // The file is not directly in sd/ui/, so the search moves on to the root.
    fu->setSearchResolutionsOrder({});
    EXPECT_EQ(fu->fullPathForFilename("ui/button.txt"), kBundle + "/ui/button.txt");
}

TEST_F(FileUtilsTest, AbsoluteSearchPathsAreTestedOnTheFileSystem)
{
    writeAll(scratch + "over/ui/button.txt", "override");
    // The second argument puts the path in front of the default root, so the override is found
    // before the bundle's file.
    fu->addSearchPath(scratch + "over", true);
    EXPECT_EQ(fu->getSearchPaths().front(), scratch + "over/");
    EXPECT_EQ(fu->fullPathForFilename("ui/button.txt"), scratch + "over/ui/button.txt");
    EXPECT_EQ(fu->getStringFromFile("ui/button.txt"), "override");
    // A file absent from the override directory still falls through to the bundle.
    EXPECT_EQ(fu->fullPathForFilename("hello.txt"), kBundle + "/hello.txt");
}

TEST_F(FileUtilsTest, SetSearchPathsNormalisesAndKeepsTheDefaultRootLast)
{
    // Relative entries get the root as prefix and absolute ones are kept. With root "/r/", {"a",
    // "/abs"} becomes "/r/a/" and "/abs/", and "/r/" is appended because no entry equals it.
    struct Case {
        std::string root;
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"a", "b/"}, {"a/", "b/", ""}},
        {"", {}, {""}},
        {"", {"", "a"}, {"", "a/"}},                     // the root given: not appended again
        {"/r/", {"a", "/abs"}, {"/r/a/", "/abs/", "/r/"}},
        {"/r/", {"a", "/r"}, {"/r/a/", "/r/"}},          // matched after the "/" is added
    };
    for (const Case& c : cases) {
        // The root is set first because setSearchPaths uses it both as prefix and as the entry to
        // append.
        fu->setDefaultResourceRootPath(c.root);
        fu->setSearchPaths(c.given);
        EXPECT_EQ(fu->getSearchPaths(), c.expected) << "root '" << c.root << "'";
    }
}

TEST_F(FileUtilsTest, SetSearchResolutionsOrderKeepsOneEmptyEntry)
{
    fu->setSearchResolutionsOrder({"hd", ""});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    fu->setSearchResolutionsOrder({});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{""}));
    fu->setSearchResolutionsOrder({"a/", "b"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"a/", "b/", ""}));
    fu->addSearchResolutionsOrder("front", true);
    // Adding does not look for an existing empty entry, unlike setting, so the list ends with two.
    fu->addSearchResolutionsOrder("", false);
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"front/", "a/", "b/", "", ""}));
}

TEST_F(FileUtilsTest, CacheOutlivesAddSearchPathUntilPurged)
{
    const std::string first = fu->fullPathForFilename("ui/button.txt");
    EXPECT_EQ(first, kBundle + "/ui/button.txt");
    writeAll(scratch + "new/ui/button.txt", "new");
    fu->addSearchPath(scratch + "new", true);
    fu->addSearchResolutionsOrder("hd", true);
    // Both add calls leave the cache alone, so the earlier result hides the new directory even
    // though it is now first in the order.
    EXPECT_EQ(fu->fullPathForFilename("ui/button.txt"), first);
    fu->purgeCachedEntries();
    // After the purge new/ui/hd/button.txt is tried first, is not there, and new/ui/button.txt is
    // taken.
    EXPECT_EQ(fu->fullPathForFilename("ui/button.txt"), scratch + "new/ui/button.txt");
}

TEST_F(FileUtilsTest, MissesAreNotCached)
{
    EXPECT_EQ(fu->fullPathForFilename("later.txt"), "");
    writeAll(scratch + "later.txt", "x");
    // Adding a path keeps the cache, so a remembered miss would still be returned by the next
    // lookup.
    fu->addSearchPath(scratch);
    EXPECT_EQ(fu->fullPathForFilename("later.txt"), scratch + "later.txt");
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeTheSearchAndCachesUnderTheAskedName)
{
    ValueMap dict{{"logo.txt", Value("ui/button.txt")}};
    fu->setFilenameLookupDictionary(dict);
    EXPECT_EQ(fu->fullPathForFilename("logo.txt"), kBundle + "/ui/button.txt");
    // The cache is keyed by "logo.txt": a new dictionary clears it.
    fu->setFilenameLookupDictionary(ValueMap{{"logo.txt", Value("hello.txt")}});
    EXPECT_EQ(fu->fullPathForFilename("logo.txt"), kBundle + "/hello.txt");
    fu->setFilenameLookupDictionary(fu->getFilenameLookupDictionary());  // self-assignment keeps it
    EXPECT_EQ(fu->getFilenameLookupDictionary().size(), 1u);
    // The name is renamed first and then put after the directory part of the second argument;
    // nothing checks that the file exists.
    EXPECT_EQ(fu->fullPathFromRelativeFile("logo.txt", "/levels/one.lua"), "/levels/hello.txt");
    // Without a "/" in the second argument there is no directory to put in front.
    EXPECT_EQ(fu->fullPathFromRelativeFile("x.png", "noslash"), "x.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFileIsTakenOnlyAtVersionOne)
{
    // The lookup files lie beside the bundle directory, not in it, so their folder has to be
    // searched too.
    fu->addSearchPath(kFileFixtures);
    fu->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    EXPECT_TRUE(fu->getFilenameLookupDictionary().empty());
    fu->loadFilenameLookupDictionaryFromFile("lookup-bad.plist");  // "filenames" is a string
    EXPECT_TRUE(fu->getFilenameLookupDictionary().empty());
    fu->loadFilenameLookupDictionaryFromFile("no-such.plist");
    EXPECT_TRUE(fu->getFilenameLookupDictionary().empty());
    fu->loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    EXPECT_EQ(fu->fullPathForFilename("logo.txt"), kBundle + "/ui/button.txt");
    fu->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    // A refused file leaves the dictionary loaded before it in place.
    EXPECT_EQ(fu->getFilenameLookupDictionary().count("logo.txt"), 1u);
}

TEST_F(FileUtilsTest, DirectoryExistenceSearchesAndCaches)
{
    EXPECT_TRUE(fu->isDirectoryExist(kBundle + "/ui"));
    EXPECT_FALSE(fu->isDirectoryExist(kBundle + "/hello.txt"));
    // With only this path and "hd" set, the empty resolution and default root still follow as
    // fallbacks, but sd/ui/hd/ is tried first.
    fu->setSearchPaths({kBundle + "/sd"});
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(fu->isDirectoryExist("ui/"));
    // Found as bundle/sd/ + "ui/" + "hd/" and cached under "ui/".
    EXPECT_EQ(fu->fullPathForFilename("ui/"), kBundle + "/sd/ui/hd/");
    EXPECT_FALSE(fu->isDirectoryExist("nothing"));
}

TEST_F(FileUtilsTest, FileExtension)
{
    // The extension runs from the last dot, includes it and is lower-cased, so "a.tar.GZ" gives
    // ".gz" and a name ending in a dot gives just ".".
    const std::pair<const char*, const char*> cases[] = {
        {"Dir.V1/IMG.PNG", ".png"}, {"noext", ""}, {"a.tar.GZ", ".gz"}, {"trailing.", "."}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fu->getFileExtension(c.first), c.second) << c.first;
}

TEST_F(FileUtilsTest, ReadsTextAndBytes)
{
    EXPECT_EQ(fu->getStringFromFile("hello.txt"), "hello world\n");
    EXPECT_EQ(fu->getStringFromFile("zero.bin"), "before");  // stops at the zero byte
    Data bytes = fu->loadFileData("zero.bin");
    ASSERT_EQ(bytes.getSize(), 12);
    // The length is given on both sides because the content has a zero byte in the middle: 6 + 1 +
    // 5 = 12 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.getBytes()), 12), std::string("before\0after", 12));

    Data text = fu->loadFileData("hello.txt");
    // Only the file's own 12 bytes are counted, with no terminator added to the size.
    EXPECT_EQ(text.getSize(), 12);

    // An empty file and a directory give the same null Data as a missing name, so a caller cannot
    // tell these cases apart from the result.
    for (const char* bad : {"", "missing.txt", "empty.txt", "ui"}) {
        EXPECT_TRUE(fu->loadFileData(bad).isNull()) << bad;
        EXPECT_EQ(fu->getStringFromFile(bad), "") << bad;
    }
}

TEST_F(FileUtilsTest, LoadFileBytesGivesAMallocBuffer)
{
    // Starts at a value no file here has, so the test can see that the call writes the size.
    ssize_t size = 99;
    unsigned char* buf = fu->loadFileBytes("ui/button.txt", "rb", &size);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(size)), "button\n");
    // The buffer belongs to the caller and must be released with free, not delete[].
    free(buf);

    size = 99;
    EXPECT_EQ(fu->loadFileBytes("missing.txt", "rb", &size), nullptr);
    // A failed load sets the size to zero instead of leaving the caller's old value.
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, ReadsZipEntries)
{
    const std::string zip = kFileFixtures + "archive.zip";
    ssize_t size = -1;
    unsigned char* stored = fu->loadFileBytesFromZip(zip, "a.txt", &size);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), static_cast<size_t>(size)), "alpha\n");
    free(stored);

    unsigned char* deflated = fu->loadFileBytesFromZip(zip, "dir/B.txt", &size);
    ASSERT_NE(deflated, nullptr);
    // The entry is 100 lines of 15 bytes, so the last line starts at 1500 - 15 = 1485.
    ASSERT_EQ(size, 1500);
    std::string text(reinterpret_cast<char*>(deflated), static_cast<size_t>(size));
    EXPECT_EQ(text.substr(0, 15), "Bravo line 001\n");
    EXPECT_EQ(text.substr(1485), "Bravo line 100\n");
    free(deflated);

    struct Miss {
        std::string archive;
        std::string entry;
    };
    const Miss misses[] = {
        {zip, "dir/b.txt"},                     // names compare case-sensitively
        {zip, "nope"},
        {"", "a.txt"},
        {kFileFixtures + "missing.zip", "a.txt"},
        {kFileFixtures + "truncated.zip", "a.txt"},
        {kFileFixtures + "corrupt.zip", "dir/B.txt"},  // damaged data must not pass as the file
        {kFileFixtures + "types.plist", "a.txt"},      // not an archive
    };
    for (const Miss& m : misses) {
        // Reset for each miss, so a size left by the one before cannot pass for a written zero.
        size = 7;
        EXPECT_EQ(fu->loadFileBytesFromZip(m.archive, m.entry, &size), nullptr) << m.archive << " " << m.entry;
        EXPECT_EQ(size, 0);
    }
}

// A copy of `archive` whose entry `name` declares `declared` bytes once read, in its local
// header and in the central directory alike (as a damaged or hostile archive would).
std::string zipWithDeclaredSize(const std::string& archive, const std::string& name, uint32_t declared,
                                const std::string& out)
{
    std::string bytes = readAll(archive);
    // Visits each record that starts with the signature and overwrites the declared size where the
    // stored name matches. The three numbers are byte offsets from the start of the record.
    const auto patch = [&](const std::string& signature, size_t sizeAt, size_t nameLengthAt, size_t nameAt) {
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            // Zip stores numbers with the low byte first; the casts to unsigned char keep bytes of
            // 0x80 and above from turning negative.
            const size_t nameLength = static_cast<unsigned char>(bytes[at + nameLengthAt]) |
                                      static_cast<unsigned char>(bytes[at + nameLengthAt + 1]) << 8;
            if (bytes.compare(at + nameAt, nameLength, name) != 0 || nameLength != name.size()) continue;
            // Writes the low byte first: 0xFFFFFF00 is stored as 00 FF FF FF.
            for (int i = 0; i < 4; ++i) bytes[at + sizeAt + i] = static_cast<char>(declared >> (8 * i));
        }
    };
    // In the local header the uncompressed size is at 22, the name length at 26 and the name at
    // 30; the central directory record has a longer fixed part, hence 24, 28 and 46. Both get the
    // same value, so a refusal cannot come from the two disagreeing.
    patch(std::string("PK\x03\x04", 4), 22, 26, 30);
    patch(std::string("PK\x01\x02", 4), 24, 28, 46);
    writeAll(out, bytes);
    return out;
}

TEST_F(FileUtilsTest, RefusesAZipEntryLargerThanItsArchiveCanHold)
{
    const std::string zip = kFileFixtures + "archive.zip";
    struct Claim {
        const char* entry;
        uint32_t declared;
        const char* other;
    };
    // Deflate expands by at most about 1032 to 1, so 212 bytes can give roughly 219 KB at best,
    // while a stored entry can hold no more than its own data.
    const Claim claims[] = {
        {"dir/B.txt", 0xFFFFFF00u, "a.txt"},  // deflated: 212 bytes cannot inflate to 4 GB
        {"a.txt", 7, "dir/B.txt"},            // stored: 6 bytes of data, 7 claimed
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.entry);
        // Each copy is made from the intact archive, so only one entry is damaged at a time and
        // the other can be used as the control.
        const std::string damaged = zipWithDeclaredSize(zip, c.entry, c.declared, scratch + "claims.zip");
        tessera::testing::LogCapture log;
        ssize_t size = 7;
        EXPECT_EQ(fu->loadFileBytesFromZip(damaged, c.entry, &size), nullptr);
        EXPECT_EQ(size, 0);
        // Damaged data also ends in null and size 0, so only the message shows that the size check
        // was what refused the entry.
        EXPECT_TRUE(log.contains("more than the archive can hold")) << "refused before allocating";
        // The other entries of the archive still read.
        unsigned char* other = fu->loadFileBytesFromZip(damaged, c.other, &size);
        EXPECT_NE(other, nullptr);
        free(other);
    }
}

TEST_F(FileUtilsTest, FileSize)
{
    EXPECT_EQ(fu->getFileSize("hello.txt"), 12);
    // A relative name that the search cannot find gives 0, while an absolute name skips the search
    // and a missing file gives -1.
    EXPECT_EQ(fu->getFileSize("missing.txt"), 0);
    EXPECT_EQ(fu->getFileSize("/no/such/file"), -1);
    EXPECT_EQ(fu->getFileSize(kBundle + "/zero.bin"), 12);
}

TEST_F(FileUtilsTest, WritesStringsAndBytes)
{
    const std::string path = scratch + "out.txt";
    // The string carries its length, so the write must not stop at the zero byte.
    EXPECT_TRUE(fu->writeStringToFile(std::string("a\0b", 3), path));
    EXPECT_EQ(readAll(path), std::string("a\0b", 3));

    Data data;
    const unsigned char bytes[] = {1, 2, 3, 4};
    data.copy(bytes, 4);
    EXPECT_TRUE(fu->writeBytesToFile(data, path));
    EXPECT_EQ(readAll(path), std::string("\1\2\3\4", 4));

    EXPECT_TRUE(fu->writeBytesToFile(Data(), path));  // an empty Data makes an empty file
    EXPECT_EQ(readAll(path), "");
    // Makes sure that the directory has an entry, as the loop below would pass on an empty one
    // without checking anything.
    EXPECT_EQ(fs::directory_iterator(scratch) != fs::directory_iterator(), true);
    // No temporary file is left beside the target.
    for (const auto& entry : fs::directory_iterator(scratch))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(FileUtilsTest, FailedWritesReportFalse)
{
    EXPECT_FALSE(fu->writeStringToFile("x", scratch + "no/such/dir/out.txt"));
    // The missing parent directories are not created along the way.
    EXPECT_FALSE(fs::exists(scratch + "no"));
    EXPECT_FALSE(fu->writeStringToFile("x", scratch));  // a directory
    EXPECT_FALSE(fu->writeStringToFile("x", ""));
    // A device that takes no bytes: the failure surfaces even though open succeeds.
    if (access("/dev/full", W_OK) == 0) {
        // Buffered output may report the error only on flush or close, so a writer that checks
        // just the open and the write call could miss it. The test is skipped where the device is
        // absent.
        EXPECT_FALSE(fu->writeStringToFile("x", "/dev/full"));
    }
}

TEST_F(FileUtilsTest, FailedWriteKeepsTheEarlierFile)
{
    const std::string path = scratch + "keep.txt";
    ASSERT_TRUE(fu->writeStringToFile("old content", path));

    // A file-size limit makes the write itself fail part-way, even for root.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is passed; ignored, it lets the write
    // fail with an error instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // limit again. 16 bytes is far below the 4096 written.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wrote = fu->writeStringToFile(std::string(4096, 'n'), path);
    // Restored before any expectation runs, so the test's own output is not cut by the limit, and
    // before the signal handler, so that no write can end the process in between.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(wrote);
    EXPECT_EQ(readAll(path), "old content");
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(scratch)) {
        (void)entry;
        ++entries;
    }
    // Only keep.txt is left. The Documents directory does not count here because this test never
    // asks for the writable path.
    EXPECT_EQ(entries, 1);  // the temporary file is gone
}

TEST_F(FileUtilsTest, WritesKeepTheModeOfTheReplacedFile)
{
    const std::string path = scratch + "mode.txt";
    ASSERT_TRUE(fu->writeStringToFile("a", path));
    // Mode 0640 differs from the usual 0644 of a new file and from 0600 of a private temporary
    // file, so a mode that was not carried over shows up.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(fu->writeStringToFile("b", path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Through a symbolic link the target is replaced and the link kept.
    fs::create_symlink(path, scratch + "link.txt");
    ASSERT_TRUE(fu->writeStringToFile("c", scratch + "link.txt"));
    // Replacing the link itself would leave a plain file here and the old content in the target.
    EXPECT_TRUE(fs::is_symlink(scratch + "link.txt"));
    EXPECT_EQ(readAll(path), "c");
}

TEST_F(FileUtilsTest, CreateDirectoryMakesEveryLevel)
{
    const std::string deep = scratch + "docs/a/b";
    EXPECT_TRUE(fu->createDirectory(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(fu->createDirectory(deep + "/"));  // exists already
    writeAll(scratch + "file", "x");
    // A plain file stands where a directory level is needed, so the level below cannot be made.
    EXPECT_FALSE(fu->createDirectory(scratch + "file/sub"));
    EXPECT_FALSE(fu->createDirectory(""));
}

TEST_F(FileUtilsTest, RemoveDirectoryWalksTheTreeWithoutAShell)
{
    // A name that a shell command line would run as a second command.
    const std::string tricky = scratch + "x\"; touch \"" + scratch + "pwned\"; \"/";
    writeAll(tricky + "a/b/c.txt", "c");
    writeAll(tricky + "top.txt", "t");
    writeAll(scratch + "outside/keep.txt", "keep");
    // The link leads out of the tree to be removed, which shows whether the walk follows links.
    fs::create_symlink(scratch + "outside", tricky + "link");

    // The path must end in "/"; without it the call refuses and leaves the tree as it was.
    EXPECT_FALSE(fu->removeDirectory(tricky.substr(0, tricky.size() - 1)));  // no trailing "/"
    EXPECT_TRUE(fs::exists(tricky + "top.txt"));

    EXPECT_TRUE(fu->removeDirectory(tricky));
    EXPECT_FALSE(fs::exists(tricky));
    // This file would exist if the name had reached a shell and its touch command had run.
    EXPECT_FALSE(fs::exists(scratch + "pwned"));
    // The link was removed, not followed.
    EXPECT_EQ(readAll(scratch + "outside/keep.txt"), "keep");

    EXPECT_FALSE(fu->removeDirectory(scratch + "never/"));
}

TEST_F(FileUtilsTest, RemoveAndRenameFiles)
{
    writeAll(scratch + "one.txt", "1");
    EXPECT_TRUE(fu->renameFile(scratch, "one.txt", "two.txt"));
    EXPECT_EQ(readAll(scratch + "two.txt"), "1");
    // The first rename moved the source away, so the second has nothing to rename.
    EXPECT_FALSE(fu->renameFile(scratch, "one.txt", "three.txt"));
    EXPECT_TRUE(fu->removeFile(scratch + "two.txt"));
    EXPECT_FALSE(fu->removeFile(scratch + "two.txt"));
}

TEST_F(FileUtilsTest, WritablePathDefaultsToDocuments)
{
    EXPECT_EQ(fu->getWritablePath(), scratch + "Documents/");
    // SetUp only names this directory, so it has been created by the time the path is returned.
    EXPECT_TRUE(fs::is_directory(scratch + "Documents"));
    fu->setWritablePath("/elsewhere/");
    EXPECT_EQ(fu->getWritablePath(), "/elsewhere/");
    // An empty path drops the override and brings the default back.
    fu->setWritablePath("");
    EXPECT_EQ(fu->getWritablePath(), scratch + "Documents/");
}

TEST_F(FileUtilsTest, PopupNotifyIsProcessWide)
{
    EXPECT_TRUE(fu->isPopupNotify());
    fu->setPopupNotify(false);
    FileUtils::destroyInstance();
    fu = FileUtils::getInstance();
    // The flag is not part of the instance, so the new singleton still sees it off.
    EXPECT_FALSE(fu->isPopupNotify());
    // Destroying the singleton would not put this back, so the tests that follow depend on this
    // line.
    fu->setPopupNotify(true);
}

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : _name(name)
    {
        if (const char* old = getenv(name)) {
            _had = true;
            // Copied at once, because the setenv below may invalidate the pointer that getenv
            // returned.
            _old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // Keeps a variable that was set to an empty value apart from one that was not set, which
        // has to be removed again.
        if (_had)
            setenv(_name, _old.c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    // Not copied, so the name must outlive the object; the callers here pass string literals.
    const char* _name;
    bool _had = false;
    std::string _old;
};

fs::perms modeOf(const std::string& path)
{
    // Follows symbolic links, so for a link this is the mode of its target.
    return fs::status(path).permissions() & fs::perms::all;
}

} // namespace

TEST_F(FileUtilsTest, HostWritableDirectoriesDefaultUnderXDGAndArePrivate)
{
    ScopedEnv data("XDG_DATA_HOME", scratch + "data");
    ScopedEnv cache("XDG_CACHE_HOME", scratch + "cache");
    // Clears the directory given in SetUp, so that the default is worked out from the variables
    // set above.
    tessera::host::setDocumentsDirectory("");
    tessera::host::setCachesDirectory("");
    EXPECT_EQ(tessera::host::getDocumentsDirectory(), scratch + "data/tessera/Documents");
    EXPECT_EQ(tessera::host::getCachesDirectory(), scratch + "cache/tessera/Caches");
    EXPECT_EQ(fu->getWritablePath(), scratch + "data/tessera/Documents/");
    // Owner-only access, mode 0700.
    EXPECT_EQ(modeOf(scratch + "data/tessera/Documents"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(scratch + "cache/tessera/Caches"), fs::perms::owner_all);
    // TearDown puts back only the bundle and documents directories, so the caches directory is
    // cleared here.
    tessera::host::setCachesDirectory("");
}

TEST_F(FileUtilsTest, HostDirectoriesSetRelativeAreTakenFromTheCurrentDirectory)
{
    const std::string cwd = fs::current_path().string();
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    tessera::host::setDocumentsDirectory("rel/docs/");
    tessera::host::setBundleDirectory("bundle-here");
    // Both getters are called while scratch is the current directory, and their results must be
    // absolute to stay valid after the change back.
    std::string docs = tessera::host::getDocumentsDirectory();
    std::string bundle = tessera::host::getBundleDirectory();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // The trailing slash of "rel/docs/" is dropped.
    EXPECT_EQ(docs, scratch + "rel/docs");
    EXPECT_EQ(bundle, scratch + "bundle-here");
    EXPECT_TRUE(fs::is_directory(docs));
}

TEST_F(FileUtilsTest, HostTemporaryDirectoryRefusesAPlantedLink)
{
    // Hides the fixture's member of the same name; scratch was already taken from that one in
    // SetUp.
    ScopedEnv tmp("TMPDIR", scratch);
    fs::create_directory(scratch + "elsewhere");
    // The name built from the user id is predictable, and the link made next occupies it, so the
    // getter has to settle on another directory.
    const std::string fixed = scratch + "tessera-" + std::to_string(getuid());
    fs::create_directory_symlink(scratch + "elsewhere", fixed);
    tessera::host::setTemporaryDirectory("");
    std::string dir = tessera::host::getTemporaryDirectory();
    EXPECT_NE(dir, fixed);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix: the replacement keeps the usual beginning of the name.
    EXPECT_EQ(dir.rfind(scratch + "tessera-", 0), 0u) << dir;
    EXPECT_TRUE(fs::is_directory(dir));
    // is_directory follows links, so a link to a directory would pass the check above and needs
    // this one.
    EXPECT_FALSE(fs::is_symlink(dir));
    EXPECT_EQ(modeOf(dir), fs::perms::owner_all);
    // TearDown does not touch this setting, and later tests must not be given a directory inside
    // this test's scratch.
    tessera::host::setTemporaryDirectory("");
}
