/*
 * Decodes video files to RGBA frames with FFmpeg and plays them against the run loop's clock. A
 * player owns a decoder and keeps one shown frame and one read ahead; advanceMoviePlayers, called
 * on each display refresh, moves playing movies on to the frame due. State and finish notices are
 * posted to a later main turn rather than sent from inside the call, so an observer may destroy
 * the player that notifies it.
 */
#include "tessera/platform/host/TSHostMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <set>

#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/host/TSHostLibrary.h"
#include "tessera/platform/host/TSHostWebView.h"

namespace tessera {
namespace host {

// ---- FFmpeg, opened with the first movie ----

namespace {

// Every FFmpeg function the decoder calls. They are looked up when the first movie opens:
// linked in, FFmpeg and the codecs it brings (more than a hundred libraries) would be
// loaded by every launch, and only some games play movies.
#define TS_MOVIE_FUNCTIONS(X)                                                                                  \
    X(avformat_open_input) X(avformat_find_stream_info) X(avformat_close_input) X(av_find_best_stream)        \
    X(av_read_frame) X(av_seek_frame) X(avcodec_alloc_context3) X(avcodec_free_context)                     \
    X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_send_packet) X(avcodec_receive_frame)         \
    X(avcodec_flush_buffers) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_frame_alloc)       \
    X(av_frame_free) X(av_frame_unref) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext)

// Holds one pointer for each name in TS_MOVIE_FUNCTIONS, so a new FFmpeg call in the decoder needs
// its name added to that list.
struct FFmpeg {
// The type comes from FFmpeg's own header, so a pointer cannot drift from the declared signature.
#define TS_MOVIE_POINTER(name) decltype(&::name) name = nullptr;
    TS_MOVIE_FUNCTIONS(TS_MOVIE_POINTER)
#undef TS_MOVIE_POINTER
};

// Null (logged once) when FFmpeg cannot be loaded: then no movie is readable.
const FFmpeg* ffmpeg() {
    // The FFmpeg the engine was compiled against; libavformat brings libavcodec and
    // libavutil with it.
    static const FFmpeg* s_loaded = loadLibraryFunctions<FFmpeg>(
        "HostMovie",
        {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
         "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)},
        [](const HostLibraries& libraries, FFmpeg& f) {
            bool complete = true;
// The lookup stands before the && so that it still runs after an earlier failure, and every
// missing function is logged.
#define TS_MOVIE_LOOKUP(name) complete = libraries.find(#name, &f.name) && complete;
            TS_MOVIE_FUNCTIONS(TS_MOVIE_LOOKUP)
#undef TS_MOVIE_LOOKUP
            return complete;
        });
    return s_loaded;
}

} // namespace

// ---- Decoder ----

struct MovieDecoder::State {
    const FFmpeg& f = *ffmpeg();  // a state is made only once FFmpeg is loaded
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // Seconds per unit of the stream's timestamps.
    double timeBase = 0;
    // Set when the file is exhausted and the decoder is only giving up the frames it still holds.
    bool draining = false;

    // Also cleans up after an open() that failed halfway: FFmpeg's free functions used here accept
    // members that are still null.
    ~State() {
        if (scaler != nullptr) f.sws_freeContext(scaler);
        f.av_frame_free(&frame);
        f.av_packet_free(&packet);
        f.avcodec_free_context(&codec);
        if (format != nullptr) f.avformat_close_input(&format);
    }
};

MovieDecoder::MovieDecoder() = default;
// Defined after State, because destroying the owned state needs its complete type.
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const std::string& path) {
    if (ffmpeg() == nullptr) return false;
    // Built in a local and moved into _s only on success, so each early return frees the partial
    // state and leaves _s as it was.
    auto s = std::make_unique<State>();
    const FFmpeg& f = s->f;
    if (f.avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) != 0) return false;
    if (f.avformat_find_stream_info(s->format, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    s->stream = f.av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s->stream < 0 || codec == nullptr) return false;
    AVStream* stream = s->format->streams[s->stream];
    s->codec = f.avcodec_alloc_context3(codec);
    if (s->codec == nullptr || f.avcodec_parameters_to_context(s->codec, stream->codecpar) < 0) return false;
    if (f.avcodec_open2(s->codec, codec, nullptr) < 0) return false;
    s->packet = f.av_packet_alloc();
    s->frame = f.av_frame_alloc();
    if (s->packet == nullptr || s->frame == nullptr) return false;
    s->timeBase = av_q2d(stream->time_base);
    // The container's duration, in AV_TIME_BASE units, is preferred; the stream's own is in its
    // time base, so 180000 units of 1/90000 s make 2 s. When neither is known, _duration keeps its
    // value.
    if (s->format->duration > 0) {
        _duration = static_cast<double>(s->format->duration) / AV_TIME_BASE;
    } else if (stream->duration > 0) {
        _duration = static_cast<double>(stream->duration) * s->timeBase;
    }
    _s = std::move(s);
    return true;
}

