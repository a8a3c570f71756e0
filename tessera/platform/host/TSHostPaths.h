#pragma once
#include <string>

// The host's stand-in for the application's directories: the bundle (read-only
// resources and scripts) and the Documents, Caches and temporary directories
// (writable, private to the application). Every directory is settable; the
// defaults suit a player run from the repository. Paths are absolute and carry
// no trailing "/". Safe to call from any thread.
namespace tessera {
namespace host {

// Default: the first "samples/bundle" found walking up from the executable's
// directory, then from the current directory; else the current directory.
std::string getBundleDirectory();
// Default: $XDG_DATA_HOME (or ~/.local/share) + "/tessera/Documents".
std::string getDocumentsDirectory();
// Default: $XDG_CACHE_HOME (or ~/.cache) + "/tessera/Caches".
std::string getCachesDirectory();
// Default: a directory of our own under $TMPDIR (or /tmp), made with mode 0700.
std::string getTemporaryDirectory();

// An empty argument restores the default. A relative directory is taken from the
// current directory. The writable directories are created (mode 0700) when first
// handed out.
void setBundleDirectory(const std::string& dir);
void setDocumentsDirectory(const std::string& dir);
void setCachesDirectory(const std::string& dir);
void setTemporaryDirectory(const std::string& dir);

// True when something (file or directory) exists at the absolute path.
bool fileExistsAtPath(const std::string& path);

// The bundle's resource lookup: the absolute path of `name` inside `directory`
// (relative to the bundle directory `bundle`, empty or ending in "/"), or empty
// when the bundle holds no such file or directory.
std::string bundlePathForResource(const std::string& bundle, const std::string& name,
                                  const std::string& directory);

// Writes the bytes to a temporary file beside `path`, flushes it and renames it
// over `path`, so a failed write leaves any earlier file untouched. A path that
// names something other than a regular file (a device, a pipe) is written in
// place. Returns whether every byte reached the file; logs the reason otherwise.
// `mode` (permission bits) when not negative, else the mode of the file replaced or
// what a plain create gives.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, int mode = -1);

} // namespace host
} // namespace tessera
