#pragma once
#include <cstdint>
#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {

// A cursor over a byte buffer that it does not own. Numbers are copied as they lie
// (the model files are little-endian, as is every platform the engine runs on).
class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    void init(const char* buffer, int64_t length);

    // Copies whole elements only: a last element cut short is neither copied nor counted,
    // so a caller comparing the result with `count` sees the short read.
    int64_t read(void* destination, int64_t elementSize, int64_t count);
    // Origin 0 from the start, 1 from the cursor, 2 from the end. No range check: reads
    // past the end return 0. False for another origin or before init.
    bool seek(int64_t offset, int origin);
    // A uint32 length and that many bytes; empty for a short read.
    std::string readString();
    // The same, telling a short read apart from an empty string.
    bool readString(std::string* out);
    bool readMatrix(float* matrix);

    // Whether `count` elements of `elementSize` bytes fit in what is left: checked before
    // a count taken from the file sizes an allocation.
    bool fits(uint64_t count, uint64_t elementSize) const;
    int64_t tell() const { return _position; }
    int64_t length() const { return _size; }
    bool eof() const { return _data == nullptr || _position >= _size; }

private:
    int64_t _position = 0;
    int64_t _size = 0;
    const char* _data = nullptr;  // not owned
};

} // namespace tessera