bool MovieDecoder::nextFrame(std::vector<uint8_t>* rgba, int* width, int* height, double* pts) {
    if (!_s) return false;
    State& s = *_s;
    const FFmpeg& f = s.f;
    // A decoder may need several packets before it gives a frame, so this feeds it until one comes
    // out. EAGAIN asks for more input; other errors end the reading.
    while (true) {
        const int got = f.avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) break;
        if (got == AVERROR_EOF) return false;
        if (got != AVERROR(EAGAIN)) return false;
        if (s.draining) return false;
        const int read = f.av_read_frame(s.format, s.packet);
        if (read < 0) {
            // A null packet tells the decoder that input has ended. The loop then collects its
            // delayed frames until it answers AVERROR_EOF; without this the movie's last frames
            // could be lost.
            s.draining = true;
            f.avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        // Packets of other streams, such as sound, are read and dropped.
        if (s.packet->stream_index == s.stream) f.avcodec_send_packet(s.codec, s.packet);
        f.av_packet_unref(s.packet);
    }
    const int w = s.frame->width;
    const int h = s.frame->height;
    // The context is reused while size and format stay the same and replaced when they change
    // mid-stream. Source and target sizes are equal, so only the pixel format is converted.
    s.scaler = f.sws_getCachedContext(s.scaler, w, h, static_cast<AVPixelFormat>(s.frame->format), w, h,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) return false;
    rgba->resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint8_t* planes[1] = {rgba->data()};
    const int strides[1] = {w * 4};
    f.sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, h, planes, strides);
    *width = w;
    *height = h;
    // A timestamp of 45000 in units of 1/90000 s becomes 0.5 s; a frame without one is given time
    // 0.
    const int64_t t = s.frame->best_effort_timestamp;
    *pts = t == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(t) * s.timeBase;
    f.av_frame_unref(s.frame);
    return true;
}

