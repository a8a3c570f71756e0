#pragma once
#include <string>

#include "tessera/core/TSGeometry.h"

namespace tessera {

class Image;

// Reads the cap insets of a nine-patch image: the run of non-transparent pixels in
// its outermost top row (stretchable columns) and left column (stretchable rows).
class NinePatchImageParser {
public:
    // True for names ending in ".9.png" (case-sensitive) with something before it.
    static bool isNinePatchImage(const std::string& filepath);

    NinePatchImageParser() = default;
    // `image` is not retained and must outlive the parser; `imageFrame` is in pixels,
    // with the frame's unrotated width and height.
    NinePatchImageParser(Image* image, const Rect& imageFrame, bool rotated);
    virtual ~NinePatchImageParser() = default;

    void setSpriteFrameInfo(Image* image, const Rect& imageFrame, bool rotated);

    // The insets in points; the zero rectangle when the image is not RGBA8888 or the
    // frame does not lie inside it.
    Rect parseCapInset() const;

private:
    struct Run {
        int start;
        int end;
    };
    // The marker run along `length` pixels starting at pixel (x, y), `step` pixels apart.
    Run parseRun(int x, int y, int length, int step) const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

} // namespace tessera
