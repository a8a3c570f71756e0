/*
 * Declares a bar slider widget that keeps an integer percent and its maximum as shared state and
 * reports events through one stored callback. Touch arrives through the overridden touch methods,
 * and percentFromTouch turns a location into the integer that the percent uses. Drawing is split
 * between two Scale9Sprite bars and three ball sprites, with file name, resource type and size or
 * scale data kept beside them. Creation has two phases: the constructor leaves the renderer
 * pointers null, and initRenderer is the separate hook for building them.
 */
#pragma once
// Chooses an integer percent between 0 and a maximum by touching or dragging along a bar.

#include <functional>
#include <string>

#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

class Sprite;

namespace ui {

class Scale9Sprite;

class Slider : public Widget {
public:
    // Only the first value is written out; the others follow as 1, 2 and 3. Inserting or
    // reordering entries shifts these numbers for any code that passes the event on as an integer.
    enum class EventType { ON_PERCENTAGE_CHANGED = 0, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType resType = TextureResType::LOCAL);
    static Ref* createInstance();

    std::string getDescription() const override { return "Slider"; }
    bool init() override;

    void loadBarTexture(const std::string& name, TextureResType resType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& name, TextureResType resType = TextureResType::LOCAL);
    // One resType covers all three images. When they come from different sources, use the three
    // single loaders below, which each take their own type. Pressed and disabled may be left out
    // and then arrive as empty strings.
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType = TextureResType::LOCAL);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    // Insets are held separately for the bar and the progress bar, so the two can be stretched
    // with different fixed borders.
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }

    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // The maximum divides the percent: values below 1 are refused with a log line.
    bool setMaxPercent(int percent);
    int getMaxPercent() const { return _maxPercent; }
    // Only stores the value; no renderer is touched by this call, so a ball already on screen
    // keeps its scale until other code reads the field.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }
    // Replaces the earlier listener, so there is one at a time. An empty function is accepted and
    // clears it; since calling an empty std::function throws, test it before the call.
    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    RenderFile getBackFile() const;
    RenderFile getProgressBarFile() const;
    RenderFile getBallNormalFile() const;
    RenderFile getBallPressedFile() const;
    RenderFile getBallDisabledFile() const;

    bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // These return the slider's own pointers, which are null until the renderers are built. The
    // sprite types are only forward declared here, so callers that use them need their headers.
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }

protected:
    Slider();

    void initRenderer() override;
    void onSizeChanged() override;
    void onStateChangedToNormal() override;
    void onStateChangedToPressed() override;
    void onStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    bool hasRenderers(const char* call) const;
    int percentFromTouch(const Vec2& location);
    void sliderEvent(EventType type);
    void setupBarTexture();
    void setupProgressBarTexture();

    Scale9Sprite* _barRenderer = nullptr;
    Scale9Sprite* _progressBarRenderer = nullptr;
    Size _barTextureSize;
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;
    float _barLength = 0;
    int _percent = 0;
    // The percent is measured against this value: at the default 100, a percent of 50 is half of
    // the bar, while at a maximum of 200 it is 50 / 200, a quarter.
    int _maxPercent = 100;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    float _zoomScale = 0.1f;
    float _sliderBallNormalTextureScaleX = 1.0f;
    float _sliderBallNormalTextureScaleY = 1.0f;
    // The pressed and disabled images are optional, so their presence is tracked here; the normal
    // ball has no such flag.
    bool _isSliderBallPressedTextureLoaded = false;
    bool _isSliderBallDisabledTexturedLoaded = false;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ccSliderCallback _eventCallback;
    // The type is kept per texture next to its file name, because a RenderFile is built from both
    // and the single loaders may give each texture a different type.
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballNTexType = TextureResType::LOCAL;
    TextureResType _ballPTexType = TextureResType::LOCAL;
    TextureResType _ballDTexType = TextureResType::LOCAL;
    // Both flags start set, so a new slider counts as not yet adapted to its size.
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
};

} // namespace ui
} // namespace tessera
