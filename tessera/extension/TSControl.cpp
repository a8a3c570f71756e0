/*
 * Gives extension controls their touch listener, state flags and event table. init wires a
 * swallowing listener to the virtual touch handlers, which claim nothing until a subclass
 * overrides onTouchBegan. The table maps one event bit to a list of invocations: adding and
 * removing split a mask into bits and edit those lists, and sending walks them in bit order. The
 * enabled, selected and highlighted setters end in needsLayout, an empty hook for subclasses.
 */
#include "tessera/extension/TSControl.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace extension {

Control* Control::create() {
    auto* control = new Control();
    if (control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

Control::Control()
    : _enabled(false), _selected(false), _highlighted(false), _isOpacityModifyRGB(false),
      _state(static_cast<int>(State::NORMAL)) {
    // The kinds keep parts outside their children (a button's labels, a slider's sprites).
    countKeepers(1);
}

Control::~Control() {
    countKeepers(-1);
    for (auto& entry : _dispatchTable) delete entry.second;
    _dispatchTable.clear();
}

bool Control::init() {
    if (!Layer::init()) return false;
    _state = static_cast<int>(State::NORMAL);
    // These setters are virtual and call needsLayout, so overrides run here and must cope with
    // parts the subclass builds after this init returns.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    // Each phase may call the control's handlers, which may let the control go: the
    // dispatcher holds the listener's node to the end of the phase.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    EngineServices::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool Control::onTouchBegan(Touch*, Event*) { return false; }
void Control::onTouchMoved(Touch*, Event*) {}
void Control::onTouchEnded(Touch*, Event*) {}
void Control::onTouchCancelled(Touch*, Event*) {}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    // Set before needsLayout so that an override lays out for the new state. Selected and
    // highlighted have their own flags and leave _state alone.
    _state = static_cast<int>(enabled ? State::NORMAL : State::DISABLED);
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    for (Node* child : _children) child->setOpacityModifyRGB(value);
}

// Keys are bit values, not bit numbers: TOUCH_UP_INSIDE is 1 << 5, key 32. Pass a single bit,
// since a list stored under a combined mask such as 33 is not reached by sending.
Vector<Invocation*>& Control::dispatchListforControlEvent(int controlEvent) {
    auto found = _dispatchTable.find(controlEvent);
    if (found != _dispatchTable.end()) return *found->second;
    auto* list = new Vector<Invocation*>();
    _dispatchTable.emplace(controlEvent, list);
    return *list;
}

void Control::sendActionsForControlEvents(int controlEvents) {
    RefHold self(this);  // a handler may take the control off its parent
    // A mask of 33 (32 + 1) runs the TOUCH_DOWN pairs at bit 0, then the TOUCH_UP_INSIDE pairs at
    // bit 5; bits from 9 up are ignored.
    for (int bit = 0; bit < kEventBits; ++bit) {
        if ((controlEvents & (1 << bit)) == 0) continue;
        // Walk a snapshot: a handler may add or remove pairs of this very event.
        Vector<Invocation*> snapshot = dispatchListforControlEvent(1 << bit);
        // A pair removed by an earlier handler still runs in this pass, and one added to this
        // event waits for the next send.
        for (Invocation* invocation : snapshot) invocation->invoke(this);
        if (_scriptType == kScriptTypeLua) {
            ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
            if (engine != nullptr) {
                int mask = controlEvents;
                ObjectEventData data(this, &mask);
                ScriptEvent event(kControlEvent, &data);
                engine->sendEvent(&event);
            }
        }
    }
}

void Control::addTargetForControlEvents(Ref* target, ControlHandler action, int controlEvents) {
    for (int bit = 0; bit < kEventBits; ++bit) {
        if ((controlEvents & (1 << bit)) == 0) continue;
        // Each bit gets its own invocation and duplicates are not filtered, so adding a pair twice
        // makes it run twice.
        dispatchListforControlEvent(1 << bit).pushBack(Invocation::create(target, action, 1 << bit));
    }
}

void Control::removeTargetForControlEvents(Ref* target, ControlHandler action, int controlEvents) {
    for (int bit = 0; bit < kEventBits; ++bit) {
        if ((controlEvents & (1 << bit)) == 0) continue;
        Vector<Invocation*>& list = dispatchListforControlEvent(1 << bit);
        if (target == nullptr && action == nullptr) {
            list.clear();
            continue;
        }
        // A null target or action matches anything. Matches are gathered first because erasing
        // from list while looping over it would upset the iteration.
        Vector<Invocation*> selected;
        for (Invocation* invocation : list) {
            bool targetMatches = target == nullptr || invocation->getTarget() == target;
            bool actionMatches = action == nullptr || invocation->getAction() == action;
            if (targetMatches && actionMatches) selected.pushBack(invocation);
        }
        for (Invocation* invocation : selected) list.eraseObject(invocation);
    }
}

Vec2 Control::getTouchLocation(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    Vec2 location = touch->getLocation();
    // The bounding box is in the parent's space, so the point is taken there, not into the
    // control's own space as getTouchLocation does.
    if (_parent != nullptr) location = _parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    return location.x >= box.getMinX() && location.x <= box.getMaxX() && location.y >= box.getMinY() &&
           location.y <= box.getMaxY();
}

bool Control::hasVisibleParents() const {
    // Starts at the parent: the control's own visibility is not checked, and a control without a
    // parent gives true.
    for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

} // namespace extension
} // namespace tessera
