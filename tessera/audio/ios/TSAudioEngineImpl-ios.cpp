/*
 * Plays sounds for the audio engine from a fixed set of sources on one context. play2d reserves a
 * source, enters a player in the table under a new id and hangs a play callback on the sound's
 * cached record; once the decode ends, _play2d starts the player on whichever thread the callback
 * runs. The periodic update takes out players that stopped or were marked for removal, deletes
 * them and then reports the finished ones. Insertion, that removal and the lookup in _play2d hold
 * _threadMutex, because _play2d may run on a decoding thread. An interruption sets s_activeContext
 * to null, and bindContext passes that on to later calls.
 */
#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"

#include <new>
#include <vector>

#include "tessera/audio/TSAudioEngine.h"
#include "tessera/audio/ios/TSAudioCache-ios.h"
#include "tessera/audio/ios/TSAudioPlayer-ios.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostNotificationCenter.h"

namespace tessera {
namespace experimental {

namespace {

// Also bounds how late a finish callback comes: a sound that ends just after one sweep is noticed
// by the next, about 0.05 s later.
constexpr float kAudioEngineSweepInterval = 0.05f;  // seconds

// The running engine's own context (null when none); s_activeContext is it, or null
// while an interruption holds it suspended.
host::al::Context* s_engineContext = nullptr;
// Set when an interruption ends while the application is not active; the next became-active
// notification uses it up and does the resuming then.
bool s_resumeOnBecomingActive = false;

// Binding reaches only the calling thread; other threads pick up the change from s_activeContext
// the next time they go through bindContext.
void audioEngineMakeCurrent(host::al::Context* context) {
    AudioEngineImpl::s_activeContext = context;
    host::al::bindContext(context);
}

} // namespace

host::al::Context* AudioEngineImpl::s_activeContext = nullptr;

// ---- session handler ----

AudioEngineSessionHandler::AudioEngineSessionHandler() {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    // The two ways exclude each other: with the listener installed the constructor returns before
    // adding observers, so one interruption is not handled twice. The listener captures nothing
    // and works on the statics alone, so it does not refer to this handler.
    if (host::compareVersions(host::deviceSettings().systemVersion, "6") < 0) {
        // Old systems: the session's interruption listener.
        session.setInterruptionListener([](int state) {
            if (state == 1) {
                audioEngineMakeCurrent(nullptr);
            } else if (state == 0) {
                if (!host::AudioSession::sharedInstance().setActive(true)) {
                    log("Error setting audio session active! %d\n", -1);
                }
                audioEngineMakeCurrent(s_engineContext);
            }
        });
        return;
    }
    host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
    center.addObserver(this, host::kAudioSessionInterruptionNotification, [this](const host::Notification& n) {
        // A notice without a type becomes -1, which matches neither the begin (1) nor the end (0)
        // case and so changes nothing.
        auto type = n.userInfo.find(host::kAudioSessionInterruptionTypeKey);
        handleInterruption(true, type != n.userInfo.end() ? type->second : -1);
    });
    center.addObserver(this, host::kApplicationDidBecomeActiveNotification,
                       [this](const host::Notification&) { handleInterruption(false, -1); });
}

AudioEngineSessionHandler::~AudioEngineSessionHandler() {
    // Both observers captured this handler, so they have to go before it does.
    host::NotificationCenter::defaultCenter().removeObserver(this);
    s_resumeOnBecomingActive = false;
}

// Takes two kinds of event. For an interruption that ends in the background the path is: type 1
// unbinds the context, type 0 only sets s_resumeOnBecomingActive, and the later became-active
// event sets the category, activates the session and binds the context again. If the application
// is active when type 0 arrives, the session and context come back at once.
void AudioEngineSessionHandler::handleInterruption(bool isInterruptionNotice, long type) {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    if (isInterruptionNotice) {
        if (type == 1) {
            audioEngineMakeCurrent(nullptr);
        } else if (type == 0) {
            if (session.applicationState() != host::ApplicationState::ACTIVE) {
                s_resumeOnBecomingActive = true;
            } else {
                session.setActive(true);
                audioEngineMakeCurrent(s_engineContext);
            }
        }
        return;
    }
    // Coming to the foreground is common without any interruption; only a pending resume may touch
    // the session here.
    if (!s_resumeOnBecomingActive) return;
    s_resumeOnBecomingActive = false;
    if (!session.setCategory(host::kAudioSessionCategoryAmbient)) {
        log("Fail to set audio session.\n");
        return;
    }
    session.setActive(true);
    audioEngineMakeCurrent(s_engineContext);
}

// ---- engine ----

AudioEngineImpl::AudioEngineImpl() = default;

// Tears down in dependency order: the sweep, the players, the records, the sources, the context,
// then the device. It also serves an engine whose init stopped halfway, which is why the
// scheduler, the context and the device are each tested on their own.
AudioEngineImpl::~AudioEngineImpl() {
    if (_scheduler != nullptr && !_lazyInitLoop) {
        _scheduler->unschedule(TS_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }
    if (_context != nullptr) {
        // Stopping players and deleting sources act on the bound context, so it is this engine's
        // own one even during an interruption, when the active context is null.
        host::al::bindContext(_context);
        // Every player stops and its streaming thread ends before the records and
        // the context they use go away.
        for (auto& entry : _audioPlayers) {
            entry.second->destroy();
            delete entry.second;
        }
        _audioPlayers.clear();
        for (auto& entry : _audioCaches) entry.second->cancel();
        _audioCaches.clear();
        host::al::deleteSources(MAX_AUDIOINSTANCES, _alSources);
        // The statics are cleared only if they still name this engine's context, so that an engine
        // started since keeps its own.
        if (s_engineContext == _context) {
            s_engineContext = nullptr;
            s_activeContext = nullptr;
        }
        host::al::destroyContext(_context);
        _context = nullptr;
    }
    if (_deviceOpen) host::al::closeDevice();
    delete _sessionHandler;
}

// Leaves whatever it had opened in place on failure; _deviceOpen and _context record how far it
// came, and the destructor releases accordingly.
bool AudioEngineImpl::init() {
    _sessionHandler = new AudioEngineSessionHandler();
    if (!host::al::openDevice()) return false;
    _deviceOpen = true;
    _context = host::al::createContext();
    if (_context == nullptr) return false;
    s_engineContext = _context;
    audioEngineMakeCurrent(_context);
    // Drops an error left by earlier calls, so the check after genSources reports on genSources
    // alone.
    host::al::getError();
    host::al::genSources(MAX_AUDIOINSTANCES, _alSources);
    int error = host::al::getError();
    if (error != host::al::NO_ERROR) {
        log("%s:generating sources fail! error = %x\n", "bool tessera::experimental::AudioEngineImpl::init()", error);
        return false;
    }
    for (unsigned source : _alSources) _alSourceUsed[source] = false;
    _scheduler = EngineServices::getInstance()->getScheduler();
    _generation = AudioEngine::generation();
    return true;
}

// For the running engine this is null during an interruption, so its calls do not reach the
// suspended context. An engine whose context is no longer the running one binds its own.
void AudioEngineImpl::bindContext() const {
    host::al::bindContext(s_engineContext == _context ? s_activeContext : _context);
}

// Records are keyed by the path as the caller wrote it, not by the resolved full path, so two
// spellings of one file give two records and two decodes.
std::shared_ptr<AudioCache> AudioEngineImpl::preload(const std::string& filePath,
                                                     std::function<void(bool)> callback) {
    std::shared_ptr<AudioCache> record;
    auto it = _audioCaches.find(filePath);
    if (it != _audioCaches.end()) {
        record = it->second;
    } else {
        record = AudioCache::create(_context);
        record->_fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
        _audioCaches.emplace(filePath, record);
        // Added before the task starts: a quick decode would otherwise call a new record's
        // callback inside this call or later, as the threads happened to run.
        if (callback) record->addLoadCallback(callback);
        std::weak_ptr<AudioCache> weak = record;
        AudioEngine::addLoadTask([weak] { AudioCache::readDataTask(weak); });
        return record;
    }
    // An existing record is reused whatever its decode came to; no second load task is started for
    // it until uncache removes it from the table.
    if (callback) record->addLoadCallback(callback);
    return record;
}

// Returns an id before the sound is necessarily decoded. Ids count up from 0 and one is used up
// only when a player was entered, so a failed call leaves no gap.
int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume) {
    if (!_deviceOpen || _context == nullptr) return AudioEngine::INVALID_AUDIO_ID;
    bindContext();
    unsigned source = 0;
    bool found = false;
    // The first free source is taken; with all 24 reserved the call fails and does not cut off a
    // playing sound. A source counts as used from here on, even while its sound is still decoding.
    for (unsigned candidate : _alSources) {
        if (!_alSourceUsed[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) return AudioEngine::INVALID_AUDIO_ID;

    auto* player = new (std::nothrow) AudioPlayer(_context);
    if (player == nullptr) return AudioEngine::INVALID_AUDIO_ID;
    player->_alSource = source;
    player->_loop = loop;
    player->_volume = volume;

    std::shared_ptr<AudioCache> record = preload(filePath, nullptr);
    if (!record) {
        delete player;
        return AudioEngine::INVALID_AUDIO_ID;
    }
    const int id = _currentAudioID;
    {
        // The player must be in the table before the callback is added, or _play2d would find no
        // player for the id. The lock must also end here: for a decoded sound the callback runs
        // inside addPlayCallback, and _play2d locks this same non-recursive mutex.
        std::lock_guard<std::mutex> lock(_threadMutex);
        _audioPlayers[id] = player;
    }
    // The record stores the callback, so a shared pointer in it would make the record own itself.
    std::weak_ptr<AudioCache> weak = record;
    record->addPlayCallback([this, weak, id] { _play2d(weak.lock(), id); });
    _alSourceUsed[source] = true;
    // The sweep runs only while there are players; the first sound after a quiet spell schedules
    // it again.
    if (_lazyInitLoop) {
        _lazyInitLoop = false;
        _scheduler->schedule(TS_SCHEDULE_SELECTOR(AudioEngineImpl::update), this, kAudioEngineSweepInterval, false);
    }
    return _currentAudioID++;
}

void AudioEngineImpl::_play2d(const std::shared_ptr<AudioCache>& cache, int audioID) {
    std::lock_guard<std::mutex> lock(_threadMutex);
    auto it = _audioPlayers.find(audioID);
    // The id may have been swept away while its sound was decoding.
    if (it == _audioPlayers.end()) return;
    AudioPlayer* player = it->second;
    if (!cache || !cache->isReady()) {
        // The sound will never play: the sweep removes the player and frees its source.
        player->_removeByEngine = true;
        return;
    }
    // The lock is held through the start, so the sweep cannot delete the player in the meantime.
    if (player->play2d(cache)) {
        // Copied out so that the posted function does not use this engine, which may be gone when
        // the main thread runs it.
        const unsigned generation = _generation;
        _scheduler->performFunctionInMainThread([audioID, generation] {
            AudioEngine::markPlaying(audioID, generation);
        });
    }
}

void AudioEngineImpl::setVolume(int audioID, float volume) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end()) return;
    AudioPlayer* player = it->second;
    // Before the player is ready the value is only stored; the source itself is touched once the
    // sound has started.
    player->_volume = volume;
    if (player->_ready) {
        bindContext();
        host::al::sourcef(player->_alSource, host::al::GAIN, volume);
        int error = host::al::getError();
        if (error != host::al::NO_ERROR) {
            log("%s: audio id = %d, error = %x\n", "void tessera::experimental::AudioEngineImpl::setVolume(int, float)",
                audioID, error);
        }
    }
}

// Chooses by how the sound is played: not started yet, only the wish is stored; streamed, the
// player does the looping; in one buffer, the source repeats it by itself.
void AudioEngineImpl::setLoop(int audioID, bool loop) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end()) return;
    AudioPlayer* player = it->second;
    if (!player->_ready) {
        player->_loop = loop;
        return;
    }
    // A streamed source holds just a few queued chunks, so the library's own looping would repeat
    // those and not the whole sound.
    if (player->_streaming) {
        player->setLoop(loop);
        return;
    }
    bindContext();
    host::al::sourcei(player->_alSource, host::al::LOOPING, loop ? 1 : 0);
    int error = host::al::getError();
    if (error != host::al::NO_ERROR) {
        log("%s: audio id = %d, error = %x\n", "void tessera::experimental::AudioEngineImpl::setLoop(int, bool)",
            audioID, error);
    }
}

