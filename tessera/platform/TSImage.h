#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "tessera/core/TSRef.h"

namespace tessera {

// Layouts of pixel data. The renderer's textures use the same codes; AUTO and NONE are
// not layouts but "take the source's".
enum class PixelFormat : int32_t {
    AUTO = 0,
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
    NONE = -1,
};

// What image code needs of a format a texture can be made in.
struct PixelFormatTraits {
    int bpp;
    bool compressed;
    bool alpha;
};

// Null for formats no texture can be made in (ETC, S3TC, ATC, AUTO, NONE).
const PixelFormatTraits* getPixelFormatTraits(PixelFormat format);

// One level of a mip chain.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// Decoded pixels of an image file, or raw pixels to save. Filled once by one init
// call, then only read; the texture code reads data and the mip table directly.
class Image : public Ref {
public:
    enum class Format : int32_t {
        JPG = 0,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    static constexpr int MIPMAP_MAX = 16;
    // The longest side a picture of any format may have: the largest texture GL ES hardware
    // takes. It bounds the pixels a few bytes of header can claim whatever the coding, and
    // keeps every size computed from a header far from overflow.
    static constexpr int MAX_DECODED_SIDE = 16384;
    // A chain halving from the longest side down to 1x1 fits the mip table.
    static_assert((int64_t(1) << MIPMAP_MAX) > MAX_DECODED_SIDE, "a full mip chain overruns the mip table");

    Image();
    ~Image() override;

    // Resolves `path` through the file utilities' search paths.
    bool initWithImageFile(const std::string& path);
    // For the texture loading thread: `fullpath` is used as it stands.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes a whole file held in memory; the caller keeps its bytes.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // RGBA8888 pixels, always 4 bytes each whatever bitsPerComponent says.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    // PNG when the lower-cased name contains ".png", else JPEG. True only when the
    // whole file was written; the target is replaced atomically.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    std::string getFilePath() const { return _filePath; }

    // From the render format's traits; 0 / false for formats without traits.
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Whether PVR files carry premultiplied colours (process-wide, set at launch).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    // Whether a picture of width x height fits MAX_DECODED_SIDE; logs the refusal, naming the
    // format `kind`. Every reader asks before it allocates or decodes pixels.
    static bool fitsLargestSide(const char* kind, uint64_t width, uint64_t height);

    // Multiplies the colour bytes of RGBA8888 data by alpha: c = (c * (a + 1)) >> 8.
    void premultipliedAlpha();

private:
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(const unsigned char* data, ssize_t dataLen);
    bool decodeByFormat(const unsigned char* data, ssize_t dataLen);

    // Shared by the DDS and KTX readers: decodes a chain of block-compressed levels.
    struct BlockChain;
    bool decodeBlockChain(const BlockChain& chain, const unsigned char* data, ssize_t dataLen);
    // Shared by the two PVR readers: records or decodes one level.
    bool addPVRLevel(unsigned char* levelData, int levelSize, int width, int height, PixelFormat fileFormat);
    // Shared by the two PVR readers: copies the levels out of the file and reads them.
    struct PVRLevels;
    bool readPVRLevels(const PVRLevels& levels);

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);
    void freePixels();

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    // Levels; when _unpack each address is a new[] array owned here, else they point
    // into _data.
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
};

} // namespace tessera
