/*
 * Implements a slider widget: a bar, a fill that grows from its left end and a ball that marks the
 * value. A touch is converted by percentFromTouch, setPercent clamps the result and places ball
 * and fill, and sliderEvent reports the step to the handlers. Loading a bar or fill picture, or
 * changing the size, marks the two dirty; adaptRenderers later fits them, refreshes _barLength and
 * applies the percent again. The renderers come from initRenderer, and hasRenderers guards the
 * code that works on them, so initialisation has to come before pictures are loaded.
 */
#include "tessera/ui/TSSlider.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/ui/TSScale9Sprite.h"
#include "tessera/ui/TSUIHelper.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
// Built during static initialisation; it ties the type name to createInstance, so the string must
// stay the same for whoever looks the type up by it.
const ObjectFactory::TypeEntry kSliderTypeEntry("Slider", &Slider::createInstance);
constexpr int kSliderBarZ = -2;
// Higher than the bar's value, so the ball is drawn over bar and fill.
constexpr int kSliderBallZ = -1;
constexpr int kSliderRendererTag = -1;

// An empty name clears the picture instead of loading one; a type other than PLIST or LOCAL leaves
// the renderer as it was.
void sliderLoadScale9(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    if (name.empty()) {
        renderer->resetRender();
    } else if (type == Widget::TextureResType::PLIST) {
        renderer->initWithSpriteFrameName(name);
    } else if (type == Widget::TextureResType::LOCAL) {
        renderer->initWithFile(name);
    }
}

void sliderLoadSprite(Sprite* sprite, const std::string& name, Widget::TextureResType type) {
    if (name.empty()) {
        sprite->init();
    } else if (type == Widget::TextureResType::PLIST) {
        sprite->setSpriteFrame(name);
    } else if (type == Widget::TextureResType::LOCAL) {
        sprite->setTexture(name);
    }
}
} // namespace

Slider::Slider() { setTouchEnabled(true); }

// A slider made by new() without init has no bar or ball: what needs them does nothing, and a
// setter says so once per call (a getter gives a neutral value quietly).
bool Slider::hasRenderers(const char* call) const {
    // The bar can stand for all the renderers because initRenderer creates them together.
    if (_barRenderer != nullptr) return true;
    if (call != nullptr) log("Slider: %s ignored, the slider was not initialised (no init after new)", call);
    return false;
}

Slider* Slider::create() {
    auto* slider = new (std::nothrow) Slider();
    if (slider != nullptr && slider->init()) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType) {
    Slider* slider = create();
    if (slider == nullptr) return nullptr;
    slider->loadBarTexture(barTextureName, resType);
    slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
    return slider;
}

Ref* Slider::createInstance() { return Slider::create(); }

bool Slider::init() { return Widget::init(); }

void Slider::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge, so a narrower fill shrinks towards the start of the
    // bar.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, kSliderBarZ, kSliderRendererTag);
    addProtectedChild(_progressBarRenderer, kSliderBarZ, kSliderRendererTag);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    // The three balls share one parent: setPercent moves just this node, and the state changes
    // only switch and restyle its children. Cascading carries the slider's colour and opacity
    // through it to the sprites.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, kSliderBallZ, kSliderRendererTag);
}

void Slider::loadBarTexture(const std::string& name, TextureResType resType) {
    if (!hasRenderers("loadBarTexture")) return;
    _textureFile = name;
    _barTexType = resType;
    sliderLoadScale9(_barRenderer, name, resType);
    // A slider that does not follow its picture's size, but has not been given one either, takes
    // the size of the bar picture as its own.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _barRenderer->getContentSize();
    setupBarTexture();
}

void Slider::setupBarTexture() {
    if (!hasRenderers(nullptr)) return;
    reapplyColorAndOpacity();
    // The fill is fitted to the slider's size as well, so a new bar picture makes both dirty.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    adaptSizeToRenderer(_barRenderer->getContentSize());
    // The divisor adaptRenderers uses when it stretches the bar picture to the slider's size.
    _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureResType resType) {
    if (!hasRenderers("loadProgressBarTexture")) return;
    _progressBarTextureFile = name;
    _progressBarTexType = resType;
    sliderLoadScale9(_progressBarRenderer, name, resType);
    setupProgressBarTexture();
}

