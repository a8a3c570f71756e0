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
#include "tessera/platform/host/TSHostWebView.h"

namespace tessera {
namespace host {

// ---- Decoder ----

struct MovieDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    bool draining = false;

    ~State() {
        if (scaler != nullptr) sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format != nullptr) avformat_close_input(&format);
    }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const std::string& path) {
    auto s = std::make_unique<State>();
    if (avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) != 0) return false;
    if (avformat_find_stream_info(s->format, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s->stream < 0 || codec == nullptr) return false;
    AVStream* stream = s->format->streams[s->stream];
    s->codec = avcodec_alloc_context3(codec);
    if (s->codec == nullptr || avcodec_parameters_to_context(s->codec, stream->codecpar) < 0) return false;
    if (avcodec_open2(s->codec, codec, nullptr) < 0) return false;
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (s->packet == nullptr || s->frame == nullptr) return false;
    s->timeBase = av_q2d(stream->time_base);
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
    while (true) {
        const int got = avcodec_receive_frame(s.codec, s.frame);
        if (got == 0) break;
        if (got == AVERROR_EOF) return false;
        if (got != AVERROR(EAGAIN)) return false;
        if (s.draining) return false;
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            s.draining = true;
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream) avcodec_send_packet(s.codec, s.packet);
        av_packet_unref(s.packet);
    }
    const int w = s.frame->width;
    const int h = s.frame->height;
    s.scaler = sws_getCachedContext(s.scaler, w, h, static_cast<AVPixelFormat>(s.frame->format), w, h,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) return false;
    rgba->resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint8_t* planes[1] = {rgba->data()};
    const int strides[1] = {w * 4};
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, h, planes, strides);
    *width = w;
    *height = h;
    const int64_t t = s.frame->best_effort_timestamp;
    *pts = t == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(t) * s.timeBase;
    av_frame_unref(s.frame);
    return true;
}

bool MovieDecoder::seek(double seconds) {
    if (!_s) return false;
    State& s = *_s;
    const auto target = static_cast<int64_t>(seconds / s.timeBase);
    if (av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(s.codec);
    s.draining = false;
    return true;
}

// ---- Player ----

namespace {

std::set<MoviePlayer*>& hostMoviePlayers() {
    static std::set<MoviePlayer*> s_players;
    return s_players;
}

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
        if (hostMoviePlayers().count(player) != 0) player->advance();
    }
}

MoviePlayer::MoviePlayer(const std::string& source, MovieSourceType type) : _source(source), _type(type) {
    hostMoviePlayers().insert(this);
    std::string path = source;
    if (type == MovieSourceType::STREAMING) {
        const auto found = movieSettings().urlFiles.find(source);
        path = found != movieSettings().urlFiles.end() ? found->second : std::string();
    }
    auto decoder = std::make_unique<MovieDecoder>();
    if (!path.empty() && decoder->open(path)) {
        _decoder = std::move(decoder);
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
    return std::min(duration(), _mediaTime + (hostMovieClock() - _clockAtMediaTime));
}

void MoviePlayer::setState(MoviePlaybackState state) {
    if (_state == state) return;
    _state = state;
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
    _clockAtMediaTime = hostMovieClock();
    setState(MoviePlaybackState::PLAYING);
}

void MoviePlayer::pause() {
    if (_state != MoviePlaybackState::PLAYING) return;
    _mediaTime = currentPlaybackTime();
    setState(MoviePlaybackState::PAUSED);
}

void MoviePlayer::stop() {
    if (!_decoder) return;
    const bool wasStopped = _state == MoviePlaybackState::STOPPED;
    setState(MoviePlaybackState::STOPPED);
    setCurrentPlaybackTime(0);
    if (!wasStopped) postFinish();
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (!_decoder) return;
    const double target = std::max(0.0, std::min(seconds, duration()));
    _decoder->seek(target);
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
            if (!_hasNext) return;
        }
        if (_nextPts > mediaTime + 1e-6 && !_frame.empty()) return;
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
    if (now >= duration()) {
        setState(MoviePlaybackState::PAUSED);
        postFinish();
    }
}

void MoviePlayer::setFullscreen(bool fullscreen, bool /*animated*/) { _fullscreen = fullscreen; }

} // namespace host
} // namespace tessera
