#pragma once
#include <cstdint>

namespace tessera {

enum class S3TCDecodeFlag : int { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes one mip level of DXT blocks into 4-byte R, G, B, A pixels, rows of `width`
// pixels. Only whole 4x4 blocks are decoded (width / 4 by height / 4, rounded down);
// the caller sizes and clears `decoded` (width * height * 4 bytes) and guarantees
// that `encoded` holds that many blocks. Any other flag decodes nothing.
void s3tcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCDecodeFlag flag);

namespace blockdecode {
// Shared with the ATC decoder: the alpha halves of DXT3/DXT5 blocks, applied to a
// 4x4 block of pixels (row order) whose alpha bytes are 0.
void addExplicitAlpha(uint64_t alphaBits, uint32_t* pixels);
void addInterpolatedAlpha(uint64_t alphaBits, uint32_t* pixels);
// Writes a decoded 4x4 block at block position (bx, by) of a destination `width` pixels wide.
void storeBlock(const uint32_t* block, uint8_t* decoded, int width, int bx, int by);
uint64_t readLE64(const uint8_t* p);
uint32_t readLE32(const uint8_t* p);
uint16_t readLE16(const uint8_t* p);
// Packs R, G, B, A into a 32-bit value whose lowest byte is R, so that the bytes land
// in memory as R, G, B, A on the little-endian targets we build for.
inline uint32_t packRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}
} // namespace blockdecode

} // namespace tessera
