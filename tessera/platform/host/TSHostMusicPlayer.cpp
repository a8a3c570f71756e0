/*
 * Plays a long sound by decoding it in small chunks on the player's own thread and queueing them
 * on one audio source. Calls on the player set flags under _mutex and notify _wake; run() acts on
 * them at its next turn, and it alone touches the source and its buffers. The thread starts at the
 * first prepareToPlay() or play(). With it the player takes a share in one counted context, which
 * the destructor gives back after joining.
 */
#include "tessera/platform/host/TSHostMusicPlayer.h"

#include <chrono>
#include <deque>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioFile.h"
#include "tessera/platform/host/TSHostAudioSession.h"

namespace tessera {
namespace host {

namespace {

// Four chunks of 4096 frames hold about 0.37 s at 44.1 kHz, so a poll every 20 ms has time to
// refill a finished buffer before the queue runs out.
constexpr int kMusicPlayerBuffers = 4;
constexpr int kMusicPlayerChunkFrames = 4096;  // about 0.09 s at 44.1 kHz
constexpr auto kMusicPlayerPoll = std::chrono::milliseconds(20);

// The context every music player plays in, made with the first player's thread and
// destroyed after the last one.
struct MusicPlayerShared {
    std::mutex mutex;
    al::Context* context = nullptr;
    int users = 0;
    int live = 0;
};

MusicPlayerShared& musicPlayerShared() {
    static MusicPlayerShared shared;
    return shared;
}

al::Context* musicPlayerAcquireContext() {
    MusicPlayerShared& s = musicPlayerShared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.context == nullptr) {
        if (!al::openDevice()) return nullptr;
        s.context = al::createContext();
        if (s.context == nullptr) {
            al::closeDevice();
            return nullptr;
        }
    }
    ++s.users;
    return s.context;
}

void musicPlayerReleaseContext() {
    MusicPlayerShared& s = musicPlayerShared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // With users at 2, the first release only brings it to 1; the second reaches 0 and destroys
    // the context before closing its device.
    if (s.users == 0 || --s.users > 0) return;
    al::destroyContext(s.context);
    s.context = nullptr;
    al::closeDevice();
}

} // namespace

int MusicPlayer::liveCount() {
    MusicPlayerShared& s = musicPlayerShared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live;
}

MusicPlayer::MusicPlayer(const std::string& path) : _path(path), _alive(std::make_shared<bool>(true)) {
    {
        MusicPlayerShared& s = musicPlayerShared();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Counted before any early return, because the destructor always takes one off, even for a
        // player whose file failed to open.
        ++s.live;
    }
    AudioFile probe;
    if (!probe.open(path)) {
        _error = probe.status();
        return;
    }
    const AudioFile::DataFormat& format = probe.dataFormat();
    if (format.channels > 2) {
        _error = AudioFile::UNREADABLE;
        return;
    }
    _sampleRate = int(format.sampleRate);
    _channels = format.channels;
    _duration = double(format.frames) / format.sampleRate;
    AudioSession::sharedInstance().addInterruptionTarget(this, [this](bool began) { interruption(began); });
}

MusicPlayer::~MusicPlayer() {
    *_alive = false;
    // The registered callback captures this, so it goes before the rest is torn down.
    AudioSession::sharedInstance().removeInterruptionTarget(this);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    // A joinable thread means startThread() took a context share. It is released only after the
    // join, since the thread deletes its source and buffers in that context.
    if (_thread.joinable()) {
        _thread.join();
        musicPlayerReleaseContext();
    }
    MusicPlayerShared& s = musicPlayerShared();
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.live;
}

void MusicPlayer::startThread() {
    if (_thread.joinable() || _error != 0) return;
    if (musicPlayerAcquireContext() == nullptr) {
        _error = AudioFile::UNREADABLE;
        return;
    }
    _thread = std::thread(&MusicPlayer::run, this);
}

bool MusicPlayer::prepareToPlay() {
    startThread();
    return _error == 0;
}

bool MusicPlayer::play() {
    startThread();
    if (_error != 0) return false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _wantPlaying = true;
        _playing = true;
    }
    _wake.notify_all();
    return true;
}

void MusicPlayer::pause() {
    if (_error != 0) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _wantPlaying = false;
        _playing = false;
    }
    _wake.notify_all();
}

void MusicPlayer::stop() { pause(); }

double MusicPlayer::currentTime() const {
    if (_sampleRate <= 0) return 0.0;
    return double(_positionFrames.load()) / _sampleRate;
}

void MusicPlayer::setCurrentTime(double seconds) {
    if (_error != 0) return;
    if (seconds < 0.0) seconds = 0.0;
    if (seconds > _duration) seconds = _duration;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _seekPending = true;
        // For 1.5 s at 44100 Hz the frame is 66150. Storing the position here too lets
        // currentTime() report the new place at once, even while paused or before the thread
        // exists.
        _seekFrame = int64_t(seconds * _sampleRate);
        _positionFrames = _seekFrame;
    }
    _wake.notify_all();
}

void MusicPlayer::setVolume(float volume) {
    _volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _volumeDirty = true;
    }
    _wake.notify_all();
}

void MusicPlayer::setNumberOfLoops(long loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _loops = loops;
    _loopsLeft = loops;
}

