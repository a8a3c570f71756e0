// Containers of block-compressed data that the device cannot sample: PKM (ETC1),
// DDS (S3TC) and KTX (ATITC).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSBlockDecode.h"
#include "tessera/platform/TSATITC.h"
#include "tessera/platform/TSETC1.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSS3TC.h"

namespace tessera {

namespace {

using blockdecode::readLE32;

// Reads DDS, KTX and PKM files held in memory into an Image's pixels. The DDS and KTX readers take
// size, level count and block type from the header and hand a filled BlockChain to
// decodeBlockChain. That method first proves that the levels lie inside the file, then either
// copies the blocks for the device to sample or decodes them to RGBA8888. The PKM reader stands
// apart: it has one picture and decodes it to RGB888 itself. The sides must be bounded before
// decodeBlockChain runs, since its level table and size arithmetic rely on that.
constexpr int kDDSHeaderSize = 128;
constexpr int kKTXHeaderSize = 64;

enum class BlockKind { DXT1, DXT3, DXT5, ATC_RGB, ATC_EXPLICIT, ATC_INTERPOLATED };

// A four-character code as its letters in quotes, or as a number when it has bytes
// that are not printable (plain-pixel files leave it 0).
std::string describeFourCC(const unsigned char* code) {
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        // One byte outside space to tilde turns the whole code to hex, which keeps control
        // characters and zeros from the file out of the log.
        printable = printable && code[i] >= 0x20 && code[i] < 0x7F;
    }
    // Sixteen bytes hold either form: four letters in quotes need 7 with the terminator, 0x and
    // eight digits need 11.
    char text[16];
    if (printable) {
        snprintf(text, sizeof(text), "\"%c%c%c%c\"", code[0], code[1], code[2], code[3]);
    } else {
        snprintf(text, sizeof(text), "0x%08X", readLE32(code));
    }
    return text;
}

} // namespace

// A chain of block-compressed levels inside a file.
struct Image::BlockChain {
    const char* container;  // for log lines
    // Both sides must already be between 1 and MAX_DECODED_SIDE; decodeBlockChain does not test
    // them again.
    int width;
    int height;
    uint32_t mipmapCount;   // 0 and 1 both mean one level
    // Bytes per 4x4 block: 8 for DXT1 and ATC_RGB, 16 for the other kinds.
    int blockBytes;
    BlockKind kind;
    ssize_t firstLevel;     // offset of level 0's bytes in the file
    int levelGap;           // bytes skipped between levels (KTX's size fields)
    // Chooses the path: true keeps the blocks and uses deviceFormat, false decodes by kind and
    // ignores deviceFormat.
    bool deviceSupports;
    PixelFormat deviceFormat;
};

