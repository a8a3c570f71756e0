/*
 * Runs a push button whose title text, title colour, label node and background are stored per
 * control state and shown one state at a time. The per-state setters fill four tables; needsLayout
 * looks up the entry for the current state, falls back to NORMAL, puts the chosen label and
 * background in two slots and sizes the control around them. Touch handlers change the highlight
 * through setHighlighted, which switches state, lays out again and starts the zoom, and then they
 * send the matching control event. Layout is off until initWithLabelAndBackgroundSprite turns it
 * on, so each create path has to go through that method.
 */
#include "tessera/extension/TSControlButton.h"

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSLog.h"
#include "tessera/extension/TSControlSupport.h"
#include "tessera/text/TSLabel.h"
#include "tessera/text/TSLabelProtocol.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace extension {

namespace {

// Ends each create overload. The button arrives with the one reference that new gave it: on
// success autorelease hands that reference to the pool, so the caller must retain the button to
// keep it, and on failure release gives it up and the caller gets null.
ControlButton* controlButtonFinish(ControlButton* button, bool ok) {
    if (ok) {
        button->autorelease();
        return button;
    }
    button->release();
    return nullptr;
}

// The font getters return a reference, so their "no such label" answer needs a string that
// outlives the call. A temporary would dangle.
const std::string& controlButtonEmptyString() {
    static const std::string kEmpty;
    return kEmpty;
}

} // namespace

// Leaves layout off and both slots null, so virtual calls made before initialisation find nothing
// to arrange. The zoom flag, scale ratio and label anchor get their working values later, in
// initWithLabelAndBackgroundSprite.
ControlButton::ControlButton()
    : _isPushed(false), _layoutEnabled(false), _doesAdjustBackgroundImage(false),
      _currentTitleColor(Color3B::WHITE), _titleLabel(nullptr), _backgroundSprite(nullptr),
      _preferredSize(Size::ZERO), _zoomOnTouchDown(false), _scaleRatio(1.0f), _labelAnchorPoint(Vec2::ZERO),
      _marginV(2), _marginH(8) {}

// The slots and the tables own separate references. The label now shown is usually in both, so it
// is released once for its slot and once for its table entry.
ControlButton::~ControlButton() {
    TS_SAFE_RELEASE_NULL(_titleLabel);
    TS_SAFE_RELEASE_NULL(_backgroundSprite);
    for (auto& entry : _titleLabelDispatchTable) TS_SAFE_RELEASE(entry.second);
    for (auto& entry : _backgroundSpriteDispatchTable) TS_SAFE_RELEASE(entry.second);
}

ControlButton* ControlButton::create() {
    auto* button = new ControlButton();
    return controlButtonFinish(button, button->init());
}

// Lets the background follow the label's size, which is what true means here.
ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    return create(label, backgroundSprite, true);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize) {
    auto* button = new ControlButton();
    return controlButtonFinish(button, button->initWithLabelAndBackgroundSprite(label, backgroundSprite,
                                                                                 adjustBackGroundSize));
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    auto* button = new ControlButton();
    return controlButtonFinish(button, button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize));
}

// Goes through initWithBackgroundSprite, so the background keeps its preferred size instead of
// following the label.
ControlButton* ControlButton::create(ui::Scale9Sprite* sprite) {
    auto* button = new ControlButton();
    return controlButtonFinish(button, button->initWithBackgroundSprite(sprite));
}

// Starts with an empty title and an empty background. The background is fitted to the label plus
// margins, so a label measuring 0 by 0 gives 16 by 4 with the default margins of 8 and 2.
bool ControlButton::init() {
    return initWithLabelAndBackgroundSprite(
        Label::createWithSystemFont("", "Helvetica", 12, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP),
        ui::Scale9Sprite::create(), true);
}

// Passes false for the adjust flag, because the caller's sprite and not the empty label should
// decide the button's size.
bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite, false);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            ui::Scale9Sprite::create(), true);
}

