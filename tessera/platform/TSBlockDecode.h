#pragma once
// Pieces shared by the DXT and ATC block decoders; not part of the engine's interface.
#include <cstddef>
#include <cstdint>

namespace tessera {
namespace blockdecode {

uint16_t readLE16(const uint8_t* p);
uint32_t readLE32(const uint8_t* p);
uint64_t readLE64(const uint8_t* p);

// Packs R, G, B, A into a 32-bit value whose lowest byte is R, so that the bytes land
// in memory as R, G, B, A on the little-endian targets we build for.
inline uint32_t packRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// The colour one third of the way from `a` to `b` (three channels of 0-255), as an
// integer multiply-and-shift: ((2a + b) * 21) >> 6.
uint32_t packOneThird(const uint32_t a[3], const uint32_t b[3], uint32_t alpha);

// Fills a 4x4 block (row order) from a 4-entry palette and 16 2-bit indices, lowest
// bits first.
void fillFromPalette(const uint32_t palette[4], uint32_t indices, uint32_t* pixels);

// The alpha halves of DXT3/DXT5 blocks, applied to a 4x4 block of pixels (row order)
// whose alpha bytes are 0.
void addExplicitAlpha(uint64_t alphaBits, uint32_t* pixels);
void addInterpolatedAlpha(uint64_t alphaBits, uint32_t* pixels);

// Writes a decoded 4x4 block at block position (bx, by) of a destination `width` pixels wide.
void storeBlock(const uint32_t* block, uint8_t* decoded, int width, int bx, int by);

enum class AlphaHalf { None, Explicit, Interpolated };

// Decodes the whole 4x4 blocks of one level, row by row. A block is 8 bytes of colour,
// or with an alpha half 8 bytes of alpha then 8 of colour. decodeColour(bytes,
// opaqueAlpha, pixels) fills 16 pixels with alpha opaqueAlpha: 255 without an alpha
// half, else 0 so that the half can add its own.
template <typename DecodeColour>
void decodeBlocks(const uint8_t* encoded, uint8_t* decoded, int width, int height, AlphaHalf alpha,
                  DecodeColour decodeColour) {
    const size_t blockBytes = alpha == AlphaHalf::None ? 8 : 16;
    const int blocksWide = width / 4;
    const int blocksHigh = height / 4;
    const uint8_t* p = encoded;
    uint32_t pixels[16];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx, p += blockBytes) {
            if (alpha == AlphaHalf::None) {
                decodeColour(p, 255u, pixels);
            } else {
                decodeColour(p + 8, 0u, pixels);
                if (alpha == AlphaHalf::Explicit) {
                    addExplicitAlpha(readLE64(p), pixels);
                } else {
                    addInterpolatedAlpha(readLE64(p), pixels);
                }
            }
            storeBlock(pixels, decoded, width, bx, by);
        }
    }
}

} // namespace blockdecode
} // namespace tessera
