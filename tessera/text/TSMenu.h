#pragma once
// A layer of menu items with one swallowing touch listener: the item under the finger
// is selected, and the item under the finger when it lifts is activated.

#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSLayer.h"

namespace tessera {

class Camera;
class MenuItem;

class Menu : public Layer {
public:
    enum class State { WAITING = 0, TRACKING_TOUCH = 1 };

    static Menu* create();
    // Items up to the first null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    static Menu* createWithItem(MenuItem* item);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    std::string getDescription() const override;

    using Layer::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void cleanup() override;

    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }
    // The top-most enabled, visible item under the touch, through that camera; or null.
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);

    // Layouts; positions are relative to the menu's centre.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Counts of items per row (top to bottom) or per column (left to right). Items past
    // the counts stay where they are, a last row or column may be short, and a count
    // below 1 leaves every item in place.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu();
    ~Menu() override;

    void endTracking();

    bool _enabled;
    State _state;
    MenuItem* _selectedItem;           // a child: cleared on every path that removes it
    const Camera* _selectedWithCamera;  // retained while a touch is tracked
};

} // namespace tessera
