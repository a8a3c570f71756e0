#pragma once
// The shell's adapters between the scripts' class methods and the audio machinery.
// VoiceManager drives the voice-message library: it records a message that the library
// compresses and uploads, plays a received message, and keeps the last upload result for
// the scripts to poll. RecorderManager is a plain recorder for the scripts' own files.
// Main thread only: the library hands every result to the main thread.

#include <string>

#include "tessera/voice/TSVoiceTypes.h"

namespace tessera {
namespace host {
class AudioRecorder;
}

class VoiceManager {
public:
    // Label id of every recording and playback the adapter starts.
    static constexpr uint32_t kLabelId = 1;

    static VoiceManager* getInstance();
    virtual ~VoiceManager() = default;

    void startVoice();
    void stopVoice();
    void cancelVoice();
    void playVoice(const std::string& url);
    std::string getVoiceUrl() const { return _lastUploadResult; }

    // The library's response callback: keeps successful upload results only.
    void onVoiceResponse(int command, int errorCode, const std::string& text);

private:
    VoiceManager();
    std::string _lastUploadResult;
};

class RecorderManager {
public:
    static RecorderManager* getInstance();
    ~RecorderManager();

    void startRecording(const std::string& path);
    void stopRecording();
    void cancelRecording();
    void stopRecording(bool cancel);
    void setAudioSession();
    // Null, with the error logged, when the platform's recorder refuses the settings.
    host::AudioRecorder* createAudioRecorder(const std::string& path);
    bool initxd() { return true; }
    void audioRecorderDidFinishRecording(bool successfully);

    host::AudioRecorder* audioRecorder() const { return _audioRecorder; }

private:
    RecorderManager() = default;
    host::AudioRecorder* _audioRecorder = nullptr;  // owned
};

} // namespace tessera
