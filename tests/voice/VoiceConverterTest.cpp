/*
 * Checks the conversion of recorder files to AMR and back, with ffmpeg and ffprobe as independent
 * readers, and the two lower steps it rests on: frame sizes and reading PCM frames. Most expected
 * sizes follow from one frame being 160 samples at 8000 Hz, which is 320 bytes of PCM or 32 bytes
 * of type 7 AMR, after a 6-byte magic. The two directions report differently: wavToAmr returns 0
 * for success and 1 for failure, while amrToWav returns 1 for success and 0 for failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "VoiceTestSupport.h"
#include "tessera/voice/TSVoiceConverter.h"

using tessera::parlokit::VoiceConverter;
namespace parlokit = tessera::parlokit;
namespace tt = tessera::testing;

namespace {

// Each byte goes through uint8_t first, because a plain char of 0x80 or more may be negative and
// would fill the upper bits with ones. The caller must make sure that at + 3 is inside the string.
uint32_t converterLE32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

class VoiceConverterTest : public ::testing::Test {
protected:
    // Writes the samples as a recorder file, encodes it and returns the path of the AMR file. A
    // failed encoding marks the test as failed but still returns the path.
    std::string encodeSeconds(const std::vector<int16_t>& samples, const std::string& name = "out.amr") {
        const std::string pcm = tt::voiceRecorderFile(dir.path(), samples);
        const std::string amr = dir.path() + "/" + name;
        EXPECT_EQ(0, VoiceConverter::wavToAmr(pcm, amr));
        return amr;
    }
    tt::TempDir dir{"voice-converter"};
    std::vector<int16_t> speech = tt::voiceSamples(tt::voiceFixture("speech_1s.wav"));
};

} // namespace

TEST(VoiceAmrFrameSize, EveryTypeFromItsBitRate) {
    // The index is the frame type and the value the whole frame length, header byte included. A
    // size of 0 marks types that carry no decodable frame.
    const int sizes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int type = 0; type < 16; ++type) {
        // Bits outside 6..3 do not change the type.
        EXPECT_EQ(sizes[type], parlokit::amrFrameSize(static_cast<unsigned char>(type << 3 | 0x84))) << type;
    }
}

TEST_F(VoiceConverterTest, OneSecondEncodesToFiftyType7FramesThatFfmpegDecodes) {
    ASSERT_EQ(8000u, speech.size());
    const std::string amr = encodeSeconds(speech);
    const std::string bytes = tt::readAll(amr);
    // 8000 samples / 160 = 50 frames, and 6 + 50 * 32 = 1606 bytes.
    ASSERT_EQ(1606u, bytes.size());
    EXPECT_EQ(0, memcmp(bytes.data(), "#!AMR\n", 6));
    for (size_t frame = 0; frame < 50; ++frame) {
        // Frames lie 32 bytes apart after the magic, so this reads the header byte of each one and
        // takes the type from bits 6 to 3.
        EXPECT_EQ(7, (uint8_t(bytes[6 + frame * 32]) >> 3) & 0x0F) << frame;
    }
    const std::vector<int16_t> decoded = tt::voiceFfmpegDecode(amr);
    ASSERT_EQ(8000u, decoded.size());
    // A codec at 12.2 kbit/s keeps the speech's level, not its exact waveform.
    const double in = tt::voiceRms(speech, 800), out = tt::voiceRms(decoded, 800);
    EXPECT_GT(out, in * 0.5);
    EXPECT_LT(out, in * 1.5);
}

TEST_F(VoiceConverterTest, ShortLastFrameIsDroppedAndHeaderIsSkipped) {
    std::vector<int16_t> longer = speech;
    // 100 samples are less than the 160 of a frame, so the result stays at 50 frames.
    longer.insert(longer.end(), 100, 1000);
    EXPECT_EQ(6u + 50 * 32, tt::readAll(encodeSeconds(longer)).size());
    // Exactly the 4096-byte header: the magic only, a failure.
    const std::string pcm = tt::voiceRecorderFile(dir.path(), {});
    ASSERT_EQ(4096u, tt::readAll(pcm).size());
    const std::string amr = dir.path() + "/empty.amr";
    EXPECT_EQ(1, VoiceConverter::wavToAmr(pcm, amr));
    EXPECT_EQ("#!AMR\n", tt::readAll(amr));
    // A missing input returns the same 1 as an input without audio.
    EXPECT_EQ(1, VoiceConverter::wavToAmr(dir.path() + "/missing.caf", amr));
}

TEST_F(VoiceConverterTest, DecodeWritesTheFortyEightByteHeaderWithTheFrameCount) {
    const std::string amr = encodeSeconds(speech);
    const std::string wav = dir.path() + "/out.caf";
    EXPECT_EQ(1, VoiceConverter::amrToWav(amr, wav));
    const std::string bytes = tt::readAll(wav);
    // 50 frames of 160 samples, two bytes each, make 16000 bytes behind the 48-byte header.
    ASSERT_EQ(48u + 16000u, bytes.size());
    EXPECT_EQ("RIFF", bytes.substr(0, 4));
    // The RIFF size leaves out the first 8 bytes: 48 + 16000 - 8 = 16040.
    EXPECT_EQ(16040u, converterLE32(bytes, 4));
    EXPECT_EQ("WAVEfmt ", bytes.substr(8, 8));
    // The format block is 20 bytes long instead of the usual 16. The four extra bytes are the zero
    // word at 36, and they move the data tag to 40.
    EXPECT_EQ(20u, converterLE32(bytes, 16));
    EXPECT_EQ(0x00010001u, converterLE32(bytes, 20));  // PCM, one channel
    EXPECT_EQ(8000u, converterLE32(bytes, 24));
    EXPECT_EQ(16000u, converterLE32(bytes, 28));
    EXPECT_EQ(0x00100002u, converterLE32(bytes, 32));  // alignment 2, 16 bits
    EXPECT_EQ(0u, converterLE32(bytes, 36));
    EXPECT_EQ("data", bytes.substr(40, 4));
    EXPECT_EQ(16000u, converterLE32(bytes, 44));
    // Our decoder and ffmpeg's agree on the level of what the file carries.
    std::vector<int16_t> ours(8000);
    // Skips the header and copies 8000 samples. The size assertion above has to come first, or
    // this could read past the end.
    memcpy(ours.data(), bytes.data() + 48, 16000);
    const double a = tt::voiceRms(ours, 800), b = tt::voiceRms(tt::voiceFfmpegDecode(amr), 800);
    EXPECT_NEAR(a, b, b * 0.1);
}

TEST_F(VoiceConverterTest, BadFilesDecodeToTheFramesThatAreWhole) {
    const std::string good = tt::readAll(encodeSeconds(speech));
    struct Case {
        const char* name;
        std::string bytes;
        int frames;
    };
    std::string junk = good.substr(0, 6 + 3 * 32);
    // Offset 38 is the end of the 6-byte magic plus one 32-byte frame. The decoder has to skip the
    // three bytes and still find all three frames.
    junk.insert(6 + 32, "\x01\x02\x03");  // bytes that are no header between frames 1 and 2
    // 0x7C >> 3 is 15 and 0x44 >> 3 is 8, both types of size 0, so decoding ends without a frame.
    // Cutting 5 bytes spoils only the last frame and leaves 49.
    const Case cases[] = {
        {"cut last frame", good.substr(0, good.size() - 5), 49},
        {"magic alone", "#!AMR\n", 1},  // the decoding of an all-zero frame
        {"first frame of type 15", std::string("#!AMR\n") + char(0x7C) + std::string(40, '\x3C'), 0},
        {"first frame of type 8", std::string("#!AMR\n") + char(0x44) + std::string(40, '\0'), 0},
        {"no magic", good.substr(1), 0},
        {"junk between frames", junk, 3},
    };
    for (const Case& c : cases) {
        const std::string amr = dir.path() + "/bad.amr";
        tt::writeAll(amr, c.bytes);
        const std::string wav = dir.path() + "/bad.caf";
        EXPECT_EQ(c.frames, parlokit::decodeAmrFileToWavFile(amr.c_str(), wav.c_str())) << c.name;
        // amrToWav reduces the frame count to yes or no, so even a single frame counts as success.
        EXPECT_EQ(c.frames > 0 ? 1 : 0, VoiceConverter::amrToWav(amr, wav)) << c.name;
        if (c.frames > 0) {
            const std::string out = tt::readAll(wav);
            // For 49 frames the file has 48 + 15680 = 15728 bytes, and the RIFF size is 8 less,
            // 15720.
            EXPECT_EQ(48u + 320u * c.frames, out.size()) << c.name;
            EXPECT_EQ(40u + 320u * c.frames, converterLE32(out, 4)) << c.name;
        }
    }
    EXPECT_EQ(0, VoiceConverter::amrToWav(dir.path() + "/missing.amr", dir.path() + "/x.caf"));
}

TEST_F(VoiceConverterTest, ReadPcmFrameFoldsEachForm) {
    struct Case {
        int channels, bits;
        std::vector<unsigned char> item;  // one item pattern, repeated
        int16_t sample;
        int items;
    };
    // Eight-bit values are multiplied by 128, so 200 becomes 25600. Eight-bit stereo keeps the
    // first channel and ignores the 99, while 16-bit stereo averages both. The count returned
    // covers all channels, 320 for stereo; three channels or 24 bits return 0.
    const Case cases[] = {
        {1, 16, {0x34, 0x92}, int16_t(0x9234), 160},
        {1, 8, {200}, 200 * 128, 160},
        {2, 8, {7, 99}, 7 * 128, 320},
        // -3 + -5 summed and halved with sign.
        {2, 16, {0xFD, 0xFF, 0xFB, 0xFF}, -4, 320},
        {3, 16, {0, 0}, 0, 0},
        {1, 24, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/frame.raw";
        std::string bytes;
        // 400 repetitions are more than the 160 a frame takes, so a count of 0 comes from the
        // format and not from the end of the file.
        for (int i = 0; i < 400; ++i) bytes.append(reinterpret_cast<const char*>(c.item.data()), c.item.size());
        tt::writeAll(path, bytes);
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, file);
        short speechFrame[160] = {};
        EXPECT_EQ(c.items, parlokit::readPcmFrame(speechFrame, file, c.channels, c.bits)) << c.channels << c.bits;
        if (c.items > 0) {
            EXPECT_EQ(c.sample, speechFrame[0]) << c.channels << "/" << c.bits;
            // Checking the last sample as well shows that all of the frame was filled.
            EXPECT_EQ(c.sample, speechFrame[159]) << c.channels << "/" << c.bits;
        }
        fclose(file);
    }
    // A short read answers 0.
    const std::string path = dir.path() + "/short.raw";
    // 100 bytes are less than the 320 that a mono 16-bit frame needs.
    tt::writeAll(path, std::string(100, '\0'));
    FILE* file = fopen(path.c_str(), "rb");
    short speechFrame[160];
    EXPECT_EQ(0, parlokit::readPcmFrame(speechFrame, file, 1, 16));
    fclose(file);
}

TEST_F(VoiceConverterTest, RecorderFileIsACafThatFfprobeReads) {
    const std::string caf = tt::voiceRecorderFile(dir.path(), speech);
    const std::string probe = tt::voiceRun(
        "ffprobe -v error -show_entries stream=sample_rate,channels,sample_fmt,codec_name -of default=nw=1 '" + caf +
        "'");
    EXPECT_NE(std::string::npos, probe.find("sample_rate=8000")) << probe;
    EXPECT_NE(std::string::npos, probe.find("channels=1")) << probe;
    EXPECT_NE(std::string::npos, probe.find("sample_fmt=s16")) << probe;
    // The audio starts at byte 4096, in the machine's (little-endian) order.
    const std::string bytes = tt::readAll(caf);
    ASSERT_EQ(4096u + 16000u, bytes.size());
    int16_t first = 0;
    memcpy(&first, bytes.data() + 4096, 2);
    EXPECT_EQ(speech[0], first);
    const std::vector<int16_t> viaFfmpeg = tt::voiceFfmpegDecode(caf);
    // PCM loses nothing, so here the samples must match exactly, unlike after AMR coding.
    EXPECT_EQ(speech, viaFfmpeg);
}
