/*
 * Plays a microphone from a source file and writes the recording as a Core Audio file. A recorder
 * comes from create, which refuses unsupported settings; record then loads the whole source into
 * memory at once, updateMeters walks over those samples block by block, and stop writes them out.
 * The meter and the current time both depend on the samples record loaded, so before it they give
 * silence and zero. The request log and the live count are shared by all recorders.
 */
#include "tessera/platform/host/TSHostRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tessera/platform/host/TSHostAudioFile.h"
#include "tessera/platform/host/TSHostVoice.h"

namespace tessera {
namespace host {

namespace {

int g_hostRecorderLive = 0;
// Samples of one meter block: 0.1 s at 8 kHz.
constexpr size_t kHostRecorderMeterBlock = 800;
// Where the audio data of the recorder's file starts.
constexpr size_t kHostRecorderAudioOffset = 4096;

// Appends the low `bytes` bytes of v, highest first: 0x1234 with bytes = 2 gives 0x12, 0x34.
// `bytes` may be at most 8, or the shift would exceed the width of v.
void hostRecorderPutBE(std::vector<unsigned char>& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void hostRecorderChunk(std::vector<unsigned char>& out, const char* type, uint64_t size) {
    out.insert(out.end(), type, type + 4);
    hostRecorderPutBE(out, size, 8);
}

// Takes the highest byte first, so 0x6C70636D reads "lpcm" in the records.
std::string hostRecorderFourCC(uint32_t code) {
    std::string s;
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((code >> (8 * i)) & 0xFF));
    return s;
}

} // namespace

std::vector<std::string>& audioRecorderRecords() {
    static std::vector<std::string> records;
    return records;
}

int audioRecorderLiveCount() { return g_hostRecorderLive; }

bool writeRecorderCafFile(const std::string& path, const std::vector<int16_t>& samples) {
    std::vector<unsigned char> header;
    header.insert(header.end(), {'c', 'a', 'f', 'f', 0, 1, 0, 0});
    hostRecorderChunk(header, "desc", 32);
    uint64_t rateBits = 0;
    const double rate = 8000.0;
    // The bits of the double are copied into an integer so that the rate can go through the same
    // big-endian writer as the other fields.
    memcpy(&rateBits, &rate, sizeof rate);
    hostRecorderPutBE(header, rateBits, 8);
    hostRecorderPutBE(header, kAudioFormatLinearPCM, 4);
    hostRecorderPutBE(header, 2, 4);   // little-endian integer samples
    hostRecorderPutBE(header, 2, 4);   // bytes per packet
    hostRecorderPutBE(header, 1, 4);   // frames per packet
    hostRecorderPutBE(header, 1, 4);   // channels
    hostRecorderPutBE(header, 16, 4);  // bits per channel
    // The "free" chunk pads the header so that the audio starts at byte 4096, after the
    // data chunk's header and its edit count.
    const size_t freeSize = kHostRecorderAudioOffset - header.size() - 12 - 12 - 4;
    // The header is 52 bytes long at this point, so freeSize is 4096 - 52 - 28 = 4016. The free
    // chunk then ends at 4080, the data chunk's header at 4092 and the edit count at 4096.
    hostRecorderChunk(header, "free", freeSize);
    header.resize(header.size() + freeSize, 0);
    // The chunk's size counts the 4-byte edit count as well as the samples: 800 samples give 1604.
    hostRecorderChunk(header, "data", 4 + samples.size() * 2);
    hostRecorderPutBE(header, 0, 4);  // edit count
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(header.data(), 1, header.size(), file) == header.size();
    for (int16_t s : samples) {
        const unsigned char le[2] = {static_cast<unsigned char>(s & 0xFF),
                                     static_cast<unsigned char>((static_cast<uint16_t>(s) >> 8) & 0xFF)};
        ok = ok && fwrite(le, 1, 2, file) == 2;
    }
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // errors in flushing buffered data.
    return fclose(file) == 0 && ok;
}

AudioRecorder::AudioRecorder(const std::string& path, const AudioRecorderSettings& settings)
    : _path(path), _settings(settings) {
    ++g_hostRecorderLive;
}

AudioRecorder::~AudioRecorder() { --g_hostRecorderLive; }

AudioRecorder* AudioRecorder::create(const std::string& path, const AudioRecorderSettings& settings,
                                     std::string* error) {
    // Recorded before the settings are checked, so refused requests show up too.
    audioRecorderRecords().push_back("create " + path + " " + hostRecorderFourCC(settings.formatId));
    if (settings.formatId != kAudioFormatLinearPCM || settings.bitDepth != 16 || settings.channels != 1 ||
        settings.isFloat || settings.sampleRate != 8000.0) {
        if (error != nullptr) {
            *error = "The operation couldn't be completed. (OSStatus error 1718449215.)";
        }
        return nullptr;
    }
    // The caller owns the recorder and deletes it.
    return new AudioRecorder(path, settings);
}

bool AudioRecorder::prepareToRecord() {
    audioRecorderRecords().push_back("prepare");
    return true;
}

bool AudioRecorder::record() {
    audioRecorderRecords().push_back("record");
    // The old samples and the meter are reset before the source is opened, so a failed start
    // leaves a current time of 0.
    _samples.clear();
    _meterBlock = 0;
    _power = -160.0f;
    AudioFile source;
    const std::string microphone = voiceMicrophonePath();
    if (microphone.empty() || !source.open(microphone)) return false;
    const AudioFile::DataFormat& format = source.dataFormat();
    if (format.channels != 1 || format.sampleRate != 8000.0) return false;
    int16_t buffer[4096];
    for (;;) {
        // A frame is a single sample only because the check above admits mono alone; that is why
        // 4096 frames fit the buffer.
        const int64_t got = source.readFrames16(buffer, 4096);
        if (got <= 0) break;
        _samples.insert(_samples.end(), buffer, buffer + got);
    }
    _recording = true;
    return true;
}

void AudioRecorder::stop() {
    audioRecorderRecords().push_back("stop");
    // A stop without a running recording is recorded but writes no file. The samples stay in
    // memory, so currentTime keeps its value after stopping.
    if (!_recording) return;
    _recording = false;
    writeRecorderCafFile(_path, _samples);
}

double AudioRecorder::currentTime() const { return static_cast<double>(_samples.size()) / 8000.0; }

void AudioRecorder::updateMeters() {
    // With metering off the block position does not advance either.
    if (!_metering) return;
    const size_t begin = _meterBlock * kHostRecorderMeterBlock;
    ++_meterBlock;
    if (begin >= _samples.size()) {
        _power = -160.0f;
        return;
    }
    // The last block may be short: 2000 samples give blocks of 800, 800 and 400, and a fourth call
    // reports -160.
    const size_t end = std::min(_samples.size(), begin + kHostRecorderMeterBlock);
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(_samples[i]) * _samples[i];
    // Scaled so that full scale is 1: samples all at 16384 give 0.25, about -6 dB. The divisor is
    // at least 1 because begin lies before the end of the samples.
    const double meanSquare = sum / static_cast<double>(end - begin) / (32768.0 * 32768.0);
    _power = meanSquare > 0.0 ? std::max(-160.0f, static_cast<float>(10.0 * std::log10(meanSquare))) : -160.0f;
}

float AudioRecorder::averagePowerForChannel(int channel) const { return channel == 0 ? _power : -160.0f; }

} // namespace host
} // namespace tessera
