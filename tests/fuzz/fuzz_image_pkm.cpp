/*
 * Passes each input to fuzzImage as ETC and returns its result.
 */
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImage(data, size, tessera::Image::Format::ETC);
}
