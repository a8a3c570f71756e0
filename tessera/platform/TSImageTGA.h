#pragma once
#include <string>
#include <sys/types.h>

namespace tessera {

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,
};

// A TGA file's pixels. Rows are kept in the file's bottom-up order: a file stored
// top-down (descriptor bit 5) has its rows reversed on load. 24- and 32-bit pixels
// are R, G, B(, A).
struct tImageTGA {
    int status = TGA_OK;
    unsigned char type = 0;
    unsigned char pixelDepth = 0;
    int width = 0;
    int height = 0;
    unsigned char* imageData = nullptr;  // malloc'd, width * height * pixelDepth / 8 bytes
    int flipped = 0;
};

// Parses a TGA file held in memory; null only for null bytes. The caller frees the
// record with tgaDestroy whatever its status. A side above Image::MAX_DECODED_SIDE is
// TGA_ERROR_MEMORY, refused before any pixel is allocated.
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t length);
// Reads the file through the file utilities and parses it; null when it is missing.
tImageTGA* tgaLoad(const std::string& filename);
void tgaDestroy(tImageTGA* record);

} // namespace tessera