// All other init methods end here. The node must also implement LabelProtocol, since its text is
// read below and written in needsLayout. Both arguments are checked before Control::init, so a
// refused call changes nothing in the button.
bool ControlButton::initWithLabelAndBackgroundSprite(Node* node, ui::Scale9Sprite* backgroundSprite,
                                                     bool adjustBackGroundSize) {
    auto* label = dynamic_cast<LabelProtocol*>(node);
    if (node == nullptr || label == nullptr) {
        log("ControlButton: the title must be a label node");
        return false;
    }
    if (backgroundSprite == nullptr) {
        log("ControlButton: the background sprite is missing");
        return false;
    }
    if (!Control::init()) return false;

    _isPushed = false;
    // From here on needsLayout really runs. The calls below trigger it while the tables are still
    // empty, which its null checks allow.
    _layoutEnabled = true;
    setPreferredSize(Size::ZERO);
    // Must follow setPreferredSize: a zero size switches the flag on there, so an argument of
    // false would be lost if the order were swapped.
    _doesAdjustBackgroundImage = adjustBackGroundSize;
    needsLayout();

    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);

    // The tables are still empty, so the loops in setColor and setOpacity reach neither the label
    // nor the background.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label's own text and colour become the NORMAL entries, which serve as the fallback for
    // states without their own. Without the colour entry, needsLayout would paint the title white.
    setTitleForState(label->getString(), State::NORMAL);
    setTitleColorForState(node->getColor(), State::NORMAL);
    setTitleLabelForState(node, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    // The constructor left this anchor at (0, 0), and needsLayout applies it to the label. Setting
    // it does not lay out, hence the explicit call that follows.
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

// The base class goes first so that the layout reads the state it leaves behind.
void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    needsLayout();
}

// Picks the state before laying out, because needsLayout reads _state to choose title and
// background. It is called for both press and release, and the zoom runs in either direction.
void ControlButton::setHighlighted(bool highlighted) {
    _state = static_cast<int>(highlighted ? State::HIGHLIGHTED : State::NORMAL);
    Control::setHighlighted(highlighted);
    // Stops the previous zoom first. Otherwise a quick press and release would leave two ScaleTo
    // actions pulling the scale towards different targets.
    if (getActionByTag(kZoomActionTag) != nullptr) stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown) {
        // Grows only while highlighted, enabled and not selected. With the initial ratio a press
        // scales to 1.1 in 0.05 seconds, and a release goes back to 1.0 in the same time.
        float scale = isHighlighted() && isEnabled() && !isSelected() ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(0.05f, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

// Lists every node this class holds a reference to. The result may contain nulls, when a slot is
// empty, and duplicates, since the shown label sits in a slot and in a table, so a reader must
// accept both.
void ControlButton::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_titleLabel);
    kept.push_back(_backgroundSprite);
    for (const auto& entry : _titleLabelDispatchTable) kept.push_back(entry.second);
    for (const auto& entry : _backgroundSpriteDispatchTable) kept.push_back(entry.second);
}

// Changes only the slot. needsLayout refills it from the table, so a label meant to last has to be
// registered with setTitleLabelForState.
void ControlButton::setTitleLabel(Node* label) { keepInSlot(_titleLabel, label, "ControlButton::setTitleLabel"); }

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    keepInSlot(_backgroundSprite, sprite, "ControlButton::setBackgroundSprite");
}

