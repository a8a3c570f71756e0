/*
 * Joins the parts of the voice library: client calls come in here, and outcomes leave as a
 * command, an error code and a JSON text through notifyResponse. A recording goes from
 * startRecording to SoundObject, comes back in onRecordFinished, is uploaded through HttpProcess
 * and ends in onHttpResult. Playback asks SoundObject's cache first and downloads on a miss, which
 * ends in onHttpResult too. initialize has to run before either transfer can report, because it
 * connects HttpProcess to onHttpResult. One mutex guards the settings and the callback.
 */
#include "tessera/voice/TSParlokitMain.h"

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostCapture.h"
#include "tessera/platform/host/TSHostSpeech.h"
#include "tessera/voice/TSHttpProcess.h"
#include "tessera/voice/TSSoundObject.h"

namespace tessera {
namespace parlokit {

namespace {

// snprintf cuts the text at 63 characters. The widest float under "%f" needs 47: a sign, 39
// integer digits, the point and six decimals.
std::string parlokitFormat(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// The object is not deleted here, so no destructor runs at exit and callbacks that captured the
// pointer can still use it.
ParlokitMain* ParlokitMain::getInstance() {
    static ParlokitMain* instance = new ParlokitMain();
    return instance;
}

int ParlokitMain::initialize(const std::string& first, const std::string& second, const char* third) {
    {
        // The lock ends with this block, so the HTTP layer is not entered while it is held. A null
        // third text becomes an empty string.
        std::lock_guard<std::mutex> lock(_mutex);
        _identity[0] = first;
        _identity[1] = second;
        _identity[2] = third != nullptr ? third : "";
    }
    HttpProcess::getInstance()->setCallback(
        [this](HttpDirection direction, const StCallBackInfo& result) { onHttpResult(direction, result); });
    return 0;
}

void ParlokitMain::setUploadUrl(const std::string& url, const char* speechAppId) {
    if (speechAppId != nullptr) {
        host::speech::createUtility(std::string("appid=") + speechAppId + ",timeout=200000");
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _uploadUrl = url;
}

void ParlokitMain::setResponseCallback(const ResponseCallback& callback) {
    std::lock_guard<std::mutex> lock(_mutex);
    _responseCallback = callback;
}

// Returns a copy made under the lock. The mutex is not recursive, so code holding it must not call
// these getters.
std::string ParlokitMain::uploadUrl() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _uploadUrl;
}

uint32_t ParlokitMain::labelId() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _labelId;
}

bool ParlokitMain::translate() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _translate;
}

bool ParlokitMain::startRecording(uint32_t labelId, bool translate) {
    {
        // Both values are read again after the conversion: the label for the upload and the
        // recognition result, the flag in onRecordFinished.
        std::lock_guard<std::mutex> lock(_mutex);
        _labelId = labelId;
        _translate = translate;
    }
    return SoundObject::sharedInstance()->beginRecord(labelId);
}

bool ParlokitMain::stopRecording() {
    SoundObject::sharedInstance()->stopRecord();
    return true;
}

bool ParlokitMain::cancelRecording() {
    SoundObject::sharedInstance()->cancelRecord();
    return true;
}

bool ParlokitMain::startPlayLocalVoice(uint32_t labelId, const char* url) {
    const std::string urlText = url != nullptr ? url : "";
    log("in ParlokitMain::startPlayLocalVoice. labelid=%u, url = %s", labelId, urlText.c_str());
    SoundObject* sound = SoundObject::sharedInstance();
    const std::string local = sound->haveDownloadedurl(urlText);
    if (!local.empty()) {
        log("找到文件，直接播放");
        sound->beginPlayLocalFile(local);
        notifyResponse(SDK_RESPONSE_PLAY_STARTED, SDK_ERROR_SUCCESS, "");
        return true;
    }
    StDownloadInfo request;
    request.labelId = labelId;
    request.url = urlText;
    // Type 1 is the value that onHttpResult handles as a voice message; it handles type 2 as a
    // movie.
    request.type = 1;
    HttpProcess::getInstance()->getFile(request);
    return true;
}

void ParlokitMain::notifyResponse(SdkResponseCmd command, SdkErrorCode error, const std::string& text) {
    ResponseCallback callback;
    {
        // The callback is copied under the lock and called after its release, so the client may
        // call straight back in, for example to setResponseCallback, without a deadlock. With no
        // callback set the result is dropped.
        std::lock_guard<std::mutex> lock(_mutex);
        callback = _responseCallback;
    }
    if (callback) callback(command, error, text);
}

void ParlokitMain::onRecordPower(float power) {
    notifyResponse(SDK_RESPONSE_RECORD_POWER, SDK_ERROR_SUCCESS, makePowerJson(power));
}

// SoundObject::stopRecord calls this on the pool's worker after a success and on the main thread
// after a failure. The upload reads the AMR file and the recogniser the uncompressed one. The path
// argument is unused, because uploadRecordedVoice asks SoundObject for it.
void ParlokitMain::onRecordFinished(bool ok, const char*) {
    if (!ok) {
        notifyResponse(SDK_RESPONSE_UPLOAD_VOICE, SDK_ERROR_FAILURE, "");
        return;
    }
    uploadRecordedVoice();
    if (translate()) SoundObject::sharedInstance()->translateCurrentVoiceData();
}

void ParlokitMain::uploadRecordedVoice() {
    SoundObject* sound = SoundObject::sharedInstance();
    const std::string path = sound->currentRecordedFileMp3();
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uploadVoiceData(bytes.data(), bytes.size(), labelId(), static_cast<int32_t>(sound->voiceDuration()));
}

void ParlokitMain::uploadVoiceData(const char* bytes, uint64_t length, uint32_t labelId, int32_t duration) {
    StCallBackInfo request;
    request.data = bytes;
    request.dataLen = length;
    request.labelId = labelId;
    request.url = uploadUrl();
    request.duration = duration;
    request.type = 1;
    const std::map<std::string, std::string> params;
    HttpProcess::getInstance()->postFile(request.url.c_str(), request, params, true);
}

void ParlokitMain::onPlayFinished() { notifyResponse(SDK_RESPONSE_PLAY_FINISHED, SDK_ERROR_SUCCESS, ""); }

void ParlokitMain::onRecognizeResult(const std::string& text) {
    notifyResponse(SDK_RESPONSE_RECOGNIZED, SDK_ERROR_SUCCESS, makeRecognitionJson(text, labelId()));
}

// Null data means failure in both directions. An upload's data is the reply text, taken as the
// message's URL; a download's data is the file itself, and the type decides how it is used.
void ParlokitMain::onHttpResult(HttpDirection direction, const StCallBackInfo& result) {
    if (direction == HTTP_UPLOAD) {
        if (result.data == nullptr) {
            notifyResponse(SDK_RESPONSE_UPLOAD_VOICE, SDK_ERROR_FAILURE, "");
            return;
        }
        const std::string url(result.data, result.dataLen);
        notifyResponse(SDK_RESPONSE_UPLOAD_VOICE, SDK_ERROR_SUCCESS,
                       makeUploadResultJson(url, static_cast<uint32_t>(result.duration), result.labelId));
        return;
    }
    if (result.data == nullptr) {
        notifyResponse(SDK_RESPONSE_PLAY_STARTED, SDK_ERROR_FAILURE, "");
        return;
    }
    const std::vector<char> data(result.data, result.data + result.dataLen);
    SoundObject* sound = SoundObject::sharedInstance();
    if (result.type == 1) {
        std::string cacheFile;
        // Each step feeds the next: the bytes become a numbered .amr file, which is decoded to a
        // .caf file entered under the URL and then played. A later startPlayLocalVoice with this
        // URL finds that entry and skips the download.
        sound->saveCacheToDiskFile(result.url, data, &cacheFile);
        const std::string wav = sound->transferAmrToPcmFile(cacheFile, result.url);
        if (!wav.empty()) {
            sound->beginPlayLocalFile(wav);
            notifyResponse(SDK_RESPONSE_PLAY_STARTED, SDK_ERROR_SUCCESS, "");
        }
    } else if (result.type == 2) {
        const std::string path = SoundObject::voiceDirectory() + "recordfile.mp4";
        FILE* file = fopen(path.c_str(), "wb");
        bool written = file != nullptr && fwrite(data.data(), 1, data.size(), file) == data.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts as well, because buffered bytes may fail to be written only now.
        if (file != nullptr) written = fclose(file) == 0 && written;
        if (written) playDownloadedVideo(path);
    }
}

void ParlokitMain::playDownloadedVideo(const std::string& path) {
    host::capture::presentMoviePlayer(path, true);
}

void ParlokitMain::onImageUploadOver(bool ok, unsigned uid, int itype, const std::string& filePath,
                                     const std::string& url) {
    if (ok) {
        // The template takes the URL before the file path, the reverse of this method's
        // parameters. Both are strings, so a swap would still compile.
        notifyResponse(SDK_RESPONSE_UPLOAD_IMAGE, SDK_ERROR_SUCCESS, makeImageUploadJson(url, filePath, uid, itype));
    } else {
        notifyResponse(SDK_RESPONSE_UPLOAD_IMAGE, SDK_ERROR_FAILURE, "");
    }
}

void ParlokitMain::onImageDownloadOver(bool ok, unsigned uid, int itype, const std::string& filePath) {
    if (ok) {
        log("in onImageDownloadOver success");
        notifyResponse(SDK_RESPONSE_DOWNLOAD_IMAGE, SDK_ERROR_SUCCESS, makeImageDownloadJson(filePath, uid, itype));
    } else {
        log("in onImageDownloadOver failure");
        notifyResponse(SDK_RESPONSE_DOWNLOAD_IMAGE, SDK_ERROR_FAILURE, "");
    }
}

// The templates, with their texts escaped as JSON strings and never cut.
std::string ParlokitMain::makePowerJson(float power) {
    // A power of 0.3 gives "power":"0.300000"; the templates send numbers as JSON strings too.
    return "{\"isok\":\"true\", \"power\":\"" + parlokitFormat("%f", power) + "\"}";
}

std::string ParlokitMain::makeUploadResultJson(const std::string& url, uint32_t duration, uint32_t labelId) {
    return "{\"isok\":\"true\", \"url\":\"" + jsonEscape(url) + "\", \"duration\":\"" + std::to_string(duration) +
           "\", \"labelid\":\"" + std::to_string(labelId) + "\"}";
}

std::string ParlokitMain::makeImageUploadJson(const std::string& url, const std::string& filePath, unsigned uid,
                                              int itype) {
    return "{\"isok\":\"true\", \"url\":\"" + jsonEscape(url) + "\", \"filepath\":\"" + jsonEscape(filePath) +
           "\", \"uid\":\"" + std::to_string(uid) + "\", \"itype\":\"" + std::to_string(itype) + "\"}";
}

std::string ParlokitMain::makeImageDownloadJson(const std::string& filePath, unsigned uid, int itype) {
    return "{\"isok\":\"true\", \"filepath\":\"" + jsonEscape(filePath) + "\", \"uid\":\"" + std::to_string(uid) +
           "\", \"itype\":\"" + std::to_string(itype) + "\"}";
}

std::string ParlokitMain::makeRecognitionJson(const std::string& content, uint32_t labelId) {
    return "{\"isok\":\"true\", \"content\":\"" + jsonEscape(content) + "\", \"labelid\":\"" +
           std::to_string(labelId) + "\"}";
}

} // namespace parlokit
} // namespace tessera