// Works in two passes so that a bad file costs no allocation: the first lays out the levels in a
// local table and checks them against the file, the second fills _data and the mip table from that
// layout. On both paths _data is one malloc or calloc block with the mip addresses pointing into
// it, so _unpack is not set.
bool Image::decodeBlockChain(const BlockChain& chain, const unsigned char* data, ssize_t dataLen) {
    struct Level {
        int width, height;
        int64_t encodedOffset, encodedSize, decodedSize;
    };
    // The bounded sides make this large enough: 16384 halves to 1 in 14 steps, which gives 15
    // levels for 16 places.
    Level levels[MIPMAP_MAX];
    int levelCount = 0;
    // The header's count is only an upper bound: a claim of 1000 levels for a 4x4 picture still
    // stops after 4x4, 2x2 and 1x1.
    const uint32_t wanted = chain.mipmapCount > 1 ? chain.mipmapCount : 1;
    int64_t encodedOffset = chain.firstLevel;
    int64_t decodedTotal = 0;
    int width = chain.width, height = chain.height;
    // Every level must lie inside the file before anything is allocated. Halving from the
    // longest side ends at 1x1 within the mip table.
    for (uint32_t i = 0; i < wanted; ++i) {
        // A side that has halved to 0 counts as 1 while the other still shrinks, so 8x2 gives 8x2,
        // 4x1, 2x1 and 1x1.
        const int w = width > 1 ? width : 1;
        const int h = height > 1 ? height : 1;
        Level& level = levels[levelCount++];
        level.width = w;
        level.height = h;
        level.encodedOffset = encodedOffset;
        // Partial blocks at the right and bottom are stored whole, hence the rounding up: a 10x6
        // DXT1 level takes 3x2 blocks, 48 bytes, and decodes to 10 * 6 * 4 = 240.
        level.encodedSize = static_cast<int64_t>(chain.blockBytes) * ((h + 3) / 4) * ((w + 3) / 4);
        level.decodedSize = static_cast<int64_t>(w) * h * 4;
        // Has to come before the size field is compared, because that reads the 4 bytes in front
        // of the level.
        if (encodedOffset + level.encodedSize > dataLen) {
            log("Image: %s level %d (%dx%d) runs past the file", chain.container, i, w, h);
            return false;
        }
        // KTX says each level's length just before it; one that disagrees with the
        // format's block count misplaces every level after it.
        if (chain.levelGap == 4 && readLE32(data + encodedOffset - 4) != level.encodedSize) {
            log("Image: %s level %d (%dx%d) claims %u bytes, its blocks take %lld", chain.container, i, w, h,
                readLE32(data + encodedOffset - 4), static_cast<long long>(level.encodedSize));
            return false;
        }
        decodedTotal += level.decodedSize;
        // For KTX this also steps over the next level's size field, so encodedOffset again names a
        // first block byte. Block sizes are multiples of 8, so KTX's 4-byte alignment adds no
        // padding.
        encodedOffset += level.encodedSize + chain.levelGap;
        width >>= 1;
        height >>= 1;
        if (width == 0 && height == 0) {
            break;
        }
    }
    _width = chain.width;
    _height = chain.height;

    if (chain.deviceSupports) {
        // Runs from level 0 to the end of the file, so for KTX _dataLen also counts the size
        // fields between levels. Only the mip entries tell where blocks really lie.
        const int64_t size = dataLen - chain.firstLevel;
        _data = static_cast<unsigned char*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
        if (!_data) {
            return false;
        }
        memcpy(_data, data + chain.firstLevel, static_cast<size_t>(size));
        _dataLen = static_cast<ssize_t>(size);
        _renderFormat = chain.deviceFormat;
        for (int i = 0; i < levelCount; ++i) {
            // Turns a file offset into one in the copy: with level 0 at 96 and 48 bytes long, KTX
            // level 1 is at 148 in the file and at 52 in _data.
            _mipmaps[i].address = _data + (levels[i].encodedOffset - chain.firstLevel);
            _mipmaps[i].len = static_cast<int>(levels[i].encodedSize);
        }
        _numberOfMipmaps = levelCount;
        return true;
    }

    // Zeroed, so that edges outside whole blocks read as transparent black.
    _data = static_cast<unsigned char*>(calloc(static_cast<size_t>(decodedTotal), 1));
    if (!_data) {
        return false;
    }
    // The largest chain, from 16384x16384, decodes to 1431655764 bytes, 1073741824 of them in
    // level 0, so this total and the int lengths below stay under 2^31.
    _dataLen = static_cast<ssize_t>(decodedTotal);
    _renderFormat = PixelFormat::RGBA8888;
    int64_t decodedOffset = 0;
    for (int i = 0; i < levelCount; ++i) {
        const Level& level = levels[i];
        const unsigned char* in = data + level.encodedOffset;
        unsigned char* out = _data + decodedOffset;
        switch (chain.kind) {
        case BlockKind::DXT1:
            s3tcDecode(in, out, level.width, level.height, S3TCDecodeFlag::DXT1);
            break;
        case BlockKind::DXT3:
            s3tcDecode(in, out, level.width, level.height, S3TCDecodeFlag::DXT3);
            break;
        case BlockKind::DXT5:
            s3tcDecode(in, out, level.width, level.height, S3TCDecodeFlag::DXT5);
            break;
        case BlockKind::ATC_RGB:
            atitcDecode(in, out, level.width, level.height, ATITCDecodeFlag::ATC_RGB);
            break;
        case BlockKind::ATC_EXPLICIT:
            atitcDecode(in, out, level.width, level.height, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
            break;
        case BlockKind::ATC_INTERPOLATED:
            atitcDecode(in, out, level.width, level.height, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
            break;
        }
        _mipmaps[i].address = out;
        _mipmaps[i].len = static_cast<int>(level.decodedSize);
        decodedOffset += level.decodedSize;
    }
    _numberOfMipmaps = levelCount;
    return true;
}

// The length test comes first because the fixed header offsets are read without further checks.
// chain{} leaves levelGap at 0, so decodeBlockChain takes the levels as adjoining and looks for no
// size fields.
bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kDDSHeaderSize) {
        log("Image: DDS file of %zd bytes is shorter than its header", dataLen);
        return false;
    }
    _hasPremultipliedAlpha = false;
    const unsigned char* fourCC = data + 84;
    BlockChain chain{};
    chain.container = "DDS";
    chain.width = static_cast<int>(readLE32(data + 16));
    chain.height = static_cast<int>(readLE32(data + 12));
    chain.mipmapCount = readLE32(data + 28);
    chain.firstLevel = kDDSHeaderSize;
    chain.deviceSupports = Configuration::getInstance()->supportsS3TC();
    if (memcmp(fourCC, "DXT1", 4) == 0) {
        chain.blockBytes = 8;
        chain.kind = BlockKind::DXT1;
        chain.deviceFormat = PixelFormat::S3TC_DXT1;
    } else if (memcmp(fourCC, "DXT3", 4) == 0) {
        chain.blockBytes = 16;
        chain.kind = BlockKind::DXT3;
        chain.deviceFormat = PixelFormat::S3TC_DXT3;
    } else if (memcmp(fourCC, "DXT5", 4) == 0) {
        chain.blockBytes = 16;
        chain.kind = BlockKind::DXT5;
        chain.deviceFormat = PixelFormat::S3TC_DXT5;
    } else {
        // Nothing here decodes other codes (or plain pixels, which have none): they would
        // come out as transparent black.
        log("Image: DDS %s has the four-character code %s; only DXT1, DXT3 and DXT5 are read",
            _filePath.empty() ? "data" : _filePath.c_str(), describeFourCC(fourCC).c_str());
        return false;
    }
    // A side of 2^31 or more turns negative in the cast to int and is refused here together with
    // 0.
    if (chain.width <= 0 || chain.height <= 0) {
        log("Image: DDS size %dx%d is not supported", chain.width, chain.height);
        return false;
    }
    if (!fitsLargestSide("DDS", static_cast<uint64_t>(chain.width), static_cast<uint64_t>(chain.height))) {
        return false;
    }
    return decodeBlockChain(chain, data, dataLen);
}