// Zero in both directions means "fit the label"; anything else fixes the size and is passed to
// each registered background. A size of (0, 50) counts as fixed, and needsLayout then takes the
// width from the label if the sprite reports its width as 0.
void ControlButton::setPreferredSize(const Size& size) {
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setMargins(int marginH, int marginV) {
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

// Moves the shown label at once. Labels of other states get the anchor from needsLayout when they
// are shown.
void ControlButton::setLabelAnchorPoint(const Vec2& point) {
    _labelAnchorPoint = point;
    if (_titleLabel != nullptr) _titleLabel->setAnchorPoint(point);
}

// Looks for the state's own title, then the NORMAL one, then gives an empty string. With only
// NORMAL set to "Play", asking for HIGHLIGHTED also yields "Play".
std::string ControlButton::getTitleForState(State state) {
    auto found = _titleDispatchTable.find(static_cast<int>(state));
    if (found != _titleDispatchTable.end()) return found->second;
    found = _titleDispatchTable.find(static_cast<int>(State::NORMAL));
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

// An empty title removes the entry instead of storing it, so the state goes back to using the
// NORMAL title. Layout runs only if the state is the one on show.
void ControlButton::setTitleForState(const std::string& title, State state) {
    _titleDispatchTable.erase(static_cast<int>(state));
    if (!title.empty()) _titleDispatchTable[static_cast<int>(state)] = title;
    if (getState() == static_cast<int>(state)) needsLayout();
}

// Falls back like the title does, but ends at white because there is no empty colour.
Color3B ControlButton::getTitleColorForState(State state) const {
    auto found = _titleColorDispatchTable.find(static_cast<int>(state));
    if (found != _titleColorDispatchTable.end()) return found->second;
    found = _titleColorDispatchTable.find(static_cast<int>(State::NORMAL));
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    _titleColorDispatchTable[static_cast<int>(state)] = color;
    if (getState() == static_cast<int>(state)) needsLayout();
}

// A missing or null entry falls back to the NORMAL label, so several states can share one node.
Node* ControlButton::getTitleLabelForState(State state) {
    auto found = _titleLabelDispatchTable.find(static_cast<int>(state));
    if (found != _titleLabelDispatchTable.end() && found->second != nullptr) return found->second;
    found = _titleLabelDispatchTable.find(static_cast<int>(State::NORMAL));
    return found != _titleLabelDispatchTable.end() ? found->second : nullptr;
}

// Replaces the label of one state. The table owns one reference and the child list gets the node
// as well, so the previous label has to leave both. A null label is refused, which lets the
// opacity and colour loops use entries without a check.
void ControlButton::setTitleLabelForState(Node* titleLabel, State state) {
    if (titleLabel == nullptr) {
        log("ControlButton: null title label ignored");
        return;
    }
    if (!mayKeepNode(titleLabel, "ControlButton::setTitleLabelForState")) return;
    auto found = _titleLabelDispatchTable.find(static_cast<int>(state));
    if (found != _titleLabelDispatchTable.end()) {
        Node* previous = found->second;
        _titleLabelDispatchTable.erase(found);
        if (previous != nullptr) {
            removeChild(previous, true);
            previous->release();
        }
    }
    titleLabel->retain();
    _titleLabelDispatchTable[static_cast<int>(state)] = titleLabel;
    // Added hidden: needsLayout alone makes a label visible, so labels of inactive states never
    // overlap the current one.
    titleLabel->setVisible(false);
    titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The z order of 1 keeps titles above the backgrounds, which are added without one.
    addChild(titleLabel, 1);
    if (getState() == static_cast<int>(state)) needsLayout();
}

// Makes a new label of size 12 with the state's current title and registers it, replacing the old
// label. A size set earlier is therefore not carried over; set the size after the font.
void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontName() : controlButtonEmptyString();
}

// Works on the label found by getTitleLabelForState. A state without its own label therefore
// resizes the NORMAL label, which other states may share.
void ControlButton::setTitleTTFSizeForState(float size, State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    if (label != nullptr) label->setSystemFontSize(size);
}

// Gives 0 when there is no label or when the label node is not a Label.
float ControlButton::getTitleTTFSizeForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontSize() : 0.0f;
}

// The label is built before anything is replaced, so a font that fails to load leaves the state's
// present label in place.
void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
    Label* label = Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO);
    if (label == nullptr) {
        log("ControlButton: cannot load bitmap font '%s'", fntFile.c_str());
        return;
    }
    setTitleLabelForState(label, state);
}

const std::string& ControlButton::getTitleBMFontForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getBMFontFilePath() : controlButtonEmptyString();
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
    auto found = _backgroundSpriteDispatchTable.find(static_cast<int>(state));
    if (found != _backgroundSpriteDispatchTable.end() && found->second != nullptr) return found->second;
    found = _backgroundSpriteDispatchTable.find(static_cast<int>(State::NORMAL));
    return found != _backgroundSpriteDispatchTable.end() ? found->second : nullptr;
}

// Follows the same ownership steps as setTitleLabelForState: drop the old sprite from table and
// children, retain the new one, add it hidden.
void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state) {
    if (sprite == nullptr) {
        log("ControlButton: null background sprite ignored");
        return;
    }
    if (!mayKeepNode(sprite, "ControlButton::setBackgroundSpriteForState")) return;
    auto found = _backgroundSpriteDispatchTable.find(static_cast<int>(state));
    if (found != _backgroundSpriteDispatchTable.end()) {
        ui::Scale9Sprite* previous = found->second;
        _backgroundSpriteDispatchTable.erase(found);
        if (previous != nullptr) {
            removeChild(previous, true);
            previous->release();
        }
    }
    sprite->retain();
    _backgroundSpriteDispatchTable[static_cast<int>(state)] = sprite;
    sprite->setVisible(false);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(sprite);
    // A preferred size set earlier has to reach sprites registered later, since setPreferredSize
    // only loops over those present at the time. At (0, 0) the sprite keeps its own preferred
    // size.
    if (_preferredSize.width != 0 || _preferredSize.height != 0) {
        // A different size first, so the sprite always lays itself out again.
        sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
        sprite->setPreferredSize(_preferredSize);
    }
    if (getState() == static_cast<int>(state)) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrame(spriteFrame);
    if (sprite == nullptr) {
        log("ControlButton: cannot make a background from the sprite frame");
        return;
    }
    setBackgroundSpriteForState(sprite, state);
}

