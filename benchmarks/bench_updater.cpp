/*
 * Times package extraction and file downloads, each done once by the engine's code and once by a
 * command-line tool on the same input. The input is generated under one temporary directory, and
 * function-local statics make the package and start the server on first use, before the caller's
 * timed loop. Every iteration empties its own output directory with the clock paused, so no run
 * finds files left by the one before. The download benchmarks share one local server and the same
 * list of URLs.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalServer.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/updater/TSDownloader.h"
#include "tessera/updater/TSUpdatePackage.h"

// The updaters' two heavy steps against the usual tools doing the same:
//  - extraction of a 20 MB package of 2,000 files, against Debian's `unzip -q`;
//  - 200 small files fetched from the local update server through the downloader (6 at
//    once, its default), against `curl --parallel --parallel-max 6` of the same URLs.
// Items per second are files per second.
namespace {

namespace fs = std::filesystem;
using tessera::testing::LocalServer;

constexpr int kPackageFiles = 2000;
// 2,000 * 10,240 = 20,480,000 bytes before compression.
constexpr int kPackageFileBytes = 10 * 1024;
constexpr int kFetchFiles = 200;
constexpr int kFetchFileBytes = 4 * 1024;

// The directory is made on the first call and its name kept for the rest of the process. The
// pattern has to be a writable array because mkdtemp() replaces the X characters in place.
const std::string& benchUpdateDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ts-bench-updater-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

// The content depends only on size and seed, so each run packs and serves the same bytes. Parent
// directories are made as needed.
void benchUpdateWrite(const std::string& path, size_t size, unsigned seed) {
    fs::create_directories(fs::path(path).parent_path());
    std::string text(size, '\0');
    // The multiplication spreads neighbouring seeds far apart, so files 1 and 2 don't start with
    // similar noise; seed 0 starts from 1.
    unsigned x = seed * 2654435761u + 1;
    // Half noise, half repeats: it compresses, but not to nothing.
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Blocks of 64 bytes take turns: bytes 0 to 63 are noise, bytes 64 to 127 repeat the
        // letters a to g. The noise uses the top byte of x, since the low bits of such a generator
        // repeat after a short period.
        text[i] = (i / 64) % 2 ? static_cast<char>('a' + i % 7) : static_cast<char>(x >> 24);
    }
    std::ofstream(path, std::ios::binary) << text;
}

const std::string& benchUpdatePackage() {
    static const std::string zip = [] {
        const std::string src = benchUpdateDir() + "/package-src";
        for (int i = 0; i < kPackageFiles; ++i) {
            // A hundred files go into each directory, 20 directories in all: file 250 becomes
            // d2/f250.bin.
            benchUpdateWrite(src + "/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".bin",
                             kPackageFileBytes, static_cast<unsigned>(i));
        }
        const std::string out = benchUpdateDir() + "/package.zip";
        // Changing into the source directory first makes the names in the archive relative to it,
        // so they unpack directly under the target.
        const std::string command = "cd " + src + " && /usr/bin/zip -q -r " + out + " .";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zip failed\n");
        return out;
    }();
    return zip;
}

// The package is asked for before the loop, so building it is never timed.
void BM_ExtractPackage(benchmark::State& state) {
    const std::string zip = benchUpdatePackage();
    const std::string out = benchUpdateDir() + "/extract-ours/";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        if (!tessera::extension::extractUpdatePackage(zip, out, true)) state.SkipWithError("extraction failed");
    }
    state.SetItemsProcessed(state.iterations() * kPackageFiles);
    // Counts the bytes as unpacked, not the size of the archive.
    state.SetBytesProcessed(state.iterations() * kPackageFiles * kPackageFileBytes);
}
BENCHMARK(BM_ExtractPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExtractPackageUnzipTool(benchmark::State& state) {
    const std::string zip = benchUpdatePackage();
    const std::string out = benchUpdateDir() + "/extract-unzip/";
    // With -o unzip overwrites without asking, so it can't stop and wait for an answer.
    const std::string command = "/usr/bin/unzip -q -o " + zip + " -d " + out;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    }
    state.SetItemsProcessed(state.iterations() * kPackageFiles);
    state.SetBytesProcessed(state.iterations() * kPackageFiles * kPackageFileBytes);
}
// Wall time is needed because the work happens in a child process, whose CPU time is not counted
// in this one's.
BENCHMARK(BM_ExtractPackageUnzipTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Besides giving the command line, this writes the files to be served, so they exist before the
// server starts. In Python's options, -u leaves output unbuffered and -B keeps bytecode files from
// being written.
std::vector<std::string> benchUpdateServerArgs() {
    {
        for (int i = 0; i < kFetchFiles; ++i) {
            benchUpdateWrite(benchUpdateDir() + "/served/f" + std::to_string(i), kFetchFileBytes,
                             static_cast<unsigned>(i));
        }
        return std::vector<std::string>{"/usr/bin/python3", "-u", "-B",
                                        TESSERA_SOURCE_DIR "/tests/updater/update_test_server.py", "--root",
                                        benchUpdateDir() + "/served", "--lifetime", "600"};
    }
}

// The first call writes the files and starts the server; it then stays up until the process exits.
LocalServer& benchUpdateServer() {
    static LocalServer server(benchUpdateServerArgs());
    return server;
}

std::string benchUpdateUrl(int i) {
    return "http://127.0.0.1:" + std::to_string(benchUpdateServer().port()) + "/files/f" + std::to_string(i);
}

void BM_FetchDownloader(benchmark::State& state) {
    // Port 0 is taken to mean that the server didn't start. The call also makes sure that starting
    // it falls outside the timed loop.
    if (benchUpdateServer().port() == 0) return state.SkipWithError("no server");
    const std::string out = benchUpdateDir() + "/fetched-ours/";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        // Made anew in each iteration with the clock running, so its set-up and teardown count,
        // just as starting the curl process does in the other benchmark.
        tessera::network::Downloader downloader;
        int ended = 0;
        int failed = 0;
        downloader.onFileTaskDone = [&](const tessera::network::DownloadTask&) { ++ended; };
        // An error also counts as ended; otherwise one failed file would keep the loop below
        // waiting until the deadline.
        downloader.onTaskError = [&](const tessera::network::DownloadTask&, int, int, const std::string&) {
            ++ended;
            ++failed;
        };
        for (int i = 0; i < kFetchFiles; ++i) {
            downloader.createDownloadFileTask(benchUpdateUrl(i), out + "f" + std::to_string(i), std::to_string(i));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ended < kFetchFiles && std::chrono::steady_clock::now() < deadline) {
            // No main loop runs here, so the scheduler is turned by hand to let the downloader
            // make progress and report back.
            tessera::Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::yield();
        }
        // Fewer than 200 ended means that the 60 seconds ran out first.
        if (ended < kFetchFiles || failed > 0) state.SkipWithError("downloads did not all finish");
    }
    state.SetItemsProcessed(state.iterations() * kFetchFiles);
}
BENCHMARK(BM_FetchDownloader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FetchCurlParallel(benchmark::State& state) {
    if (benchUpdateServer().port() == 0) return state.SkipWithError("no server");
    const std::string out = benchUpdateDir() + "/fetched-curl/";
    const std::string config = benchUpdateDir() + "/curl.config";
    {
        // The inner scope closes the stream, so the whole list is on disk before curl reads it.
        std::ofstream file(config);
        for (int i = 0; i < kFetchFiles; ++i) {
            file << "url = \"" << benchUpdateUrl(i) << "\"\noutput = \"" << out << "f" << i << "\"\n";
        }
    }
    // The output directory is removed before each run, so --create-dirs is needed for curl to make
    // it again.
    const std::string command =
        "/usr/bin/curl -s --no-progress-meter --parallel --parallel-max 6 --create-dirs -K " + config;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * kFetchFiles);
}
BENCHMARK(BM_FetchCurlParallel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
