#pragma once
// Extraction of a downloaded zip package into a directory. Every entry name is checked
// before anything is written: an absolute name, a ".." component, a backslash, a drive
// letter, a name longer than the 512-byte name buffer or a symbolic link fails the whole
// package. Each file is written under a temporary name and renamed into place, so no file
// is ever half-written under its final name and none is written through a link.

#include <string>

namespace tessera {
namespace extension {

// `root` is the directory the entry names are relative to (ending in "/", or empty for
// plain concatenation as the caller's paths demand). With `createParents` false, a file
// entry's directories must already exist or come from earlier directory entries. False,
// with a log line, on any failure.
bool extractUpdatePackage(const std::string& zipPath, const std::string& root, bool createParents);

} // namespace extension
} // namespace tessera
