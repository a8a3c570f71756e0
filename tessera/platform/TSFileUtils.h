#pragma once
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSData.h"
#include "tessera/core/TSValue.h"

namespace tessera {

// The one gateway that turns a resource name into a full path and reads or writes
// files. A name is renamed through the lookup dictionary, then searched in every
// search path (outer) and every resolution directory (inner); results are cached
// under the name as asked for. Writers and file-system changes take full paths.
//
// Main thread only: the cache and the lists are not locked. The platform part
// (bundle, writable directory, property lists) comes from the one concrete
// subclass, which getInstance creates.
class FileUtils {
public:
    // Creates the platform's singleton on first use; null when its init fails.
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    // Text of the file up to its first zero byte; empty on failure.
    virtual std::string getStringFromFile(const std::string& filename);
    // Whole file; empty on failure.
    virtual Data loadFileData(const std::string& filename);
    // Whole file read with the fopen `mode` into a malloc'd buffer that the caller
    // frees; null with *size 0 on failure.
    virtual unsigned char* loadFileBytes(const std::string& filename, const char* mode, ssize_t* size);
    // One entry (case-sensitive name) of the zip archive at `zipFilePath` (not
    // resolved) into a malloc'd buffer that the caller frees; null with *size 0 on failure.
    virtual unsigned char* loadFileBytesFromZip(const std::string& zipFilePath, const std::string& filename,
                                                ssize_t* size);

    // Full path of a resource name, empty when it is found nowhere. Absolute names
    // come back unchanged, unchecked.
    virtual std::string fullPathForFilename(const std::string& filename);

    // Reads a property list {"metadata": {"version": 1}, "filenames": {...}} and,
    // when it is version 1, makes its "filenames" the lookup dictionary.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    // Directory part of relativeFile (up to its last "/") + the looked-up filename.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // Ends in "/". The path set by setWritablePath, or the platform's default.
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists. Readers resolve the name; failures give an empty container.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    // Writers take full paths and return whether the file was really written; a
    // failed write leaves an earlier file as it was.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeBytesToFile(const Data& data, const std::string& fullPath);
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);

    // The name to hand to fopen for a full path.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    virtual bool isFileExist(const std::string& filename) const;
    // From the last "." to the end, lower-cased, dot included; empty without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    // Creates every missing directory along the path.
    virtual bool createDirectory(const std::string& path);
    // Removes the directory (the path must end in "/") and everything under it.
    virtual bool removeDirectory(const std::string& path);
    virtual bool removeFile(const std::string& filepath);
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // Bytes; 0 when a relative name is found nowhere, -1 when stat fails.
    virtual long getFileSize(const std::string& filepath);

    // Search configuration outside the virtual table.
    void addSearchPath(const std::string& path, bool front = false);
    // Stored as given: no "/" is added and the cache is kept.
    void setDefaultResourceRootPath(const std::string& path);
    const ValueMap& getFilenameLookupDictionary() const { return _filenameLookupDict; }
    // Name as asked for -> full path, as cached so far.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

protected:
    FileUtils();

    virtual bool init();
    // The dictionary's replacement for the name, or the name itself.
    virtual std::string lookupFilename(const std::string& filename) const;
    virtual bool isFileExistAtPath(const std::string& path) const = 0;
    virtual bool isDirectoryExistAtPath(const std::string& dirPath) const;
    virtual std::string findInSearchPath(const std::string& filename, const std::string& resolutionDirectory,
                                         const std::string& searchPath) const;
    virtual std::string fullPathInDirectory(const std::string& directory, const std::string& filename) const;

    // Behind getStringFromFile (asText: a zero byte is kept after the content but
    // not counted) and loadFileData.
    static Data readFileContents(const std::string& filename, bool asText);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    // Keyed by the name exactly as asked for. Filled by const lookups too.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
};

} // namespace tessera
