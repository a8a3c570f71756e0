/*
 * Decodes ETC1 texture blocks to RGB or RGB 5:6:5 and reads the PKM header that can precede them.
 * etc1Decode walks the blocks in rows, has decodeBlock expand each into a 48-byte scratch block,
 * then copies out the part that lies inside the image. decodeBlock derives two base colours and
 * lets decodeSubblock paint one half of the block with each. The header functions only read
 * fields; checking the header before using its sizes is up to the caller.
 */
#include "tessera/platform/TSETC1.h"

#include <cstring>

namespace tessera {

namespace {

// A row is chosen per sub-block, a column per pixel. In the column number bit 0 picks the larger
// step and bit 1 makes it negative.
const int kModifierTable[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};
// The three-bit field read as a two's-complement number: 3 stays 3, 4 is -4 and 7 is -1.
const int kDeltaTable[8] = {0, 1, 2, 3, -4, -3, -2, -1};

const uint8_t kPkmMagic[] = {'P', 'K', 'M', ' ', '1', '0'};

uint32_t readBE16(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

int expand4(uint32_t v) { return static_cast<int>((v << 4) | v); }
// Repeating the top bits below makes the range reach both ends: 31 gives 248 | 7 = 255, 16 gives
// 128 | 4 = 132.
int expand5(uint32_t v) { return static_cast<int>((v << 3) | (v >> 2)); }

// One sub-block's base colour is (r, g, b); `table` picks the modifier row.
void decodeSubblock(uint8_t* out, int r, int g, int b, const int* modifiers, uint32_t low, bool flipped,
                    bool second) {
    // Pixels are indexed column by column: index = x * 4 + y.
    const int xStart = (!flipped && second) ? 2 : 0;
    // Unflipped, the halves are the left and right pairs of columns; flipped, they are the upper
    // and lower pairs of rows.
    const int yStart = (flipped && second) ? 2 : 0;
    const int xEnd = flipped ? 4 : xStart + 2;
    const int yEnd = flipped ? yStart + 2 : 4;
    for (int x = xStart; x < xEnd; ++x) {
        for (int y = yStart; y < yEnd; ++y) {
            const int k = x * 4 + y;
            // A pixel's index is split over two 16-bit halves: bit k is its low bit and bit k + 16
            // its high bit. Shifting by k + 15 leaves the high bit in position 1, ready for the
            // OR; for k = 5 that is bit 21 shifted down by 20.
            const int index = static_cast<int>(((low >> (k + 15)) & 2) | ((low >> k) & 1));
            const int delta = modifiers[index];
            uint8_t* q = out + (y * 4 + x) * 3;
            q[0] = static_cast<uint8_t>(clamp255(r + delta));
            q[1] = static_cast<uint8_t>(clamp255(g + delta));
            q[2] = static_cast<uint8_t>(clamp255(b + delta));
        }
    }
}

// Decodes one 8-byte block into 4x4 RGB pixels (row order, 3 bytes each).
void decodeBlock(const uint8_t* in, uint8_t* out) {
    const uint32_t high = (static_cast<uint32_t>(in[0]) << 24) | (in[1] << 16) | (in[2] << 8) | in[3];
    const uint32_t low = (static_cast<uint32_t>(in[4]) << 24) | (in[5] << 16) | (in[6] << 8) | in[7];
    int r1, g1, b1, r2, g2, b2;
    // Bit 1 selects the form of the colours: set, a five-bit base plus a signed three-bit
    // difference per channel; clear, two independent four-bit values per channel.
    if (high & 2) {
        const uint32_t rBase = high >> 27, gBase = (high >> 19) & 0x1F, bBase = (high >> 11) & 0x1F;
        const int rDelta = kDeltaTable[(high >> 24) & 7];
        const int gDelta = kDeltaTable[(high >> 16) & 7];
        const int bDelta = kDeltaTable[(high >> 8) & 7];
        r1 = expand5(rBase);
        g1 = expand5(gBase);
        b1 = expand5(bBase);
        // The mask keeps the sum within five bits for expand5, so a sum outside 0-31 wraps: 30 + 3
        // becomes 1.
        r2 = expand5(static_cast<uint32_t>(static_cast<int>(rBase) + rDelta) & 0x1F);
        g2 = expand5(static_cast<uint32_t>(static_cast<int>(gBase) + gDelta) & 0x1F);
        b2 = expand5(static_cast<uint32_t>(static_cast<int>(bBase) + bDelta) & 0x1F);
    } else {
        r1 = expand4(high >> 28);
        r2 = expand4((high >> 24) & 0xF);
        g1 = expand4((high >> 20) & 0xF);
        g2 = expand4((high >> 16) & 0xF);
        b1 = expand4((high >> 12) & 0xF);
        b2 = expand4((high >> 8) & 0xF);
    }
    const bool flipped = high & 1;
    decodeSubblock(out, r1, g1, b1, kModifierTable[(high >> 5) & 7], low, flipped, false);
    decodeSubblock(out, r2, g2, b2, kModifierTable[(high >> 2) & 7], low, flipped, true);
}

} // namespace

uint64_t etc1EncodedSize(uint32_t width, uint32_t height) {
    // Widened to 64 bits before rounding up, so large sizes do not overflow. A 5 x 5 image needs 2
    // * 2 blocks, 32 bytes.
    return ((static_cast<uint64_t>(width) + 3) / 4) * ((static_cast<uint64_t>(height) + 3) / 4) * 8;
}

int etc1Decode(const uint8_t* encoded, uint8_t* decoded, uint32_t width, uint32_t height, int32_t pixelSize,
               int32_t stride) {
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    const uint32_t encodedWidth = (width + 3) & ~3u;
    const uint32_t encodedHeight = (height + 3) & ~3u;
    uint8_t block[4 * 4 * 3];
    for (uint32_t y = 0; y < encodedHeight; y += 4) {
        // Edge blocks are decoded whole but copied in part: at height 6 the second block row
        // starts at y = 4 and gives 2 rows.
        const uint32_t yEnd = height - y < 4 ? height - y : 4;
        for (uint32_t x = 0; x < encodedWidth; x += 4, encoded += 8) {
            decodeBlock(encoded, block);
            const uint32_t xEnd = width - x < 4 ? width - x : 4;
            for (uint32_t cy = 0; cy < yEnd; ++cy) {
                const uint8_t* q = block + cy * 4 * 3;
                uint8_t* p = decoded + static_cast<size_t>(y + cy) * stride + static_cast<size_t>(x) * pixelSize;
                if (pixelSize == 3) {
                    std::memcpy(p, q, xEnd * 3);
                } else {
                    for (uint32_t cx = 0; cx < xEnd; ++cx, q += 3, p += 2) {
                        const uint8_t r = q[0], g = q[1], b = q[2];
                        // Low byte first: the lower three bits of the six-bit green sit above
                        // blue, the upper three go below red. R 255, G 128, B 0 gives bytes 0x00
                        // and 0xFC.
                        p[0] = static_cast<uint8_t>(((g >> 2) << 5) | (b >> 3));
                        p[1] = static_cast<uint8_t>((r & 0xF8) | (g >> 5));
                    }
                }
            }
        }
    }
    return 0;
}

bool isValidPkmHeader(const uint8_t* header) {
    if (std::memcmp(header, kPkmMagic, sizeof(kPkmMagic)) != 0) {
        return false;
    }
    const uint32_t format = readBE16(header + 6);
    const uint32_t encodedWidth = readBE16(header + 8);
    const uint32_t encodedHeight = readBE16(header + 10);
    const uint32_t width = readBE16(header + 12);
    const uint32_t height = readBE16(header + 14);
    // Each >= test comes before its subtraction because the values are unsigned and would wrap.
    // Width 5 with encoded width 8 passes, since the padding of 3 is under 4.
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

// The image's own width, not the padded one stored at offset 8.
uint32_t pkmWidth(const uint8_t* header) { return readBE16(header + 12); }
uint32_t pkmHeight(const uint8_t* header) { return readBE16(header + 14); }

} // namespace tessera
