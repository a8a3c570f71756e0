#pragma once
// The host's stand-in for the platform's audio player (long sounds, background
// music): a file decoded as it plays (AudioFile) and streamed through a source of a
// context of its own on the shared output device (TSHostAL). Every call returns at
// once; a thread per player does the decoding and the sound library's calls.
//
// isPlaying is true from play until pause, stop, an interruption or the end of the
// last loop. numberOfLoops: 0 plays once, n plays n + 1 times, any negative number
// loops for ever. A file that cannot be opened leaves an inert player with error()
// non-zero: every call on it does nothing. The delegate is called on the main thread
// (the scheduler's queue) for the end of playing, and on the posting thread for the
// audio session's interruptions (playing pauses when one begins). Main thread only.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tessera {
namespace host {

class MusicPlayer;

class MusicPlayerDelegate {
public:
    virtual ~MusicPlayerDelegate() = default;
    virtual void musicPlayerDidFinishPlaying(MusicPlayer* player, bool successfully) = 0;
    virtual void musicPlayerBeginInterruption(MusicPlayer*) {}
    virtual void musicPlayerEndInterruption(MusicPlayer*) {}
};

class MusicPlayer {
public:
    explicit MusicPlayer(const std::string& path);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // 0 when the file opened; the decoder's status otherwise.
    long error() const { return _error; }
    const std::string& path() const { return _path; }

    bool prepareToPlay();
    bool play();
    void pause();
    // Stops playing; the position stays where it was (play goes on from there).
    void stop();
    bool isPlaying() const { return _playing.load(); }

    double duration() const { return _duration; }
    // Seconds from the start of the file of what is being heard.
    double currentTime() const;
    void setCurrentTime(double seconds);
    float volume() const { return _volume.load(); }
    void setVolume(float volume);
    long numberOfLoops() const { return _loops.load(); }
    void setNumberOfLoops(long loops);

    void setDelegate(MusicPlayerDelegate* delegate) { _delegate = delegate; }
    MusicPlayerDelegate* delegate() const { return _delegate; }

    // How many of these players exist now (tests check that none is left behind).
    static int liveCount();

private:
    void startThread();
    void run();
    void finishedOnThread();
    void interruption(bool began);

    std::string _path;
    long _error = 0;
    double _duration = 0.0;
    int _sampleRate = 0;
    int _channels = 0;

    MusicPlayerDelegate* _delegate = nullptr;
    std::shared_ptr<bool> _alive;  // cleared by the destructor; queued delegate calls test it

    // Shared with the thread, under _mutex.
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    bool _wantPlaying = false;
    bool _seekPending = false;
    int64_t _seekFrame = 0;
    bool _volumeDirty = true;
    long _loopsLeft = 0;
    std::atomic<bool> _playing{false};
    std::atomic<int64_t> _positionFrames{0};
    std::atomic<float> _volume{1.0f};
    std::atomic<long> _loops{0};
    std::thread _thread;
};

} // namespace host
} // namespace tessera