// Rebuilds the button for the current state in two passes: first choose and measure label and
// background, then size the control to hold both and centre them again. Every setter that affects
// the look of the current state relies on it.
void ControlButton::needsLayout() {
    if (!_layoutEnabled) return;
    if (_titleLabel != nullptr) {
        // Hides the old pair before the slots are refilled, because after that nothing here would
        // reach a label or background that belongs only to the former state.
        _titleLabel->setVisible(false);
        _titleLabel->setAnchorPoint(_labelAnchorPoint);
    }
    if (_backgroundSprite != nullptr) _backgroundSprite->setVisible(false);

    auto currentState = static_cast<State>(_state);
    _currentTitle = getTitleForState(currentState);
    _currentTitleColor = getTitleColorForState(currentState);
    setTitleLabel(getTitleLabelForState(currentState));

    Size size = getContentSize();
    Vec2 centre(size.width / 2, size.height / 2);
    if (_titleLabel != nullptr) {
        auto* label = dynamic_cast<LabelProtocol*>(_titleLabel);
        // With no title for the state the label keeps the text it already has. The text must be
        // set before the label is measured below.
        if (label != nullptr && !_currentTitle.empty()) label->setString(_currentTitle);
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }
    setBackgroundSprite(getBackgroundSpriteForState(currentState));
    if (_backgroundSprite != nullptr) _backgroundSprite->setPosition(centre);

    Size labelSize = _titleLabel != nullptr ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite != nullptr) {
        if (_doesAdjustBackgroundImage) {
            // A label of 100 by 20 with margins 8 and 2 gives a background of 116 by 24.
            _backgroundSprite->setContentSize(
                Size(labelSize.width + 2.0f * _marginH, labelSize.height + 2.0f * _marginV));
        } else {
            // Fixed-size mode: a width or height the sprite does not specify is taken from the
            // label, without margins.
            Size preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0) preferred.width = labelSize.width;
            if (preferred.height <= 0) preferred.height = labelSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }

    Rect labelBox = _titleLabel != nullptr ? _titleLabel->getBoundingBox() : Rect(0, 0, 0, 0);
    Rect backgroundBox = _backgroundSprite != nullptr ? _backgroundSprite->getBoundingBox() : Rect(0, 0, 0, 0);
    // Both nodes are centred on the same point, so the union normally equals the larger box. It
    // also covers a label that is wider than a fixed background.
    Rect all = ControlSupport::unionOfRects(labelBox, backgroundBox);
    setContentSize(all.size);

    // The content size has just changed, so the earlier centre is out of date. For a 116 by 24
    // button the new one is (58, 12).
    centre = Vec2(all.size.width / 2, all.size.height / 2);
    if (_titleLabel != nullptr) {
        _titleLabel->setPosition(centre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite != nullptr) {
        _backgroundSprite->setPosition(centre);
        _backgroundSprite->setVisible(true);
    }
}

// Reaches the labels and backgrounds of all states, hidden ones too, so a later state change shows
// the right opacity.
void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
}

// Colours every registered label as well, but the next needsLayout gives the shown label its
// per-state title colour again.
void ControlButton::setColor(const Color3B& color) {
    Control::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedColor(parentColor);
}

// Returning false leaves the touch unclaimed. The push flag and highlight are set before
// TOUCH_DOWN goes out, so handlers see the button already pressed.
bool ControlButton::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(static_cast<int>(EventType::TOUCH_DOWN));
    return true;
}

// Turns movement into enter, inside, exit and outside events by comparing the finger's position
// with the highlight, which records whether the finger was inside at the last move. A button
// disabled or selected during the touch just loses its highlight and sends nothing.
void ControlButton::onTouchMoved(Touch* touch, Event*) {
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(static_cast<int>(EventType::DRAG_ENTER));
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(static_cast<int>(EventType::DRAG_INSIDE));
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(static_cast<int>(EventType::DRAG_EXIT));
    } else {
        sendActionsForControlEvents(static_cast<int>(EventType::DRAG_OUTSIDE));
    }
}

// Resets the pressed look before sending the event, so a handler that disables or restyles the
// button has the last word.
void ControlButton::onTouchEnded(Touch* touch, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(static_cast<int>(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE
                                                                      : EventType::TOUCH_UP_OUTSIDE));
}

// Sends TOUCH_CANCEL wherever the finger was, so listeners can undo what TOUCH_DOWN began without
// treating it as a click.
void ControlButton::onTouchCancelled(Touch*, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(static_cast<int>(EventType::TOUCH_CANCEL));
}

} // namespace extension
} // namespace tessera
