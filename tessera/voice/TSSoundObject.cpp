/*
 * Records, converts, caches and plays voice messages. beginRecord starts the recorder and a
 * per-frame meter; stopRecord queues the conversion to AMR and frees the recorder, and the result
 * goes to ParlokitMain::onRecordFinished. For playback, saveCacheToDiskFile and then
 * transferAmrToPcmFile turn downloaded bytes into a local file entered under its URL, and
 * beginPlay creates the player on the task pool. _opstate is 0 when idle and 1 while recording,
 * and both beginRecord and beginPlay refuse to start unless it is 0. The mutex guards what the
 * worker shares with the main thread: paths, cache and player.
 */
#include "tessera/voice/TSSoundObject.h"

#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostRecorder.h"
#include "tessera/voice/TSParlokitMain.h"
#include "tessera/voice/TSSoundRecognize.h"
#include "tessera/voice/TSVoiceConverter.h"

namespace tessera {
namespace parlokit {

namespace {

bool soundObjectReadFile(const std::string& path, std::vector<char>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool soundObjectWriteFile(const std::string& path, const std::vector<char>& data) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = data.empty() || fwrite(data.data(), 1, data.size(), file) == data.size();
    return fclose(file) == 0 && ok;
}

// The path with its extension (after the last dot of the file name) changed.
std::string soundObjectWithExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so "/a.b/file" becomes "/a.b/file.caf",
    // while "/voice/recordfile_1.amr" becomes "/voice/recordfile_1.caf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "." + extension;
    return path.substr(0, dot + 1) + extension;
}

} // namespace

std::string SoundObject::voiceDirectory() {
    const std::string dir = host::getTemporaryDirectory() + "/voice";
    // Runs on each call, so a missing directory is made again; when it already exists mkdir fails
    // without effect. Mode 0700 keeps other users out.
    mkdir(dir.c_str(), 0700);
    return dir + "/";
}

SoundObject* SoundObject::sharedInstance() {
    static SoundObject* instance = new SoundObject();
    return instance;
}

SoundObject::SoundObject() : _soundRecognize(new SoundRecognize()) {
    _recordedCaf = voiceDirectory() + "recordfile.caf";
    _recordedAmr = voiceDirectory() + "recordfile.amr";
    // The URL map starts empty and file numbers restart at 1, so files left by an earlier run
    // could not be found again and are deleted. Nothing called from this constructor may use
    // sharedInstance(), whose static is still being initialised.
    clearAllCachedFile();
}

SoundObject::~SoundObject() { delete _recorder; }

std::string SoundObject::currentRecordedFileCaf() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _recordedCaf;
}

// Despite the name this is the path of the AMR file.
std::string SoundObject::currentRecordedFileMp3() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _recordedAmr;
}

int64_t SoundObject::uniquefileid() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _uniquefileid;
}

std::shared_ptr<host::VoicePlayer> SoundObject::player() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _player;
}

bool SoundObject::beginRecord(int64_t labelId) {
    log("in beginRecord, labelid = %ld", static_cast<long>(labelId));
    if (_opstate.load() != 0) {
        log("状态不对，返回");
        return false;
    }
    host::AudioSession& session = host::AudioSession::sharedInstance();
    if (!session.setCategory(host::kAudioSessionCategoryPlayAndRecord) || !session.setActive(true)) {
        log("Error creating session: %s", "the audio session refused the category");
    }
    host::AudioRecorderSettings settings;
    settings.formatId = host::kAudioFormatLinearPCM;
    // 8000 Hz is the rate AMR-NB works at and the one SoundRecognize sets for its recogniser, so
    // change them together. Mono at 16 bits makes 16000 bytes a second.
    settings.sampleRate = 8000.0;
    settings.channels = 1;
    settings.bitDepth = 16;
    settings.quality = 0;
    std::string caf;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _recordedAmr = voiceDirectory() + "recordfile.amr";
        _recordedCaf = voiceDirectory() + "recordfile.caf";
        caf = _recordedCaf;
    }
    std::string error;
    host::AudioRecorder* recorder = host::AudioRecorder::create(caf, settings, &error);
    // Without a recorder there is nothing to record: stay idle and say so.
    if (recorder == nullptr) {
        log("voice: no recorder could be made: %s", error.c_str());
        return false;
    }
    recorder->setMeteringEnabled(true);
    recorder->prepareToRecord();
    if (!recorder->record()) {
        log("voice: the recorder could not start");
        delete recorder;
        return false;
    }
    log("启动录音");
    _recorder = recorder;
    _currentlabelid = labelId;
    // Set only now that the recorder runs, so the failure returns above leave the object idle.
    _opstate = 1;
    _timerRunning = true;
    _timerElapsed = 0.0f;
    // The second argument is the key that stopRecorder passes to unscheduleUpdate.
    EngineServices::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { meterTick(dt); }, this, 0, false);
    return true;
}

