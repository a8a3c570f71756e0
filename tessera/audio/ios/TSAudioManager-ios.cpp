/*
 * Plays background music and other long sounds through music players, and looks after the audio
 * session and the effects engine beside them. One shared manager, built on demand or on a queue
 * under a recursive class lock, owns the effects engine and two channels, the first being the
 * background music. The mode decides the session category and whether music may play. An
 * interruption takes the effects context away, and reactivation attempts on a timer bring it back.
 * Application events can stop the channels and, with the matching resign behaviour, start them
 * again where they were.
 */
#include "tessera/audio/ios/TSAudioManager-ios.h"

#include <mutex>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostNotificationCenter.h"
#include "tessera/platform/host/TSHostOperationQueue.h"

namespace host = tessera::host;

namespace simpleaudio {

const char* const kSAN_AudioManagerInitialised = "kSAN_AudioManagerInitialised";

namespace {

// Recursive because holders of the lock call back into the class: initAsynchronously calls
// configure, and an observer of the initialised notification may ask for sharedManager on the
// posting thread.
std::recursive_mutex& audioManagerClassLock() {
    static std::recursive_mutex lock;
    return lock;
}

SAAudioManager* s_sharedManager = nullptr;
int s_sharedManagerState = SAAudioManager::kAMStateUninitialised;
// This and the mode outlive end, so a manager made afterwards takes the mode configured last.
bool s_configured = false;
int s_configuredMode = SAAudioManager::kAMM_FxPlusMusicIfNoOtherAudio;
std::unique_ptr<host::OperationQueue> s_initQueue;

} // namespace

// ---- SALongAudioSource ----

SALongAudioSource::SALongAudioSource() = default;

SALongAudioSource::~SALongAudioSource() = default;

void SALongAudioSource::load(const std::string& path) {
    // Loading the same path again reuses the open player; a different path, or the first load,
    // builds a new one.
    if (_state == 1 && path == _filePath) {
        // The file already loaded starts again from the beginning.
        pause();
        rewind();
    } else {
        _player.reset();
        _filePath = path;
        _player = std::make_unique<host::MusicPlayer>(SAUtilities::fullPathFromRelativePath(path));
        // A file that cannot be opened leaves an inert player in place, silently.
        if (_player->error() == 0) {
            _player->prepareToPlay();
            // Only a player that opened its file gets the delegate, so an inert one reports no
            // finish and no file change.
            _player->setDelegate(this);
            if (_delegate != nullptr) _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    _player->setVolume(_volume);
    // The loop count belongs to the channel and is handed to each new player, so a count set
    // before loading is not lost.
    _player->setNumberOfLoops(long(_numberOfLoops));
    _state = 1;
}

// Clears the system pause mark too, so a channel started by hand while the application is inactive
// is not moved back to the old position on return. A disabled channel returns first and keeps its
// marks.
void SALongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) _player->play();
}

// Marks the channel stopped, which makes resume do nothing until play or rewind clears the mark.
void SALongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_player) _player->stop();
}

void SALongAudioSource::pause() {
    _paused = true;
    if (_player) _player->pause();
}

// Starts playback as well as going back to 0, and so also ends a pause or a stop.
void SALongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void SALongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_player) _player->play();
}

bool SALongAudioSource::isPlaying() const { return _state != 0 && _player && _player->isPlaying(); }

void SALongAudioSource::setVolume(float volume) {
    _volume = volume;
    // While muted the value is only stored. Setting 0.8 on a muted channel leaves the player at 0,
    // and unmuting then applies 0.8.
    if (_state == 1 && !_mute && _player) _player->setVolume(volume);
}

void SALongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_player) _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

// Enabling only lets play through again; it starts nothing by itself.
void SALongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) {
        // A disabled channel keeps silent: paused and back at the start, not restarted.
        pause();
        if (_player) _player->setCurrentTime(0.0);
    }
}

void SALongAudioSource::setNumberOfLoops(long long loops) {
    if (_player) _player->setNumberOfLoops(long(loops));
    _numberOfLoops = loops;
}

