/*
 * Declares a button that can belong to a group and the group that coordinates such buttons. The
 * two classes are friends: a button reports its selection through onChangedRadioButtonSelect(),
 * and the group links and unlinks buttons through setGroup(). Neither owns the other through the
 * link between them, so each destructor clears the pointers that the other side still holds.
 */
#pragma once
// Radio buttons and the group that keeps at most one of them selected.

#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/ui/TSCheckBox.h"

namespace tessera {
namespace ui {

// RadioButton stores only a pointer to the group, so this declaration is enough to break the cycle
// between the two classes.
class RadioButtonGroup;

class RadioButton : public AbstractCheckButton {
public:
    // The editor callback receives these values as plain integers, 0 and 1, so their order matters
    // outside this enum.
    enum class EventType { SELECTED = 0, UNSELECTED };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    static RadioButton* create();
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();
    ~RadioButton() override;

    std::string getDescription() const override { return "RadioButton"; }
    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    // Null without a group. A clone answers with its model's group although it is not in that
    // group's list.
    RadioButtonGroup* getGroup() const { return _group; }

protected:
    RadioButton() = default;

    void onTouchReleasedInside() override;
    void notifySelectionChanged(bool selected) override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    friend class RadioButtonGroup;
    // Private, because changing the group alone would leave a button that names a group and is
    // missing from its list; outside code goes through addRadioButton() and removeRadioButton().
    void setGroup(RadioButtonGroup* group);

    ccRadioButtonCallback _radioButtonEventCallback;
    RadioButtonGroup* _group = nullptr;
};

class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECTION_CHANGED = 0 };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    static RadioButtonGroup* create();
    ~RadioButtonGroup() override;

    std::string getDescription() const override { return "RadioButtonGroup"; }
    // Holds one listener, and a second call replaces the first.
    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

    virtual int getSelectedButtonIndex() const;
    // Indices outside the members are ignored with a log line.
    virtual void setSelectedButton(int index);
    virtual void setSelectedButton(RadioButton* radioButton);
    virtual void setSelectedButtonWithoutEvent(int index);
    // The button that loses the selection still notifies its own listeners; only the group's event
    // is left out.
    virtual void setSelectedButtonWithoutEvent(RadioButton* radioButton);
    virtual void addRadioButton(RadioButton* radioButton);
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();

    ssize_t getNumberOfRadioButtons() const { return _radioButtons.size(); }
    RadioButton* getRadioButtonByIndex(int index) const;
    void setAllowedNoSelection(bool allowed);
    bool isAllowedNoSelection() const { return _allowedNoSelection; }

protected:
    RadioButtonGroup() = default;

    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    friend class RadioButton;
    // Called by a button after its own listeners have run.
    void onChangedRadioButtonSelect(RadioButton* radioButton);
    void deselect();
    bool validIndex(int index, const char* operation) const;

    Vector<RadioButton*> _radioButtons;
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
    // Null means no selection. It is a plain pointer, so a button has to be deselected before it
    // leaves the list.
    RadioButton* _selectedRadioButton = nullptr;
    // While false, the group selects the first button added and picks a replacement when the
    // selected one is removed.
    bool _allowedNoSelection = false;
    // Every button that names this group, members and clones of members alike: each is
    // told when the group dies, so none is left naming a freed group.
    std::vector<RadioButton*> _namedBy;
};

} // namespace ui
} // namespace tessera
