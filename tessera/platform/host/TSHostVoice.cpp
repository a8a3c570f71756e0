/*
 * Keeps the voice settings read from JSON and plays WAV data held in memory. createWithData()
 * checks the header and copies the samples out, so later playback never parses again. play()
 * starts a thread in run(), which owns the audio device, context, source and buffer for one
 * playback and reports to the delegate. The controlling side and that thread talk through the
 * atomic flags _playing, _stop and _paused, while _mutex guards the delegate pointer. A separate
 * global list, under its own mutex, logs creations and plays.
 */
#include "tessera/platform/host/TSHostVoice.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostPaths.h"

namespace tessera {
namespace host {

namespace {

std::mutex g_voicePlayerRecordsMutex;
std::vector<std::string> g_voicePlayerRecords;

void voicePlayerRecord(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_voicePlayerRecordsMutex);
    g_voicePlayerRecords.push_back(line);
}

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters: 10 00
// 00 00 in hex gives 16. Each byte is widened to unsigned first, because shifting a high byte by
// 24 could overflow a signed int.
uint32_t voicePlayerLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t voicePlayerLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

} // namespace

VoiceHostSettings& voiceHostSettings() {
    static VoiceHostSettings settings;
    return settings;
}

// Text that fails to parse leaves the settings untouched. A missing "voice" object still counts as
// success, and a member of the wrong type is skipped without affecting the others.
bool loadVoiceHostSettingsFromText(const std::string& json) {
    rapidjson::Document document;
    // Iterative parsing: no nesting in the file can exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject()) return false;
    auto voice = document.FindMember("voice");
    if (voice == document.MemberEnd() || !voice->value.IsObject()) return true;
    const rapidjson::Value& v = voice->value;
    VoiceHostSettings& settings = voiceHostSettings();
    if (v.HasMember("microphone") && v["microphone"].IsString()) settings.microphone = v["microphone"].GetString();
    if (v.HasMember("uploadUrl") && v["uploadUrl"].IsString()) settings.uploadUrl = v["uploadUrl"].GetString();
    if (v.HasMember("imageUploadUrl") && v["imageUploadUrl"].IsString()) {
        settings.imageUploadUrl = v["imageUploadUrl"].GetString();
    }
    return true;
}

std::string voiceMicrophonePath() {
    const std::string& name = voiceHostSettings().microphone;
    // Empty and absolute names pass through unchanged; only a relative one is joined to the bundle
    // directory.
    if (name.empty() || name[0] == '/') return name;
    return getBundleDirectory() + "/" + name;
}

// ---- player ----

std::shared_ptr<VoicePlayer> VoicePlayer::createWithData(const std::vector<char>& wav, std::string* error) {
    // Logged before any check, so rejected data leaves a "create" line too.
    voicePlayerRecord("create " + std::to_string(wav.size()));
    auto fail = [error](const char* why) {
        if (error != nullptr) *error = why;
        return std::shared_ptr<VoicePlayer>();
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(wav.data());
    // The first chunk starts after these 12 bytes: "RIFF", a size that is not checked here, and
    // "WAVE".
    if (wav.size() < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
        return fail("The data is not a RIFF WAVE file");
    }
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<VoicePlayer> player(new VoicePlayer());
    bool haveFormat = false;
    bool haveData = false;
    size_t at = 12;
    // Each chunk is a 4-byte name, a 4-byte size and its body. A "fmt " chunk at 12 with size 16
    // has its body at 20, and the next chunk is looked for at 36. Unknown chunks are stepped over.
    while (at + 8 <= wav.size()) {
        const uint32_t size = voicePlayerLE32(bytes + at + 4);
        const size_t body = at + 8;
        const size_t available = wav.size() - body;
        if (memcmp(bytes + at, "fmt ", 4) == 0) {
            // Both the declared size and the bytes really present must cover the 16 bytes read
            // below.
            if (size < 16 || available < 16) return fail("The format block is short");
            if (voicePlayerLE16(bytes + body) != 1) return fail("Only linear PCM plays");
            player->_channels = voicePlayerLE16(bytes + body + 2);
            player->_sampleRate = static_cast<int>(voicePlayerLE32(bytes + body + 4));
            player->_bits = voicePlayerLE16(bytes + body + 14);
            haveFormat = true;
        } else if (memcmp(bytes + at, "data", 4) == 0) {
            // A size past the end (a file still being written) takes what is there.
            const size_t take = std::min<size_t>(size, available);
            player->_pcm.assign(wav.begin() + static_cast<std::ptrdiff_t>(body),
                                wav.begin() + static_cast<std::ptrdiff_t>(body + take));
            haveData = true;
        }
        // Stops before the offset would pass the end of the data; what was collected so far is
        // still judged below.
        if (size > available) break;
        // Chunk bodies are padded to an even length, and the size leaves the pad byte out: a body
        // of 5 bytes advances by 6.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) return fail("The WAVE file lacks its format or its data");
    if ((player->_channels != 1 && player->_channels != 2) || (player->_bits != 8 && player->_bits != 16) ||
        player->_sampleRate <= 0 || player->_sampleRate > 384000) {
        return fail("Unsupported WAVE format");
    }
    const size_t frame = static_cast<size_t>(player->_channels * player->_bits / 8);
    // Drops a trailing partial frame. Stereo at 16 bits has 4-byte frames, so 10 bytes become 8.
    // The check above guarantees that frame is at least 1.
    player->_pcm.resize(player->_pcm.size() / frame * frame);
    return player;
}

VoicePlayer::~VoicePlayer() {
    _stop = true;
    if (_thread.joinable()) {
        // The last reference may go in the end notification, on the player's own thread.
        if (_thread.get_id() == std::this_thread::get_id()) {
            // A thread joining itself would deadlock or throw, and destroying a joinable
            // std::thread terminates the process, so detaching is the way out here.
            _thread.detach();
        } else {
            _thread.join();
        }
    }
}

void VoicePlayer::setDelegate(VoicePlayerDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

double VoicePlayer::duration() const {
    const size_t frame = static_cast<size_t>(_channels * _bits / 8);
    // Frames over rate: 88200 bytes of mono 16-bit sound at 44100 Hz are 44100 frames, or 1
    // second.
    return frame == 0 ? 0.0 : static_cast<double>(_pcm.size() / frame) / _sampleRate;
}

bool VoicePlayer::play() {
    // While run() is looping, clearing the flag is enough: the loop sees the change and calls
    // sourcePlay again, with no second thread.
    if (_paused.exchange(false)) return true;
    if (_playing.load()) return true;
    // A thread that has ended stays joinable, and assigning over it would terminate the process.
    if (_thread.joinable()) _thread.join();
    const size_t frame = static_cast<size_t>(_channels * _bits / 8);
    voicePlayerRecord("play " + std::to_string(_pcm.size() / frame));
    _stop = false;
    // Set before the thread starts; set afterwards, it could overwrite the false that a very short
    // run() had already stored.
    _playing = true;
    _thread = std::thread(&VoicePlayer::run, this);
    return true;
}

void VoicePlayer::pause() { _paused = true; }

void VoicePlayer::stop() { _stop = true; }

void VoicePlayer::run() {
    bool finished = false;
    if (al::openDevice()) {
        al::Context* context = al::createContext();
        if (context != nullptr && al::bindContext(context)) {
            unsigned buffer = 0;
            unsigned source = 0;
            al::genBuffers(1, &buffer);
            al::genSources(1, &source);
            const int format = _channels == 1 ? (_bits == 8 ? al::FORMAT_MONO8 : al::FORMAT_MONO16)
                                              : (_bits == 8 ? al::FORMAT_STEREO8 : al::FORMAT_STEREO16);
            al::bufferData(buffer, format, _pcm.data(), static_cast<int>(_pcm.size()), _sampleRate);
            al::sourcei(source, al::BUFFER, static_cast<int>(buffer));
            al::sourcePlay(source);
            bool pausedNow = false;
            while (!_stop.load()) {
                // Acts only on a change of the flag, so the source is not paused or restarted on
                // every pass.
                if (_paused.load() != pausedNow) {
                    pausedNow = _paused.load();
                    if (pausedNow) {
                        al::sourcePause(source);
                    } else {
                        al::sourcePlay(source);
                    }
                }
                const int state = al::getSourcei(source, al::SOURCE_STATE);
                // INITIAL counts as an end too, so a source that never began cannot keep the loop
                // going. A paused source is in neither state and keeps it waiting.
                if (state == al::STOPPED || state == al::INITIAL) {
                    finished = true;
                    break;
                }
                // The audio library has no end callback: look again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            al::sourceStop(source);
            // The source goes before the buffer, since OpenAL refuses to delete a buffer still
            // attached to a source.
            al::deleteSources(1, &source);
            al::deleteBuffers(1, &buffer);
        }
        if (context != nullptr) al::destroyContext(context);
        al::closeDevice();
    }
    _playing = false;
    VoicePlayerDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        delegate = _delegate;
    }
    // Called with the mutex released, so the callback may use setDelegate(). It must stay the last
    // statement, because the callback may destroy the player. If the device or context could not
    // be had, finished is still false and the delegate hears of a failure.
    if (delegate != nullptr && !_stop.load()) delegate->audioPlayerDidFinishPlaying(this, finished);
}

std::vector<std::string> VoicePlayer::records() {
    std::lock_guard<std::mutex> lock(g_voicePlayerRecordsMutex);
    return g_voicePlayerRecords;
}

void VoicePlayer::clearRecords() {
    std::lock_guard<std::mutex> lock(g_voicePlayerRecordsMutex);
    g_voicePlayerRecords.clear();
}

} // namespace host
} // namespace tessera
