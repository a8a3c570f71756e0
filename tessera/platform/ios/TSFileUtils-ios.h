#pragma once
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

// The platform's FileUtils: relative names are looked up in the application
// bundle, absolute ones on the file system; the writable directory defaults to
// the application's Documents directory; property lists are read (XML or binary)
// and written (XML, atomically) through the host's serialisation.
class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) override;
    bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) override;
    // Atomic: a failed write leaves an earlier file untouched.
    bool writeBytesToFile(const Data& data, const std::string& fullPath) override;

    // The bundle directory taken at construction.
    const std::string& getBundlePath() const { return _bundlePath; }

protected:
    bool isFileExistAtPath(const std::string& path) const override;
    std::string fullPathInDirectory(const std::string& directory, const std::string& filename) const override;

private:
    // Reads and parses the list at a resolved path; NONE (after a log line) on failure.
    Value readPropertyListFile(const std::string& filename);
    bool writePropertyList(const Value& root, const std::string& fullPath);

    std::string _bundlePath;
};

} // namespace tessera
