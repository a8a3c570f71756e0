#pragma once
#include <string>

namespace studio {

// Whether a file name read from an editor data file stays inside the resource roots: data
// files can be replaced by a hot update, so absolute paths and ".." steps are refused (false
// and a log line naming `what`).
bool isBundleRelativePath(const std::string& path, const char* what);

} // namespace studio
