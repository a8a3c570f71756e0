/*
 * Exercises the ownership of a Data object's byte buffer. Buffers from malloc are handed over with
 * fastSet, then copied, moved, cleared or replaced, and pointer comparisons tell a shared buffer
 * from a separate one. Size and pointer are checked apart because isNull also holds for a zero
 * size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tessera/core/TSData.h"

using tessera::Data;

namespace {
// The result carries no terminating zero, so the length has to travel separately: "hello" goes
// with 5.
unsigned char* mallocBytes(const char* text) {
    size_t n = std::strlen(text);
    auto* p = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(p, text, n);
    return p;
}
} // namespace

TEST(Data, NullStates) {
    Data empty;
    EXPECT_TRUE(empty.isNull());
    Data copyOfEmpty(empty);
    EXPECT_TRUE(copyOfEmpty.isNull());
    Data zeroSized;
    // A non-null pointer with size 0 still counts as null.
    zeroSized.fastSet(static_cast<unsigned char*>(std::malloc(1)), 0);
    EXPECT_TRUE(zeroSized.isNull());
    EXPECT_TRUE(tessera::EmptyData.isNull());
}

TEST(Data, CopyIsIndependent) {
    Data a;
    a.fastSet(mallocBytes("hello"), 5);
    Data b(a);
    ASSERT_EQ(b.getSize(), 5);
    EXPECT_NE(a.getBytes(), b.getBytes());
    EXPECT_EQ(0, std::memcmp(b.getBytes(), "hello", 5));
    a.clear();
    EXPECT_EQ(0, std::memcmp(b.getBytes(), "hello", 5));
}

TEST(Data, MoveEmptiesSource) {
    Data a;
    a.fastSet(mallocBytes("abc"), 3);
    // Kept from before the move to show that the same buffer changes hands twice, without copying.
    unsigned char* p = a.getBytes();
    Data b(std::move(a));
    EXPECT_EQ(b.getBytes(), p);
    EXPECT_EQ(a.getBytes(), nullptr);
    EXPECT_EQ(a.getSize(), 0);

    Data c;
    c.fastSet(mallocBytes("old"), 3);
    c = std::move(b);  // the old buffer is freed (the sanitizer build would report a leak)
    EXPECT_EQ(c.getBytes(), p);
}

TEST(Data, CopyWithNonPositiveSizeEmpties) {
    Data a;
    a.fastSet(mallocBytes("abc"), 3);
    a.copy(reinterpret_cast<const unsigned char*>("x"), 0);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.getBytes(), nullptr);
    a.copy(reinterpret_cast<const unsigned char*>("x"), -4);
    EXPECT_EQ(a.getSize(), 0);
}
