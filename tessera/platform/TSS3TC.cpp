#include "tessera/platform/TSS3TC.h"

#include <cstddef>
#include <cstring>

namespace tessera {
namespace blockdecode {

uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readLE64(const uint8_t* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

void addExplicitAlpha(uint64_t alphaBits, uint32_t* pixels) {
    for (int i = 0; i < 16; ++i) {
        uint32_t alpha = static_cast<uint32_t>(alphaBits & 0xF) * 17;
        pixels[i] |= alpha << 24;
        alphaBits >>= 4;
    }
}

void addInterpolatedAlpha(uint64_t alphaBits, uint32_t* pixels) {
    const uint32_t a0 = static_cast<uint32_t>(alphaBits & 0xFF);
    const uint32_t a1 = static_cast<uint32_t>((alphaBits >> 8) & 0xFF);
    uint32_t table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 >= a1) {
        for (uint32_t i = 1; i < 7; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (uint32_t i = 1; i < 5; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t indices = alphaBits >> 16;
    for (int i = 0; i < 16; ++i) {
        pixels[i] |= table[indices & 7] << 24;
        indices >>= 3;
    }
}

void storeBlock(const uint32_t* block, uint8_t* decoded, int width, int bx, int by) {
    for (int y = 0; y < 4; ++y) {
        uint8_t* row = decoded + ((static_cast<size_t>(by) * 4 + y) * width + bx * 4) * 4;
        for (int x = 0; x < 4; ++x) {
            const uint32_t p = block[y * 4 + x];
            row[x * 4 + 0] = p & 0xFF;
            row[x * 4 + 1] = (p >> 8) & 0xFF;
            row[x * 4 + 2] = (p >> 16) & 0xFF;
            row[x * 4 + 3] = p >> 24;
        }
    }
}

} // namespace blockdecode

using namespace blockdecode;

namespace {

void expand565(uint16_t c, uint32_t rgb[3]) {
    const uint32_t g = (c >> 5) & 0x3F;
    rgb[0] = ((c >> 11) & 0x1F) << 3;
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (c & 0x1F) << 3;
}

// The colour half of a block: 8 bytes. `opaqueAlpha` is the alpha of the palette
// entries (255 for DXT1, 0 when an alpha half adds it per pixel).
void decodeColourBlock(const uint8_t* p, bool dxt1, uint32_t opaqueAlpha, uint32_t* pixels) {
    const uint16_t c0 = readLE16(p);
    const uint16_t c1 = readLE16(p + 2);
    uint32_t e0[3], e1[3];
    expand565(c0, e0);
    expand565(c1, e1);
    uint32_t palette[4];
    palette[0] = packRGBA(e0[0], e0[1], e0[2], opaqueAlpha);
    palette[1] = packRGBA(e1[0], e1[1], e1[2], opaqueAlpha);
    if (dxt1 && c0 <= c1) {
        palette[2] = packRGBA((e0[0] + e1[0]) >> 1, (e0[1] + e1[1]) >> 1, (e0[2] + e1[2]) >> 1, opaqueAlpha);
        palette[3] = 0;
    } else {
        // One third and two thirds as integer multiply-and-shift.
        uint32_t two[3], three[3];
        for (int c = 0; c < 3; ++c) {
            two[c] = ((2 * e0[c] + e1[c]) * 21) >> 6;
            three[c] = ((e0[c] + 2 * e1[c]) * 21) >> 6;
        }
        palette[2] = packRGBA(two[0], two[1], two[2], opaqueAlpha);
        palette[3] = packRGBA(three[0], three[1], three[2], opaqueAlpha);
    }
    uint32_t indices = readLE32(p + 4);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = palette[indices & 3];
        indices >>= 2;
    }
}

} // namespace

void s3tcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCDecodeFlag flag) {
    if (flag != S3TCDecodeFlag::DXT1 && flag != S3TCDecodeFlag::DXT3 && flag != S3TCDecodeFlag::DXT5) {
        return;
    }
    const bool dxt1 = flag == S3TCDecodeFlag::DXT1;
    const size_t blockBytes = dxt1 ? 8 : 16;
    const int blocksWide = width / 4;
    const int blocksHigh = height / 4;
    const uint8_t* p = encoded;
    uint32_t pixels[16];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx, p += blockBytes) {
            if (dxt1) {
                decodeColourBlock(p, true, 255, pixels);
            } else {
                decodeColourBlock(p + 8, false, 0, pixels);
                if (flag == S3TCDecodeFlag::DXT3) {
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
