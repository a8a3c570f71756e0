/*
 * Plays one cached sound on one AL source. A short sound uses the cache's single buffer, while a
 * streamed one gets its own small queue, which play2d fills from the cache and rotateBufferThread
 * then refills from the file. Stopping sets _destroyRequested under _sleepMutex, wakes the thread
 * and joins it before the source or buffers are touched. _removeByEngine marks a player that
 * failed to start or was destroyed.
 */
#include "tessera/audio/ios/TSAudioPlayer-ios.h"

#include <chrono>
#include <vector>

#include "tessera/audio/ios/TSAudioCache-ios.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioFile.h"

namespace tessera {
namespace experimental {

namespace {
const char* const kAudioPlayerPlay = "bool tessera::experimental::AudioPlayer::play2d(tessera::experimental::AudioCache *)";
const char* const kAudioPlayerRotate = "void tessera::experimental::AudioPlayer::rotateBufferThread(int)";
} // namespace

AudioPlayer::AudioPlayer(host::al::Context* context) : _context(context) {}

AudioPlayer::~AudioPlayer() {
    {
        // The thread tests the flag under this same mutex just before it waits, so the wake-up
        // cannot fall between test and wait and be lost.
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _destroyRequested = true;
        _sleepCondition.notify_all();
    }
    joinStreamThread();
    // Only a streamed player has buffers of its own; a short sound's buffer belongs to the cache.
    // They are detached first because AL refuses to delete a buffer still attached to a source.
    if (_streaming) {
        host::al::bindContext(_context);
        if (!_sourceReleased) {
            host::al::sourceStop(_alSource);
            host::al::sourcei(_alSource, host::al::BUFFER, 0);
        }
        host::al::deleteBuffers(kQueueBufferCount, _bufferIds);
    }
}

void AudioPlayer::joinStreamThread() {
    // A thread that joins itself would deadlock, so a call from the stream thread skips the join.
    if (_streamThread.joinable() && _streamThread.get_id() != std::this_thread::get_id()) _streamThread.join();
}

bool AudioPlayer::play2d(const std::shared_ptr<AudioCache>& cache) {
    if (!cache || !cache->isReady()) {
        _removeByEngine = true;
        return false;
    }
    // Keeps the cache alive for the stream thread, which reads it by reference.
    _cache = cache;
    {
        // Held until the source has started, so a concurrent destroy either comes first and is
        // seen below, or waits and then stops a source that is already playing.
        std::lock_guard<std::mutex> lock(_sleepMutex);
        // Stopped before its sound was ready: the source stays silent, and untouched,
        // since the engine may already have given it to another player.
        if (_destroyRequested) {
            _removeByEngine = true;
            return false;
        }
        host::al::sourcei(_alSource, host::al::BUFFER, 0);
        host::al::sourcef(_alSource, host::al::PITCH, 1.0f);
        host::al::sourcef(_alSource, host::al::GAIN, _volume);
        // Stays off for streams: a looping source reports no processed buffers, so the queue would
        // never be refilled. The thread loops a stream by seeking to frame 0 instead.
        host::al::sourcei(_alSource, host::al::LOOPING, 0);
        if (cache->isStreamed()) {
            // Clears any older error, so the check below concerns genBuffers alone.
            host::al::getError();
            host::al::genBuffers(kQueueBufferCount, _bufferIds);
            int error = host::al::getError();
            if (error != host::al::NO_ERROR) {
                log("%s:alGenBuffers error code:%x", kAudioPlayerPlay, error);
                _removeByEngine = true;
                return false;
            }
            for (int i = 0; i < kQueueBufferCount; ++i) {
                host::al::bufferData(_bufferIds[i], cache->_alFormat, cache->_streamChunks[i].data(),
                                     cache->_streamChunkSizes[i], cache->_sampleRate);
            }
            // Set only once the buffers exist, since the destructor deletes them on the strength
            // of this flag.
            _streaming = true;
            host::al::sourceQueueBuffers(_alSource, kQueueBufferCount, _bufferIds);
            // The file goes on right after the three chunks already queued.
            _streamThread = std::thread(&AudioPlayer::rotateBufferThread, this,
                                        int(cache->_streamChunkFrames * kQueueBufferCount));
        } else {
            if (_loop) host::al::sourcei(_alSource, host::al::LOOPING, 1);
            host::al::sourcei(_alSource, host::al::BUFFER, int(cache->_alBufferId));
        }
        host::al::getError();
        host::al::sourcePlay(_alSource);
    }
    int error = host::al::getError();
    if (error != host::al::NO_ERROR) {
        log("%s:alSourcePlay error code:%x\n", kAudioPlayerPlay, error);
        _removeByEngine = true;
        return false;
    }
    _ready = true;
    return true;
}

void AudioPlayer::destroy() {
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _destroyRequested = true;
        _sleepCondition.notify_all();
    }
    // Must come before the source is stopped and emptied, or the thread could still be queueing
    // buffers on it.
    joinStreamThread();
    host::al::sourceStop(_alSource);
    host::al::sourcei(_alSource, host::al::BUFFER, 0);
    _removeByEngine = true;
    _ready = false;
}

bool AudioPlayer::setLoop(bool loop) {
    if (_destroyRequested) return false;
    _loop = loop;
    return true;
}

bool AudioPlayer::setTime(float time) {
    // The end itself is refused: in a 10 second sound 9.9 is accepted and 10 is not.
    if (_destroyRequested || !_cache || time < 0.0f || time >= _cache->_duration) return false;
    // Written before the flag, because the thread clears the flag and then reads the time.
    _currentTime = time;
    _timeDirty = true;
    return true;
}

void AudioPlayer::rotateBufferThread(int offsetFrame) {
    const AudioCache& cache = *_cache;
    host::al::bindContext(_context);
    std::vector<char> scratch(cache._streamChunkBytes);
    host::AudioFile file;
    if (!file.open(cache._fullPath)) {
        log("%s: ExtAudioFileOpenURL FAILED, Error = %ld\n", kAudioPlayerRotate, file.status());
        host::al::bindContext(nullptr);
        return;
    }
    if (offsetFrame != 0) file.seek(offsetFrame);
    auto* frames16 = reinterpret_cast<int16_t*>(scratch.data());

    while (!_destroyRequested) {
        if (host::al::getSourcei(_alSource, host::al::SOURCE_STATE) == host::al::PLAYING) {
            int processed = host::al::getSourcei(_alSource, host::al::BUFFERS_PROCESSED);
            while (processed-- > 0) {
                if (_timeDirty) {
                    _timeDirty = false;
                    // A requested 1.5 seconds at 44100 Hz becomes frame 66150.
                    file.seek(int64_t(_currentTime * cache._sampleRate));
                } else {
                    // The position moves one whole chunk per finished buffer, so it is a coarse
                    // clock rather than the exact playing point.
                    float time = _currentTime + AudioCache::kChunkSeconds;
                    if (time > cache._duration) time = _loop ? 0.0f : cache._duration;
                    _currentTime = time;
                }
                int64_t got = file.readFrames16(frames16, cache._streamChunkFrames);
                // No frames means the end of the file. A looping stream reads again from the start
                // to fill this buffer; otherwise the thread ends without stopping the source, so
                // chunks already queued play out.
                if (got == 0) {
                    if (_loop) {
                        file.seek(0);
                        got = file.readFrames16(frames16, cache._streamChunkFrames);
                    } else {
                        _destroyRequested = true;
                        break;
                    }
                }
                unsigned buffer = 0;
                // A buffer can be refilled only while off the queue. The oldest finished one comes
                // off the front and returns at the back, which keeps the chunks in order.
                host::al::sourceUnqueueBuffers(_alSource, 1, &buffer);
                // Sized by the frames really read, since the last chunk of a file may be short and
                // the rest of scratch holds old samples.
                host::al::bufferData(buffer, cache._alFormat, scratch.data(), int(got * cache._bytesPerFrame),
                                     cache._sampleRate);
                host::al::sourceQueueBuffers(_alSource, 1, &buffer);
            }
        }
        std::unique_lock<std::mutex> lock(_sleepMutex);
        if (_destroyRequested) break;
        _sleepCondition.wait_for(lock, std::chrono::milliseconds(kStreamPollMs));
    }
    host::al::bindContext(nullptr);
}

} // namespace experimental
} // namespace tessera
