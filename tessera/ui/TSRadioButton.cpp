/*
 * Implements single selection among radio buttons. A tap selects the button, which tells its own
 * listeners first and then its group; the group unselects the previous button, records the new one
 * and sends its own event. Button and group name each other through raw pointers: _group on one
 * side and _namedBy on the other, which must change together. Listeners may remove buttons or free
 * the group in the middle of a call, so the methods hold references and test the state again after
 * each round of handlers.
 */
#include "tessera/ui/TSRadioButton.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
// Constructed with the program's static objects; it pairs the type name with createInstance(),
// which takes no arguments and returns a Ref, so the type can be made from its name.
const ObjectFactory::TypeEntry kRadioButtonTypeEntry("RadioButton", &RadioButton::createInstance);
} // namespace

// ---- RadioButton ----

RadioButton* RadioButton::create() {
    // The nothrow form yields null when memory runs out, and deleting null below is harmless, so
    // both failures leave through the same path.
    auto* button = new (std::nothrow) RadioButton();
    if (button != nullptr && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureResType texType) {
    auto* button = new (std::nothrow) RadioButton();
    if (button != nullptr &&
        button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    // The empty strings fill the places of the selected background and the two disabled images.
    return create(backGround, "", cross, "", "", texType);
}

Ref* RadioButton::createInstance() { return RadioButton::create(); }

// Takes this button out of the group's _namedBy, or the group's destructor would later write to a
// freed button.
RadioButton::~RadioButton() { setGroup(nullptr); }

// Keeps both directions of the link in step: the button leaves the old group's _namedBy before it
// enters the new one's. It does not touch _radioButtons, so naming a group is not the same as
// being a member of it.
void RadioButton::setGroup(RadioButtonGroup* group) {
    if (_group == group) return;
    if (_group != nullptr) {
        auto& named = _group->_namedBy;
        named.erase(std::remove(named.begin(), named.end(), this), named.end());
    }
    _group = group;
    if (_group != nullptr) _group->_namedBy.push_back(this);
}

void RadioButton::onTouchReleasedInside() {
    // A listener may drop the last other reference to this button; the hold keeps it alive until
    // the method returns.
    RefHold self(this);
    Widget::onTouchReleasedInside();
    // A tap on a button that is already selected does nothing, so a tap cannot clear the
    // selection.
    if (!isSelected()) {
        setSelected(true);
        notifySelectionChanged(true);
    }
}

void RadioButton::notifySelectionChanged(bool selected) {
    RefHold self(this);
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Called through a copy, because the handler may install another listener and so destroy the
    // function object that is still running.
    const ccRadioButtonCallback callback = _radioButtonEventCallback;
    if (callback) callback(this, type);
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    if (editorCallback) editorCallback(this, static_cast<int>(type));
    // Read again: the handlers may have moved the button to another group or freed the group
    // (which then no longer names it); one unselected meanwhile tells its group nothing.
    if (selected && isSelected() && _group != nullptr) _group->onChangedRadioButtonSelect(this);
}

Widget* RadioButton::createCloneInstance() { return RadioButton::create(); }

void RadioButton::copyClassSpecificProperties(Widget* model) {
    auto* button = dynamic_cast<RadioButton*>(model);
    if (button == nullptr) return;
    AbstractCheckButton::copyClassSpecificProperties(model);
    _radioButtonEventCallback = button->_radioButtonEventCallback;
    _ccEventCallback = button->_ccEventCallback;
    // Goes through setGroup() so that the clone enters _namedBy and is told when the group dies;
    // the clone does not become a member of the group.
    setGroup(button->_group);
}

// ---- RadioButtonGroup ----

RadioButtonGroup* RadioButtonGroup::create() {
    auto* group = new (std::nothrow) RadioButtonGroup();
    if (group != nullptr && group->init()) {
        group->autorelease();
        return group;
    }
    delete group;
    return nullptr;
}

RadioButtonGroup::~RadioButtonGroup() {
    // Members (and clones of members) outlive the group: they must stop naming it.
    const std::vector<RadioButton*> named = _namedBy;
    // Written directly, since setGroup(nullptr) would search and edit _namedBy for each button.
    // With _group null, a button destroyed by the clearing below no longer reaches back into this
    // group.
    for (RadioButton* button : named) button->_group = nullptr;
    _namedBy.clear();
    _radioButtons.clear();
}

int RadioButtonGroup::getSelectedButtonIndex() const {
    return static_cast<int>(_radioButtons.getIndex(_selectedRadioButton));
}

bool RadioButtonGroup::validIndex(int index, const char* operation) const {
    if (index >= 0 && index < static_cast<int>(_radioButtons.size())) return true;
    log("RadioButtonGroup: %s(%d) ignored, the group has %d buttons", operation, index,
        static_cast<int>(_radioButtons.size()));
    return false;
}

void RadioButtonGroup::setSelectedButton(int index) {
    if (!validIndex(index, "setSelectedButton")) return;
    setSelectedButton(_radioButtons.at(index));
}

// Changes the selection first and then reports it. The second call finds the button already
// recorded, skips its unselect step and only runs the callbacks, so the group event is sent even
// when the selection stayed as it was.
void RadioButtonGroup::setSelectedButton(RadioButton* radioButton) {
    RefHold self(this);
    setSelectedButtonWithoutEvent(radioButton);
    onChangedRadioButtonSelect(_selectedRadioButton);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index) {
    if (!validIndex(index, "setSelectedButtonWithoutEvent")) return;
    setSelectedButtonWithoutEvent(_radioButtons.at(index));
}

// Leaves out the group's event only: the button that loses the selection still sends UNSELECTED
// through deselect(). Null clears the selection, which is refused unless the group allows none,
// and a button outside the group is ignored.
void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* radioButton) {
    if (!_allowedNoSelection && radioButton == nullptr) return;
    if (_selectedRadioButton == radioButton) return;
    if (radioButton != nullptr && !_radioButtons.contains(radioButton)) return;
    // The unselected button's handlers may free the group or take the new button out of it.
    RefHold self(this);
    RefHold held(radioButton);
    deselect();
    // Tested a second time, since the handlers run by deselect() may have removed the button.
    if (radioButton != nullptr && !_radioButtons.contains(radioButton)) return;
    _selectedRadioButton = radioButton;
    if (_selectedRadioButton != nullptr) _selectedRadioButton->setSelected(true);
}

void RadioButtonGroup::addRadioButton(RadioButton* radioButton) {
    if (radioButton == nullptr) return;
    radioButton->setGroup(this);
    // Must come before the selection below, which ignores buttons that are not members. With
    // default settings, adding A and then B to an empty group selects A and leaves B alone.
    _radioButtons.pushBack(radioButton);
    if (!_allowedNoSelection && _selectedRadioButton == nullptr) setSelectedButtonWithoutEvent(radioButton);
}

// Removes a member and, where a selection is required, passes it to the first button left without
// a group event. Removing the selected A from A, B, C sends UNSELECTED from A and then selects B.
void RadioButtonGroup::removeRadioButton(RadioButton* radioButton) {
    if (radioButton == nullptr || !_radioButtons.contains(radioButton)) return;
    RefHold self(this);
    RefHold held(radioButton);
    // Unlinked before the handlers run, so a button they select again does not report to the group
    // it is leaving.
    radioButton->setGroup(nullptr);
    if (radioButton == _selectedRadioButton) deselect();
    _radioButtons.eraseObject(radioButton);
    if (!_allowedNoSelection && _selectedRadioButton == nullptr && !_radioButtons.empty()) {
        setSelectedButtonWithoutEvent(0);
    }
}

// Takes the first button afresh each round, because handlers may change the list. Where a
// selection is required it moves along: with A selected in A, B, C, each one is selected in turn
// and then sends UNSELECTED as it goes.
void RadioButtonGroup::removeAllRadioButtons() {
    while (!_radioButtons.empty()) removeRadioButton(_radioButtons.at(0));
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(_radioButtons.size())) return nullptr;
    return _radioButtons.at(index);
}

