/*
 * Uploads pixels to GL as 2D textures and keeps the facts needed to draw them. initWithData,
 * initWithImage and initWithString all end in initWithMipmaps, which checks sizes before it
 * touches GL, then makes a new texture name and fills the fields. Images and text may first pass
 * through convertDataToFormat, which falls back to the source format when it cannot convert, so
 * the format it returns is the one to upload. The _antialiasEnabled and _hasMipmaps flags link the
 * upload to later filter switches. Uploads, filter changes and draws need a current GL context.
 */
#include "tessera/renderer/TSTexture2D.h"

#include "tessera/platform/TSDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSData.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/TSPVRTC.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace tessera {

using PF = Texture2D::PixelFormat;

namespace {

constexpr GLenum kGL_BGRA = 0x80E1;
// Fills the format and type slots of the compressed entries, since glCompressedTexImage2D takes
// only an internal format.
constexpr GLenum kNoGLEnum = 0xFFFFFFFF;

// The map is a local static, built on the first call. Code that runs during static initialisation
// can therefore look formats up before s_pixelFormatInfoTables below has been bound.
const Texture2D::PixelFormatInfoMap& buildInfoMap() {
    static const Texture2D::PixelFormatInfoMap map = {
        {PF::BGRA8888, {kGL_BGRA, kGL_BGRA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PF::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PF::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PF::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PF::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PF::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PF::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PF::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false}},
        {PF::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true}},
        {PF::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PF::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true}},
    };
    return map;
}

// Built before main so that decoding threads never race to build it.
const Texture2D::PixelFormatInfoMap& s_pixelFormatInfoTables = buildInfoMap();

// Null for a format without a table row, such as AUTO or NONE; callers take that as "cannot be
// uploaded".
const Texture2D::PixelFormatInfo* findInfo(PF format) {
    const auto& map = Texture2D::getPixelFormatInfoMap();
    auto it = map.find(format);
    return it == map.end() ? nullptr : &it->second;
}

// Stands in for the device's text rendering until the platform provides it: no bitmap.
Data renderTextToBitmap(const char* text, const FontDefinition& def, int alignment, int* width, int* height,
                        bool* premultiplied) {
    return Device::getTextureDataForText(text, def, static_cast<Device::TextAlign>(alignment), *width, *height,
                                         *premultiplied);
}

