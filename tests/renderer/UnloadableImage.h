#pragma once
// An 8x8 PVRTC image kept compressed, which the software GL cannot take: its upload fails.
// The caller claims PVRTC support first (Configuration::setSupportsPVRTC), or the image is
// decoded to pixels instead. Null when the image is refused; otherwise the caller releases it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "tessera/platform/TSImage.h"

namespace tessera {
namespace testing {

// The whole PVR file of that image.
inline std::vector<unsigned char> unloadablePvrtcFile() {
    std::vector<unsigned char> pvr(52 + 32, 0);
    const uint32_t header[] = {52, 8, 8, 0, 0x19 /* PVRTC 4bpp with alpha */, 32};
    std::memcpy(pvr.data(), header, sizeof(header));
    std::memcpy(&pvr[44], "PVR!", 4);
    return pvr;
}

inline Image* newUnloadablePvrtcImage() {
    const std::vector<unsigned char> pvr = unloadablePvrtcFile();
    Image* image = new Image();
    if (!image->initWithImageData(pvr.data(), static_cast<ssize_t>(pvr.size()))) {
        image->release();
        return nullptr;
    }
    return image;
}

} // namespace testing
} // namespace tessera
