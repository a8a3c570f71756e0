#pragma once
#include <cstdint>
#include <sys/types.h>

namespace tessera {

// Unwraps compressed resource data held in memory: zlib and gzip streams, and the
// engine's "TSZ" container (a 16-byte big-endian header in front of a zlib stream;
// "TSZ!" plain, "TSZp" with a protected body).
//
// Every buffer handed back comes from the C allocator; the caller frees it with free().
class ZipUtils {
public:
    ZipUtils() = delete;

    // Inflates a zlib or gzip stream (detected from its header). Returns a zlib status,
    // Z_OK (0) on success, with *out owning the result and *outLength its size. On any
    // error *out is null and *outLength 0. The output starts at outLengthHint bytes and
    // doubles while it is full; input that ends before the stream does is Z_DATA_ERROR.
    // A positive outLengthLimit bounds the output: a longer stream is Z_MEM_ERROR, and
    // no more than limit + 1 bytes are ever allocated.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                     unsigned char** out, ssize_t* outLength,
                                     ssize_t outLengthHint, ssize_t outLengthLimit = 0);

    // Same, returning the number of bytes produced; 0 with *out null on any error.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                         unsigned char** out, ssize_t outLengthHint);

    // inflateMemoryWithHint with a 256 KB starting buffer.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    // At least 16 bytes starting "TSZ!" or "TSZp".
    static bool isTSZBuffer(const unsigned char* buffer, ssize_t length);
    // At least 2 bytes starting 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);

    // Returns the uncompressed length with *out owning the data, or -1 with nothing
    // allocated. The input is not modified (a protected body is unprotected in a copy).
    static int inflateTSZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out);

    // The 128-bit key of protected ("TSZp") bodies; all zero until set. Setting it
    // rebuilds the key stream on the next protected read.
    static void setTSZProtectionKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);

    // Size of the starting buffer of inflateMemory.
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;
};

} // namespace tessera
