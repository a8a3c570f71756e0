/*
 * Gives the image loader only buffers recognised as gzip or TSZ.
 */
#include <cstddef>
#include <cstdint>

#include "tessera/core/TSZipUtils.h"
#include "tessera/platform/TSImage.h"

// gzip and "TSZ" containers around any image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = static_cast<ssize_t>(size);
    if (!tessera::ZipUtils::isGZipBuffer(data, length) && !tessera::ZipUtils::isTSZBuffer(data, length)) {
        // With -1 libFuzzer keeps the input out of its corpus, so later mutations start from
        // wrapped data.
        return -1;
    }
    auto* image = new tessera::Image();
    image->initWithImageData(data, length);
    image->release();
    return 0;
}
