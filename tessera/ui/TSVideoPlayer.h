#pragma once
// A video from a file of the application or from a URL in the platform's movie player,
// whose view lies over the game view at the widget's place; its notices become play events.

#include <functional>
#include <memory>
#include <string>

#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace experimental {
namespace ui {

class VideoViewWrapper;

class VideoPlayer : public tessera::ui::Widget {
public:
    enum class EventType { PLAYING = 0, PAUSED, STOPPED, COMPLETED };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();
    ~VideoPlayer() override;

    std::string getDescription() const override { return "VideoPlayer"; }

    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }
    virtual void play();
    virtual void stop();
    virtual void seekTo(float sec);
    virtual bool isPlaying() const { return _isPlaying; }
    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool enabled);
    virtual bool isFullScreenEnabled() const;
    virtual void addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }
    virtual void onPlayEvent(int event);

    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void resume() override;
    void pause() override;

    VideoViewWrapper* getVideoView() const { return _videoView.get(); }

protected:
    VideoPlayer();
    tessera::ui::Widget* createCloneInstance() override;
    void copyClassSpecificProperties(tessera::ui::Widget* model) override;

    bool _isPlaying = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    int _videoSource = 0;  // 0 a file, 1 a URL
    ccVideoPlayerCallback _eventCallback;
    std::unique_ptr<VideoViewWrapper> _videoView;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
