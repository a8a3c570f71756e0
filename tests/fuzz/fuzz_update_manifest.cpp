// libFuzzer target: a hot-update manifest's text. It is loaded, compared and diffed with a
// fixed manifest both ways, its download states are set and written back, and the written
// form must load again with the same assets.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

#include "FuzzSetUp.h"
#include "tessera/updater/TSManifest.h"

namespace {

std::string fuzzManifestScratch() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ts-fuzz-manifest-XXXXXX";
        if (mkdtemp(pattern) == nullptr) fuzzSetUpFailedErrno("scratch directory /tmp/ts-fuzz-manifest-*");
        return std::string(pattern);
    }();
    return dir;
}

void fuzzManifestWrite(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) fuzzSetUpFailed("writing " + path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tessera::extension::Manifest;
    const std::string dir = fuzzManifestScratch();
    const std::string input = dir + "/sub/input.manifest";
    static const bool prepared = [&] {
        fuzzManifestWrite(dir + "/fixed.manifest",
                          R"({"version":"1","packageUrl":"http://h","assets":{"a":{"md5":"1"},"b":{"path":"x/b"}},)"
                          R"("searchPaths":["s"]})");
        if (mkdir((dir + "/sub").c_str(), 0700) != 0) fuzzSetUpFailedErrno("directory " + dir + "/sub");
        return true;
    }();
    (void)prepared;
    fuzzManifestWrite(input, std::string(reinterpret_cast<const char*>(data), size));

    auto* fuzzed = new Manifest(input);
    auto* fixed = new Manifest(dir + "/fixed.manifest");
    fuzzed->sameVersionAs(fixed);
    fixed->sameVersionAs(fuzzed);
    if (fuzzed->isLoaded()) {
        fuzzed->diffAssets(fixed);
        fixed->diffAssets(fuzzed);
        std::unordered_map<std::string, tessera::extension::DownloadEntry> entries;
        fuzzed->unfinishedDownloads(entries);
        fuzzed->getSearchPaths();
        std::unordered_map<std::string, tessera::extension::ManifestAsset> assets = fuzzed->getAssetTable();
        for (const auto& entry : assets) fuzzed->setAssetState(entry.first, Manifest::DONE);
        const std::string written = dir + "/written.manifest";
        if (fuzzed->writeToFile(written)) {
            auto* again = new Manifest(written);
            // What was written reads back with the same assets, every one now done (but for an
            // asset whose value is not an object: it has nowhere to keep a state).
            if (!again->isLoaded() || again->getAssetTable().size() != assets.size()) std::abort();
            for (const auto& entry : again->getAssetTable()) {
                const bool defaults = entry.second.md5.empty() && entry.second.path == entry.first;
                if (entry.second.downloadState != Manifest::DONE && !defaults) std::abort();
            }
            again->release();
        }
    }
    fuzzed->release();
    fixed->release();
    return 0;
}
