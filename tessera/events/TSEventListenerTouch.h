#pragma once
#include <functional>
#include <vector>

#include "tessera/events/TSEventListener.h"

namespace tessera {

class Touch;

// Receives each touch on its own. A touch claimed in the began phase (onTouchBegan
// returned true) is followed through its moved, ended and cancelled phases; with
// swallowing on, a claimed touch is hidden from the listeners after this one.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ts_touch_one_by_one"

    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();

    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // Touches currently followed; raw pointers, dropped in their ended or cancelled
    // phase.
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

protected:
    friend class EventDispatcher;

    EventListenerTouchOneByOne();
    bool init();

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow;
};

// Receives every touch of a phase together, less the ones a one-by-one listener
// swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ts_touch_all_at_once"

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    ~EventListenerTouchAllAtOnce() override;

    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

} // namespace tessera
