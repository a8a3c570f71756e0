/*
 * Packs the bytes into 32-bit words, runs the cipher's rounds backwards in place, then takes the
 * last word as the plaintext length and copies that many bytes out. That length is the one check
 * on the outcome: after a wrong key the word rarely falls in the accepted range, and the caller
 * gets null.
 */
#include "tessera/scripting/lua-bindings/manual/TSXXTEA.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessera {

namespace {
constexpr uint32_t kDelta = 0x9E3779B9u;

std::vector<uint32_t> toWords(const unsigned char* data, unsigned length) {
    std::vector<uint32_t> words((length + 3) / 4, 0u);
    // Byte 5 goes to word 1, shifted by 8 bits.
    for (unsigned i = 0; i < length; ++i) words[i >> 2] |= static_cast<uint32_t>(data[i]) << ((i & 3) << 3);
    return words;
}

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, unsigned p, uint32_t e, const uint32_t* k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void decipherWords(uint32_t* v, unsigned n, const uint32_t* k) {
    if (n < 2) return;
    uint32_t y = v[0];
    uint32_t z;
    // Short inputs get more rounds: 2 words take 32, and 53 or more take 6.
    unsigned q = 6 + 52 / n;
    uint32_t sum = q * kDelta;
    while (sum != 0) {
        uint32_t e = (sum >> 2) & 3;
        unsigned p;
        // Runs from the top down, so y is the word just deciphered above and z the one below, not
        // yet changed in this round.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}
} // namespace

unsigned char* xxteaDecipher(const unsigned char* data, unsigned dataLength, const unsigned char* key,
                             unsigned keyLength, unsigned* plainLength) {
    if (plainLength != nullptr) *plainLength = 0;
    if (data == nullptr || dataLength == 0) return nullptr;
    unsigned char fixedKey[16] = {0};
    if (key != nullptr) std::memcpy(fixedKey, key, keyLength < 16 ? keyLength : 16);

    std::vector<uint32_t> v = toWords(data, dataLength);
    std::vector<uint32_t> k = toWords(fixedKey, 16);
    const auto m = static_cast<uint32_t>(v.size());
    decipherWords(v.data(), m, k.data());

    // The last word holds the plaintext length; it must fall in the last-but-one word.
    uint32_t length = v[m - 1];
    uint32_t upper = 4u * m - 4u;
    // Three words allow lengths 5 to 8, the sizes that need exactly two words of text.
    uint32_t lower = 4u * m - 7u;  // wraps for m == 1, so one word never passes
    if (length < lower || length > upper) return nullptr;

    auto* out = static_cast<unsigned char*>(std::malloc(length + 1));
    if (out == nullptr) return nullptr;
    for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(v[i >> 2] >> ((i & 3) << 3));
    out[length] = 0;
    if (plainLength != nullptr) *plainLength = length;
    return out;
}

} // namespace tessera
