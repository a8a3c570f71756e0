/*
 * Turns a page between two scenes by running one 3D grid action on one of two retained proxies.
 * The backwards flag, stored before the base initialises, decides three things together: which
 * scene lies on top, which proxy runs the action, and whether that action is played in reverse.
 * Both proxies are entered and drawn either way, though only one is animated.
 */
#include "tessera/actions/TSTransitionPageTurn.h"

#include "tessera/actions/TSActionGrid.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionPageTurn3D.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSNodeGrid.h"

namespace tessera {

TransitionPageTurn::TransitionPageTurn()
    : _inSceneProxy(NodeGrid::create()), _outSceneProxy(NodeGrid::create()), _back(false) {
    _inSceneProxy->retain();
    _outSceneProxy->retain();
}

TransitionPageTurn::~TransitionPageTurn() {
    TS_SAFE_RELEASE(_inSceneProxy);
    TS_SAFE_RELEASE(_outSceneProxy);
}

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards) {
    auto* ret = new TransitionPageTurn();
    if (!ret->initWithDuration(t, scene, backwards)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards) {
    // Before the base: its sceneOrder reads the flag.
    _back = backwards;
    // This overload hides the base's two-argument one for callers of this class, so the flag has
    // to be given.
    return TransitionScene::initWithDuration(t, scene);
}

void TransitionPageTurn::sceneOrder() { _isInSceneOnTop = _back; }

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    visitInOrder(_outSceneProxy, _inSceneProxy, renderer, transform, flags);
}

void TransitionPageTurn::onEnter() {
    TransitionScene::onEnter();
    // Not when a handler took this transition out while it entered.
    if (!isRunning() || !hasScenes()) return;
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    enterKeptNode(_inSceneProxy);
    enterKeptNode(_outSceneProxy);

    const Size s = EngineServices::getInstance()->getWinSize();
    // Only a window strictly wider than high counts as landscape: 1024 × 768 gives 16 × 12, while
    // a square window gives 12 × 16.
    const Size gridSize = s.width > s.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* action = actionWithSize(gridSize);

    if (!_back) {
        // The outgoing page turns away over the incoming scene.
        _outSceneProxy->runAction(Sequence::create(action, finishAction(), StopGrid::create(), nullptr));
    } else {
        // The incoming page, on top and hidden until the first step, turns back into place.
        _inSceneProxy->setVisible(false);
        // Show leads the sequence because the proxy was hidden just above; without it the page
        // would turn back unseen. The scene itself stays untouched, as only the proxy's visibility
        // changes.
        _inSceneProxy->runAction(
            Sequence::create(Show::create(), action, finishAction(), StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit() {
    // Both targets are cleared before either proxy leaves, in either direction, since onEnter set
    // both.
    _outSceneProxy->setTarget(nullptr);
    _inSceneProxy->setTarget(nullptr);
    leaveKeptNode(_outSceneProxy);
    leaveKeptNode(_inSceneProxy);
    TransitionScene::onExit();
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector) {
    PageTurn3D* turn = PageTurn3D::create(_duration, vector);
    // ReverseTime runs the same turn from its end to its start, so the page begins turned away and
    // ends flat, in the same duration.
    if (_back) return ReverseTime::create(turn);
    return turn;
}

} // namespace tessera
