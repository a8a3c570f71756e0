/*
 * Keeps a simulated audio session in one shared object whose answers come from its settings.
 * Category and activation requests are logged first and then granted or refused. An interruption
 * is passed in turn to the targets, the delegate, the listener and finally the notification
 * centre, and callbacks may call back into the session meanwhile.
 */
#include "tessera/platform/host/TSHostAudioSession.h"

#include <algorithm>

#include "tessera/platform/host/TSHostNotificationCenter.h"

namespace tessera {
namespace host {

const char* const kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
const char* const kAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
const char* const kAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category) {
    // Logged before the refusal, so the records also hold categories that never took effect.
    _records.categories.push_back(category);
    if (_settings.failCategory) return false;
    _category = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    _records.activations.push_back(active);
    // Only activations use up the count. With failActivations at 2, two setActive(true) calls
    // return false and the third succeeds; a refused call leaves _active as it was.
    if (active && _settings.failActivations > 0) {
        --_settings.failActivations;
        ++_records.failedActivations;
        return false;
    }
    _active = active;
    return true;
}

void AudioSession::addInterruptionTarget(const void* key, std::function<void(bool)> target) {
    _targets.emplace_back(key, std::move(target));
}

void AudioSession::removeInterruptionTarget(const void* key) {
    // Removes every entry with this key, since adding does not check for duplicates.
    _targets.erase(std::remove_if(_targets.begin(), _targets.end(), [&](const auto& t) { return t.first == key; }),
                   _targets.end());
}

void AudioSession::postInterruption(bool began) {
    // The end of an interruption does not restore _active; that takes a new setActive(true).
    if (began) _active = false;
    // Loops over a copy, because a target may add or remove targets while it runs and so
    // invalidate iterators into _targets. One removed during the loop is still called this time.
    auto targets = _targets;
    for (auto& target : targets) target.second(began);
    if (_delegate != nullptr) {
        if (began) {
            _delegate->beginInterruption();
        } else {
            _delegate->endInterruption();
        }
    }
    if (_listener) _listener(began ? 1 : 0);
    Notification notification;
    notification.name = kAudioSessionInterruptionNotification;
    notification.object = this;
    notification.userInfo[kAudioSessionInterruptionTypeKey] = began ? 1 : 0;
    NotificationCenter::defaultCenter().post(notification);
}

void AudioSession::postInterruptionBegan() { postInterruption(true); }
void AudioSession::postInterruptionEnded() { postInterruption(false); }

void AudioSession::postApplicationWillResignActive() {
    // Set before posting, so observers that ask for applicationState already see the new value.
    _appState = ApplicationState::INACTIVE;
    NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
}

void AudioSession::postApplicationDidBecomeActive() {
    _appState = ApplicationState::ACTIVE;
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
}

void AudioSession::reset() {
    _settings = Settings();
    _records = Records();
    _category.clear();
    _active = false;
    _delegate = nullptr;
    _listener = nullptr;
    _targets.clear();
    _appState = ApplicationState::ACTIVE;
}

} // namespace host
} // namespace tessera
