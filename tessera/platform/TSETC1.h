#pragma once
#include <cstdint>

namespace tessera {

// Size of the PKM header in front of ETC1 blocks.
constexpr int ETC_PKM_HEADER_SIZE = 16;

// Decodes ETC1 blocks (8 bytes each, covering width and height rounded up to
// multiples of 4) into `decoded`, clipped to width x height. pixelSize 3 writes
// R, G, B bytes; pixelSize 2 writes little-endian RGB 5:6:5. Row starts are `stride`
// bytes apart. Returns 0, or -1 when pixelSize is neither 2 nor 3 (nothing written).
// The caller guarantees that `encoded` holds every block.
int etc1Decode(const uint8_t* encoded, uint8_t* decoded, uint32_t width, uint32_t height,
               int32_t pixelSize, int32_t stride);

// Bytes of ETC1 data for an image of that size (whole 4x4 blocks).
uint64_t etc1EncodedSize(uint32_t width, uint32_t height);

// `header` must hold ETC_PKM_HEADER_SIZE bytes.
bool isValidPkmHeader(const uint8_t* header);
uint32_t pkmWidth(const uint8_t* header);
uint32_t pkmHeight(const uint8_t* header);

} // namespace tessera
