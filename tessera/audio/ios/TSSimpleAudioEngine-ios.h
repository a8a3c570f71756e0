#pragma once
// The platform side of the simple audio engine: one shared object that every
// operation of the engine-side SimpleAudioEngine is forwarded to, over the audio
// manager (music channel, session, mute and enable), the effects engine and the buffer
// manager that maps effect file names to the effects engine's buffer ids. Main thread.

#include <string>
#include <unordered_map>
#include <vector>

namespace simpleaudio {

class SAAudioManager;
class SASoundEngine;
class SASoundSource;

// Effect file path (exactly as passed) -> buffer id of the effects engine; released
// ids are reused, the last released first.
class SABufferManager {
public:
    explicit SABufferManager(SASoundEngine* soundEngine);

    // The path's buffer id, loading it into a new id when `create` is set; -1 when the
    // path is not loaded (and not created) or does not load.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

    int nextBufferId() const { return _nextBufferId; }
    const std::vector<int>& freedBuffers() const { return _freedBuffers; }

private:
    SASoundEngine* _soundEngine;  // not retained
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    int _nextBufferId = 0;
};

class SASimpleAudioEngine {
public:
    // Made on first use, with the audio manager (and so the session and the effects engine).
    static SASimpleAudioEngine* sharedEngine();
    // Ends the audio manager and the shared engine.
    static void end();
    // The shared engine when it exists; never creates it.
    static SASimpleAudioEngine* current();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);  // loops
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const std::string& filePath, bool loop);
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    SASoundSource* soundSourceForFile(const std::string& filePath);

    SAAudioManager* audioManager() const;
    SASoundEngine* soundEngine() const;
    SABufferManager* bufferManager() const;

private:
    SASimpleAudioEngine();
    ~SASimpleAudioEngine();

    bool _mute = false;
    bool _enabled = true;
};

} // namespace simpleaudio
