/*
 * Checks inflating of gzip and zlib streams and of the "TSZ!" and "TSZp" containers. Inputs come
 * from fixture files or are made on the spot by zlibCompress, whose streams tszBuffer can wrap in
 * a header. A successful call hands over a buffer that the test must free. A failed one must reset
 * the output pointer to null, and the length too where one is reported, so many tests preset both
 * to values that would give a missing reset away.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tessera/core/TSZipUtils.h"

using namespace tessera;

namespace {

using Bytes = std::vector<unsigned char>;

// A missing file is recorded as a failure but does not stop the test; the caller then gets an
// empty buffer. The stream iterators copy the bytes as they are, including white space.
Bytes readFixture(const std::string& name) {
    std::ifstream in(std::string(TESSERA_TEST_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frees whatever the call under test handed back.
struct Owned {
    // May stay null when a call fails, since free accepts null. Use one per call, because a second
    // result would overwrite the first pointer.
    unsigned char* p = nullptr;
    ~Owned() { std::free(p); }
};

Bytes zlibCompress(const Bytes& data) {
    // The bound is the worst case. compress2 writes the real length back into size, and the buffer
    // is then cut to it.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

// A "TSZ!" container written field by field.
Bytes tszBuffer(const char* signature, uint16_t type, uint16_t version, uint32_t stated,
                const Bytes& stream) {
    // The header takes 16 bytes: signature, type, version, four zero bytes and the stated length,
    // with numbers stored high byte first. The signature must have at least four characters.
    Bytes out(signature, signature + 4);
    out.push_back(type >> 8);
    out.push_back(type & 0xFF);
    out.push_back(version >> 8);
    out.push_back(version & 0xFF);
    out.insert(out.end(), 4, 0);
    // A length of 2000 is 0x7D0 and is written as 00 00 07 D0.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((stated >> shift) & 0xFF);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

} // namespace

TEST(ZipUtils, GzipAndZlibInflateAlike) {
    const Bytes text = readFixture("text.txt");
    // With an empty text the comparisons below would prove nothing.
    ASSERT_FALSE(text.empty());
    for (const char* name : {"text.txt.gz", "text.zlib"}) {
        SCOPED_TRACE(name);
        const Bytes packed = readFixture(name);
        // The hint sets the starting buffer, from a single byte up to the default, and must not
        // affect the result.
        for (ssize_t hint : {ssize_t(1), ssize_t(16), ssize_t(4096), ZipUtils::kDefaultInflateHint}) {
            Owned out;
            const ssize_t n = ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &out.p, hint);
            // Stops the test on a mismatch, because the next line reads n bytes from the buffer.
            ASSERT_EQ(n, static_cast<ssize_t>(text.size())) << "hint " << hint;
            EXPECT_EQ(Bytes(out.p, out.p + n), text);
        }
        Owned out;
        EXPECT_EQ(ZipUtils::inflateMemory(packed.data(), packed.size(), &out.p),
                  static_cast<ssize_t>(text.size()));
    }
}

TEST(ZipUtils, GrowingBufferReportsProducedBytes) {
    Bytes hundred(100);
    // The values wrap at 256, so index 37 gives 259 - 256 = 3. No value repeats within the 100
    // bytes, which makes a misplaced block visible.
    for (size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<unsigned char>(i * 7);
    const Bytes packed = zlibCompress(hundred);
    Owned out;
    ssize_t length = -1;
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &out.p, &length, 16), Z_OK);
    // Starting from 16 bytes the buffer has to grow. The length must be the number of bytes
    // produced and not the size the buffer reached.
    ASSERT_EQ(length, 100);
    EXPECT_EQ(Bytes(out.p, out.p + length), hundred);
}

// A bounded inflate takes a stream of exactly the limit and refuses one byte more,
// whatever the starting buffer.
TEST(ZipUtils, LimitBoundsTheOutput) {
    const Bytes zeros(1000);
    const Bytes packed = zlibCompress(zeros);
    struct Case {
        ssize_t limit;
        ssize_t hint;
        int status;
    };
    // The output is 1000 bytes, so a limit of 1000 passes and 999 fails, even when the hint of
    // 4096 would have left room. A limit of 0 means no limit.
    for (const Case& c : {Case{1000, 16, Z_OK}, Case{1000, 4096, Z_OK}, Case{999, 16, Z_MEM_ERROR},
                          Case{999, 4096, Z_MEM_ERROR}, Case{1, 1, Z_MEM_ERROR}, Case{0, 16, Z_OK}}) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", hint " << c.hint);
        Owned out;
        ssize_t length = -1;
        EXPECT_EQ(ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &out.p, &length, c.hint, c.limit),
                  c.status);
        // The length was preset to -1, so a failed call must have written the 0 itself.
        EXPECT_EQ(length, c.status == Z_OK ? 1000 : 0);
        EXPECT_EQ(out.p == nullptr, c.status != Z_OK);
    }
}

TEST(ZipUtils, EmptyStreamInflatesToNothing) {
    // The compressed stream has a header and a checksum although its content is empty, so this is
    // a success. An input of no bytes at all is an error, as the next test shows.
    const Bytes packed = zlibCompress({});
    Owned out;
    ssize_t length = -1;
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &out.p, &length, 16), Z_OK);
    EXPECT_EQ(length, 0);
}

// A stream that stops early used to make the buffer double until memory ran out.
TEST(ZipUtils, TruncatedOrCorruptStreamFailsWithoutGrowing) {
    const Bytes gz = readFixture("text.txt.gz");
    const Bytes zl = readFixture("text.zlib");
    Bytes flipped = zl;
    // Damages the compressed data itself, away from the header and the checksum.
    flipped[flipped.size() / 2] ^= 0xFF;
    Bytes badChecksum = zl;
    // A zlib stream ends with a checksum of the output, so the data still inflates in full and
    // just the final comparison fails.
    badChecksum.back() ^= 0x01;
    struct Case {
        const char* what;
        Bytes input;
    };
    // The cuts follow the gzip layout: a fixed header of 10 bytes at the front and a trailer of 8
    // bytes, checksum and length, at the end.
    const Case cases[] = {
        {"gzip header only", Bytes(gz.begin(), gz.begin() + 10)},
        {"gzip cut in the middle", Bytes(gz.begin(), gz.begin() + gz.size() / 2)},
        {"gzip without trailer", Bytes(gz.begin(), gz.end() - 8)},
        {"zlib cut in the middle", Bytes(zl.begin(), zl.begin() + zl.size() / 2)},
        {"zlib two bytes", Bytes(zl.begin(), zl.begin() + 2)},
        {"zlib corrupt body", flipped},
        {"zlib bad checksum", badChecksum},
        {"not compressed", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"nothing", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An address that is not null, so the reset can be seen. It must not be read or freed.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        ssize_t length = -1;
        // The data pointer of an empty vector may be null. The stand-by byte makes this case test
        // a length of zero and not a null input.
        const unsigned char dummy = 0;
        const unsigned char* in = c.input.empty() ? &dummy : c.input.data();
        EXPECT_EQ(ZipUtils::inflateMemoryWithHint(in, c.input.size(), &out, &length, 16), Z_DATA_ERROR);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(length, 0);

        unsigned char* out2 = reinterpret_cast<unsigned char*>(1);
        // This form has no status to return, so it reports the failure as 0 bytes.
        EXPECT_EQ(ZipUtils::inflateMemory(in, c.input.size(), &out2), 0);
        EXPECT_EQ(out2, nullptr);
    }
}

TEST(ZipUtils, RecognisesContainers) {
    // The twelve bytes after the signature are zero; they complete the 16-byte header, without
    // which the buffer is not recognised.
    const unsigned char tsz[16] = {'T', 'S', 'Z', '!'};
    const unsigned char tszp[16] = {'T', 'S', 'Z', 'p'};
    const unsigned char other[16] = {'T', 'S', 'Z', 'x'};
    // The two bytes that open each gzip file. Both have to be present, so a length of 1 is
    // refused.
    const unsigned char gz[2] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isTSZBuffer(tsz, 16));
    EXPECT_TRUE(ZipUtils::isTSZBuffer(tszp, 16));
    EXPECT_FALSE(ZipUtils::isTSZBuffer(tsz, 15));
    EXPECT_FALSE(ZipUtils::isTSZBuffer(other, 16));
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(tsz, 16));
    const Bytes real = readFixture("text.txt.gz");
    EXPECT_TRUE(ZipUtils::isGZipBuffer(real.data(), real.size()));
}

TEST(ZipUtils, InflatesTSZFixture) {
    const Bytes text = readFixture("text.txt");
    const Bytes tsz = readFixture("text.tsz");
    Owned out;
    // The result is the inflated size, and the test stops here if it is wrong, before that many
    // bytes are read.
    ASSERT_EQ(ZipUtils::inflateTSZBuffer(tsz.data(), tsz.size(), &out.p), static_cast<int>(text.size()));
    EXPECT_EQ(Bytes(out.p, out.p + text.size()), text);
}

TEST(ZipUtils, RejectsBadTSZHeadersAndBodies) {
    const Bytes payload(2000, 'x');
    const Bytes stream = zlibCompress(payload);
    // Changes the middle of the stream and its checksum, so both the data and the final check are
    // wrong.
    Bytes corrupt = stream;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    corrupt.back() ^= 0x01;
    struct Case {
        const char* what;
        Bytes input;
        int expected;
    };
    // The expected result is the payload size or -1. The stated length has to match the stream
    // exactly: with 2000 bytes inside, 1999 and 2001 are both refused. 0x7FFFFFFF is the largest
    // value an int can hold, and 0xFFFFFFFF lies beyond it.
    const Case cases[] = {
        {"version 0", tszBuffer("TSZ!", 0, 0, 2000, stream), 2000},
        {"version 2", tszBuffer("TSZ!", 0, 2, 2000, stream), 2000},
        {"version 3", tszBuffer("TSZ!", 0, 3, 2000, stream), -1},
        {"compression type 1", tszBuffer("TSZ!", 1, 0, 2000, stream), -1},
        {"protected version 1", tszBuffer("TSZp", 0, 1, 2000, stream), -1},
        {"wrong signature", tszBuffer("TSZ?", 0, 0, 2000, stream), -1},
        {"corrupt stream", tszBuffer("TSZ!", 0, 0, 2000, corrupt), -1},
        {"truncated stream", tszBuffer("TSZ!", 0, 0, 2000, Bytes(stream.begin(), stream.end() - 4)), -1},
        {"header only", tszBuffer("TSZ!", 0, 0, 2000, {}), -1},
        {"stated length too small", tszBuffer("TSZ!", 0, 0, 1999, stream), -1},
        // More than the stream holds: would hand back uninitialised bytes.
        {"stated length too large", tszBuffer("TSZ!", 0, 0, 2001, stream), -1},
        // Beyond what deflate could expand these few bytes to: nothing is allocated.
        {"stated length absurd", tszBuffer("TSZ!", 0, 0, 0x7FFFFFFF, stream), -1},
        {"stated length past int", tszBuffer("TSZ!", 0, 0, 0xFFFFFFFF, stream), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const int n = ZipUtils::inflateTSZBuffer(c.input.data(), c.input.size(), &out);
        EXPECT_EQ(n, c.expected);
        // Just a successful call leaves a buffer to compare and free.
        if (n < 0) {
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_EQ(Bytes(out, out + n), payload);
            std::free(out);
        }
    }
    unsigned char* out = nullptr;
    const Bytes shortOne = tszBuffer("TSZ!", 0, 0, 0, {});
    // The buffer holds a full header of 16 bytes but is passed as 15, one too few to read it.
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(shortOne.data(), 15, &out), -1);
}

TEST(ZipUtils, ProtectedTSZNeedsTheMatchingKey) {
    const Bytes expected = readFixture("noise.bin");
    const Bytes tszp = readFixture("noise.tszp");
    // A copy taken before the calls, to show that the input was not changed while it was read.
    const Bytes before = tszp;

    // The key is not an argument of the inflate call. It is set beforehand and stays in force
    // until the next call that sets one.
    ZipUtils::setTSZProtectionKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    Owned out;
    ASSERT_EQ(ZipUtils::inflateTSZBuffer(tszp.data(), tszp.size(), &out.p),
              static_cast<int>(expected.size()));
    EXPECT_EQ(Bytes(out.p, out.p + expected.size()), expected);
    EXPECT_EQ(tszp, before) << "the caller's buffer must stay protected";

    // Reading twice gives the same result: nothing was unprotected in place.
    Owned again;
    // Had the first call changed the input in place, this one would apply the key to data already
    // unprotected and fail.
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(tszp.data(), tszp.size(), &again.p),
              static_cast<int>(expected.size()));

    // Replaces the matching key, so the bytes that were accepted twice must now be refused and
    // leave no buffer behind.
    ZipUtils::setTSZProtectionKey(0, 0, 0, 0);
    unsigned char* wrong = nullptr;
    EXPECT_EQ(ZipUtils::inflateTSZBuffer(tszp.data(), tszp.size(), &wrong), -1);
    EXPECT_EQ(wrong, nullptr);
}
