/*
 * Judges the text of a path alone, without asking the file system: it is split at slashes and
 * backslashes, so "a/../b" is refused while "a..b/c" and an empty path pass.
 */
#include "tessera/editor-support/studio/TSDataPath.h"

#include "tessera/core/TSLog.h"

namespace studio {

bool isBundleRelativePath(const std::string& path, const char* what)
{
    bool safe = path.empty() || (path[0] != '/' && path[0] != '\\');
    size_t start = 0;
    while (safe && start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) safe = false;
        start = end + 1;
    }
    if (!safe) tessera::log("%s: \"%s\" leaves the resource folders; it is refused", what, path.c_str());
    return safe;
}

} // namespace studio
