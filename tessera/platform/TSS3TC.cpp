/*
 * Decodes DXT1, DXT3 and DXT5 blocks into RGBA pixels. s3tcDecode picks the alpha handling from
 * the flag and hands decodeBlocks a callback; for each block passed to it, the callback builds a
 * four-entry palette from two 16-bit colours and lets fillFromPalette apply the index bits.
 */
#include "tessera/platform/TSS3TC.h"

#include "tessera/platform/TSBlockDecode.h"

namespace tessera {

using namespace blockdecode;

namespace {

// Green repeats its top two bits at the bottom, so 63 becomes 252 | 3 = 255.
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
    // The order of the two colours selects the mode. With c0 = 0x0000 and c1 = 0xF800, entry 2
    // gets red (0 + 248) >> 1 = 124 and entry 3 is fully transparent. DXT3 and DXT5 ignore the
    // order.
    if (dxt1 && c0 <= c1) {
        palette[2] = packRGBA((e0[0] + e1[0]) >> 1, (e0[1] + e1[1]) >> 1, (e0[2] + e1[2]) >> 1, opaqueAlpha);
        palette[3] = 0;
    } else {
        palette[2] = packOneThird(e0, e1, opaqueAlpha);
        palette[3] = packOneThird(e1, e0, opaqueAlpha);
    }
    fillFromPalette(palette, readLE32(p + 4), pixels);
}

} // namespace

void s3tcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCDecodeFlag flag) {
    // Without this check an unknown value would fall through the choice below and be decoded as
    // DXT5.
    if (flag != S3TCDecodeFlag::DXT1 && flag != S3TCDecodeFlag::DXT3 && flag != S3TCDecodeFlag::DXT5) {
        return;
    }
    const bool dxt1 = flag == S3TCDecodeFlag::DXT1;
    const AlphaHalf alpha =
        dxt1 ? AlphaHalf::None : flag == S3TCDecodeFlag::DXT3 ? AlphaHalf::Explicit : AlphaHalf::Interpolated;
    decodeBlocks(encoded, decoded, width, height, alpha, [dxt1](const uint8_t* p, uint32_t opaqueAlpha, uint32_t* pixels) {
        decodeColourBlock(p, dxt1, opaqueAlpha, pixels);
    });
}

} // namespace tessera
