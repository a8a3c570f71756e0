#include "tessera/platform/TSATITC.h"

#include <cstddef>

#include "tessera/platform/TSS3TC.h"

namespace tessera {

using namespace blockdecode;

namespace {

// Channel values of a palette entry, lowest pixel byte first.
struct Entry {
    int c[3];
};

void decodeColourBlock(const uint8_t* p, uint32_t opaqueAlpha, uint32_t* pixels) {
    const uint16_t c0 = readLE16(p);
    const uint16_t c1 = readLE16(p + 2);
    // Colour 0 is 5:5:5 with the method in bit 15; its middle field borrows bit 4 as
    // a sixth bit so both colours expand alike.
    const uint32_t mid0 = (c0 >> 4) & 0x3F;
    const Entry e0{{(c0 & 0x1F) << 3, static_cast<int>((mid0 << 2) | (mid0 >> 4)), ((c0 >> 10) & 0x1F) << 3}};
    const uint32_t mid1 = (c1 >> 5) & 0x3F;
    const Entry e1{{(c1 & 0x1F) << 3, static_cast<int>((mid1 << 2) | (mid1 >> 4)), ((c1 >> 11) & 0x1F) << 3}};

    uint32_t palette[4];
    auto pack = [opaqueAlpha](const Entry& e) {
        return packRGBA(static_cast<uint32_t>(e.c[0]), static_cast<uint32_t>(e.c[1]),
                        static_cast<uint32_t>(e.c[2]), opaqueAlpha);
    };
    if (c0 & 0x8000) {
        // c0 - c1 / 4 per channel, kept at 0 rather than borrowing from the neighbour.
        Entry low{};
        for (int i = 0; i < 3; ++i) {
            const int v = e0.c[i] - e1.c[i] / 4;
            low.c[i] = v < 0 ? 0 : v;
        }
        palette[0] = 0;
        palette[1] = pack(low);
        palette[2] = pack(e0);
        palette[3] = pack(e1);
    } else {
        Entry one{}, two{};
        for (int i = 0; i < 3; ++i) {
            one.c[i] = ((2 * e0.c[i] + e1.c[i]) * 21) >> 6;
            two.c[i] = ((e0.c[i] + 2 * e1.c[i]) * 21) >> 6;
        }
        palette[0] = pack(e0);
        palette[1] = pack(one);
        palette[2] = pack(two);
        palette[3] = pack(e1);
    }
    uint32_t indices = readLE32(p + 4);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = palette[indices & 3];
        indices >>= 2;
    }
}

} // namespace

void atitcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCDecodeFlag flag) {
    if (flag != ATITCDecodeFlag::ATC_RGB && flag != ATITCDecodeFlag::ATC_EXPLICIT_ALPHA &&
        flag != ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA) {
        return;
    }
    const bool rgbOnly = flag == ATITCDecodeFlag::ATC_RGB;
    const size_t blockBytes = rgbOnly ? 8 : 16;
    const int blocksWide = width / 4;
    const int blocksHigh = height / 4;
    const uint8_t* p = encoded;
    uint32_t pixels[16];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx, p += blockBytes) {
            if (rgbOnly) {
                decodeColourBlock(p, 255, pixels);
            } else {
                decodeColourBlock(p + 8, 0, pixels);
                if (flag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA) {
                    addExplicitAlpha(readLE64(p), pixels);
                } else {
                    addInterpolatedAlpha(readLE64(p), pixels);
                }
            }
            storeBlock(pixels, decoded, width, bx, by);
        }
    }
}

} // namespace tessera
