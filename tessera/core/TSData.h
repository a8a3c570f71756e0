#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tessera {

// An owned byte buffer from the C allocator. File reads return one, empty on failure.
class Data {
public:
    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Replaces the content with a copy of `size` bytes; a size below 1 leaves it empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'd buffer without copying; this object frees it from now on.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    // Hands the buffer to the caller (who must free it) and leaves this object empty.
    unsigned char* takeBuffer(ssize_t* size = nullptr);

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

// The shared empty buffer, for code that must return a Data it does not have.
extern const Data EmptyData;

} // namespace tessera
