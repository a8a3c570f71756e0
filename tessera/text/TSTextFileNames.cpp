#include "tessera/text/TSTextFileNames.h"

#include "tessera/core/TSLog.h"

namespace tessera {

bool isSafeDataFileName(const std::string& name, const char* what) {
    bool safe = name.empty() || name[0] != '/';
    size_t start = 0;
    while (safe && start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) safe = false;
        start = end + 1;
    }
    if (!safe) log("%s: refusing the file name \"%s\": it must stay beside the file that names it", what, name.c_str());
    return safe;
}

} // namespace tessera
