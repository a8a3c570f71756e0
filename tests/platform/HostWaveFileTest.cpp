// A WAV file written through a pipe: what the writer writes reaches the file with the
// header's sizes filled in, and a write that fails is told with the system's reason.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "tessera/platform/host/TSHostWaveFile.h"

namespace tessera {
namespace {

using testing::readAll;
using testing::TempDir;
using testing::writeAll;

std::string le32(uint32_t value) {
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    return std::string(bytes, 4);
}

uint32_t le32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// A header as a writer leaves it when it cannot seek back: both sizes unknown.
std::string unsizedHeader(const std::string& chunksBeforeData) {
    return "RIFF" + le32(0xFFFFFFFF) + "WAVE" + chunksBeforeData + "data" + le32(0xFFFFFFFF);
}

// The sound library's format chunk: extensible, 16-bit stereo 44.1 kHz.
std::string formatChunk() {
    return "fmt " + le32(40) + std::string("\xfe\xff\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00", 16) +
           std::string(24, '\x01');
}

std::string samples(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7);
    return bytes;
}

// Starts the copy into `path` and opens the pipe as the library does, by its name, then lets
// go of the copy's own end. Null when either failed.
FILE* startCopy(host::WaveFileCopy& copy, const std::string& path) {
    std::string why;
    if (!copy.open(path, &why)) {
        ADD_FAILURE() << path << ": " << why;
        return nullptr;
    }
    FILE* writer = std::fopen(copy.writerPath().c_str(), "wb");
    copy.closeWriterEnd();
    return writer;
}

// Writes on a thread of its own: true when it was all taken within the deadline. A writer
// held up for good is left behind.
bool writesWithoutWaiting(FILE* writer, const std::string& bytes) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> written = done->get_future();
    std::thread([writer, bytes, done] {
        done->set_value(std::fwrite(bytes.data(), 1, bytes.size(), writer) == bytes.size() && std::fflush(writer) == 0);
    }).detach();
    return written.wait_for(std::chrono::seconds(20)) == std::future_status::ready && written.get();
}

TEST(HostWaveFileTest, WhatTheWriterWroteGetsItsSizes) {
    // Several times what the pipe holds at once, so the copy empties it while the writer writes.
    struct Case {
        const char* name;
        std::string chunks;
        size_t dataChunk;  // where the data chunk starts
    } cases[] = {
        {"the library's header", formatChunk(), 60},
        // A chunk of odd size is followed by a pad byte.
        {"an odd chunk before the data", formatChunk() + "LIST" + le32(5) + std::string("abcde\0", 6), 74},
    };
    for (const Case& c : cases) {
        TempDir dir("tessera-wave");
        const std::string path = dir.path() + "/out.wav";
        host::WaveFileCopy copy;
        FILE* writer = startCopy(copy, path);
        ASSERT_NE(writer, nullptr);
        std::string why;
        const std::string header = unsizedHeader(c.chunks);
        ASSERT_EQ(header.size(), c.dataChunk + 8) << c.name;
        const std::string body = samples(300000);
        ASSERT_TRUE(writesWithoutWaiting(writer, header + body)) << c.name;
        std::fclose(writer);
        ASSERT_TRUE(copy.finish(&why)) << c.name << ": " << why;

        const std::string file = readAll(path);
        ASSERT_EQ(file.size(), header.size() + body.size()) << c.name;
        EXPECT_EQ(le32At(file, 4), file.size() - 8) << c.name;
        EXPECT_EQ(le32At(file, c.dataChunk + 4), body.size()) << c.name;
        EXPECT_EQ(file.substr(8, c.dataChunk - 4), header.substr(8, c.dataChunk - 4)) << c.name;
        EXPECT_TRUE(file.substr(header.size()) == body) << c.name;
    }
}

TEST(HostWaveFileTest, AFailedWriteIsToldWithTheSystemsReason) {
    host::WaveFileCopy copy;
    FILE* writer = startCopy(copy, "/dev/full");
    ASSERT_NE(writer, nullptr);
    std::string why;
    // The writer is never held up: what follows the failure is read and dropped.
    EXPECT_TRUE(writesWithoutWaiting(writer, unsizedHeader(formatChunk()) + samples(1000000)));
    EXPECT_EQ(copy.failure(), "No space left on device");
    std::fclose(writer);
    EXPECT_FALSE(copy.finish(&why));
    EXPECT_EQ(why, "No space left on device");
}

