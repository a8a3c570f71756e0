/*
 * Two layers share the work: a channel wraps one platform player and reports back through a raw
 * delegate pointer, and the manager implements that delegate as well as the audio session's.
 * Session interruptions enter through the delegate pair and are passed straight to
 * audioSessionInterrupted and audioSessionResumed. Channels and the manager each hold their own
 * mute and enabled flags, while mode, session, resign and reactivation state belongs to the
 * manager. The manager's constructor and init are private, so its static functions are the way to
 * get one.
 */
#pragma once
// The audio manager under the simple audio engine: owns the effects engine
// (SASoundEngine), the two long-sound channels (channel 0 is the background music)
// played by the platform's audio player, the audio-session category that follows from
// its mode, global mute and enable, and the recovery of sound after an interruption.
// Main thread, except initAsynchronously, which builds the manager on an operation queue.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessera/audio/ios/TSSoundEngine-ios.h"
#include "tessera/core/TSRef.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostMusicPlayer.h"

namespace simpleaudio {

extern const char* const kSAN_AudioManagerInitialised;

class SALongAudioSource;

// The finish callback must be implemented, while the file-change one may be left out because it
// has an empty body. The source is passed so that one delegate can serve several channels and tell
// them apart.
class SALongAudioSourceDelegate {
public:
    virtual ~SALongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(SALongAudioSource* source) = 0;
    virtual void cdAudioSourceFileDidChange(SALongAudioSource*) {}
};

// One long-sound channel: a file played by the platform's audio player.
class SALongAudioSource : public tessera::Ref,
                          public SAAudioInterruptProtocol,
                          public tessera::host::MusicPlayerDelegate {
public:
    SALongAudioSource();
    ~SALongAudioSource() override;

    // Loads the file; the file loaded already is restarted from the start instead.
    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    // Back to the start, playing.
    void rewind();
    // Plays on after pause; nothing after stop.
    void resume();
    bool isPlaying() const;
    void setVolume(float volume);
    float volume() const { return _volume; }
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    // -1 loops for ever, 0 plays once.
    void setNumberOfLoops(long long loops);
    long long numberOfLoops() const { return _numberOfLoops; }

    // Ownership stays with _player: the result is null while that is empty and dangles once it is
    // reset or replaced, so fetch it again rather than keeping it.
    tessera::host::MusicPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    SALongAudioSourceDelegate* delegate() const { return _delegate; }
    // Stored without a retain, so the delegate must outlive the source or be cleared here before
    // it dies.
    void setDelegate(SALongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }

    // Public, unlike the flags below, so code outside the class can set them directly. It is kept
    // apart from _paused, so a pause by the system need not be mistaken for one by the caller.
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;

    // MusicPlayerDelegate
    void musicPlayerDidFinishPlaying(tessera::host::MusicPlayer* player, bool successfully) override;
    // An interruption can arrive by two routes: here for a single player, and through the
    // manager's session delegate for the whole session.
    void musicPlayerBeginInterruption(tessera::host::MusicPlayer* player) override;
    void musicPlayerEndInterruption(tessera::host::MusicPlayer* player) override;

private:
    std::unique_ptr<tessera::host::MusicPlayer> _player;
    std::string _filePath;
    long long _numberOfLoops = 0;
    float _volume = 1.0f;
    SALongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    // Two flags are needed because a paused and a stopped player are both simply not playing, yet
    // resume must go on after the first and do nothing after the second.
    bool _paused = false;
    bool _stopped = false;
    int _state = 0;  // 0 until the first load
};

class SAAudioManager : public tessera::Ref,
                       public SALongAudioSourceDelegate,
                       public tessera::host::AudioSessionDelegate {
public:
    // Modes travel as plain int through configure, setMode and init, so the compiler does not
    // reject a number outside 0 to 4.
    enum Mode { kAMM_FxOnly = 0, kAMM_FxPlusMusic = 1, kAMM_FxPlusMusicIfNoOtherAudio = 2,
                kAMM_MediaPlayback = 3, kAMM_PlayAndRecord = 4 };
    enum State { kAMStateUninitialised = 0, kAMStateInitialising = 1, kAMStateInitialised = 2 };
    enum ResignBehavior { kAMRBDoNothing = 0, kAMRBStopPlay = 1, kAMRBStop = 2 };
    // With the interval below, 11 attempts spaced 0.5 seconds apart span 10 x 0.5 = 5 seconds from
    // first to last; changing either constant changes that span.
    static constexpr int kReactivationAttempts = 11;
    static constexpr float kReactivationInterval = 0.5f;  // seconds

    static SAAudioManager* sharedManager();
    static int sharedManagerState();
    static void configure(int mode);
    static void initAsynchronously(int mode);
    static void end();
    // The manager when it exists; never creates it.
    static SAAudioManager* current();

    ~SAAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    SALongAudioSource* audioSourceForChannel(int index) const;
    SALongAudioSource* audioSourceLoad(const std::string& path, int channel);

    bool isBackgroundMusicPlaying() const;
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();

    // The manager's own flag. A channel's mute is a separate field, so neither value can be read
    // as the other.
    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void badAlContextHandler();

    SASoundEngine* soundEngine() const { return _soundEngine; }
    SALongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    bool isInterrupted() const { return _interrupted; }
    bool audioSessionActive() const { return _audioSessionActive; }

    // SALongAudioSourceDelegate
    void cdAudioSourceDidFinishPlaying(SALongAudioSource* source) override;
    // AudioSessionDelegate
    void beginInterruption() override { audioSessionInterrupted(); }
    // Both session callbacks only forward, so other code can take the same path by calling the
    // public pair below.
    void endInterruption() override { audioSessionResumed(); }

    void audioSessionInterrupted();
    void audioSessionResumed();

private:
    SAAudioManager();
    // Separate from the constructor because a constructor has no return value to report failure
    // with.
    bool init(int mode);
    bool reactivate();
    void reactivationTick(float dt);
    void restoreContext();

    SASoundEngine* _soundEngine = nullptr;
    SALongAudioSource* _backgroundMusic = nullptr;
    // A vector of raw pointers does no reference counting: erasing or clearing entries releases
    // nothing, so each retain needs an explicit release.
    std::vector<SALongAudioSource*> _audioSourceChannels;
    std::string _audioSessionCategory;
    int _mode = kAMM_FxPlusMusicIfNoOtherAudio;
    // Empty until a listener is set, and calling an empty std::function throws, so test it first.
    // There is room for one listener only.
    std::function<void()> _completionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _isObservingAppEvents = false;
    bool _enabled = true;
    int _resignBehavior = kAMRBDoNothing;
    // Starts at zero with nothing scheduled, so a new manager has no retry pending.
    int _reactivationAttemptsLeft = 0;
    bool _reactivationScheduled = false;
};

} // namespace simpleaudio
