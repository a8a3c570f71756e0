/*
 * Returns the version as a string literal, so callers must not free it.
 */
#include "tessera/core/TSVersion.h"

namespace tessera {

const char* tesseraVersion() { return "tessera-3.10"; }

} // namespace tessera
