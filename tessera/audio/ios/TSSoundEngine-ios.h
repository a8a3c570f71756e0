#pragma once
// The effects engine under the simple audio engine: sounds loaded whole into numbered
// buffers of the sound library, played on up to 32 sources taken in rotation from
// source groups; the sound id of a play is the source's name. It works in a context
// of its own on the shared output device and binds it on every call, so its listener
// gain (the effects volume) never reaches the audio engine's sounds.
//
// Beside it: SASoundSource (one source locked for one caller), SAUtilities (bundle
// paths), SAAsynchBufferLoader (loads on an operation queue) and
// SAAudioInterruptTargetGroup (mute and enable passed on to members). Main thread,
// except the asynchronous loader, whose loads are serialised with the main thread's.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"

namespace tessera {
namespace host {
class OperationQueue;
namespace al {
struct Context;
}
} // namespace host
} // namespace tessera

namespace simpleaudio {

// Sound ids that are not sources.
const unsigned int SA_SOUND_CANNOT_PLAY = 0xFEEDBAB;  // disabled, not working, buffer not loaded, group blocked
const unsigned int SA_NO_SOURCE = 0xFEEDFAC;          // no source free, or starting it failed

extern const char* const kSAN_BadAlContext;
extern const char* const kSAN_AsynchLoadComplete;

// What mute and enable reach: the engine, its sources, the music channels, groups.
class SAAudioInterruptProtocol {
public:
    virtual ~SAAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class SAUtilities {
public:
    // An absolute path unchanged; otherwise the bundle's file of that name in the
    // directory the other components name, or the path unchanged when there is none.
    static std::string fullPathFromRelativePath(const std::string& path);
};

struct SABufferLoadRequest {
    int soundId;
    std::string filePath;
};

class SASoundSource;

class SASoundEngine : public tessera::Ref, public SAAudioInterruptProtocol {
public:
    static constexpr int kSourceLimit = 32;
    static constexpr int kInitialBuffers = 64;
    static constexpr int kBufferGrowth = 16;

    struct BufferInfo {
        unsigned bufferId = 0;
        int bufferState = 0;  // 0 empty, 1 loaded, 2 failed
        void* bufferData = nullptr;
        int format = 0;
        int sizeInBytes = 0;
        int frequencyInHz = 0;
    };
    struct SourceInfo {
        bool usable = false;
        unsigned sourceId = 0;
        unsigned attachedBufferId = 0;
    };
    struct SourceGroup {
        int nextIndex = 0;
        int cursor = 0;
        int count = 0;
        bool blocked = false;
        bool nonInterruptible = false;
        std::vector<int> sourceStatuses;  // (source index << 1) | lock bit
    };

    // The mixer's output rate, before the first engine starts (44100 unless set).
    static void setMixerSampleRate(int rate);

    SASoundEngine();
    ~SASoundEngine() override;
    bool init();

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    void loadBuffersAsynchronously(const std::vector<SABufferLoadRequest>& requests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;

    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group locked for the caller, with the sound attached; null when none.
    SASoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(unsigned int soundId);
    void pauseSound(unsigned int soundId);
    void resumeSound(unsigned int soundId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    void stopSourceGroup(int sourceGroupId);
    // Group sizes; elements that are not numbers count 0.
    void defineSourceGroups(const tessera::ValueVector& sizes);
    void defineSourceGroups(const int* sizes, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible);
    // YES blocks the group (and stops its sources); NO lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    float masterGain();
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    unsigned long long sourceGroupTotal() const { return _sourceGroupTotal; }
    int sourceTotal() const { return _sourceTotal; }
    bool functioning() const { return _functioning; }
    bool getGainWorks() const { return _getGainWorks; }
    int lastErrorCode() const { return _lastErrorCode; }
    tessera::host::al::Context* openALContext() const { return _context; }
    float asynchLoadProgress() const;
    void setAsynchLoadProgress(float progress);
    int bufferTotal() const { return _bufferTotal; }
    const SourceInfo& sourceInfo(int index) const { return _sources[size_t(index)]; }

    // The engine's context: current for its calls unless an interruption suspended it.
    bool isContextCurrent() const { return _contextCurrent; }
    void setContextCurrent(bool current);
    void bindContext() const;

    // Used by SASoundSource.
    void _soundSourcePreRelease(SASoundSource* source);
    bool _soundSourceAttachToBuffer(SASoundSource* source, int soundId);
    void _lockSource(int sourceIndex, bool lock);

private:
    bool _startOpenAL();
    void _generateSources();
    bool _generateBuffers(int first, int last);
    void _redefineSourceGroups(const int* sizes, int total);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    bool _growBuffers(int soundId);

    std::vector<BufferInfo> _buffers;
    std::vector<SourceInfo> _sources;
    std::vector<SourceGroup> _sourceGroups;
    tessera::host::al::Context* _context = nullptr;
    bool _contextCurrent = false;
    bool _deviceOpen = false;
    unsigned long long _sourceGroupTotal = 0;
    float _preMuteGain = 1.0f;
    std::recursive_mutex _mutexBufferLoad;
    bool _mute = false;
    bool _enabled = true;
    bool _functioning = false;
    bool _getGainWorks = false;
    int _lastErrorCode = 0;
    mutable std::mutex _progressMutex;
    float _asynchLoadProgress = 0.0f;
    int _sourceTotal = 0;
    int _bufferTotal = 0;
    std::vector<std::unique_ptr<tessera::host::OperationQueue>> _loadQueues;
};

class SASoundSource : public tessera::Ref, public SAAudioInterruptProtocol {
public:
    static SASoundSource* create(unsigned sourceId, unsigned sourceIndex, SASoundEngine* engine);
    ~SASoundSource() override;

    void setPitch(float pitch);
    float pitch();
    void setGain(float gain);
    float gain();
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();
    bool play();
    bool stop();
    bool pause();
    bool rewind();
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    int lastError() const { return _lastError; }

    unsigned sourceId() const { return _sourceId; }
    unsigned sourceIndex() const { return _sourceIndex; }
    void _setSoundIdField(int soundId) { _soundId = soundId; }

private:
    SASoundSource(unsigned sourceId, unsigned sourceIndex, SASoundEngine* engine);
    int _readError();

    unsigned _sourceId;
    unsigned _sourceIndex;
    SASoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
    int _lastError = 0;
};

class SAAudioInterruptTargetGroup : public SAAudioInterruptProtocol {
public:
    void addAudioInterruptTarget(SAAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(SAAudioInterruptProtocol* target);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    size_t size() const { return _children.size(); }

private:
    std::vector<SAAudioInterruptProtocol*> _children;
    bool _mute = false;
    bool _enabled = true;
};

// Reads a sound file as PCM for a buffer: WAV (or a name without extension) as stored,
// 8 or 16-bit little-endian integer samples; anything else decoded to 16 bits. At most
// two channels. Allocates only as the file delivers data. False when unreadable.
bool saReadSoundFile(const std::string& fullPath, std::vector<char>* pcm, int* format, int* frequency);

} // namespace simpleaudio
