#pragma once
// Helpers shared by the image tests: fixture bytes and pixel comparisons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tessera/platform/TSImage.h"

namespace imagetest {

using Bytes = std::vector<unsigned char>;

inline std::string fixturePath(const std::string& name) {
    return std::string(TESSERA_TEST_FIXTURES) + "/images/" + name;
}

inline Bytes readFixture(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes from a heap copy of exactly `bytes`, so that the sanitizer sees any read
// past the end.
inline bool decode(tessera::Image& image, const Bytes& bytes) {
    if (bytes.empty()) {
        return image.initWithImageData(nullptr, 0);
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), copy);
    const bool ok = image.initWithImageData(copy, static_cast<ssize_t>(bytes.size()));
    std::free(copy);
    return ok;
}

// A decoded image owned by the test (the image's reference starts at 1).
struct Decoded {
    tessera::Image* image = new tessera::Image();
    bool ok = false;
    explicit Decoded(const Bytes& bytes) { ok = decode(*image, bytes); }
    explicit Decoded(const std::string& fixture) : Decoded(readFixture(fixture)) {}
    ~Decoded() { image->release(); }
    tessera::Image* operator->() const { return image; }
    Bytes pixels() const { return Bytes(image->getData(), image->getData() + image->getDataLen()); }
};

inline Bytes premultiply(Bytes rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3] + 1u;
        for (int c = 0; c < 3; ++c) {
            rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * a) >> 8);
        }
    }
    return rgba;
}

// Rows in the opposite order.
inline Bytes flipRows(const Bytes& pixels, int width, int height, int bytesPerPixel) {
    Bytes out(pixels.size());
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        std::copy(pixels.begin() + y * row, pixels.begin() + (y + 1) * row, out.begin() + (height - 1 - y) * row);
    }
    return out;
}

// Every byte within `tolerance`; reports the first difference.
inline ::testing::AssertionResult near(const Bytes& actual, const Bytes& expected, int tolerance) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << actual.size() << " != " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        const int d = static_cast<int>(actual[i]) - static_cast<int>(expected[i]);
        if (d > tolerance || d < -tolerance) {
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(actual[i]) << " vs " << int(expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace imagetest