bool MovieDecoder::seek(double seconds) {
    if (!_s) return false;
    State& s = *_s;
    const FFmpeg& f = s.f;
    const auto target = static_cast<int64_t>(seconds / s.timeBase);
    // The backward flag lands on a keyframe at or before the target, since decoding can only start
    // cleanly from one. The next frames may thus be earlier than asked for, and showUpTo runs
    // through them.
    if (f.av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Drops frames held from the old position and lets a decoder that had reached the end accept
    // packets again; the draining flag has to be cleared with it.
    f.avcodec_flush_buffers(s.codec);
    s.draining = false;
    return true;
}

// ---- Player ----

namespace {

// The live players: constructors insert and destructors erase, so membership tells whether a
// pointer may still be used.
std::set<MoviePlayer*>& hostMoviePlayers() {
    static std::set<MoviePlayer*> s_players;
    return s_players;
}

// Sharing the run loop's clock makes movies step with the refreshes in deterministic mode.
double hostMovieClock() { return HostRunLoop::getMain()->now(); }

} // namespace

MovieSettings& movieSettings() {
    static MovieSettings s_settings;
    return s_settings;
}

void advanceMoviePlayers() {
    // A notice may destroy players: advance a copy of the set, skipping the dead.
    const std::set<MoviePlayer*> players = hostMoviePlayers();
    for (MoviePlayer* player : players) {
        // The live set is searched by address, so a player destroyed earlier in this loop is never
        // dereferenced.
        if (hostMoviePlayers().count(player) != 0) player->advance();
    }
}

MoviePlayer::MoviePlayer(const std::string& source, MovieSourceType type) : _source(source), _type(type) {
    hostMoviePlayers().insert(this);
    std::string path = source;
    if (type == MovieSourceType::STREAMING) {
        // A streaming address is played from the local file that the settings map it to; without
        // an entry the path is empty and the movie counts as unreadable.
        const auto found = movieSettings().urlFiles.find(source);
        path = found != movieSettings().urlFiles.end() ? found->second : std::string();
    }
    auto decoder = std::make_unique<MovieDecoder>();
    if (!path.empty() && decoder->open(path)) {
        // Stored only after a successful open, so a non-null _decoder means a readable movie,
        // which the other methods test.
        _decoder = std::move(decoder);
        // The first frame is ready before play() is called.
        showUpTo(0);
    } else {
        postFinish();  // unreadable: the finish notice while stopped
    }
}

MoviePlayer::~MoviePlayer() {
    *_alive = false;
    hostMoviePlayers().erase(this);
}

bool MoviePlayer::isReadable() const { return _decoder != nullptr; }

double MoviePlayer::duration() const { return _decoder ? _decoder->duration() : 0.0; }

double MoviePlayer::currentPlaybackTime() const {
    if (_state != MoviePlaybackState::PLAYING) return _mediaTime;
    // With _mediaTime 2.0 noted at clock 10.0, a clock of 10.5 gives 2.5, never past the duration.
    return std::min(duration(), _mediaTime + (hostMovieClock() - _clockAtMediaTime));
}

void MoviePlayer::setState(MoviePlaybackState state) {
    if (_state == state) return;
    _state = state;
    // The weak copy expires with the player, so a notice still queued at its destruction is
    // dropped before it touches any member. The observer is read at delivery, not when posting.
    std::weak_ptr<bool> alive = _alive;
    postToNextMainTurn([this, alive]() {
        if (!alive.expired() && _observer != nullptr) _observer->moviePlaybackStateDidChange(this);
    });
}

void MoviePlayer::postFinish() {
    std::weak_ptr<bool> alive = _alive;
    postToNextMainTurn([this, alive]() {
        if (!alive.expired() && _observer != nullptr) _observer->moviePlaybackDidFinish(this);
    });
}

void MoviePlayer::play() {
    if (!_decoder || _state == MoviePlaybackState::PLAYING) return;
    if (_mediaTime >= duration()) setCurrentPlaybackTime(0);  // played to the end: from the start
    // Restarting from the current clock keeps the time spent paused out of the position.
    _clockAtMediaTime = hostMovieClock();
    setState(MoviePlaybackState::PLAYING);
}

void MoviePlayer::pause() {
    if (_state != MoviePlaybackState::PLAYING) return;
    // Must come before the state change, because currentPlaybackTime() follows the clock only
    // while PLAYING.
    _mediaTime = currentPlaybackTime();
    setState(MoviePlaybackState::PAUSED);
}

void MoviePlayer::stop() {
    if (!_decoder) return;
    // Remembered before the state changes, so stopping a stopped player rewinds it without a
    // second finish notice.
    const bool wasStopped = _state == MoviePlaybackState::STOPPED;
    setState(MoviePlaybackState::STOPPED);
    setCurrentPlaybackTime(0);
    if (!wasStopped) postFinish();
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (!_decoder) return;
    const double target = std::max(0.0, std::min(seconds, duration()));
    _decoder->seek(target);
    // An empty _frame makes showUpTo accept the first decoded frame even if it lies after the
    // target, and clearing _hasNext discards the frame read ahead from the old position.
    _frame.clear();
    _hasNext = false;
    _mediaTime = target;
    _clockAtMediaTime = hostMovieClock();
    showUpTo(target);
}

void MoviePlayer::showUpTo(double mediaTime) {
    if (!_decoder) return;
    // Frames come in order; one is read ahead. The last one not after the time is shown
    // (the first one from the start).
    while (true) {
        if (!_hasNext) {
            _hasNext = _decoder->nextFrame(&_next, &_nextWidth, &_nextHeight, &_nextPts);
            // At the end of the stream the last frame stays on show.
            if (!_hasNext) return;
        }
        // With frames at 0, 0.04 and 0.08 and a time of 0.05, the one at 0.04 is shown and 0.08
        // waits in _next. The small margin absorbs rounding when a frame is due exactly now.
        if (_nextPts > mediaTime + 1e-6 && !_frame.empty()) return;
        // Swapping avoids copying the pixels and hands the old buffer back for the next decode.
        _frame.swap(_next);
        _frameWidth = _nextWidth;
        _frameHeight = _nextHeight;
        _hasNext = false;
    }
}

void MoviePlayer::advance() {
    if (!_decoder || _state != MoviePlaybackState::PLAYING) return;
    const double now = currentPlaybackTime();
    showUpTo(now);
    _mediaTime = now;
    _clockAtMediaTime = hostMovieClock();
    // A movie that runs out is left PAUSED at its duration, not STOPPED, so its last frame stays;
    // play() recognises that position and starts over.
    if (now >= duration()) {
        setState(MoviePlaybackState::PAUSED);
        postFinish();
    }
}

void MoviePlayer::setFullscreen(bool fullscreen, bool /*animated*/) { _fullscreen = fullscreen; }

} // namespace host
} // namespace tessera
