/*
 * Plays scene changes by animating the grid of a NodeGrid proxy that stands in for a scene.
 * onEnter runs the base first, points the proxy at the outgoing scene, enters it and starts a
 * sequence of effect, finish and grid switch-off; draw then visits the proxy, and onExit undoes
 * the set-up before the base exits. The proxy is retained from constructor to destructor, so it
 * exists whether or not the transition ever enters. The derived kinds replace only the effect,
 * through the virtual action or actionWithSize that the shared onEnter calls.
 */
#include "tessera/actions/TSTransitionGrid.h"

#include <algorithm>

#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionGrid.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionTiledGrid.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSNodeGrid.h"

namespace tessera {

namespace {

// (int)(W / H × 12) columns by 12 rows: the quotient first, then × 12, then truncated.
// Without a window (no view: 0 × 0) the grid is square; a window far wider than high gets
// no more columns than a grid can hold, and a far higher one at least one.
Size transitionTileGridSize() {
    constexpr float kMaxColumns = 1024;
    const Size s = EngineServices::getInstance()->getWinSize();
    // A 1024 × 768 window gives 1.333 × 12 = 16 columns and a 1920 × 1080 one 21.33, cut to 21.
    // Both sides are tested, so a zero height never reaches the division.
    const float aspect = s.width > 0 && s.height > 0 ? s.width / s.height : 1.0f;
    // The cap is applied while the value is still a float: converting a float too large for int is
    // undefined, so clamping after the cast would come too late.
    const float columns = std::min(aspect * 12, kMaxColumns);
    return Size(float(std::max(1, int(columns))), 12);
}

// create hands over an object that the autorelease pool will let go of; the extra retain makes the
// calling transition an owner. Each destructor that uses such a proxy releases it once to balance
// this.
NodeGrid* retainedProxy() {
    NodeGrid* proxy = NodeGrid::create();
    proxy->retain();
    return proxy;
}

// The proxy, entered by the transition (enterKeptNode), runs `action`, then finish, then
// switches its grid off.
void runOnProxy(NodeGrid* proxy, ActionInterval* action, FiniteTimeAction* finish) {
    // The order matters: finish has to run while the effect's last grid state is still in place,
    // and StopGrid follows it. The null ends the variable argument list of Sequence::create and
    // must stay last.
    proxy->runAction(Sequence::create(action, finish, StopGrid::create(), nullptr));
}

} // namespace

// TransitionTurnOffTiles

TransitionTurnOffTiles::TransitionTurnOffTiles() : _outSceneProxy(retainedProxy()) {}

TransitionTurnOffTiles::~TransitionTurnOffTiles() { TS_SAFE_RELEASE(_outSceneProxy); }

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene) {
    auto* ret = new TransitionTurnOffTiles();
    // Until autoreleased is called nothing else owns the object, so a failed initialisation
    // deletes it directly. The other create functions here follow the same pattern.
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionTurnOffTiles::sceneOrder() { _isInSceneOnTop = false; }

void TransitionTurnOffTiles::onEnter() {
    TransitionScene::onEnter();
    // Not when a handler took this transition out while it entered.
    if (!isRunning() || !hasScenes()) return;
    // The target is set before the proxy is entered and before any action runs on it, so the
    // effect starts with a scene to deform.
    _outSceneProxy->setTarget(_outScene);
    enterKeptNode(_outSceneProxy);
    // Seed 0: the same order every time.
    ActionInterval* toff = TurnOffTiles::create(_duration, transitionTileGridSize());
    runOnProxy(_outSceneProxy, easeActionWithAction(toff), finishAction());
}

void TransitionTurnOffTiles::onExit() {
    // Mirrors onEnter: the proxy lets go of the scene first, then leaves, and the base exits last,
    // while the scene pointers are no longer referred to from here.
    _outSceneProxy->setTarget(nullptr);
    leaveKeptNode(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Calls Scene::draw and not TransitionScene::draw, because the outgoing scene has to be drawn
    // through its proxy; the visit below supplies both scenes itself.
    Scene::draw(renderer, transform, flags);
    visitInOrder(_outSceneProxy, _inScene, renderer, transform, flags);
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) { return action; }

// TransitionSplitCols

TransitionSplitCols::TransitionSplitCols() : _gridProxy(retainedProxy()) {}

TransitionSplitCols::~TransitionSplitCols() { TS_SAFE_RELEASE(_gridProxy); }

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene) {
    auto* ret = new TransitionSplitCols();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

// Half the duration, because onEnter plays this action twice, forwards and then reversed: a
// transition of 1 s splits for 0.5 s and closes for 0.5 s. An override has to keep to half and
// return an action that can be reversed.
ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, 3); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return EaseInOut::create(action, 3.0f);
}

