/*
 * Drives a PlainView with raw finger input, given as platform ids and frame pixels, and checks the
 * touch events that reach a listener through the Director's EventDispatcher. The fixture's
 * listener records each event as a Seen, and the tests compare that list with the touches the view
 * still holds. A finger gets a slot number when it begins and gives it up when it ends or is
 * cancelled. Both the dispatcher and the slots outlive a test, so TearDown removes the listener
 * and cancels the fingers still listed in _down.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSGLView.h"
#include "PlainView.h"

namespace tessera {
namespace {

using testing::PlainView;

// Holds plain values instead of Touch pointers, because a Touch is updated by later moves and may
// be deleted once its finger ends.
struct Seen {
    EventTouch::EventCode code;
    std::vector<int> ids;
    std::vector<Vec2> points;  // view coordinates
};

// The slots are process-wide: every test lifts its fingers again in TearDown.
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        _view.setFrameSize(200, 100);
        // SHOW_ALL of 50 x 50 in 200 x 100: scale 2, viewport (50, 0, 100, 100).
        _view.setDesignResolutionSize(50, 50, ResolutionPolicy::SHOW_ALL);
        _dispatcher = Director::getInstance()->getEventDispatcher();
        _dispatcher->setEnabled(true);
        _listener = EventListenerTouchAllAtOnce::create();
        // Builds a handler that notes the code it was made for, so Seen::code tells which of the
        // four callbacks ran.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                Seen seen{code, {}, {}};
                for (Touch* t : touches) {
                    seen.ids.push_back(t->getID());
                    seen.points.push_back(t->getLocationInView());
                }
                _seen.push_back(seen);
            };
        };
        _listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        _listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        _listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        _listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        _dispatcher->addEventListenerWithFixedPriority(_listener, 1);
    }

    void TearDown() override {
        // This has to be a cancel and not an end: one test replaces onTouchesEnded with a lambda
        // that refers to a local variable of its body, which no longer exists here.
        for (intptr_t id : _down) {
            float x = 0, y = 0;
            intptr_t ids[] = {id};
            _view.handleTouchesCancel(1, ids, &x, &y);
        }
        _dispatcher->removeEventListener(_listener);
        EXPECT_TRUE(_view.getAllTouches().empty());
    }

    // Puts all the fingers on one point. The default pixel (60, 10) is view point (5, 5): (60 -
    // 50) / 2 and (10 - 0) / 2. An id the view ignored is listed in _down as well, which does no
    // harm because cancelling an unknown id has no effect.
    void begin(std::vector<intptr_t> ids, float x = 60, float y = 10) {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        _view.handleTouchesBegin(int(ids.size()), ids.data(), xs.data(), ys.data());
        _down.insert(ids.begin(), ids.end());
    }
    void end(std::vector<intptr_t> ids, float x = 60, float y = 10) {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        _view.handleTouchesEnd(int(ids.size()), ids.data(), xs.data(), ys.data());
        for (intptr_t id : ids) _down.erase(id);
    }

    PlainView _view;
    EventDispatcher* _dispatcher = nullptr;
    EventListenerTouchAllAtOnce* _listener = nullptr;
    std::vector<Seen> _seen;
    // Platform ids still to be lifted. Tests that call _view directly must update this set
    // themselves, or TearDown misses a finger.
    std::set<intptr_t> _down;
};

TEST_F(TouchTest, TwoFingersInOneEventMakeOneBeganEventWithSlotsZeroAndOne) {
    intptr_t ids[] = {1001, 1002};
    // The two corners of the viewport: (50, 0) maps to (0, 0), and (150, 100) maps to (50, 50),
    // the full design size.
    float xs[] = {50, 150};
    float ys[] = {0, 100};
    _view.handleTouchesBegin(2, ids, xs, ys);
    _down.insert({1001, 1002});
    ASSERT_EQ(_seen.size(), 1u);
    EXPECT_EQ(_seen[0].code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_seen[0].ids, (std::vector<int>{0, 1}));
    // Frame pixels to view points: (pixel - viewport origin) / scale.
    EXPECT_FLOAT_EQ(_seen[0].points[0].x, 0);
    EXPECT_FLOAT_EQ(_seen[0].points[0].y, 0);
    EXPECT_FLOAT_EQ(_seen[0].points[1].x, 50);
    EXPECT_FLOAT_EQ(_seen[0].points[1].y, 50);
    EXPECT_EQ(_view.getAllTouches().size(), 2u);
}

TEST_F(TouchTest, SixteenthFingerIsIgnoredAndFreedSlotIsReusedLowestFirst) {
    // One call per finger gives 15 events, and id n lands in slot n - 1.
    for (intptr_t id = 1; id <= 15; ++id) begin({id});
    ASSERT_EQ(_seen.size(), 15u);
    begin({16});
    EXPECT_EQ(_seen.size(), 15u) << "no event for the 16th finger";
    // Its later moves and ends are ignored too.
    intptr_t ids[] = {16};
    float x = 60, y = 10;
    _view.handleTouchesMove(1, ids, &x, &y);
    end({16});
    EXPECT_EQ(_seen.size(), 15u);

    // Two fingers in one call make a single event, so the count rises from 15 to 16.
    end({4, 9});  // frees slots 3 and 8
    ASSERT_EQ(_seen.size(), 16u);
    EXPECT_EQ(_seen.back().ids, (std::vector<int>{3, 8}));
    begin({17});
    EXPECT_EQ(_seen.back().ids, (std::vector<int>{3}));
    begin({18});
    EXPECT_EQ(_seen.back().ids, (std::vector<int>{8}));
    EXPECT_EQ(_view.getAllTouches().size(), 15u);
    // The list is in slot order, not in order of age: id 17 began after the others but sits at
    // index 3.
    EXPECT_EQ(_view.getAllTouches()[3]->getID(), 3);
}

TEST_F(TouchTest, RepeatedBeginAndUnknownIdsAreIgnored) {
    begin({7});
    begin({7});
    EXPECT_EQ(_seen.size(), 1u);
    intptr_t unknown[] = {99};
    float x = 70, y = 20;
    _view.handleTouchesMove(1, unknown, &x, &y);
    _view.handleTouchesEnd(1, unknown, &x, &y);
    _view.handleTouchesCancel(1, unknown, &x, &y);
    EXPECT_EQ(_seen.size(), 1u);
}

TEST_F(TouchTest, MovesKeepStartPointAndCarryForces) {
    begin({5}, 60, 10);  // view (5, 5)
    Touch* touch = _view.getAllTouches().at(0);
    intptr_t ids[] = {5};
    float xs[] = {70}, ys[] = {20}, fs[] = {0.5f}, ms[] = {6.0f};
    // Pixel (70, 20) is view (10, 10) and the next one, (80, 30), is view (15, 15). After both
    // moves the previous point is therefore the first move's, while the start point stays at (5,
    // 5).
    _view.handleTouchesMove(1, ids, xs, ys, fs, ms);
    xs[0] = 80;
    ys[0] = 30;
    _view.handleTouchesMove(1, ids, xs, ys, fs, ms);
    ASSERT_EQ(_seen.size(), 3u);
    EXPECT_EQ(_seen[2].code, EventTouch::EventCode::MOVED);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().x, 5);
    EXPECT_FLOAT_EQ(touch->getStartLocationInView().y, 5);
    EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().x, 10);
    EXPECT_FLOAT_EQ(touch->getLocationInView().x, 15);
    EXPECT_FLOAT_EQ(touch->getLocationInView().y, 15);
    EXPECT_FLOAT_EQ(touch->getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(touch->getMaxForce(), 6.0f);
    // The four-argument move records no force.
    _view.handleTouchesMove(1, ids, xs, ys);
    EXPECT_FLOAT_EQ(touch->getCurrentForce(), 0.0f);
}

TEST_F(TouchTest, EndFreesSlotAndDeletesTouchUnlessAListenerRetainedIt) {
    Touch* kept = nullptr;
    _listener->onTouchesEnded = [&kept](const std::vector<Touch*>& touches, Event*) {
        kept = touches.at(0);
        // Without this retain the touch would be deleted when its slot is freed, and the checks
        // below would read a dead object.
        kept->retain();
    };
    begin({3}, 60, 10);
    // The end carries its own position, which the touch takes over: (90 - 50) / 2 = 20 and 40 / 2
    // = 20.
    end({3}, 90, 40);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "the slot let go of its reference";
    EXPECT_FLOAT_EQ(kept->getLocationInView().x, 20);
    EXPECT_FLOAT_EQ(kept->getLocationInView().y, 20);
    EXPECT_TRUE(_view.getAllTouches().empty());
    kept->release();

    // The freed slot and id map entry are clean: the same platform id begins again in slot 0.
    begin({3});
    EXPECT_EQ(_view.getAllTouches().at(0)->getID(), 0);
}

TEST_F(TouchTest, CancelDispatchesCancelledCode) {
    begin({11, 12});
    intptr_t ids[] = {12};
    float x = 60, y = 10;
    // Only finger 12, in slot 1, is cancelled; finger 11 keeps slot 0 and is left for TearDown.
    _view.handleTouchesCancel(1, ids, &x, &y);
    _down.erase(12);
    ASSERT_EQ(_seen.size(), 2u);
    EXPECT_EQ(_seen[1].code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(_seen[1].ids, (std::vector<int>{1}));
    EXPECT_EQ(_view.getAllTouches().size(), 1u);
}

} // namespace
} // namespace tessera
