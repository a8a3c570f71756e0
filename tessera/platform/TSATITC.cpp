#include "tessera/platform/TSATITC.h"

#include "tessera/platform/TSBlockDecode.h"

namespace tessera {

using namespace blockdecode;

namespace {

void decodeColourBlock(const uint8_t* p, uint32_t opaqueAlpha, uint32_t* pixels) {
    const uint16_t c0 = readLE16(p);
    const uint16_t c1 = readLE16(p + 2);
    // Colour 0 is 5:5:5 with the method in bit 15; its middle field borrows bit 4 as
    // a sixth bit so both colours expand alike. Channels lowest pixel byte first.
    const uint32_t mid0 = (c0 >> 4) & 0x3F;
    const uint32_t e0[3] = {(c0 & 0x1Fu) << 3, (mid0 << 2) | (mid0 >> 4), ((c0 >> 10) & 0x1Fu) << 3};
    const uint32_t mid1 = (c1 >> 5) & 0x3F;
    const uint32_t e1[3] = {(c1 & 0x1Fu) << 3, (mid1 << 2) | (mid1 >> 4), ((c1 >> 11) & 0x1Fu) << 3};

    uint32_t palette[4];
    if (c0 & 0x8000) {
        // c0 - c1 / 4 per channel, kept at 0 rather than borrowing from the neighbour.
        uint32_t low[3];
        for (int i = 0; i < 3; ++i) {
            low[i] = e0[i] > e1[i] / 4 ? e0[i] - e1[i] / 4 : 0;
        }
        palette[0] = 0;
        palette[1] = packRGBA(low[0], low[1], low[2], opaqueAlpha);
        palette[2] = packRGBA(e0[0], e0[1], e0[2], opaqueAlpha);
        palette[3] = packRGBA(e1[0], e1[1], e1[2], opaqueAlpha);
    } else {
        palette[0] = packRGBA(e0[0], e0[1], e0[2], opaqueAlpha);
        palette[1] = packOneThird(e0, e1, opaqueAlpha);
        palette[2] = packOneThird(e1, e0, opaqueAlpha);
        palette[3] = packRGBA(e1[0], e1[1], e1[2], opaqueAlpha);
    }
    fillFromPalette(palette, readLE32(p + 4), pixels);
}

} // namespace

void atitcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCDecodeFlag flag) {
    if (flag != ATITCDecodeFlag::ATC_RGB && flag != ATITCDecodeFlag::ATC_EXPLICIT_ALPHA &&
        flag != ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA) {
        return;
    }
    const AlphaHalf alpha = flag == ATITCDecodeFlag::ATC_RGB              ? AlphaHalf::None
                            : flag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA ? AlphaHalf::Explicit
                                                                          : AlphaHalf::Interpolated;
    decodeBlocks(encoded, decoded, width, height, alpha, decodeColourBlock);
}

} // namespace tessera
