/*
 * Passes playback requests on to a VideoViewWrapper while the widget keeps the source, the playing
 * flag and the listener. A source must be set first: play, stop, seekTo, pause and resume reach
 * the wrapper only while the stored address is not empty. Notices return through onPlayEvent,
 * which updates the flag and then calls the listener. draw turns the widget's corners into a frame
 * for the wrapper, so the picture follows the node.
 */
#include "tessera/ui/TSVideoPlayer.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/ui/ios/TSVideoPlayer-ios.h"

namespace tessera {
namespace experimental {
namespace ui {

VideoPlayer::VideoPlayer() : _videoView(new VideoViewWrapper(this)) {}

// The wrapper was given a pointer to this player, so it goes first, while the source and the
// listener still exist.
VideoPlayer::~VideoPlayer() { _videoView.reset(); }

VideoPlayer* VideoPlayer::create() {
    auto* player = new (std::nothrow) VideoPlayer();
    if (player != nullptr && player->init()) {
        player->autorelease();
        return player;
    }
    delete player;
    return nullptr;
}

void VideoPlayer::setFileName(const std::string& videoPath) {
    // The resolved path is what gets stored, so getFileName returns that and not the name passed
    // in.
    _videoURL = FileUtils::getInstance()->fullPathForFilename(videoPath);
    _videoSource = 0;
    _videoView->setURL(_videoSource, _videoURL);
}

void VideoPlayer::setURL(const std::string& videoURL) {
    _videoURL = videoURL;
    _videoSource = 1;
    _videoView->setURL(_videoSource, _videoURL);
}

void VideoPlayer::play() {
    if (!_videoURL.empty()) _videoView->play();
}

void VideoPlayer::stop() {
    if (!_videoURL.empty()) _videoView->stop();
}

void VideoPlayer::seekTo(float sec) {
    if (!_videoURL.empty()) _videoView->seekTo(sec);
}

// The node's own pausing (its scheduled work and actions) stays as it is.
void VideoPlayer::pause() {
    Widget::pause();
    if (!_videoURL.empty()) _videoView->pause();
}

void VideoPlayer::resume() {
    Widget::resume();
    if (!_videoURL.empty()) _videoView->resume();
}

void VideoPlayer::setVisible(bool visible) {
    Node::setVisible(visible);
    if (!_videoURL.empty()) _videoView->setVisible(visible);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
    if (_keepAspectRatioEnabled == enable) return;
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool enabled) { _videoView->setFullScreenEnabled(enabled); }

bool VideoPlayer::isFullScreenEnabled() const { return _videoView->isFullScreenEnabled(); }

void VideoPlayer::onPlayEvent(int event) {
    // Set before the listener runs, so a handler asking isPlaying gets the new state; PAUSED,
    // STOPPED and COMPLETED all clear it.
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    // A copy: the handler may set another listener or let the player go.
    const ccVideoPlayerCallback callback = _eventCallback;
    if (callback) callback(this, static_cast<EventType>(event));
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    // Without this bit the frame set earlier stays, and the corners are not worked out again.
    if ((flags & 1u) == 0) return;
    EngineServices* director = EngineServices::getInstance();
    GLView* glView = director->getOpenGLView();
    if (glView == nullptr) return;
    auto* impl = dynamic_cast<GLViewImpl*>(glView);
    TSEAGLView* eagl = impl != nullptr ? impl->getTSEAGLView() : nullptr;
    const Size& frameSize = glView->getFrameSize();
    const float sx = glView->getScaleX();
    const float sy = glView->getScaleY();
    const float s = eagl != nullptr && eagl->getContentScaleFactor() > 0 ? eagl->getContentScaleFactor() : 1.0f;
    const Size& win = director->getWinSize();
    const Vec2 l = convertToWorldSpace(Vec2::ZERO);
    const Vec2 r = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    // The design point is taken from the window's centre, scaled to frame pixels, then divided by
    // the content scale. With frame 2000x1000, window 1000x500, both scales 2 and s 2, corners
    // (100, 50) and (300, 150) give x = (1000 - 800) / 2 = 100 and y = (500 + 200) / 2 = 350. The
    // upper corner r.y is used because y counts downwards from the top here.
    const float x = (frameSize.width * 0.5f + sx * (l.x - win.width * 0.5f)) / s;
    const float y = (frameSize.height * 0.5f - sy * (r.y - win.height * 0.5f)) / s;
    _videoView->setFrame(static_cast<int>(x), static_cast<int>(y), static_cast<int>((r.x - l.x) * sx / s),
                         static_cast<int>((r.y - l.y) * sy / s));
}

tessera::ui::Widget* VideoPlayer::createCloneInstance() { return VideoPlayer::create(); }

void VideoPlayer::copyClassSpecificProperties(tessera::ui::Widget* widget) {
    auto* model = dynamic_cast<VideoPlayer*>(widget);
    if (model == nullptr) return;
    _isPlaying = model->_isPlaying;
    _keepAspectRatioEnabled = model->_keepAspectRatioEnabled;
    // The field was assigned directly, so the wrapper has to be told here;
    // setKeepAspectRatioEnabled would now see no change and return.
    _videoView->setKeepRatioEnabled(_keepAspectRatioEnabled);
    _videoURL = model->_videoURL;
    _videoSource = model->_videoSource;
    _eventCallback = model->_eventCallback;
    // The clone plays the copied source in a movie player of its own.
    if (!_videoURL.empty()) _videoView->setURL(_videoSource, _videoURL);
}

} // namespace ui
} // namespace experimental
} // namespace tessera