void RadioButtonGroup::setAllowedNoSelection(bool allowed) {
    _allowedNoSelection = allowed;
    // Unlike the automatic choice in addRadioButton() and removeRadioButton(), this one sends the
    // group event.
    if (!allowed && _selectedRadioButton == nullptr && !_radioButtons.empty()) setSelectedButton(_radioButtons.at(0));
}

// Cleared before the unselected button's handlers run: they see the group with no selection.
void RadioButtonGroup::deselect() {
    if (_selectedRadioButton == nullptr) return;
    RadioButton* previous = _selectedRadioButton;
    RefHold held(previous);
    _selectedRadioButton = nullptr;
    // The state changes before the notification, so a handler that asks isSelected() gets false.
    previous->setSelected(false);
    previous->notifySelectionChanged(false);
}

// Serves two callers: a button that has just been selected, and setSelectedButton(), which has
// already recorded its choice and needs only the callbacks. If B is tapped while A is selected, B
// sends SELECTED, A sends UNSELECTED, and the group then reports B with its index 1.
void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton) {
    RefHold self(this);
    RefHold held(radioButton);
    if (_selectedRadioButton != radioButton) {
        deselect();
        // The handlers may have taken the button out of the group, or selected another (a
        // group left without a selection selects its first button itself).
        if (radioButton != nullptr && !_radioButtons.contains(radioButton)) return;
        if (_selectedRadioButton != nullptr && _selectedRadioButton != radioButton) return;
        _selectedRadioButton = radioButton;
    }
    const ccRadioButtonGroupCallback callback = _radioButtonGroupEventCallback;
    if (callback) {
        // The button passed here is null when the selection has been cleared, so listeners have to
        // allow for it.
        callback(_selectedRadioButton, static_cast<int>(_radioButtons.getIndex(radioButton)),
                 EventType::SELECTION_CHANGED);
    }
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    if (editorCallback) editorCallback(this, static_cast<int>(EventType::SELECTION_CHANGED));
}

Widget* RadioButtonGroup::createCloneInstance() { return RadioButtonGroup::create(); }

void RadioButtonGroup::copyClassSpecificProperties(Widget* model) {
    auto* group = dynamic_cast<RadioButtonGroup*>(model);
    if (group == nullptr) return;
    _radioButtonGroupEventCallback = group->_radioButtonGroupEventCallback;
    _ccEventCallback = group->_ccEventCallback;
    _selectedRadioButton = group->_selectedRadioButton;
    _allowedNoSelection = group->_allowedNoSelection;
    _radioButtons.clear();
    for (RadioButton* button : group->_radioButtons) _radioButtons.pushBack(button);
}

} // namespace ui
} // namespace tessera
