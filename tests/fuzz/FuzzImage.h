#pragma once
// Shared body of the image fuzz targets: each target keeps only the inputs that
// reach its own reader, so the fuzzer's effort stays on that format.
#include <cstddef>
#include <cstdint>

#include "tessera/platform/TSImage.h"

inline int fuzzImage(const uint8_t* data, size_t size, tessera::Image::Format format) {
    const auto length = static_cast<ssize_t>(size);
    if (tessera::Image::detectFormat(data, length) != format) {
        return -1;  // not added to the corpus
    }
    auto* image = new tessera::Image();
    image->initWithImageData(data, length);
    image->release();
    return 0;
}
