#pragma once
// The older sound interface: one piece of background music and short sound effects,
// addressed by file name. Scripts reach it as "ts.SimpleAudioEngine"; every operation
// resolves its path through FileUtils and forwards to the platform side
// (SASimpleAudioEngine), which is made, with the audio session and the effects engine,
// at the first call of any operation. Main thread.

namespace simpleaudio {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    // Ends this object and the platform side; a later call starts everything anew.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag is not passed on: the music always keeps its data.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to 0..1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    // Clamped to 0..1.
    virtual void setEffectsVolume(float volume);
    // The sound id: the source it plays on, or 0xFEEDBAB (cannot play) or 0xFEEDFAC (no source).
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine();
    virtual ~SimpleAudioEngine();
};

} // namespace simpleaudio
