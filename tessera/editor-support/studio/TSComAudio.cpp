/*
 * Lets a scene component control the shared audio engine. serialize reads the scene data and, by
 * class name, either preloads and starts background music or only preloads an effect; the playback
 * methods forward to the engine singleton. _filePath and _loop hold the last file preloaded or set
 * and its loop flag, and the play overloads without arguments use them. Music and effects share
 * these two fields.
 */
#include "tessera/editor-support/studio/TSComAudio.h"

#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSSerializeData.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {

namespace {
const tessera::ObjectFactory::TypeEntry comAudioType("ComAudio", &ComAudio::createInstance);

// Fetched anew for each call, so no engine pointer is kept here across end().
simpleaudio::SimpleAudioEngine* comAudioEngine() { return simpleaudio::SimpleAudioEngine::getInstance(); }
} // namespace

ComAudio::ComAudio() { _name = "TSComAudio"; }

ComAudio* ComAudio::create()
{
    auto* component = new ComAudio();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    return tessera::autoreleased(component);
}

tessera::Ref* ComAudio::createInstance() { return create(); }

bool ComAudio::init() { return true; }

bool ComAudio::serialize(void* data)
{
    const SceneComponentFields fields = readSceneComponentFields(static_cast<const SerializeData*>(data), 4);
    if (!fields.hasData || fields.className == nullptr || !fields.hasFileData || !fields.hasFile) return false;
    if (fields.resourceType != 0) return false;
    const std::string className = fields.className;
    setName(!fields.componentName.empty() ? fields.componentName : className);
    // Without a file there is nothing to load, though the name is already set; the result then
    // depends only on whether the data was binary.
    if (fields.file.empty()) return fields.binary;
    const std::string filePath = tessera::FileUtils::getInstance()->fullPathForFilename(fields.file);
    if (className == "TSBackgroundAudio") {
        preloadBackgroundMusic(filePath.c_str());
        // Must follow the preload, which resets _loop to false. With a loop field of 1, the
        // reverse order would start the music without looping.
        _loop = fields.loop != 0;
        playBackgroundMusic(filePath.c_str(), _loop);
        return true;
    }
    if (className == "TSComAudio") {
        // Nothing sounds yet: playEffect() without arguments can later play the file remembered
        // here, with looping off unless setLoop changes it.
        preloadEffect(filePath.c_str());
        return true;
    }
    // Other class names load nothing and report success only for binary data.
    return fields.binary;
}

void ComAudio::stopEverything()
{
    // Passing true asks the engine to release the music data as well, whereas
    // stopBackgroundMusic() without an argument passes false.
    comAudioEngine()->stopBackgroundMusic(true);
    comAudioEngine()->stopAllEffects();
}

void ComAudio::onEnter() {}
void ComAudio::onAdd() {}
// The engine is shared, so this also ends effects that other components started.
void ComAudio::onExit() { stopEverything(); }
void ComAudio::onRemove() { stopEverything(); }

void ComAudio::end() { simpleaudio::SimpleAudioEngine::end(); }

void ComAudio::preloadBackgroundMusic(const char* filePath)
{
    comAudioEngine()->preloadBackgroundMusic(filePath);
    // Preloading also changes what the component remembers: the path is replaced and looping is
    // switched off, so a wanted setLoop(true) has to come afterwards.
    setFile(filePath);
    setLoop(false);
}

// A path given here is not remembered, so playBackgroundMusic() without arguments still uses the
// one from the last preload or setFile.
void ComAudio::playBackgroundMusic(const char* filePath, bool loop) { comAudioEngine()->playBackgroundMusic(filePath, loop); }
void ComAudio::playBackgroundMusic(const char* filePath) { comAudioEngine()->playBackgroundMusic(filePath, false); }
void ComAudio::playBackgroundMusic() { comAudioEngine()->playBackgroundMusic(_filePath.c_str(), _loop); }
void ComAudio::stopBackgroundMusic(bool releaseData) { comAudioEngine()->stopBackgroundMusic(releaseData); }
void ComAudio::stopBackgroundMusic() { comAudioEngine()->stopBackgroundMusic(false); }
void ComAudio::pauseBackgroundMusic() { comAudioEngine()->pauseBackgroundMusic(); }
void ComAudio::resumeBackgroundMusic() { comAudioEngine()->resumeBackgroundMusic(); }
void ComAudio::rewindBackgroundMusic() { comAudioEngine()->rewindBackgroundMusic(); }
bool ComAudio::willPlayBackgroundMusic() { return comAudioEngine()->willPlayBackgroundMusic(); }
bool ComAudio::isBackgroundMusicPlaying() { return comAudioEngine()->isBackgroundMusicPlaying(); }
float ComAudio::getBackgroundMusicVolume() { return comAudioEngine()->getBackgroundMusicVolume(); }
void ComAudio::setBackgroundMusicVolume(float volume) { comAudioEngine()->setBackgroundMusicVolume(volume); }
float ComAudio::getEffectsVolume() { return comAudioEngine()->getEffectsVolume(); }
void ComAudio::setEffectsVolume(float volume) { comAudioEngine()->setEffectsVolume(volume); }

unsigned int ComAudio::playEffect(const char* filePath, bool loop)
{
    // The shorter overloads end up here too. The returned number is the sound id that pauseEffect,
    // resumeEffect and stopEffect take.
    return comAudioEngine()->playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* filePath) { return playEffect(filePath, false); }
unsigned int ComAudio::playEffect() { return playEffect(_filePath.c_str(), _loop); }
void ComAudio::pauseEffect(unsigned int soundId) { comAudioEngine()->pauseEffect(soundId); }
void ComAudio::pauseAllEffects() { comAudioEngine()->pauseAllEffects(); }
void ComAudio::resumeEffect(unsigned int soundId) { comAudioEngine()->resumeEffect(soundId); }
void ComAudio::resumeAllEffects() { comAudioEngine()->resumeAllEffects(); }
void ComAudio::stopEffect(unsigned int soundId) { comAudioEngine()->stopEffect(soundId); }
void ComAudio::stopAllEffects() { comAudioEngine()->stopAllEffects(); }

void ComAudio::preloadEffect(const char* filePath)
{
    comAudioEngine()->preloadEffect(filePath);
    // Overwrites the path that background music uses too: after preloading a song and then an
    // effect, playBackgroundMusic() would pass the effect's path.
    setFile(filePath);
    setLoop(false);
}

// Leaves _filePath as it is, so a later playEffect() still asks for that file.
void ComAudio::unloadEffect(const char* filePath) { comAudioEngine()->unloadEffect(filePath); }
// Null becomes an empty path, because assigning a null pointer to a std::string is undefined.
void ComAudio::setFile(const char* filePath) { _filePath = filePath != nullptr ? filePath : ""; }
// The pointer belongs to _filePath and may become invalid with the next setFile or preload.
const char* ComAudio::getFile() { return _filePath.c_str(); }
void ComAudio::setLoop(bool loop) { _loop = loop; }
bool ComAudio::isLoop() { return _loop; }

} // namespace studio
