/*
 * Finds files in the application bundle or on the file system and converts property lists to and
 * from Value trees. Lookups split on the first character: a leading "/" goes straight to the file
 * system, anything else is resolved against the bundle directory. The file readers share
 * readPropertyListFile and then check the root's type, so a missing file, a failed parse and a
 * root of the wrong kind reach the caller as an empty container. The writers end in one atomic
 * host write and return its result.
 */
#include "tessera/platform/ios/TSFileUtils-ios.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostPlist.h"

namespace tessera {

FileUtils* FileUtils::getInstance()
{
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        // If init fails the pointer goes back to null, so this call returns null and the next one
        // tries again from the start.
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : _bundlePath(host::getBundleDirectory())
{
}

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const
{
    // A path that has been set is returned exactly as stored; only the default gets a "/" appended
    // here.
    if (!_writablePath.empty())
        return _writablePath;
    // Not stored: the host may point the Documents directory elsewhere later.
    return host::getDocumentsDirectory() + "/";
}

bool FileUtilsApple::isFileExistAtPath(const std::string& path) const
{
    if (path.empty())
        return false;
    if (path[0] == '/')
        return host::fileExistsAtPath(path);
    // Splits after the last slash, which stays with the directory: "ui/icons/a.png" gives
    // "ui/icons/" and "a.png", while "a.png" gives an empty directory.
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return !host::bundlePathForResource(_bundlePath, file, dir).empty();
}

// An empty result means not found. An absolute directory is joined by plain concatenation, a
// relative one is looked up inside the bundle.
std::string FileUtilsApple::fullPathInDirectory(const std::string& directory, const std::string& filename) const
{
    if (!directory.empty() && directory[0] == '/') {
        // Search paths and directory parts already end in "/".
        std::string candidate = directory + filename;
        return host::fileExistsAtPath(candidate) ? candidate : std::string();
    }
    return host::bundlePathForResource(_bundlePath, filename, directory);
}

Value FileUtilsApple::readPropertyListFile(const std::string& filename)
{
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return Value();
    Data data = loadFileData(fullPath);
    if (data.isNull())
        return Value();
    Value root;
    std::string error;
    // A parse failure is logged but does not return early, so callers must test the type of the
    // root before using it.
    if (!host::readPropertyList(data.getBytes(), static_cast<size_t>(data.getSize()), root, &error))
        tessera::log("FileUtils: cannot read property list %s: %s", fullPath.c_str(), error.c_str());
    return root;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename)
{
    Value root = readPropertyListFile(filename);
    if (root.getType() != Value::Type::MAP)
        return ValueMap();
    // The root is a local that dies here, so nothing can see its map after the move.
    return std::move(root.asValueMap());
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize)
{
    // The size must be tested before the cast below: -1 converted to size_t would become the
    // largest possible length.
    if (!filedata || filesize <= 0)
        return ValueMap();
    Value root;
    std::string error;
    if (!host::readPropertyList(filedata, static_cast<size_t>(filesize), root, &error)) {
        tessera::log("FileUtils: cannot read property list data: %s", error.c_str());
        return ValueMap();
    }
    if (root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename)
{
    Value root = readPropertyListFile(filename);
    if (root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsApple::writePropertyList(const Value& root, const std::string& fullPath)
{
    // The whole list is turned into text in memory before the target path is touched.
    std::string xml = host::writePropertyListXML(root);
    return host::writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    return writeValueMapToFile(dict, fullPath);
}

bool FileUtilsApple::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath)
{
    return writePropertyList(Value(dict), fullPath);
}

bool FileUtilsApple::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath)
{
    return writePropertyList(Value(vecData), fullPath);
}

bool FileUtilsApple::writeBytesToFile(const Data& data, const std::string& fullPath)
{
    // Null data is not refused; it is passed on as a write of length 0.
    size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    return host::writeFileAtomically(getSuitableFOpen(fullPath), data.getBytes(), size);
}

} // namespace tessera
