/*
 * Implements a toggle drawn with five sprites: the box, its pressed and disabled variants, the
 * cross and its disabled variant. Loading an image stores its name and type, updates the sprite
 * and raises a dirty flag; adaptRenderers later fits the flagged sprites to the content size and
 * clears the flags. Fitting the background also records its scale, which the state handlers use as
 * the base for zooming and restoring. CheckBox adds the interaction: the end of a touch flips the
 * selection, passes the touch to Widget and then runs the callbacks. The sprites come from
 * initRenderer, so code that needs them asks hasRenderers first.
 */
#include "tessera/ui/TSCheckBox.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
// A namespace-scope object, so it is constructed without an explicit call and ties the type name
// to the function that makes an instance.
const ObjectFactory::TypeEntry kCheckBoxTypeEntry("CheckBox", &CheckBox::createInstance);
// The five sprites share this z value and the tag below, so neither can be used to order them or
// to tell them apart.
constexpr int kCheckBoxRendererZ = -1;
constexpr int kCheckBoxRendererTag = -1;

// The type decides how the name is read: as a texture for LOCAL, as a sprite frame name for PLIST.
// Another value leaves the sprite as it was.
void checkBoxLoad(Sprite* sprite, const std::string& name, Widget::TextureResType type) {
    if (type == Widget::TextureResType::LOCAL) {
        sprite->setTexture(name);
    } else if (type == Widget::TextureResType::PLIST) {
        sprite->setSpriteFrame(name);
    }
}
} // namespace

AbstractCheckButton::AbstractCheckButton() { setTouchEnabled(true); }

// A button made by new() without init has no sprites: what needs them does nothing, and a
// setter says so once per call (a getter gives a neutral value quietly).
bool AbstractCheckButton::hasRenderers(const char* call) const {
    // One pointer stands for all five, because initRenderer creates them together.
    if (_backGroundBoxRenderer != nullptr) return true;
    if (call != nullptr) {
        log("%s: %s ignored, the button was not initialised (no init after new)", getDescription().c_str(), call);
    }
    return false;
}

bool AbstractCheckButton::init() {
    if (!Widget::init()) return false;
    setSelected(false);
    return true;
}