bool AudioEngineImpl::pause(int audioID) {
    return sourceCall(audioID, host::al::sourcePause, "bool tessera::experimental::AudioEngineImpl::pause(int)");
}

bool AudioEngineImpl::resume(int audioID) {
    // Playing a paused source continues from the position where it was paused.
    return sourceCall(audioID, host::al::sourcePlay, "bool tessera::experimental::AudioEngineImpl::resume(int)");
}

bool AudioEngineImpl::sourceCall(int audioID, void (*call)(unsigned), const char* function) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end()) return false;
    bindContext();
    call(it->second->_alSource);
    int error = host::al::getError();
    if (error != host::al::NO_ERROR) {
        log("%s: audio id = %d, error = %x\n", function, audioID, error);
        return false;
    }
    return true;
}

// Silences the sound and frees its source at once, but leaves the player in the table; deleting it
// is left to the sweep.
void AudioEngineImpl::stop(int audioID) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end()) return;
    bindContext();
    AudioPlayer* player = it->second;
    player->destroy();
    // destroy stopped the source and joined any streaming thread: it is free now.
    _alSourceUsed[player->_alSource] = false;
    // Keeps the sweep from freeing the source a second time. Say id 3 is stopped and its source 7
    // goes to id 4 before the next sweep: deleting player 3 without this mark would show 7 as free
    // while id 4 is using it.
    player->_sourceReleased = true;
}

