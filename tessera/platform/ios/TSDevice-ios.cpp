/*
 * Feeds motion samples to the engine as acceleration events, renders text into RGBA bitmaps, and
 * keeps a few device switches in the host's records. Device's accelerometer setters go to one
 * shared dispatcher, whose callback turns a sample to the interface orientation and dispatches it.
 * Text takes two steps: Device unpacks the font definition, then a free function picks a font
 * file, measures, sizes the bitmap and draws.
 */
#include "tessera/platform/ios/TSDevice-ios.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostFonts.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/TSFontDefinition.h"

namespace tessera {

namespace {
TSAccelerometerDispatcher* s_sharedAccelerometerDispatcher = nullptr;
} // namespace

TSAccelerometerDispatcher* TSAccelerometerDispatcher::sharedAccelerometerDispatcher() {
    if (s_sharedAccelerometerDispatcher == nullptr) s_sharedAccelerometerDispatcher = new TSAccelerometerDispatcher();
    return s_sharedAccelerometerDispatcher;
}

// Updates stop before the delete because the registered callback holds a raw pointer to the
// dispatcher. Works without an instance too, and a later sharedAccelerometerDispatcher makes a new
// one.
void TSAccelerometerDispatcher::destroy() {
    host::stopAccelerometerUpdates();
    delete s_sharedAccelerometerDispatcher;
    s_sharedAccelerometerDispatcher = nullptr;
}

// 0.02 s is 50 samples a second, until setAccelerometerInterval changes it.
TSAccelerometerDispatcher::TSAccelerometerDispatcher() { host::setAccelerometerUpdateInterval(0.02); }

void TSAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) {
    if (isEnabled) {
        host::startAccelerometerUpdates([this](const host::AccelerometerSample& sample) {
            accelerometer(sample.x, sample.y, sample.z, sample.timestamp);
        });
    } else {
        host::stopAccelerometerUpdates();
    }
}

void TSAccelerometerDispatcher::setAccelerometerInterval(float interval) {
    host::setAccelerometerUpdateInterval(double(interval));
}

void TSAccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp) {
    _acceleration.x = x;
    _acceleration.y = y;
    _acceleration.z = z;
    _acceleration.timestamp = timestamp;
    // The rotated cases overwrite x before y is computed from it, so the old x is kept here. A
    // sample of (0.5, -1) becomes (1, 0.5) in landscape right and (-1, -0.5) in landscape left.
    const double tx = _acceleration.x;
    switch (host::deviceSettings().statusBarOrientation) {
    case host::ORIENTATION_PORTRAIT:
        break;
    case host::ORIENTATION_PORTRAIT_UPSIDE_DOWN:
        _acceleration.x = -_acceleration.y;
        _acceleration.y = -tx;
        break;
    case host::ORIENTATION_LANDSCAPE_RIGHT:
        _acceleration.x = -_acceleration.y;
        _acceleration.y = tx;
        break;
    case host::ORIENTATION_LANDSCAPE_LEFT:
        _acceleration.x = _acceleration.y;
        _acceleration.y = -tx;
        break;
    default:
        TSASSERT(false, "unknow orientation");
        // An unlisted orientation drops the sample: no event goes out.
        return;
    }
    // The event lives on the stack, so a listener must not keep its address beyond the dispatch.
    EventAcceleration event(_acceleration);
    EngineServices::getInstance()->dispatchEvent(&event);
}

int computeDPI(float scale, int idiom) {
    // Written as a negation so that NaN falls back to 1 along with zero and negative scales.
    if (!(scale > 0)) scale = 1.0f;
    float base = 160.0f;
    if (idiom == int(host::InterfaceIdiom::PAD)) {
        base = 132.0f;
    } else if (idiom == int(host::InterfaceIdiom::PHONE) || idiom == int(host::InterfaceIdiom::UNSPECIFIED)) {
        base = 163.0f;
    }
    // The cast truncates. At scale 2 a pad gives 264, a phone or unspecified idiom 326, and
    // another idiom 320.
    return int(scale * base);
}

int Device::getDPI() {
    // Computed at the first call and kept: later changes of scale or idiom do not show here.
    static const int s_dpi =
        computeDPI(host::deviceSettings().screenScale, int(host::deviceSettings().idiom));
    return s_dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    TSAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    TSAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value) { host::deviceRecords().idleTimerDisabled = value; }

void Device::vibrate(float duration) {
    (void)duration;
    // Counts calls; the duration has no effect.
    ++host::deviceRecords().vibrations;
}

