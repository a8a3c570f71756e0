#pragma once
// Paths that arrive from the network (manifest asset paths and search paths, zip entry
// names) are joined to the storage directory; only plain relative paths may be.

#include <string>

namespace tessera {
namespace extension {

// False for an absolute path, a ".." component, a backslash, a drive letter ("C:"), a NUL,
// or (unless `allowEmpty`) the empty path.
bool isSafeUpdatePath(const std::string& path, bool allowEmpty = false);

// Dotted versions compared part by part: numbers as numbers, other parts as text; a
// missing part sorts first. Negative, 0 or positive as for strcmp.
int compareUpdateVersions(const std::string& a, const std::string& b);

// The lowercase hex MD5 of the file, or "" when it cannot be read.
std::string fileMd5Hex(const std::string& path);

// True for 32 hex digits (either case): a checksum that can be checked.
bool isMd5Hex(const std::string& text);

} // namespace extension
} // namespace tessera
