/*
 * A thin layer that turns file names into full paths, limits the two volumes to 0..1 and hands
 * every operation to the shared platform engine. The object keeps no playback state of its own;
 * music, effects and their ids live on the platform side. getInstance makes the single object on
 * demand, and end() deletes it together with the platform side, so pointers from an earlier
 * getInstance must not be used afterwards.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/audio/TSSimpleAudioEngine.h"

#include <new>
#include <string>

#include "tessera/audio/ios/TSSimpleAudioEngine-ios.h"
#include "tessera/platform/TSFileUtils.h"

namespace simpleaudio {

namespace {

SimpleAudioEngine* s_engine = nullptr;

std::string simpleAudioFullPath(const char* filePath) {
    // A null name is looked up as an empty one, because building a std::string from a null pointer
    // is undefined.
    return tessera::FileUtils::getInstance()->fullPathForFilename(filePath != nullptr ? filePath : "");
}

SASimpleAudioEngine* simpleAudioShared() { return SASimpleAudioEngine::sharedEngine(); }

// For example, -0.2 becomes 0, 1.5 becomes 1 and 0.4 is kept.
float simpleAudioClamp(float volume) { return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume); }

} // namespace

SimpleAudioEngine::SimpleAudioEngine() = default;
SimpleAudioEngine::~SimpleAudioEngine() { tessera::ScriptEngineManager::removePlainObject(this); }

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // Made without a lock, which relies on calls coming from one thread. The result is null if the
    // allocation fails.
    if (s_engine == nullptr) s_engine = new (std::nothrow) SimpleAudioEngine();
    return s_engine;
}

void SimpleAudioEngine::end() {
    delete s_engine;
    // Reset so that the next getInstance makes a new object; a second end() then deletes null,
    // which does nothing.
    s_engine = nullptr;
    SASimpleAudioEngine::end();
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    simpleAudioShared()->preloadBackgroundMusic(simpleAudioFullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    simpleAudioShared()->playBackgroundMusic(simpleAudioFullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) { simpleAudioShared()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { simpleAudioShared()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { simpleAudioShared()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { simpleAudioShared()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return simpleAudioShared()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return simpleAudioShared()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return simpleAudioShared()->backgroundMusicVolume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    simpleAudioShared()->setBackgroundMusicVolume(simpleAudioClamp(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return simpleAudioShared()->effectsVolume(); }

void SimpleAudioEngine::setEffectsVolume(float volume) {
    simpleAudioShared()->setEffectsVolume(simpleAudioClamp(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    // Unlike the volume setters, pitch, pan and gain are passed on as given, without clamping.
    return simpleAudioShared()->playEffect(simpleAudioFullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { simpleAudioShared()->pauseEffect(soundId); }
void SimpleAudioEngine::pauseAllEffects() { simpleAudioShared()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { simpleAudioShared()->resumeEffect(soundId); }
void SimpleAudioEngine::resumeAllEffects() { simpleAudioShared()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(unsigned int soundId) { simpleAudioShared()->stopEffect(soundId); }
void SimpleAudioEngine::stopAllEffects() { simpleAudioShared()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    simpleAudioShared()->preloadEffect(simpleAudioFullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    // Resolved the same way as in preloadEffect and playEffect, so the same short name can be used
    // for all three.
    simpleAudioShared()->unloadEffect(simpleAudioFullPath(filePath));
}

} // namespace simpleaudio
