/*
 * Inflates zlib, gzip and TSZ data into malloc'd buffers that pass to the caller on success and
 * are freed here on failure. Streams of unknown length go through a loop that feeds input in
 * slices and grows the output as it fills. A TSZ buffer states its length, so it is checked,
 * unprotected in a copy if need be, and inflated in one call into a block of that exact size.
 * Protected bodies share one key and one key stream derived from it, both behind a mutex; the
 * stream is built on first use and again after a key change.
 */
#include "tessera/core/TSZipUtils.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tessera {

namespace {

constexpr size_t kTSZHeaderSize = 16;
// deflate cannot expand data by more than this factor, so a stated length past
// compressed size × 1032 is a lie that would only make us allocate memory.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Protected bodies: a key stream of kStreamWords words, the first kLeadingWords
// body words all combined, after that one word in every kStride.
constexpr size_t kStreamWords = 1024;
// A body of 1000 words has words 0 to 511 combined, then 512, 576 and so on up to 960. The rest
// are stored as they are.
constexpr size_t kLeadingWords = 512;
constexpr size_t kStride = 64;

// The mutex guards all the other fields. streamBuilt is true only while stream matches key.
struct ProtectionState {
    std::mutex mutex;
    uint32_t key[4] = {0, 0, 0, 0};
    uint32_t stream[kStreamWords];
    bool streamBuilt = false;
};

ProtectionState& protection() {
    static ProtectionState state;
    return state;
}

// XXTEA encipherment of n words in place.
void encipherXXTEA(uint32_t* v, size_t n, const uint32_t key[4]) {
    constexpr uint32_t kDelta = 0x9e3779b9;
    // Fewer than two words have no neighbour to mix with, and n = 0 would make v[n - 1] read out
    // of bounds.
    if (n < 2) return;
    // Short blocks get more rounds: 32 for n = 2, but 6 for the 1024-word key stream, where 52 / n
    // is 0.
    unsigned rounds = 6 + 52 / static_cast<unsigned>(n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += kDelta;
        const unsigned e = (sum >> 2) & 3;
        // Declared outside the loop because the last word's step below still needs it, with the
        // value n - 1, to pick its key word.
        size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
                        ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        }
        // The last word's right-hand neighbour wraps round to the first word, already updated in
        // this round.
        y = v[0];
        z = v[n - 1] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
                        ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    } while (--rounds);
}

// Combines the body (bytes from offset 12 on) with the key stream; its own inverse.
void unprotectBody(unsigned char* body, size_t length) {
    ProtectionState& st = protection();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.streamBuilt) {
        // Encipherment works in place, so a stream left from an earlier key must be zeroed or it
        // would become the input.
        std::memset(st.stream, 0, sizeof(st.stream));
        encipherXXTEA(st.stream, kStreamWords, st.key);
        st.streamBuilt = true;
    }
    // One to three trailing bytes that don't fill a word stay untouched.
    const size_t words = length / 4;
    size_t b = 0;
    auto combine = [&](size_t i) {
        uint32_t w;
        std::memcpy(&w, body + i * 4, 4);
        w ^= st.stream[b];
        std::memcpy(body + i * 4, &w, 4);
        // The stream position advances per combined word, not per body word: word 512 takes
        // stream[512], but word 576 takes stream[513].
        if (++b >= kStreamWords) b = 0;
    };
    size_t i = 0;
    for (; i < words && i < kLeadingWords; ++i) combine(i);
    for (; i < words; i += kStride) combine(i);
}

