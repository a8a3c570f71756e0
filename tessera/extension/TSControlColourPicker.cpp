/*
 * Builds a colour panel from a hue picker and a saturation-brightness picker and keeps both in
 * step with one HSV value. When a picker changes, its callback copies the new part into _hsv,
 * shows the colour on the node and sends VALUE_CHANGED to the panel's own listeners. In the other
 * direction, setColor turns an RGB colour into HSV and moves both pickers. The HSV value is the
 * master copy, because RGB cannot hold the hue of a grey.
 */
#include "tessera/extension/TSControlColourPicker.h"

#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/extension/TSControlHuePicker.h"
#include "tessera/extension/TSControlSaturationBrightnessPicker.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace extension {

namespace {

const char* const kColourPickerSheetList = "extensions/TSControlColourPickerSpriteSheet.plist";
const char* const kColourPickerSheetImage = "extensions/TSControlColourPickerSpriteSheet.png";

} // namespace

// Null pointers let the destructor run correctly on a panel whose init stopped halfway.
ControlColourPicker::ControlColourPicker() : _colourPicker(nullptr), _huePicker(nullptr), _background(nullptr) {}

ControlColourPicker::~ControlColourPicker() {
    TS_SAFE_RELEASE(_background);
    TS_SAFE_RELEASE(_huePicker);
    TS_SAFE_RELEASE(_colourPicker);
}

// Entries can be null if a picker or the background has not been made.
void ControlColourPicker::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_colourPicker);
    kept.push_back(_huePicker);
    kept.push_back(_background);
}

ControlColourPicker* ControlColourPicker::create() {
    auto* panel = new ControlColourPicker();
    if (panel->init()) {
        panel->autorelease();
        return panel;
    }
    // The panel still has only its first reference here, and its destructor releases whatever
    // parts init had already stored.
    delete panel;
    return nullptr;
}

bool ControlColourPicker::init() {
    if (!Control::init()) return false;
    // The frames must be in the cache before the background is looked up by frame name below.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kColourPickerSheetList);
    SpriteBatchNode* batch = SpriteBatchNode::create(kColourPickerSheetImage, 29);
    if (batch == nullptr) {
        log("ControlColourPicker: cannot load \"%s\"", kColourPickerSheetImage);
        return false;
    }
    addChild(batch);
    _hsv = HsvColor{0, 0, 0};

    Sprite* background =
        ControlSupport::addSpriteToTarget("menuColourPanelBackground.png", batch, Vec2::ZERO, Vec2(0.5f, 0.5f));
    if (background == nullptr) {
        log("ControlColourPicker: the frame \"menuColourPanelBackground.png\" is missing");
        return false;
    }
    setBackground(background);
    // The background is anchored at its middle, so half its size is taken off to get the lower
    // left corner. For 200 by 160 at (0, 0) the corner is (-100, -80), which puts the hue picker
    // at (-92, -72) and the square at (-72, -52).
    Vec2 corner = background->getPosition() -
                  Vec2(background->getContentSize().width / 2, background->getContentSize().height / 2);

    auto* hue = new ControlHuePicker();
    if (!hue->initWithTargetAndPos(batch, corner + Vec2(8, 8))) {
        delete hue;
        log("ControlColourPicker: cannot make the hue ring");
        return false;
    }
    // The slot takes over the reference from new, so there is no retain; the destructor's release
    // matches it. The background did not come from new here and goes through setBackground
    // instead.
    _huePicker = hue;
    auto* square = new ControlSaturationBrightnessPicker();
    if (!square->initWithTargetAndPos(batch, corner + Vec2(28, 28))) {
        delete square;
        log("ControlColourPicker: cannot make the colour square");
        return false;
    }
    _colourPicker = square;

    const int valueChanged = static_cast<int>(EventType::VALUE_CHANGED);
    _huePicker->addTargetForControlEvents(this, tscontrol_selector(ControlColourPicker::hueSliderValueChanged),
                                          valueChanged);
    _colourPicker->addTargetForControlEvents(
        this, tscontrol_selector(ControlColourPicker::colourSliderValueChanged), valueChanged);
    // Shows the starting value of 0, 0, 0, which is black, on both pickers.
    syncPickers();
    addChild(_huePicker);
    addChild(_colourPicker);
    setContentSize(background->getContentSize());
    return true;
}

