#pragma once
// The voice library's one recorder and player. It records the microphone to an
// uncompressed file, meters its level every 0.1 s, converts the finished recording to
// AMR-NB on the background queue (the task pool's worker) and hands it to the library
// core; it plays messages from memory; and it keeps the cache that maps a message's URL
// to its decoded local file. Its files live in a directory of its own inside the host's
// private temporary directory; only that directory is ever cleared.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessera/platform/host/TSHostVoice.h"

namespace tessera {
namespace host {
class AudioRecorder;
}
namespace parlokit {

class SoundRecognize;

class SoundObject : public host::VoicePlayerDelegate {
public:
    static SoundObject* sharedInstance();
    ~SoundObject() override;

    // The library's directory, ending in a separator.
    static std::string voiceDirectory();

    // False when not idle or when no recorder could be made (then it stays idle).
    bool beginRecord(int64_t labelId);
    void stopRecord();
    // Stops the recorder and deletes the recording; nothing follows.
    void cancelRecord();
    bool beginPlay(const std::vector<char>* data);
    void beginPlayLocalFile(const std::string& path);
    void stopPlay();
    void playPause();

    // Empty when the cache has no entry for the URL.
    std::string haveDownloadedurl(const std::string& url);
    bool saveCacheToDiskFile(const std::string& url, const std::vector<char>& data, std::string* filename);
    // The WAV path entered under the URL, or empty.
    std::string transferAmrToPcmFile(const std::string& amrPath, const std::string& url);
    void clearAllCachedFile();
    bool transferPCMtoAMR();
    bool transferAMRtoPCM(const std::string& amrPath, const std::string& wavPath);
    bool transferPCMtoMP3() { return true; }
    // Whole seconds of the cached file under the number's key: the cache is keyed by URL
    // text, so a number names no entry and the answer is 0.
    int64_t getRecordDuration(int64_t number);
    void translateCurrentVoiceData();
    void beginSoundRecognize();
    void stopSoundRecognize();

    // The 0.1 s meter step: the reported power of an average power in dB.
    static float meterPower(float averagePowerDb);
    // Steps the meter timer by `dt` seconds (the scheduler does it every frame).
    void meterTick(float dt);

    void audioPlayerDidFinishPlaying(host::VoicePlayer* player, bool successfully) override;

    int opstate() const { return _opstate.load(); }
    std::string currentRecordedFileCaf() const;
    std::string currentRecordedFileMp3() const;
    int64_t voiceDuration() const { return _voiceDuration.load(); }
    int64_t uniquefileid() const;
    SoundRecognize* soundRecognize() const { return _soundRecognize.get(); }
    std::shared_ptr<host::VoicePlayer> player() const;

    // Tests: forget the cache and the state of a run, as a new start does.
    void resetForTesting();

private:
    SoundObject();
    void stopRecorder();
    void levelTimerCallback();

    mutable std::mutex _mutex;  // the cache, the paths and the player
    std::atomic<int> _opstate{0};
    std::shared_ptr<host::VoicePlayer> _player;
    host::AudioRecorder* _recorder = nullptr;  // main thread only
    std::string _recordedCaf;
    std::string _recordedAmr;
    std::map<std::string, std::string> _recordFileDic;
    int64_t _uniquefileid = 1;
    int64_t _currentlabelid = 0;
    std::atomic<int64_t> _voiceDuration{0};
    bool _timerRunning = false;
    float _timerElapsed = 0.0f;
    std::unique_ptr<SoundRecognize> _soundRecognize;
};

} // namespace parlokit
} // namespace tessera
