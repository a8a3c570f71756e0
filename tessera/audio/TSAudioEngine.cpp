/*
 * Gives each accepted play an integer id and keeps three linked tables in step: id to instance
 * state, path to its ids, and profile name to limits and live ids. play2d checks the limits, has
 * the implementation start the sound and then records the id; the other calls look the id up
 * first, so a dead or unknown id does nothing or yields a fallback value. The tables have no lock
 * and rely on the main thread; just the loading queue is shared with worker threads. After end()
 * the next call that needs the implementation builds a new one under a higher generation.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/audio/TSAudioEngine.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <queue>
#include <thread>
#include <vector>

#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {
namespace experimental {

namespace {
// Serves as zero for two tests in play2d: a minDelay at or below it means no limit, and a
// lastPlayTime at or below it means the profile has not been played yet.
constexpr double kAudioEngineDelayPrecision = 0.0001;  // seconds
constexpr int kAudioEngineLoadThreads = 4;
} // namespace

// The loading threads: one first-in first-out queue; a task runs outside the lock.
// The destructor lets running tasks finish, drops queued ones and joins every thread.
class AudioEngine::AudioLoadPool {
public:
    AudioLoadPool(bool detach, int threadCount) {
        // Threads start in the body, not in the initialiser list, because work() at once uses the
        // mutex, the condition and the flag, which are declared after _workers.
        for (int i = 0; i < threadCount; ++i) {
            _workers.emplace_back(&AudioLoadPool::work, this);
            if (detach) _workers.back().detach();
        }
    }

    ~AudioLoadPool() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
            // Wakes every waiting worker, since each one has to see _stopping before the joins
            // below can return.
            _wake.notify_all();
        }
        for (std::thread& worker : _workers) {
            // A detached thread is not joinable, and calling join() on it would throw.
            if (worker.joinable()) worker.join();
        }
    }

    void addTask(const std::function<void()>& task) {
        std::lock_guard<std::mutex> lock(_mutex);
        _tasks.push(task);
        _wake.notify_one();
    }

private:
    void work() {
        for (;;) {
            // Declared inside the loop so that whatever the task captured is released before the
            // thread waits again.
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                // Tested before the queue, so tasks still waiting at shutdown are dropped rather
                // than run.
                if (_stopping) return;
                if (_tasks.empty()) {
                    _wake.wait(lock);
                    // Goes round again instead of taking a task directly: the wake-up may be
                    // spurious, another worker may have emptied the queue, or the pool may be
                    // stopping.
                    continue;
                }
                task = std::move(_tasks.front());
                _tasks.pop();
            }
            task();
        }
    }

    std::vector<std::thread> _workers;
    std::queue<std::function<void()>> _tasks;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap;
// Entries are not erased, even by end(). Instances hold plain pointers to the values, and
// getProfile hands out pointers into them; an unordered_map keeps its elements in place when it
// rehashes.
std::unordered_map<std::string, AudioEngine::ProfileUsage> AudioEngine::_audioPathProfileHelperMap;
std::unordered_map<int, AudioEngine::AudioInstanceInfo> AudioEngine::_audioIDInfoMap;
AudioEngine::ProfileUsage* AudioEngine::_defaultProfileHelper = nullptr;
// Outlives end(), so a limit set by the caller also holds for the next implementation.
int AudioEngine::_maxInstances = AudioEngine::MAX_INSTANCES;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
AudioEngine::AudioLoadPool* AudioEngine::_threadPool = nullptr;
unsigned AudioEngine::_generation = 0;

bool AudioEngine::lazyInit() {
    if (_audioEngineImpl == nullptr) {
        _audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        if (_audioEngineImpl == nullptr) return false;
        if (!_audioEngineImpl->init()) {
            delete _audioEngineImpl;
            // Back to null, so that the next call tries again from the start instead of using a
            // half-made implementation.
            _audioEngineImpl = nullptr;
            return false;
        }
    }
    // Tested apart from the implementation, so a pool that could not be allocated earlier is tried
    // again at the next call.
    if (_audioEngineImpl != nullptr && _threadPool == nullptr) {
        _threadPool = new (std::nothrow) AudioLoadPool(false, kAudioEngineLoadThreads);
    }
    return true;
}

void AudioEngine::end() {
    // The pool goes first: its destructor waits for running decodes, so none is still at work
    // while the implementation is being deleted.
    delete _threadPool;
    _threadPool = nullptr;
    delete _audioEngineImpl;
    _audioEngineImpl = nullptr;
    if (_defaultProfileHelper != nullptr) ScriptEngineManager::removePlainObject(&_defaultProfileHelper->profile);
    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
    // The ids died with the implementation; the next one counts from 0 again, so
    // nothing of this one may be found under them.
    _audioIDInfoMap.clear();
    _audioPathIDMap.clear();
    // Only the ids go. The profiles and their last play times stay, so a minimum delay still
    // counts from a play made before the end.
    for (auto& entry : _audioPathProfileHelperMap) entry.second.ids.clear();
    ++_generation;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) return INVALID_AUDIO_ID;
    if (!FileUtils::getInstance()->isFileExist(filePath)) return INVALID_AUDIO_ID;

    // Without a profile the default one applies, but it exists only once getDefaultProfile has
    // been called; until then such plays have just the global limit.
    ProfileUsage* usage = _defaultProfileHelper;
    if (profile != nullptr && (usage == nullptr || profile != &usage->profile)) {
        usage = &_audioPathProfileHelperMap[profile->name];
        // The caller's limits replace those stored under the name, for this play and for later
        // checks. Ids and last play time are kept, so two profile objects with the same name share
        // one count.
        usage->profile = *profile;
    }

    if (_audioIDInfoMap.size() >= size_t(_maxInstances)) {
        log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (usage != nullptr) {
        if (usage->profile.maxInstances != 0 && usage->ids.size() >= usage->profile.maxInstances) {
            log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        if (usage->profile.minDelay > kAudioEngineDelayPrecision) {
            double now = utils::gettime();
            // With minDelay 0.5 and a last play at 10.0, a play at 10.5 is still refused and one
            // at 10.6 passes. Refused plays leave lastPlayTime alone, so repeated attempts do not
            // extend the wait.
            if (usage->lastPlayTime > kAudioEngineDelayPrecision &&
                now - usage->lastPlayTime <= usage->profile.minDelay) {
                log("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }

    if (volume < 0.0f) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;

    int id = _audioEngineImpl->play2d(filePath, loop, volume);
    if (id == INVALID_AUDIO_ID) return INVALID_AUDIO_ID;

    // emplace keeps an existing entry, so further plays of a path add to the same list.
    auto pathEntry = _audioPathIDMap.emplace(filePath, std::list<int>()).first;
    pathEntry->second.push_back(id);
    AudioInstanceInfo& info = _audioIDInfoMap[id];
    info.volume = volume;
    info.loop = loop;
    // Points at the map's own key, which stays put through rehashing; the entry must therefore
    // outlive every instance that refers to it.
    info.filePath = &pathEntry->first;
    info.duration = TIME_UNKNOWN;
    // Stays so until markPlaying. Meanwhile pause and resume do nothing, seeking fails and the
    // duration is unknown.
    info.state = AudioState::INITIALIZING;
    if (usage != nullptr) {
        usage->lastPlayTime = utils::gettime();
        usage->ids.push_back(id);
    }
    info.profileUsage = usage;
    return id;
}

void AudioEngine::setLoop(int audioID, bool loop) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.loop == loop) return;
    _audioEngineImpl->setLoop(audioID, loop);
    it->second.loop = loop;
}

void AudioEngine::setVolume(int audioID, float volume) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) return;
    if (volume < 0.0f) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    if (it->second.volume == volume) return;
    _audioEngineImpl->setVolume(audioID, volume);
    it->second.volume = volume;
}

void AudioEngine::pause(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state != AudioState::PLAYING) return;
    _audioEngineImpl->pause(audioID);
    it->second.state = AudioState::PAUSED;
}

void AudioEngine::pauseAll() {
    for (auto& entry : _audioIDInfoMap) {
        // pause changes only the state and neither adds nor removes entries, so the iteration
        // stays valid.
        if (entry.second.state == AudioState::PLAYING) pause(entry.first);
    }
}

void AudioEngine::resume(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state != AudioState::PAUSED) return;
    _audioEngineImpl->resume(audioID);
    it->second.state = AudioState::PLAYING;
}

void AudioEngine::resumeAll() {
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioState::PAUSED) resume(entry.first);
    }
}

void AudioEngine::stop(int audioID) {
    if (_audioIDInfoMap.count(audioID) == 0) return;
    _audioEngineImpl->stop(audioID);
    // The record goes after the implementation has stopped the sound, and its place under both
    // limits becomes free.
    forgetInstance(audioID);
}

void AudioEngine::stopAll() {
    if (_audioEngineImpl != nullptr) _audioEngineImpl->stopAll();
    for (auto& entry : _audioIDInfoMap) {
        // Must run before the tables are cleared, or the profiles would go on counting dead ids
        // towards maxInstances.
        if (entry.second.profileUsage != nullptr) entry.second.profileUsage->ids.remove(entry.first);
    }
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath) {
    auto pathEntry = _audioPathIDMap.find(filePath);
    if (pathEntry != _audioPathIDMap.end()) {
        for (int id : pathEntry->second) {
            _audioEngineImpl->stop(id);
            auto info = _audioIDInfoMap.find(id);
            if (info != _audioIDInfoMap.end()) {
                if (info->second.profileUsage != nullptr) info->second.profileUsage->ids.remove(id);
                // Erased here rather than through forgetInstance, which would remove the id from
                // the very list this loop is walking.
                _audioIDInfoMap.erase(info);
            }
        }
        // Comes last because the instances' filePath pointers refer to this entry's key.
        _audioPathIDMap.erase(pathEntry);
    }
    if (_audioEngineImpl != nullptr) _audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll() {
    if (_audioEngineImpl == nullptr) return;
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) return TIME_UNKNOWN;
    // Asked once and then remembered; an answer of TIME_UNKNOWN is not kept as final, so the next
    // call asks again.
    if (it->second.duration == TIME_UNKNOWN) it->second.duration = _audioEngineImpl->getDuration(audioID);
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float sec) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) return false;
    return _audioEngineImpl->setCurrentTime(audioID, sec);
}

float AudioEngine::getCurrentTime(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) return 0.0f;
    return _audioEngineImpl->getCurrentTime(audioID);
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    if (_audioIDInfoMap.count(audioID) == 0) return;
    _audioEngineImpl->setFinishCallback(audioID, callback);
}

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances <= 0 || maxInstances > MAX_INSTANCES) return false;
    // Lowering the limit stops nothing: sounds above it play on, and play2d refuses new ones until
    // enough have ended.
    _maxInstances = maxInstances;
    return true;
}

int AudioEngine::getMaxAudioInstance() { return _maxInstances; }

bool AudioEngine::isLoop(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end()) return it->second.loop;
    log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

float AudioEngine::getVolume(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end()) return it->second.volume;
    log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

int AudioEngine::getState(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    return it != _audioIDInfoMap.end() ? int(it->second.state) : int(AudioState::ERROR);
}

AudioProfile* AudioEngine::getProfile(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.profileUsage == nullptr) return nullptr;
    // Points to the stored profile itself, so a change made through it applies from the next check
    // in play2d.
    return &it->second.profileUsage->profile;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    auto it = _audioPathProfileHelperMap.find(profileName);
    return it != _audioPathProfileHelperMap.end() ? &it->second.profile : nullptr;
}

AudioProfile* AudioEngine::getDefaultProfile() {
    if (_defaultProfileHelper == nullptr) _defaultProfileHelper = new (std::nothrow) ProfileUsage();
    return _defaultProfileHelper != nullptr ? &_defaultProfileHelper->profile : nullptr;
}

void AudioEngine::preload(const std::string& filePath, std::function<void(bool)> callback) {
    lazyInit();
    if (_audioEngineImpl == nullptr) return;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        if (callback) callback(false);
        return;
    }
    _audioEngineImpl->preload(filePath, std::move(callback));
}

void AudioEngine::forgetInstance(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) return;
    if (it->second.profileUsage != nullptr) it->second.profileUsage->ids.remove(audioID);
    // The id's own path entry: the info's path points at its key.
    std::string path = *it->second.filePath;
    // The path entry stays even when its list becomes empty; other instances of the path may still
    // point at its key.
    _audioPathIDMap[path].remove(audioID);
    _audioIDInfoMap.erase(it);
}

void AudioEngine::addLoadTask(const std::function<void()>& task) {
    lazyInit();
    if (_audioEngineImpl != nullptr && _threadPool != nullptr) _threadPool->addTask(task);
}

void AudioEngine::markPlaying(int audioID, unsigned generation) {
    // Ids restart with each implementation: a late report for id 0 of generation 0 must not mark
    // id 0 of generation 1 as playing.
    if (generation != _generation) return;
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end()) it->second.state = AudioState::PLAYING;
}

std::string AudioEngine::filePathOf(int audioID) {
    auto it = _audioIDInfoMap.find(audioID);
    // Returned as a copy, so the caller can still use the path after the instance has been
    // forgotten.
    return it != _audioIDInfoMap.end() && it->second.filePath != nullptr ? *it->second.filePath : std::string();
}

unsigned AudioEngine::generation() { return _generation; }

AudioEngineImpl* AudioEngine::implementation() { return _audioEngineImpl; }

} // namespace experimental
} // namespace tessera
