#include "tessera/platform/TSImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSZipUtils.h"
#include "tessera/platform/TSImageCodecErrors.h"
#include "tessera/platform/TSETC1.h"
#include "tessera/platform/TSPVRTC.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {

using TraitsMap = std::map<PixelFormat, PixelFormatTraits>;

// The formats a texture can be made in, with what image code needs of them.
const TraitsMap& traitsMap() {
    static const TraitsMap map = {
        {PixelFormat::BGRA8888, {32, false, true}}, {PixelFormat::RGBA8888, {32, false, true}},
        {PixelFormat::RGBA4444, {16, false, true}}, {PixelFormat::RGB5A1, {16, false, true}},
        {PixelFormat::RGB565, {16, false, false}},  {PixelFormat::RGB888, {24, false, false}},
        {PixelFormat::A8, {8, false, false}},       {PixelFormat::I8, {8, false, false}},
        {PixelFormat::AI88, {16, false, true}},     {PixelFormat::PVRTC2, {2, true, false}},
        {PixelFormat::PVRTC2A, {2, true, true}},    {PixelFormat::PVRTC4, {4, true, false}},
        {PixelFormat::PVRTC4A, {4, true, true}},
    };
    return map;
}

// Bytes one level of `format` takes at width x height with packed rows (as the texture
// uploads a single level: it picks an unpack alignment its rows already meet), or -1 for
// formats no image holds. Block formats take whole blocks; PVRTC at least 2x2 of them.
int64_t levelBytesNeeded(PixelFormat format, int width, int height) {
    const int64_t w = width;
    const int64_t h = height;
    switch (format) {
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return pvrtcLevelBytes(width, height, PVRTCDecodeMode::PVRTC2BPP);
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return pvrtcLevelBytes(width, height, PVRTCDecodeMode::PVRTC4BPP);
    case PixelFormat::ETC:
        return static_cast<int64_t>(etc1EncodedSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::ATC_RGB:
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    default:
        break;
    }
    const PixelFormatTraits* traits = getPixelFormatTraits(format);
    if (!traits || traits->compressed) {
        return -1;
    }
    return w * h * (traits->bpp / 8);
}

// Whether every level a reader left behind holds the bytes its size and format need, so
// that nothing downstream reads past one. Logs the first that does not.
bool levelsHoldTheirPixels(Image& image) {
    const int width = image.getWidth();
    const int height = image.getHeight();
    const PixelFormat format = image.getRenderFormat();
    if (width <= 0 || height <= 0) {
        log("Image: a picture of %dx%d pixels is refused", width, height);
        return false;
    }
    if (levelBytesNeeded(format, 1, 1) < 0) {
        log("Image: pixel format %d has no known level size", static_cast<int>(format));
        return false;
    }
    const int count = image.getNumberOfMipmaps();
    if (count < 0 || count > Image::MIPMAP_MAX) {
        log("Image: %d mipmaps is not a mip chain", count);
        return false;
    }
    // Without a mip table the pixels themselves are the one level.
    MipmapInfo single;
    single.address = image.getData();
    single.len = static_cast<int>(std::min<ssize_t>(image.getDataLen(), INT32_MAX));
    const MipmapInfo* levels = count > 0 ? image.getMipmaps() : &single;
    int w = width;
    int h = height;
    for (int i = 0; i < std::max(count, 1); ++i) {
        const int64_t needed = levelBytesNeeded(format, w, h);
        if (!levels[i].address || levels[i].len < needed) {
            log("Image: level %d (%dx%d, format %d) has %d bytes, it needs %lld", i, w, h,
                static_cast<int>(format), levels[i].address ? levels[i].len : 0, static_cast<long long>(needed));
            return false;
        }
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return true;
}

} // namespace

const PixelFormatTraits* getPixelFormatTraits(PixelFormat format) {
    const TraitsMap& map = traitsMap();
    auto it = map.find(format);
    return it == map.end() ? nullptr : &it->second;
}

Image::Image() = default;

Image::~Image() { freePixels(); }

void Image::freePixels() {
    if (_unpack) {
        // A reader that failed half-way may still hold its copy of the file's data
        // besides the decoded levels.
        const bool dataIsLevel = _numberOfMipmaps > 0 && _data == _mipmaps[0].address;
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            delete[] _mipmaps[i].address;
            _mipmaps[i] = MipmapInfo();
        }
        if (!dataIsLevel) {
            free(_data);
        }
    } else {
        free(_data);
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            _mipmaps[i] = MipmapInfo();
        }
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    _numberOfMipmaps = 0;
}

