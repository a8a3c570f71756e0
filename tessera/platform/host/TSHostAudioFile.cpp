/*
 * Reads sound files through libsndfile behind an untyped handle. A successful open fills the
 * format from the file's header and leaves the handle set, which the read and seek calls need;
 * without it they return 0 or false. Format and status outlive close and last until the next open.
 */
#include "tessera/platform/host/TSHostAudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

namespace tessera {
namespace host {

namespace {

SNDFILE* hostAudioFileNative(void* file) { return static_cast<SNDFILE*>(file); }

// 0 stands for encodings without a listed sample width, such as Vorbis, and is what keeps
// linearPCM false for them.
int hostAudioFileBits(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 0;
    }
}

} // namespace

AudioFile::~AudioFile() { close(); }

bool AudioFile::open(const std::string& path) {
    close();
    _format = DataFormat();
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes, while a directory is
    // refused as NOT_FOUND before the decoder sees it.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        _status = NOT_FOUND;
        return false;
    }
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        _status = UNREADABLE;
        return false;
    }
    // This branch must close the local handle itself: _file is still null, so neither close() nor
    // the destructor would release it.
    if (info.samplerate <= 0 || info.samplerate > kMaxSampleRate || info.channels <= 0 || info.frames < 0) {
        sf_close(file);
        _status = UNREADABLE;
        return false;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    _format.sampleRate = info.samplerate;
    _format.channels = info.channels;
    _format.frames = info.frames;
    _format.bitsPerChannel = hostAudioFileBits(subtype);
    _format.isFloat = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    _format.linearPCM = _format.bitsPerChannel != 0 && !_format.isFloat;
    _format.isWave = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    const int endian = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) ? 1 : 0;
    // Raw data needs swapping on this little-endian host exactly when it is stored big-endian.
    _format.bigEndian = endian != 0;
    _file = file;
    _status = OK;
    return true;
}

void AudioFile::close() {
    if (_file != nullptr) {
        sf_close(hostAudioFileNative(_file));
        _file = nullptr;
    }
}

int64_t AudioFile::readFrames16(int16_t* out, int64_t frames) {
    if (_file == nullptr || out == nullptr || frames <= 0) return 0;
    sf_count_t got = sf_readf_short(hostAudioFileNative(_file), out, frames);
    return got > 0 ? got : 0;
}

int64_t AudioFile::readRaw(void* out, int64_t bytes) {
    if (_file == nullptr || out == nullptr || bytes <= 0) return 0;
    // libsndfile wants a byte count that is a multiple of one frame's size, for example 4 for
    // 16-bit stereo.
    sf_count_t got = sf_read_raw(hostAudioFileNative(_file), out, bytes);
    return got > 0 ? got : 0;
}

bool AudioFile::seek(int64_t frame) {
    if (_file == nullptr || frame < 0) return false;
    return sf_seek(hostAudioFileNative(_file), frame, SEEK_SET) >= 0;
}

} // namespace host
} // namespace tessera