// Before the director has gathered the GPU facts (no view yet), ask the current context.
int maxTextureSize() {
    int size = Configuration::getInstance()->getMaxTextureSize();
    if (size <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Weighted grey in integers. The weights add up to 1000 and the 500 rounds to nearest, so white
// stays 255 and the result never leaves the byte range. Pure red gives (76245 + 500) / 1000 = 76.
inline unsigned char intensity(unsigned r, unsigned g, unsigned b) {
    return static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Keeps the top 5, 6 and 5 bits, red highest. (255, 128, 0) becomes 31 << 11 | 32 << 5 | 0 =
// 0xFC00.
inline uint16_t to565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
// Keeps the top four bits of each channel, red highest and alpha lowest: (255, 128, 0, 255)
// becomes 0xF80F.
inline uint16_t to4444(unsigned r, unsigned g, unsigned b, unsigned a) {
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}
// Alpha shrinks to one bit, the lowest: 128 and above is opaque, 127 and below is fully
// transparent.
inline uint16_t to5551(unsigned r, unsigned g, unsigned b, unsigned a) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
}

// Every source is read as (R, G, B, A) per pixel; I8 and AI88 sources give R = G = B = I.
// `fixedAlphaLow` is what the 4444 and 5551 targets put in the alpha bits of sources
// without alpha (0xF and 1), and -1 when the source has alpha.
struct SourceReader {
    // Also selects the layout in read, so two readable sources may not share a size. That is why
    // the packed 16-bit formats cannot be added as sources by size alone: 2 already means AI88.
    int bytesPerPixel;
    bool hasAlpha;
    void read(const unsigned char* p, unsigned* r, unsigned* g, unsigned* b, unsigned* a) const {
        switch (bytesPerPixel) {
        case 4: *r = p[0], *g = p[1], *b = p[2], *a = p[3]; break;
        case 3: *r = p[0], *g = p[1], *b = p[2], *a = 255; break;
        case 2: *r = *g = *b = p[0], *a = p[1]; break;
        default: *r = *g = *b = p[0], *a = 255; break;
        }
    }
};

// Lists the formats that can be converted from. For any other source, such as BGRA8888, A8 or the
// packed 16-bit formats, *reader is left unset and must not be used.
bool readerFor(PF source, SourceReader* reader) {
    switch (source) {
    case PF::RGBA8888: *reader = {4, true}; return true;
    case PF::RGB888: *reader = {3, false}; return true;
    case PF::AI88: *reader = {2, true}; return true;
    case PF::I8: *reader = {1, false}; return true;
    default: return false;
    }
}

// Bytes per pixel of each target a converter can reach; 0 when unreachable from the source.
int targetBytes(PF source, PF target, bool sourceHasAlpha) {
    switch (target) {
    case PF::RGBA8888: return 4;
    case PF::RGB888: return 3;
    case PF::RGB565:
    case PF::RGBA4444:
    case PF::RGB5A1:
    case PF::AI88: return 2;
    case PF::I8: return 1;
    // Alpha is only taken from sources that carry it.
    case PF::A8: return sourceHasAlpha ? 1 : 0;
    // BGRA8888 and the PVRTC formats have no converter, so the 0 makes the caller keep the source
    // format.
    default: (void)source; return 0;
    }
}

// `dst` must have room for `pixels` times the size targetBytes gives for `target`. The two
// switches have to list the same targets, because a target known only to targetBytes would be
// written as 16-bit zeros here.
void convertPixels(const unsigned char* src, ssize_t pixels, const SourceReader& reader, PF target,
                   unsigned char* dst) {
    for (ssize_t i = 0; i < pixels; ++i, src += reader.bytesPerPixel) {
        unsigned r, g, b, a;
        reader.read(src, &r, &g, &b, &a);
        // One and two byte sources already carry grey in r. Weighting three equal channels would
        // return the same value, so the sum is skipped.
        const bool luminance = reader.bytesPerPixel <= 2;
        const unsigned char lum = luminance ? static_cast<unsigned char>(r) : intensity(r, g, b);
        uint16_t packed = 0;
        switch (target) {
        // The byte-wise targets use continue to go straight to the next pixel; only the packed
        // 16-bit ones break out of the switch and reach the shared write below.
        case PF::RGBA8888: *dst++ = r, *dst++ = g, *dst++ = b, *dst++ = a; continue;
        case PF::RGB888: *dst++ = r, *dst++ = g, *dst++ = b; continue;
        case PF::A8: *dst++ = a; continue;
        case PF::I8: *dst++ = lum; continue;
        case PF::AI88: *dst++ = lum, *dst++ = a; continue;
        case PF::RGB565: packed = to565(r, g, b); break;
        case PF::RGBA4444: packed = reader.hasAlpha ? to4444(r, g, b, a) : to4444(r, g, b, 0xFF); break;
        case PF::RGB5A1: packed = reader.hasAlpha ? to5551(r, g, b, a) : to5551(r, g, b, 0xFF); break;
        default: break;
        }
        // Native byte order: the GL reads the 16-bit value as it sits in memory.
        std::memcpy(dst, &packed, 2);
        dst += 2;
    }
}

// Bytes one level must hold: uncompressed rows padded to `alignment` (the last row
// unpadded); PVRTC counted as the image readers count it, in whole blocks.
int64_t levelBytesNeeded(PF format, const Texture2D::PixelFormatInfo& info, int width, int height, int alignment) {
    // Widened to 64 bits before multiplying, so large dimensions cannot overflow the byte count.
    const int64_t w = width;
    const int64_t h = height;
    if (info.compressed) {
        const bool twoBits = format == PF::PVRTC2 || format == PF::PVRTC2A;
        return pvrtcLevelBytes(width, height, twoBits ? PVRTCDecodeMode::PVRTC2BPP : PVRTCDecodeMode::PVRTC4BPP);
    }
    // Bits are rounded up to whole bytes, then rows up to the alignment. Three RGB888 pixels take
    // 9 bytes, or 12 at alignment 4, so two rows need 12 + 9 = 21 bytes.
    const int64_t rowBytes = (w * info.bpp + 7) / 8;
    const int64_t paddedRow = (rowBytes + alignment - 1) / alignment * alignment;
    return paddedRow * (h - 1) + rowBytes;
}

} // namespace

// AUTO leaves images in their own render format and rendered text in RGBA8888.
PF Texture2D::s_defaultAlphaPixelFormat = PF::AUTO;

Texture2D::Texture2D()
    : _pixelFormat(PF::AUTO),
      _pixelsWide(0),
      _pixelsHigh(0),
      _name(0),
      _maxS(0.0f),
      _maxT(0.0f),
      _contentSize(0, 0),
      _hasPremultipliedAlpha(false),
      _hasMipmaps(false),
      _shaderProgram(nullptr),
      _antialiasEnabled(true),
      _ninePatchInfo(nullptr) {}

Texture2D::~Texture2D() {
    TS_SAFE_RELEASE(_shaderProgram);
    delete _ninePatchInfo;
    if (_name != 0) GL::deleteTexture(_name);
}

std::string Texture2D::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text), "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return text;
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return buildInfoMap(); }

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }

