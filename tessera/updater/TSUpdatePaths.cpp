/*
 * Helpers for an update: a filter for relative paths, an ordering of dotted versions, and the
 * computing and format check of MD5 checksums. They share no state and can be called in any order.
 * Version parts are compared as digit strings and never converted to integers, so a part of any
 * length is ordered without overflow.
 */
#include "tessera/updater/TSUpdatePaths.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "tessera/core/TSUtils.h"

namespace tessera {
namespace extension {

bool isSafeUpdatePath(const std::string& path, bool allowEmpty) {
    if (path.empty()) return allowEmpty;
    if (path[0] == '/') return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
    // The cast keeps the argument in the range isalpha accepts, since a plain char may be
    // negative. The same holds for isdigit and isxdigit below.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    return !utils::hasParentStep(path);
}

namespace {

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty version gives one empty part.
std::vector<std::string> updateVersionParts(const std::string& version) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool updateVersionIsNumber(const std::string& part) {
    if (part.empty()) return false;
    for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

} // namespace

// The first differing part decides. "1.10" against "1.9" gives 1, as 10 has more digits than 9;
// "1.2" against "1.2.0" gives -1, as the left side runs out first. If either part is not purely
// digits, both are compared as text.
int compareUpdateVersions(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = updateVersionParts(a);
    const std::vector<std::string> right = updateVersionParts(b);
    for (size_t i = 0; i < left.size() || i < right.size(); ++i) {
        if (i >= left.size()) return -1;
        if (i >= right.size()) return 1;
        const std::string& x = left[i];
        const std::string& y = right[i];
        if (updateVersionIsNumber(x) && updateVersionIsNumber(y)) {
            // Leading zeros do not count; then the longer number is the greater.
            const size_t xs = std::min(x.find_first_not_of('0'), x.size());
            // A part of only zeros has no such position, and min turns npos into the full size.
            // Its significant length is then 0, so "0" and "000" are equal.
            const size_t ys = std::min(y.find_first_not_of('0'), y.size());
            const size_t xl = x.size() - xs;
            const size_t yl = y.size() - ys;
            if (xl != yl) return xl < yl ? -1 : 1;
            // Both digit runs have the same length here, so text order is also numeric order.
            const int c = x.compare(xs, xl, y, ys, yl);
            if (c != 0) return c < 0 ? -1 : 1;
        } else {
            const int c = x.compare(y);
            if (c != 0) return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::string fileMd5Hex(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return std::string();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::string();
    std::vector<unsigned char> buffer(65536);
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        if (EVP_DigestUpdate(context.get(), buffer.data(), n) != 1) return std::string();
    }
    // fread returns 0 both at the end of the file and on an error; without this test a partly read
    // file would yield a digest that looks valid.
    if (std::ferror(file.get())) return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte goes first: 0x3f becomes "3f".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Upper-case digits pass here while fileMd5Hex produces lowercase, so comparing the two needs the
// same case on both sides.
bool isMd5Hex(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

} // namespace extension
} // namespace tessera
