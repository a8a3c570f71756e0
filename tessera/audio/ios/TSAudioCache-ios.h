#pragma once
// One sound file as the audio engine plays it: decoded into 16-bit PCM on a loading
// thread, either wholly into one buffer of the sound library (up to 1048576 bytes of
// PCM) or only its first three 0.1 s chunks, which each player then continues to
// decode as it plays (AudioPlayer). It keeps the callbacks waiting for the decode:
// play callbacks (players to start, run on the decoding thread) and load callbacks
// (preload results, run on the main thread).
//
// The engine owns records through shared pointers; a decode task holds only a weak
// one, so a record dropped before its task runs is never touched by it, and a record
// dropped while it decodes is cancelled and freed when the task lets go.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessera/platform/host/TSHostAL.h"

namespace tessera {
namespace experimental {

class AudioCache {
public:
    static constexpr int kFullDecodeLimit = 1048576;  // bytes of PCM
    static constexpr float kChunkSeconds = 0.1f;

    // `context` is the engine's: every thread that works on the record binds it.
    static std::shared_ptr<AudioCache> create(host::al::Context* context);
    explicit AudioCache(host::al::Context* context);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // The decode; runs on a loading thread. `self` keeps the record alive while it runs.
    static void readDataTask(const std::weak_ptr<AudioCache>& self);

    // Main thread. Runs at once when the decode has ended (ready or failed); else kept
    // until it ends and run on the decoding thread.
    void addPlayCallback(const std::function<void()>& callback);
    // Main thread. Called at once with the result when the decode has ended.
    void addLoadCallback(const std::function<void(bool)>& callback);
    // Makes a running decode stop at its next step.
    void cancel() { _cancelDecode = true; }

    bool isReady() const { return _ready; }
    bool hasFailed() const { return _loadFailed; }
    bool isStreamed() const { return _streamChunkFrames != 0; }

    std::string _fullPath;
    int _dataSize = 0;  // bytes of PCM for the whole sound
    int _alFormat = 0;
    int _sampleRate = 0;
    float _duration = 0.0f;
    int _bytesPerFrame = 0;
    int _channels = 0;
    unsigned _alBufferId = 0;  // the buffer of a fully decoded sound
    std::atomic<int64_t> _bytesDecoded{0};
    std::vector<char> _streamChunks[3];  // first three chunks of a streamed sound
    int _streamChunkSizes[3] = {0, 0, 0};
    unsigned _streamChunkFrames = 0;  // 0: fully decoded
    unsigned _streamChunkBytes = 0;

private:
    void decode();
    void invokingPlayCallbacks();
    void invokingLoadCallbacks();

    host::al::Context* _context;
    unsigned _generation;  // the engine's, when made
    std::atomic<bool> _ready{false};
    std::atomic<bool> _loadFailed{false};
    std::atomic<bool> _cancelDecode{false};
    std::mutex _callbackMutex;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks;
    std::mutex _decodeMutex;
    std::weak_ptr<AudioCache> _self;
};

} // namespace experimental
} // namespace tessera
