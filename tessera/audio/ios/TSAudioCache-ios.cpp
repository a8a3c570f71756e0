#include "tessera/audio/ios/TSAudioCache-ios.h"

#include <climits>
#include <cstring>

#include "tessera/audio/TSAudioEngine.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioFile.h"

namespace tessera {
namespace experimental {

namespace {
const char* const kAudioCacheTask = "void tessera::experimental::AudioCache::readDataTask()";
} // namespace

std::shared_ptr<AudioCache> AudioCache::create(host::al::Context* context) {
    auto record = std::make_shared<AudioCache>(context);
    record->_self = record;
    return record;
}

AudioCache::AudioCache(host::al::Context* context) : _context(context), _generation(AudioEngine::generation()) {}

AudioCache::~AudioCache() {
    _cancelDecode = true;
    // A decode in progress holds the record (readDataTask), so none runs here.
    if (_alBufferId != 0) {
        host::al::bindContext(_context);
        host::al::deleteBuffers(1, &_alBufferId);
    }
}

void AudioCache::readDataTask(const std::weak_ptr<AudioCache>& self) {
    std::shared_ptr<AudioCache> record = self.lock();
    // Dropped (uncached) before its turn came: nothing left to decode for.
    if (!record) return;
    record->decode();
}

void AudioCache::decode() {
    {
        std::lock_guard<std::mutex> decodeLock(_decodeMutex);
        host::al::bindContext(_context);
        host::AudioFile file;
        if (!file.open(_fullPath)) {
            log("%s: ExtAudioFileOpenURL FAILED, Error = %ld\n", kAudioCacheTask, file.status());
        } else if (file.dataFormat().channels > 2) {
            log("%s: Unsupported Format, channel count is greater than stereo\n", kAudioCacheTask);
        } else {
            const host::AudioFile::DataFormat& format = file.dataFormat();
            _channels = format.channels;
            _bytesPerFrame = 2 * format.channels;
            // The frame count is the file's claim: compared before multiplying so it cannot overflow.
            const bool tooLong = format.frames > INT_MAX / _bytesPerFrame;
            const int64_t bytes = tooLong ? 0 : std::max<int64_t>(0, format.frames) * _bytesPerFrame;
            if (tooLong) {
                // Beyond what one sound may hold: refused rather than cut to 32 bits.
                log("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = %ld\n",
                    kAudioCacheTask, long(host::AudioFile::UNREADABLE));
            } else {
                _dataSize = int(bytes);
                _alFormat = format.channels > 1 ? host::al::FORMAT_STEREO16 : host::al::FORMAT_MONO16;
                _sampleRate = int(format.sampleRate);
                _duration = float(double(format.frames) / format.sampleRate);
                if (_dataSize > kFullDecodeLimit) {
                    _streamChunkFrames = unsigned(format.sampleRate * kChunkSeconds);
                    _streamChunkBytes = _streamChunkFrames * unsigned(_bytesPerFrame);
                    for (int i = 0; i < 3; ++i) {
                        _streamChunks[i].assign(_streamChunkBytes, 0);
                        int64_t got = file.readFrames16(reinterpret_cast<int16_t*>(_streamChunks[i].data()),
                                                        _streamChunkFrames);
                        _streamChunkSizes[i] = int(got * _bytesPerFrame);
                    }
                } else if (_dataSize > 0) {
                    // Decoded whole, then copied into the buffer: the library plays only
                    // what it was handed, so the sound is ready once it is all there.
                    std::vector<char> pcm(size_t(_dataSize), 0);
                    host::al::getError();
                    host::al::genBuffers(1, &_alBufferId);
                    int error = host::al::getError();
                    if (error != host::al::NO_ERROR) {
                        log("%s: attaching audio to buffer fail: %x\n", kAudioCacheTask, error);
                        _alBufferId = 0;
                    } else {
                        int64_t stepFrames = int64_t(format.sampleRate * kChunkSeconds * 3);
                        int64_t stepBytes = stepFrames * _bytesPerFrame;
                        if (stepBytes > _dataSize) {
                            stepBytes = _dataSize;
                            stepFrames = format.frames;
                        }
                        int64_t decoded = 0;
                        while (!_cancelDecode && decoded < _dataSize) {
                            int64_t want = std::min<int64_t>(stepFrames, (_dataSize - decoded) / _bytesPerFrame);
                            int64_t got = file.readFrames16(reinterpret_cast<int16_t*>(pcm.data() + decoded), want);
                            // A file shorter than its header said keeps silence for the rest.
                            if (got <= 0) break;
                            decoded += got * _bytesPerFrame;
                            _bytesDecoded = decoded;
                        }
                        if (!_cancelDecode) {
                            host::al::bufferData(_alBufferId, _alFormat, pcm.data(), _dataSize, _sampleRate);
                            error = host::al::getError();
                            if (error != host::al::NO_ERROR) {
                                log("%s: attaching audio to buffer fail: %x\n", kAudioCacheTask, error);
                            } else {
                                _bytesDecoded = _dataSize;
                                _ready = true;
                            }
                        }
                    }
                }
            }
        }
    }
    if (_streamChunkFrames != 0) {
        _ready = true;
    } else if (!_ready) {
        _loadFailed = true;
    }
    invokingPlayCallbacks();
    invokingLoadCallbacks();
}

void AudioCache::addPlayCallback(const std::function<void()>& callback) {
    std::lock_guard<std::mutex> lock(_callbackMutex);
    // After a failed decode the callback still runs, so that its player learns it will
    // never start and gives its source back.
    if (_ready || _loadFailed) {
        callback();
    } else {
        _playCallbacks.push_back(callback);
    }
}

void AudioCache::addLoadCallback(const std::function<void(bool)>& callback) {
    // Earlier callbacks still wait for the main thread's pass that the finished decode queued:
    // this one goes after them, not before (both run on this thread, so the list is ours).
    if (!_loadCallbacks.empty()) {
        _loadCallbacks.push_back(callback);
    } else if (_ready) {
        callback(true);
    } else if (_loadFailed) {
        callback(false);
    } else {
        _loadCallbacks.push_back(callback);
    }
}

void AudioCache::invokingPlayCallbacks() {
    std::lock_guard<std::mutex> lock(_callbackMutex);
    for (auto& callback : _playCallbacks) callback();
    _playCallbacks.clear();
}

void AudioCache::invokingLoadCallbacks() {
    std::weak_ptr<AudioCache> self = _self;
    unsigned generation = _generation;
    EngineServices::getInstance()->getScheduler()->performFunctionInMainThread([self, generation] {
        // A record dropped meanwhile, or one of an ended engine, has no one left to tell. The
        // loading thread may still hold a dropped record when this runs: cancel() marks it.
        std::shared_ptr<AudioCache> record = self.lock();
        if (!record || record->_cancelDecode || generation != AudioEngine::generation()) return;
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(record->_loadCallbacks);
        for (auto& callback : callbacks) callback(record->_ready);
    });
}

} // namespace experimental
} // namespace tessera
