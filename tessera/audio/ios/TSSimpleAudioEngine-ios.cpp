/*
 * Forwards simple audio calls to file-level pointers: the audio manager for music, the effects
 * engine for sounds, and a buffer manager that turns effect paths into buffer ids. The constructor
 * fills these pointers and end() clears them, so the forwarding methods need sharedEngine() to
 * have run since the last end(). Playing an effect resolves its path to an id, loading the file on
 * first use, and hands that id to the effects engine. On success the number returned is the AL
 * source that plays, and the stop, pause and resume calls take that number.
 */
#include "tessera/audio/ios/TSSimpleAudioEngine-ios.h"

#include <mutex>

#include "tessera/audio/ios/TSAudioManager-ios.h"
#include "tessera/audio/ios/TSSoundEngine-ios.h"

namespace simpleaudio {

namespace {

// Built on first use. It is recursive, so a thread that already holds it can enter sharedEngine(),
// current() or end() again without blocking itself.
std::recursive_mutex& simpleAudioClassLock() {
    static std::recursive_mutex lock;
    return lock;
}

// end() deletes the shared engine and the buffer manager; the effects engine is only borrowed from
// the audio manager.
SASimpleAudioEngine* s_sharedEngine = nullptr;
SAAudioManager* s_audioManager = nullptr;
SASoundEngine* s_soundEngine = nullptr;
SABufferManager* s_bufferManager = nullptr;

} // namespace

// ---- SABufferManager ----

SABufferManager::SABufferManager(SASoundEngine* soundEngine) : _soundEngine(soundEngine) {
    // Room for 64 paths before the map rehashes; it is not a limit.
    _loadedBuffers.reserve(64);
}

int SABufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto it = _loadedBuffers.find(filePath);
    if (it != _loadedBuffers.end()) return it->second;
    if (!create) return -1;
    int id;
    // Reuse keeps ids low, and with them the effects engine's buffer table, which grows to cover
    // the highest id. With 0, 1 and 2 handed out and 1 released, the next new file gets 1 and the
    // one after it 3.
    if (!_freedBuffers.empty()) {
        id = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        id = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(id, filePath)) {
        _loadedBuffers[filePath] = id;
        return id;
    }
    // Nothing recorded: a later request tries the file again.
    _freedBuffers.push_back(id);
    return -1;
}

void SABufferManager::releaseBufferForFile(const std::string& filePath) {
    // Passing false makes this a pure lookup, so releasing a path that was never loaded does not
    // load it.
    int id = bufferForFile(filePath, false);
    if (id == -1) return;
    // Unloading stops the sources that use the buffer, so it comes before the id is offered to
    // another path.
    _soundEngine->unloadBuffer(id);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(id);
}

// ---- SASimpleAudioEngine ----

SASimpleAudioEngine* SASimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(simpleAudioClassLock());
    if (s_sharedEngine == nullptr) s_sharedEngine = new SASimpleAudioEngine();
    return s_sharedEngine;
}

SASimpleAudioEngine* SASimpleAudioEngine::current() {
    std::lock_guard<std::recursive_mutex> lock(simpleAudioClassLock());
    return s_sharedEngine;
}

SASimpleAudioEngine::SASimpleAudioEngine() {
    // The order matters: the effects engine comes from the audio manager, and the buffer manager
    // is built on the effects engine.
    s_audioManager = SAAudioManager::sharedManager();
    s_soundEngine = s_audioManager->soundEngine();
    s_bufferManager = new SABufferManager(s_soundEngine);
}

SASimpleAudioEngine::~SASimpleAudioEngine() {
    // Clears the shared pointers and frees nothing; end() has already deleted the buffer manager
    // by then.
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    s_bufferManager = nullptr;
}

void SASimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(simpleAudioClassLock());
    s_audioManager = nullptr;
    SAAudioManager::end();
    delete s_bufferManager;
    s_bufferManager = nullptr;
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

SAAudioManager* SASimpleAudioEngine::audioManager() const { return s_audioManager; }
SASoundEngine* SASimpleAudioEngine::soundEngine() const { return s_soundEngine; }
SABufferManager* SASimpleAudioEngine::bufferManager() const { return s_bufferManager; }

void SASimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    s_audioManager->preloadBackgroundMusic(filePath);
}

void SASimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    s_audioManager->playBackgroundMusic(filePath, true);
}

void SASimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    s_audioManager->playBackgroundMusic(filePath, loop);
}

void SASimpleAudioEngine::stopBackgroundMusic() { s_audioManager->stopBackgroundMusic(); }
void SASimpleAudioEngine::pauseBackgroundMusic() { s_audioManager->pauseBackgroundMusic(); }
void SASimpleAudioEngine::resumeBackgroundMusic() { s_audioManager->resumeBackgroundMusic(); }
void SASimpleAudioEngine::rewindBackgroundMusic() { s_audioManager->rewindBackgroundMusic(); }
bool SASimpleAudioEngine::isBackgroundMusicPlaying() { return s_audioManager->isBackgroundMusicPlaying(); }
bool SASimpleAudioEngine::willPlayBackgroundMusic() { return s_audioManager->willPlayBackgroundMusic(); }
float SASimpleAudioEngine::backgroundMusicVolume() { return s_audioManager->backgroundMusic()->volume(); }

void SASimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    s_audioManager->backgroundMusic()->setVolume(volume);
}

float SASimpleAudioEngine::effectsVolume() { return s_soundEngine->masterGain(); }
void SASimpleAudioEngine::setEffectsVolume(float volume) { s_soundEngine->setMasterGain(volume); }

unsigned int SASimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SASimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                             float gain) {
    // A path that does not load ends here with the cannot-play code. Group 0 below is the group
    // that the effects engine's init() lays over all its sources.
    int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return SA_SOUND_CANNOT_PLAY;
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SASimpleAudioEngine::stopEffect(unsigned int soundId) { s_soundEngine->stopSound(soundId); }
void SASimpleAudioEngine::pauseEffect(unsigned int soundId) { s_soundEngine->pauseSound(soundId); }
void SASimpleAudioEngine::resumeEffect(unsigned int soundId) { s_soundEngine->resumeSound(soundId); }
void SASimpleAudioEngine::pauseAllEffects() { s_soundEngine->pauseAllSounds(); }
void SASimpleAudioEngine::resumeAllEffects() { s_soundEngine->resumeAllSounds(); }
void SASimpleAudioEngine::stopAllEffects() { s_soundEngine->stopAllSounds(); }
// The id is dropped, since the map keeps it for playEffect.
void SASimpleAudioEngine::preloadEffect(const std::string& filePath) { s_bufferManager->bufferForFile(filePath, true); }
void SASimpleAudioEngine::unloadEffect(const std::string& filePath) { s_bufferManager->releaseBufferForFile(filePath); }

void SASimpleAudioEngine::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    s_audioManager->setMute(mute);
}

void SASimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    s_audioManager->setEnabled(enabled);
}

SASoundSource* SASimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    // The source returned is locked out of playEffect's choice for as long as the object lives, so
    // holding many of them leaves fewer sources for plain effects.
    int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace simpleaudio