PF Texture2D::getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

// Treats the buffer as a chain of one level. The content size argument is ignored: the pixel size
// is used instead. Null data is allowed and gives a texture with storage but undefined contents.
// The const_cast is only there to fit MipmapInfo, as the upload just reads.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    if (dataLen < 0) {
        log("Texture2D: data length %ld is negative", static_cast<long>(dataLen));
        return false;
    }
    // MipmapInfo holds an int length, so longer buffers are cut to INT32_MAX instead of wrapping
    // to a negative number.
    mipmap.len = static_cast<int>(std::min<ssize_t>(dataLen, INT32_MAX));
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Can be called again on a texture in use. The checks come before the old GL texture is deleted,
// so a call they refuse leaves the earlier texture as it was.
bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    if (mipmapsNum <= 0 || pixelsWide <= 0 || pixelsHigh <= 0) {
        log("Texture2D: %d levels of %d x %d pixels is not a texture", mipmapsNum, pixelsWide, pixelsHigh);
        return false;
    }
    const PixelFormatInfo* info = findInfo(pixelFormat);
    if (info == nullptr) {
        log("Texture2D: pixel format %d has no GL upload", static_cast<int>(pixelFormat));
        return false;
    }

    if (info->compressed) {
        Configuration* config = Configuration::getInstance();
        if (!config->supportsPVRTC() && !config->supportsETC() && !config->supportsS3TC() &&
            !config->supportsATITC()) {
            return false;
        }
    }

    // The widest alignment that rows of this width already meet, so nothing is repacked.
    GLint alignment = 1;
    // Only for a single uncompressed level: in a chain the row size changes from level to level,
    // so 1 is kept as the alignment that fits them all. Six RGBA8888 pixels (24 bytes) give 8,
    // five (20 bytes) give 4, three RGB565 pixels (6 bytes) give 2, and five RGB888 pixels (15
    // bytes) stay at 1.
    if (mipmapsNum == 1 && !info->compressed) {
        const unsigned int bytesPerRow = static_cast<unsigned int>(pixelsWide) * info->bpp / 8;
        if (bytesPerRow % 8 == 0) alignment = 8;
        else if (bytesPerRow % 4 == 0) alignment = 4;
        else if (bytesPerRow % 2 == 0) alignment = 2;
    }

    // GL reads what the size and format say, whatever the buffer holds: a short level
    // is refused here, before any GL state changes. A null level reads nothing.
    {
        int width = pixelsWide;
        int height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            const int64_t needed = levelBytesNeeded(pixelFormat, *info, width, height, alignment);
            if (mipmaps[i].address != nullptr && mipmaps[i].len < needed) {
                log("Texture2D: level %d (%d x %d) has %d bytes, its format needs %lld", i, width, height,
                    mipmaps[i].len, static_cast<long long>(needed));
                return false;
            }
            // Each side halves, rounding down, but stops at 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1. The
            // upload loop below must step the same way, or the sizes checked would not be the
            // sizes read.
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
        }
    }
    // Context-wide state whose GL default is 4, so it has to be set even when the answer is 1;
    // otherwise GL would expect padding after tightly packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // The old texture goes first, since overwriting _name would lose the only handle to it.
    if (_name != 0) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    GLint minFilter;
    // A mipmap filter on a texture with one level makes it incomplete, and it would then sample as
    // black. The filter therefore follows the level count as well as the antialias flag.
    if (mipmapsNum == 1) minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    else minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2 accepts sizes that are not powers of two only with edge clamping, so this is the
    // wrap mode that works for any size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Reading the error here clears it, so a failure left by the calls above is not blamed on the
    // first level's upload.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) log("OpenGL error 0x%04X in %s %s %d", err, __FILE__, "initWithMipmaps", __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        // Without an address GL still allocates the level but copies nothing into it.
        const unsigned char* data = mipmaps[i].address;
        const GLsizei dataLen = mipmaps[i].len;
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, dataLen, data);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, info->format, info->type, data);
        }
        err = glGetError();
        if (err != GL_NO_ERROR) {
            log("Texture2D: error uploading level %d: 0x%04X", i, err);
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // Reached only once all levels are uploaded. The content size is stored in pixels, and
    // getContentSize converts it to points.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Raw data is taken as not premultiplied. initWithImage and initWithString know better and set
    // the flag after this method returns; setting it earlier would be undone here.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;

    // The default program for drawAtPoint and drawInRect. It replaces one set before a repeated
    // init, so a custom program has to be set after loading.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Overwrites a rectangle of level 0 only; smaller levels keep their old pixels. `data` must
// already be in the texture's own format. The result says whether there was a texture to write to,
// not whether GL accepted the rectangle.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) return false;
    const PixelFormatInfo* info = findInfo(_pixelFormat);
    if (info == nullptr) return false;
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return true;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultAlphaPixelFormat); }

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) {
        log("Texture2D: initWithImage without an image");
        return false;
    }
    _filePath = image->getFilePath();

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxSize = maxTextureSize();
    if (imageWidth > maxSize || imageHeight > maxSize) {
        log("Texture2D: image (%d x %d) is bigger than the supported %d x %d", imageWidth, imageHeight, maxSize,
            maxSize);
        return false;
    }

    const PF renderFormat = image->getRenderFormat();
    // With no format asked for, source and target are equal and the conversion below returns the
    // image's own buffer.
    if (format == PF::AUTO || format == PF::NONE) format = renderFormat;

    bool ok = false;
    // Mipmapped and compressed images go up in the image's own format; the requested one counts
    // only in the last branch.
    if (image->getNumberOfMipmaps() > 1 || (image->isCompressed() && image->getNumberOfMipmaps() == 1)) {
        // A compressed level's length is its own, not that of everything after the header.
        ok = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                             imageHeight);
    } else if (image->isCompressed()) {
        // A compressed image without level records: all its data is passed as a single level.
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(std::min<ssize_t>(image->getDataLen(), INT32_MAX));
        ok = initWithMipmaps(&level, 1, renderFormat, imageWidth, imageHeight);
    } else {
        unsigned char* outData = nullptr;
        ssize_t outLen = 0;
        // The upload must use the format reached, not the one requested. Asking for A8 from an
        // RGB888 image, for example, leaves the data at three bytes per pixel.
        const PF reached =
            convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, format, &outData, &outLen);
        MipmapInfo level;
        level.address = outData;
        level.len = static_cast<int>(std::min<ssize_t>(outLen, INT32_MAX));
        ok = initWithMipmaps(&level, 1, reached, imageWidth, imageHeight);
        // The buffer is either the image's own or a fresh malloc block, and only the latter is
        // ours to free. This is possible right away because glTexImage2D has copied the pixels by
        // the time it returns.
        if (outData != image->getData()) std::free(outData);
    }
    if (!ok) return false;

    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return true;
}

