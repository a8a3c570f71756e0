/*
 * Decides whether a name found in a data file may be used, and logs a refusal.
 */
#include "tessera/text/TSTextFileNames.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"

namespace tessera {

bool isSafeDataFileName(const std::string& name, const char* what) {
    // An empty name has no leading slash, so the parent-step test alone decides it.
    const bool safe = (name.empty() || name[0] != '/') && !utils::hasParentStep(name);
    if (!safe) log("%s: refusing the file name \"%s\": it must stay beside the file that names it", what, name.c_str());
    return safe;
}

} // namespace tessera
