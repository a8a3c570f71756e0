#pragma once
#include <cstddef>

namespace tessera {
namespace fastlz {

// The byte-oriented LZ77 format of the tile layers. Level 1 (below 65,536 input bytes):
// distances up to 8,192 and matches up to 264 bytes; level 2: distances up to 73,727 and
// unbounded match lengths. The level sits in the top three bits of the first byte.
constexpr int kMinOutputRoom = 66;

// Compresses `length` bytes into at most `capacity` bytes. Answers the compressed size, or
// 0 when the output does not fit (nothing past `capacity` is written).
int compress(const void* input, int length, void* output, int capacity);
// Same with the level forced (1 or 2).
int compressLevel(int level, const void* input, int length, void* output, int capacity);
// Decodes into at most `capacity` bytes. Answers the decoded size, or 0 for a damaged
// stream, one that refers before the start of its output or one that does not fit.
int decompress(const void* input, int length, void* output, int capacity);

} // namespace fastlz
} // namespace tessera
