// PVR containers, versions 2 and 3.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSBlockDecode.h"
#include "tessera/platform/TSETC1.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSPVRTC.h"

namespace tessera {

namespace {

using blockdecode::readLE32;

// Reads PVR files of both header versions into an Image. Each reader checks its header, maps the
// stored pixel format to one the device can sample, and passes the result as PVRLevels to
// readPVRLevels. That method copies the payload into _data and walks the levels from largest to
// smallest, while addPVRLevel either points a mip entry into the copy or decodes the level into an
// array of its own. _unpack records which of the two happened and so decides who owns the pixels.
// Premultiplication comes from a process-wide setting for version 2 and from the header for
// version 3.
constexpr int kPVRHeaderSize = 52;

// Read when a version 2 header is parsed, so a change affects later loads only. Nothing
// synchronises it, so it has to be set before other threads load images.
bool s_PVRHaveAlphaPremultiplied = false;

// Version 2: the low byte of the header's flags.
const std::map<uint32_t, PixelFormat> kPVRv2Formats = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

// Version 3: the 64-bit pixel format. Uncompressed formats spell their channel
// letters in the low four bytes and the bits per channel in the high four.
const std::map<uint64_t, PixelFormat> kPVRv3Formats = {
    {0x0808080861726762ULL, PixelFormat::BGRA8888}, {0x0808080861626772ULL, PixelFormat::RGBA8888},
    {0x0404040461626772ULL, PixelFormat::RGBA4444}, {0x0105050561626772ULL, PixelFormat::RGB5A1},
    {0x0005060500626772ULL, PixelFormat::RGB565},   {0x0008080800626772ULL, PixelFormat::RGB888},
    {0x0000000800000061ULL, PixelFormat::A8},       {0x000000080000006CULL, PixelFormat::I8},
    {0x000008080000616CULL, PixelFormat::AI88},     {0ULL, PixelFormat::PVRTC2},
    {1ULL, PixelFormat::PVRTC2A},                   {2ULL, PixelFormat::PVRTC4},
    {3ULL, PixelFormat::PVRTC4A},                   {6ULL, PixelFormat::ETC},
};

bool isPVRTC(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

bool isPVRTC2(PixelFormat format) { return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A; }

// What the device can sample in place of `format`.
PixelFormat substituteForDevice(PixelFormat format) {
    // addPVRLevel repeats these support tests to choose between decoding and keeping the data, so
    // the two must agree: it writes 4 bytes per pixel for PVRTC and 3 for ETC, matching RGBA8888
    // and RGB888 here.
    Configuration* config = Configuration::getInstance();
    if (isPVRTC(format)) {
        return config->supportsPVRTC() ? format : PixelFormat::RGBA8888;
    }
    if (format == PixelFormat::ETC) {
        return config->supportsETC() ? format : PixelFormat::RGB888;
    }
    return format;
}

// Clearing the lowest set bit leaves nothing only when there was one bit: 64 & 63 is 0, while 96 &
// 95 is 64. Zero would pass that test, so it is excluded first.
bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Bytes of one level as the file stores it. PVRTC levels are at least 2x2 blocks;
// ETC1 levels are whole 4x4 blocks of 8 bytes; other formats are plain pixels.
int64_t levelSize(PixelFormat fileFormat, int width, int height, int bitsPerPixel) {
    if (isPVRTC(fileFormat)) {
        return pvrtcLevelBytes(width, height,
                               isPVRTC2(fileFormat) ? PVRTCDecodeMode::PVRTC2BPP : PVRTCDecodeMode::PVRTC4BPP);
    }
    if (fileFormat == PixelFormat::ETC) {
        // Rounds up to whole blocks, so a 10x6 level takes 3x2 blocks, 48 bytes.
        return static_cast<int64_t>(etc1EncodedSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    }
    // Only plain pixels get here, so bitsPerPixel matters for them alone: 10x6 at 16 bits is 120
    // bytes.
    return static_cast<int64_t>(width) * height * bitsPerPixel / 8;
}

// Sides a PVR file may declare; logs the refusal.
bool isSupportedPVRSize(int width, int height) {
    // Header sides of 2^31 or more have become negative in the readers' casts to int and are
    // refused here too.
    if (width <= 0 || height <= 0) {
        log("Image: PVR size %dx%d is not supported", width, height);
        return false;
    }
    return Image::fitsLargestSide("PVR", static_cast<uint64_t>(width), static_cast<uint64_t>(height));
}

// The traits of what `fileFormat` is sampled as on this device (that format in
// *renderFormat), or null when the device cannot take it.
const PixelFormatTraits* resolvePVRFormat(PixelFormat fileFormat, PixelFormat* renderFormat) {
    // BGRA8888 has no substitute, unlike PVRTC and ETC, which can be decoded when the device lacks
    // them.
    if (fileFormat == PixelFormat::BGRA8888 && !Configuration::getInstance()->supportsBGRA8888()) {
        log("Image: BGRA8888 PVR images need the BGRA8888 extension");
        return nullptr;
    }
    *renderFormat = substituteForDevice(fileFormat);
    return getPixelFormatTraits(*renderFormat);
}

// Cannot be mistaken for a real count, because the version 3 reader refuses counts above
// MIPMAP_MAX before it fills PVRLevels.
constexpr uint32_t kPVRLevelsToLimit = UINT32_MAX;

} // namespace

// What the two PVR readers found in their headers, for readPVRLevels.
struct Image::PVRLevels {
    const unsigned char* payload;  // the first level, in the caller's buffer
    int64_t available;             // bytes from payload to the end of the file
    // Never more than available. Version 2 sets it to the header's data length, which may end
    // before the file does; version 3 sets it equal to available.
    int64_t limit;                 // bytes the levels may take, from payload on
    uint32_t count;                // levels to read, or kPVRLevelsToLimit: as many as fill limit
    const char* limitName;         // what a level too long runs past, for the log
    // Governs how many bytes a level takes in the file, while renderFormat describes the pixels
    // after any decoding. They differ only when the device cannot sample the stored format.
    PixelFormat fileFormat;
    PixelFormat renderFormat;
    const PixelFormatTraits* traits;  // of renderFormat
    int width;
    int height;
};

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

// Tries version 2 first, whose mark is at offset 44, then version 3, whose mark is at offset 0. A
// version 2 file refused for its size or format also goes on to the second reader, which normally
// turns it away by its first four bytes.
bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    if (initWithPVRv2Data(data, dataLen)) {
        return true;
    }
    // The first reader may have failed after allocating _data or decoding some levels, so these
    // are dropped before the second one starts.
    freePixels();
    return initWithPVRv3Data(data, dataLen);
}

// Appends at _numberOfMipmaps, so levels must come largest first. File format and device support
// stay the same through a chain, so its levels are either all decoded arrays or all pointers into
// _data, and the single _unpack flag can speak for the whole table.
bool Image::addPVRLevel(unsigned char* levelData, int levelSize, int width, int height, PixelFormat fileFormat) {
    if (_numberOfMipmaps >= MIPMAP_MAX) {
        log("Image: PVR file has more than %d mipmaps", MIPMAP_MAX);
        return false;
    }
    Configuration* config = Configuration::getInstance();
    MipmapInfo& level = _mipmaps[_numberOfMipmaps];
    if (isPVRTC(fileFormat) && !config->supportsPVRTC()) {
        // The bounded sides keep this in range: 16384 * 16384 * 4 is 2^30, which still fits the
        // int length below.
        const size_t bytes = static_cast<size_t>(width) * height * 4;
        auto* decoded = new (std::nothrow) unsigned char[bytes];
        // On failure the entry is not counted and _unpack keeps its value, so the table still
        // describes just the levels added before.
        if (!decoded) {
            return false;
        }
        pvrtcDecode(levelData, width, height, decoded,
                    isPVRTC2(fileFormat) ? PVRTCDecodeMode::PVRTC2BPP : PVRTCDecodeMode::PVRTC4BPP);
        _unpack = true;
        level.address = decoded;
        level.len = static_cast<int>(bytes);
    } else if (fileFormat == PixelFormat::ETC && !config->supportsETC()) {
        const size_t bytes = static_cast<size_t>(width) * height * 3;
        auto* decoded = new (std::nothrow) unsigned char[bytes];
        if (!decoded) {
            return false;
        }
        _unpack = true;
        level.address = decoded;
        level.len = static_cast<int>(bytes);
        ++_numberOfMipmaps;  // owned from here on, freed with the others on failure
        return etc1Decode(levelData, decoded, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3,
                          width * 3) == 0;
    } else {
        level.address = levelData;
        level.len = levelSize;
    }
    ++_numberOfMipmaps;
    return true;
}

// Takes width and height as already checked, and limit as no greater than available. A false
// return can leave _data and some levels filled in; they stay with the object.
bool Image::readPVRLevels(const PVRLevels& levels) {
    _renderFormat = levels.renderFormat;
    _width = levels.width;
    _height = levels.height;
    _dataLen = static_cast<ssize_t>(levels.available);
    // malloc(0) may return null, which would pass for a lack of memory; asking for 1 byte lets an
    // empty payload reach the checks below.
    _data = static_cast<unsigned char*>(malloc(levels.available > 0 ? static_cast<size_t>(levels.available) : 1));
    if (!_data) {
        _dataLen = 0;
        return false;
    }
    // The caller keeps its buffer, so levels that are not decoded need bytes owned by this object
    // to point into.
    memcpy(_data, levels.payload, static_cast<size_t>(levels.available));

    const PixelFormat fileFormat = levels.fileFormat;
    const int bitsPerPixel = isPVRTC(fileFormat) ? (isPVRTC2(fileFormat) ? 2 : 4) : levels.traits->bpp;
    int width = levels.width;
    int height = levels.height;
    int64_t offset = 0;
    for (uint32_t i = 0; levels.count == kPVRLevelsToLimit ? offset < levels.limit : i < levels.count; ++i) {
        const int64_t size = levelSize(fileFormat, width, height, bitsPerPixel);
        // Tested before the level is added, since a decoder would otherwise read past the copy.
        // offset never passes limit, so the subtraction cannot go negative.
        if (size > levels.limit - offset) {
            log("Image: PVR level %u (%dx%d) runs past %s", i, width, height, levels.limitName);
            return false;
        }
        if (!addPVRLevel(_data + offset, static_cast<int>(size), width, height, fileFormat)) {
            return false;
        }
        // With a version 2 data length of 84, a 4x4 RGBA8888 picture takes 64, 16 and 4 bytes and
        // the loop ends after three levels. With 82 the third level finds only 2 bytes left and
        // the file is refused.
        offset += size;
        // Sides stay at 1 once they get there, so surplus version 2 data reads as more 1x1 levels
        // until it is used up or addPVRLevel refuses the seventeenth.
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }
    // A header that names no level would leave the copied bytes standing in for a picture.
    if (_numberOfMipmaps == 0) {
        log("Image: PVR file holds no level (its %s is 0)",
            levels.count == kPVRLevelsToLimit ? "data length" : "mipmap count");
        return false;
    }
    // The copy was only the decoders' input, so it goes and _data becomes an alias of level 0's
    // new[] array. From here that array must be released once, through the mip table, and not with
    // free. Before this point, as after a failure in the loop, _data is still the separate malloc
    // block even when _unpack is set.
    if (_unpack) {
        free(_data);
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    }
    return true;
}

// The length test guards the header reads that follow, the mark at offset 44 included. The header
// stores height before width.
bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    Configuration* config = Configuration::getInstance();
    _hasPremultipliedAlpha = s_PVRHaveAlphaPremultiplied;
    const int width = static_cast<int>(readLE32(data + 8));
    const int height = static_cast<int>(readLE32(data + 4));
    const uint32_t flags = readLE32(data + 16);
    const uint32_t payloadLength = readLE32(data + 20);
    if (!isSupportedPVRSize(width, height)) {
        return false;
    }
    // Both sides must pass: without the NPOT extension 64x32 is accepted and 96x64 is refused.
    if (!config->supportsNPOT() && !(isPowerOfTwo(static_cast<uint32_t>(width)) && isPowerOfTwo(static_cast<uint32_t>(height)))) {
        log("Image: PVR size %dx%d is not a power of two", width, height);
        return false;
    }
    // The higher bits of flags are masked off, so 0x8012 looks up 0x12 and gives RGBA8888.
    auto found = kPVRv2Formats.find(flags & 0xFF);
    if (found == kPVRv2Formats.end()) {
        log("Image: PVR format 0x%02X is not supported", flags & 0xFF);
        return false;
    }
    const PixelFormat fileFormat = found->second;
    PixelFormat renderFormat = PixelFormat::NONE;
    const PixelFormatTraits* traits = resolvePVRFormat(fileFormat, &renderFormat);
    if (!traits) {
        return false;
    }
    const int64_t available = static_cast<int64_t>(dataLen) - kPVRHeaderSize;
    // The comparison is made in 64 bits, so a data length near 2^32 stays large and is refused.
    if (payloadLength > available) {
        log("Image: PVR data length %u runs past the file (%lld bytes)", payloadLength,
            static_cast<long long>(available));
        return false;
    }
    // Levels follow one another until the header's data length is used up.
    return readPVRLevels({data + kPVRHeaderSize, available, payloadLength, kPVRLevelsToLimit, "the data length",
                          fileFormat, renderFormat, traits, width, height});
}

// Resolves the format before it looks at the sides, and leaves the Image's members alone until the
// header checks have passed.
bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || memcmp(data, "PVR\3", 4) != 0) {
        return false;
    }
    // The low word is at offset 8 and the high word at 12: 0x00626772 and 0x00050605 join to the
    // RGB565 key. The cast to 64 bits comes before the shift, as shifting a 32-bit value by 32 is
    // undefined.
    const uint64_t pixelFormat = static_cast<uint64_t>(readLE32(data + 8)) | (static_cast<uint64_t>(readLE32(data + 12)) << 32);
    auto found = kPVRv3Formats.find(pixelFormat);
    if (found == kPVRv3Formats.end()) {
        log("Image: PVR pixel format 0x%016llX is not supported", static_cast<unsigned long long>(pixelFormat));
        return false;
    }
    const PixelFormat fileFormat = found->second;
    PixelFormat renderFormat = PixelFormat::NONE;
    const PixelFormatTraits* traits = resolvePVRFormat(fileFormat, &renderFormat);
    if (!traits) {
        return false;
    }
    const uint32_t flags = readLE32(data + 4);
    const int height = static_cast<int>(readLE32(data + 24));
    const int width = static_cast<int>(readLE32(data + 28));
    const uint32_t mipmapCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);
    if (!isSupportedPVRSize(width, height)) {
        return false;
    }
    if (mipmapCount > MIPMAP_MAX) {
        log("Image: PVR file has %u mipmaps, at most %d are read", mipmapCount, MIPMAP_MAX);
        return false;
    }
    // Signed, so that oversized metadata shows as a negative number: a 100-byte file claiming 60
    // bytes of it gives 100 - 52 - 60 = -12.
    const int64_t available = static_cast<int64_t>(dataLen) - kPVRHeaderSize - metadataLength;
    if (available < 0) {
        log("Image: PVR metadata length %u runs past the file", metadataLength);
        return false;
    }
    _hasPremultipliedAlpha = (flags & 0x02) != 0;
    // The file's end serves as the limit because the level count says where to stop. Bytes after
    // the last level are copied too, but no mip entry points to them.
    return readPVRLevels({data + kPVRHeaderSize + metadataLength, available, available, mipmapCount, "the file",
                          fileFormat, renderFormat, traits, width, height});
}

} // namespace tessera