namespace {

// "fonts/Marker Felt.ttf" names the font "Marker Felt".
std::string fontFamilyOf(const std::string& fontName) {
    std::string name = fontName;
    // The directory goes first, so that a dot in it is not taken for the extension's:
    // "fonts.v1/Arial" gives "Arial", where cutting at the dot first would leave "fonts".
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

} // namespace

// Gives an empty Data on any failure, with width, height and hasPremultipliedAlpha untouched, so a
// caller must check the data before using them. On success the bitmap has four bytes a pixel.
Data getTextureDataForTextDefinition(const char* text, const DeviceTextDefinition& definition, int align,
                                     int& width, int& height, bool& hasPremultipliedAlpha) {
    Data ret;
    if (text == nullptr) return ret;

    host::TextStyle style;
    style.fontFile = host::findFontFile(fontFamilyOf(definition.fontName));
    // An unknown font falls back to the system font; the text is given up just when that is
    // missing as well.
    if (style.fontFile.empty()) style.fontFile = host::systemFontFile();
    if (style.fontFile.empty()) return ret;
    style.fontSize = definition.fontSize;

    const unsigned int w0 = definition.width;
    const unsigned int h0 = definition.height;
    int tw = 0, th = 0;
    // Only the width limits the measuring. The height does not, so th may exceed h0, and the
    // bitmap then takes th.
    if (!host::measureText(text, style, w0 == 0 ? 0 : int(w0), &tw, &th)) return ret;

    // align packs two codes: the low four bits are horizontal, the next four vertical. 0x32 is
    // vertical 3 (centre) and horizontal 2 (right).
    const int vertical = (align >> 4) & 0x0F;
    const int horizontal = align & 0x0F;
    int startH = 0;
    if (h0 > unsigned(th) && vertical != 1) {
        // With h0 = 100 and th = 40 the text starts 30 pixels down when centred, 60 at the bottom
        // and 0 otherwise.
        startH = vertical == 3 ? int((h0 - unsigned(th)) / 2) : (vertical == 2 ? int(h0 - unsigned(th)) : 0);
    }
    // Sizes and strokes come from scripts and layout files: a bitmap larger than any texture could
    // hold is refused before it is allocated.
    constexpr long long kMaxSide = 8192;
    // The requested size is a minimum: text that measures larger widens the bitmap. The sums use
    // long long so that a huge unsigned size plus the stroke reaches the limit check without
    // wrapping.
    long long w = (w0 > unsigned(tw) && w0 != 0) ? static_cast<long long>(w0) : tw;
    long long h = (h0 > unsigned(th) && h0 != 0) ? static_cast<long long>(h0) : th;
    long long p = 0;
    if (definition.strokeEnabled) {
        // The negated test also refuses NaN, which could not be converted to an integer below.
        if (!(std::fabs(definition.strokeSize) <= float(kMaxSide))) {
            log("Device: a text stroke of %g pixels is refused", static_cast<double>(definition.strokeSize));
            return ret;
        }
        // Rounded up to whole pixels, once for each side: a stroke of 1.5 gives p = 2, and a width
        // of 100 becomes 104.
        p = static_cast<long long>(std::ceil(definition.strokeSize));
        w += 2 * p;
        h += 2 * p;
    }
    if (w <= 0 || h <= 0) return ret;
    if (w > kMaxSide || h > kMaxSide) {
        log("Device: a text bitmap of %lldx%lld pixels is refused (at most %lld a side)", w, h, kMaxSide);
        return ret;
    }

    // calloc leaves undrawn pixels transparent. The side limit keeps the product at 268,435,456
    // bytes or less.
    auto* bytes = static_cast<unsigned char*>(std::calloc(size_t(w) * size_t(h) * 4, 1));
    if (bytes == nullptr) return ret;

    style.align = horizontal == 2 ? host::TextHAlign::RIGHT
                                  : (horizontal == 3 ? host::TextHAlign::CENTER : host::TextHAlign::LEFT);
    std::memcpy(style.fill, definition.fill, 4);
    style.stroke = definition.strokeEnabled;
    std::memcpy(style.strokeColor, definition.stroke, 4);
    style.strokeSize = definition.strokeSize;
    // The stroke's room is on every side: the text box starts p pixels in.
    if (!host::drawText(text, style, bytes, int(w), int(h), int(p), startH + int(p), int(w - 2 * p),
                        int(h - 2 * p))) {
        // The buffer still belongs to this function here; after fastSet below it is the returned
        // Data's.
        std::free(bytes);
        return ret;
    }
    // The reported size includes the stroke's margin.
    width = int(w);
    height = int(h);
    hasPremultipliedAlpha = true;
    ret.fastSet(bytes, ssize_t(w) * h * 4);
    return ret;
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    DeviceTextDefinition definition;
    definition.fontName = textDefinition._fontName;
    definition.fontSize = textDefinition._fontSize;
    // The conversion drops the fraction, so a width of 0.5 becomes 0 and counts as unbounded.
    definition.width = unsigned(textDefinition._dimensions.width);
    definition.height = unsigned(textDefinition._dimensions.height);
    definition.fill[0] = textDefinition._fontFillColor.r;
    definition.fill[1] = textDefinition._fontFillColor.g;
    definition.fill[2] = textDefinition._fontFillColor.b;
    // Alpha comes from its own field, apart from the colour, and fills the fourth byte.
    definition.fill[3] = textDefinition._fontAlpha;
    definition.strokeEnabled = textDefinition._stroke._strokeEnabled;
    definition.stroke[0] = textDefinition._stroke._strokeColor.r;
    definition.stroke[1] = textDefinition._stroke._strokeColor.g;
    definition.stroke[2] = textDefinition._stroke._strokeColor.b;
    definition.stroke[3] = textDefinition._stroke._strokeAlpha;
    definition.strokeSize = textDefinition._stroke._strokeSize;
    return getTextureDataForTextDefinition(text, definition, int(align), width, height, hasPremultipliedAlpha);
}

} // namespace tessera
