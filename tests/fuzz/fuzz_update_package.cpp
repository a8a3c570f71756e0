// libFuzzer target: a downloaded update package. The bytes are a zip extracted into a
// scratch root; whatever they hold, nothing may land outside the root and no link may
// appear anywhere.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSetUp.h"
#include "tessera/updater/TSUpdatePackage.h"

namespace {

// The directory is made once per process and shared by all inputs. mkdtemp fills in the X's in
// place, so the pattern must be a writable array.
std::string fuzzPackageScratch() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ts-fuzz-package-XXXXXX";
        if (mkdtemp(pattern) == nullptr) fuzzSetUpFailedErrno("scratch directory /tmp/ts-fuzz-package-*");
        return std::string(pattern);
    }();
    return dir;
}

} // namespace

// The root sits two levels down, at in/root under the scratch directory, so that an entry climbing
// out by one or two levels lands in a directory listed below: "../x" in "in", "../../x" in the
// scratch directory itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string dir = fuzzPackageScratch();
    std::error_code ec;
    fs::remove_all(dir + "/in", ec);
    // create_directories also returns false when the directory already exists, so leftovers of the
    // last input can't pass as a fresh root.
    if (ec || !fs::create_directories(dir + "/in/root", ec)) fuzzSetUpFailed("a fresh " + dir + "/in/root: " + ec.message());
    const std::string zip = dir + "/in/package.zip";
    {
        std::ofstream file(zip, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Closing flushes the buffer, so a late write error is seen by the check that follows.
        file.close();
        if (!file) fuzzSetUpFailed("writing the input to " + zip);
    }
    tessera::extension::extractUpdatePackage(zip, dir + "/in/root/", true);
    // Runs over what the first extraction left in the same root, with the flag reversed.
    tessera::extension::extractUpdatePackage(zip, dir + "/in/root/", false);
    for (const auto& entry : fs::directory_iterator(dir + "/in", ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "root" && name != "package.zip") std::abort();
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().filename() != "in") std::abort();
    }
    // Directory links aren't followed by default, so a link is met as an entry itself.
    for (auto it = fs::recursive_directory_iterator(dir + "/in/root", ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (it->is_symlink()) std::abort();
    }
    return 0;
}
