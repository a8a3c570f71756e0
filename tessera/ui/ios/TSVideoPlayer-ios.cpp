/*
 * Plays video for a VideoPlayer widget through a platform movie player laid over the game's GL
 * view. setURL() drops the current player and builds a new one for the source; before that,
 * playback calls do nothing, while setFrame() and setKeepRatioEnabled() keep their values for the
 * player to come. The wrapper observes its player and turns state changes into onPlayEvent() calls
 * on the widget.
 */
#include "tessera/ui/ios/TSVideoPlayer-ios.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/ui/TSVideoPlayer.h"

namespace tessera {
namespace experimental {
namespace ui {

namespace {
TSEAGLView* videoViewEAGLView() {
    // The cast yields null both when there is no view and when the view is of another type.
    auto* view = dynamic_cast<GLViewImpl*>(EngineServices::getInstance()->getOpenGLView());
    return view != nullptr ? view->getTSEAGLView() : nullptr;
}
// The platform's scaling modes: aspect fit, fill.
constexpr int kVideoScalingAspectFit = 1;
constexpr int kVideoScalingFill = 3;
constexpr int kVideoControlStyleEmbedded = 1;
} // namespace

VideoViewWrapper::~VideoViewWrapper() {
    dropMoviePlayer();
    _videoPlayer = nullptr;
}

void VideoViewWrapper::dropMoviePlayer() {
    if (!_moviePlayer) return;
    // Detached before stop(), so that a source being replaced or torn down sends the widget no
    // STOPPED event of its own.
    _moviePlayer->setObserver(nullptr);
    _moviePlayer->stop();
    _moviePlayer->removeFromSuperview();
    _moviePlayer.reset();
}

void VideoViewWrapper::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer) _moviePlayer->setFrame(Rect(left, top, width, height));
}

void VideoViewWrapper::setURL(int source, const std::string& url) {
    dropMoviePlayer();
    // Only source 1 is streamed; every other value is opened as a file.
    _moviePlayer = std::make_unique<host::MoviePlayer>(
        url, source == 1 ? host::MovieSourceType::STREAMING : host::MovieSourceType::FILE);
    _moviePlayer->setAllowsAirPlay(false);
    _moviePlayer->setControlStyle(kVideoControlStyleEmbedded);
    _moviePlayer->setScalingMode(_keepRatioEnabled ? kVideoScalingAspectFit : kVideoScalingFill);
    _moviePlayer->addToSuperview(videoViewEAGLView());
    // Set last, so that notices raised by the setup above do not reach the widget.
    _moviePlayer->setObserver(this);
}

void VideoViewWrapper::play() {
    if (!_moviePlayer) return;
    // Applied here because a setFrame() made before setURL() only filled the fields, and setURL()
    // does not place the new player.
    _moviePlayer->setFrame(Rect(_left, _top, _width, _height));
    _moviePlayer->play();
}

void VideoViewWrapper::pause() {
    if (_moviePlayer) _moviePlayer->pause();
}

void VideoViewWrapper::resume() {
    // Only a paused player goes on; a stopped one has to be started with play().
    if (_moviePlayer && _moviePlayer->playbackState() == host::MoviePlaybackState::PAUSED) _moviePlayer->play();
}

void VideoViewWrapper::stop() {
    if (_moviePlayer) _moviePlayer->stop();
}

void VideoViewWrapper::seekTo(float seconds) {
    if (_moviePlayer) _moviePlayer->setCurrentPlaybackTime(seconds);
}

void VideoViewWrapper::setVisible(bool visible) {
    if (_moviePlayer) _moviePlayer->setHidden(!visible);
}

void VideoViewWrapper::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer) _moviePlayer->setScalingMode(enabled ? kVideoScalingAspectFit : kVideoScalingFill);
}

void VideoViewWrapper::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer) _moviePlayer->setFullscreen(enabled, true);
}

bool VideoViewWrapper::isFullScreenEnabled() const { return _moviePlayer && _moviePlayer->isFullscreen(); }

void VideoViewWrapper::moviePlaybackStateDidChange(host::MoviePlayer* player) {
    if (_videoPlayer == nullptr) return;
    switch (player->playbackState()) {
    case host::MoviePlaybackState::STOPPED:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
        break;
    case host::MoviePlaybackState::PLAYING:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
        break;
    case host::MoviePlaybackState::PAUSED:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
        break;
    default:
        break;
    }
}

void VideoViewWrapper::moviePlaybackDidFinish(host::MoviePlayer* player) {
    // A finish notice in state STOPPED is not a completion: moviePlaybackStateDidChange() reports
    // that state as STOPPED.
    if (_videoPlayer != nullptr && player->playbackState() != host::MoviePlaybackState::STOPPED) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
    }
}

} // namespace ui
} // namespace experimental
} // namespace tessera
