/*
 * Offers two independent ways to record. VoiceManager forwards its calls to the ParlokitMain
 * library and learns the outcome through the callback its constructor registers, which stores the
 * upload text in _lastUploadResult. RecorderManager owns a host recorder instead: each
 * startRecording makes a new one, and a stopped one is kept until the next replaces it.
 */
#include "VoiceManager.h"

#include <cstdio>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostRecorder.h"
#include "tessera/voice/TSParlokitMain.h"

namespace tessera {

VoiceManager* VoiceManager::getInstance() {
    static VoiceManager* instance = new VoiceManager();
    return instance;
}

VoiceManager::VoiceManager() {
    parlokit::ParlokitMain* library = parlokit::ParlokitMain::getInstance();
    library->initialize("", "", nullptr);
    // The callback captures this, so the manager has to outlive the library's use of it;
    // getInstance fits that by never deleting its object.
    library->setResponseCallback([this](parlokit::SdkResponseCmd command, parlokit::SdkErrorCode error,
                                        const std::string& text) { onVoiceResponse(command, error, text); });
    library->setUploadUrl(parlokit::voiceUploadUrl(), "");
}

void VoiceManager::onVoiceResponse(int command, int errorCode, const std::string& text) {
    // Text from other commands or from a failed upload is dropped, so _lastUploadResult keeps what
    // it held before.
    if (command == parlokit::SDK_RESPONSE_UPLOAD_VOICE && errorCode != parlokit::SDK_ERROR_FAILURE) {
        _lastUploadResult = text;
    }
}

void VoiceManager::startVoice() {
    // Emptied before recording starts, so that a script polling getVoiceUrl cannot take the
    // previous message's result for this one's.
    _lastUploadResult.clear();
    parlokit::ParlokitMain::getInstance()->startRecording(kLabelId, false);
    printf("startRecord................++++++++\n");
    fflush(stdout);
}

void VoiceManager::stopVoice() { parlokit::ParlokitMain::getInstance()->stopRecording(); }

void VoiceManager::cancelVoice() {
    _lastUploadResult.clear();
    parlokit::ParlokitMain::getInstance()->cancelRecording();
}

void VoiceManager::playVoice(const std::string& url) {
    parlokit::ParlokitMain::getInstance()->startPlayLocalVoice(kLabelId, url.c_str());
}

// ---- RecorderManager ----

RecorderManager* RecorderManager::getInstance() {
    // The lambda runs once, on the first call, so the session is set to play and record before a
    // caller can reach the manager to start a recorder.
    static RecorderManager* instance = [] {
        auto* manager = new RecorderManager();
        manager->setAudioSession();
        return manager;
    }();
    return instance;
}

RecorderManager::~RecorderManager() { delete _audioRecorder; }

void RecorderManager::setAudioSession() {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    session.setCategory(host::kAudioSessionCategoryPlayAndRecord);
    session.setActive(true);
}

host::AudioRecorder* RecorderManager::createAudioRecorder(const std::string& path) {
    // At most one recorder is owned at a time. Pointers obtained earlier from audioRecorder() or
    // from this method become invalid here, even if the creation below fails.
    delete _audioRecorder;
    _audioRecorder = nullptr;
    log("file path:%s", path.c_str());
    // AMR wide-band at 8 kHz, one channel, 8-bit float linear-PCM fields.
    host::AudioRecorderSettings settings;
    settings.formatId = host::kAudioFormatAMRWB;
    settings.sampleRate = 8000.0;
    settings.channels = 1;
    settings.bitDepth = 8;
    settings.isFloat = true;
    std::string error;
    _audioRecorder = host::AudioRecorder::create(path, settings, &error);
    if (_audioRecorder == nullptr) {
        log("创建录音机对象时发生错误，错误信息：%s", error.c_str());
        return nullptr;
    }
    return _audioRecorder;
}

void RecorderManager::startRecording(const std::string& path) {
    host::AudioRecorder* recorder = createAudioRecorder(path);
    if (recorder != nullptr && !recorder->isRecording()) recorder->record();
}

void RecorderManager::stopRecording() { stopRecording(false); }

void RecorderManager::cancelRecording() { stopRecording(true); }

void RecorderManager::stopRecording(bool) {
    // Null before the first startRecording and after a failed creation; stopping is then a no-op.
    if (_audioRecorder == nullptr) return;
    // Read before stop(), because afterwards the recorder can't tell whether a recording was under
    // way. A second stop in a row thus does not report another finish.
    const bool wasRecording = _audioRecorder->isRecording();
    _audioRecorder->stop();
    if (wasRecording) audioRecorderDidFinishRecording(true);
}

void RecorderManager::audioRecorderDidFinishRecording(bool) { log("录音完成!"); }

} // namespace tessera