// Returns the format the output really has. When nothing is converted *outData is the input
// pointer itself; otherwise it is a malloc block that the caller must release with free. Callers
// tell the two apart by comparing pointers.
PF Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                  PixelFormat format, unsigned char** outData, ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    if (format == originFormat || format == PF::AUTO) return originFormat;

    SourceReader reader;
    if (!readerFor(originFormat, &reader)) return originFormat;
    const int outBytes = targetBytes(originFormat, format, reader.hasAlpha);
    // Covers NONE and other targets without a converter; the outputs already point at the
    // untouched input.
    if (outBytes == 0) return originFormat;

    // Whole pixels only: a trailing partial pixel is dropped, so 10 bytes of RGB888 convert as 3
    // pixels.
    const ssize_t pixels = dataLen / reader.bytesPerPixel;
    // At least one pixel is requested because malloc(0) may return null, which would look like
    // running out of memory.
    unsigned char* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(std::max<ssize_t>(pixels, 1)) * outBytes));
    if (out == nullptr) {
        log("Texture2D: out of memory converting %ld pixels", static_cast<long>(pixels));
        return originFormat;
    }
    convertPixels(data, pixels, reader, format, out);
    *outData = out;
    *outDataLen = pixels * outBytes;
    return format;
}

// Gathers the loose arguments into a FontDefinition with a white fill; stroke and shadow stay as
// that type sets them up.
bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    FontDefinition def;
    def._fontName = fontName;
    def._fontSize = utils::clampToInt(fontSize);
    def._dimensions = dimensions;
    def._alignment = hAlignment;
    def._vertAlignment = vAlignment;
    def._fontFillColor = Color3B::WHITE;
    return initWithString(text, def);
}

