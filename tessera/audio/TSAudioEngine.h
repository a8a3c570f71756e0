#pragma once
// The audio engine: any number of sounds at once, each an integer audio id, with
// instance limits, per-profile rate limits, volume, loop, seeking and finish callbacks.
// Static members only, all called on the main thread. Sound output and decoding belong
// to the implementation (AudioEngineImpl), made on first use; files decode on a pool of
// four loading threads owned here.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace tessera {
namespace experimental {

class AudioEngineImpl;

// Limits shared by the plays made under one name. Scripts make it as "tsexp.AudioProfile".
class AudioProfile {
public:
    AudioProfile() = default;

    std::string name;
    // Most ids alive at once under this profile; 0: no limit.
    unsigned int maxInstances = 0;
    // Least time between two accepted plays, seconds; at or below 0.0001: no limit.
    double minDelay = 0.0;
};

class AudioEngine {
public:
    enum class AudioState : int { ERROR = -1, INITIALIZING = 0, PLAYING = 1, PAUSED = 2 };

    static constexpr int MAX_INSTANCES = 24;
    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;

    static bool lazyInit();
    // Joins the loading threads, then ends the implementation; every id dies with it.
    static void end();

    // The audio id, or -1 (missing file, a limit, no free source).
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float sec);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static int getState(int audioID);
    // Called on the main thread with the id and the path as passed to play2d when the
    // sound ends by itself (not when stopped).
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    static int getMaxAudioInstance();
    // 1 to 24; false (unchanged) otherwise.
    static bool setMaxAudioInstance(int maxInstances);

    static void uncache(const std::string& filePath);
    static void uncacheAll();

    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();

    static void preload(const std::string& filePath) { preload(filePath, nullptr); }
    // The callback, when given, learns on the main thread whether the sound decoded.
    static void preload(const std::string& filePath, std::function<void(bool isSuccess)> callback);

    // ---- used by the implementation ----
    static void forgetInstance(int audioID);
    static void addLoadTask(const std::function<void()>& task);
    // Sets the id's state to playing when it is still live and was issued by the
    // implementation of `generation` (ids of an ended implementation never match).
    static void markPlaying(int audioID, unsigned generation);
    // The path of a live id ("" otherwise).
    static std::string filePathOf(int audioID);
    // Counts ends: each new implementation belongs to the next generation.
    static unsigned generation();
    // The running implementation, or null (tests and benchmarks).
    static AudioEngineImpl* implementation();

private:
    struct ProfileUsage {
        AudioProfile profile;
        std::list<int> ids;  // live ids played under the profile, in order of play
        double lastPlayTime = 0.0;
    };
    struct AudioInstanceInfo {
        const std::string* filePath = nullptr;  // the key of the path table
        ProfileUsage* profileUsage = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = TIME_UNKNOWN;
        AudioState state = AudioState::INITIALIZING;
    };
    class AudioLoadPool;

    static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
    static std::unordered_map<std::string, ProfileUsage> _audioPathProfileHelperMap;
    static std::unordered_map<int, AudioInstanceInfo> _audioIDInfoMap;
    static ProfileUsage* _defaultProfileHelper;
    static int _maxInstances;
    static AudioEngineImpl* _audioEngineImpl;
    static AudioLoadPool* _threadPool;
    static unsigned _generation;
};

} // namespace experimental
} // namespace tessera
