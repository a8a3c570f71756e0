#pragma once
#include <cstddef>
#include <cstdint>

namespace tessera {

enum class PVRTCDecodeMode : int { PVRTC4BPP = 0, PVRTC2BPP = 1 };

// Blocks of PVRTC data for a level of that size: 4x4 (4 bpp) or 8x4 (2 bpp) pixels,
// at least 2 across and 2 down. Each block is 8 bytes.
size_t pvrtcBlockCount(int width, int height, PVRTCDecodeMode mode);
// Bytes a level of that size takes as the GL counts them: whole blocks (a side that is not a
// multiple of the block still takes the block it starts), at least 2 across and 2 down; never
// fewer than the decoder reads.
int64_t pvrtcLevelBytes(int width, int height, PVRTCDecodeMode mode);

// Decodes one level into width * height pixels of 4 bytes R, G, B, A, row by row.
// The caller guarantees pvrtcBlockCount(...) * 8 bytes of input. Block counts that
// are not powers of two have no complete twiddled layout; their missing blocks read
// as zero. Returns the number of bytes of input used.
int pvrtcDecode(const uint8_t* encoded, int width, int height, uint8_t* decoded, PVRTCDecodeMode mode);

} // namespace tessera
