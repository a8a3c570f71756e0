// Writing pixels back to PNG and JPEG files.
#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "tessera/platform/TSImageCodecErrors.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSImage.h"

namespace tessera {

namespace {

// Writes through a temporary beside the target and renames it over the target only
// once every byte reached the disk, so a failed save leaves the old file in place.
class AtomicFile {
public:
    // The temporary sits in the target's own directory, which keeps the later rename inside one
    // file system. A failed open leaves _file null, so callers test get() before writing or
    // calling commit().
    explicit AtomicFile(const std::string& path) : _path(path), _tempPath(path + ".part") {
        _file = fopen(_tempPath.c_str(), "wb");
    }
    ~AtomicFile() {
        // Still open here means commit() was never reached, so the half-written temporary is
        // discarded. After commit() or a failed open the pointer is null and nothing happens.
        if (_file) {
            fclose(_file);
            remove(_tempPath.c_str());
        }
    }
    FILE* get() const { return _file; }
    bool commit() {
        // stdio buffers its writes, so a full disk may show only at the flush or the close. ferror
        // also catches a write that failed earlier, and it has to be asked before fclose ends the
        // stream.
        const bool flushed = fflush(_file) == 0 && !ferror(_file);
        const bool closed = fclose(_file) == 0;
        // Cleared whatever fclose returned, because the stream is gone either way and the
        // destructor must not close it again.
        _file = nullptr;
        if (!flushed || !closed || rename(_tempPath.c_str(), _path.c_str()) != 0) {
            remove(_tempPath.c_str());
            return false;
        }
        return true;
    }

private:
    std::string _path;
    std::string _tempPath;
    FILE* _file = nullptr;
};

// R, G, B of every 4-byte pixel.
std::vector<unsigned char> dropAlpha(const unsigned char* rgba, size_t pixelCount) {
    std::vector<unsigned char> rgb(pixelCount * 3);
    for (size_t i = 0; i < pixelCount; ++i) {
        memcpy(&rgb[i * 3], rgba + i * 4, 3);
    }
    return rgb;
}

// PNG stores straight alpha; premultiplied colours are divided back out.
std::vector<unsigned char> unpremultiplied(const unsigned char* rgba, size_t pixelCount) {
    std::vector<unsigned char> out(rgba, rgba + pixelCount * 4);
    for (size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = &out[i * 4];
        const unsigned int a = p[3];
        for (int c = 0; c < 3; ++c) {
            // Rounded division: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 has
            // no colour to recover and would divide by zero. The cap handles a colour larger than
            // its alpha: 200 at alpha 100 works out as 510 and becomes 255.
            p[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
    }
    return out;
}

using imagecodec::pngSilentError;
using imagecodec::pngSilentWarning;

// Expects tightly packed rows, 4 bytes per pixel with `alpha` and 3 without. It returns true only
// once the end of the PNG has been written; the caller still owns and closes `file`.
bool writePng(FILE* file, const unsigned char* pixels, int width, int height, bool alpha) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
    // Built before setjmp: a longjmp past the construction of a vector would skip its destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // libpng takes non-const row pointers even for writing, hence the cast.
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pixels + y * rowBytes);
    }
    // Stays false until png_write_end has returned, so a jump out of any libpng call below ends in
    // the shared cleanup with a failure. volatile keeps the value dependable after a longjmp.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

using imagecodec::JpegErrorManager;
using imagecodec::jpegErrorExit;
using imagecodec::jpegSilentMessage;

bool writeJpeg(FILE* file, const unsigned char* rgb, int width, int height) {
    jpeg_compress_struct info;
    // If creation fails early, the error path destroys a struct whose memory manager pointer is
    // null, which libjpeg accepts.
    memset(&info, 0, sizeof(info));
    JpegErrorManager error;
    // jpeg_std_error fills in every handler, so the two replacements have to come after it.
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    error.pub.output_message = jpegSilentMessage;
    // Set before jpeg_create_compress because that call can already report an error. Nothing
    // declared below this point has a destructor that a jump would skip.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so the input fields are filled in first; the quality
    // comes afterwards because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // jpeg_write_scanlines advances next_scanline, which serves as both loop counter and row
    // index.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    // Only 3- and 4-byte pixels can be written; other layouts would be misread.
    if (!_data || (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)) {
        log("Image: cannot save %s: only RGBA8888 and RGB888 images are saved", filename.c_str());
        return false;
    }
    // The writers read every row the size names.
    const int64_t needed = int64_t(_width) * _height * (_renderFormat == PixelFormat::RGBA8888 ? 4 : 3);
    // The product is taken in 64 bits: 50000 x 50000 pixels already exceed a 32-bit int before the
    // bytes per pixel are counted. Both savers rely on this check and make none of their own.
    if (_width <= 0 || _height <= 0 || _dataLen < needed) {
        log("Image: cannot save %s: %zd bytes do not hold %dx%d pixels", filename.c_str(), _dataLen, _width,
            _height);
        return false;
    }
    std::string lower = filename;
    // tolower is undefined for negative values, so each char passes through unsigned char. Only
    // this copy is lowered; the file keeps the name as given.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool ok = lower.find(".png") != std::string::npos ? saveImageToPNG(filename, isToRGB)
                                                            : saveImageToJPG(filename);
    if (!ok) {
        log("Image: could not write %s", filename.c_str());
    }
    return ok;
}

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB) {
    const size_t pixelCount = static_cast<size_t>(_width) * _height;
    const bool writeAlpha = !isToRGB && hasAlpha();
    std::vector<unsigned char> converted;
    const unsigned char* pixels = _data;
    // Three cases: premultiplied pixels are converted, an unwanted alpha is dropped, and anything
    // else is written straight from _data without a copy. `converted` has to outlive writePng
    // because `pixels` may point into it.
    if (writeAlpha && _hasPremultipliedAlpha) {
        converted = unpremultiplied(_data, pixelCount);
        pixels = converted.data();
    } else if (!writeAlpha && hasAlpha()) {
        converted = dropAlpha(_data, pixelCount);
        pixels = converted.data();
    }
    AtomicFile file(filePath);
    if (!file.get()) {
        return false;
    }
    // A failed write skips commit(), and the destructor then removes the temporary.
    return writePng(file.get(), pixels, _width, _height, writeAlpha) && file.commit();
}

bool Image::saveImageToJPG(const std::string& filePath) {
    std::vector<unsigned char> converted;
    const unsigned char* pixels = _data;
    // writeJpeg takes 3-byte pixels only, so 4-byte ones are packed first. Colours are copied as
    // stored, without dividing out any alpha.
    if (hasAlpha()) {
        converted = dropAlpha(_data, static_cast<size_t>(_width) * _height);
        pixels = converted.data();
    }
    AtomicFile file(filePath);
    if (!file.get()) {
        return false;
    }
    return writeJpeg(file.get(), pixels, _width, _height) && file.commit();
}

} // namespace tessera
