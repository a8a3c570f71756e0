/*
 * Gives a game object music and effect playback as a component, keeping one file path and one loop
 * flag of its own beside the calls that take a path as argument. Instances come from create or,
 * for code that only knows a class name, from createInstance, which hands back the base Ref type.
 */
#pragma once
#include <string>

#include "tessera/scene2d/TSComponent.h"

namespace studio {

// Background music and effects of a game object, through the simple audio engine. Removing the
// component, or its owner leaving the scene, stops all music and effects.
class ComAudio : public tessera::Component {
public:
    static ComAudio* create();
    static tessera::Ref* createInstance();

    bool init() override;
    bool serialize(void* data) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    void end();
    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void playBackgroundMusic(const char* filePath);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    // The returned number identifies the sound that was started: pauseEffect, resumeEffect and
    // stopEffect take such an id, while the variants for all effects need none.
    unsigned int playEffect(const char* filePath, bool loop);
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);
    void setFile(const char* filePath);
    const char* getFile();
    void setLoop(bool loop);
    bool isLoop();

protected:
    // Protected, so that outside code cannot construct a component directly and goes through the
    // static creators.
    ComAudio();

private:
    void stopEverything();

    std::string _filePath;
    // False until set, so a fresh component does not loop.
    bool _loop = false;
};

} // namespace studio
