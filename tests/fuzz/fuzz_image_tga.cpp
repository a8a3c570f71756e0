#include "FuzzImage.h"

// Data without a known signature is read as TGA.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImage(data, size, tessera::Image::Format::UNKNOWN);
}