// Widget::init has to come first: without sprites loadTextures would log and return, yet this
// method would still give true. The result depends on Widget::init alone, so an image that cannot
// be loaded does not make init fail.
bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType) {
    if (!Widget::init()) return false;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void AbstractCheckButton::initRenderer() {
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    for (Sprite* sprite : {_backGroundBoxRenderer, _backGroundSelectedBoxRenderer, _frontCrossRenderer,
                           _backGroundBoxDisabledRenderer, _frontCrossDisabledRenderer}) {
        addProtectedChild(sprite, kCheckBoxRendererZ, kCheckBoxRendererTag);
    }
}

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType) {
    // Checking here gives one log line naming the call that was made, instead of one from each of
    // the five loaders.
    if (!hasRenderers("loadTextures")) return;
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void AbstractCheckButton::loadTextureBackGround(const std::string& name, TextureResType type) {
    if (!hasRenderers("loadTextureBackGround")) return;
    _backGroundFileName = name;
    _backGroundTexType = type;
    checkBoxLoad(_backGroundBoxRenderer, name, type);
    reapplyColorAndOpacity();
    // The background is the sprite whose size is offered to the widget, which the other loaders do
    // not do. This must follow checkBoxLoad, or the size would be that of the previous image.
    adaptSizeToRenderer(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& name, TextureResType type) {
    if (!hasRenderers("loadTextureBackGroundSelected")) return;
    _backGroundSelectedFileName = name;
    _backGroundSelectedTexType = type;
    // Records that a name was given, not that an image was found. onStateChangedToPressed reads it
    // to choose between swapping the box and zooming it, so loading an empty name brings the zoom
    // back.
    _isBackgroundSelectedTextureLoaded = !name.empty();
    checkBoxLoad(_backGroundSelectedBoxRenderer, name, type);
    reapplyColorAndOpacity();
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCross(const std::string& name, TextureResType type) {
    if (!hasRenderers("loadTextureFrontCross")) return;
    _frontCrossFileName = name;
    _frontCrossTexType = type;
    checkBoxLoad(_frontCrossRenderer, name, type);
    reapplyColorAndOpacity();
    _frontCrossRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& name, TextureResType type) {
    if (!hasRenderers("loadTextureBackGroundDisabled")) return;
    _backGroundDisabledFileName = name;
    _backGroundDisabledTexType = type;
    // Works together with the flag for the disabled cross: onStateChangedToDisabled swaps in the
    // disabled box when both are set.
    _isBackgroundDisabledTextureLoaded = !name.empty();
    checkBoxLoad(_backGroundBoxDisabledRenderer, name, type);
    reapplyColorAndOpacity();
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& name, TextureResType type) {
    if (!hasRenderers("loadTextureFrontCrossDisabled")) return;
    _frontCrossDisabledFileName = name;
    _frontCrossDisabledTexType = type;
    _isFrontCrossDisabledTextureLoaded = !name.empty();
    checkBoxLoad(_frontCrossDisabledRenderer, name, type);
    reapplyColorAndOpacity();
    _frontCrossDisabledRendererAdaptDirty = true;
}

// Changes the state without running callbacks; those come from notifySelectionChanged, so
// selecting from code is silent. The state is recorded even when there are no sprites yet.
void AbstractCheckButton::setSelected(bool selected) {
    if (selected == _isSelected) return;
    _isSelected = selected;
    if (hasRenderers(nullptr)) _frontCrossRenderer->setVisible(selected);
}

// This and the getters below pair the name and type stored by the last load call on this button,
// whatever the sprite ended up showing.
RenderFile AbstractCheckButton::getBackNormalFile() const {
    return RenderFile(_backGroundTexType, _backGroundFileName);
}
RenderFile AbstractCheckButton::getBackPressedFile() const {
    return RenderFile(_backGroundSelectedTexType, _backGroundSelectedFileName);
}
RenderFile AbstractCheckButton::getBackDisabledFile() const {
    return RenderFile(_backGroundDisabledTexType, _backGroundDisabledFileName);
}
RenderFile AbstractCheckButton::getCrossNormalFile() const {
    return RenderFile(_frontCrossTexType, _frontCrossFileName);
}
RenderFile AbstractCheckButton::getCrossDisabledFile() const {
    return RenderFile(_frontCrossDisabledTexType, _frontCrossDisabledFileName);
}

Node* AbstractCheckButton::getVirtualRenderer() { return _backGroundBoxRenderer; }

// Passes null to hasRenderers so that a size query on an uninitialised button returns zero without
// logging.
Size AbstractCheckButton::getVirtualRendererSize() const {
    return hasRenderers(nullptr) ? _backGroundBoxRenderer->getContentSize() : Size::ZERO;
}

// Each sprite is scaled and centred from _contentSize, so a new size makes all five fits stale.
// Nothing is rescaled here; adaptRenderers does that work from the flags.
void AbstractCheckButton::onSizeChanged() {
    Widget::onSizeChanged();
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

// Undoes what the other two states may have left behind: hidden or swapped boxes, the gray shader
// and the press zoom.
void AbstractCheckButton::onStateChangedToNormal() {
    if (!hasRenderers(nullptr)) return;
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    _backGroundBoxRenderer->setGLProgramState(normalShaderState());
    _frontCrossRenderer->setGLProgramState(normalShaderState());
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    // The disabled state hides this cross, so a selected button has to show it again. It also
    // needs a new fit, since it was just given the background's scale. With content 80 wide, a
    // background 40 wide has scale 2, but a cross 20 wide needs 4, and fitSprite restores that.
    if (_isSelected) {
        _frontCrossRenderer->setVisible(true);
        _frontCrossRendererAdaptDirty = true;
    }
}

void AbstractCheckButton::onStateChangedToPressed() {
    if (!hasRenderers(nullptr)) return;
    _backGroundBoxRenderer->setGLProgramState(normalShaderState());
    _frontCrossRenderer->setGLProgramState(normalShaderState());
    // Without a pressed image, the press is shown by enlarging the box and cross. The zoom is
    // added to the scale, not multiplied: at scale 2 a zoom of 0.1 gives 2.1, so a 40 wide box
    // grows from 80 to 84, or 5 percent, while at scale 1 the same zoom is 10 percent.
    if (!_isBackgroundSelectedTextureLoaded) {
        _backGroundBoxRenderer->setScale(_backgroundTextureScaleX + _zoomScale,
                                         _backgroundTextureScaleY + _zoomScale);
        _frontCrossRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    } else {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
    }
}

void AbstractCheckButton::onStateChangedToDisabled() {
    if (!hasRenderers(nullptr)) return;
    // Swapping boxes takes both disabled images. If one is missing, the normal sprites get the
    // gray shader instead.
    if (!_isBackgroundDisabledTextureLoaded || !_isFrontCrossDisabledTextureLoaded) {
        _backGroundBoxRenderer->setGLProgramState(grayShaderState());
        _frontCrossRenderer->setGLProgramState(grayShaderState());
    } else {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    _frontCrossRenderer->setVisible(false);
    // Drops the zoom of a press that was still going on when the button was disabled.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected) {
        _frontCrossDisabledRenderer->setVisible(true);
        _frontCrossDisabledRendererAdaptDirty = true;
    }
}

// Scales a sprite to fill the content size and centres it. Width and height are handled
// separately, so the proportions may change: content 80 by 60 with an image 40 by 20 gives scales
// 2 and 3 and the position 40, 30.
void AbstractCheckButton::fitSprite(Sprite* sprite, bool background) {
    // When the content size is ignored, the image is drawn at its natural size.
    if (_ignoreSize) {
        sprite->setScale(1.0f);
        if (background) _backgroundTextureScaleX = _backgroundTextureScaleY = 1.0f;
    } else {
        const Size size = sprite->getContentSize();
        // A sprite with no area would cause a division by zero below. It gets scale 1 and keeps
        // its position, because the return skips the centring.
        if (size.width <= 0 || size.height <= 0) {
            sprite->setScale(1.0f);
            if (background) _backgroundTextureScaleX = _backgroundTextureScaleY = 1.0f;
            return;
        }
        const float scaleX = _contentSize.width / size.width;
        const float scaleY = _contentSize.height / size.height;
        sprite->setScaleX(scaleX);
        sprite->setScaleY(scaleY);
        // Just the background's factors are remembered; the state handlers apply them to the box
        // and the cross alike.
        if (background) {
            _backgroundTextureScaleX = scaleX;
            _backgroundTextureScaleY = scaleY;
        }
    }
    sprite->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void AbstractCheckButton::adaptRenderers() {
    if (!hasRenderers(nullptr)) return;
    // Each sprite is paired with the address of its flag, so the loop can clear the member itself
    // and not a copy.
    const std::pair<Sprite*, bool*> sprites[] = {
        {_backGroundBoxRenderer, &_backGroundBoxRendererAdaptDirty},
        {_backGroundSelectedBoxRenderer, &_backGroundSelectedBoxRendererAdaptDirty},
        {_frontCrossRenderer, &_frontCrossRendererAdaptDirty},
        {_backGroundBoxDisabledRenderer, &_backGroundBoxDisabledRendererAdaptDirty},
        {_frontCrossDisabledRenderer, &_frontCrossDisabledRendererAdaptDirty}};
    for (const auto& entry : sprites) {
        if (!*entry.second) continue;
        fitSprite(entry.first, entry.first == _backGroundBoxRenderer);
        *entry.second = false;
    }
}

void AbstractCheckButton::copyClassSpecificProperties(Widget* model) {
    auto* button = dynamic_cast<AbstractCheckButton*>(model);
    // A model of another class, or one without sprites, leaves this button unchanged.
    if (button == nullptr || !button->hasRenderers(nullptr)) return;
    const std::pair<Sprite*, Sprite*> sprites[] = {
        {_backGroundBoxRenderer, button->_backGroundBoxRenderer},
        {_backGroundSelectedBoxRenderer, button->_backGroundSelectedBoxRenderer},
        {_frontCrossRenderer, button->_frontCrossRenderer},
        {_backGroundBoxDisabledRenderer, button->_backGroundBoxDisabledRenderer},
        {_frontCrossDisabledRenderer, button->_frontCrossDisabledRenderer}};
    for (const auto& entry : sprites) {
        // A model sprite without a texture has no image to pass on, so the matching sprite here is
        // left alone.
        if (entry.second->getTexture() != nullptr) entry.first->setSpriteFrame(entry.second->getSpriteFrame());
        reapplyColorAndOpacity();
    }
    adaptSizeToRenderer(_backGroundBoxRenderer->getContentSize());
    // The sprites may now have other image sizes, so earlier fits no longer hold.
    _backGroundBoxRendererAdaptDirty = _backGroundSelectedBoxRendererAdaptDirty = _frontCrossRendererAdaptDirty =
        _backGroundBoxDisabledRendererAdaptDirty = _frontCrossDisabledRendererAdaptDirty = true;
    setSelected(button->_isSelected);
    _zoomScale = button->_zoomScale;
    // These serve state changes that come before the next fit; fitting the background then
    // overwrites them with values for this button's own size.
    _backgroundTextureScaleX = button->_backgroundTextureScaleX;
    _backgroundTextureScaleY = button->_backgroundTextureScaleY;
    _isBackgroundSelectedTextureLoaded = button->_isBackgroundSelectedTextureLoaded;
    _isBackgroundDisabledTextureLoaded = button->_isBackgroundDisabledTextureLoaded;
    _isFrontCrossDisabledTextureLoaded = button->_isFrontCrossDisabledTextureLoaded;
}

// ---- CheckBox ----

CheckBox* CheckBox::create() {
    // The nothrow form gives null when memory runs out. That case and a failed init both end at
    // the delete, which does nothing for null.
    auto* box = new (std::nothrow) CheckBox();
    if (box != nullptr && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    auto* box = new (std::nothrow) CheckBox();
    // The null test must stay first, since the short circuit is what keeps init from being called
    // on a null box.
    if (box != nullptr &&
        box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

// Takes just a background and a cross, and forwards to the full form so that allocation and failed
// init are handled there.
CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    return create(backGround, "", cross, "", "", texType);
}

// Returns the base type Ref, and its address is what the type entry at the top is given.
Ref* CheckBox::createInstance() { return CheckBox::create(); }

void CheckBox::onTouchEnded(Touch* touch, Event* event) {
    // The touch and click handlers may remove the box: the change they saw is still told.
    RefHold self(this);
    // Flipped before Widget handles the touch, so handlers run from there already see the new
    // selection.
    setSelected(!isSelected());
    Widget::onTouchEnded(touch, event);
    // Reads the selection again instead of reusing the flipped value. If the box went from off to
    // on and a touch handler set it off again, the callbacks get UNSELECTED.
    notifySelectionChanged(isSelected());
}

void CheckBox::notifySelectionChanged(bool selected) {
    // The first callback may release the last other reference to the box, and members are still
    // read after it.
    RefHold self(this);
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Called through a local copy, so a handler that replaces or clears the stored callback does
    // not destroy the function while it is running.
    const ccCheckBoxCallback callback = _checkBoxEventCallback;
    if (callback) callback(this, type);
    // Fetched after the first callback has run, so a change made there to this one already counts.
    // It receives the event type as a plain int.
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    if (editorCallback) editorCallback(this, static_cast<int>(type));
}

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

void CheckBox::copyClassSpecificProperties(Widget* model) {
    auto* box = dynamic_cast<CheckBox*>(model);
    // Tested before the base copy, so a model that is some other kind of check button copies
    // nothing at all.
    if (box == nullptr) return;
    AbstractCheckButton::copyClassSpecificProperties(model);
    // The clone gets the same handlers as the model, so a handler serving both must use the sender
    // argument to know which box changed.
    _checkBoxEventCallback = box->_checkBoxEventCallback;
    _ccEventCallback = box->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
