/*
 * Walks a borrowed byte buffer with one cursor that moves as values are read. init has to come
 * first and the buffer must outlive the reader. The string and matrix readers build on read, while
 * seek places the cursor freely and later reads check it.
 */
#include "tessera/3d/TSBundleReader.h"

#include <cstring>

namespace tessera {

void BundleReader::init(const char* buffer, int64_t length) {
    _data = buffer;
    _size = length;
    _position = 0;
}

int64_t BundleReader::read(void* destination, int64_t elementSize, int64_t count) {
    if (_data == nullptr || _position >= _size || _position < 0 || elementSize <= 0 || count <= 0) return 0;
    const int64_t remaining = _size - _position;
    // Dividing keeps a huge count from overflowing: with 10 bytes left, elementSize 4 and count 5,
    // whole is 2, so 8 bytes are copied and 2 stay unread.
    const int64_t whole = remaining / elementSize < count ? remaining / elementSize : count;
    if (whole > 0) {
        std::memcpy(destination, _data + _position, static_cast<size_t>(whole * elementSize));
        _position += whole * elementSize;
    }
    return whole;
}

bool BundleReader::seek(int64_t offset, int origin) {
    if (_data == nullptr) return false;
    switch (origin) {
    case 0: _position = offset; return true;
    case 1: _position += offset; return true;
    case 2: _position = _size + offset; return true;
    default: return false;
    }
}

std::string BundleReader::readString() {
    std::string text;
    readString(&text);
    return text;
}

bool BundleReader::readString(std::string* out) {
    out->clear();
    uint32_t length = 0;
    if (read(&length, 4, 1) != 1) return false;
    if (length == 0) return true;
    // The length comes from the data, so it is checked before assign allocates.
    if (!fits(length, 1)) return false;
    out->assign(_data + _position, length);
    _position += length;
    return true;
}

bool BundleReader::readMatrix(float* matrix) { return read(matrix, sizeof(float), 16) == 16; }

bool BundleReader::fits(uint64_t count, uint64_t elementSize) const {
    if (_data == nullptr || _position < 0 || _position > _size) return count == 0;
    const uint64_t remaining = static_cast<uint64_t>(_size - _position);
    return elementSize == 0 || count <= remaining / elementSize;
}

} // namespace tessera