// Turns decibels into an amplitude, 10^(dB/20). Values up to 0.03, about -30.5 dB, count as
// silence and give 0; louder ones are raised by 0.2. So -20 dB gives 0.1 + 0.2 = 0.3, -40 dB gives
// 0, and 0 dB gives 1.2.
float SoundObject::meterPower(float averagePowerDb) {
    const float p = static_cast<float>(std::pow(10.0, static_cast<double>(averagePowerDb / 20.0f)));
    return p > 0.03f ? p + 0.2f : 0.0f;
}

void SoundObject::meterTick(float dt) {
    if (!_timerRunning) return;
    _timerElapsed += dt;
    // A long frame yields several reports: 0.25 s gives two and carries 0.05 s over. The small
    // tolerance accepts sums that rounding leaves just under 0.1. _timerRunning is tested each
    // round because the power report reaches the client, which may stop the recording from inside
    // it.
    while (_timerRunning && _timerElapsed >= 0.1f - 1e-6f) {
        _timerElapsed -= 0.1f;
        levelTimerCallback();
    }
}

void SoundObject::levelTimerCallback() {
    if (_recorder == nullptr) return;
    _recorder->updateMeters();
    // The power is read before the call is made, and _recorder is not touched afterwards, since
    // the client may have had it deleted by then.
    ParlokitMain::getInstance()->onRecordPower(meterPower(_recorder->averagePowerForChannel(0)));
}

void SoundObject::stopRecorder() {
    if (_recorder != nullptr) _recorder->stop();
    delete _recorder;
    _recorder = nullptr;
    host::AudioSession::sharedInstance().setCategory(host::kAudioSessionCategoryPlayback);
    if (_timerRunning) EngineServices::getInstance()->getScheduler()->unscheduleUpdate(this);
    _timerRunning = false;
    _opstate = 0;
}

void SoundObject::stopRecord() {
    log("in stopRecord");
    if (_opstate.load() != 1) {
        log("不在录音状态，stopRecord直接返回");
        return;
    }
    // Taken before stopRecorder deletes the recorder. The cast drops the fraction, so 3.9 s is
    // kept as 3.
    _voiceDuration = _recorder != nullptr ? static_cast<int64_t>(_recorder->currentTime()) : 0;
    // The recorder has to stop before the task is queued, because the worker may begin reading the
    // recorded file at once.
    if (_recorder != nullptr) _recorder->stop();
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_OTHER, nullptr, nullptr, [this]() {
        if (transferPCMtoAMR()) {
            log("amr文件压缩成功");
            // Called on the worker, so reading the AMR file and starting the upload happen there.
            // The path text is a temporary that lives only until the call returns.
            ParlokitMain::getInstance()->onRecordFinished(true, currentRecordedFileMp3().c_str());
        } else {
            log("amr文件压缩失败");
            EngineServices::getInstance()->getScheduler()->performFunctionInMainThread(
                [] { ParlokitMain::getInstance()->onRecordFinished(false, nullptr); });
        }
    });
    stopRecorder();
    log("out stopRecord");
}

void SoundObject::cancelRecord() {
    log("in cancelRecord");
    if (_opstate.load() != 1) return;
    // The recorder is stopped before its file is removed. No conversion is queued, so no
    // onRecordFinished follows.
    stopRecorder();
    unlink(currentRecordedFileCaf().c_str());
}

bool SoundObject::beginPlay(const std::vector<char>* data) {
    log("in beginPlay");
    if (_opstate.load() != 0) {
        log("当前操作状态错误%d", _opstate.load());
        return false;
    }
    if (data == nullptr) {
        log("传入的数据指针为空");
        return false;
    }
    // The task runs after this method may have returned, and beginPlayLocalFile passes a local
    // vector, so the task needs its own copy. True therefore means queued, not playing.
    auto bytes = std::make_shared<std::vector<char>>(*data);
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_OTHER, nullptr, nullptr, [this, bytes]() {
        std::string error;
        std::shared_ptr<host::VoicePlayer> player = host::VoicePlayer::createWithData(*bytes, &error);
        std::shared_ptr<host::VoicePlayer> previous;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            previous = _player;
            _player = player;
        }
        // The replaced player loses its delegate so that its end is no longer reported here. This
        // happens outside the lock, which covers only the swap. If creation failed, _player is now
        // null and playPause does nothing.
        if (previous) previous->setDelegate(nullptr);
        previous.reset();
        if (!player) {
            log("ERror creating player: %s", error.c_str());
            return;
        }
        // The delegate is set before play so that the end of even a very short message is
        // reported.
        player->setDelegate(this);
        player->play();
        log("播放开始");
    });
    return true;
}

