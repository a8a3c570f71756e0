#pragma once
// Base fixture for tests that draw: a fresh headless GL context per test (Mesa's
// software renderer, no X server or GPU), an autorelease pool drained before the
// context goes, pixel read-back and colour asserts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace tessera {
namespace testing {

// Packs a colour as readPixel reports it: 0xRRGGBBAA.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | uint32_t(a);
}

// Each channel within `tolerance` (0 to 255) of the expected one.
inline ::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int tolerance = 2) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "colour 0x%08X, expected 0x%08X (tolerance %d)", actual, expected,
                          tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class GLTestContext : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override {
        host::HostScreen::Settings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        _screen = host::HostScreen::create(settings);
        ASSERT_NE(_screen, nullptr) << "no headless GL context";
        _screen->retain();
        _pool.reset(new AutoreleasePool("gl test"));
        // The cache describes the previous test's context, which is gone.
        GL::resetStateCache();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    void TearDown() override {
        // Objects that delete GL names go while their context is still current.
        _pool.reset();
        if (_screen != nullptr) _screen->release();
        _screen = nullptr;
    }

    // The frame as RGBA8, top row first.
    std::vector<uint8_t> pixels() const { return _screen->readPixels(); }
    // 0xRRGGBBAA at (x, y), y = 0 the top row.
    uint32_t pixel(int x, int y) const { return _screen->readPixel(x, y); }
    host::HostScreen* screen() const { return _screen; }

    // Drains the test's pool now (e.g. to check what a release deletes).
    void drainPool() {
        _pool.reset();
        _pool.reset(new AutoreleasePool("gl test"));
    }

private:
    host::HostScreen* _screen = nullptr;
    std::unique_ptr<AutoreleasePool> _pool;
};

} // namespace testing
} // namespace tessera
