#pragma once
// Shared by the fuzz targets whose readers take a file: a scratch directory of the process,
// the input written there under the name the reader expects, and real fixtures beside it.
// A file that cannot be written stops the run (see FuzzSetUp.h).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzSetUp.h"

inline const std::string& fuzzScratchDir() {
    static const std::string dir = [] {
        std::string path = "/tmp/tessera-fuzz-" + std::to_string(getpid());
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fuzzSetUpFailedErrno("scratch directory " + path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all("/tmp/tessera-fuzz-" + std::to_string(getpid()), ignored);
        });
        return path;
    }();
    return dir;
}

inline bool fuzzWriteFile(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The input as a file named `name` in the scratch directory; its path.
inline std::string fuzzInputFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = fuzzScratchDir() + "/" + name;
    if (!fuzzWriteFile(path, data, size)) fuzzSetUpFailedErrno("writing the input to " + path);
    return path;
}

// A folder of the tests' fixtures (path below tests/), for a search path; its path.
inline std::string fuzzFixtureFolder(const std::string& folder) {
    const std::string path = std::string(TESSERA_SOURCE_DIR) + "/tests/" + folder;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) fuzzSetUpFailed("no fixture folder " + path);
    return path;
}

// A fixture of the tests (path below tests/) copied into the scratch directory as `name`; its path.
inline std::string fuzzFixtureCopy(const std::string& fixture, const std::string& name) {
    const std::string source = std::string(TESSERA_SOURCE_DIR) + "/tests/" + fixture;
    const std::string path = fuzzScratchDir() + "/" + name;
    FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) fuzzSetUpFailedErrno("fixture " + source);
    std::string bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    std::fclose(in);
    if (!fuzzWriteFile(path, bytes.data(), bytes.size())) fuzzSetUpFailedErrno("copying fixture " + source + " to " + path);
    return path;
}
