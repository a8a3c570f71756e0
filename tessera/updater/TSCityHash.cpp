/*
 * Hashes a byte string to 64 bits, with a separate routine for each length band: 0 to 16, 17 to
 * 32, 33 to 64, and longer. cityHash64 picks the band. The short routines load from both ends of
 * the input, and the loads may overlap, so every byte counts and nothing outside the input is
 * read. Arithmetic is unsigned and wraps modulo 2^64. No state is kept between calls, and changing
 * a constant, a rotation or a load offset changes the resulting values.
 */
#include "tessera/updater/TSCityHash.h"

#include <cstring>
#include <utility>

namespace tessera {
namespace extension {

namespace {

using CityPair = std::pair<uint64_t, uint64_t>;

const uint64_t kCityK0 = 0xc3a5c85c97cb3127ULL;
const uint64_t kCityK1 = 0xb492b66fbe98f273ULL;
const uint64_t kCityK2 = 0x9ae16a3b2f90404fULL;
const uint64_t kCityK3 = 0xc949d7c7509e6557ULL;

// Little-endian loads, as the algorithm reads its input on x86.
uint64_t cityFetch64(const char* p) {
    uint64_t value;
    // Copied with memcpy because p may have any alignment; reading through a cast pointer would be
    // undefined at an unaligned address.
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t cityFetch32(const char* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint64_t cityRotate(uint64_t value, int shift) {
    // Shift 0 is split off because shifting a 64-bit value left by 64 is undefined.
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

// Only for 0 < shift < 64.
uint64_t cityRotateByAtLeast1(uint64_t value, int shift) {
    return (value >> shift) | (value << (64 - shift));
}

uint64_t cityShiftMix(uint64_t value) { return value ^ (value >> 47); }

// v enters again in the second round, so the two arguments are not interchangeable.
uint64_t cityHashLen16(uint64_t u, uint64_t v) {
    const uint64_t kMul = 0x9ddfea08eb382d69ULL;
    uint64_t a = (u ^ v) * kMul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * kMul;
    b ^= (b >> 47);
    b *= kMul;
    return b;
}

uint64_t cityHashLen0to16(const char* s, size_t len) {
    if (len > 8) {
        // Lengths 9 to 16: for 9, the loads cover bytes 0-7 and 1-8. Rotating by len stays within
        // the range cityRotateByAtLeast1 needs.
        const uint64_t a = cityFetch64(s);
        const uint64_t b = cityFetch64(s + len - 8);
        return cityHashLen16(a, cityRotateByAtLeast1(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        // Lengths 4 to 8: for 5, the loads cover bytes 0-3 and 1-4. The first is widened to 64
        // bits before the shift, so no high bits are lost.
        const uint64_t a = cityFetch32(s);
        return cityHashLen16(len + (a << 3), cityFetch32(s + len - 4));
    }
    if (len > 0) {
        // One to three bytes: first, middle and last, which for length 2 means s[0], s[1] and
        // s[1]. The uint8_t casts keep bytes above 127 from being sign-extended where char is
        // signed.
        const uint8_t a = static_cast<uint8_t>(s[0]);
        const uint8_t b = static_cast<uint8_t>(s[len >> 1]);
        const uint8_t c = static_cast<uint8_t>(s[len - 1]);
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
        return cityShiftMix(y * kCityK2 ^ z * kCityK3) * kCityK2;
    }
    return kCityK2;
}

uint64_t cityHashLen17to32(const char* s, size_t len) {
    const uint64_t a = cityFetch64(s) * kCityK1;
    const uint64_t b = cityFetch64(s + 8);
    const uint64_t c = cityFetch64(s + len - 8) * kCityK2;
    const uint64_t d = cityFetch64(s + len - 16) * kCityK0;
    return cityHashLen16(cityRotate(a - b, 43) + cityRotate(c, 30) + d, a + cityRotate(b ^ kCityK3, 20) - c + len);
}

CityPair cityWeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a, uint64_t b) {
    a += w;
    b = cityRotate(b + a + z, 21);
    // Keeps the sum from before x and y are added; the second result needs this earlier value.
    const uint64_t c = a;
    a += x;
    a += y;
    b += cityRotate(a, 44);
    return CityPair(a + z, b + c);
}

CityPair cityWeakHashLen32WithSeeds(const char* s, uint64_t a, uint64_t b) {
    return cityWeakHashLen32WithSeeds(cityFetch64(s), cityFetch64(s + 8), cityFetch64(s + 16), cityFetch64(s + 24), a,
                                      b);
}

uint64_t cityHashLen33to64(const char* s, size_t len) {
    // The first 32 bytes give vf and vs, the last 32 give wf and ws. For length 40 these are bytes
    // 0-31 and 8-39.
    uint64_t z = cityFetch64(s + 24);
    uint64_t a = cityFetch64(s) + (len + cityFetch64(s + len - 16)) * kCityK0;
    uint64_t b = cityRotate(a + z, 52);
    uint64_t c = cityRotate(a, 37);
    a += cityFetch64(s + 8);
    c += cityRotate(a, 7);
    a += cityFetch64(s + 16);
    const uint64_t vf = a + z;
    const uint64_t vs = b + cityRotate(a, 31) + c;
    a = cityFetch64(s + 16) + cityFetch64(s + len - 32);
    z = cityFetch64(s + len - 8);
    b = cityRotate(a + z, 52);
    c = cityRotate(a, 37);
    a += cityFetch64(s + len - 24);
    c += cityRotate(a, 7);
    a += cityFetch64(s + len - 16);
    const uint64_t wf = a + z;
    const uint64_t ws = b + cityRotate(a, 31) + c;
    const uint64_t r = cityShiftMix((vf + ws) * kCityK2 + (wf + vs) * kCityK0);
    return cityShiftMix(r * kCityK0 + vs) * kCityK2;
}

} // namespace

uint64_t cityHash64(const char* s, size_t len) {
    if (len <= 32) return len <= 16 ? cityHashLen0to16(s, len) : cityHashLen17to32(s, len);
    if (len <= 64) return cityHashLen33to64(s, len);
    // Longer inputs: 56 bytes of state, updated 64 bytes at a time, the tail first.
    uint64_t x = cityFetch64(s);
    uint64_t y = cityFetch64(s + len - 16) ^ kCityK1;
    uint64_t z = cityFetch64(s + len - 56) ^ kCityK0;
    CityPair v = cityWeakHashLen32WithSeeds(s + len - 64, len, y);
    CityPair w = cityWeakHashLen32WithSeeds(s + len - 32, len * kCityK1, kCityK0);
    z += cityShiftMix(v.second) * kCityK1;
    x = cityRotate(z + x, 39) * kCityK1;
    y = cityRotate(y, 33) * kCityK1;
    // Rounds down to whole 64-byte rounds, leaving out the tail already mixed in: 65 and 128 both
    // give 64 (one round), 129 gives 128 (two). It must follow the loads above, which need the
    // real length.
    len = (len - 1) & ~static_cast<size_t>(63);
    do {
        x = cityRotate(x + y + v.first + cityFetch64(s + 16), 37) * kCityK1;
        y = cityRotate(y + v.second + cityFetch64(s + 48), 42) * kCityK1;
        x ^= w.second;
        y ^= v.first;
        z = cityRotate(z ^ w.first, 33);
        // v takes the first 32 bytes of the round and w the other 32. Both use x, y and z as just
        // updated, so these steps cannot trade places.
        v = cityWeakHashLen32WithSeeds(s, v.second * kCityK1, x + w.first);
        w = cityWeakHashLen32WithSeeds(s + 32, z + w.second, y);
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return cityHashLen16(cityHashLen16(v.first, w.first) + cityShiftMix(y) * kCityK1 + z,
                         cityHashLen16(v.second, w.second) + x);
}

} // namespace extension
} // namespace tessera