int Image::getBitPerPixel() const {
    const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
    return traits ? traits->bpp : 0;
}

bool Image::hasAlpha() const {
    const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
    return traits && traits->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
    return traits && traits->compressed;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    TS_UNUSED_PARAM(bitsPerComponent);
    if (width <= 0 || height <= 0) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The caller's buffer must hold the pixels we copy out of it.
    if (!data || dataLen < 0 || static_cast<size_t>(dataLen) < bytes) {
        log("Image: raw data of %zd bytes is too short for %dx%d RGBA pixels", dataLen, width, height);
        return false;
    }
    auto* copy = static_cast<unsigned char*>(malloc(bytes));
    if (!copy) {
        return false;
    }
    memcpy(copy, data, bytes);
    freePixels();
    _data = copy;
    _dataLen = static_cast<ssize_t>(bytes);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

// Checked before anything is allocated: how well the content compresses says nothing about
// damage.
bool Image::fitsLargestSide(const char* kind, uint64_t width, uint64_t height) {
    if (width > static_cast<uint64_t>(MAX_DECODED_SIDE) || height > static_cast<uint64_t>(MAX_DECODED_SIDE)) {
        log("Image: %s size %llux%llu is too large", kind, static_cast<unsigned long long>(width),
            static_cast<unsigned long long>(height));
        return false;
    }
    return true;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || dataLen <= 0) {
        return Format::UNKNOWN;
    }
    if (dataLen > 8 && memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0) {
        return Format::PNG;
    }
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8) {
        return Format::JPG;
    }
    if (dataLen > 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42))) {
        return Format::TIFF;
    }
    if (dataLen > 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0) {
        return Format::WEBP;
    }
    if (dataLen > 51 && (memcmp(data + 44, "PVR!", 4) == 0 || memcmp(data, "PVR\3", 4) == 0)) {
        return Format::PVR;
    }
    if (dataLen >= ETC_PKM_HEADER_SIZE && isValidPkmHeader(data)) {
        return Format::ETC;
    }
    if (dataLen >= 3 && memcmp(data, "DDS", 3) == 0) {
        return Format::S3TC;
    }
    if (dataLen >= 4 && memcmp(data + 1, "KTX", 3) == 0) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

bool Image::decodeByFormat(const unsigned char* data, ssize_t dataLen) {
    _fileType = detectFormat(data, dataLen);
    bool ok = false;
    switch (_fileType) {
    case Format::PNG:
        ok = initWithPngData(data, dataLen);
        break;
    case Format::JPG:
        ok = initWithJpgData(data, dataLen);
        break;
    case Format::TIFF:
        ok = initWithTiffData(data, dataLen);
        break;
    case Format::WEBP:
        ok = initWithWebpData(data, dataLen);
        break;
    case Format::PVR:
        ok = initWithPVRData(data, dataLen);
        break;
    case Format::ETC:
        ok = initWithETCData(data, dataLen);
        break;
    case Format::S3TC:
        ok = initWithS3TCData(data, dataLen);
        break;
    case Format::ATITC:
        ok = initWithATITCData(data, dataLen);
        break;
    default:
        // No signature: TGA has none, so everything else is tried as TGA.
        ok = initWithTGAData(data, dataLen);
        break;
    }
    // A reader's slip must not become a short buffer in the GL's hands, and a refused
    // file leaves no half-read pixels behind.
    if (ok && !levelsHoldTheirPixels(*this)) {
        ok = false;
    }
    if (!ok) {
        freePixels();
    }
    return ok;
}

