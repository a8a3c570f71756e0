/*
 * Unpacks the colour indices and alpha halves of 4x4 texture blocks and writes the pixels to the
 * destination image. A block passes through one 16-entry array: fillFromPalette sets it, an alpha
 * function may OR in the top bytes, and storeBlock copies it out. The alpha step needs top bytes
 * of zero, so it must follow a colour step that left them so.
 */
#include "tessera/platform/TSBlockDecode.h"

namespace tessera {
namespace blockdecode {

uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readLE32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 128 or more shifted left by 24 does not
    // fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readLE64(const uint8_t* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

uint32_t packOneThird(const uint32_t a[3], const uint32_t b[3], uint32_t alpha) {
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
        // 21/64 lies just under 1/3, so no clamp is needed: two channels of 255 give 765 * 21 >> 6
        // = 251.
        c[i] = ((2 * a[i] + b[i]) * 21) >> 6;
    }
    return packRGBA(c[0], c[1], c[2], alpha);
}

void fillFromPalette(const uint32_t palette[4], uint32_t indices, uint32_t* pixels) {
    for (int i = 0; i < 16; ++i) {
        pixels[i] = palette[indices & 3];
        indices >>= 2;
    }
}

void addExplicitAlpha(uint64_t alphaBits, uint32_t* pixels) {
    for (int i = 0; i < 16; ++i) {
        // Times 17 spreads 0-15 over 0-255: 8 becomes 136 and 15 becomes 255.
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
        // With width 8, block (1, 1) and y = 0 the row starts at pixel 4 * 8 + 4 = 36, which is
        // byte 144.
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

} // namespace tessera