// Nothing resumes by itself when an interruption ends; the delegate has to call play() if it wants
// that.
void MusicPlayer::interruption(bool began) {
    if (began) {
        pause();
        if (_delegate != nullptr) _delegate->musicPlayerBeginInterruption(this);
    } else if (_delegate != nullptr) {
        _delegate->musicPlayerEndInterruption(this);
    }
}

void MusicPlayer::finishedOnThread() {
    // The call runs later on the main thread, when the player may be gone; the weak pointer and
    // its flag are tested before any member is touched.
    std::weak_ptr<bool> alive = _alive;
    EngineServices::getInstance()->getScheduler()->performFunctionInMainThread([this, alive] {
        std::shared_ptr<bool> still = alive.lock();
        if (still && *still && _delegate != nullptr) _delegate->musicPlayerDidFinishPlaying(this, true);
    });
}

void MusicPlayer::run() {
    AudioFile file;
    if (!file.open(_path)) return;
    al::bindContext(musicPlayerShared().context);
    unsigned source = 0;
    unsigned buffers[kMusicPlayerBuffers] = {};
    al::getError();
    al::genSources(1, &source);
    al::genBuffers(kMusicPlayerBuffers, buffers);
    if (al::getError() != al::NO_ERROR) {
        al::bindContext(nullptr);
        return;
    }
    struct Queued {
        unsigned buffer;
        int64_t start;
    };
    std::deque<Queued> queued;
    std::vector<unsigned> free(buffers, buffers + kMusicPlayerBuffers);
    std::vector<int16_t> scratch(size_t(kMusicPlayerChunkFrames) * _channels);
    const int format = _channels == 2 ? al::FORMAT_STEREO16 : al::FORMAT_MONO16;
    int64_t readPos = 0;
    bool atEnd = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _loopsLeft = _loops;
    }

    // Held except while waiting on _wake, so a flag set by a caller can't slip in between the
    // tests below and the sleep.
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_seekPending) {
            _seekPending = false;
            al::sourceStop(source);
            al::sourcei(source, al::BUFFER, 0);
            queued.clear();
            free.assign(buffers, buffers + kMusicPlayerBuffers);
            file.seek(_seekFrame);
            readPos = _seekFrame;
            atEnd = false;
        }
        if (_volumeDirty) {
            _volumeDirty = false;
            al::sourcef(source, al::GAIN, _volume);
        }
        const bool want = _wantPlaying;
        if (want) {
            for (int done = al::getSourcei(source, al::BUFFERS_PROCESSED); done > 0 && !queued.empty(); --done) {
                unsigned buffer = 0;
                al::sourceUnqueueBuffers(source, 1, &buffer);
                queued.pop_front();
                free.push_back(buffer);
            }
            // Set after a rewind until frames arrive, so a file that yields none ends instead of
            // rewinding for ever.
            bool wrapped = false;
            while (!free.empty() && !atEnd) {
                int64_t got = file.readFrames16(scratch.data(), kMusicPlayerChunkFrames);
                if (got == 0) {
                    if (_loopsLeft != 0 && !wrapped) {
                        // With _loops at 2, the count goes 2, 1, 0 over two rewinds and the third
                        // pass ends; a negative count is left as it is and never runs out.
                        if (_loopsLeft > 0) --_loopsLeft;
                        file.seek(0);
                        readPos = 0;
                        wrapped = true;
                        continue;
                    }
                    atEnd = true;
                    break;
                }
                wrapped = false;
                unsigned buffer = free.back();
                free.pop_back();
                al::bufferData(buffer, format, scratch.data(), int(got * 2 * _channels), _sampleRate);
                al::sourceQueueBuffers(source, 1, &buffer);
                queued.push_back(Queued{buffer, readPos});
                readPos += got;
            }
            const int state = al::getSourcei(source, al::SOURCE_STATE);
            // Reading to the end isn't enough: the buffers already queued must be played and
            // unqueued first.
            if (queued.empty() && atEnd) {
                // The last loop has been heard: back to the start, not playing.
                _wantPlaying = false;
                _playing = false;
                _loopsLeft = _loops;
                // The rewind goes through the seek branch at the top of the loop, which resets the
                // file, the buffers and atEnd for the next play.
                _seekPending = true;
                _seekFrame = 0;
                _positionFrames = 0;
                finishedOnThread();
                continue;
            }
            // Starts the source the first time, and again after a pause, a seek or an emptied
            // queue.
            if (state != al::PLAYING) al::sourcePlay(source);
            // The offset counts from the oldest buffer still queued: one that starts at frame 8192
            // with an offset of 100 gives 8292. After a rewind the starts count from 0 again.
            if (!queued.empty()) _positionFrames = queued.front().start + al::getSourcei(source, al::SAMPLE_OFFSET);
            _wake.wait_for(lock, kMusicPlayerPoll);
        } else {
            if (al::getSourcei(source, al::SOURCE_STATE) == al::PLAYING) al::sourcePause(source);
            _wake.wait(lock);
        }
    }
    lock.unlock();
    al::sourceStop(source);
    al::sourcei(source, al::BUFFER, 0);
    al::deleteSources(1, &source);
    al::deleteBuffers(kMusicPlayerBuffers, buffers);
    al::bindContext(nullptr);
}

} // namespace host
} // namespace tessera