void Image::premultipliedAlpha() {
    if (_renderFormat != PixelFormat::RGBA8888 || !_data) {
        return;
    }
    unsigned char* p = _data;
    const ssize_t pixels = _dataLen / 4;
    for (ssize_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned int a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

// ---------------------------------------------------------------------------- PNG

namespace {

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

using imagecodec::pngSilentError;
using imagecodec::pngSilentWarning;

} // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Everything a longjmp skips lives in volatile or png-owned storage.
    unsigned char* volatile pixels = nullptr;
    volatile bool ok = false;
    png_bytep* volatile rows = nullptr;
    PngSource source{data, static_cast<size_t>(dataLen), 0};
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, pngReadCallback);
        // Nothing here uses the text, profile or time chunks, and libpng reads a text chunk
        // whole into memory of the length it declares: skip them unread.
        static const png_byte kPngSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0pCAL\0sCAL\0";
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPngSkippedChunks,
                                    static_cast<int>(sizeof(kPngSkippedChunks) / 5));
        png_read_info(png, info);
        if (!fitsLargestSide("PNG", png_get_image_width(png, info), png_get_image_height(png, info))) {
            png_error(png, "too large");  // leaves through the long jump above
        }
        const png_byte colorType = png_get_color_type(png, info);
        const png_byte bitDepth = png_get_bit_depth(png, info);
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_palette_to_rgb(png);
        }
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
        }
        if (bitDepth == 16) {
            png_set_strip_16(png);
        }
        if (bitDepth < 8) {
            png_set_packing(png);
        }
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY:
            _renderFormat = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            _renderFormat = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB:
            _renderFormat = PixelFormat::RGB888;
            break;
        default:
            _renderFormat = PixelFormat::RGBA8888;
            break;
        }
        const size_t rowBytes = png_get_rowbytes(png, info);
        const size_t total = rowBytes * height;
        const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
        if (rowBytes != static_cast<size_t>(width) * (traits->bpp / 8)) {
            // After the transforms above every row is 8-bit channels; anything else would
            // leave the level shorter or longer than its format says.
            log("Image: PNG rows of %zu bytes do not fit %u pixels of %d bits", rowBytes, width, traits->bpp);
        } else {
            pixels = static_cast<unsigned char*>(malloc(total ? total : 1));
            rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * (height ? height : 1)));
            if (pixels && rows) {
                for (png_uint_32 i = 0; i < height; ++i) {
                    rows[i] = pixels + i * rowBytes;
                }
                png_read_image(png, rows);
                png_read_end(png, nullptr);
                _width = static_cast<int>(width);
                _height = static_cast<int>(height);
                _dataLen = static_cast<ssize_t>(total);
                ok = true;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    if (!ok) {
        free(pixels);
        return false;
    }
    _data = pixels;
    if (_renderFormat == PixelFormat::RGBA8888) {
        premultipliedAlpha();
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

// ---------------------------------------------------------------------------- JPEG

namespace {

using imagecodec::JpegErrorManager;
using imagecodec::jpegErrorExit;
using imagecodec::jpegSilentMessage;

struct JpegReader {
    JpegErrorManager error;  // first, so that the library's error pointer leads here
    enum class Stop { None, DataEnded, Damaged, ArithmeticUnended };
    Stop stop = Stop::None;           // why a warning ended the load
    bool dataEnded = false;           // the file ended before its end marker: data or only the marker missing
    char damage[JMSG_LENGTH_MAX] = {};  // libjpeg's text of the warning that ended the load
    bool scanned[MAX_COMPONENTS] = {};  // components some scan has coded
    jpeg_progress_mgr progress{};
};

JpegReader& jpegReaderOf(j_common_ptr info) { return *reinterpret_cast<JpegReader*>(info->err); }

// libjpeg only warns when coded data is missing or damaged, then goes on inventing what it could
// not decode, at full cost however large the frame: each warning either leaves every pixel
// decoded or ends the load where it stands.
void jpegJudgeWarning(j_common_ptr common, int level) {
    if (level >= 0) {
        return;  // a trace message
    }
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    JpegReader& reader = jpegReaderOf(common);
    const int code = common->err->msg_code;
    switch (code) {
    case JWRN_ADOBE_XFORM:      // an unknown colour transform, read as YCbCr
    case JWRN_JFIF_MAJOR:       // a later JFIF version
    case JWRN_EXTRANEOUS_DATA:  // bytes between segments, skipped
    case JWRN_NOT_SEQUENTIAL:   // scan parameters a sequential decoder does not use
        return;
    case JWRN_JPEG_EOF:
        reader.dataEnded = true;
        // Arithmetic coding leaves its final zero bytes out, and its decoder reads on in zeros
        // without a further word: a cut cannot be told from a whole file without the marker.
        if (info->arith_code) {
            reader.stop = JpegReader::Stop::ArithmeticUnended;
            break;
        }
        // Huffman decoding fills its bit buffer up to 8 bytes ahead of the bits it needs, so
        // this comes rows early in a file missing only its end marker. A block short of bits
        // is told by JWRN_HIT_MARKER, and a scan that never came by the scans read.
        return;
    default:
        // A marker inside coded data (the data ended, or a segment was cut short), a bad
        // Huffman or arithmetic code, a lost restart marker, a scan out of progression order:
        // what follows in that scan is not decoded from the file. Once the data has ended, the
        // marker met where data or a restart marker should be is the end libjpeg put there.
        reader.stop = (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) && reader.dataEnded
                          ? JpegReader::Stop::DataEnded
                          : JpegReader::Stop::Damaged;
        common->err->format_message(common, reader.damage);
        break;
    }
    longjmp(reader.error.jump, 1);
}

// Called before each step of input: notes the components of the scan being read.
void jpegNoteScan(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    JpegReader& reader = jpegReaderOf(common);
    for (int i = 0; i < info->comps_in_scan; ++i) {
        reader.scanned[info->cur_comp_info[i]->component_index] = true;
    }
}

// For a file of several scans, once all were read: whether they give every component its
// coefficients. A progressive file may leave out bands and refinements, but a component needs
// its DC scan, and a file whose data ended early must have finished its progression (else scans
// are missing, not just the end marker). Logs what is missing.
bool jpegScansComplete(j_decompress_ptr info, const JpegReader& reader, ssize_t dataLen) {
    for (int c = 0; c < info->num_components; ++c) {
        const bool coded = info->progressive_mode ? info->coef_bits[c][0] >= 0 : reader.scanned[c];
        if (!coded) {
            log("Image: JPEG of %ux%u pixels has no scan for its component %d", info->image_width,
                info->image_height, c);
            return false;
        }
        if (info->progressive_mode && reader.dataEnded) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                if (info->coef_bits[c][k] != 0) {
                    log("Image: JPEG data of %zd bytes ends before its %ux%u pixels", dataLen, info->image_width,
                        info->image_height);
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    jpeg_decompress_struct info;
    JpegReader reader;
    info.err = jpeg_std_error(&reader.error.pub);
    reader.error.pub.error_exit = jpegErrorExit;
    reader.error.pub.output_message = jpegSilentMessage;
    reader.error.pub.emit_message = jpegJudgeWarning;
    reader.progress.progress_monitor = jpegNoteScan;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(reader.error.jump)) {
        // A libjpeg error after the data ran out comes of the missing bytes.
        if (reader.stop == JpegReader::Stop::DataEnded ||
            (reader.stop == JpegReader::Stop::None && reader.dataEnded)) {
            log("Image: JPEG data of %zd bytes ends before its %ux%u pixels", dataLen, info.image_width,
                info.image_height);
        } else if (reader.stop == JpegReader::Stop::Damaged) {
            log("Image: JPEG data is damaged before its %ux%u pixels are decoded (%s)", info.image_width,
                info.image_height, reader.damage);
        } else if (reader.stop == JpegReader::Stop::ArithmeticUnended) {
            log("Image: arithmetic-coded JPEG data of %zd bytes ends without its end marker, so whether it holds "
                "its %ux%u pixels cannot be told",
                dataLen, info.image_width, info.image_height);
        }
        jpeg_destroy_decompress(&info);
        free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &reader.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&info, TRUE);
    if (!fitsLargestSide("JPEG", info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
        _renderFormat = PixelFormat::I8;
    } else {
        info.out_color_space = JCS_RGB;
        _renderFormat = PixelFormat::RGB888;
    }
    // A file of several scans is read whole here, before any pixel is made.
    jpeg_start_decompress(&info);
    if (jpeg_has_multiple_scans(&info) && !jpegScansComplete(&info, reader, dataLen)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The rows are sized by what the decoder gives, the level by the format named above.
    const int wantedComponents = _renderFormat == PixelFormat::I8 ? 1 : 3;
    if (info.output_components != wantedComponents) {
        log("Image: JPEG gives %d components per pixel, %d were asked for", info.output_components,
            wantedComponents);
        jpeg_destroy_decompress(&info);
        return false;
    }
    _width = static_cast<int>(info.output_width);
    _height = static_cast<int>(info.output_height);
    _hasPremultipliedAlpha = false;
    const size_t rowBytes = static_cast<size_t>(info.output_width) * info.output_components;
    const size_t total = rowBytes * info.output_height;
    pixels = static_cast<unsigned char*>(malloc(total ? total : 1));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(total);
    return true;
}

// ---------------------------------------------------------------------------- TIFF

namespace {

struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->offset >= source->size) {
        return 0;
    }
    toff_t count = static_cast<toff_t>(size);
    if (count > source->size - source->offset) {
        count = source->size - source->offset;
    }
    memcpy(buffer, source->data + source->offset, static_cast<size_t>(count));
    source->offset += count;
    return static_cast<tsize_t>(count);
}

tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    // libtiff passes offsets from the end or the current position as unsigned values
    // that wrap for negative moves; a position outside the buffer fails.
    toff_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = source->offset;
        break;
    case SEEK_END:
        base = source->size;
        break;
    default:
        return static_cast<toff_t>(-1);
    }
    const toff_t target = base + offset;
    if (target > source->size) {
        return static_cast<toff_t>(-1);
    }
    source->offset = target;
    return target;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

void tiffSilentHandler(const char*, const char*, va_list) {}

// Whether every strip or tile the directory names lies inside the file with some bytes,
// so that no raster is made for data that is not there. Logs the first that does not.
bool tiffStripsInFile(TIFF* tif, toff_t fileSize) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t bytes = TIFFGetStrileByteCount(tif, i);
        if (bytes == 0) {
            log("Image: TIFF %s %u of %u has no bytes", tiled ? "tile" : "strip", i, count);
            return false;
        }
        if (offset > fileSize || bytes > fileSize - offset) {
            log("Image: TIFF %s %u of %u (%llu bytes at %llu) lies outside the file of %llu bytes",
                tiled ? "tile" : "strip", i, count, static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(offset), static_cast<unsigned long long>(fileSize));
            return false;
        }
    }
    return true;
}

// One sample of a grey-and-alpha pixel as 8 bits; libtiff hands 16-bit samples in the
// machine's byte order.
inline uint32_t tiffSample8(const unsigned char* sample, int bits) {
    if (bits == 8) {
        return *sample;
    }
    uint16_t value;
    memcpy(&value, sample, sizeof(value));
    return (value * 255u + 32767u) / 65535u;
}

// One grey-and-alpha pixel as the packed R, G, B, A bytes of the raster, premultiplied.
inline uint32_t tiffGreyAlphaPixel(const TIFFRGBAImage* img, const unsigned char* grey, const unsigned char* alpha) {
    uint32_t g = tiffSample8(grey, img->bitspersample);
    const uint32_t a = tiffSample8(alpha, img->bitspersample);
    if (img->photometric == PHOTOMETRIC_MINISWHITE) {
        // Associated samples are white times alpha already.
        const uint32_t white = img->alpha == EXTRASAMPLE_ASSOCALPHA ? a : 255;
        g = white > g ? white - g : 0;
    }
    if (img->alpha == EXTRASAMPLE_UNASSALPHA) {
        g = (g * a + 127) / 255;
    }
    return g | g << 8 | g << 16 | a << 24;
}

// libtiff's own routines drop the alpha of 16-bit grey pictures and leave that of 8-bit ones
// unpremultiplied; these take their place. libtiff still reads the strips or tiles and orders
// the rows: each call puts h rows of w pixels at `out`, skipping `toSkew` raster pixels and
// `fromSkew` file pixels after each row.
void tiffPutGreyAlphaContig(TIFFRGBAImage* img, uint32_t* out, uint32_t, uint32_t, uint32_t w, uint32_t h,
                            int32_t fromSkew, int32_t toSkew, unsigned char* in) {
    const size_t sampleBytes = img->bitspersample / 8;
    const size_t pixelBytes = sampleBytes * img->samplesperpixel;
    for (uint32_t row = 0; row < h; ++row) {
        for (uint32_t x = 0; x < w; ++x, in += pixelBytes) {
            *out++ = tiffGreyAlphaPixel(img, in, in + sampleBytes);
        }
        out += toSkew;
        in += static_cast<ptrdiff_t>(fromSkew) * static_cast<ptrdiff_t>(pixelBytes);
    }
}

void tiffPutGreyAlphaSeparate(TIFFRGBAImage* img, uint32_t* out, uint32_t, uint32_t, uint32_t w, uint32_t h,
                              int32_t fromSkew, int32_t toSkew, unsigned char* grey, unsigned char*,
                              unsigned char*, unsigned char* alpha) {
    const size_t sampleBytes = img->bitspersample / 8;
    for (uint32_t row = 0; row < h; ++row) {
        for (uint32_t x = 0; x < w; ++x, grey += sampleBytes, alpha += sampleBytes) {
            *out++ = tiffGreyAlphaPixel(img, grey, alpha);
        }
        out += toSkew;
        grey += static_cast<ptrdiff_t>(fromSkew) * static_cast<ptrdiff_t>(sampleBytes);
        alpha += static_cast<ptrdiff_t>(fromSkew) * static_cast<ptrdiff_t>(sampleBytes);
    }
}

// libtiff takes grey with alpha at 8 and 16 bits only; its alpha is the first extra sample,
// which a directory may name without giving the pixel a sample for it.
bool isTiffGreyWithAlpha(TIFF* tif, const TIFFRGBAImage& img) {
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    return (img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE) &&
           img.alpha != 0 && img.samplesperpixel == extraCount + 1;
}

// Reads the whole picture into `raster` (width x height packed R, G, B, A words, top row first),
// stopping at the first strip or tile that fails.
bool readTiffRaster(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster) {
    char message[1024];
    TIFFRGBAImage img;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 1, message)) {
        return false;
    }
    img.req_orientation = ORIENTATION_TOPLEFT;
    if (isTiffGreyWithAlpha(tif, img)) {
        if (img.isContig) {
            img.put.contig = tiffPutGreyAlphaContig;
        } else {
            img.put.separate = tiffPutGreyAlphaSeparate;
        }
    }
    const bool ok = TIFFRGBAImageGet(&img, raster, width, height) != 0;
    TIFFRGBAImageEnd(&img);
    return ok;
}

} // namespace

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    // libtiff's handlers are process-wide; the loader reports nothing itself.
    TIFFSetErrorHandler(tiffSilentHandler);
    TIFFSetWarningHandler(tiffSilentHandler);
    TiffSource source{data, static_cast<toff_t>(dataLen), 0};
    TIFF* tif = TIFFClientOpen("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                               tiffMap, tiffUnmap);
    if (!tif) {
        return false;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!fitsLargestSide("TIFF", width, height) || !tiffStripsInFile(tif, source.size)) {
        TIFFClose(tif);
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    bool ok = false;
    // libtiff's packed RGBA words hold the bytes R, G, B, A in memory order on this
    // little-endian target, so the raster is read straight into the pixels.
    auto* pixels = pixelCount ? static_cast<unsigned char*>(malloc(pixelCount * 4)) : nullptr;
    // A raster that cannot be made or read fails the load rather than leaving the
    // pixels unfilled; it stops at the first strip or tile that fails, not after trying
    // every row of a picture whose data is missing.
    if (pixels && readTiffRaster(tif, width, height, reinterpret_cast<uint32_t*>(pixels))) {
        ok = true;
    }
    TIFFClose(tif);
    if (!ok) {
        free(pixels);
        log("Image: TIFF pixels of %ux%u could not be read", width, height);
        return false;
    }
    _data = pixels;
    _dataLen = static_cast<ssize_t>(pixelCount * 4);
    _hasPremultipliedAlpha = true;
    return true;
}

// ---------------------------------------------------------------------------- WebP

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return false;
    }
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) {
        return false;
    }
    if (config.input.width == 0 || config.input.height == 0) {
        return false;
    }
    if (!fitsLargestSide("WebP", static_cast<uint64_t>(config.input.width),
                         static_cast<uint64_t>(config.input.height))) {
        return false;
    }
    // The decoder reads still pictures only; an animation's canvas is not allocated for nothing.
    if (config.input.has_animation) {
        log("Image: WebP animations are not read");
        return false;
    }
    const bool alpha = config.input.has_alpha;
    const int bytesPerPixel = alpha ? 4 : 3;
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    _renderFormat = alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    _width = config.input.width;
    _height = config.input.height;
    _hasPremultipliedAlpha = alpha;
    const size_t stride = static_cast<size_t>(_width) * bytesPerPixel;
    const size_t total = stride * _height;
    auto* pixels = static_cast<unsigned char*>(malloc(total));
    if (!pixels) {
        return false;
    }
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = total;
    config.output.is_external_memory = 1;
    if (WebPDecode(data, static_cast<size_t>(dataLen), &config) != VP8_STATUS_OK) {
        free(pixels);
        return false;
    }
    _data = pixels;
    _dataLen = static_cast<ssize_t>(total);
    return true;
}

// ---------------------------------------------------------------------------- entry points

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return false;
    }
    _filePath = fileUtils->fullPathForFilename(path);
    Data data = fileUtils->loadFileData(_filePath);
    if (data.isNull()) {
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    _filePath = fullpath;
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return false;
    }
    // An absolute path is read as it stands, without the search paths or their cache.
    Data data = fileUtils->loadFileData(fullpath);
    if (data.isNull()) {
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return false;
    }
    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    if (ZipUtils::isTSZBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateTSZBuffer(data, dataLen, &unpacked);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &unpacked);
    } else {
        return decodeByFormat(data, dataLen);
    }
    if (!unpacked || unpackedLen <= 0) {
        free(unpacked);
        log("Image: compressed image data could not be inflated");
        return false;
    }
    const bool ok = decodeByFormat(unpacked, unpackedLen);
    free(unpacked);
    return ok;
}

} // namespace tessera