void SoundObject::beginPlayLocalFile(const std::string& path) {
    log("in beginPlayLocalFile:%s", path.c_str());
    if (path.empty()) return;
    std::vector<char> data;
    beginPlay(soundObjectReadFile(path, &data) ? &data : nullptr);
}

void SoundObject::stopPlay() {
    std::shared_ptr<host::VoicePlayer> player = this->player();
    if (player) player->stop();
    _opstate = 0;
}

void SoundObject::playPause() {
    // This shared pointer keeps the player alive even if the worker replaces _player meanwhile.
    std::shared_ptr<host::VoicePlayer> player = this->player();
    if (!player) return;
    if (player->isPlaying()) {
        player->pause();
    } else {
        player->play();
    }
}

void SoundObject::audioPlayerDidFinishPlaying(host::VoicePlayer*, bool) {
    log("播放完成");
    _opstate = 0;
    // The end reaches the library core on the main thread, like every other result.
    EngineServices::getInstance()->getScheduler()->performFunctionInMainThread(
        [] { ParlokitMain::getInstance()->onPlayFinished(); });
}

std::string SoundObject::haveDownloadedurl(const std::string& url) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _recordFileDic.find(url);
    return found != _recordFileDic.end() ? found->second : std::string();
}

bool SoundObject::saveCacheToDiskFile(const std::string& url, const std::vector<char>& data, std::string* filename) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_recordFileDic.count(url) != 0) return true;
        char name[64];
        // The number is taken and raised under the lock, so two downloads cannot share a name:
        // recordfile_1.amr, then recordfile_2.amr. The file itself is written after the lock is
        // released.
        snprintf(name, sizeof name, "recordfile_%ld.amr", static_cast<long>(_uniquefileid));
        ++_uniquefileid;
        path = voiceDirectory() + name;
    }
    log("内存写入磁盘文件%s", path.c_str());
    if (filename != nullptr) *filename = path;
    return soundObjectWriteFile(path, data);
}

std::string SoundObject::transferAmrToPcmFile(const std::string& amrPath, const std::string& url) {
    if (amrPath.empty()) return std::string();
    const std::string wavPath = soundObjectWithExtension(amrPath, "caf");
    if (!transferAMRtoPCM(amrPath, wavPath)) return std::string();
    std::lock_guard<std::mutex> lock(_mutex);
    // Entered only after the decoding succeeded, so haveDownloadedurl does not return a path whose
    // conversion failed.
    _recordFileDic[url] = wavPath;
    return wavPath;
}

void SoundObject::clearAllCachedFile() {
    std::map<std::string, std::string> cache;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Emptying the map by a swap keeps the lock short, and the files are then deleted without
        // it.
        cache.swap(_recordFileDic);
    }
    for (const auto& entry : cache) {
        if (unlink(entry.second.c_str()) == 0) log("删除老的录制文件: %s", entry.first.c_str());
    }
    // Only the library's own directory: nothing else of the temporary directory is touched.
    const std::string dir = voiceDirectory();
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string extension = name.substr(dot + 1);
        // This sweep also removes files the map does not name, such as the recording and the
        // downloaded .amr files. Other extensions stay, for example recordfile.mp4.
        if (extension == "amr" || extension == "caf") unlink((dir + name).c_str());
    }
    closedir(listing);
}

// The two converter calls signal success differently: wavToAmr with 0, amrToWav with 1.
bool SoundObject::transferPCMtoAMR() {
    return VoiceConverter::wavToAmr(currentRecordedFileCaf(), currentRecordedFileMp3()) == 0;
}

bool SoundObject::transferAMRtoPCM(const std::string& amrPath, const std::string& wavPath) {
    return VoiceConverter::amrToWav(amrPath, wavPath) == 1;
}

int64_t SoundObject::getRecordDuration(int64_t) { return 0; }

// parseSoundPcmFile reads the whole file before it returns, so a later recording under the same
// name does not disturb this recognition.
void SoundObject::translateCurrentVoiceData() { _soundRecognize->parseSoundPcmFile(currentRecordedFileCaf()); }

void SoundObject::beginSoundRecognize() { _soundRecognize->startListenMic(); }

void SoundObject::stopSoundRecognize() { _soundRecognize->stopListenMic(); }

void SoundObject::resetForTesting() {
    if (_opstate.load() == 1) stopRecorder();
    std::shared_ptr<host::VoicePlayer> player;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        player.swap(_player);
    }
    if (player) {
        // Cleared before stop() so that stopping cannot report a finished playback.
        player->setDelegate(nullptr);
        player->stop();
    }
    player.reset();
    // Has to come before the lock below, because it takes the same non-recursive mutex.
    clearAllCachedFile();
    std::lock_guard<std::mutex> lock(_mutex);
    _uniquefileid = 1;
    _opstate = 0;
}

} // namespace parlokit
} // namespace tessera
