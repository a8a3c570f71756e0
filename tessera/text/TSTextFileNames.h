#pragma once
// File names that data files name (a ".fnt" file's page image, a character map's image).
// Hot update can replace such files, so their names stay beside the file that names them.

#include <string>

namespace tessera {

// False, with a log line naming `what`, for an absolute name or one with a ".." part.
bool isSafeDataFileName(const std::string& name, const char* what);

} // namespace tessera
