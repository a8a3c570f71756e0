#pragma once
#include <cstdint>

namespace tessera {

enum class S3TCDecodeFlag : int { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes one mip level of DXT blocks into 4-byte R, G, B, A pixels, rows of `width`
// pixels. Only whole 4x4 blocks are decoded (width / 4 by height / 4, rounded down);
// the caller sizes and clears `decoded` (width * height * 4 bytes) and guarantees
// that `encoded` holds that many blocks. Any other flag decodes nothing.
void s3tcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCDecodeFlag flag);

} // namespace tessera
