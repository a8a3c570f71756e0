#pragma once
// The one object behind AudioEngine: a context of its own on the shared output
// device, 24 sources made once, one decoded record per file and one player per live
// audio id. Players start when their sound is decoded; a sweep every 0.05 s, scheduled
// only while players exist, reports the ones that ended and deletes the removed ones.
//
// Every entry point binds this engine's context on its thread first, so the effects
// engine's context (the simple audio engine) never receives these calls. The session
// handler suspends the context around audio-session interruptions.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tessera/core/TSRef.h"
#include "tessera/platform/host/TSHostAL.h"

namespace tessera {
class Scheduler;
namespace experimental {

class AudioCache;
class AudioPlayer;

// Observes the audio session's interruptions and the application's return to the
// foreground, and makes the engine's context current again afterwards.
class AudioEngineSessionHandler {
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();

private:
    void handleInterruption(bool isInterruptionNotice, long type);
};

class AudioEngineImpl : public Ref {
public:
    static constexpr int MAX_AUDIOINSTANCES = 24;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& filePath, bool loop, float volume);
    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    void stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();
    std::shared_ptr<AudioCache> preload(const std::string& filePath, std::function<void(bool)> callback);
    // The periodic sweep (main thread).
    void update(float dt);

    // Binds this engine's context to the calling thread (none while suspended).
    void bindContext() const;
    host::al::Context* context() const { return _context; }

    // For tests and benchmarks.
    int playerCount();
    int sourcesInUse() const;
    // Sources of this engine that are playing now.
    int playingSources() const;
    bool isSweepScheduled() const { return !_lazyInitLoop; }

    // The context of the running engine, suspended (null) during an interruption.
    static host::al::Context* s_activeContext;

private:
    void _play2d(const std::shared_ptr<AudioCache>& cache, int audioID);
    // One call on the id's source; an error is logged under `function` and gives false.
    bool sourceCall(int audioID, void (*call)(unsigned), const char* function);

    unsigned _alSources[MAX_AUDIOINSTANCES] = {};
    std::unordered_map<unsigned, bool> _alSourceUsed;
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> _audioCaches;
    std::unordered_map<int, AudioPlayer*> _audioPlayers;
    std::mutex _threadMutex;
    bool _lazyInitLoop = true;  // the sweep is not scheduled
    int _currentAudioID = 0;
    Scheduler* _scheduler = nullptr;
    host::al::Context* _context = nullptr;
    bool _deviceOpen = false;
    unsigned _generation = 0;
    AudioEngineSessionHandler* _sessionHandler = nullptr;
};

} // namespace experimental
} // namespace tessera