void AudioEngineImpl::stopAll() {
    bindContext();
    for (auto& entry : _audioPlayers) {
        entry.second->destroy();
        entry.second->_sourceReleased = true;
    }
    for (unsigned source : _alSources) _alSourceUsed[source] = false;
}

float AudioEngineImpl::getDuration(int audioID) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end() || !it->second->_ready) return AudioEngine::TIME_UNKNOWN;
    return it->second->_cache->_duration;
}

float AudioEngineImpl::getCurrentTime(int audioID) {
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end() || !it->second->_ready) return 0.0f;
    AudioPlayer* player = it->second;
    // The source's offset counts within the queued chunks only, so a streaming player keeps the
    // time itself.
    if (player->_streaming) return player->_currentTime;
    bindContext();
    float seconds = host::al::getSourcef(player->_alSource, host::al::SEC_OFFSET);
    int error = host::al::getError();
    if (error != host::al::NO_ERROR) {
        log("%s, audio id:%d,error code:%x", "float tessera::experimental::AudioEngineImpl::getCurrentTime(int)", audioID,
            error);
    }
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time) {
    static const char* const kSetCurrentTime = "bool tessera::experimental::AudioEngineImpl::setCurrentTime(int, float)";
    auto it = _audioPlayers.find(audioID);
    if (it == _audioPlayers.end() || !it->second->_ready) return false;
    AudioPlayer* player = it->second;
    if (player->_streaming) return player->setTime(time);
    const AudioCache& cache = *player->_cache;
    // A sound can be playing while the rest of its buffer is still being decoded, and a seek may
    // not pass the decoded part. At 44100 Hz and 4 bytes per frame, 2 s lies at byte 352800: with
    // 300000 bytes decoded the seek is refused, with 400000 it goes ahead.
    if (cache._bytesDecoded != cache._dataSize &&
        double(time) * cache._sampleRate * cache._bytesPerFrame > double(cache._bytesDecoded)) {
        log("%s: audio id = %d\n", kSetCurrentTime, audioID);
        return false;
    }
    bindContext();
    host::al::sourcef(player->_alSource, host::al::SEC_OFFSET, time);
    int error = host::al::getError();
    if (error != host::al::NO_ERROR) {
        log("%s: audio id = %d, error = %x\n", kSetCurrentTime, audioID, error);
        // The library refused the offset: the position did not change.
        return false;
    }
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    auto it = _audioPlayers.find(audioID);
    if (it != _audioPlayers.end()) it->second->_finishCallback = callback;
}

