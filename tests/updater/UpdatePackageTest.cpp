/*
 * Exercises zip extraction into a directory and a 64-bit hash. The extraction tests build an
 * archive in a temporary directory of their own, unpack it, then compare both the returned result
 * and the files left on disk, since a failed run must not leave wrong files behind. The last
 * argument of extractUpdatePackage says whether missing parent directories are made. The hash
 * tests check fixed values, then that flipping one bit of the input changes the result.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/updater/TSCityHash.h"
#include "tessera/updater/TSUpdatePackage.h"

namespace tessera {
namespace testing {
namespace {

// Every regular file and link under `dir`, relative.
std::vector<std::string> updatePackageListing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_directory()) names.push_back(std::filesystem::relative(entry.path(), dir).string());
    }
    // Directory iteration has no defined order; sorting lets the tests compare against a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UpdatePackageTest, ExtractsFilesAndDirectories) {
    TempDir dir("ts-package");
    const std::string root = dir.path() + "/root/";
    std::filesystem::create_directories(root);
    // The --dir entry comes before d/x.txt, so d/ exists by the time the file needs it, even with
    // parent creation off.
    ASSERT_TRUE(makeTestZip(root + "p.zip", {"--dir", "d/", "d/x.txt=inner", "top.txt=top"}));
    EXPECT_TRUE(extension::extractUpdatePackage(root + "p.zip", root, false));
    EXPECT_EQ(readAll(root + "d/x.txt"), "inner");
    EXPECT_EQ(readAll(root + "top.txt"), "top");
    // The archive lies in the root itself, so it is listed beside the extracted files.
    EXPECT_EQ(updatePackageListing(root), (std::vector<std::string>{"d/x.txt", "p.zip", "top.txt"}));

    // Without a directory entry the file's directory must exist, unless parents are made.
    ASSERT_TRUE(makeTestZip(root + "deep.zip", {"a/b/c.txt=deep"}));
    // Nothing has made a/b/ yet, so this fails; the same archive then succeeds in the same root
    // once parents may be made.
    EXPECT_FALSE(extension::extractUpdatePackage(root + "deep.zip", root, false));
    EXPECT_TRUE(extension::extractUpdatePackage(root + "deep.zip", root, true));
    EXPECT_EQ(readAll(root + "a/b/c.txt"), "deep");
}

TEST(UpdatePackageTest, HostileEntriesFailBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;
    };
    const std::string longName(600, 'n');
    // Every archive starts with a harmless ok.txt. An extractor that checked entries while writing
    // them would leave that file behind, so the names must all be checked before the first write.
    const Case cases[] = {
        {"parent", {"ok.txt=1", "../x=evil"}},
        {"absolute", {"ok.txt=1", "/tmp/ts-package-evil=evil"}},
        {"backslash", {"ok.txt=1", "a\\..\\x=evil"}},
        {"drive", {"ok.txt=1", "C:x=evil"}},
        {"inner parent", {"ok.txt=1", "a/../../x=evil"}},
        {"link", {"ok.txt=1", "--link", "l=/etc/passwd"}},
        {"long name", {"ok.txt=1", longName + "=evil"}},
    };
    for (const Case& c : cases) {
        TempDir dir("ts-package");
        // The root sits two levels down, so an escaping ../x or a/../../x would land in in/, still
        // inside the directory listed below.
        const std::string root = dir.path() + "/in/root/";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(makeTestZip(dir.path() + "/p.zip", c.entries)) << c.what;
        EXPECT_FALSE(extension::extractUpdatePackage(dir.path() + "/p.zip", root, true)) << c.what;
        // Lists the whole temporary directory and not just the root, to catch files written beside
        // it. The archive is the only file allowed.
        EXPECT_EQ(updatePackageListing(dir.path()), (std::vector<std::string>{"p.zip"})) << c.what;
    }
    // The absolute entry points outside the temporary directory, where the listing cannot see it.
    EXPECT_FALSE(fileExists("/tmp/ts-package-evil"));
}

TEST(UpdatePackageTest, SizeThatLiesGivesOnlyWhatTheDataHolds) {
    TempDir dir("ts-package");
    const std::string root = dir.path() + "/";
    // The first text really is 12 bytes long, whatever size its entry claims. The second entry
    // shows that reading goes on correctly after the wrong size.
    ASSERT_TRUE(makeTestZip(root + "p.zip", {"--lie", "liar.txt=twelve bytes", "next.txt=after"}));
    EXPECT_TRUE(extension::extractUpdatePackage(root + "p.zip", root, true));
    EXPECT_EQ(readAll(root + "liar.txt"), "twelve bytes");
    EXPECT_EQ(readAll(root + "next.txt"), "after");
    // The .unzipping name is a working name and must be gone once extraction has finished.
    EXPECT_FALSE(fileExists(root + "liar.txt.unzipping"));
}

TEST(UpdatePackageTest, DamagedDataFailsAndLeavesNoFileUnderItsName) {
    TempDir dir("ts-package");
    const std::string root = dir.path() + "/";
    ASSERT_TRUE(makeTestZip(root + "p.zip", {"--lie", "bad.txt=payload-payload"}));
    std::string bytes = readAll(root + "p.zip");
    const size_t at = bytes.find("payload-payload");
    // Changing the payload in place works only if it is stored uncompressed, so the test stops
    // here if the text cannot be found.
    ASSERT_NE(at, std::string::npos);
    // One byte changes and the length does not, so the archive structure stays readable and only a
    // check of the content, such as the CRC a zip entry carries, can notice.
    bytes[at] = 'X';
    writeAll(root + "p.zip", bytes);
    EXPECT_FALSE(extension::extractUpdatePackage(root + "p.zip", root, true));
    EXPECT_FALSE(fileExists(root + "bad.txt"));
    EXPECT_FALSE(fileExists(root + "bad.txt.unzipping"));
}

TEST(UpdatePackageTest, AnExistingLinkIsReplacedNotWrittenThrough) {
    TempDir dir("ts-package");
    const std::string root = dir.path() + "/root/";
    std::filesystem::create_directories(root);
    writeAll(dir.path() + "/outside.txt", "untouched");
    // Opening f.txt for writing would follow this link and overwrite outside.txt. Extraction has
    // to replace the directory entry itself, leaving the link's target alone.
    std::filesystem::create_symlink(dir.path() + "/outside.txt", root + "f.txt");
    ASSERT_TRUE(makeTestZip(dir.path() + "/p.zip", {"f.txt=new"}));
    EXPECT_TRUE(extension::extractUpdatePackage(dir.path() + "/p.zip", root, true));
    EXPECT_EQ(readAll(dir.path() + "/outside.txt"), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(root + "f.txt"));
    EXPECT_EQ(readAll(root + "f.txt"), "new");
}

TEST(UpdatePackageTest, ZipFromTheZipToolExtracts) {
    TempDir dir("ts-package");
    const std::string src = dir.path() + "/src";
    // Archives from makeTestZip could share a misreading of the format with the extractor, so this
    // one comes from a separate program.
    writeAll(src + "/s/one.lua", "return 1");
    writeAll(src + "/two.txt", "two");
    const std::string zip = dir.path() + "/tool.zip";
    const pid_t pid = fork();
    if (pid == 0) {
        // Run from inside src so that the stored names are relative, such as s/one.lua, and match
        // what is expected under out/.
        if (chdir(src.c_str()) != 0) _exit(126);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        // The argument list is variadic, so its end must be passed as a real char pointer. execl
        // returns only on failure, which then shows up as status 127.
        execl("/usr/bin/zip", "zip", "-r", "-q", zip.c_str(), ".", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and buffered output copied from the test process.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string out = dir.path() + "/out/";
    std::filesystem::create_directories(out);
    // Works without parent creation because zip -r also records an entry for the directory s/.
    EXPECT_TRUE(extension::extractUpdatePackage(zip, out, false));
    EXPECT_EQ(readAll(out + "s/one.lua"), "return 1");
    EXPECT_EQ(readAll(out + "two.txt"), "two");
}

TEST(CityHashTest, EmptyInputGivesTheAlgorithmsSeedConstant) {
    EXPECT_EQ(extension::cityHash64("", 0), 0x9ae16a3b2f90404fULL);
}

// Reference values from the npm package "cityhash" 0.0.5, whose C++ sources (compiled on
// their own by tools/make-cityhash-vectors) keep release 1.0's forms of the 1-16, 17-32 and
// 33-64 byte branches, over the bytes (i * 31 + 7) mod 256. Its loop for longer inputs is
// the later 1.0.x one, which changed the results past 64 bytes, so those lengths are not
// compared here.
TEST(CityHashTest, ShortBranchesMatchAnIndependentImplementation) {
    struct Case {
        size_t length;
        uint64_t hash;
    };
    // The lengths sit at or near the ends of each range, where a wrong comparison would pick the
    // neighbouring branch.
    const Case cases[] = {
        // 1-3, 4-8 and 9-16 bytes
        {1, 0xe05a867168f54a05ULL}, {2, 0x9cd76e96d5762f1bULL}, {3, 0x7a375f8a02e8b07fULL},
        {4, 0x5655dbda073e43e5ULL}, {7, 0x63bb5b0cc4992059ULL}, {8, 0x799f54faaa1f6d52ULL},
        {9, 0x6521a157683417d0ULL}, {15, 0x5fb274e2ef3ba8fbULL}, {16, 0x32c2d5a5a708faa2ULL},
        // 17-32
        {17, 0x520792a0b1ca835aULL}, {24, 0x19b774a6055c59deULL}, {31, 0xc3ee074ee163e9b1ULL},
        {32, 0xe77d617d0ec4a668ULL},
        // 33-64
        {33, 0x47f95bbaf69ba334ULL}, {48, 0xd9f60808186d854bULL}, {63, 0x8a9d0cc45e2f9d37ULL},
        {64, 0xa4cb2b1951bebd8fULL},
    };
    for (const Case& c : cases) {
        std::string text(c.length, '\0');
        // Must repeat the byte pattern the reference values were made from: 7, 38, 69 and so on,
        // wrapping past 255, so index 8 gives 255 and index 9 gives 30.
        for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>((i * 31 + 7) & 0xff);
        EXPECT_EQ(extension::cityHash64(text.data(), text.size()), c.hash) << c.length << " bytes";
    }
}

TEST(CityHashTest, EveryLengthBranchDependsOnEveryByte) {
    // Lengths across the 0-16, 17-32, 33-64 and block branches, and blocks past one.
    for (size_t length : {1u, 3u, 4u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 200u}) {
        std::string text(length, 'q');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 31 + 7);
        const uint64_t base = extension::cityHash64(text.data(), length);
        // Hashing the same bytes twice must agree; otherwise the differences checked below would
        // prove nothing.
        EXPECT_EQ(base, extension::cityHash64(text.data(), length));
        for (size_t i = 0; i < length; ++i) {
            std::string changed = text;
            // Flips just the lowest bit of one byte, the smallest change at that position.
            changed[i] ^= 1;
            // The 1-3 byte branch reads only the first, middle and last bytes.
            if (length < 4 && i != 0 && i != length / 2 && i != length - 1) continue;
            // A 64-bit hash can collide in principle, but the inputs are fixed, so the outcome is
            // the same on each run. A byte that a branch failed to read would leave the hash equal
            // to base.
            EXPECT_NE(extension::cityHash64(changed.data(), length), base) << length << " byte " << i;
        }
    }
}

} // namespace
} // namespace testing
} // namespace tessera
