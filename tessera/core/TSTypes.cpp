/*
 * Defines the shared colour and blend constants and converts and compares byte and float colours.
 * Float to byte multiplies by 255 and truncates, byte to float divides by 255, so 0.5 becomes 127
 * and 127 comes back as about 0.498. Each mixed comparison works in the units of its left operand,
 * so the two can disagree on the same pair.
 */
#include "tessera/core/TSTypes.h"

#include <climits>

namespace tessera {

namespace {
// GL enum values, so that core needs no GL header.
constexpr uint32_t kGlZero = 0;
constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;

// Truncation toward zero; NaN and values past the int range give INT_MIN, as the
// hardware conversion does, instead of undefined behaviour.
int truncToInt(float v) {
    // The negated test also catches NaN, whose comparisons are false. INT_MAX becomes
    // 2147483648.0f as a float, so the strict < keeps the cast in range.
    if (!(v > static_cast<float>(INT_MIN) && v < static_cast<float>(INT_MAX))) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// Wraps instead of clamping: 1.5f * 255 truncates to 382, whose low byte is 126.
uint8_t lowByte(float v) {
    return static_cast<uint8_t>(static_cast<unsigned int>(truncToInt(v)) & 0xFFu);
}

constexpr float kGrayF = 0.65f; // bits 0x3F266666
} // namespace

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
const Color4F Color4F::GRAY(kGrayF, kGrayF, kGrayF, 1);

const BlendFunc BlendFunc::DISABLE = {kGlOne, kGlZero};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {kGlOne, kGlOneMinusSrcAlpha};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {kGlSrcAlpha, kGlOneMinusSrcAlpha};
const BlendFunc BlendFunc::ADDITIVE = {kGlSrcAlpha, kGlOne};

const std::string STD_STRING_EMPTY;

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color4B::Color4B(const Color4F& color)
    : r(lowByte(color.r * 255)), g(lowByte(color.g * 255)), b(lowByte(color.b * 255)),
      a(lowByte(color.a * 255)) {}

// The truncated floats are not cut to a byte: a component of 2.0 gives 510 and matches nothing,
// though the constructor above would store it as 254.
bool Color4B::operator==(const Color4F& o) const {
    return r == truncToInt(o.r * 255) && g == truncToInt(o.g * 255) && b == truncToInt(o.b * 255) &&
           a == truncToInt(o.a * 255);
}

Color4F::Color4F(const Color3B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(1.0f) {}

// No tolerance: 0.5f is not 127 / 255.0f, so the two ORANGE constants differ here, while the
// Color4B comparison finds them equal.
bool Color4F::operator==(const Color4B& o) const {
    return r == o.r / 255.0f && g == o.g / 255.0f && b == o.b / 255.0f && a == o.a / 255.0f;
}

} // namespace tessera
