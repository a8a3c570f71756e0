/*
 * Parses TGA data into a heap-allocated record and moves the pixels of supported layouts into an
 * Image. tgaLoadBuffer checks the header and the sizes before allocating, then copies or unpacks
 * the pixels, swaps them to red-first order and reverses top-down rows. Failures travel in the
 * record's status, so a record exists even for bad data and has to be released with tgaDestroy.
 * tgaLoad feeds the same parser from a file, while initWithTGAData takes over the pixel buffer and
 * destroys the rest of the record.
 */
#include "tessera/platform/TSImageTGA.h"

#include <cstdlib>
#include <cstring>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"

namespace tessera {

namespace {

constexpr ssize_t kTGAHeaderSize = 18;

// TGA stores 24- and 32-bit pixels as B, G, R(, A).
void swapRedBlue(unsigned char* pixels, size_t pixelCount, int bytesPerPixel) {
    // 8- and 16-bit pixels have no separate red and blue bytes to exchange.
    if (bytesPerPixel < 3) {
        return;
    }
    for (size_t i = 0; i < pixelCount; ++i, pixels += bytesPerPixel) {
        const unsigned char t = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = t;
    }
}

// Run-length packets from `in` until the image is full or the input ends.
void decodeRLE(const unsigned char* in, const unsigned char* end, unsigned char* out, size_t pixelCount,
               int bytesPerPixel) {
    size_t done = 0;
    while (done < pixelCount && in < end) {
        const unsigned char header = *in++;
        // The low seven bits hold the count less one and the top bit the kind: 0x85 repeats the
        // next pixel 6 times, 0x02 is followed by 3 literal pixels.
        size_t count = (header & 0x7F) + 1u;
        // A packet that would run past the image is cut at its end.
        if (count > pixelCount - done) {
            count = pixelCount - done;
        }
        unsigned char* dst = out + done * bytesPerPixel;
        if (header & 0x80) {
            // The input ends inside the pixel to repeat; what has been decoded so far stays.
            if (end - in < bytesPerPixel) {
                break;
            }
            for (size_t i = 0; i < count; ++i) {
                memcpy(dst + i * bytesPerPixel, in, static_cast<size_t>(bytesPerPixel));
            }
            in += bytesPerPixel;
        } else {
            // Only whole pixels count: 10 bytes left at 3 bytes per pixel give 3, and a longer
            // literal packet is cut to that.
            const size_t available = static_cast<size_t>(end - in) / bytesPerPixel;
            if (count > available) {
                count = available;
            }
            memcpy(dst, in, count * bytesPerPixel);
            in += count * bytesPerPixel;
            // Less than one pixel is left. Going on would read those stray bytes as packet
            // headers.
            if (count == 0) {
                break;
            }
        }
        done += count;
    }
}

// Swaps rows from the outside in through a one-row scratch buffer. With 5 rows, 0 and 4 then 1 and
// 3 trade places and row 2 stays. If the buffer can't be allocated, the pixels remain unreversed
// and the status reports it.
void flipRows(tImageTGA* record) {
    const size_t rowBytes = static_cast<size_t>(record->width) * (record->pixelDepth / 8);
    auto* row = static_cast<unsigned char*>(malloc(rowBytes ? rowBytes : 1));
    if (!row) {
        record->status = TGA_ERROR_MEMORY;
        return;
    }
    for (int y = 0; y < record->height / 2; ++y) {
        unsigned char* top = record->imageData + y * rowBytes;
        unsigned char* bottom = record->imageData + (record->height - 1 - y) * rowBytes;
        memcpy(row, top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, row, rowBytes);
    }
    free(row);
    record->flipped = 0;
}

} // namespace

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t length) {
    if (!buffer) {
        return nullptr;
    }
    auto* record = new tImageTGA();
    // Every header byte read below lies within these 18 bytes. The check also turns away negative
    // lengths, which makes the later casts to size_t valid.
    if (length < kTGAHeaderSize) {
        record->status = TGA_ERROR_MEMORY;
        return record;
    }
    record->type = buffer[2];
    // Sizes are little-endian byte pairs: 0x80, 0x02 gives 128 + 512 = 640.
    record->width = buffer[12] | (buffer[13] << 8);
    record->height = buffer[14] | (buffer[15] << 8);
    record->pixelDepth = buffer[16];
    record->flipped = (buffer[17] & 0x20) ? 1 : 0;
    // Accepted are raw colour (2), raw grey (3) and run-length colour (10). Other types, apart
    // from 1, share the compressed-file status.
    if (record->type != 2 && record->type != 3 && record->type != 10) {
        record->status = record->type == 1 ? TGA_ERROR_INDEXED_COLOR : TGA_ERROR_COMPRESSED_FILE;
        return record;
    }
    const int bytesPerPixel = record->pixelDepth / 8;
    if (bytesPerPixel < 1 || bytesPerPixel > 4) {
        record->status = TGA_ERROR_COMPRESSED_FILE;
        return record;
    }
    // The identification field and any colour map come before the pixels.
    const size_t idLength = buffer[0];
    // Entry sizes round up to whole bytes: 256 entries of 24 bits take 768 bytes, and a 15-bit
    // entry takes 2. The map is skipped, not used.
    const size_t mapLength = buffer[1] ? static_cast<size_t>(buffer[5] | (buffer[6] << 8)) * ((buffer[7] + 7u) / 8) : 0;
    const size_t offset = kTGAHeaderSize + idLength + mapLength;
    if (offset > static_cast<size_t>(length)) {
        record->status = TGA_ERROR_READING_FILE;
        return record;
    }
    const size_t pixelCount = static_cast<size_t>(record->width) * record->height;
    const size_t bytes = pixelCount * bytesPerPixel;
    const size_t available = static_cast<size_t>(length) - offset;
    // Raw pixels must all be there; run-length data can at most give 128 pixels per
    // packet, so data that could never fill the image is cut short, not worth a
    // buffer many times the file's size.
    const bool tooShort = record->type == 10
                              ? (available / (1 + static_cast<size_t>(bytesPerPixel)) + 1) * 128 < pixelCount
                              : bytes > available;
    // For example, 100 bytes of 24-bit run-length data allow at most (100 / 4 + 1) * 128 = 3328
    // pixels, so a 64 x 64 image (4096) is refused. The added packet allows for a remainder.
    if (tooShort) {
        record->status = TGA_ERROR_READING_FILE;
        return record;
    }
    // Run-length data of a few megabytes can still fill 65535 x 65535 pixels.
    if (!Image::fitsLargestSide("TGA", static_cast<uint64_t>(record->width), static_cast<uint64_t>(record->height))) {
        record->status = TGA_ERROR_MEMORY;
        return record;
    }
    // Zeroed: a run-length image whose packets end early keeps black for the rest.
    record->imageData = static_cast<unsigned char*>(calloc(bytes ? bytes : 1, 1));
    // At least one byte is requested above, since calloc may return null for zero bytes and that
    // would look like a lack of memory.
    if (!record->imageData) {
        record->status = TGA_ERROR_MEMORY;
        return record;
    }
    if (record->type == 10) {
        decodeRLE(buffer + offset, buffer + length, record->imageData, pixelCount, bytesPerPixel);
    } else {
        memcpy(record->imageData, buffer + offset, bytes);
    }
    swapRedBlue(record->imageData, pixelCount, bytesPerPixel);
    // Set before the rows are reversed, because flipRows may replace it with TGA_ERROR_MEMORY.
    record->status = TGA_OK;
    if (record->flipped) {
        flipRows(record);
    }
    return record;
}

