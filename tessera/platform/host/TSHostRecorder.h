#pragma once
// The host's stand-in for the platform's audio recorder. The microphone is a WAV file
// (8 kHz, mono, 16-bit) that the voice host setting "microphone" names, relative to the
// bundle: a recording takes the whole source. Stopping writes a Core Audio file of linear
// PCM whose audio data starts at byte 4096 (a "free" chunk pads the header), as the device
// recorder lays it out. The current time is the source's length; the meter gives the
// average power in dB of successive 0.1 s blocks. Only linear PCM can be recorded: asked
// for another format, creation fails with an error. Every request is recorded for tests.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace tessera {
namespace host {

// Four-character format codes.
constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
constexpr uint32_t kAudioFormatAMRWB = 0x73617762;      // 'sawb'

struct AudioRecorderSettings {
    uint32_t formatId = kAudioFormatLinearPCM;
    double sampleRate = 8000.0;
    int channels = 1;
    int bitDepth = 16;
    bool isFloat = false;
    int quality = 0;
};

class AudioRecorder {
public:
    // Null with `error` set (a localised description) when the settings ask for a format
    // other than 16-bit linear PCM at 8 kHz mono.
    static AudioRecorder* create(const std::string& path, const AudioRecorderSettings& settings, std::string* error);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    const std::string& path() const { return _path; }
    void setMeteringEnabled(bool on) { _metering = on; }
    bool prepareToRecord();
    // Takes the microphone's source; false (nothing recorded) when it cannot be read.
    bool record();
    bool isRecording() const { return _recording; }
    // Writes the file; it is complete when this returns.
    void stop();
    // Seconds of the recording: the source's length.
    double currentTime() const;
    // Steps the meter to the next 0.1 s block.
    void updateMeters();
    // Average power of the current block in dB (0 at full scale, -160 for silence).
    float averagePowerForChannel(int channel) const;

private:
    AudioRecorder(const std::string& path, const AudioRecorderSettings& settings);

    std::string _path;
    AudioRecorderSettings _settings;
    bool _metering = false;
    bool _recording = false;
    std::vector<int16_t> _samples;
    size_t _meterBlock = 0;  // the next block updateMeters reads
    float _power = -160.0f;
};

// Writes `samples` as a Core Audio file of 8 kHz mono 16-bit little-endian linear PCM with
// its audio data at byte 4096. False when the file cannot be written.
bool writeRecorderCafFile(const std::string& path, const std::vector<int16_t>& samples);

// Records of the recorder stand-in: "create <path> <format>", "record", "stop", ...
std::vector<std::string>& audioRecorderRecords();
// How many recorders exist now.
int audioRecorderLiveCount();

} // namespace host
} // namespace tessera
