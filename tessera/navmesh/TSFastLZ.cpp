/*
 * Packs bytes as a stream of literal runs and back-references, and unpacks it again. compress
 * picks a level by input size, and compressLevel finds repeats greedily through a table that keeps
 * the latest tried position for each three-byte hash, while its output goes through one bounded
 * writer. decompress reads the same control bytes, below 32 a literal run and otherwise a match,
 * with the level taken from the first byte.
 */
#include "tessera/navmesh/TSFastLZ.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tessera {
namespace fastlz {

namespace {

constexpr int kMaxCopy = 32;
constexpr int kLevel1MaxDistance = 8192;
// One less than level 1 reaches, because high bits of 31 with a low byte of 255 are kept as the
// mark of a far match.
constexpr int kLevel2NearDistance = 8191;
constexpr int kLevel2MaxFar = 65535 + kLevel2NearDistance;
// Nine plus the 255 that one extra length byte can hold.
constexpr int kLevel1MaxMatch = 264;
constexpr int kHashBits = 13;

// Writes bytes while there is room; remembers when there was not.
struct FastLZWriter {
    uint8_t* out;
    int capacity;
    int size = 0;
    bool overflow = false;

    void put(int value) {
        if (size >= capacity) {
            overflow = true;
            return;
        }
        out[size++] = static_cast<uint8_t>(value);
    }
};

uint32_t fastLZHash(const uint8_t* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Each run opens with its length minus one, 0 to 31, which keeps it apart from a match. 70
// literals become runs of 32, 32 and 6 with control bytes 31, 31 and 5.
void fastLZFlushLiterals(FastLZWriter& writer, const uint8_t* start, int count) {
    while (count > 0) {
        const int run = count < kMaxCopy ? count : kMaxCopy;
        writer.put(run - 1);
        for (int i = 0; i < run; ++i) writer.put(start[i]);
        start += run;
        count -= run;
    }
}

void fastLZPutLength(FastLZWriter& writer, int extra, int level) {
    if (level == 1) {
        writer.put(extra);
        return;
    }
    // A 255 says that another byte follows, so an exact multiple needs a closing 0: 255 is written
    // as 255, 0 and 600 as 255, 255, 90.
    while (extra >= 255) {
        writer.put(255);
        extra -= 255;
    }
    writer.put(extra);
}

// length >= 3, distance >= 1, both within the level's limits.
void fastLZPutMatch(FastLZWriter& writer, int level, int length, int distance) {
    const int d = distance - 1;
    const bool far = level == 2 && d >= kLevel2NearDistance;
    const int high = far ? 31 : (d >> 8);
    // Lengths 3 to 8 fit the top three bits as 1 to 6; a 7 there announces extra length bytes,
    // counted from 9.
    if (length <= 8) {
        writer.put(((length - 2) << 5) | high);
    } else {
        writer.put((7 << 5) | high);
        fastLZPutLength(writer, length - 9, level);
    }
    if (far) {
        // Distance 10000 gives d 9999 and rest 1808, written as 255, 7, 16.
        const int rest = d - kLevel2NearDistance;
        writer.put(255);
        writer.put(rest >> 8);
        writer.put(rest & 255);
    } else {
        writer.put(d & 255);
    }
}

} // namespace

int compressLevel(int level, const void* input, int length, void* output, int capacity) {
    if (input == nullptr || output == nullptr || length <= 0 || capacity <= 0 || (level != 1 && level != 2)) return 0;
    const auto* in = static_cast<const uint8_t*>(input);
    FastLZWriter writer{static_cast<uint8_t*>(output), capacity};
    std::vector<int> table(1u << kHashBits, -1);
    const int maxDistance = level == 1 ? kLevel1MaxDistance : kLevel2MaxFar + 1;
    const int maxMatch = level == 1 ? kLevel1MaxMatch : 1 << 30;
    int literalStart = 0;
    // The first byte always starts a literal run, which carries the level bits.
    int ip = 1;
    while (ip + 3 <= length) {
        const uint32_t h = fastLZHash(in + ip);
        const int candidate = table[h];
        table[h] = ip;
        const int distance = ip - candidate;
        // Different bytes can share a hash, so the three bytes are compared too. The sign test
        // comes first because an empty entry, -1, is no position.
        if (candidate < 0 || distance > maxDistance || std::memcmp(in + candidate, in + ip, 3) != 0) {
            ++ip;
            continue;
        }
        int matchLength = 3;
        while (ip + matchLength < length && matchLength < maxMatch && in[candidate + matchLength] == in[ip + matchLength]) {
            ++matchLength;
        }
        fastLZFlushLiterals(writer, in + literalStart, ip - literalStart);
        fastLZPutMatch(writer, level, matchLength, distance);
        ip += matchLength;
        literalStart = ip;
        if (writer.overflow) return 0;
    }
    fastLZFlushLiterals(writer, in + literalStart, length - literalStart);
    if (writer.overflow) return 0;
    // The first control byte is a literal run's, at most 31, so its top bits are free for the
    // level.
    if (level == 2) static_cast<uint8_t*>(output)[0] |= 1 << 5;
    return writer.size;
}

int compress(const void* input, int length, void* output, int capacity) {
    return compressLevel(length < 65536 ? 1 : 2, input, length, output, capacity);
}

int decompress(const void* input, int length, void* output, int capacity) {
    if (input == nullptr || output == nullptr || length <= 0 || capacity <= 0) return 0;
    const auto* ip = static_cast<const uint8_t*>(input);
    const uint8_t* const ipEnd = ip + length;
    auto* const opStart = static_cast<uint8_t*>(output);
    uint8_t* op = opStart;
    uint8_t* const opEnd = opStart + capacity;
    const int level = (ip[0] >> 5) + 1;
    if (level != 1 && level != 2) return 0;
    // Masking off the level bits makes the first step a literal run, so there is output before a
    // match can refer back to it.
    uint32_t ctrl = *ip++ & 31;
    for (;;) {
        if (ctrl >= 32) {
            size_t len = (ctrl >> 5) - 1;
            size_t distance = (ctrl & 31) << 8;
            // Six is the stored 7 less one: with the 3 added below, an extra byte of 0 gives a
            // length of 9.
            if (len == 6) {
                if (level == 1) {
                    if (ip >= ipEnd) return 0;
                    len += *ip++;
                } else {
                    uint8_t code;
                    do {
                        if (ip >= ipEnd) return 0;
                        code = *ip++;
                        len += code;
                    } while (code == 255);
                }
            }
            if (ip >= ipEnd) return 0;
            const uint8_t code = *ip++;
            distance += code;
            if (level == 2 && code == 255 && (ctrl & 31) == 31) {
                if (ipEnd - ip < 2) return 0;
                distance = kLevel2NearDistance + ((static_cast<size_t>(ip[0]) << 8) | ip[1]);
                ip += 2;
            }
            len += 3;
            distance += 1;
            if (distance > static_cast<size_t>(op - opStart)) return 0;
            if (len > static_cast<size_t>(opEnd - op)) return 0;
            const uint8_t* ref = op - distance;
            // Byte by byte: an overlapping copy repeats what it has just written.
            for (size_t i = 0; i < len; ++i) *op++ = *ref++;
        } else {
            const size_t run = ctrl + 1;
            if (run > static_cast<size_t>(ipEnd - ip) || run > static_cast<size_t>(opEnd - op)) return 0;
            std::memcpy(op, ip, run);
            op += run;
            ip += run;
        }
        if (ip >= ipEnd) break;
        ctrl = *ip++;
    }
    return static_cast<int>(op - opStart);
}

} // namespace fastlz
} // namespace tessera