tImageTGA* tgaLoad(const std::string& filename) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return nullptr;
    }
    Data data = fileUtils->loadFileData(filename);
    if (data.isNull()) {
        return nullptr;
    }
    // The record has its own copy of the pixels, so `data` may go out of scope on return.
    return tgaLoadBuffer(data.getBytes(), data.getSize());
}

void tgaDestroy(tImageTGA* record) {
    // Accepts null, and also a record that failed before its pixels were allocated, as
    // free(nullptr) does nothing.
    if (record) {
        free(record->imageData);
        delete record;
    }
}

bool Image::initWithTGAData(const unsigned char* data, ssize_t dataLen) {
    tImageTGA* record = tgaLoadBuffer(data, dataLen);
    // A null record comes only from null data and is logged as status -1.
    if (!record || record->status != TGA_OK) {
        // TGA is the format of last resort, so this is also where unknown data ends.
        log("Image: not a known image format (TGA status %d)", record ? record->status : -1);
        tgaDestroy(record);
        return false;
    }
    bool ok = true;
    // The parser lets only types 2, 3 and 10 through, so these two branches cover every record
    // that gets here. Depths without a matching pixel format clear `ok`, and the image's fields
    // are then left untouched.
    if (record->type == 2 || record->type == 10) {
        switch (record->pixelDepth) {
        case 32:
            _renderFormat = PixelFormat::RGBA8888;
            break;
        case 24:
            _renderFormat = PixelFormat::RGB888;
            break;
        case 16:
            _renderFormat = PixelFormat::RGB5A1;
            break;
        default:
            ok = false;
            break;
        }
    } else if (record->type == 3) {
        if (record->pixelDepth == 8) {
            _renderFormat = PixelFormat::I8;
        } else {
            ok = false;
        }
    }
    if (ok) {
        _width = record->width;
        _height = record->height;
        _data = record->imageData;
        // The image now owns the buffer; without this, tgaDestroy below would free the pixels it
        // has just taken.
        record->imageData = nullptr;
        // Widened to ssize_t before multiplying. The depth is 8, 16, 24 or 32 by now, so the
        // division by 8 is exact.
        _dataLen = static_cast<ssize_t>(_width) * _height * record->pixelDepth / 8;
        _fileType = Format::TGA;
        _hasPremultipliedAlpha = false;
    } else {
        log("Image: TGA of type %d with %d bits per pixel is not supported", record->type, record->pixelDepth);
    }
    tgaDestroy(record);
    return ok;
}

} // namespace tessera
