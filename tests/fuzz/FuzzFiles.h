#pragma once
// Shared by the fuzz targets whose readers take a file: a scratch directory of the process,
// the input written there under the name the reader expects, and real fixtures beside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline const std::string& fuzzScratchDir() {
    static const std::string dir = [] {
        std::string path = "/tmp/tessera-fuzz-" + std::to_string(getpid());
        mkdir(path.c_str(), 0700);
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

// The input as a file named `name` in the scratch directory; its path, empty on failure.
inline std::string fuzzInputFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = fuzzScratchDir() + "/" + name;
    return fuzzWriteFile(path, data, size) ? path : std::string();
}

// A fixture of the tests (path below tests/) copied into the scratch directory as `name`.
inline std::string fuzzFixtureCopy(const std::string& fixture, const std::string& name) {
    const std::string source = std::string(TESSERA_SOURCE_DIR) + "/tests/" + fixture;
    const std::string path = fuzzScratchDir() + "/" + name;
    FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return std::string();
    std::string bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    std::fclose(in);
    return fuzzWriteFile(path, bytes.data(), bytes.size()) ? path : std::string();
}
