#pragma once
// The voice-message library's entry point: records a voice message, compresses it to
// AMR-NB and uploads it; plays a message given its URL, from the cache or after a
// download; turns a recording into text on request. Every outcome reaches the client
// through one response callback as (command, error code, JSON text).
//
// Threads: the client calls in on the main thread. The HTTP layer completes on the main
// thread and the player's end notification is handed there too, so uploads, downloads and
// playback report on the main thread; a failed compression is posted there. Recognition
// results come in the speech client's context. The fields are guarded by one lock.

#include <functional>
#include <mutex>
#include <string>

#include "tessera/voice/TSVoiceTypes.h"

namespace tessera {
namespace parlokit {

class ParlokitMain {
public:
    using ResponseCallback = std::function<void(SdkResponseCmd, SdkErrorCode, const std::string&)>;

    static ParlokitMain* getInstance();
    virtual ~ParlokitMain() = default;

    int initialize(const std::string& first, const std::string& second, const char* third);
    // A non-null speech id sets up the speech-recognition client.
    void setUploadUrl(const std::string& url, const char* speechAppId);
    void setResponseCallback(const ResponseCallback& callback);
    bool startRecording(uint32_t labelId, bool translate);
    bool stopRecording();
    // Stops the recorder and deletes the recording: nothing is converted, uploaded or
    // reported.
    bool cancelRecording();
    bool startPlayLocalVoice(uint32_t labelId, const char* url);

    // Notifications of the other parts of the library.
    void onRecordPower(float power);
    void onRecordFinished(bool ok, const char* amrPath);
    void onPlayFinished();
    void onRecognizeResult(const std::string& text);
    void onHttpResult(HttpDirection direction, const StCallBackInfo& result);
    void onImageUploadOver(bool ok, unsigned uid, int itype, const std::string& filePath, const std::string& url);
    void onImageDownloadOver(bool ok, unsigned uid, int itype, const std::string& filePath);

    // The JSON texts of the results.
    static std::string makePowerJson(float power);
    static std::string makeUploadResultJson(const std::string& url, uint32_t duration, uint32_t labelId);
    static std::string makeImageUploadJson(const std::string& url, const std::string& filePath, unsigned uid,
                                           int itype);
    static std::string makeImageDownloadJson(const std::string& filePath, unsigned uid, int itype);
    static std::string makeRecognitionJson(const std::string& content, uint32_t labelId);

    std::string uploadUrl() const;
    uint32_t labelId() const;
    bool translate() const;

private:
    ParlokitMain() = default;
    void notifyResponse(SdkResponseCmd command, SdkErrorCode error, const std::string& text);
    void uploadRecordedVoice();
    void uploadVoiceData(const char* bytes, uint64_t length, uint32_t labelId, int32_t duration);
    void playDownloadedVideo(const std::string& path);

    mutable std::mutex _mutex;
    std::string _identity[3];
    std::string _uploadUrl;
    ResponseCallback _responseCallback;
    bool _translate = false;
    uint32_t _labelId = 0;
};

} // namespace parlokit
} // namespace tessera