uint16_t readBE16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t readBE32(const unsigned char* p) {
    // Widening each byte first keeps the shift by 24 out of signed int, which a top byte of 0x80
    // or more would overflow.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Feeds the next slice of input; zlib counts in uInt.
void feed(z_stream& strm, const unsigned char*& next, size_t& left) {
    // Overwrites next_in, so call it only at the start or once avail_in is 0; otherwise unread
    // input would be lost. Input longer than UINT_MAX bytes arrives in several slices.
    const size_t chunk = left < UINT_MAX ? left : UINT_MAX;
    strm.next_in = const_cast<Bytef*>(next);
    strm.avail_in = static_cast<uInt>(chunk);
    next += chunk;
    left -= chunk;
}

} // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                    unsigned char** out, ssize_t* outLength,
                                    ssize_t outLengthHint, ssize_t outLengthLimit) {
    if (out) *out = nullptr;
    if (outLength) *outLength = 0;
    if (in == nullptr || inLength < 0 || out == nullptr || outLength == nullptr)
        return Z_STREAM_ERROR;

    // At least one byte, since doubling a size of 0 would never grow it.
    size_t bufferSize = outLengthHint > 0 ? static_cast<size_t>(outLengthHint) : 1;
    // With a limit the buffer never grows past limit + 1 bytes: a stream that fills
    // that last byte is too long.
    const size_t bufferCap = outLengthLimit > 0 ? static_cast<size_t>(outLengthLimit) + 1 : 0;
    if (bufferCap > 0 && bufferSize > bufferCap) bufferSize = bufferCap;
    auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (buffer == nullptr) return Z_MEM_ERROR;

    z_stream strm;
    // Null zalloc, zfree and opaque fields make zlib use its default allocator.
    std::memset(&strm, 0, sizeof(strm));
    const unsigned char* nextIn = in;
    size_t inLeft = static_cast<size_t>(inLength);
    feed(strm, nextIn, inLeft);

    // 15 + 32: accept a zlib or a gzip header.
    int err = inflateInit2(&strm, 15 + 32);
    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }

    size_t produced = 0;
    for (;;) {
        if (strm.avail_in == 0 && inLeft > 0) feed(strm, nextIn, inLeft);
        const size_t space = bufferSize - produced;
        strm.next_out = buffer + produced;
        strm.avail_out = static_cast<uInt>(space < UINT_MAX ? space : UINT_MAX);
        const uInt before = strm.avail_out;
        err = inflate(&strm, Z_NO_FLUSH);
        // Counts what this call wrote; avail_out may have been clamped below the real free space,
        // so it can't be compared with bufferSize.
        produced += before - strm.avail_out;

        if (err == Z_STREAM_END) {
            // Turns Z_STREAM_END into Z_OK for the checks after the loop. Input after the end of
            // the stream is ignored.
            err = inflateEnd(&strm);
            break;
        }
        // No dictionary is ever supplied, so a stream that asks for one can't be inflated.
        if (err == Z_NEED_DICT) err = Z_DATA_ERROR;
        // Z_BUF_ERROR only means that no progress was possible; the tests below find out whether
        // output room or input ran out.
        if (err != Z_OK && err != Z_BUF_ERROR) break;

        // Tested before the end of input, because zlib may have taken all the input and still hold
        // output for a full buffer.
        if (produced == bufferSize) {
            // Full: double, the new second half being the free space.
            if (bufferSize > static_cast<size_t>(SSIZE_MAX) / 2 || bufferSize == bufferCap) {
                err = Z_MEM_ERROR;
                break;
            }
            size_t grownSize = bufferSize * 2;
            // With a limit of 100 and a hint of 30 the sizes run 30, 60, 101; filling the 101st
            // byte ends in Z_MEM_ERROR.
            if (bufferCap > 0 && grownSize > bufferCap) grownSize = bufferCap;
            // A failed realloc leaves the old block allocated, so buffer keeps pointing to it for
            // the free after the loop.
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer, grownSize));
            if (grown == nullptr) {
                err = Z_MEM_ERROR;
                break;
            }
            buffer = grown;
            bufferSize = grownSize;
        } else if (strm.avail_in == 0 && inLeft == 0) {
            // The input ended before the stream did; more room would not help.
            err = Z_DATA_ERROR;
            break;
        } else if (err == Z_BUF_ERROR) {
            err = Z_DATA_ERROR;
            break;
        }
    }

    // Catches a stream that ends exactly on byte limit + 1, which leaves the loop as a success.
    // The second inflateEnd then merely returns an error, as the state is already gone.
    if (err == Z_OK && bufferCap > 0 && produced == bufferCap) err = Z_MEM_ERROR;
    if (err != Z_OK) {
        inflateEnd(&strm);
        std::free(buffer);
        return err;
    }
    *out = buffer;
    *outLength = static_cast<ssize_t>(produced);
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                        unsigned char** out, ssize_t outLengthHint) {
    ssize_t outLength = 0;
    // A result of 0 is ambiguous: with *out non-null the stream was valid but empty, and the
    // buffer still has to be freed.
    if (inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint) != Z_OK) {
        if (out) *out = nullptr;
        return 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

bool ZipUtils::isTSZBuffer(const unsigned char* buffer, ssize_t length) {
    // Requiring the whole header here lets inflateTSZBuffer read its fields without further length
    // checks.
    if (buffer == nullptr || length < static_cast<ssize_t>(kTSZHeaderSize)) return false;
    return std::memcmp(buffer, "TSZ!", 4) == 0 || std::memcmp(buffer, "TSZp", 4) == 0;
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

int ZipUtils::inflateTSZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out) {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (!isTSZBuffer(buffer, length)) return -1;

    const bool isProtected = buffer[3] == 'p';
    const uint16_t compressionType = readBE16(buffer + 4);
    const uint16_t version = readBE16(buffer + 6);
    if (compressionType != 0) return -1;
    // Plain containers may have versions 0 to 2, protected ones only 0.
    if (isProtected ? version != 0 : version > 2) return -1;

    const unsigned char* data = buffer;
    unsigned char* plain = nullptr;
    if (isProtected) {
        // The caller's bytes stay as they are: unprotect a copy.
        plain = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
        if (plain == nullptr) return -1;
        std::memcpy(plain, buffer, static_cast<size_t>(length));
        // The body starts at offset 12, so the stated length is protected too and can only be read
        // after this step.
        unprotectBody(plain + 12, static_cast<size_t>(length) - 12);
        data = plain;
    }

    const uint32_t stated = readBE32(data + 12);
    const size_t compressed = static_cast<size_t>(length) - kTSZHeaderSize;
    // The length is returned as an int, hence the first bound. For the second, a 20-byte buffer
    // has 4 compressed bytes and may state at most 4128.
    if (stated > static_cast<uint32_t>(INT_MAX) ||
        stated > static_cast<uint64_t>(compressed) * kMaxDeflateRatio) {
        std::free(plain);
        return -1;
    }

    // malloc(0) may return null, which would look like a failed allocation.
    auto* result = static_cast<unsigned char*>(std::malloc(stated > 0 ? stated : 1));
    if (result == nullptr) {
        std::free(plain);
        return -1;
    }
    uLongf resultLength = stated;
    // A stream longer than stated doesn't fit and fails here with an error.
    const int err = uncompress(result, &resultLength, data + kTSZHeaderSize, compressed);
    // Null for an unprotected buffer, where free does nothing.
    std::free(plain);
    // A stream shorter than the header says would hand back uninitialised bytes.
    if (err != Z_OK || resultLength != stated) {
        std::free(result);
        return -1;
    }
    *out = result;
    return static_cast<int>(stated);
}

void ZipUtils::setTSZProtectionKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    ProtectionState& st = protection();
    // The lock unprotectBody holds for its whole run, so a body is never combined with a
    // half-changed key.
    std::lock_guard<std::mutex> lock(st.mutex);
    st.key[0] = k0;
    st.key[1] = k1;
    st.key[2] = k2;
    st.key[3] = k3;
    st.streamBuilt = false;
}

} // namespace tessera
