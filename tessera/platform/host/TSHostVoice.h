#pragma once
// The host's voice-message facilities: the "voice" host settings (the microphone's source
// file and the upload endpoints) and the audio player that plays a WAV file from memory
// over the shared output device (TSHostAL) with its end notification.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessera {
namespace host {

struct VoiceHostSettings {
    std::string microphone;      // WAV source of the recorder, relative to the bundle
    std::string uploadUrl;       // empty: the build's endpoint
    std::string imageUploadUrl;  // empty: the build's endpoint
};
VoiceHostSettings& voiceHostSettings();
// Reads the "voice" object of the host settings' JSON text; false when the text is not
// a JSON object. Members that are absent keep their values.
bool loadVoiceHostSettingsFromText(const std::string& json);
// The microphone's source as an absolute path (empty when unset).
std::string voiceMicrophonePath();

class VoicePlayer;

class VoicePlayerDelegate {
public:
    virtual ~VoicePlayerDelegate() = default;
    // From the player's own thread when the sound has been played (or stopped).
    virtual void audioPlayerDidFinishPlaying(VoicePlayer* player, bool successfully) = 0;
};

// Plays linear-PCM WAV bytes (8 or 16 bits, mono or stereo). Created from data: null with
// `error` set when the bytes are no WAV it can play.
class VoicePlayer {
public:
    static std::shared_ptr<VoicePlayer> createWithData(const std::vector<char>& wav, std::string* error);
    ~VoicePlayer();
    VoicePlayer(const VoicePlayer&) = delete;
    VoicePlayer& operator=(const VoicePlayer&) = delete;

    void setDelegate(VoicePlayerDelegate* delegate);
    // Starts a thread that plays the sound and then tells the delegate.
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return _playing.load(); }
    double duration() const;
    int sampleRate() const { return _sampleRate; }
    int channels() const { return _channels; }
    size_t pcmBytes() const { return _pcm.size(); }

    // Every player made and every play, for tests: "create <bytes>", "play <frames>".
    static std::vector<std::string> records();
    static void clearRecords();

private:
    VoicePlayer() = default;
    void run();

    std::vector<char> _pcm;
    int _sampleRate = 0;
    int _channels = 0;
    int _bits = 0;
    std::mutex _mutex;
    VoicePlayerDelegate* _delegate = nullptr;
    std::atomic<bool> _playing{false};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _paused{false};
    std::thread _thread;
};

} // namespace host
} // namespace tessera
