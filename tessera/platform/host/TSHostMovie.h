#pragma once
// The host's stand-in for the platform's movie player, over FFmpeg's libraries: a file is
// opened and decoded for real, the current frame is kept as RGBA, playback time follows
// the host display clock, and state changes and the finish notice reach the observer on
// the next main-loop turn. At the end of the media the state becomes paused, then the
// finish notice follows; stop() posts stopped, then the finish notice; a file that cannot
// be opened posts the finish notice while stopped. A URL source plays the local file that
// the host settings map it to, and fails likewise without one. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"

namespace tessera {
namespace host {

// The platform's numbers.
enum class MoviePlaybackState { STOPPED = 0, PLAYING = 1, PAUSED = 2, INTERRUPTED = 3 };
enum class MovieSourceType { UNKNOWN = 0, FILE = 1, STREAMING = 2 };

struct MovieSettings {
    std::map<std::string, std::string> urlFiles;  // URL -> local file played for it
};
MovieSettings& movieSettings();

class MoviePlayer;

class MoviePlayerObserver {
public:
    virtual ~MoviePlayerObserver() = default;
    virtual void moviePlaybackStateDidChange(MoviePlayer* player) = 0;
    virtual void moviePlaybackDidFinish(MoviePlayer* player) = 0;
};

class MovieDecoder;

class MoviePlayer {
public:
    // `source` is a file path (FILE) or a URL (STREAMING).
    MoviePlayer(const std::string& source, MovieSourceType type);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void setObserver(MoviePlayerObserver* observer) { _observer = observer; }  // not owned
    const std::string& source() const { return _source; }
    MovieSourceType sourceType() const { return _type; }
    bool isReadable() const;

    void play();
    void pause();
    void stop();
    MoviePlaybackState playbackState() const { return _state; }
    double duration() const;
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // Decodes up to the display clock's time; the main loop calls it every turn.
    void advance();

    // The frame shown: RGBA rows top-down, empty before the first.
    int frameWidth() const { return _frameWidth; }
    int frameHeight() const { return _frameHeight; }
    const std::vector<uint8_t>& frameRGBA() const { return _frame; }

    // The view and its settings, as recorded.
    const Rect& frame() const { return _viewFrame; }
    void setFrame(const Rect& frame) { _viewFrame = frame; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    const void* superview() const { return _superview; }
    void addToSuperview(const void* view) { _superview = view; }
    void removeFromSuperview() { _superview = nullptr; }
    int scalingMode() const { return _scalingMode; }
    void setScalingMode(int mode) { _scalingMode = mode; }
    int controlStyle() const { return _controlStyle; }
    void setControlStyle(int style) { _controlStyle = style; }
    bool allowsAirPlay() const { return _allowsAirPlay; }
    void setAllowsAirPlay(bool allows) { _allowsAirPlay = allows; }
    bool isFullscreen() const { return _fullscreen; }
    void setFullscreen(bool fullscreen, bool animated);

private:
    void setState(MoviePlaybackState state);
    void postFinish();
    void showUpTo(double mediaTime);

    std::string _source;
    MovieSourceType _type;
    std::unique_ptr<MovieDecoder> _decoder;
    MoviePlayerObserver* _observer = nullptr;
    MoviePlaybackState _state = MoviePlaybackState::STOPPED;
    double _mediaTime = 0;        // seconds, at the last advance
    double _clockAtMediaTime = 0; // display clock then
    int _frameWidth = 0;
    int _frameHeight = 0;
    std::vector<uint8_t> _frame;
    std::vector<uint8_t> _next;  // the frame read ahead
    bool _hasNext = false;
    double _nextPts = 0;
    int _nextWidth = 0;
    int _nextHeight = 0;
    Rect _viewFrame;
    bool _hidden = false;
    const void* _superview = nullptr;
    int _scalingMode = 1;
    int _controlStyle = 0;
    bool _allowsAirPlay = true;
    bool _fullscreen = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Every player that exists advances; run once per main-loop turn.
void advanceMoviePlayers();

// Decodes a file's first video stream into RGBA frames (also used by the benchmark).
class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    bool open(const std::string& path);
    double duration() const { return _duration; }
    // The next frame, converted; false at the end of the stream or on an error.
    bool nextFrame(std::vector<uint8_t>* rgba, int* width, int* height, double* pts);
    bool seek(double seconds);

private:
    struct State;
    std::unique_ptr<State> _s;
    double _duration = 0;
};

} // namespace host
} // namespace tessera
