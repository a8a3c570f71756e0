/*
 * Unpacks a zip in two passes over one open handle. The first pass collects every entry name and
 * gives up at the first one refused; the second returns to the first entry and writes files and
 * directories in the same order. The list of names and the zip's cursor must therefore advance
 * together, one step per entry. A failure in the second pass returns at once, and entries already
 * renamed into place stay on disk.
 */
#include "tessera/updater/TSUpdatePackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/updater/TSUpdatePaths.h"

namespace tessera {
namespace extension {

namespace {

const size_t kUpdatePackageNameBuffer = 512;
const unsigned long kUpdatePackageUnixHost = 3;

struct UpdatePackageCloser {
    // unique_ptr calls this only for a non-null handle, so a failed open never reaches unzClose.
    void operator()(void* zip) const { unzClose(zip); }
};
using UpdatePackageZip = std::unique_ptr<void, UpdatePackageCloser>;

// The current entry's name, or false when it cannot be read or is unsafe.
bool updatePackageEntry(unzFile zip, std::string* name, const std::string& zipPath) {
    unz_file_info64 info;
    char buffer[kUpdatePackageNameBuffer];
    if (unzGetCurrentFileInfo64(zip, &info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK) {
        log("Updater: cannot read an entry of %s", zipPath.c_str());
        return false;
    }
    // The length test must come first: minizip writes no terminating NUL when the name fills the
    // buffer, and strlen would then run past it. The longest name accepted is thus 511 bytes. The
    // strlen comparison refuses a name with a NUL inside, which would otherwise be checked and
    // used in a shortened form.
    if (info.size_filename >= sizeof buffer || std::strlen(buffer) != info.size_filename) {
        log("Updater: %s holds an entry name that does not fit", zipPath.c_str());
        return false;
    }
    *name = buffer;
    // A directory entry is marked by its trailing slash, which is taken off for the check: "a/b/"
    // is checked as "a/b". An empty name and a lone "/" both give an empty path here and are
    // refused, so accepted names are never empty.
    const bool isDirectory = !name->empty() && name->back() == '/';
    const std::string bare = isDirectory ? name->substr(0, name->size() - 1) : *name;
    if (!isSafeUpdatePath(bare)) {
        log("Updater: %s holds an entry outside its root: %s", zipPath.c_str(), name->c_str());
        return false;
    }
    // The high byte of the version field names the system that made the entry; for Unix the top 16
    // bits of the external attributes are the file mode. For example 0xA1FF0000 gives mode 0xA1FF,
    // whose type bits 0xA000 equal S_IFLNK.
    if ((info.version >> 8) == kUpdatePackageUnixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK) {
        log("Updater: %s holds a symbolic link: %s", zipPath.c_str(), name->c_str());
        return false;
    }
    return true;
}

bool updatePackageMakeParents(const std::string& root, const std::string& name) {
    // For "a/b/c.png" this makes root + "a", then root + "a/b". The part after the last slash is
    // never made, and a name without a slash makes nothing.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        if (!FileUtils::getInstance()->createDirectory(root + name.substr(0, slash))) return false;
    }
    return true;
}

// Writes the current entry to `path` through a temporary file. Its size is what the data
// holds, whatever the header claims; the data must match the header's CRC.
bool updatePackageWriteEntry(unzFile zip, const std::string& path) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::string temporary = path + ".unzipping";
    ::unlink(temporary.c_str());
    // O_EXCL refuses any existing file, so the unlink above is needed to clear a temporary left by
    // an interrupted run.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    std::vector<char> buffer(8192);
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        // write may take fewer bytes than asked, so the rest is offered again until the whole
        // block is out.
        for (int done = 0; done < n;) {
            const ssize_t written = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (written <= 0) {
                ok = false;
                break;
            }
            done += static_cast<int>(written);
        }
        if (!ok) break;
    }
    // Closing the entry checks its CRC: a size or checksum that lies shows here.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok && crc == info.crc;
    // close stands before ok so that it runs even after an earlier failure; its own error counts
    // too, as a delayed write error can first show there.
    ok = ::close(fd) == 0 && ok;
    // rename replaces a link at the final name rather than writing through it.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

bool extractUpdatePackage(const std::string& zipPath, const std::string& root, bool createParents) {
    UpdatePackageZip zip(unzOpen64(FileUtils::getInstance()->getSuitableFOpen(zipPath).c_str()));
    if (!zip) {
        log("Updater: cannot open %s", zipPath.c_str());
        return false;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return false;
    // First pass: every name is checked before anything is written.
    std::vector<std::string> names;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        std::string name;
        if (!updatePackageEntry(zip.get(), &name, zipPath)) return false;
        names.push_back(name);
        // The cursor moves only while another entry follows, because stepping past the last one
        // returns an error code.
        if (i + 1 < global.number_entry && unzGoToNextFile(zip.get()) != UNZ_OK) return false;
    }
    // A failure to rewind is accepted for a zip with no entries: the loop below then does nothing
    // and the result is true.
    if (unzGoToFirstFile(zip.get()) != UNZ_OK && global.number_entry > 0) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string full = root + name;
        if (name.back() == '/') {
            if (!FileUtils::getInstance()->createDirectory(full.substr(0, full.size() - 1))) {
                log("Updater: cannot make the directory %s", full.c_str());
                return false;
            }
        } else {
            if (createParents && !updatePackageMakeParents(root, name)) return false;
            if (!updatePackageWriteEntry(zip.get(), full)) {
                log("Updater: cannot extract %s from %s", name.c_str(), zipPath.c_str());
                return false;
            }
        }
        if (i + 1 < names.size() && unzGoToNextFile(zip.get()) != UNZ_OK) return false;
    }
    return true;
}

} // namespace extension
} // namespace tessera