void Slider::setupProgressBarTexture() {
    if (!hasRenderers(nullptr)) return;
    reapplyColorAndOpacity();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // The uncropped picture size. setPercent works out each cropped width from this value and not
    // from the sprite's current rect, so repeated calls do not shrink the fill further and
    // further.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType resType) {
    // Checked once up front, so an uninitialised slider logs one line instead of one per picture.
    if (!hasRenderers("loadSlidBallTextures")) return;
    loadSlidBallTextureNormal(normal, resType);
    loadSlidBallTexturePressed(pressed, resType);
    loadSlidBallTextureDisabled(disabled, resType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType) {
    if (!hasRenderers("loadSlidBallTextureNormal")) return;
    _slidBallNormalTextureFile = normal;
    _ballNTexType = resType;
    sliderLoadSprite(_slidBallNormalRenderer, normal, resType);
    reapplyColorAndOpacity();
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType) {
    if (!hasRenderers("loadSlidBallTexturePressed")) return;
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = resType;
    sliderLoadSprite(_slidBallPressedRenderer, pressed, resType);
    // With an empty name the flag goes down, and onStateChangedToPressed falls back to enlarging
    // the normal ball.
    _isSliderBallPressedTextureLoaded = !pressed.empty();
    reapplyColorAndOpacity();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType) {
    if (!hasRenderers("loadSlidBallTextureDisabled")) return;
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = resType;
    sliderLoadSprite(_slidBallDisabledRenderer, disabled, resType);
    // With an empty name the flag goes down, and the disabled state shows the normal ball through
    // the gray shader instead.
    _isSliderBallDisabledTexturedLoaded = !disabled.empty();
    reapplyColorAndOpacity();
}

RenderFile Slider::getBackFile() const { return RenderFile(_barTexType, _textureFile); }
RenderFile Slider::getProgressBarFile() const {
    return RenderFile(_progressBarTexType, _progressBarTextureFile);
}
RenderFile Slider::getBallNormalFile() const { return RenderFile(_ballNTexType, _slidBallNormalTextureFile); }
RenderFile Slider::getBallPressedFile() const {
    return RenderFile(_ballPTexType, _slidBallPressedTextureFile);
}
RenderFile Slider::getBallDisabledFile() const {
    return RenderFile(_ballDTexType, _slidBallDisabledTextureFile);
}

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !hasRenderers("setScale9Enabled")) return;
    // The flag has to change before the cap insets are set again below, since those setters hand
    // the insets to the renderers only while it is on.
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    swapIgnoreSizeForScale9(enabled, _prevIgnoreSize);
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    // In nine-slice mode the bar is resized to the slider, so a request to follow the picture's
    // size is refused and the stored preference stays untouched.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    if (!hasRenderers("setCapInsetsBarRenderer")) return;
    // The restricted rectangle is kept even while nine-slice is off, and setScale9Enabled applies
    // it later. The caller's original rectangle is not stored.
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets) {
    if (!hasRenderers("setCapInsetProgressBarRenderer")) return;
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (_scale9Enabled) _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

bool Slider::setMaxPercent(int percent) {
    // setPercent divides by the maximum, so zero and negative values are refused and the old
    // maximum stays in force.
    if (percent < 1) {
        log("Slider: max percent %d refused, it must be at least 1", percent);
        return false;
    }
    _maxPercent = percent;
    return true;
}

// Clamps the value, then brings the ball and the end of the fill to the same x. With a maximum of
// 200, percent 50 and a bar length of 400, the ratio is 0.25 and the ball sits at x 100. Without
// renderers the value is still stored.
void Slider::setPercent(int percent) {
    _percent = std::max(0, std::min(percent, _maxPercent));
    if (!hasRenderers(nullptr)) return;
    // Divided in double because a float cannot represent every int above 2^24 exactly.
    const float ratio = static_cast<float>(static_cast<double>(_percent) / static_cast<double>(_maxPercent));
    const float dis = _barLength * ratio;
    _slidBallRenderer->setPosition(dis, _contentSize.height / 2.0f);
    if (_scale9Enabled) {
        // A nine-slice fill is resized, not cropped, so both of its ends keep their shape at any
        // percent.
        _progressBarRenderer->setPreferredSize(Size(dis, _contentSize.height));
        return;
    }
    Sprite* sprite = _progressBarRenderer->getSprite();
    if (sprite == nullptr) return;
    Rect rect = sprite->getTextureRect();
    // Cropped, not squeezed: a picture 300 wide at ratio 0.25 keeps 75, and the scale of 400 / 300
    // set by adaptRenderers shows that as 100, level with the ball.
    rect.size.width = _progressBarTextureSize.width * ratio;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

// The ball is tested apart from the bar because it can overhang the bar's ends, where a touch must
// still count. The normal ball's size is used in every state, even while another ball picture is
// showing.
bool Slider::hitTest(const Vec2& pt, const Camera* camera, Vec3* /*p*/) const {
    if (!hasRenderers(nullptr)) return false;
    const Rect ballRect(Vec2::ZERO, _slidBallNormalRenderer->getContentSize());
    if (isScreenPointInRect(pt, camera, _slidBallNormalRenderer->getWorldToNodeTransform(), ballRect, nullptr)) {
        return true;
    }
    const Rect barRect(Vec2::ZERO, _barRenderer->getContentSize());
    return isScreenPointInRect(pt, camera, _barRenderer->getWorldToNodeTransform(), barRect, nullptr);
}

// A bar not yet laid out (length 0) maps every touch to 0.
int Slider::percentFromTouch(const Vec2& location) {
    if (_barLength <= 0) return 0;
    Vec3 hit;
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    isScreenPointInRect(location, touchCamera(), getWorldToNodeTransform(), rect, &hit);
    // The cast drops the fraction: x 51 on a bar of 200 with a maximum of 100 is 25.5 and gives
    // 25. The result is not limited here; setPercent clamps what falls outside the range.
    return static_cast<int>(hit.x / _barLength * static_cast<float>(_maxPercent));
}

// The touch steps hold the slider: its touch and slider handlers may remove it.
bool Slider::onTouchBegan(Touch* touch, Event* event) {
    RefHold self(this);
    const bool hit = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        // Set before the event goes out, so a handler of the press already reads the value under
        // the finger. A touch that did not hit the slider changes and reports nothing.
        setPercent(percentFromTouch(_touchBeganPosition));
        sliderEvent(EventType::ON_SLIDEBALL_DOWN);
    }
    return hit;
}

void Slider::onTouchMoved(Touch* touch, Event* /*event*/) {
    _touchMovePosition = touch->getLocation();
    setPercent(percentFromTouch(_touchMovePosition));
    // This step needs no hold of its own: sliderEvent takes one, and nothing uses the slider after
    // it returns.
    sliderEvent(EventType::ON_PERCENTAGE_CHANGED);
}

void Slider::onTouchEnded(Touch* touch, Event* event) {
    RefHold self(this);
    Widget::onTouchEnded(touch, event);
    // Handlers get one last percentage event before the release, so code that listens only for
    // changes also sees the final value.
    sliderEvent(EventType::ON_PERCENTAGE_CHANGED);
    sliderEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    RefHold self(this);
    Widget::onTouchCancelled(touch, event);
    sliderEvent(EventType::ON_SLIDEBALL_CANCEL);
}

void Slider::sliderEvent(EventType type) {
    RefHold self(this);
    // Called through a copy, so a handler may replace or clear _eventCallback without destroying
    // the function that is running. The second callback is read only after the first has returned,
    // so a change made there already counts.
    const ccSliderCallback callback = _eventCallback;
    if (callback) callback(this, type);
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    if (editorCallback) editorCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
}

Node* Slider::getVirtualRenderer() { return _barRenderer; }

Size Slider::getVirtualRendererSize() const {
    return hasRenderers(nullptr) ? _barRenderer->getContentSize() : Size::ZERO;
}

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    // The bar length and the scales depend on the size; both are worked out again in
    // adaptRenderers.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    if (!hasRenderers(nullptr)) return;
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    if (_barRendererAdaptDirty) {
        // The length that setPercent and percentFromTouch measure against. It must be updated
        // before the setPercent call below, which would otherwise place the ball for the old
        // width.
        _barLength = W;
        if (_unifySize) {
            _barRenderer->setPreferredSize(_contentSize);
        } else if (_ignoreSize) {
            _barRenderer->setScale(1.0f);
        } else if (_scale9Enabled) {
            _barRenderer->setPreferredSize(_contentSize);
        } else if (_barTextureSize.width <= 0 || _barTextureSize.height <= 0) {
            // Without a picture the divisions below would be by zero.
            _barRenderer->setScale(1.0f);
        } else {
            // A picture of 100 x 20 in a slider of 300 x 40 gets the scales 3 and 2.
            _barRenderer->setScaleX(W / _barTextureSize.width);
            _barRenderer->setScaleY(H / _barTextureSize.height);
        }
        _barRenderer->setPosition(W * 0.5f, H * 0.5f);
        setPercent(_percent);
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        // Cleared first, because the branch for a missing picture returns early and would
        // otherwise leave the flag set.
        _progressBarRendererDirty = false;
        const Size& texture = _progressBarTextureSize;
        if (_unifySize) {
            _progressBarRenderer->setPreferredSize(_contentSize);
        } else if (_ignoreSize) {
            if (!_scale9Enabled && texture.width > 0 && texture.height > 0) {
                // The fill picture may differ in size from the bar's, so it is fitted to the
                // slider even here, where the bar itself stays at scale 1.
                _progressBarRenderer->setScaleX(W / texture.width);
                _progressBarRenderer->setScaleY(H / texture.height);
            }
        } else if (_scale9Enabled) {
            _progressBarRenderer->setPreferredSize(_contentSize);
            _progressBarRenderer->setScale(1.0f);
        } else if (texture.width <= 0 || texture.height <= 0) {
            _progressBarRenderer->setScale(1.0f);
            return;
        } else {
            _progressBarRenderer->setScaleX(W / texture.width);
            _progressBarRenderer->setScaleY(H / texture.height);
        }
        _progressBarRenderer->setPosition(0.0f, H * 0.5f);
        // The branches above fit the fill to the full width; this cuts it back to the current
        // percent.
        setPercent(_percent);
    }
}

