#pragma once
// Pixel comparisons for tests that read back what GL drew.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace tessera {
namespace testing {

using Px = std::array<uint8_t, 4>;

inline const Px kBlack{0, 0, 0, 255};
inline const Px kRed{255, 0, 0, 255};
inline const Px kGreen{0, 255, 0, 255};

// Each of the first `channels` components within `tolerance` of the expected one.
inline ::testing::AssertionResult pixelNear(const Px& actual, const Px& expected, int tolerance, int channels) {
    for (int i = 0; i < channels; ++i) {
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
            auto failure = ::testing::AssertionFailure() << "pixel (";
            for (int c = 0; c < channels; ++c) failure << (c ? ", " : "") << int(actual[c]);
            failure << "), expected (";
            for (int c = 0; c < channels; ++c) failure << (c ? ", " : "") << int(expected[c]);
            return failure << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Colour only: red, green and blue.
inline ::testing::AssertionResult near(const Px& actual, const Px& expected, int tolerance = 3) {
    return pixelNear(actual, expected, tolerance, 3);
}

// Colour and alpha.
inline ::testing::AssertionResult nearRGBA(const Px& actual, const Px& expected, int tolerance = 3) {
    return pixelNear(actual, expected, tolerance, 4);
}

} // namespace testing
} // namespace tessera
