#pragma once
// The host's stand-in for the speech-recognition service client: a one-time set-up with a
// parameter text, a shared recogniser (audio written by the caller) and a shared
// understander (listens to the microphone itself), each with text parameters and a
// notification target. It records every request (set-up text, parameters, start, each
// write with its size and whether it was accepted, stop); results and errors are handed
// in by the test and reach the target on the thread that hands them in. Nothing ever
// reaches the network. Any thread.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tessera {
namespace host {
namespace speech {

// Parameter keys of the client.
extern const char* const kParamDomain;       // "domain"
extern const char* const kParamSampleRate;   // "sample_rate"
extern const char* const kParamAudioSource;  // "audio_source"
extern const char* const kParamAsrSch;       // "asr_sch": semantic search switch
extern const char* const kParamAsrAudioPath; // "asr_audio_path"

class SpeechDelegate {
public:
    virtual ~SpeechDelegate() = default;
    // `results`: an array of dictionaries, each given by its keys (JSON result texts).
    virtual void onResults(const std::vector<std::vector<std::string>>& results, bool isLast) = 0;
    virtual void onError(int code, const std::string& description) = 0;
};

// The one-time set-up; recorded as "setup <params>".
void createUtility(const std::string& params);

class SpeechListener {
public:
    static SpeechListener& sharedRecognizer();
    static SpeechListener& sharedUnderstander();

    void setParameter(const std::string& key, const std::string& value);
    std::string parameter(const std::string& key) const;
    void setDelegate(SpeechDelegate* delegate);
    bool startListening();
    // Accepted unless the test refuses this write.
    bool writeAudio(const void* bytes, size_t size);
    void stopListening();

    // ---- test side ----
    // The write with this zero-based number (counted since the last reset) is refused.
    void refuseWrite(int index);
    void deliverResults(const std::vector<std::vector<std::string>>& results, bool isLast);
    void deliverError(int code, const std::string& description);
    // "start", "write <size> <1|0>", "stop", "param <key>=<value>".
    std::vector<std::string> records() const;
    // Waits until `count` stops have been recorded; false at the deadline.
    bool waitForStops(int count, double seconds);
    void reset();

private:
    SpeechListener() = default;
    void record(const std::string& line);

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::pair<std::string, std::string>> _params;
    std::vector<std::string> _records;
    SpeechDelegate* _delegate = nullptr;
    int _writes = 0;
    int _refuse = -1;
    int _stops = 0;
};

// "setup ..." lines of createUtility.
std::vector<std::string> setupRecords();
// Set-up records, both listeners' records and refusals cleared (parameters stay).
void resetSpeechHost();

} // namespace speech
} // namespace host
} // namespace tessera