// Only the target changes; the proxy, its grid and the running sequence carry on, so the incoming
// scene appears in the split state the outgoing one had reached.
void TransitionSplitCols::switchTargetToInscene() { _gridProxy->setTarget(_inScene); }

void TransitionSplitCols::onEnter() {
    TransitionScene::onEnter();
    if (!isRunning() || !hasScenes()) return;
    _gridProxy->setTarget(_outScene);
    enterKeptNode(_gridProxy);
    // The outgoing scene splits apart, the proxy turns to the incoming scene, and the
    // split played backwards brings it together.
    ActionInterval* split = action();
    // reverse() builds a second action from split now, before either has run. The ease is applied
    // to the whole sequence, so split, switch and closing share one eased timeline instead of each
    // half being eased by itself.
    ActionInterval* seq = Sequence::create(split, callWhileAlive([this] { switchTargetToInscene(); }),
                                           split->reverse(), nullptr);
    runOnProxy(_gridProxy, easeActionWithAction(seq), finishAction());
}

void TransitionSplitCols::onExit() {
    _gridProxy->setTarget(nullptr);
    leaveKeptNode(_gridProxy);
    TransitionScene::onExit();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // No visitInOrder here: the proxy shows one scene at a time, the outgoing one before the
    // switch and the incoming one after it.
    _gridProxy->visit(renderer, transform, flags);
}

// TransitionSplitRows

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene) {
    auto* ret = new TransitionSplitRows();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

// The one difference from the column kind. The inherited onEnter reaches it through the virtual
// call and adds the reversed half, the switch and the ease.
ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, 3); }

// TransitionFadeTR and its kinds

TransitionFadeTR::TransitionFadeTR() : _outSceneProxy(retainedProxy()) {}

TransitionFadeTR::~TransitionFadeTR() { TS_SAFE_RELEASE(_outSceneProxy); }

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene) {
    auto* ret = new TransitionFadeTR();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionFadeTR::sceneOrder() { _isInSceneOnTop = false; }

void TransitionFadeTR::onEnter() {
    TransitionScene::onEnter();
    if (!isRunning() || !hasScenes()) return;
    _outSceneProxy->setTarget(_outScene);
    enterKeptNode(_outSceneProxy);
    // Virtual call: the bottom-left, up and down kinds reuse this whole method and differ only in
    // the tile action they return for the same grid size.
    ActionInterval* action = actionWithSize(transitionTileGridSize());
    runOnProxy(_outSceneProxy, easeActionWithAction(action), finishAction());
}

void TransitionFadeTR::onExit() {
    _outSceneProxy->setTarget(nullptr);
    leaveKeptNode(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    visitInOrder(_outSceneProxy, _inScene, renderer, transform, flags);
}

// Overrides must last the full _duration, since finishAction follows directly in the sequence and
// would otherwise hand over early or late.
ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) { return action; }

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene) {
    auto* ret = new TransitionFadeBL();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) { return FadeOutBLTiles::create(_duration, size); }

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene) {
    auto* ret = new TransitionFadeUp();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) { return FadeOutUpTiles::create(_duration, size); }

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene) {
    auto* ret = new TransitionFadeDown();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

} // namespace tessera
