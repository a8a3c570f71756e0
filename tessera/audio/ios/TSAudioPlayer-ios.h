#pragma once
// One playing instance of the audio engine: a source of the sound library bound to
// the single buffer of a fully decoded sound, or to three rotating buffers that a
// thread of the player's own refills from the file, 0.1 s at a time, while a streamed
// sound plays.
//
// play2d may run on a loading thread while the main thread calls destroy: both decide
// under _sleepMutex, so a stop that comes first always wins (the source never starts)
// and one that comes second finds the source started. destroy joins the streaming
// thread, so once it returns nothing of the player touches its source or its record.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tessera/platform/host/TSHostAL.h"

namespace tessera {
namespace experimental {

class AudioCache;

class AudioPlayer {
public:
    static constexpr int kQueueBufferCount = 3;
    static constexpr auto kStreamPollMs = 75;

    explicit AudioPlayer(host::al::Context* context);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts playing the record; false (and marked for removal) when it cannot start.
    bool play2d(const std::shared_ptr<AudioCache>& cache);
    // Main thread: stops the source, ends the streaming thread and marks the player for
    // removal (the engine's sweep deletes it without a finish callback).
    void destroy();
    // Streaming players only: a new loop flag, read at the end of the file.
    bool setLoop(bool loop);
    // Streaming players only: 0 <= time < duration takes effect at the next refill.
    bool setTime(float time);

    std::shared_ptr<AudioCache> _cache;  // null until started
    std::atomic<float> _volume{1.0f};
    std::atomic<bool> _loop{false};
    std::function<void(int, const std::string&)> _finishCallback;
    std::atomic<bool> _destroyRequested{false};
    std::atomic<bool> _removeByEngine{false};
    std::atomic<bool> _ready{false};
    unsigned _alSource = 0;
    std::atomic<float> _currentTime{0.0f};
    std::atomic<bool> _streaming{false};
    unsigned _bufferIds[kQueueBufferCount] = {0, 0, 0};
    // Set by the engine once it gave the source to someone else (stop).
    bool _sourceReleased = false;

private:
    void rotateBufferThread(int offsetFrame);
    void joinStreamThread();

    host::al::Context* _context;
    std::thread _streamThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _timeDirty{false};
};

} // namespace experimental
} // namespace tessera