void SALongAudioSource::musicPlayerDidFinishPlaying(host::MusicPlayer*, bool) {
    if (_delegate != nullptr) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void SALongAudioSource::musicPlayerBeginInterruption(host::MusicPlayer*) {}

void SALongAudioSource::musicPlayerEndInterruption(host::MusicPlayer* player) {
    // Asks for the existing manager and does not create one from a player's callback. The mode's
    // ban on music concerns the background channel alone; the other one plays on regardless.
    SAAudioManager* manager = SAAudioManager::current();
    if (_backgroundMusic && manager != nullptr && !manager->willPlayBackgroundMusic()) return;
    player->play();
}

// ---- SAAudioManager: class side ----

SAAudioManager* SAAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
    if (s_sharedManager == nullptr) {
        if (!s_configured) s_configuredMode = kAMM_FxPlusMusicIfNoOtherAudio;
        auto* manager = new SAAudioManager();
        // Published before init runs, so that a call to sharedManager from within init on this
        // thread gets this object and does not build a second one.
        s_sharedManager = manager;
        manager->init(s_configuredMode);
        // The state changes only after init has returned, and before the notification, so its
        // observers already read the initialised state.
        s_sharedManagerState = kAMStateInitialised;
        host::NotificationCenter::defaultCenter().post(kSAN_AudioManagerInitialised);
    }
    return s_sharedManager;
}

int SAAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
    return s_sharedManagerState;
}

void SAAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
    s_configuredMode = mode;
    s_configured = true;
}

// Builds the manager on a queue thread. The state moves to initialising under the lock, so a
// second call returns without queuing another start. A direct sharedManager call in the meantime
// is harmless: whichever takes the lock first builds the manager and the other finds it.
void SAAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
    if (s_sharedManagerState != kAMStateUninitialised) return;
    s_sharedManagerState = kAMStateInitialising;
    configure(mode);
    if (!s_initQueue) s_initQueue = std::make_unique<host::OperationQueue>();
    s_initQueue->addOperation([] {
        sharedManager();
        // The queue's thread leaves the engine's context to the main thread.
        host::al::bindContext(nullptr);
    });
}

void SAAudioManager::end() {
    std::unique_ptr<host::OperationQueue> queue;
    {
        std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
        // Taken out under the lock but destroyed outside it: the queued operation needs the same
        // lock on its own thread, and waiting for it while holding the lock would deadlock.
        queue = std::move(s_initQueue);
    }
    queue.reset();  // an asynchronous start finishes first
    std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
    if (s_sharedManager != nullptr) s_sharedManager->release();
    s_sharedManager = nullptr;
    s_sharedManagerState = kAMStateUninitialised;
}

// Returns null before a manager exists and after end, unlike sharedManager, which would make one.
SAAudioManager* SAAudioManager::current() {
    std::lock_guard<std::recursive_mutex> lock(audioManagerClassLock());
    return s_sharedManager;
}

// ---- SAAudioManager: instance side ----

SAAudioManager::SAAudioManager() = default;

bool SAAudioManager::init(int mode) {
    host::AudioSession::sharedInstance().setDelegate(this);
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    _enabled = true;
    _resignBehavior = kAMRBDoNothing;
    // Sets the session category before the effects engine is created, and settles whether music
    // may play.
    setMode(mode);
    _soundEngine = new SASoundEngine();
    _soundEngine->init();
    for (int i = 0; i < 2; ++i) {
        auto* channel = new SALongAudioSource();
        // Channel 0 is the background music; channel 1 is a free one for audioSourceLoad.
        channel->setBackgroundMusic(i == 0);
        _audioSourceChannels.push_back(channel);
    }
    _backgroundMusic = _audioSourceChannels[0];
    // Only the background channel reports to the manager, so the completion listener does not hear
    // of the other channel's sounds.
    _backgroundMusic->setDelegate(this);
    host::NotificationCenter::defaultCenter().addObserver(this, kSAN_BadAlContext,
                                                          [this](const host::Notification&) { badAlContextHandler(); });
    return true;
}

// The timer and the observers hold this object and are removed here. The music is stopped while
// its channel still exists, and the effects engine is released before the session is deactivated.
SAAudioManager::~SAAudioManager() {
    if (_reactivationScheduled) {
        tessera::EngineServices::getInstance()->getScheduler()->unschedule(
            TS_SCHEDULE_SELECTOR(SAAudioManager::reactivationTick), this);
    }
    stopBackgroundMusic();
    if (_soundEngine != nullptr) _soundEngine->release();
    _soundEngine = nullptr;
    host::NotificationCenter::defaultCenter().removeObserver(this);
    audioSessionSetActive(false);
    for (SALongAudioSource* channel : _audioSourceChannels) channel->release();
    _audioSourceChannels.clear();
    _backgroundMusic = nullptr;
    host::AudioSession& session = host::AudioSession::sharedInstance();
    // Another object may have become the session's delegate since; it is left in place.
    if (session.delegate() == this) session.setDelegate(nullptr);
}

