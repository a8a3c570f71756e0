/*
 * Tests the device services through a simulated host: screen density, vibration and idle timer
 * requests, accelerometer samples, and text drawn into RGBA bitmaps. Sensor samples are injected
 * at the host and travel through the event dispatcher to a listener, which shows the axes after
 * rotation. Text tests render with a fixed font size and colours, then look at the bitmap's size
 * and at where visible pixels first appear. Host settings are global, so tests that change them
 * reset the device at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostFonts.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/ios/TSDevice-ios.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {
namespace {

// Phones use 163 per scale unit, pads 132 and other devices 160, so a phone at scale 2 gives 326
// and a pad 264. An unspecified idiom counts as a phone (3 * 163 = 489), and a scale of 0 is
// treated as 1.
TEST(DeviceTest, DensityFromScaleAndIdiom) {
    struct {
        float scale;
        host::InterfaceIdiom idiom;
        int dpi;
    } cases[] = {
        {2, host::InterfaceIdiom::PHONE, 326}, {2, host::InterfaceIdiom::PAD, 264},
        {1, host::InterfaceIdiom::PAD, 132},   {3, host::InterfaceIdiom::UNSPECIFIED, 489},
        {1, host::InterfaceIdiom::OTHER, 160}, {0, host::InterfaceIdiom::PHONE, 163},
    };
    for (const auto& c : cases) EXPECT_EQ(computeDPI(c.scale, int(c.idiom)), c.dpi) << c.scale;
    // Computed once for the process.
    const int first = Device::getDPI();
    host::deviceSettings().screenScale = 7;
    EXPECT_EQ(Device::getDPI(), first);
    host::resetDevice();
}

TEST(DeviceTest, RequestsAreRecorded) {
    host::resetDevice();
    Device::vibrate(0.5f);
    Device::vibrate(0.1f);
    Device::setKeepScreenOn(true);
    EXPECT_EQ(host::deviceRecords().vibrations, 2);
    EXPECT_TRUE(host::deviceRecords().idleTimerDisabled);
    Device::setKeepScreenOn(false);
    EXPECT_FALSE(host::deviceRecords().idleTimerDisabled);
}

// The sample (0.1, 0.2) has two different magnitudes, so a swapped axis shows as well as a wrong
// sign. Portrait passes it through, upside down gives (-y, -x), landscape right (-y, x) and
// landscape left (y, -x). The z value and the timestamp are never changed.
TEST(DeviceTest, AccelerometerSamplesFollowTheOrientation) {
    struct {
        int orientation;
        double x, y, z;
    } cases[] = {
        {host::ORIENTATION_PORTRAIT, 0.1, 0.2, -0.9},
        {host::ORIENTATION_PORTRAIT_UPSIDE_DOWN, -0.2, -0.1, -0.9},
        {host::ORIENTATION_LANDSCAPE_RIGHT, -0.2, 0.1, -0.9},
        {host::ORIENTATION_LANDSCAPE_LEFT, 0.2, -0.1, -0.9},
    };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<Acceleration> seen;
    auto* listener = EventListenerAcceleration::create([&seen](Acceleration* acc, Event*) { seen.push_back(*acc); });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    EXPECT_FALSE(host::injectAccelerometerSample({0.1, 0.2, -0.9, 1.0})) << "updates are off";
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerInterval(0.05f);
    // The interval is widened from float, so the expected value is double(0.05f), which differs
    // slightly from the literal 0.05.
    EXPECT_DOUBLE_EQ(host::getAccelerometerUpdateInterval(), double(0.05f));
    for (const auto& c : cases) {
        host::deviceSettings().statusBarOrientation = c.orientation;
        // Emptied for each case, so a size of 1 proves that one sample raises exactly one event.
        seen.clear();
        ASSERT_TRUE(host::injectAccelerometerSample({0.1, 0.2, -0.9, 3.5}));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_DOUBLE_EQ(seen[0].x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(seen[0].y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(seen[0].z, c.z);
        EXPECT_DOUBLE_EQ(seen[0].timestamp, 3.5);
    }
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(host::injectAccelerometerSample({0.1, 0.2, -0.9, 4.0}));
    // The listener writes to a local vector by reference, and the dispatcher outlives this
    // function.
    dispatcher->removeEventListener(listener);
    host::resetDevice();
}

// The first row (from the top) holding a visible pixel, or -1.
int firstInkRow(const Data& data, int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Byte 3 of each four-byte pixel is alpha. The threshold of 64 skips faint antialiased
            // edges, which would otherwise move the first row.
            if (data.getBytes()[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] > 64) return y;
        }
    }
    return -1;
}

// Scans column by column, so the result is the leftmost visible pixel on any row, or -1 when there
// is none.
int firstInkColumn(const Data& data, int width, int height) {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (data.getBytes()[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] > 64) return x;
        }
    }
    return -1;
}

// Renders a string and keeps the three output arguments in fields, where the tests read them after
// each call. A later render overwrites them, so sizes needed for a comparison are copied first.
class DeviceTextTest : public ::testing::Test {
protected:
    Data render(const char* text, Device::TextAlign align, float w = 0, float h = 0, float stroke = 0,
                const char* font = "DejaVu Sans") {
        FontDefinition def;
        def._fontName = font;
        def._fontSize = 20;
        def._dimensions = Size(w, h);
        // Pure red fill and pure blue stroke let a test tell them apart by colour channel alone.
        def._fontFillColor = Color3B(255, 0, 0);
        if (stroke > 0) {
            def._stroke._strokeEnabled = true;
            def._stroke._strokeSize = stroke;
            def._stroke._strokeColor = Color3B(0, 0, 255);
        }
        // Reset to values no successful render produces, so a refused call can be recognised by
        // outputs that were left alone.
        width = height = -1;
        premultiplied = false;
        return Device::getTextureDataForText(text, def, align, width, height, premultiplied);
    }
    int width = -1;
    int height = -1;
    bool premultiplied = false;
};

TEST_F(DeviceTextTest, UnboundedTextGetsABitmapOfItsOwnSizeWithInkAtTheTopLeft) {
    Data data = render("Hello", Device::TextAlign::CENTER);
    ASSERT_FALSE(data.isNull());
    host::TextStyle style;
    style.fontFile = host::findFontFile("DejaVu Sans");
    style.fontSize = 20;
    int tw = 0, th = 0;
    // Measures the same string separately with a width of 0, meaning no wrapping, to get the size
    // the bitmap should have.
    ASSERT_TRUE(host::measureText("Hello", style, 0, &tw, &th));
    EXPECT_EQ(width, tw);
    EXPECT_EQ(height, th);
    EXPECT_EQ(data.getSize(), ssize_t(width) * height * 4);
    EXPECT_TRUE(premultiplied);
    EXPECT_LE(firstInkColumn(data, width, height), 3);
    EXPECT_LE(firstInkRow(data, width, height), height / 2);
    // Premultiplied red: no channel above alpha, no green or blue.
    for (ssize_t i = 0; i < data.getSize(); i += 4) {
        const unsigned char* p = data.getBytes() + i;
        // Asserts rather than expects, so one wrong pixel ends the test instead of reporting
        // thousands.
        ASSERT_LE(p[0], p[3]);
        ASSERT_EQ(p[1], 0);
        ASSERT_EQ(p[2], 0);
    }
}

TEST_F(DeviceTextTest, VerticalAlignmentOffsetsTheTextInTheBox) {
    Data top = render("Ag", Device::TextAlign::TOP_LEFT, 100, 50);
    ASSERT_FALSE(top.isNull());
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 50);
    host::TextStyle style;
    style.fontFile = host::findFontFile("DejaVu Sans");
    style.fontSize = 20;
    int tw = 0, th = 0;
    ASSERT_TRUE(host::measureText("Ag", style, 100, &tw, &th));
    const int topRow = firstInkRow(top, 100, 50);
    Data centre = render("Ag", Device::TextAlign::LEFT, 100, 50);
    Data bottom = render("Ag", Device::TextAlign::BOTTOM_LEFT, 100, 50);
    // Comparing ink rows cancels the gap above the glyphs, which is the same in all three bitmaps.
    // With a text height of 24 in the 50-pixel box, centred text sits 13 rows lower and bottom
    // text 26.
    EXPECT_EQ(firstInkRow(centre, 100, 50) - topRow, (50 - th) / 2);
    EXPECT_EQ(firstInkRow(bottom, 100, 50) - topRow, 50 - th);
}

TEST_F(DeviceTextTest, HorizontalAlignmentPlacesLinesInTheWidth) {
    Data left = render("Hi", Device::TextAlign::TOP_LEFT, 200, 0);
    const int leftCol = firstInkColumn(left, width, height);
    Data right = render("Hi", Device::TextAlign::TOP_RIGHT, 200, 0);
    Data centre = render("Hi", Device::TextAlign::TOP, 200, 0);
    // "Hi" is far narrower than the 200-pixel box, so broad bounds separate the three alignments
    // without depending on exact glyph widths.
    EXPECT_GT(firstInkColumn(right, width, height), 150);
    const int c = firstInkColumn(centre, width, height);
    EXPECT_GT(c, leftCol + 50);
    EXPECT_LT(c, 150);
}

TEST_F(DeviceTextTest, NarrowBoxWrapsAtWordBoundaries) {
    render("one two three", Device::TextAlign::TOP_LEFT, 0, 0);
    const int oneLine = height;
    render("one two three", Device::TextAlign::TOP_LEFT, 60, 0);
    // No two of the three words fit together in 60 pixels, so each takes a line of its own.
    EXPECT_GE(height, 3 * oneLine);
    EXPECT_EQ(width, 60);
}

TEST_F(DeviceTextTest, StrokeGrowsTheBitmapByTwiceItsCeiling) {
    render("Hi", Device::TextAlign::CENTER);
    const int w = width, h = height;
    Data stroked = render("Hi", Device::TextAlign::CENTER, 0, 0, 1.5f);
    ASSERT_FALSE(stroked.isNull());
    // A stroke of 1.5 is rounded up to 2 and added on both sides, so each dimension grows by 2 * 2
    // = 4.
    EXPECT_EQ(width, w + 4);
    EXPECT_EQ(height, h + 4);
    bool blue = false;
    // The fill has no blue, so a strong blue channel can only come from the stroke.
    for (ssize_t i = 0; i < stroked.getSize(); i += 4) blue = blue || stroked.getBytes()[i + 2] > 100;
    EXPECT_TRUE(blue) << "the stroke colour shows around the fill";
}

TEST_F(DeviceTextTest, UnknownFontFallsBackToTheSystemFont) {
    Data known = render("Hello", Device::TextAlign::CENTER);
    const int w = width, h = height;
    // Confirms that the family really is missing; otherwise the render below would not exercise
    // the fallback.
    EXPECT_TRUE(host::findFontFile("No Such Font Family").empty());
    Data fallback = render("Hello", Device::TextAlign::CENTER, 0, 0, 0, "fonts/No Such Font Family.ttf");
    ASSERT_FALSE(fallback.isNull());
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
}

TEST_F(DeviceTextTest, DeviceFontNamesHaveStandIns) {
    EXPECT_FALSE(host::findFontFile("Helvetica").empty());
    EXPECT_FALSE(host::findFontFile("Arial").empty());
    EXPECT_FALSE(host::findFontFile("Courier New").empty());
    // The PostScript name the stepper's labels ask for.
    EXPECT_EQ(host::findFontFile("CourierNewPSMT"), host::findFontFile("Courier New"));
}

// A null string returns before any output is written, so the fields keep the values that render
// gave them.
TEST_F(DeviceTextTest, NullTextGivesEmptyDataAndLeavesOutputs) {
    Data data = render(nullptr, Device::TextAlign::CENTER);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_FALSE(premultiplied);
}


TEST_F(DeviceTextTest, BitmapsNoTextureCouldHoldAreRefused) {
    // Box sizes and strokes come from layout files: none of these may allocate gigabytes.
    const struct {
        float w, h, stroke;
    } cases[] = {{100000, 10, 0}, {10, 1e9f, 0}, {8193, 8193, 0}, {0, 0, 1e30f}, {8190, 10, 4}};
    for (const auto& c : cases) {
        Data data = render("Hello", Device::TextAlign::CENTER, c.w, c.h, c.stroke);
        EXPECT_TRUE(data.isNull()) << c.w << "x" << c.h << " stroke " << c.stroke;
        EXPECT_EQ(width, -1);
    }
    // The largest side allowed still renders.
    Data edge = render("Hello", Device::TextAlign::CENTER, 8192, 10);
    ASSERT_FALSE(edge.isNull());
    EXPECT_EQ(width, 8192);
}

} // namespace
} // namespace tessera
