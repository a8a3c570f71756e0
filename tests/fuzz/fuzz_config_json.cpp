// libFuzzer entry: bytes read as the bundle's "config.json" by the shell's settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "ShellConfiguration.h"
#include "tessera/platform/TSFileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static runs its initialiser once per process, so the search path is added
    // on the first input and not again.
    static const bool searchPathSet = [] {
        tessera::FileUtils::getInstance()->addSearchPath(fuzzScratchDir(), true);
        return true;
    }();
    (void)searchPathSet;
    fuzzInputFile("config.json", data, size);
    // The settings singleton outlives a call, so it is dropped once the file is written and
    // getInstance() must make a new one.
    tessera::ShellConfiguration::destroyInstance();
    (void)tessera::ShellConfiguration::getInstance()->isLandscape();
    tessera::ShellConfiguration::destroyInstance();
    return 0;
}