void Slider::onStateChangedToNormal() {
    if (!hasRenderers(nullptr)) return;
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    // Shader and scale are put back because the disabled state may have left the gray shader on
    // and the pressed state an enlarged ball.
    _slidBallNormalRenderer->setGLProgramState(normalShaderState());
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::onStateChangedToPressed() {
    if (!hasRenderers(nullptr)) return;
    _slidBallNormalRenderer->setGLProgramState(normalShaderState());
    if (_isSliderBallPressedTextureLoaded) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    } else {
        // The zoom is added to the stored scale, not to the current one, so repeated presses do
        // not build up: 1.0 with a zoom of 0.1 gives 1.1 each time.
        _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                          _sliderBallNormalTextureScaleY + _zoomScale);
    }
}

void Slider::onStateChangedToDisabled() {
    if (!hasRenderers(nullptr)) return;
    if (_isSliderBallDisabledTexturedLoaded) {
        _slidBallDisabledRenderer->setVisible(true);
        _slidBallNormalRenderer->setVisible(false);
    } else {
        _slidBallNormalRenderer->setGLProgramState(grayShaderState());
        _slidBallNormalRenderer->setVisible(true);
    }
    // Takes back the enlargement in case the slider is disabled while pressed.
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copyClassSpecificProperties(Widget* model) {
    auto* slider = dynamic_cast<Slider*>(model);
    // A model of another class, or one without renderers, has nothing to offer, and this slider
    // stays as it was created.
    if (slider == nullptr || !slider->hasRenderers(nullptr)) return;
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    if (Sprite* sprite = slider->_barRenderer->getSprite()) {
        // The frame is taken from the model's sprite, so nothing is loaded by name;
        // setupBarTexture then measures the picture and marks the layout dirty.
        _barRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        setupBarTexture();
    }
    if (Sprite* sprite = slider->_progressBarRenderer->getSprite()) {
        _progressBarRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        setupProgressBarTexture();
    }
    const std::pair<Sprite*, Sprite*> balls[] = {{_slidBallNormalRenderer, slider->_slidBallNormalRenderer},
                                                {_slidBallPressedRenderer, slider->_slidBallPressedRenderer},
                                                {_slidBallDisabledRenderer, slider->_slidBallDisabledRenderer}};
    for (const auto& ball : balls) {
        // A ball without a texture is passed over, and the clone keeps its own empty sprite.
        if (ball.second->getTexture() != nullptr) ball.first->setSpriteFrame(ball.second->getSpriteFrame());
        reapplyColorAndOpacity();
    }
    setPercent(slider->_percent);
    _maxPercent = slider->_maxPercent;
    // Copied by hand because the pictures arrived as frames, bypassing the load methods that
    // otherwise set these flags.
    _isSliderBallPressedTextureLoaded = slider->_isSliderBallPressedTextureLoaded;
    _isSliderBallDisabledTexturedLoaded = slider->_isSliderBallDisabledTexturedLoaded;
    // The clone runs copies of the model's handlers but passes itself as the sender, which is how
    // a shared handler tells the two apart.
    _eventCallback = slider->_eventCallback;
    _ccEventCallback = slider->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
