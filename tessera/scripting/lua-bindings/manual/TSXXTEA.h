#pragma once
// XXTEA (corrected block TEA) decipher of enciphered scripts: little-endian 32-bit
// words, 16-byte key (shorter keys zero-filled, longer ones cut), plaintext length in
// the last deciphered word.

namespace tessera {

// Returns a malloc'd buffer of the plaintext plus a terminating zero and sets
// *plainLength; null with *plainLength 0 when the length word does not fit.
unsigned char* xxteaDecipher(const unsigned char* data, unsigned dataLength, const unsigned char* key,
                             unsigned keyLength, unsigned* plainLength);

} // namespace tessera