// A reader that quits and a file size limit fail the recording with the reason; neither ends
// the process with its signal.
TEST(HostWaveFileTest, AReaderThatQuitsOrASizeLimitIsToldNotSignalled) {
    TempDir dir("tessera-wave");
    const std::string fifo = dir.path() + "/reader";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    {
        host::WaveFileCopy copy;
        FILE* writer = startCopy(copy, fifo);
        ASSERT_NE(writer, nullptr);
        ::close(reader);
        EXPECT_TRUE(writesWithoutWaiting(writer, unsizedHeader(formatChunk()) + samples(200000)));
        std::fclose(writer);
        std::string why;
        EXPECT_FALSE(copy.finish(&why));
        EXPECT_EQ(why, "Broken pipe");
    }

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    {
        host::WaveFileCopy copy;
        FILE* writer = startCopy(copy, dir.path() + "/limited.wav");
        if (writer != nullptr) {
            EXPECT_TRUE(writesWithoutWaiting(writer, unsizedHeader(formatChunk()) + samples(200000)));
            std::fclose(writer);
        }
        EXPECT_FALSE(copy.finish(&why));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(why, "File too large");
}

// Another user may keep the writer open past the end of the recording: the copy ends all the
// same with what came before, and the writer goes on without being held up.
TEST(HostWaveFileTest, AWriterStillOpenIsCutOff) {
    TempDir dir("tessera-wave");
    const std::string path = dir.path() + "/out.wav";
    host::WaveFileCopy copy;
    FILE* writer = startCopy(copy, path);
    ASSERT_NE(writer, nullptr);
    std::string why;
    const std::string copied = unsizedHeader(formatChunk()) + samples(1000);
    ASSERT_TRUE(writesWithoutWaiting(writer, copied));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readAll(path).size() < copied.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(copy.finish(&why, std::chrono::milliseconds(10))) << why;
    EXPECT_TRUE(writesWithoutWaiting(writer, samples(1000000)));
    std::fclose(writer);
    const std::string file = readAll(path);
    ASSERT_EQ(file.size(), copied.size());
    EXPECT_EQ(le32At(file, 4), copied.size() - 8);
    EXPECT_EQ(le32At(file, 64), 1000u);
}

TEST(HostWaveFileTest, AFileIsKeptUntilTheWriterWrites) {
    TempDir dir("tessera-wave");
    const std::string path = dir.path() + "/out.wav";
    const std::string before(5000, 'x');
    writeAll(path, before);
    {
        // The writer never came (the device did not open): the file is as it was.
        host::WaveFileCopy copy;
        std::string why;
        ASSERT_TRUE(copy.open(path, &why)) << why;
        copy.closeWriterEnd();
        EXPECT_TRUE(copy.finish(&why)) << why;
        EXPECT_EQ(readAll(path), before);
    }
    host::WaveFileCopy copy;
    FILE* writer = startCopy(copy, path);
    ASSERT_NE(writer, nullptr);
    std::string why;
    const std::string shorter = unsizedHeader(formatChunk()) + samples(100);
    ASSERT_TRUE(writesWithoutWaiting(writer, shorter));
    std::fclose(writer);
    ASSERT_TRUE(copy.finish(&why)) << why;
    EXPECT_EQ(readAll(path).size(), shorter.size());
}

// The library reads the writer's name once and opens it again with each new device: after
// the recording that name must not lead to a file opened since.
TEST(HostWaveFileTest, TheWritersNameLeadsNowhereOnceGivenUp) {
    TempDir dir("tessera-wave");
    host::WaveFileCopy copy;
    FILE* writer = startCopy(copy, dir.path() + "/out.wav");
    ASSERT_NE(writer, nullptr);
    const std::string name = copy.writerPath();
    std::string why;
    std::fclose(writer);
    ASSERT_TRUE(copy.finish(&why)) << why;
    const std::string other = dir.path() + "/other.txt";
    writeAll(other, "kept");
    FILE* opened = std::fopen(other.c_str(), "rb");  // takes the lowest number free
    ASSERT_NE(opened, nullptr);
    FILE* again = std::fopen(name.c_str(), "wb");
    ASSERT_NE(again, nullptr);
    EXPECT_GE(std::fputs("lost", again), 0);
    std::fclose(again);
    std::fclose(opened);
    EXPECT_EQ(readAll(other), "kept");
}

TEST(HostWaveFileTest, AFileThatCannotBeOpenedIsRefusedWithTheSystemsReason) {
    TempDir dir("tessera-wave");
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.path() + "/no-such-dir/out.wav", "No such file or directory"},
        {dir.path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        host::WaveFileCopy copy;
        std::string why;
        EXPECT_FALSE(copy.open(c.path, &why)) << c.path;
        EXPECT_EQ(why, c.reason) << c.path;
        EXPECT_TRUE(copy.writerPath().empty()) << c.path;
    }
}

} // namespace
} // namespace tessera