// Unlike in DDS, level 0 has no fixed place: it depends on the key-value length at offset 60. With
// 28 bytes of such data it starts at 64 + 28 + 4 = 96.
bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kKTXHeaderSize) {
        log("Image: KTX file of %zd bytes is shorter than its header", dataLen);
        return false;
    }
    BlockChain chain{};
    chain.container = "KTX";
    chain.width = static_cast<int>(readLE32(data + 36));
    chain.height = static_cast<int>(readLE32(data + 40));
    chain.mipmapCount = readLE32(data + 56);
    // Level 0 starts past the key-value data and its own 4-byte size field.
    chain.firstLevel = static_cast<ssize_t>(kKTXHeaderSize) + readLE32(data + 60) + 4;
    // Makes decodeBlockChain both compare the size field in front of each level and step over it.
    chain.levelGap = 4;
    chain.deviceSupports = Configuration::getInstance()->supportsATITC();
    switch (readLE32(data + 28)) {
    case 0x8C92:
        chain.blockBytes = 8;
        chain.kind = BlockKind::ATC_RGB;
        chain.deviceFormat = PixelFormat::ATC_RGB;
        break;
    case 0x8C93:
        chain.blockBytes = 16;
        chain.kind = BlockKind::ATC_EXPLICIT;
        chain.deviceFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x87EE:
        chain.blockBytes = 16;
        chain.kind = BlockKind::ATC_INTERPOLATED;
        chain.deviceFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        // Without a block size nothing bounds the decoded chain by the file's bytes.
        log("Image: KTX internal format 0x%X is not an ATC format", readLE32(data + 28));
        return false;
    }
    if (chain.width <= 0 || chain.height <= 0) {
        log("Image: KTX size %dx%d is not supported", chain.width, chain.height);
        return false;
    }
    if (!fitsLargestSide("KTX", static_cast<uint64_t>(chain.width), static_cast<uint64_t>(chain.height))) {
        return false;
    }
    if (chain.firstLevel > dataLen) {
        log("Image: KTX key-value data runs past the file");
        return false;
    }
    return decodeBlockChain(chain, data, dataLen);
}

// Writes no member until the header, the sides and the length of the block data have been checked,
// and fills no mip table entry.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < ETC_PKM_HEADER_SIZE || !isValidPkmHeader(data)) {
        return false;
    }
    const uint32_t width = pkmWidth(data);
    const uint32_t height = pkmHeight(data);
    if (width == 0 || height == 0 || !fitsLargestSide("PKM", width, height)) {
        return false;
    }
    if (Configuration::getInstance()->supportsETC()) {
        return false;
    }
    // etc1Decode gets the sides but no input length, so this is what keeps it inside the caller's
    // buffer.
    if (ETC_PKM_HEADER_SIZE + etc1EncodedSize(width, height) > static_cast<uint64_t>(dataLen)) {
        log("Image: PKM blocks for %ux%u run past the file", width, height);
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGB888;
    _dataLen = static_cast<ssize_t>(width) * height * 3;
    _data = static_cast<unsigned char*>(malloc(static_cast<size_t>(_dataLen)));
    // The stride of width * 3 means rows without padding, as _dataLen assumes. A failed malloc
    // skips the decode, and free on null does nothing, so one cleanup serves both failures.
    if (!_data || etc1Decode(data + ETC_PKM_HEADER_SIZE, _data, width, height, 3, static_cast<int32_t>(width * 3)) != 0) {
        free(_data);
        // Cleared so that the freed block cannot be read or freed again through the member.
        _data = nullptr;
        _dataLen = 0;
        return false;
    }
    return true;
}

} // namespace tessera
