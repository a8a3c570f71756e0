#pragma once
// AMR-NB voice files and the conversions around them: the recorder's linear-PCM file
// (8000 Hz, mono, 16-bit, audio from byte 4096) to an AMR-NB file for upload, and a
// downloaded AMR-NB file to a WAV file the player takes. Each conversion works frame by
// frame with fixed buffers; nothing is kept between calls. Any thread.

#include <cstdint>
#include <cstdio>
#include <string>

namespace tessera {
namespace parlokit {

// "#!AMR\n": the single-channel AMR-NB storage format.
extern const unsigned char kAmrMagic[6];
constexpr int kAmrMagicSize = 6;
// Samples of one 20 ms frame at 8 kHz.
constexpr int kPcmFrameSamples = 160;
// The largest frame (type 7, 12.2 kbit/s), header byte included.
constexpr int kAmrMaxFrameSize = 32;
// Bytes of the recorder file's header that the encoder skips.
constexpr long kRecorderHeaderSize = 4096;
// Bytes of the WAV header the decoder writes (its format block is 20 bytes).
constexpr int kWaveHeaderSize = 48;

// Frame size in bytes, header byte included, of the frame type in bits 6..3 of the
// header byte; 0 for types 8 to 15, which have no size here.
int amrFrameSize(unsigned char frameHeader);

// Reads channels x 160 items of bits/8 bytes and folds them into 160 mono samples.
// Answers the items read when a whole frame came, else 0; an unknown form reads nothing.
int readPcmFrame(short speech[kPcmFrameSamples], FILE* file, int channels, int bitsPerSample);

// The 48-byte header for `frames` frames of 160 samples, at the file's position.
void writeWaveHeader(FILE* file, int frames);

// The first frame: its header byte fixes the frame size for the whole file. At the end of
// the file the buffer stays zeroed and the header byte is 0. False when the header byte's
// type has no size.
bool readFirstAmrFrame(FILE* file, unsigned char frame[kAmrMaxFrameSize], int* frameSize,
                       unsigned char* frameHeader);
// Skips to the next byte equal to `frameHeader` and reads a frame of `frameSize` bytes;
// false at the end of the file, a cut frame included.
bool readNextAmrFrame(FILE* file, unsigned char frame[kAmrMaxFrameSize], int frameSize,
                      unsigned char frameHeader);

// Frames encoded (mode 12.2 kbit/s, DTX off); a short last frame is dropped. 0 when
// either file cannot be opened.
int encodeWavFileToAmrFile(const char* pcmPath, const char* amrPath, int channels, int bitsPerSample);
// Frames decoded; 0 without the magic, when a file cannot be opened, or when the first
// frame's type has no size.
int decodeAmrFileToWavFile(const char* amrPath, const char* wavPath);

class VoiceConverter {
public:
    // 0 when at least one frame was written, 1 when none was.
    static int32_t wavToAmr(const std::string& pcmPath, const std::string& amrSavePath);
    // 1 when at least one frame was decoded, 0 otherwise (the opposite sense).
    static int32_t amrToWav(const std::string& amrPath, const std::string& wavSavePath);
};

} // namespace parlokit
} // namespace tessera
