#pragma once
// The host's stand-in for the platform's audio session and for the application's
// activity notices. It records what it is asked (categories, activations) and answers
// from settings that a test can change: activation can be made to fail a number of
// times, "other audio playing" is false unless set. A test posts interruption begin
// and end and the application's resign and become-active notices; they reach, on the
// posting thread, the session's delegate, the old-style interruption listener, the
// registered interruption targets (music players) and the default notification centre
// ("AVAudioSessionInterruptionNotification" with "AVAudioSessionInterruptionTypeKey"
// 1 began / 0 ended; "UIApplicationWillResignActiveNotification",
// "UIApplicationDidBecomeActiveNotification"). Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace tessera {
namespace host {

extern const char* const kAudioSessionCategoryAmbient;
extern const char* const kAudioSessionCategorySoloAmbient;
extern const char* const kAudioSessionCategoryPlayback;
extern const char* const kAudioSessionCategoryPlayAndRecord;
extern const char* const kAudioSessionInterruptionNotification;
extern const char* const kAudioSessionInterruptionTypeKey;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationWillTerminateNotification;

class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

enum class ApplicationState { ACTIVE = 0, INACTIVE = 1, BACKGROUND = 2 };

class AudioSession {
public:
    struct Settings {
        bool otherAudioPlaying = false;
        std::string audioRoute = "Speaker";  // empty: no route (a muted device)
        int failActivations = 0;              // so many of the next activations (YES) fail
        bool failCategory = false;            // every category change fails
    };
    struct Records {
        std::vector<std::string> categories;  // every category asked for, in order
        std::vector<bool> activations;        // every setActive argument, in order
        int failedActivations = 0;
    };

    static AudioSession& sharedInstance();

    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    bool setActive(bool active);
    bool isActive() const { return _active; }
    bool isOtherAudioPlaying() const { return _settings.otherAudioPlaying; }
    const std::string& audioRoute() const { return _settings.audioRoute; }

    void setDelegate(AudioSessionDelegate* delegate) { _delegate = delegate; }
    AudioSessionDelegate* delegate() const { return _delegate; }
    // The old systems' interruption listener: called with 1 on begin, 0 on end.
    void setInterruptionListener(std::function<void(int)> listener) { _listener = std::move(listener); }

    // Interruption targets (music players), told before the delegate.
    void addInterruptionTarget(const void* key, std::function<void(bool began)> target);
    void removeInterruptionTarget(const void* key);

    // Test side: interruption notices and application activity.
    void postInterruptionBegan();
    void postInterruptionEnded();
    void postApplicationWillResignActive();
    void postApplicationDidBecomeActive();
    ApplicationState applicationState() const { return _appState; }
    void setApplicationState(ApplicationState state) { _appState = state; }

    Settings& settings() { return _settings; }
    const Records& records() const { return _records; }
    // Settings and records to their defaults, no delegate, listener or targets, active application.
    void reset();

private:
    void postInterruption(bool began);

    Settings _settings;
    Records _records;
    std::string _category;
    bool _active = false;
    AudioSessionDelegate* _delegate = nullptr;
    std::function<void(int)> _listener;
    std::vector<std::pair<const void*, std::function<void(bool)>>> _targets;
    ApplicationState _appState = ApplicationState::ACTIVE;
};

} // namespace host
} // namespace tessera
