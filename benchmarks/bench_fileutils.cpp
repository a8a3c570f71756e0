// Resolving 10,000 resource names through four search paths and two resolution
// directories, with the full-path cache warm and with it purged before each pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNames = 10000;
constexpr int kSearchPaths = 4;

// Files spread over the search paths, so a name is found after 1 to 4 paths
// (each with a miss in "hd/" first).
struct Tree {
    Tree()
    {
        for (int i = 0; i < kNames && !root.empty(); ++i) {
            std::string name = "dir" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".png";
            fs::path path = fs::path(root) / ("s" + std::to_string(i % kSearchPaths)) / name;
            fs::create_directories(path.parent_path());
            if (FILE* f = fopen(path.c_str(), "wb"))
                fclose(f);
            names.push_back(name);
        }
    }
    tessera::testing::TempDir dir{"tessera-bench"};
    std::string root = dir.path();
    std::vector<std::string> names;
};

Tree& tree()
{
    static Tree t;
    return t;
}

tessera::FileUtils* configured()
{
    tessera::FileUtils* fu = tessera::FileUtils::getInstance();
    std::vector<std::string> paths;
    for (int i = 0; i < kSearchPaths; ++i)
        paths.push_back(tree().root + "/s" + std::to_string(i));
    fu->setSearchPaths(paths);
    fu->setSearchResolutionsOrder({"hd", ""});
    return fu;
}

void resolveAll(tessera::FileUtils* fu, benchmark::State& state)
{
    for (const std::string& name : tree().names) {
        std::string path = fu->fullPathForFilename(name);
        if (path.empty())
            state.SkipWithError("name not found");
        benchmark::DoNotOptimize(path);
    }
}

void BM_Resolve10kCached(benchmark::State& state)
{
    tessera::FileUtils* fu = configured();
    resolveAll(fu, state);  // warm the cache
    for (auto _ : state)
        resolveAll(fu, state);
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_Resolve10kCached)->Unit(benchmark::kMillisecond);

void BM_Resolve10kUncached(benchmark::State& state)
{
    tessera::FileUtils* fu = configured();
    for (auto _ : state) {
        fu->purgeCachedEntries();
        resolveAll(fu, state);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_Resolve10kUncached)->Unit(benchmark::kMillisecond);

} // namespace