// Maps the mode to a session category and to the permission for music. The default case depends on
// what other applications are doing at this moment, so the same mode can give a different answer
// each time it is applied; applicationDidBecomeActive relies on that by setting it again.
void SAAudioManager::setMode(int mode) {
    _mode = mode;
    std::string category;
    switch (mode) {
    case kAMM_FxOnly:
        category = host::kAudioSessionCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case kAMM_FxPlusMusic:
        category = host::kAudioSessionCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_MediaPlayback:
        category = host::kAudioSessionCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_PlayAndRecord:
        category = host::kAudioSessionCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:
        // Music only when no other application is playing.
        if (isOtherAudioPlaying()) {
            category = host::kAudioSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            category = host::kAudioSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    _audioSessionCategory = category;
    audioSessionSetCategory(category);
}

// The flag follows the session only on success; a refused change leaves it at the last state that
// took effect.
bool SAAudioManager::audioSessionSetActive(bool active) {
    if (!host::AudioSession::sharedInstance().setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool SAAudioManager::audioSessionSetCategory(const std::string& category) {
    return host::AudioSession::sharedInstance().setCategory(category);
}

bool SAAudioManager::isOtherAudioPlaying() const { return host::AudioSession::sharedInstance().isOtherAudioPlaying(); }

bool SAAudioManager::isDeviceMuted() const { return host::AudioSession::sharedInstance().audioRoute().empty(); }

// An index outside the list, such as -1 or 2, gives null, and audioSourceLoad then loads nothing
// and returns null as well.
SALongAudioSource* SAAudioManager::audioSourceForChannel(int index) const {
    if (index < 0 || index >= int(_audioSourceChannels.size())) return nullptr;
    return _audioSourceChannels[size_t(index)];
}

SALongAudioSource* SAAudioManager::audioSourceLoad(const std::string& path, int channel) {
    SALongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) source->load(path);
    return source;
}

bool SAAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void SAAudioManager::preloadBackgroundMusic(const std::string& path) { _backgroundMusic->load(path); }

void SAAudioManager::playBackgroundMusic(const std::string& path, bool loop) {
    _backgroundMusic->load(path);
    // Comes after the load, which gave the new player the channel's previous count; -1 repeats
    // without end and 0 plays once.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void SAAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }
void SAAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }
void SAAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

// Does nothing while muted or when the mode forbids music. Music that was stopped, not paused,
// stays silent too, because the channel's resume refuses it.
void SAAudioManager::resumeBackgroundMusic() {
    if (!_willPlayBackgroundMusic || _mute) return;
    if (_backgroundMusic->paused()) _backgroundMusic->resume();
}

// Silences through volume alone: the channels keep running and are heard further on when unmuted.
// setEnabled, in contrast, pauses them and puts them back at the start.
void SAAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (SALongAudioSource* channel : _audioSourceChannels) channel->setMute(mute);
}

void SAAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (SALongAudioSource* channel : _audioSourceChannels) channel->setEnabled(enabled);
}

void SAAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _completionListener = std::move(listener);
}

void SAAudioManager::cdAudioSourceDidFinishPlaying(SALongAudioSource*) {
    if (_completionListener) _completionListener();
}

// Observers are added at most once, at the first call with autoHandle, since a second set would
// handle each event twice. Later calls change only the behaviour; passing false then does not
// remove the observers.
void SAAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    if (!_isObservingAppEvents && autoHandle) {
        _isObservingAppEvents = true;
        host::NotificationCenter& center = host::NotificationCenter::defaultCenter();
        center.addObserver(this, host::kApplicationWillResignActiveNotification,
                           [this](const host::Notification&) { applicationWillResignActive(); });
        center.addObserver(this, host::kApplicationDidBecomeActiveNotification,
                           [this](const host::Notification&) { applicationDidBecomeActive(); });
        center.addObserver(this, host::kApplicationWillTerminateNotification,
                           [this](const host::Notification&) { applicationWillTerminate(); });
    }
    _resignBehavior = behavior;
}

