/*
 * Finds resource files by relative name, reads them whole into memory, and writes, creates,
 * renames or removes files by path. A relative name goes through the lookup dictionary, then is
 * tried under each search path with each resolution directory; the first hit is kept in
 * _fullPathCache under the name the caller used. Since a cached answer depends on all three
 * inputs, the setters that replace the dictionary, the search paths or the resolution orders clear
 * the cache first. Readers resolve names this way and then load the result, while the writing and
 * removing calls use the path as given.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/TSFileUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include "tessera/core/TSLog.h"

namespace tessera {

// readFileContents works through this pointer and answers with empty Data while it is null.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Process-wide, as the scripts expect; no output depends on it.
bool s_popupNotify = true;

bool endsWithSlash(const std::string& s)
{
    return !s.empty() && s.back() == '/';
}

// Whether an entry's declared sizes fit its archive: the size is allocated before a byte
// is read, so a damaged or hostile header must not choose it. Deflate expands at most
// 1032 to 1; a stored entry is as long as its data.
bool zipEntryFits(const std::string& zipFilePath, const std::string& name, const unz_file_info64& info)
{
    // The tests build on each other: the archive's real length bounds the compressed size, which
    // in turn bounds the uncompressed one. SIZE_MAX / 2 keeps the length representable as ssize_t.
    // For a deflated entry of 1000 bytes the largest size accepted is 1033031, because the
    // division rounds down to 1000.
    struct stat archive;
    const bool fits = stat(zipFilePath.c_str(), &archive) == 0 &&
                      info.compressed_size <= static_cast<uint64_t>(archive.st_size) &&
                      info.uncompressed_size <= SIZE_MAX / 2 &&
                      (info.compression_method == 0 ? info.uncompressed_size <= info.compressed_size
                                                    : info.uncompressed_size / 1032 <= info.compressed_size);
    if (!fits) {
        log("FileUtils: %s in %s claims %llu bytes, more than the archive can hold; not read", name.c_str(),
            zipFilePath.c_str(), static_cast<unsigned long long>(info.uncompressed_size));
    }
    return fits;
}

} // namespace

void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

// Takes the object out of the script engine's records before its memory goes, so that scripts are
// not left with a dead pointer.
FileUtils::~FileUtils() { ScriptEngineManager::removePlainObject(this); }

bool FileUtils::init()
{
    // Takes the root as it is at this moment, so it has to be set before init runs. The empty
    // resolution entry makes files directly in a search path reachable.
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries()
{
    _fullPathCache.clear();
}

// ---------------------------------------------------------------------------
// Reading

Data FileUtils::readFileContents(const std::string& filename, bool asText)
{
    // Uses the shared object rather than an instance, for both the lookup and the path conversion.
    if (filename.empty() || !s_sharedFileUtils)
        return Data();
    FileUtils* utils = s_sharedFileUtils;
    std::string fullPath = utils->getSuitableFOpen(utils->fullPathForFilename(filename));
    if (fullPath.empty())
        return Data();
    FILE* fp = fopen(fullPath.c_str(), asText ? "rt" : "rb");
    if (!fp)
        return Data();

    // The checks run on the opened file, not on the path, so they describe the same file that is
    // then read.
    struct stat st;
    // A directory opens for reading here but has no content to give.
    if (fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(fp);
        return Data();
    }
    long size = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        size = ftell(fp);
    // An empty file ends here too, so callers get the same empty Data for it as for a missing one.
    if (size <= 0 || fseek(fp, 0, SEEK_SET) != 0) {
        fclose(fp);
        return Data();
    }
    // Text gets one extra byte for the terminator, which is not part of the length reported by
    // Data.
    size_t capacity = static_cast<size_t>(size) + (asText ? 1 : 0);
    auto* buffer = static_cast<unsigned char*>(malloc(capacity));
    if (!buffer) {
        fclose(fp);
        return Data();
    }
    size_t readCount = fread(buffer, 1, static_cast<size_t>(size), fp);
    fclose(fp);
    // Placed at readCount, not size, so that a read that came up short is still terminated right
    // after its last byte.
    if (asText)
        buffer[readCount] = '\0';
    // On success the buffer is handed to Data and must not be freed here; with nothing read it was
    // never handed over, so it is freed.
    Data data;
    if (readCount > 0)
        data.fastSet(buffer, static_cast<ssize_t>(readCount));
    else
        free(buffer);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    // Asking for text is required: the string below is built from a bare pointer and runs to the
    // first zero byte.
    Data data = readFileContents(filename, true);
    if (data.isNull())
        return "";
    // The buffer holds a zero byte past its counted bytes.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::loadFileData(const std::string& filename)
{
    return readFileContents(filename, false);
}

unsigned char* FileUtils::loadFileBytes(const std::string& filename, const char* mode, ssize_t* size)
{
    // Cleared before any early return, so a caller that sees null also sees a size of 0.
    if (size)
        *size = 0;
    if (filename.empty() || !mode)
        return nullptr;
    std::string fullPath = getSuitableFOpen(fullPathForFilename(filename));
    if (fullPath.empty())
        return nullptr;
    FILE* fp = fopen(fullPath.c_str(), mode);
    if (!fp)
        return nullptr;
    struct stat st;
    long length = -1;
    if (fstat(fileno(fp), &st) == 0 && !S_ISDIR(st.st_mode) && fseek(fp, 0, SEEK_END) == 0)
        length = ftell(fp);
    // Unlike readFileContents, a length of 0 is accepted here: an empty file gives a non-null
    // buffer and size 0, and null means failure.
    if (length < 0 || fseek(fp, 0, SEEK_SET) != 0) {
        fclose(fp);
        return nullptr;
    }
    // At least one byte so that an empty file still gives a buffer to free.
    auto* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(length) + 1));
    if (!buffer) {
        fclose(fp);
        return nullptr;
    }
    // The size reported is what fread delivered, which can be below the measured length, for
    // instance when a text mode or a shrinking file is involved. The caller owns the buffer and
    // releases it with free.
    size_t readCount = fread(buffer, 1, static_cast<size_t>(length), fp);
    fclose(fp);
    if (size)
        *size = static_cast<ssize_t>(readCount);
    return buffer;
}

unsigned char* FileUtils::loadFileBytesFromZip(const std::string& zipFilePath, const std::string& filename,
                                               ssize_t* size)
{
    if (size)
        *size = 0;
    if (zipFilePath.empty())
        return nullptr;
    // The archive path is used as given, without a search; from here on every path reaches
    // unzClose.
    unzFile file = unzOpen(zipFilePath.c_str());
    if (!file)
        return nullptr;

    unsigned char* buffer = nullptr;
    // 1: case-sensitive name comparison.
    if (unzLocateFile(file, filename.c_str(), 1) == UNZ_OK) {
        char entryName[260];
        unz_file_info64 info;
        // The order matters: the declared size is checked before the entry is opened and before
        // anything is allocated from it.
        if (unzGetCurrentFileInfo64(file, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) == UNZ_OK &&
            zipEntryFits(zipFilePath, filename, info) && unzOpenCurrentFile(file) == UNZ_OK) {
            size_t length = static_cast<size_t>(info.uncompressed_size);
            buffer = static_cast<unsigned char*>(malloc(length > 0 ? length : 1));
            // Read until the entry ends: a damaged archive may hold fewer bytes
            // than its header claims, and a short read must not pass as the file.
            size_t total = 0;
            bool ok = buffer != nullptr;
            while (ok && total < length) {
                // minizip takes the count as unsigned and returns the bytes read as int, so a
                // request is capped at 1 GiB to fit both. An entry of 2.5 GiB needs at least three
                // reads.
                unsigned chunk = static_cast<unsigned>(std::min<size_t>(length - total, 1u << 30));
                int n = unzReadCurrentFile(file, buffer + total, chunk);
                // Zero means the entry ended before its declared length, which counts as a failure
                // just like a negative error code.
                if (n <= 0)
                    ok = false;
                else
                    total += static_cast<size_t>(n);
            }
            // UNZ_CRCERROR here means the bytes do not match the entry.
            if (unzCloseCurrentFile(file) != UNZ_OK)
                ok = false;
            // Either the whole entry is returned or nothing: a partial buffer is freed and *size
            // stays 0.
            if (ok) {
                if (size)
                    *size = static_cast<ssize_t>(length);
            } else {
                free(buffer);
                buffer = nullptr;
            }
        }
    }
    unzClose(file);
    return buffer;
}

// ---------------------------------------------------------------------------
// Resolution

std::string FileUtils::lookupFilename(const std::string& filename) const
{
    // A name without an entry stands for itself, so the dictionary needs to list only the files
    // that are redirected.
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    return it->second.asString();
}

std::string FileUtils::fullPathForFilename(const std::string& filename)
{
    if (filename.empty())
        return "";
    // Returned without checking that the file exists, so a non-empty answer proves existence only
    // for relative names.
    if (isAbsolutePath(filename))
        return filename;

    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end())
        return cached->second;

    const std::string newFilename = lookupFilename(filename);
    // The search path is the outer loop, so an earlier path wins over an earlier resolution: any
    // match in the first path is taken before the second path is tried.
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = findInSearchPath(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // The key is the name before the dictionary lookup, so a later hit skips that step
                // as well. Misses are not stored, so a file that appears later can still be found.
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    return "";
}

std::string FileUtils::findInSearchPath(const std::string& filename, const std::string& resolutionDirectory,
                                        const std::string& searchPath) const
{
    // The resolution directory goes between the file's own directory and its name: "ui/button.png"
    // with "hd/" under "/app/" is looked for at "/app/ui/hd/button.png".
    std::string file = filename;
    std::string fileDir;
    size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        fileDir = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return fullPathInDirectory(searchPath + fileDir + resolutionDirectory, file);
}

std::string FileUtils::fullPathInDirectory(const std::string& directory, const std::string& filename) const
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += filename;
    // An empty string means not found, which is what the search loop tests for.
    return isFileExistAtPath(path) ? path : std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    // Keeps the directory of relativeFile with its slash and adds the mapped name: "button.png"
    // beside "ui/menu.plist" gives "ui/button.png". Existence is not checked.
    size_t slash = relativeFile.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return dir + lookupFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    _fullPathCache.clear();
    // Passing the object's own dictionary is allowed: the copy is skipped, but the cache is still
    // cleared.
    if (&filenameLookupDict != &_filenameLookupDict)
        _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
    // Needs a subclass that parses property lists; the base method returns an empty map and the
    // load stops at the next test.
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty())
        return;
    // A file whose parts are missing or of the wrong kind leaves the dictionary as it was.
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    // Only a version that reads as 1 is accepted; otherwise the current dictionary stays in force.
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP)
        return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// ---------------------------------------------------------------------------
// Search configuration

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    // Copied by value because the slash is added to the entry itself.
    for (std::string entry : searchResolutionsOrder) {
        if (entry.empty())
            hasEmpty = true;
        else if (!endsWithSlash(entry))
            entry += '/';
        _searchResolutionsOrderArray.push_back(entry);
    }
    // Without an empty entry, files that have no resolution variant could not be found. {"hd"}
    // becomes {"hd/", ""}.
    if (!hasEmpty)
        _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string entry = order;
    if (!entry.empty() && !endsWithSlash(entry))
        entry += '/';
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    else
        _searchResolutionsOrderArray.push_back(entry);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const std::string& path : searchPaths) {
        // Relative paths are placed under the default root; an empty one becomes the root itself
        // and so counts as listing it.
        std::string entry = isAbsolutePath(path) ? path : _defaultResRootPath + path;
        if (!entry.empty() && !endsWithSlash(entry))
            entry += '/';
        if (entry == _defaultResRootPath)
            hasDefaultRoot = true;
        _searchPathArray.push_back(entry);
    }
    // The root stays searchable as the last resort unless the caller gave it a place: with root
    // "/app/", {"mods"} becomes {"/app/mods/", "/app/"}.
    if (!hasDefaultRoot)
        _searchPathArray.push_back(_defaultResRootPath);
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::string entry = isAbsolutePath(path) ? path : _defaultResRootPath + path;
    if (!entry.empty() && !endsWithSlash(entry))
        entry += '/';
    // Placed in front, the path is tried before the present ones; at the back, it is tried after
    // the root that init added.
    if (front)
        _searchPathArray.insert(_searchPathArray.begin(), entry);
    else
        _searchPathArray.push_back(entry);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPathArray;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    // The path should end in a slash: it is joined to relative paths without a separator, and
    // setSearchPaths compares finished entries with it. Entries already in the search list keep
    // the old root.
    _defaultResRootPath = path;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

// ---------------------------------------------------------------------------
// Property lists: the platform subclass supplies them.

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/)
{
    // An empty map is also the sign of failure that loadFilenameLookupDictionaryFromFile looks
    // for.
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/)
{
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/)
{
    return ValueVector();
}

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/)
{
    // Reports failure, so a caller without a platform subclass learns that nothing was written.
    return false;
}

bool FileUtils::writeValueMapToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/)
{
    return false;
}

bool FileUtils::writeValueVectorToFile(const ValueVector& /*vecData*/, const std::string& /*fullPath*/)
{
    return false;
}

