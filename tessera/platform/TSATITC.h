#pragma once
#include <cstdint>

namespace tessera {

enum class ATITCDecodeFlag : int { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes one mip level of ATC blocks into 4-byte pixels, rows of `width` pixels.
// Block order, whole-block rule and alpha halves are those of s3tcDecode; the colour
// fields are laid into the pixel from its lowest byte up as they lie in the 16-bit
// colours (bits 0-4 first). The caller sizes and clears `decoded` and guarantees
// that `encoded` holds (width / 4) * (height / 4) blocks. Other flags decode nothing.
void atitcDecode(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCDecodeFlag flag);

} // namespace tessera
