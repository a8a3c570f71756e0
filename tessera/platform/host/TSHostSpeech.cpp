/*
 * Imitates a speech service by writing down each request as a line of text, while results and
 * errors are fed in by hand. Two shared listeners, one for recognition and one for understanding,
 * each keep their own parameters, delegate, records and counters under their own mutex. Setup
 * calls go to a separate global list with its own lock. Calls such as startListening and
 * writeAudio only leave records; the delegate hears something only through deliverResults or
 * deliverError.
 */
#include "tessera/platform/host/TSHostSpeech.h"

#include <chrono>

namespace tessera {
namespace host {
namespace speech {

const char* const kParamDomain = "domain";
const char* const kParamSampleRate = "sample_rate";
const char* const kParamAudioSource = "audio_source";
const char* const kParamAsrSch = "asr_sch";
const char* const kParamAsrAudioPath = "asr_audio_path";

namespace {
std::mutex g_speechSetupMutex;
std::vector<std::string> g_speechSetupRecords;
} // namespace

void createUtility(const std::string& params) {
    std::lock_guard<std::mutex> lock(g_speechSetupMutex);
    g_speechSetupRecords.push_back("setup " + params);
}

std::vector<std::string> setupRecords() {
    std::lock_guard<std::mutex> lock(g_speechSetupMutex);
    return g_speechSetupRecords;
}

// The inner block releases the setup lock before the listeners take theirs, so the two kinds of
// lock are not held together here.
void resetSpeechHost() {
    {
        std::lock_guard<std::mutex> lock(g_speechSetupMutex);
        g_speechSetupRecords.clear();
    }
    SpeechListener::sharedRecognizer().reset();
    SpeechListener::sharedUnderstander().reset();
}

SpeechListener& SpeechListener::sharedRecognizer() {
    static SpeechListener recognizer;
    return recognizer;
}

SpeechListener& SpeechListener::sharedUnderstander() {
    static SpeechListener understander;
    return understander;
}

// The caller must already hold _mutex; locking here would deadlock, as the mutex is not recursive.
// The notification makes waitForStops check its count again.
void SpeechListener::record(const std::string& line) {
    _records.push_back(line);
    _changed.notify_all();
}

// A known key is overwritten in place, so each key appears once, but every call adds a record,
// even when the value is unchanged.
void SpeechListener::setParameter(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto& param : _params) {
        if (param.first == key) {
            param.second = value;
            record("param " + key + "=" + value);
            return;
        }
    }
    _params.emplace_back(key, value);
    record("param " + key + "=" + value);
}

std::string SpeechListener::parameter(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& param : _params) {
        if (param.first == key) return param.second;
    }
    // An unset key therefore looks the same as one set to empty text.
    return std::string();
}

void SpeechListener::setDelegate(SpeechDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

bool SpeechListener::startListening() {
    std::lock_guard<std::mutex> lock(_mutex);
    record("start");
    return true;
}

bool SpeechListener::writeAudio(const void*, size_t size) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Compared before the increment, so the index counts from 0: after a reset, refuseWrite(2)
    // accepts two writes and refuses the third. The refused write is counted too, so the fourth is
    // accepted again.
    const bool accepted = _writes != _refuse;
    ++_writes;
    record("write " + std::to_string(size) + (accepted ? " 1" : " 0"));
    return accepted;
}

void SpeechListener::stopListening() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Raised before record() notifies, so a woken waiter finds the new count.
    ++_stops;
    record("stop");
}

void SpeechListener::refuseWrite(int index) {
    std::lock_guard<std::mutex> lock(_mutex);
    _refuse = index;
}

// The delegate is called after the lock is released, so it may call back into this listener, for
// example stopListening, without deadlock. It must stay alive until the call returns.
void SpeechListener::deliverResults(const std::vector<std::vector<std::string>>& results, bool isLast) {
    SpeechDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        delegate = _delegate;
    }
    if (delegate != nullptr) delegate->onResults(results, isLast);
}

void SpeechListener::deliverError(int code, const std::string& description) {
    SpeechDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        delegate = _delegate;
    }
    if (delegate != nullptr) delegate->onError(code, description);
}

std::vector<std::string> SpeechListener::records() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _records;
}

// Counts stops since the last reset, so it returns true at once if enough have already happened,
// and false when the time runs out. The lock is released during the wait, which lets stopListening
// get in.
bool SpeechListener::waitForStops(int count, double seconds) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return _stops >= count; });
}

void SpeechListener::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Parameters and the target stay: the client sets them once.
    _records.clear();
    _writes = 0;
    // No write has index -1, so every write is accepted until refuseWrite is called again.
    _refuse = -1;
    _stops = 0;
}

} // namespace speech
} // namespace host
} // namespace tessera
