/*
 * Animates a scene change with a single picture of one scene, shown by a progress timer whose
 * percentage runs from _from to _to. onEnter lets the kind choose the scene and range through
 * setupTransition, takes the snapshot, asks the kind for a timer, then starts the timer and adds
 * it as a tagged child; onExit removes it by that tag. A missing snapshot or timer ends the
 * transition at once without animation. The kinds differ in the values they give the timer, and
 * one also swaps the scene and range.
 */
#include "tessera/actions/TSTransitionProgress.h"

#include "tessera/actions/TSActionProgressTimer.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/scene2d/TSProgressTimer.h"
#include "tessera/scene2d/TSRenderTexture.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

const int TransitionProgress::kSceneRadial = 0xC001;

namespace {

// The caller allocates and passes the object in, because the kinds' constructors are protected and
// this free function could not call them. It takes over ownership: the object is deleted on
// failure and autoreleased on success.
template <class Kind>
Kind* createProgress(Kind* transition, float t, Scene* scene) {
    if (!transition->initWithDuration(t, scene)) {
        delete transition;
        return nullptr;
    }
    return autoreleased(transition);
}

} // namespace

// TransitionProgress

TransitionProgress* TransitionProgress::create(float t, Scene* scene) {
    return createProgress(new TransitionProgress(), t, scene);
}

void TransitionProgress::sceneOrder() { _isInSceneOnTop = false; }

// An override has to set all three fields, as onEnter reads them straight afterwards. The starting
// percentage must also agree with the one the kind gives its timer: 100 here and in the kinds that
// keep this set-up.
void TransitionProgress::setupTransition() {
    _sceneToBeModified = _outScene;
    _from = 100;
    _to = 0;
}

ProgressTimer* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture*) { return nullptr; }

void TransitionProgress::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    setupTransition();

    // Taken before hideOutShowIn below, so the outgoing scene is pictured while it is still shown.
    RenderTexture* texture = snapshot(_sceneToBeModified, true);
    if (texture == nullptr) return finishUnanimated("TransitionProgress: no snapshot of the scene to reveal");

    // From now on only the incoming scene is drawn under the outgoing scene's snapshot.
    if (_sceneToBeModified == _outScene) hideOutShowIn();

    ProgressTimer* node = progressTimerNodeWithRenderTexture(texture);
    // The plain kind has no timer to run.
    if (node == nullptr) return finishUnanimated("TransitionProgress: no progress timer to show");

    // finishAction follows the progress in the same sequence, so the hand-over waits until the
    // timer has reached _to.
    node->runAction(Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishAction(), nullptr));
    addChild(node, 2, kSceneRadial);
}

void TransitionProgress::onExit() {
    // Done before the base exits, with cleanup requested, so the timer and its running sequence do
    // not stay on the transition.
    removeChildByTag(kSceneRadial, true);
    TransitionScene::onExit();
}

// The kinds

namespace {

// What a kind sets on its timer; the midpoint, change rate and direction stay as the
// timer makes them unless given.
struct ProgressTimerSetup {
    ProgressTimer::Type type;
    float percentage;
    bool bar;  // midpoint and change rate given
    Vec2 midpoint;
    Vec2 barChangeRate;
    int reverse;  // -1 unchanged, else the direction flag
};

constexpr Vec2 kProgressCentre(0.5f, 0.5f);

// The snapshot's timer: its sprite flipped, the kind's values, then the percentage (last,
// so the shape is computed from them), centred on the window.
ProgressTimer* progressTimerFor(RenderTexture* texture, const ProgressTimerSetup& setup) {
    ProgressTimer* node = ProgressTimer::create(texture->getSprite());
    // Null is passed on to onEnter, which then finishes without animation.
    if (node == nullptr) return nullptr;
    node->getSprite()->setFlippedY(true);
    node->setType(setup.type);
    if (setup.bar) {
        node->setMidpoint(setup.midpoint);
        node->setBarChangeRate(setup.barChangeRate);
    }
    // Three states in one int: -1 skips the call, while 0 and 1 set the direction to false and
    // true. The radial kinds give 0 or 1, the bar kinds -1.
    if (setup.reverse >= 0) node->setReverseDirection(setup.reverse != 0);
    node->setPercentage(setup.percentage);
    const Size size = EngineServices::getInstance()->getWinSize();
    // A 480 × 320 window puts the node at (240, 160); with the anchor at its middle, the
    // window-sized snapshot then covers the window exactly.
    node->setPosition(size.width / 2, size.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

} // namespace

TransitionProgressRadialCCW* TransitionProgressRadialCCW::create(float t, Scene* scene) {
    return createProgress(new TransitionProgressRadialCCW(), t, scene);
}

ProgressTimer* TransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // The two empty vectors are placeholders: with bar false they are never passed to the timer.
    return progressTimerFor(texture, {ProgressTimer::Type::RADIAL, 100, false, Vec2(), Vec2(), 0});
}

TransitionProgressRadialCW* TransitionProgressRadialCW::create(float t, Scene* scene) {
    return createProgress(new TransitionProgressRadialCW(), t, scene);
}

ProgressTimer* TransitionProgressRadialCW::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    return progressTimerFor(texture, {ProgressTimer::Type::RADIAL, 100, false, Vec2(), Vec2(), 1});
}

TransitionProgressHorizontal* TransitionProgressHorizontal::create(float t, Scene* scene) {
    return createProgress(new TransitionProgressHorizontal(), t, scene);
}

ProgressTimer* TransitionProgressHorizontal::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Change rate (1, 0) lets only the width follow the percentage, and midpoint x = 1 pins the
    // right edge: at 25 the snapshot's right quarter is left.
    return progressTimerFor(texture, {ProgressTimer::Type::BAR, 100, true, Vec2(1, 0), Vec2(1, 0), -1});
}

TransitionProgressVertical* TransitionProgressVertical::create(float t, Scene* scene) {
    return createProgress(new TransitionProgressVertical(), t, scene);
}

ProgressTimer* TransitionProgressVertical::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // The vertical counterpart: rate (0, 1) varies only the height, and midpoint y = 0 pins the
    // bottom edge.
    return progressTimerFor(texture, {ProgressTimer::Type::BAR, 100, true, Vec2(0, 0), Vec2(0, 1), -1});
}

TransitionProgressInOut* TransitionProgressInOut::create(float t, Scene* scene) {
    return createProgress(new TransitionProgressInOut(), t, scene);
}

// With the incoming scene pictured, the test in onEnter does not call hideOutShowIn, so the
// outgoing scene stays visible around the growing snapshot.
void TransitionProgressInOut::setupTransition() {
    _sceneToBeModified = _inScene;
    _from = 0;
    _to = 100;
}

ProgressTimer* TransitionProgressInOut::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Starts at 0 to match _from; at 100 the picture would fill the window before the first
    // progress step. Rate (1, 1) about the centre varies width and height together.
    return progressTimerFor(texture, {ProgressTimer::Type::BAR, 0, true, kProgressCentre, Vec2(1, 1), -1});
}

TransitionProgressOutIn* TransitionProgressOutIn::create(float t, Scene* scene) {
    return createProgress(new TransitionProgressOutIn(), t, scene);
}

ProgressTimer* TransitionProgressOutIn::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Same shape as the in-out kind, but it keeps the inherited set-up, so it starts full at 100
    // and uncovers the incoming scene as it shrinks.
    return progressTimerFor(texture, {ProgressTimer::Type::BAR, 100, true, kProgressCentre, Vec2(1, 1), -1});
}

} // namespace tessera
