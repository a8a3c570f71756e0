// libFuzzer entry: bytes read as a zip archive through FileUtils, entry by entry: stored and
// deflated entries, declared sizes, names and checksums. The names are listed here with the
// archive library; the reading is the engine's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <minizip/unzip.h>

#include "FuzzFiles.h"
#include "tessera/platform/TSFileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzInputFile("fuzz.zip", data, size);
    std::vector<std::string> names;
    if (unzFile archive = unzOpen64(path.c_str())) {
        for (int status = unzGoToFirstFile(archive); status == UNZ_OK && names.size() < 16;
             status = unzGoToNextFile(archive)) {
            char name[260];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            names.emplace_back(name);
        }
        unzClose(archive);
    }
    names.emplace_back("missing");
    for (const std::string& name : names) {
        ssize_t length = 0;
        unsigned char* bytes = tessera::FileUtils::getInstance()->loadFileBytesFromZip(path, name, &length);
        if (bytes != nullptr && length < 0) __builtin_trap();
        std::free(bytes);
    }
    return 0;
}
