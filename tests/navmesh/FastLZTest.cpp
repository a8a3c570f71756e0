/*
 * Checks the FastLZ codec by packing and unpacking bytes made in memory, at level 1, at level 2
 * and with the level chosen by size. The inputs are noise from fixed seeds, runs and repeats,
 * since each drives a different part of the format. Other tests give the codec too little room or
 * damaged streams, and call it through the tile cache's compressor interface. The last test trades
 * files with a Python codec in a temporary directory, so a mistake shared by our packer and
 * unpacker would show.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tessera/navmesh/TSFastLZ.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace tessera {
namespace {

// Packs at one level, unpacks, and returns the bytes for the caller to compare with its input.
// decompress is not told the level; it has to read it from the stream.
std::vector<uint8_t> fastLZTestRoundTrip(int level, const std::vector<uint8_t>& input) {
    std::vector<uint8_t> packed(input.size() * 2 + 66);
    const int size = fastlz::compressLevel(level, input.data(), static_cast<int>(input.size()), packed.data(),
                                           static_cast<int>(packed.size()));
    EXPECT_GT(size, 0);
    packed.resize(static_cast<size_t>(size));
    // The top three bits of the first byte hold the level less one: 0 for level 1, 1 for level 2.
    EXPECT_EQ(packed[0] >> 5, level - 1);
    std::vector<uint8_t> out(input.size() + 16);
    const int n = fastlz::decompress(packed.data(), size, out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(n, static_cast<int>(input.size()));
    // A failed decode becomes an empty result; a negative count cast to size_t would ask for a
    // huge buffer.
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
}

// The standard fixes mt19937's sequence for a given seed, so each run gets the same bytes. Noise
// has next to no repeats, which leaves the packer mostly literals.
std::vector<uint8_t> fastLZTestNoise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

TEST(FastLZTest, RoundTripsEveryKindOfRun) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"one byte", {42}});
    // A literal run holds at most 32 bytes, so 32 fill one run and 33 need a second.
    cases.push_back({"32 literals", fastLZTestNoise(32, 1)});
    cases.push_back({"33 literals", fastLZTestNoise(33, 2)});
    // One byte repeated: a match at distance 1 reads bytes it has just written, so the decoder has
    // to copy forwards in order.
    cases.push_back({"overlapping run", std::vector<uint8_t>(1000, 7)});
    std::vector<uint8_t> shortMatch = fastLZTestNoise(40, 3);
    shortMatch.insert(shortMatch.end(), shortMatch.begin() + 5, shortMatch.begin() + 10);
    cases.push_back({"short match", shortMatch});
    std::vector<uint8_t> longMatch = fastLZTestNoise(600, 4);
    longMatch.insert(longMatch.end(), longMatch.begin(), longMatch.begin() + 500);
    cases.push_back({"long match beyond 264", longMatch});
    // A repeat 20,000 bytes back: beyond level 1's reach, within level 2's far distances.
    std::vector<uint8_t> far = fastLZTestNoise(20000, 5);
    far.insert(far.end(), far.begin(), far.begin() + 300);
    cases.push_back({"far distance", far});
    for (const Case& c : cases) {
        for (int level : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            EXPECT_EQ(fastLZTestRoundTrip(level, c.bytes), c.bytes);
        }
    }
}

TEST(FastLZTest, LevelTwoReachesFarRepeatsLevelOneCannot) {
    std::vector<uint8_t> far = fastLZTestNoise(20000, 6);
    far.insert(far.end(), far.begin(), far.begin() + 4000);
    std::vector<uint8_t> packed(far.size() * 2);
    const int level1 = fastlz::compressLevel(1, far.data(), static_cast<int>(far.size()), packed.data(),
                                             static_cast<int>(packed.size()));
    const int level2 = fastlz::compressLevel(2, far.data(), static_cast<int>(far.size()), packed.data(),
                                             static_cast<int>(packed.size()));
    // A level 1 match has 13 bits for its distance, 8,192 bytes at most, and so cannot reach back
    // 20,000.
    EXPECT_GT(level1, 20000);
    // Noise costs one control byte for every 32 literals, about 625 for 20,000 bytes, so a limit
    // of 700 leaves only some 75 for the repeat.
    EXPECT_LT(level2, 20000 + 700);
    // The automatic choice: level 2 from 65,536 bytes on.
    std::vector<uint8_t> big(70000, 1);
    // The output buffer is smaller than the 70,000 bytes put in; one byte repeated packs far below
    // that.
    const int size = fastlz::compress(big.data(), static_cast<int>(big.size()), packed.data(), static_cast<int>(packed.size()));
    ASSERT_GT(size, 0);
    EXPECT_EQ(packed[0] >> 5, 1);
}

TEST(FastLZTest, CompressorKeepsInsideItsOutput) {
    const std::vector<uint8_t> noise = fastLZTestNoise(100, 7);
    // Filled with a marker and offered as only 50 bytes: the packer has to give up with 0, and a
    // changed byte from index 50 on would betray a write past the limit.
    std::vector<uint8_t> out(200, 0xEE);
    EXPECT_EQ(fastlz::compress(noise.data(), 100, out.data(), 50), 0);
    for (size_t i = 50; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    // The tile cache sizes its output with maxCompressedSize: room enough even for 1 byte.
    FastLZCompressor compressor;
    EXPECT_EQ(compressor.maxCompressedSize(1), 66);
    EXPECT_EQ(compressor.maxCompressedSize(1000), 1050);
    // 63 and 64 lie where 5 percent on top passes 66: 63 gives 66.15 and 64 gives 67.2. Noise is
    // the hard case because it grows: 1,000 bytes need about 32 control bytes more, inside the 50
    // allowed.
    for (int n : {1, 10, 63, 64, 1000}) {
        const std::vector<uint8_t> input = fastLZTestNoise(static_cast<size_t>(n), 8);
        std::vector<uint8_t> packed(static_cast<size_t>(compressor.maxCompressedSize(n)));
        int packedSize = 0;
        EXPECT_TRUE(dtStatusSucceed(compressor.compress(input.data(), n, packed.data(), static_cast<int>(packed.size()),
                                                        &packedSize)))
            << n;
    }
}

TEST(FastLZTest, DamagedStreamsFail) {
    std::vector<uint8_t> input = fastLZTestNoise(300, 9);
    input.insert(input.end(), input.begin(), input.begin() + 200);
    std::vector<uint8_t> packed(1000);
    const int size = fastlz::compress(input.data(), static_cast<int>(input.size()), packed.data(), 1000);
    packed.resize(static_cast<size_t>(size));
    std::vector<uint8_t> out(input.size());
    // Cut short anywhere, or decoded into too small a buffer.
    for (int cut : {1, 5, size - 1}) {
        EXPECT_EQ(fastlz::decompress(packed.data(), cut, out.data(), static_cast<int>(out.size())), 0) << cut;
    }
    EXPECT_LT(fastlz::decompress(packed.data(), size / 2, out.data(), static_cast<int>(out.size())),
              static_cast<int>(input.size()));
    EXPECT_EQ(fastlz::decompress(packed.data(), size, out.data(), static_cast<int>(out.size()) - 1), 0);
    // A match before the start of the output, and an unknown level.
    const uint8_t before[] = {0x00, 'a', 0x20, 0x05};
    // 0x00 starts a level 1 stream with a run of one literal, 'a'. 0x20 0x05 then asks for 3 bytes
    // from distance 6, though only 1 byte has been written.
    EXPECT_EQ(fastlz::decompress(before, 4, out.data(), 100), 0);
    // 0xE0 has 7 in its top three bits, where the two known levels have 0 and 1.
    const uint8_t level7[] = {0xE0, 'a'};
    EXPECT_EQ(fastlz::decompress(level7, 2, out.data(), 100), 0);
    // The tile cache sees the codec's 0 as a failure.
    FastLZCompressor compressor;
    int outSize = -1;
    EXPECT_TRUE(dtStatusFailed(compressor.decompress(before, 4, out.data(), 100, &outSize)));
}

// A second codec, in Python and written apart from ours, decodes our streams and writes its
// own for us to decode: the hand-made cases at both levels and every tile layer of the
// fixtures' tile-cache sets.
int fastLZTestPython(const std::string& args) {
    // The script lies beside the fixtures directory. The single quotes keep a path with spaces in
    // one piece for the shell; callers quote their own arguments.
    const std::string script = std::string(TESSERA_TEST_FIXTURES) + "/../fastlz_reference.py";
    return std::system(("/usr/bin/python3 '" + script + "' " + args).c_str());
}

// Files tie the steps together: the script's first run provides the .raw inputs, this test packs
// each at both levels into .cpp files, and the script's check has to run before the .py streams
// and the layers are read.
TEST(FastLZTest, AgreesWithTheIndependentCodecBothWays) {
    testing::TempDir dir("fastlz-crosscheck");
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(fastLZTestPython("vectors '" + dir.path() + "'"), 0);
    int vectors = 0;
    for (; testing::fileExists(dir.path() + "/v" + std::to_string(vectors) + ".raw"); ++vectors) {
        const std::string raw = testing::readAll(dir.path() + "/v" + std::to_string(vectors) + ".raw");
        for (int level : {1, 2}) {
            std::string packed(raw.size() * 2 + 66, '\0');
            const int size = fastlz::compressLevel(level, raw.data(), static_cast<int>(raw.size()), &packed[0],
                                                   static_cast<int>(packed.size()));
            ASSERT_GT(size, 0);
            packed.resize(static_cast<size_t>(size));
            testing::writeAll(dir.path() + "/v" + std::to_string(vectors) + ".l" + std::to_string(level) + ".cpp", packed);
        }
    }
    // Without a minimum, a script that wrote nothing would leave the loops over the vectors empty
    // and the test green.
    ASSERT_GE(vectors, 8);
    ASSERT_EQ(fastLZTestPython("check '" + dir.path() + "' '" + TESSERA_TEST_FIXTURES + "'"), 0);
    for (int i = 0; i < vectors; ++i) {
        const std::string raw = testing::readAll(dir.path() + "/v" + std::to_string(i) + ".raw");
        for (int level : {1, 2}) {
            SCOPED_TRACE("vector " + std::to_string(i) + " level " + std::to_string(level));
            const std::string packed =
                testing::readAll(dir.path() + "/v" + std::to_string(i) + ".l" + std::to_string(level) + ".py");
            std::string out(raw.size() + 16, '\0');
            const int n = fastlz::decompress(packed.data(), static_cast<int>(packed.size()), &out[0],
                                             static_cast<int>(out.size()));
            ASSERT_EQ(n, static_cast<int>(raw.size()));
            EXPECT_EQ(out.substr(0, raw.size()), raw);
        }
    }
    int layers = 0;
    for (; testing::fileExists(dir.path() + "/layer" + std::to_string(layers) + ".lz"); ++layers) {
        SCOPED_TRACE("layer " + std::to_string(layers));
        const std::string packed = testing::readAll(dir.path() + "/layer" + std::to_string(layers) + ".lz");
        const std::string raw = testing::readAll(dir.path() + "/layer" + std::to_string(layers) + ".raw");
        // Sized exactly here, with no spare bytes, so a decoder that needs room past the end would
        // fail.
        std::string out(raw.size(), '\0');
        ASSERT_EQ(fastlz::decompress(packed.data(), static_cast<int>(packed.size()), &out[0], static_cast<int>(out.size())),
                  static_cast<int>(raw.size()));
        EXPECT_EQ(out, raw);
    }
    EXPECT_GE(layers, 2);
}

} // namespace
} // namespace tessera
