#pragma once
// The host's stand-in for the device's audio file services: opens a sound file
// (libsndfile: WAV, AIFF, CAF, FLAC, Ogg Vorbis and Opus, MP3; no AAC decoder here),
// tells its data format and length in frames up front, and reads interleaved signed
// 16-bit frames at the file's rate, sequentially or after a seek. It also reads the
// stored bytes of an uncompressed file as they are (8-bit unsigned or 16-bit).
//
// Lengths come from the decoder and are never trusted further than the file holds:
// callers allocate from what the reads return. One object per thread at a time.

#include <cstdint>
#include <string>

namespace tessera {
namespace host {

class AudioFile {
public:
    // What the file holds, as its header says (after the decoder's own checks).
    struct DataFormat {
        double sampleRate = 0.0;  // Hz
        int channels = 0;
        int bitsPerChannel = 0;   // 0 for compressed data
        bool linearPCM = false;   // uncompressed integer samples
        bool isFloat = false;
        bool bigEndian = false;
        int64_t frames = 0;       // length in frames
        bool isWave = false;      // a RIFF/RIFX wave container
    };

    // Status codes of open failures (the platform's are four-character codes).
    enum Status : long { OK = 0, NOT_FOUND = -43, UNREADABLE = 0x7479703F /* 'typ?' */ };

    AudioFile() = default;
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    bool open(const std::string& path);
    void close();
    bool isOpen() const { return _file != nullptr; }
    long status() const { return _status; }
    const DataFormat& dataFormat() const { return _format; }

    // Up to `frames` frames of interleaved 16-bit PCM; the number read (0 at the end).
    int64_t readFrames16(int16_t* out, int64_t frames);
    // Stored bytes of uncompressed data, as they are in the file; the bytes read.
    int64_t readRaw(void* out, int64_t bytes);
    bool seek(int64_t frame);

    // Largest sample rate accepted; a header claiming more is refused on open.
    static constexpr double kMaxSampleRate = 384000.0;

private:
    void* _file = nullptr;  // SNDFILE*
    long _status = OK;
    DataFormat _format;
};

} // namespace host
} // namespace tessera
