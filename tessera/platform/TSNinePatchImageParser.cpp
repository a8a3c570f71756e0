/*
 * Finds the stretchable area of a nine-patch image from the marker pixels along the edges of its
 * frame. parseCapInset checks the image's format and size and then the frame, and only afterwards
 * lets parseRun scan one row and one column of alpha values without bounds checks of its own. The
 * two runs become a rectangle relative to the frame, turned back if the frame is stored rotated
 * and divided by the content scale factor. Nothing is cached, so each call reads the image and
 * frame currently set.
 */
#include "tessera/platform/TSNinePatchImageParser.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSImage.h"

namespace tessera {

bool NinePatchImageParser::isNinePatchImage(const std::string& filepath) {
    static const std::string kSuffix = ".9.png";
    // The length test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix.
    return filepath.size() > kSuffix.size() &&
           filepath.compare(filepath.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& imageFrame, bool rotated)
    : _image(image), _imageFrame(imageFrame), _isRotated(rotated) {}

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& imageFrame, bool rotated) {
    _image = image;
    _imageFrame = imageFrame;
    _isRotated = rotated;
}

// Looks for changes in alpha between neighbouring pixels. A step of 1 walks along a row, a step of
// the image width down a column. Alphas 0, 0, 255, 255, 255, 0 give start 2 and end 5, so `end` is
// exclusive.
NinePatchImageParser::Run NinePatchImageParser::parseRun(int x, int y, int length, int step) const {
    const unsigned char* pixels = _image->getData();
    const size_t first = static_cast<size_t>(y) * _image->getWidth() + x;
    Run run{0, 0};
    // Seeded with the first pixel, so a run that begins there causes no change and keeps start at
    // 0.
    unsigned char previous = pixels[first * 4 + 3];
    for (int i = 0; i < length; ++i) {
        const unsigned char alpha = pixels[(first + static_cast<size_t>(i) * step) * 4 + 3];
        if (alpha != previous) {
            if (alpha != 0) {
                run.start = i;
            } else {
                run.end = i;
                break;
            }
        }
        previous = alpha;
    }
    return run;
}

Rect NinePatchImageParser::parseCapInset() const {
    if (!_image || !_image->getData() || _image->getRenderFormat() != PixelFormat::RGBA8888) {
        log("NinePatchImageParser: the image must be RGBA8888 pixels");
        return Rect::ZERO;
    }
    // The runs index the pixels by the image's size; the bytes must be there.
    if (_image->getWidth() <= 0 || _image->getHeight() <= 0 ||
        _image->getDataLen() / 4 / _image->getWidth() < _image->getHeight()) {
        log("NinePatchImageParser: %zd bytes do not hold %dx%d RGBA8888 pixels", _image->getDataLen(),
            _image->getWidth(), _image->getHeight());
        return Rect::ZERO;
    }
    // The frame comes from a sheet's text: any float, infinite or not a number included.
    const float frame[] = {_imageFrame.origin.x, _imageFrame.origin.y, _imageFrame.size.width,
                           _imageFrame.size.height};
    for (const float value : frame) {
        // Converting a float outside the range of int is undefined. The condition is written as a
        // negation because NaN fails both comparisons and is thereby refused too.
        if (!(value > -2147483648.0f && value < 2147483648.0f)) {
            log("NinePatchImageParser: frame %g,%g %gx%g is not a pixel rectangle", frame[0], frame[1], frame[2],
                frame[3]);
            return Rect::ZERO;
        }
    }
    // The casts drop any fraction, so 10.7 becomes pixel 10.
    const int x = static_cast<int>(_imageFrame.origin.x);
    const int y = static_cast<int>(_imageFrame.origin.y);
    const int width = static_cast<int>(_imageFrame.size.width);
    const int height = static_cast<int>(_imageFrame.size.height);
    // A rotated frame is stored height pixels wide and width pixels high.
    const int storedWidth = _isRotated ? height : width;
    const int storedHeight = _isRotated ? width : height;
    // Subtracting x and y from the image size avoids the overflow that adding them to the frame
    // size could cause. The negative checks come first so that the subtraction itself stays in
    // range.
    if (x < 0 || y < 0 || storedWidth <= 0 || storedHeight <= 0 || storedWidth > _image->getWidth() - x ||
        storedHeight > _image->getHeight() - y) {
        log("NinePatchImageParser: frame %d,%d %dx%d lies outside the %dx%d image", x, y, storedWidth, storedHeight,
            _image->getWidth(), _image->getHeight());
        return Rect::ZERO;
    }
    const int imageWidth = _image->getWidth();
    Rect insets;
    if (!_isRotated) {
        const Run horizontal = parseRun(x, y, width, 1);
        const Run vertical = parseRun(x, y, height, imageWidth);
        insets = Rect(static_cast<float>(horizontal.start), static_cast<float>(vertical.start),
                      static_cast<float>(horizontal.end - horizontal.start),
                      static_cast<float>(vertical.end - vertical.start));
    } else {
        // Stored turned clockwise: the picture's top row is the last stored column
        // (read downwards) and its left column the first stored row, read backwards.
        const Run horizontal = parseRun(x, y, storedWidth, 1);
        // `horizontal` and `vertical` name directions in the stored pixels, so they trade roles
        // here: this run supplies the picture's x and width, the other its y and height.
        const Run vertical = parseRun(x + storedWidth - 1, y, storedHeight, imageWidth);
        // Reading backwards mirrors the run: with height 20, stored pixels 5 to 11 (end 12) are
        // picture rows 14 down to 8, so the inset starts at 20 - 12 = 8 and is 7 high.
        insets = Rect(static_cast<float>(vertical.start), static_cast<float>(height - horizontal.end),
                      static_cast<float>(vertical.end - vertical.start),
                      static_cast<float>(horizontal.end - horizontal.start));
    }
    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    // Pixels become points: at a scale factor of 2, an inset 10 pixels wide is 5 points wide.
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

} // namespace tessera