// Scales the definition from points to pixels, has the platform draw the text, converts the bitmap
// to the default format if one is set, and uploads it. Empty text, an unknown vertical alignment
// or a missing bitmap returns false before any existing texture is touched.
bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (text == nullptr || text[0] == '\0') return false;

    unsigned int vertical;
    switch (textDefinition._vertAlignment) {
    case TextVAlignment::TOP: vertical = 0x10; break;
    case TextVAlignment::CENTER: vertical = 0x30; break;
    case TextVAlignment::BOTTOM: vertical = 0x20; break;
    default: return false;
    }
    unsigned int horizontal;
    switch (textDefinition._alignment) {
    case TextHAlignment::LEFT: horizontal = 0x1; break;
    case TextHAlignment::CENTER: horizontal = 0x3; break;
    default: horizontal = 0x2; break;
    }
    // Vertical code in the high four bits, horizontal in the low four: top left is 0x11, centred
    // both ways 0x33. The sum is cast to Device::TextAlign, so these codes must stay in step with
    // that enum.
    const int alignment = static_cast<int>(vertical | horizontal);

    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    // Works on a copy, so the caller's definition keeps its point sizes. At a scale of 2, size 12
    // in a 100 x 50 box is drawn as size 24 in 200 x 100, and getContentSize later divides the
    // scale out again.
    FontDefinition scaled = textDefinition;
    scaled._fontSize = utils::clampToInt(static_cast<double>(scaled._fontSize) * scale);
    scaled._dimensions.width *= scale;
    scaled._dimensions.height *= scale;
    scaled._stroke._strokeSize *= scale;
    // The platform is asked for text without a shadow, whatever the caller's definition says.
    scaled._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data bitmap = renderTextToBitmap(text, scaled, alignment, &width, &height, &premultiplied);
    if (bitmap.isNull()) return false;

    PF format = s_defaultAlphaPixelFormat;
    unsigned char* pixels = bitmap.getBytes();
    // The bitmap is read as tightly packed RGBA8888, four bytes per pixel. The cast comes first so
    // that the product is computed in ssize_t.
    ssize_t pixelsLen = static_cast<ssize_t>(width) * height * 4;
    unsigned char* converted = pixels;
    if (format != PF::AUTO && format != PF::RGBA8888) {
        format = convertDataToFormat(pixels, pixelsLen, PF::RGBA8888, format, &converted, &pixelsLen);
    } else {
        format = PF::RGBA8888;
    }
    MipmapInfo level;
    level.address = converted;
    level.len = static_cast<int>(pixelsLen);
    const bool ok = initWithMipmaps(&level, 1, format, width, height);
    // Without a conversion this is still the bitmap's own memory, which must not be freed here.
    if (converted != pixels) std::free(converted);
    _hasPremultipliedAlpha = premultiplied;
    return ok;
}

// Drops the GL texture but keeps size, format and program. Zeroing the name stops the destructor
// or a later init from deleting it a second time.
void Texture2D::releaseGLTexture() {
    if (_name != 0) GL::deleteTexture(_name);
    _name = 0;
}

// From pixels to points: 256 pixels at a scale of 2 are reported as 128.
Size Texture2D::getContentSize() const {
    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

// Retains before releasing, so that passing the program already held cannot destroy it in between.
// Null is accepted and makes the draw methods do nothing.
void Texture2D::setGLProgram(GLProgram* program) {
    TS_SAFE_RETAIN(program);
    TS_SAFE_RELEASE(_shaderProgram);
    _shaderProgram = program;
}

// Sets the GL parameters only. _antialiasEnabled is not updated, so the two methods below still
// judge by its earlier value and may return without changing the filters.
void Texture2D::setTexParameters(const TexParams& texParams) {
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texParams.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texParams.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texParams.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texParams.wrapT);
}

