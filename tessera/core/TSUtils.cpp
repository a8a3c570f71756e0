#include "tessera/core/TSUtils.h"

#include <sys/time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSWallClock.h"

namespace tessera {

int tsNextPOT(int x) {
    // Unsigned so that values above 2^30 wrap instead of overflowing a signed int.
    unsigned int v = static_cast<unsigned int>(x) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(kBase64Alphabet) == 64 + 1, "64 characters and the terminator");

// Value of each byte in the alphabet, -1 for bytes outside it. Constant, so that
// concurrent decodes share it without writing to it.
constexpr std::array<signed char, 256> makeBase64Values() {
    std::array<signed char, 256> values{};
    for (auto& v : values) v = -1;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 256> kBase64Values = makeBase64Values();

// Decodes into `out`, which has room for length * 3 / 4 bytes. Returns the byte count,
// or -1 when the text ends at a "=" with a single character of a group pending.
long decodeBase64Into(const unsigned char* in, unsigned int length, unsigned char* out) {
    unsigned int bits = 0;
    int pending = 0;
    long written = 0;
    bool padded = false;
    for (unsigned int i = 0; i < length; ++i) {
        if (in[i] == '=') {
            padded = true;
            break;
        }
        const int value = kBase64Values[in[i]];
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<unsigned int>(value);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }
    if (!padded) return written;  // a short last group is dropped
    switch (pending) {
    case 3:
        out[written++] = static_cast<unsigned char>(bits >> 10);
        out[written++] = static_cast<unsigned char>(bits >> 2);
        break;
    case 2:
        out[written++] = static_cast<unsigned char>(bits >> 4);
        break;
    case 1:
        std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
        return -1;
    default:
        break;
    }
    return written;
}

} // namespace

int base64Decode(const unsigned char* in, unsigned int length, unsigned char** out) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr && length > 0) return 0;
    // Computed in whole numbers: a float product loses the low bits of large lengths
    // and would leave the buffer short.
    const size_t capacity = static_cast<size_t>(length) * 3 / 4 + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) return 0;
    const long decoded = decodeBase64Into(in, length, buffer);
    if (decoded < 0) {
        log("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(decoded);
}

namespace utils {

double atof(const char* str) {
    if (str == nullptr) return 0.0;
    char buf[256];
    std::strncpy(buf, str, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    // A point at index 247 or less leaves room for 7 digits and the terminator.
    char* dot = std::strchr(buf, '.');
    if (dot != nullptr && dot - buf <= 247) dot[8] = '\0';
    return std::atof(buf);
}

double gettime() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

// The director's wall clock, so that tests and fixed-step runs drive timed behaviour.
long long getTimeInMilliseconds() {
    long seconds = 0;
    long microseconds = 0;
    if (!readDirectorWallClock(&seconds, &microseconds)) return 0;
    return static_cast<long long>(seconds) * 1000 + microseconds / 1000;
}

int clampToInt(double v) {
    if (!(v == v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

bool hasParentStep(const std::string& path, const char* separators) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(separators, start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace utils
} // namespace tessera
