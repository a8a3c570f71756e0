#pragma once
// The video player's video view: it owns one platform movie player per source and turns
// the player's notices into the widget's play events.

#include <memory>
#include <string>

#include "tessera/platform/host/TSHostMovie.h"

namespace tessera {
namespace experimental {
namespace ui {

class VideoPlayer;

class VideoViewWrapper : public host::MoviePlayerObserver {
public:
    explicit VideoViewWrapper(VideoPlayer* player) : _videoPlayer(player) {}
    ~VideoViewWrapper() override;

    void setFrame(int left, int top, int width, int height);
    void setURL(int source, const std::string& url);
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    host::MoviePlayer* moviePlayer() const { return _moviePlayer.get(); }

    void moviePlaybackStateDidChange(host::MoviePlayer* player) override;
    void moviePlaybackDidFinish(host::MoviePlayer* player) override;

private:
    void dropMoviePlayer();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayer* _videoPlayer;
    std::unique_ptr<host::MoviePlayer> _moviePlayer;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