// The ambient category holds while the application is inactive; setMode puts the mode's own one
// back on return.
void SAAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(host::kAudioSessionCategoryAmbient);
    if (_resignBehavior == kAMRBStop) {
        for (SALongAudioSource* channel : _audioSourceChannels) channel->stop();
    } else if (_resignBehavior == kAMRBStopPlay) {
        for (SALongAudioSource* channel : _audioSourceChannels) {
            // State and position are read before stop, after which the channel would no longer
            // count as playing.
            channel->_systemPaused = channel->isPlaying();
            channel->_systemPauseLocation =
                channel->audioSourcePlayer() != nullptr ? channel->audioSourcePlayer()->currentTime() : 0.0;
            channel->stop();
        }
    }
}

void SAAudioManager::applicationDidBecomeActive() {
    // Became-active can arrive without a resign before it, for example at launch; there is nothing
    // to restore then.
    if (!_resigned) return;
    _resigned = false;
    // Must precede the test below: it also decides afresh whether music is allowed, since another
    // application may have started or ended its own in the meantime.
    setMode(_mode);
    if (_resignBehavior != kAMRBStopPlay || !_willPlayBackgroundMusic) return;
    for (SALongAudioSource* channel : _audioSourceChannels) {
        if (!channel->_systemPaused) continue;
        channel->_systemPaused = false;
        // Plays on from where it was when the application resigned.
        if (channel->audioSourcePlayer() != nullptr) {
            channel->audioSourcePlayer()->setCurrentTime(channel->_systemPauseLocation);
        }
        // play and not resume, because the stop at resigning set the mark that makes resume return
        // early.
        channel->play();
    }
}

void SAAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

// Stands in for a missed end of interruption: if the effects context is found unusable while the
// interruption still counts as running, the manager resumes now. Outside an interruption the
// notice is ignored.
void SAAudioManager::badAlContextHandler() {
    if (_interrupted && !_soundEngine->isContextCurrent()) audioSessionResumed();
}

// Repeated notices are ignored until audioSessionResumed clears the flag, so the context is taken
// away once per interruption.
void SAAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    // A new interruption can arrive while attempts from the last one are still pending; left
    // running, they would activate the session in the middle of this one.
    if (_reactivationScheduled) {
        _reactivationScheduled = false;
        tessera::EngineServices::getInstance()->getScheduler()->unschedule(
            TS_SCHEDULE_SELECTOR(SAAudioManager::reactivationTick), this);
    }
    audioSessionSetActive(false);
    if (_soundEngine->isContextCurrent()) {
        _soundEngine->setContextCurrent(false);
        // Discards an error the context switch may have left, so that a later check does not blame
        // its own call.
        host::al::getError();
    }
}

void SAAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    // Refilled for each interruption, so attempts used up by an earlier one do not count.
    _reactivationAttemptsLeft = kReactivationAttempts;
    if (reactivate()) return;
    // Further attempts 0.5 s apart on a timer, so the main thread never waits for them.
    _reactivationScheduled = true;
    // The first attempt was made just above, which leaves kReactivationAttempts - 1 for the timer:
    // its first tick and kReactivationAttempts - 2 repeats.
    tessera::EngineServices::getInstance()->getScheduler()->schedule(TS_SCHEDULE_SELECTOR(SAAudioManager::reactivationTick),
                                                               this, kReactivationInterval,
                                                               unsigned(kReactivationAttempts - 2),
                                                               kReactivationInterval, false);
}

// Makes one attempt and returns true when no further one is due, which is not the same as success:
// the last attempt gives the context back even if the session refused. With 2 attempts left, a
// refusal returns false and leaves 1; the next refusal reaches 0, restores the context and returns
// true.
bool SAAudioManager::reactivate() {
    --_reactivationAttemptsLeft;
    if (audioSessionSetActive(true) || _reactivationAttemptsLeft <= 0) {
        restoreContext();
        return true;
    }
    return false;
}

void SAAudioManager::reactivationTick(float) {
    if (!reactivate()) return;
    // Cleared along with the timer, because the destructor and a new interruption use this flag to
    // decide whether there is something to unschedule.
    _reactivationScheduled = false;
    tessera::EngineServices::getInstance()->getScheduler()->unschedule(TS_SCHEDULE_SELECTOR(SAAudioManager::reactivationTick),
                                                                 this);
}

// Leaves a context that is already current alone, so it can be called whichever attempt got
// through.
void SAAudioManager::restoreContext() {
    if (!_soundEngine->isContextCurrent()) {
        _soundEngine->setContextCurrent(true);
        host::al::getError();
    }
}

} // namespace simpleaudio
