#pragma once
// Base of the extension controls: a layer that claims single touches, keeps the enabled,
// selected and highlighted flags and reports control events to target-action pairs and,
// when scripted, to the Lua host.

#include <unordered_map>

#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/extension/TSInvocation.h"
#include "tessera/scene2d/TSLayer.h"

namespace tessera {

class Touch;
class Event;

namespace extension {

class Control : public Layer {
public:
    enum class EventType {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    enum class State { NORMAL = 1, HIGHLIGHTED = 2, DISABLED = 4 };
    static constexpr int kEventBits = 9;

    static Control* create();

    bool init() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    virtual void needsLayout() {}
    virtual void sendActionsForControlEvents(int controlEvents);
    virtual void addTargetForControlEvents(Ref* target, ControlHandler action, int controlEvents);
    virtual void removeTargetForControlEvents(Ref* target, ControlHandler action, int controlEvents);
    virtual Vec2 getTouchLocation(Touch* touch);
    virtual bool isTouchInside(Touch* touch);
    virtual int getState() const { return _state; }

    bool hasVisibleParents() const;

    // The pairs registered for one event bit (created empty on first look-up).
    Vector<Invocation*>& dispatchListforControlEvent(int controlEvent);

protected:
    Control();
    ~Control() override;

    bool _enabled;
    bool _selected;
    bool _highlighted;
    std::unordered_map<int, Vector<Invocation*>*> _dispatchTable;
    bool _isOpacityModifyRGB;
    int _state;
};

} // namespace extension
} // namespace tessera
