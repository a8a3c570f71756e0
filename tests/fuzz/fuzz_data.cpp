#include <cstddef>
#include <cstdint>

#include "tessera/core/TSData.h"

// Smoke target: copying arbitrary bytes into a Data and back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessera::Data d;
    d.copy(data, static_cast<ssize_t>(size));
    tessera::Data e(d);
    return e.getSize() == d.getSize() ? 0 : 1;
}