// Only fills the slot. The event target and the child link are set up in init, for the pickers
// made there.
void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    keepInSlot(_colourPicker, picker, "ControlColourPicker::setcolourPicker");
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker) {
    keepInSlot(_huePicker, picker, "ControlColourPicker::setHuePicker");
}

void ControlColourPicker::setBackground(Sprite* sprite) {
    keepInSlot(_background, sprite, "ControlColourPicker::setBackground");
}

// Moves everything, including the dragger in the square. It is meant for a colour that comes from
// outside the pickers.
void ControlColourPicker::syncPickers() {
    if (_huePicker != nullptr) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker != nullptr) {
        _colourPicker->updateTintWithHsv(_hsv);
        _colourPicker->placeDraggerWithHsv(_hsv);
    }
}

// Calls the Node version on purpose: this class's own setColor would work out _hsv again from
// rounded bytes and lose the hue of a grey. The casts cut off fractions, so 0.5 becomes 127.
void ControlColourPicker::showColour() {
    RgbaColor rgb = ControlSupport::rgbFromHsv(_hsv);
    Node::setColor(Color3B(static_cast<GLubyte>(rgb.r * 255), static_cast<GLubyte>(rgb.g * 255),
                           static_cast<GLubyte>(rgb.b * 255)));
}

void ControlColourPicker::setColor(const Color3B& colour) {
    Node::setColor(colour);
    // Bytes become fractions from 0 to 1, so 255, 0, 0 turns into 1, 0, 0. No VALUE_CHANGED is
    // sent from here.
    RgbaColor rgb{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0};
    _hsv = ControlSupport::hsvFromRgb(rgb);
    // A grey has no hue: the ring shows hue 0 (the node keeps the grey itself).
    if (std::isnan(_hsv.h)) _hsv.h = 0;
    syncPickers();
}

// The null checks cover a call made before init has created the pickers.
void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker != nullptr) _huePicker->setEnabled(enabled);
    if (_colourPicker != nullptr) _colourPicker->setEnabled(enabled);
}

// A script may call these with any sender: only the picker kind they read from is taken.
void ControlColourPicker::hueSliderValueChanged(Ref* sender, int) {
    // The cast also gives null for a null sender, so both cases end in the log message.
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (picker == nullptr) {
        log("ControlColourPicker: hueSliderValueChanged needs a hue picker as sender");
        return;
    }
    RefHold self(this);  // its handlers may let the picker go
    // Saturation and brightness stay as they were, so only the hue part follows this picker.
    _hsv.h = picker->getHue();
    showColour();
    sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
    // Runs after the listeners, which may have set another colour or emptied a slot, so it reads
    // _hsv and both pointers afresh.
    updateHueAndControlPicker();
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, int) {
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (picker == nullptr) {
        log("ControlColourPicker: colourSliderValueChanged needs a saturation and brightness picker as sender");
        return;
    }
    // The hue is left alone: dragging to saturation 0 gives a grey, and dragging back brings the
    // former hue with it.
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    showColour();
    sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
}

// Unlike syncPickers it does not place the dragger, since a new hue changes the tint of the square
// but not the chosen saturation and brightness.
void ControlColourPicker::updateHueAndControlPicker() {
    if (_huePicker != nullptr) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker != nullptr) _colourPicker->updateTintWithHsv(_hsv);
}

// The panel claims no touch for itself; its changes arrive through the pickers' VALUE_CHANGED
// events.
bool ControlColourPicker::onTouchBegan(Touch*, Event*) { return false; }

} // namespace extension
} // namespace tessera
