#pragma once

namespace tessera {

// "tessera-3.10".
const char* tesseraVersion();

} // namespace tessera