void AudioEngineImpl::uncache(const std::string& filePath) {
    auto it = _audioCaches.find(filePath);
    if (it == _audioCaches.end()) return;
    it->second->cancel();
    _audioCaches.erase(it);
}

void AudioEngineImpl::uncacheAll() {
    for (auto& entry : _audioCaches) entry.second->cancel();
    _audioCaches.clear();
}

// Works in three steps: collect the ended players under the lock, delete them and free their
// sources, then run the callbacks from local copies.
void AudioEngineImpl::update(float) {
    bindContext();
    struct Ended {
        int id;
        AudioPlayer* player;
        bool finished;  // ended by itself: its finish callback runs
    };
    std::vector<Ended> ended;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        for (auto it = _audioPlayers.begin(); it != _audioPlayers.end();) {
            AudioPlayer* player = it->second;
            const int state = host::al::getSourcei(player->_alSource, host::al::SOURCE_STATE);
            if (player->_removeByEngine) {
                ended.push_back(Ended{it->first, player, false});
                it = _audioPlayers.erase(it);
            } else if (player->_ready && state == host::al::STOPPED) {
                // The _ready test matters because a source keeps the stopped state from its
                // previous sound; without it a new player still waiting for its decode would be
                // taken for finished.
                ended.push_back(Ended{it->first, player, true});
                it = _audioPlayers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Out of the table, deleted and their sources freed before any callback runs: a
    // callback may play or stop sounds, or even end the engine.
    struct Finish {
        int id;
        std::string path;
        std::function<void(int, const std::string&)> callback;
    };
    std::vector<Finish> finishes;
    for (const Ended& end : ended) {
        const unsigned source = end.player->_alSource;
        const bool release = !end.player->_sourceReleased;
        // Path and callback are copied while the player and the id's entry still exist. A player
        // removed on request gets an empty callback.
        finishes.push_back(Finish{end.id, AudioEngine::filePathOf(end.id),
                                  end.finished ? end.player->_finishCallback : nullptr});
        delete end.player;
        if (release) _alSourceUsed[source] = false;
    }
    // Has to come before the callbacks: one that starts a sound then finds _lazyInitLoop true and
    // schedules the sweep anew.
    if (_audioPlayers.empty() && !_lazyInitLoop) {
        _lazyInitLoop = true;
        _scheduler->unschedule(TS_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }
    // From here on only locals and static calls are used, since a callback may have destroyed this
    // engine.
    for (Finish& finish : finishes) {
        if (finish.callback) finish.callback(finish.id, finish.path);
        AudioEngine::forgetInstance(finish.id);
    }
}

int AudioEngineImpl::playerCount() {
    std::lock_guard<std::mutex> lock(_threadMutex);
    return int(_audioPlayers.size());
}

// Counts reservations, so paused sounds and those still decoding are included; playingSources asks
// the library and leaves them out.
int AudioEngineImpl::sourcesInUse() const {
    int count = 0;
    for (const auto& entry : _alSourceUsed) count += entry.second ? 1 : 0;
    return count;
}

} // namespace experimental
} // namespace tessera

namespace tessera {
namespace experimental {

int AudioEngineImpl::playingSources() const {
    bindContext();
    int count = 0;
    for (unsigned source : _alSources) count += host::al::getSourcei(source, host::al::SOURCE_STATE) == host::al::PLAYING;
    return count;
}

} // namespace experimental
} // namespace tessera
