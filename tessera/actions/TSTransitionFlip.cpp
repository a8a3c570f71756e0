// The flip transitions of TSTransition.h: orbit cameras turn the outgoing scene away
// edge-on in the first half and the incoming one in during the second.

#include "tessera/actions/TSActionCamera.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSTransition.h"

namespace tessera {

namespace {

// deltaZ is entry i and the incoming scene's starting zenith entry i + 2, with i = 1 for
// the orientation the kind turns towards and 0 for any other.
constexpr float kFlipAngles[4] = {-90, 90, 90, 270};

// Holds what sets the six kinds apart, so that they can share runFlip. The direction of the turn
// is not here: it comes from the orientation, through the matching argument.
struct FlipSetup {
    float angleXIn;   // the incoming camera's azimuth
    float angleXOut;  // the outgoing camera's azimuth
    bool zoom;        // the outgoing scene shrinks to half, the incoming one grows from half
    bool showTwice;   // a second Show after the incoming scene's turn
};

// Runs the two halves: the outgoing scene turns away and hides, then the incoming one
// shows and turns in; its sequence ends with `finish`.
void runFlip(Scene* in, Scene* out, float duration, bool matching, const FlipSetup& setup, FiniteTimeAction* finish) {
    // When matching, deltaZ is 90 and inAngleZ 270: the outgoing camera goes from 0 to 90, the
    // incoming one from 270 to 360. Otherwise they go from 0 to -90 and from 90 to 0. Either way
    // the incoming scene starts edge-on and ends facing front.
    const int i = matching ? 1 : 0;
    const float deltaZ = kFlipAngles[i];
    const float inAngleZ = kFlipAngles[i + 2];
    const float half = duration / 2;

    // The incoming scene has already been entered, so without this it would be drawn during the
    // outgoing scene's half.
    in->setVisible(false);
    // ScaleTo starts from the scale it finds, so the half size is set beforehand, while the scene
    // is hidden.
    if (setup.zoom) in->setScale(0.5f);

    FiniteTimeAction* inTurn = OrbitCamera::create(half, 1, 0, inAngleZ, deltaZ, setup.angleXIn, 0);
    FiniteTimeAction* outTurn = OrbitCamera::create(half, 1, 0, 0, deltaZ, setup.angleXOut, 0);
    FiniteTimeAction* inAction;
    FiniteTimeAction* outAction;
    if (setup.zoom) {
        // The spawn's Show takes effect as the second half begins, when the scene is edge-on and
        // at half size.
        FiniteTimeAction* grow = Spawn::create(inTurn, ScaleTo::create(half, 1), Show::create(), nullptr);
        // With a duration of 2 this waits 1 second, turns for 1 second, then calls finish, which
        // must come last because it resets both scenes.
        inAction = setup.showTwice ? Sequence::create(DelayTime::create(half), grow, Show::create(), finish, nullptr)
                                   : Sequence::create(DelayTime::create(half), grow, finish, nullptr);
        // Hide falls at the edge-on moment. The closing delay makes this sequence last the full
        // duration, like the incoming one; finish later restores the scale of 1.
        outAction = Sequence::create(Spawn::create(outTurn, ScaleTo::create(half, 0.5f), nullptr), Hide::create(),
                                     DelayTime::create(half), nullptr);
    } else {
        inAction = Sequence::create(DelayTime::create(half), Show::create(), inTurn, finish, nullptr);
        outAction = Sequence::create(outTurn, Hide::create(), DelayTime::create(half), nullptr);
    }
    in->runAction(inAction);
    out->runAction(outAction);
}

constexpr FlipSetup kFlipX{0, 0, false, false};
constexpr FlipSetup kFlipY{90, 90, false, false};
constexpr FlipSetup kFlipAngular{-45, 45, false, false};
constexpr FlipSetup kZoomFlipX{0, 0, true, false};
constexpr FlipSetup kZoomFlipY{90, 90, true, false};
constexpr FlipSetup kZoomFlipAngular{-45, 45, true, true};

// Each create makes the object itself, since the constructors are protected and out of reach here.
// This function then owns it: a refused initialisation (null or running scene) deletes it and
// gives null.
template <class Flip>
Flip* createFlip(Flip* flip, float t, Scene* s, TransitionSceneOriented::Orientation o) {
    if (!flip->initWithDuration(t, s, o)) {
        delete flip;
        return nullptr;
    }
    return autoreleased(flip);
}

} // namespace

using Orientation = TransitionSceneOriented::Orientation;

TransitionFlipX* TransitionFlipX::create(float t, Scene* s, Orientation o) {
    return createFlip(new TransitionFlipX(), t, s, o);
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* s) { return create(t, s, Orientation::RIGHT_OVER); }

void TransitionFlipX::onEnter() {
    TransitionSceneOriented::onEnter();
    // Asked after the base onEnter, which enters the incoming scene. A transition without usable
    // scenes stops here, before runFlip would dereference them.
    if (!hasScenes()) return;
    runFlip(_inScene, _outScene, _duration, _orientation == Orientation::RIGHT_OVER, kFlipX, finishAction());
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s, Orientation o) {
    return createFlip(new TransitionFlipY(), t, s, o);
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s) { return create(t, s, Orientation::UP_OVER); }

void TransitionFlipY::onEnter() {
    TransitionSceneOriented::onEnter();
    if (!hasScenes()) return;
    // UP_OVER and LEFT_OVER are both 0, so either one gives a deltaZ of 90 here, whereas in the X
    // kinds the value 0 gives -90.
    runFlip(_inScene, _outScene, _duration, _orientation == Orientation::UP_OVER, kFlipY, finishAction());
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s, Orientation o) {
    return createFlip(new TransitionFlipAngular(), t, s, o);
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s) {
    return create(t, s, Orientation::RIGHT_OVER);
}

void TransitionFlipAngular::onEnter() {
    TransitionSceneOriented::onEnter();
    if (!hasScenes()) return;
    runFlip(_inScene, _outScene, _duration, _orientation == Orientation::RIGHT_OVER, kFlipAngular, finishAction());
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s, Orientation o) {
    return createFlip(new TransitionZoomFlipX(), t, s, o);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s) { return create(t, s, Orientation::RIGHT_OVER); }

void TransitionZoomFlipX::onEnter() {
    TransitionSceneOriented::onEnter();
    if (!hasScenes()) return;
    runFlip(_inScene, _outScene, _duration, _orientation == Orientation::RIGHT_OVER, kZoomFlipX, finishAction());
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s, Orientation o) {
    return createFlip(new TransitionZoomFlipY(), t, s, o);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s) { return create(t, s, Orientation::UP_OVER); }

void TransitionZoomFlipY::onEnter() {
    TransitionSceneOriented::onEnter();
    if (!hasScenes()) return;
    runFlip(_inScene, _outScene, _duration, _orientation == Orientation::UP_OVER, kZoomFlipY, finishAction());
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s, Orientation o) {
    return createFlip(new TransitionZoomFlipAngular(), t, s, o);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s) {
    return create(t, s, Orientation::RIGHT_OVER);
}

void TransitionZoomFlipAngular::onEnter() {
    TransitionSceneOriented::onEnter();
    if (!hasScenes()) return;
    // DOWN_OVER equals RIGHT_OVER (both 1) and so turns the same way. This setup alone adds the
    // second Show, between the turn and finish.
    runFlip(_inScene, _outScene, _duration, _orientation == Orientation::RIGHT_OVER, kZoomFlipAngular,
            finishAction());
}

} // namespace tessera