// The flag is stored even when there is no GL texture yet; initWithMipmaps then picks its filters
// from it. Asking for the mode already set costs no GL call.
void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    if (_name == 0) return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    if (_name == 0) return;
    GL::bindTexture2D(_name);
    // Must match the choice in initWithMipmaps: a mipmap filter only when there are levels to
    // sample.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Builds the smaller levels from level 0, so call it after the pixels are in place. The min filter
// is not changed here; _hasMipmaps makes the next switch between alias and antialias choose a
// mipmap one.
void Texture2D::generateMipmap() {
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

const char* Texture2D::getStringForFormat() const {
    switch (_pixelFormat) {
    case PF::RGBA8888: return "RGBA8888";
    case PF::RGB888: return "RGB888";
    case PF::RGB565: return "RGB565";
    case PF::A8: return "A8";
    case PF::I8: return "I8";
    case PF::AI88: return "AI88";
    case PF::RGBA4444: return "RGBA4444";
    case PF::RGB5A1: return "RGB5A1";
    case PF::PVRTC4: return "PVRTC4";
    case PF::PVRTC2: return "PVRTC2";
    // BGRA8888 and the PVRTC formats with alpha also end up here, so check for null before
    // printing the name.
    default: return nullptr;
    }
}

unsigned int Texture2D::getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const {
    // These two have no table row but are legal values, so they give 0 without setting off the
    // assertion below.
    if (format == PF::AUTO || format == PF::NONE) return 0;
    const PixelFormatInfo* info = findInfo(format);
    TSASSERT(info != nullptr, "the format has no entry in the pixel format table");
    return info != nullptr ? static_cast<unsigned int>(info->bpp) : 0;
}

// Draws at full pixel size with `point` as the corner of least x and y; the content scale is not
// applied.
void Texture2D::drawAtPoint(const Vec2& point) {
    const GLfloat width = _pixelsWide * _maxS;
    const GLfloat height = _pixelsHigh * _maxT;
    const GLfloat vertices[] = {point.x,         point.y,          width + point.x, point.y,
                                point.x,         height + point.y, width + point.x, height + point.y};
    // T runs against y: the vertices at the low y get _maxT and those at the high y get 0, because
    // the first row uploaded is the top of the image.
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Like drawAtPoint, but stretches the whole texture over `rect`.
void Texture2D::drawInRect(const Rect& rect) {
    const GLfloat vertices[] = {rect.origin.x,
                                rect.origin.y,
                                rect.origin.x + rect.size.width,
                                rect.origin.y,
                                rect.origin.x,
                                rect.origin.y + rect.size.height,
                                rect.origin.x + rect.size.width,
                                rect.origin.y + rect.size.height};
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Takes four x, y pairs and four matching s, t pairs in strip order: low left, low right, high
// left, high right.
void Texture2D::drawQuad(const GLfloat* vertices, const GLfloat* coordinates) {
    if (_shaderProgram == nullptr) return;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The program has to be current before its uniforms are set, since GL writes uniforms to the
    // program in use.
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(_name);
    // Client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL keeps just the pointer and reads the arrays during glDrawArrays, so the callers' local
    // arrays live long enough.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// A null frame sets the inset of the texture as a whole, which also serves frames without their
// own. The storage is made on first use, so textures without insets carry only a null pointer.
void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (_ninePatchInfo == nullptr) _ninePatchInfo = new NinePatchInfo();
    if (spriteFrame == nullptr) _ninePatchInfo->capInsetSize = capInsets;
    else _ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
}

// Looks for the frame's own inset, then the texture's, then gives zero if none was ever added. The
// reference points into stored data, so copy it if the entry may be removed.
const Rect& Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const {
    if (_ninePatchInfo == nullptr) return Rect::ZERO;
    if (spriteFrame != nullptr) {
        auto it = _ninePatchInfo->capInsetMap.find(spriteFrame);
        if (it != _ninePatchInfo->capInsetMap.end()) return it->second;
    }
    return _ninePatchInfo->capInsetSize;
}

// Entries are keyed by the frame's address. One left behind after its frame is destroyed would be
// found by a new frame at the same address. A null frame removes nothing, and the texture-wide
// inset stays.
void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame) {
    if (_ninePatchInfo != nullptr) _ninePatchInfo->capInsetMap.erase(spriteFrame);
}

} // namespace tessera