// ---------------------------------------------------------------------------
// Writing and file-system changes (full paths only)

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath)
{
    Data data;
    // The length is passed along, so zero bytes inside the string are written too.
    data.copy(reinterpret_cast<const unsigned char*>(dataStr.data()), static_cast<ssize_t>(dataStr.size()));
    return writeBytesToFile(data, fullPath);
}

bool FileUtils::writeBytesToFile(const Data& data, const std::string& fullPath)
{
    std::string path = getSuitableFOpen(fullPath);
    if (path.empty())
        return false;
    // Creates or empties the file but not its directory, which must already exist.
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) {
        tessera::log("FileUtils: cannot open %s for writing: %s", path.c_str(), strerror(errno));
        return false;
    }
    // Null data is a valid request and leaves an empty file.
    size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    // A short write or a failed flush on close means the file is not what was asked.
    bool ok = size == 0 || fwrite(data.getBytes(), 1, size, fp) == size;
    if (fclose(fp) != 0)
        ok = false;
    if (!ok)
        tessera::log("FileUtils: cannot write %s: %s", path.c_str(), strerror(errno));
    return ok;
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    // Hands the path back unchanged. readFileContents, loadFileBytes and writeBytesToFile pass
    // their paths through here just before fopen, which makes it the one place to convert them.
    return filenameUtf8;
}

bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return isFileExistAtPath(filename);
    // The lookup may add to the path cache, which is why the const is cast away.
    return !const_cast<FileUtils*>(this)->fullPathForFilename(filename).empty();
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos)
        return "";
    // The dot is kept and the case folded: "Hero.PNG" gives ".png".
    std::string ext = filePath.substr(dot);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char holds for non-ASCII bytes where it is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistAtPath(const std::string& dirPath) const
{
    struct stat st;
    return stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath))
        return isDirectoryExistAtPath(dirPath);

    // The cache is shared with file lookups, so a hit may name something other than a directory
    // and is tested again.
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end())
        return isDirectoryExistAtPath(cached->second);

    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistAtPath(candidate)) {
                _fullPathCache.emplace(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    // Having nothing to do counts as success, so the call can be repeated.
    if (isDirectoryExist(path))
        return true;

    // Components end with their separator; a path without a trailing separator
    // ends with its last name.
    std::vector<std::string> components;
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            components.push_back(path.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < path.size())
        components.push_back(path.substr(start));

    // The prefix grows by one component per turn, so parents are made before their children:
    // "/a/b" tries "/", "/a/" and "/a/b".
    std::string prefix;
    for (const std::string& component : components) {
        prefix += component;
        if (DIR* dir = opendir(prefix.c_str())) {
            closedir(dir);
            continue;
        }
        // EEXIST is not an error, since the name may have been created after opendir looked. The
        // mode 0777 is narrowed by the process's umask. On failure the directories made so far
        // remain.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            tessera::log("FileUtils: cannot create directory %s: %s", prefix.c_str(), strerror(errno));
            return false;
        }
    }
    return true;
}

namespace {

// Called by nftw for each entry. A non-zero return stops the walk, so the first failure ends the
// removal and what was removed before it stays removed.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (remove(path) != 0) {
        tessera::log("Fail to remove: %s ", path);
        return -1;
    }
    return 0;
}

} // namespace

bool FileUtils::removeDirectory(const std::string& path)
{
    // The trailing slash is demanded as a sign that a directory is meant. An empty path gets past
    // this test, but nftw fails on it and the answer is still false.
    if (!path.empty() && !endsWithSlash(path))
        return false;
    // Children before their directory, links removed rather than followed, and at
    // most 64 directory descriptors open. No shell: the path is never interpreted.
    return nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath)
{
    // The C function also removes an empty directory, not just a file.
    return remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    // The parts are joined as they are, so path must end with its separator.
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    // On POSIX systems an existing file at the new path is replaced, and a move to another file
    // system fails.
    return rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath)
{
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        // A relative name that no search path holds gives 0, while a path that stat cannot read
        // gives -1, so callers have to consider both.
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty())
            return 0;
    }
    struct stat st;
    if (stat(fullPath.c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

} // namespace tessera
